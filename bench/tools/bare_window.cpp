// The yardstick for the window figures: the least an SDL2 program does to show frames.
//   bare_window                      video started, a window with an accelerated, vsynced
//                                    renderer, cleared frames presented until it is closed or
//                                    told to stop (the start-up yardstick)
//   bare_window clear SECONDS        the same, then after SECONDS prints rss_bare_sdl_mb
//   bare_window textured SECONDS     what the least of games draws: a 1280x720 render target
//                                    filled once from a 256x256 texture, copied to the window
//                                    each frame (no blending) with the texture blended over it
//                                    as it moves; after SECONDS prints rss_bare_textured_mb
// The memory figures are the peak resident memory (VmHWM), read the way play_window reads the
// game's, so that the game's peak can be set against what the platform itself costs.

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double peakResidentMb() {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

/// A soft disc of 256x256 texels with straight alpha, as a sprite of the least of games.
SDL_Texture* makeSprite(SDL_Renderer* r) {
    constexpr int kSize = 256;
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
    if (!t) return nullptr;
    std::vector<std::uint8_t> px(std::size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = (float(x) + 0.5f) / kSize - 0.5f, dy = (float(y) + 0.5f) / kSize - 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy) * 2.0f;
            std::uint8_t* p = &px[(std::size_t(y) * kSize + std::size_t(x)) * 4];
            p[0] = std::uint8_t(255 - y / 2);
            p[1] = std::uint8_t(140 + x / 4);
            p[2] = 60;
            p[3] = std::uint8_t(d >= 1.0f ? 0 : 255.0f * (1.0f - d * d));
        }
    SDL_UpdateTexture(t, nullptr, px.data(), kSize * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (!(argc == 1 || (argc == 3 && (mode == "clear" || mode == "textured")))) {
        std::fprintf(stderr, "usage: bare_window [clear|textured SECONDS]\n");
        return 2;
    }
    const double seconds = argc == 3 ? std::atof(argv[2]) : 0;
    const bool textured = mode == "textured";
    // The memory figures run the GL driver as the game's window does (one llvmpipe rasteriser
    // thread, see runDesktop): more threads hold more, and the floor would not be the game's.
    if (seconds > 0) setenv("LP_NUM_THREADS", "1", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    SDL_Texture* sprite = nullptr;
    SDL_Texture* target = nullptr;
    if (textured) {
        sprite = makeSprite(r);
        target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1280, 720);
        if (!sprite || !target || SDL_SetRenderTarget(r, target) != 0) return 1;
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 110, 170, 225, 255);
        SDL_RenderClear(r);
        const SDL_Rect big{0, 360, 1280, 720};
        SDL_RenderCopy(r, sprite, nullptr, &big);
        SDL_SetRenderTarget(r, nullptr);
    }
    const Uint64 start = SDL_GetTicks64();
    for (bool running = true; running;) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) running = false;
        const Uint64 now = SDL_GetTicks64();
        if (textured) {
            SDL_RenderCopy(r, target, nullptr, nullptr);
            const SDL_Rect at{int((now - start) / 4 % 1024), 200, 256, 256};
            SDL_RenderCopy(r, sprite, nullptr, &at);
        } else {
            SDL_SetRenderDrawColor(r, 110, 170, 225, 255);
            SDL_RenderClear(r);
        }
        SDL_RenderPresent(r);
        SDL_Delay(16);
        if (seconds > 0 && double(now - start) >= seconds * 1000.0) {
            std::printf("FIGURE %s %.1f MB\n", textured ? "rss_bare_textured_mb" : "rss_bare_sdl_mb", peakResidentMb());
            std::fflush(stdout);
            running = false;
        }
    }
    if (target) SDL_DestroyTexture(target);
    if (sprite) SDL_DestroyTexture(sprite);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
