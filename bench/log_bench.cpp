// The debug log with its file on, as the game keeps it (what a line costs the thread that logs):
//   BM_LogLineToFile     one line after another (the file's writer awake all along)
//   BM_LogFrameOfLines   three lines as one frame logs them, after the writer has gone idle

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "engine/Log.h"

namespace {

struct LogToTempFile {
    bench::TempFolder folder{"topple-logbench"};
    LogToTempFile() {
        eng::setLogEcho(false);
        eng::setLogFile(folder.dir / "topple.log", std::size_t(1) << 20);
    }
    ~LogToTempFile() {
        eng::setLogFile({});
        eng::setLogEcho(true);
    }
};

const std::string kLine = "Level 12 complete: 3 stars, 4 balls left, score 12850 (best 12850)";

void BM_LogLineToFile(benchmark::State& state) {
    LogToTempFile file;
    for (auto _ : state) eng::log(kLine);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineToFile);

void BM_LogFrameOfLines(benchmark::State& state) {
    LogToTempFile file;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i) eng::log(kLine);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the rest of the frame
    }
}
BENCHMARK(BM_LogFrameOfLines)->UseManualTime()->Iterations(300)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
