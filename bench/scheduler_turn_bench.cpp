// bench_scheduler_turn: from a retrace message to the scheduler waiting
// again, both fake clients answered, during a race with the transition
// thread overlaying (both clients step and draw). The drawing of the
// finished frame is the main thread's and is left out of the time. Reports
// the mean and the 99th percentile per retrace; the aim is under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "game/core/address.h"
#include "port/log/log.h"
#include "port/ultra/sched.h"
#include "tests/game/core/threads_rig.h"
#include "zp2_data.h"

namespace {

zp2test::ThreadsRig* sRig = nullptr;

// Spins (rather than waiting with a bound) so the time ends when the last
// thread waits, not at the next poll.
void SpinUntilQuiet() {
    for (;;) {
        {
            Zp2Lock lock(gM);
            if (!gRunning && !BestReady()) return;
        }
        std::this_thread::yield();
    }
}

void BM_SchedulerTurn(benchmark::State& state) {
    std::vector<double> us;
    us.reserve(100000);
    const uint32_t main = GameWord(&D_80174708), retrace = zp2test::CodeCell(2);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        func_8007CE48(main, retrace, 0);
        SpinUntilQuiet();
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        us.push_back(s * 1e6);
        sRig->Draw();
        if (us.size() % 1024 == 0) zp2test::ClearWatchedCalls();
    }
    if (us.empty()) return;
    double sum = 0;
    for (double v : us) sum += v;
    std::sort(us.begin(), us.end());
    state.counters["mean_us"] = sum / double(us.size());
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_SchedulerTurn)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    zp2test::RigSetup setup;
    setup.autoDraw = false;
    setup.audioEnabled = 1;
    static zp2test::ThreadsRig rig(setup);
    sRig = &rig;
    // Race start, race ready, race running; the transition thread stays on
    // to overlay every frame.
    rig.SendCode(14);
    rig.SendCode(16);
    rig.Draw();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
