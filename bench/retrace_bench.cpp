// Runs the timer's own pacing loop for two seconds of retraces and reports
// the tick rate it reached and how far the ticks strayed from their deadlines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "port/ultra/retrace.h"

namespace {

void BM_RetraceTicks(benchmark::State& state) {
    const int ticks = int(state.range(0));
    std::vector<double> lateness;
    double rate = 0;
    for (auto _ : state) {
        lateness.clear();
        int64_t start = Zp2NowNs();
        RetracePacer pacer(start);
        for (int n = 0; n < ticks; ++n) {
            Zp2SleepNs(pacer.Next(Zp2NowNs()));
            lateness.push_back(double(Zp2NowNs() - pacer.Deadline()) / 1000.0);
        }
        rate = ticks * 1e9 / double(Zp2NowNs() - start);
    }
    std::sort(lateness.begin(), lateness.end());
    double mean = 0, sq = 0;
    for (double l : lateness) mean += l;
    mean /= double(lateness.size());
    for (double l : lateness) sq += (l - mean) * (l - mean);
    state.counters["ticks_per_s"] = rate;
    state.counters["late_mean_us"] = mean;
    state.counters["jitter_sd_us"] = std::sqrt(sq / double(lateness.size()));
    state.counters["late_p99_us"] = lateness[size_t(double(lateness.size() - 1) * 0.99)];
    state.counters["late_max_us"] = lateness.back();
}
BENCHMARK(BM_RetraceTicks)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
