// The rate the frame limiter really holds on this machine's clock and sleep,
// at 60 and 144 frames per second (reported as the "fps" counter).
#include "portkit/window/frame_limiter.h"

#include <benchmark/benchmark.h>

namespace {

void FrameLimiterRate(benchmark::State& state) {
    Ship::SystemFrameClock clock;
    Ship::FrameLimiter limiter(clock);
    limiter.SetTargetFps(static_cast<int>(state.range(0)));
    limiter.Wait();
    const int64_t start = clock.NowNs();
    int64_t frames = 0;
    for (auto _ : state) {
        limiter.Wait();
        ++frames;
    }
    const double seconds = static_cast<double>(clock.NowNs() - start) / 1e9;
    state.counters["fps"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
    state.counters["target"] = static_cast<double>(state.range(0));
}

// Two seconds of frames at each rate.
BENCHMARK(FrameLimiterRate)->Arg(60)->Iterations(120)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FrameLimiterRate)->Arg(144)->Iterations(288)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
