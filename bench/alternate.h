// Side-by-side timing: the project's way and its reference run alternately,
// one sample each per benchmark iteration, so that a noisy machine slows both
// alike; the counters carry the medians and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zp2bench {

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Milliseconds one call of f takes.
inline double TimeMs(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Side {
    std::string name;                // the counter's name, before the unit
    std::function<double()> sample;  // one sample, in the unit
};

// Runs every side once per iteration, in turn (the order rotates, so none is
// always first), and reports each side's median in "<name><unit>" and, for
// each later side, "<first>/<name>" (the first side's median over that
// side's), with each side's smallest sample in "<name>_min<unit>". Returns
// the medians in the sides' order.
inline std::vector<double> Alternate(benchmark::State& state, const std::vector<Side>& sides,
                                     const std::string& unit = "_ms") {
    std::vector<std::vector<double>> samples(sides.size());
    size_t turn = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t i = (turn + k) % sides.size();
            samples[i].push_back(sides[i].sample());
        }
        ++turn;
    }
    std::vector<double> medians;
    for (size_t i = 0; i < sides.size(); ++i) {
        medians.push_back(Median(samples[i]));
        state.counters[sides[i].name + unit] = medians.back();
        if (!samples[i].empty())
            state.counters[sides[i].name + "_min" + unit] = *std::min_element(samples[i].begin(), samples[i].end());
    }
    for (size_t i = 1; i < sides.size(); ++i)
        if (medians[i] > 0) state.counters[sides[0].name + "/" + sides[i].name] = medians[0] / medians[i];
    return medians;
}

}  // namespace zp2bench
