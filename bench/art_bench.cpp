// Drawing the game's sprite recipes (no atlas packing), by family and all together:
//   art_all_recipes       every sprite of the catalogue, drawn once each
//   art_family/<prefix>   the sprites whose names start with the prefix

#include <benchmark/benchmark.h>

#include <string>

#include "art/Art.h"

namespace {

void drawFamily(benchmark::State& state, const std::string& prefix) {
    std::size_t pixels = 0;
    for (auto _ : state) {
        pixels = 0;
        for (const game::ArtEntry& e : game::artCatalogue()) {
            if (e.name.rfind(prefix, 0) != 0) continue;
            eng::Image im(e.width, e.height);
            e.recipe(im);
            benchmark::DoNotOptimize(im.pixels.data());
            pixels += im.pixels.size();
        }
    }
    state.counters["Mpx"] = double(pixels) / 1e6;
}

void art_all_recipes(benchmark::State& state) { drawFamily(state, ""); }
BENCHMARK(art_all_recipes)->Unit(benchmark::kMillisecond);

void art_family(benchmark::State& state, const char* prefix) { drawFamily(state, prefix); }
BENCHMARK_CAPTURE(art_family, bottles, "bottle_")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(art_family, backgrounds, "bg_")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(art_family, grass, "grass_")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(art_family, panels, "panel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(art_family, buttons, "button_")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(art_family, icons, "icon_")->Unit(benchmark::kMillisecond);

}  // namespace
