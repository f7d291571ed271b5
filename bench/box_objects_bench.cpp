// A race frame of the box rows' objects: 8 ambient sound boxes heard from
// four views, and 8 objects of each mover and sprite sub-kind (drifters,
// flyers, both craft, leapers, the three swarms and passing flyers) through
// the update pass and one view's draw pass; beside it, both passes over an
// empty list. Aim: under 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/object_frame.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/track/track_objects.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

namespace {

constexpr int kEach = 8, kSubKinds = 9, kViews = 4;
constexpr u32 kListBytes = 1u << 20;

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sList[kListBytes];
alignas(16) u8 sDynamic[kListBytes];
alignas(16) u8 sMatrices[kListBytes];
alignas(8) BoxRow sRow;
alignas(16) u32 sModel[4];
alignas(16) u8 sLists[3][8];

void Row(u8 type, u32 selector, int i) {
    std::memset(&sRow, 0, sizeof sRow);
    sRow.type = type;
    sRow.layoutMask = 1;
    sRow.size[0] = 2000;
    sRow.size[2] = 800;
    sRow.corner[0] = -4000 + 1000 * (i % 8);
    sRow.corner[1] = 0;
    sRow.corner[2] = 1000 + 500 * s32(selector);
    sRow.axis[0][0] = 100;
    sRow.axis[1][2] = 100;
    sRow.axis[2][1] = 100;
    sRow.selector = selector;
    sRow.volume = 200;
    sRow.softness = 40;
    func_80146A4C(GameWord(&sRow));
}

void Race(bool filled) {
    zp2test::NewObjectList();
    D_80164918 = 0;
    D_80091FD0 = 1;
    D_80091FCC = 0;
    D_80173C28 = 1;
    D_80092844 = 20;  // the sound system is out of this measure
    D_8017CC58 = 1;
    D_80091E74 = 0;
    D_8017C950 = kViews;
    D_80174C14 = kViews;
    std::memset(static_cast<void*>(D_80170880), 0, sizeof(RacerState) * kViews);
    for (int v = 0; v < kViews; ++v) {
        RacerState& r = D_80170880[v];
        r.player = v;
        r.position[0] = f32(-3000 + 2000 * v);
        r.position[1] = 100.0f;
        r.position[2] = 2000.0f;
        r.tracker.down[0][1] = -4096.0f;
        ViewRecord& view = D_80090EA0[v];
        std::memset(&view, 0, sizeof view);
        for (int c = 0; c < 3; ++c) view.pos[c] = r.position[c];
        view.pos[2] -= 3000.0f;
        view.lookAt[0] = view.pos[0];
        view.lookAt[2] = 4000.0f;
        view.up[1] = 1.0f;
        view.farDistance = 9000;
        view.rangeScale = 1.0f;
        view.racer = GameWord(&r);
    }
    if (!filled) return;
    for (int i = 0; i < kEach; ++i) Row(26, u32(i % 4), i);
    for (u32 s = 0; s < kSubKinds; ++s)
        for (int i = 0; i < kEach; ++i) Row(25, s, i);
}

void Frame() { RunObjectFrame(sList, sDynamic, sMatrices); }

void BM_BoxObjectsFrame(benchmark::State& state) {
    Race(state.range(0) != 0);
    for (int i = 0; i < 300; ++i) Frame();  // leapers in flight, the swarms spread
    u64 commands = 0;
    for (auto _ : state) {
        Frame();
        commands += (D_80173CC0 - GameWord(sList)) / 8;
        benchmark::ClobberMemory();
    }
    state.counters["main list commands"] = benchmark::Counter(f64(commands), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoxObjectsFrame)->ArgName("objects")->Arg(0)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
