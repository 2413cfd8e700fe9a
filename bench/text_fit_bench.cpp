// Fitting a label's text to its rect, on a player name of 1,000 to 100,000 bytes
// (a 340×90 rect at 40 pixels, as the login button's name label):
//   text_fit_name_100k_ms   fitText on a 100,000-byte name (shrink, then cut)
//   text_fit_wrap_100k_ms   fitText wrapping 100,000 bytes of words into a 1000×300 box
// BM_CutOneByOne times the loop that fitting replaced (take one character off, measure the whole
// string again), for the before figure; it grows with the square of the length.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/Text.h"

namespace {

std::string longName(std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += "Alice";
    s.resize(bytes);
    return s;
}

eng::TextStyle nameStyle(int px) {
    eng::TextStyle st;
    st.pixelSize = px;
    st.bold = true;
    st.shadowY = -3;
    return st;
}

void BM_FitName(benchmark::State& state) {
    const std::string name = longName(std::size_t(state.range(0)));
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        eng::FittedText f = eng::fitText(name, nameStyle(40), eng::TextFit::Shrink, {340, 90}, 26);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(f);
    }
    if (state.range(0) == 100000) {
        state.counters["FIGURE_text_fit_name_100k_ms"] = ms / double(state.iterations());
        state.SetLabel("ms");
    }
}
BENCHMARK(BM_FitName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FitWrap(benchmark::State& state) {
    std::string words;
    while (words.size() < 100000) words += "knock the bottles ";
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        eng::FittedText f = eng::fitText(words, nameStyle(40), eng::TextFit::Wrap, {1000, 300}, 20);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(f);
    }
    state.counters["FIGURE_text_fit_wrap_100k_ms"] = ms / double(state.iterations());
    state.SetLabel("ms");
}
BENCHMARK(BM_FitWrap)->Unit(benchmark::kMillisecond);

void BM_CutOneByOne(benchmark::State& state) {
    const std::string name = longName(std::size_t(state.range(0)));
    const eng::TextStyle st = nameStyle(26);
    for (auto _ : state) {
        std::string cut = name, shown = name;
        while (eng::measureText(shown, st).x > 340 && !cut.empty()) {
            while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
            if (!cut.empty()) cut.pop_back();
            shown = cut + "...";
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_CutOneByOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
