// 10,000 position-tracker updates along a ring of 2,000 sections, 50 units a
// step, and, as the yardstick, the section test of each of those points
// against the section that holds it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/static_course.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "port/assets/track_records.h"
#include "zp2_data.h"

namespace {

constexpr int kSections = 2000, kEntries = kSections + 2, kSteps = 10000;
// 10,000 steps of 50 units cover 500,000 along a ring of 2,000 * 200 = 400,000, so a run goes
// round 1.25 times, four steps to a section.
constexpr float kSpacing = 200.0f, kStep = 50.0f, kLateral = 30.0f;
constexpr double kPi = 3.14159265358979323846;

// Linked below 4 GB like the game, so these travel as address words.
TrackSection sSections[kEntries];
TrackBlockData sData;
TrackBlockHeader sHeader;
TrackBlock sNode;
PositionTracker sTracker;
float sPoints[kSteps][3];
float sDown[3];
s32 sHolder[kSteps];

void Ring() {
    // The radius whose circumference is kSpacing * kSections, about 63,662 units.
    const double radius = kSpacing * kSections / (2.0 * kPi);
    LinkStaticRing(sSections, kSections, radius, sData, sHeader, sNode);
    for (int k = 0; k < kSteps; ++k) {
        // Arc length over radius gives the angle, starting half a spacing (100 units) on. It may
        // pass a full turn, which cos and sin accept. The points lie kLateral inside the ring.
        const double a = (k * kStep + kSpacing * 0.5) / radius, r = radius - kLateral;
        sPoints[k][0] = float(r * std::cos(a));
        sPoints[k][1] = 10.0f;
        sPoints[k][2] = float(r * std::sin(a));
    }
}

// Sets the tracker up at the first point and makes one update there, so the loops that follow
// begin from the same state.
void Start() {
    func_8004EF78(GameWord(sPoints[0]), GameWord(&sTracker), 1);
    func_800F1604(GameWord(&sTracker), GameWord(sPoints[0]), GameWord(sDown));
}

void BM_TrackerUpdates(benchmark::State& state) {
    Ring();
    for (auto _ : state) {
        // The last point is a quarter lap past the first, so each pass starts the tracker again,
        // with the clock stopped.
        state.PauseTiming();
        Start();
        state.ResumeTiming();
        for (int k = 0; k < kSteps; ++k) func_800F1604(GameWord(&sTracker), GameWord(sPoints[k]), GameWord(sDown));
        benchmark::DoNotOptimize(sTracker.lapProgress);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["laps"] = double(sTracker.lapProgress >> 16);
}
BENCHMARK(BM_TrackerUpdates)->Unit(benchmark::kMicrosecond);

void BM_PlainSectionTests(benchmark::State& state) {
    Ring();
    Start();
    // An untimed run of the tracker records which section holds each point, so the timed loop does
    // no searching.
    for (int k = 0; k < kSteps; ++k) {
        func_800F1604(GameWord(&sTracker), GameWord(sPoints[k]), GameWord(sDown));
        sHolder[k] = sTracker.section[sTracker.side];
    }
    auto entry = [](s32 i) { return GameWord(&sSections[i]); };
    for (auto _ : state) {
        s32 sum = 0;
        for (int k = 0; k < kSteps; ++k) {
            // Sections count from 1 and wrap at kSections: a = 1999 gives b = 2000 and c = 1,
            // while a = 2000 gives 1 and 2.
            const s32 a = sHolder[k], b = a % kSections + 1, c = b % kSections + 1;
            sum += func_800F035C(GameWord(sPoints[k]), entry(a), entry(b), entry(c));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_PlainSectionTests)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
