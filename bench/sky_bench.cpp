// One frame's sky for four views (band and second layer each) and, as the
// yardstick, the same number of plain commands appended to a list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

// Linked below 4 GB like the game, so these travel as address words; lists
// and data of the benchmark's own are appended unchecked.
u32 sList[16384];
u8 sData[16384];
ViewRecord sViews[4];
ViewportRecord sPorts[4];
u32 sCommands = 0;

// Fills the globals and the per-view records that Sky passes on. It must run before the first Sky
// call, and runs once per benchmark, outside the timed loop.
void Scene() {
    const f64 p[4] = {-0.83758299368150059274, -8.4946240351320683534, -20.505855195861651981, -13.688768894191926929};
    const f64 q[4] = {15.024001160028576121, 59.578436142597344465, 86.157349597130242515, 41.066306682575781263};
    std::memcpy(D_800B39D0, p, sizeof p);
    std::memcpy(D_800B39F0, q, sizeof q);
    D_800B39B8 = 3.14159265358979323846;
    D_800B39C0 = D_800B39B8 / 2;
    D_800B39C8 = D_800B39B8 / 4;
    D_800B3A10 = 2.414213562373095;
    D_800B3A18 = 0.4142135623730950;
    for (int i = 0; i < 4; ++i) {
        D_8018D7E0[i] = 0x80400000u + 0x1000u * u32(i);
        D_8018D7F0[i] = 0x80500000u + 0x1000u * u32(i);
        D_8018D800[i] = 2;
        D_8018D810[i] = 0.25f;
        ViewRecord& v = sViews[i];
        v = ViewRecord{};
        // The headings step by 1.3 radians (0.7, 2.0, 3.3, 4.6), so each view looks a different
        // way.
        const f32 a = 0.7f + 1.3f * f32(i);
        v.pos[0] = 1000.0f * f32(i);
        v.lookAt[0] = v.pos[0] + 100.0f * std::sin(a);
        v.lookAt[1] = -10.0f;
        v.lookAt[2] = 100.0f * std::cos(a);
        v.up[1] = 1.0f;
        v.band = u8(i);
        v.layer = u8(i);
        // Bit 0 of i picks the column and bit 1 the row: view 3 starts at 160, 120.
        sPorts[i] = ViewportRecord{(i & 1) * 160, (i >> 1) * 120, 160, 120, 80, 60, 80, 60};
    }
    D_80173C28 = 1;
    D_80092B88 = 0;
    D_80178694 = D_8017869C = 1.0f;
}

void Sky() {
    // Both pointers go back to the start for each frame; otherwise repeated iterations would run
    // past the fixed arrays, as appends are unchecked.
    D_80173CC0 = GameWord(sList);
    D_80178690 = GameWord(sData);
    for (int i = 0; i < 4; ++i) {
        const u32 view = GameWord(&sViews[i]);
        // The last argument grows with the view (60, 70, 80, 90), while the second layer keeps 60
        // throughout.
        func_800AAEFC(i, 200, GameWord(&sPorts[i]), view, 90, 120, 200, 20, 1, 60.0f + 10.0f * f32(i));
        func_800AAFD0(i, 180, view, 90, 120, 200, 20, 1, 60.0f);
    }
}

void BM_FourViewSkies(benchmark::State& state) {
    Scene();
    for (auto _ : state) {
        Sky();
        benchmark::ClobberMemory();
    }
    // The list pointer still stands at the end of the last frame, so the distance over 8 bytes a
    // command is one frame's count.
    sCommands = (D_80173CC0 - GameWord(sList)) / 8;
    state.counters["commands"] = double(sCommands);
}
BENCHMARK(BM_FourViewSkies)->Unit(benchmark::kMicrosecond);

void BM_PlainAppends(benchmark::State& state) {
    Scene();
    // One untimed sky gives the number of commands to match; it is read before the loop rewinds
    // the list pointer.
    Sky();
    sCommands = (D_80173CC0 - GameWord(sList)) / 8;
    for (auto _ : state) {
        D_80173CC0 = GameWord(sList);
        for (u32 i = 0; i < sCommands; ++i) EmitCommand(0xE7000000, i);
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = double(sCommands);
}
BENCHMARK(BM_PlainAppends)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
