#include "engine/ImageFile.h"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

namespace eng {

std::optional<Image> loadImageFile(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Image> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return fail(std::string("cannot read ") + path.string() + ": " + IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return fail(std::string("cannot convert ") + path.string() + ": " + SDL_GetError());
    Image image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const unsigned char*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.pixels.data() + std::size_t(y) * std::size_t(rgba->w),
                    src + std::size_t(y) * std::size_t(rgba->pitch), std::size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

bool saveImageFile(const Image& image, const std::filesystem::path& path, std::string* error) {
    if (image.width <= 0 || image.height <= 0) {
        if (error) *error = "empty image";
        return false;
    }
    // The surface only borrows the pixels: RGBA32 is R, G, B, A in memory, as Image keeps them.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.pixels.data()), image.width,
                                                        image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = std::string("cannot wrap the image: ") + SDL_GetError();
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok && error) *error = std::string("cannot write ") + path.string() + ": " + IMG_GetError();
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace eng
