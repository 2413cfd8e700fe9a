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

}  // namespace eng
