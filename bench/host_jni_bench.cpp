// One host call over JNI as the game makes it: a method with a short text, into a Java VM and
// back (find the activity class, read its current activity, look the method up, make the text,
// call it, delete the references). The VM runs in-process, as on Android, without JNI's checks.

#include <benchmark/benchmark.h>

#ifdef TOPPLE_JAVA_CLASSES

#include <jni.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/StartJvm.h"
#include "engine/HostJni.h"
#include "engine/Log.h"

namespace {

JavaVM* benchVm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + TOPPLE_JAVA_CLASSES;
        std::vector<std::string> opts = {classPath,          "-Xrs",    "-Djava.awt.headless=true",
                                         "-XX:+UseSerialGC", "-Xmx64m", "-XX:-UsePerfData"};
        return jvmtest::startJvm(std::move(opts));
    }();
    return vm;
}

void BM_HostCallJni(benchmark::State& state) {
    eng::setLogEcho(false);
    JavaVM* vm = benchVm();
    if (!vm) {
        state.SkipWithError("no Java VM");
        return;
    }
    auto host = eng::HostJni::create(vm, "org/topple/test/TestActivity");
    const std::optional<std::string> text = std::string("Video: ExtraBall");
    std::string error;
    for (int i = 0; i < 2000; ++i) host->call("Ping", text, error);  // past the JIT's first tiers
    std::vector<double> us;
    us.reserve(1 << 20);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = host->call("Ping", text, error);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (us.size() < us.capacity())
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::size_t(q * double(us.size() - 1))]; };
    state.counters["FIGURE_host_call_jni_us"] = at(0.5);
    state.counters["p10_us"] = at(0.1);
    state.counters["p90_us"] = at(0.9);
    state.SetLabel("us");
}
BENCHMARK(BM_HostCallJni)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

#endif
