// The object list's two passes as a race runs them: one update pass, and one
// view's draw pass with the farthest-first sort, over 600 objects (400 culled
// by their view masks, 150 deferred and distance-tested, 50 hidden), beside
// the same passes over an empty list. The objects' functions do the least
// their kind does: the masked ones fill their mask, the drawn ones add one
// command. Aim: update under 0.1 ms, a view's draw under 0.25 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// The pools are out of this measure.
extern "C" void func_800FFA10() {}
extern "C" void func_8010B944() {}
extern "C" void func_8010C1EC(u32, s32) {}

namespace {

constexpr int kMasked = 400, kDeferred = 150, kHidden = 50;
constexpr u32 kListBytes = 1u << 20;

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sList[kListBytes];

void MaskedUpdate(u32 object, u32) { func_80097954(object); }
void PlainUpdate(u32, u32) {}
void PlainDraw(u32, u32, s32) { EmitCommand(0xE7000000, 0); }
void DeferredDraw(u32, u32 object, s32) {
    EmitCommand(0xE7000000, 0);
    GamePtr<GameObject>(object)->displayList = D_80173CC0;
}

template <typename F>
u32 Word(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

// A fixed scatter within +-6,000 of the origin.
f32 Scatter(u32& seed) {
    seed = seed * 1664525u + 1013904223u;
    return f32(s32(seed >> 8) % 12001 - 6000);
}

void NewList(bool filled) {
    zp2test::NewObjectList();
    D_80164918 = 0;
    D_80174C14 = 4;
    for (s32 v = 0; v < 4; ++v) {
        ViewRecord& r = D_80090EA0[v];
        r.pos[0] = f32(v * 500);
        r.pos[1] = 0.0f;
        r.pos[2] = 0.0f;
        r.forward[0] = r.forward[1] = 0.0f;
        r.forward[2] = 1.0f;
        r.farDistance = 6000;
        r.rangeScale = 1.0f;
    }
    if (!filled) return;
    // Kinds interleaved as the track's rows and the racers' attachments are.
    u32 seed = 7;
    for (int i = 0; i < kMasked + kDeferred + kHidden; ++i) {
        const u32 w = func_800978BC(64);
        GameObject* o = GamePtr<GameObject>(w);
        const int kind = i % 12;  // 8 masked, 3 deferred, 1 hidden
        if (kind < 8) {
            o->flags = OBJ_USE_VIEW_MASK;
            o->update = Word(&MaskedUpdate);
            o->draw = Word(&PlainDraw);
            o->cullRadius = 3072.0f;
        } else if (kind < 11) {
            o->flags = OBJ_DEFERRED;
            o->update = Word(&PlainUpdate);
            o->draw = Word(&DeferredDraw);
            o->cullRadius = 1536.0f;
        } else {
            o->flags = OBJ_HIDDEN;
            o->update = Word(&PlainUpdate);
            o->draw = 0;
        }
        for (f32& p : o->pos) p = Scatter(seed);
    }
}

void StartView() {
    D_80173CC0 = GameWord(sList);
    D_8017C118 = 0;
}

void BM_UpdatePass(benchmark::State& state) {
    NewList(state.range(0) != 0);
    for (auto _ : state) func_80097430();
}
BENCHMARK(BM_UpdatePass)->ArgName("objects")->Arg(0)->Arg(600);

void BM_DrawPassOneView(benchmark::State& state) {
    NewList(state.range(0) != 0);
    func_80097430();  // the view masks
    for (auto _ : state) {
        StartView();
        func_800974CC(0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPassOneView)->ArgName("objects")->Arg(0)->Arg(600);

void BM_DrawPassFourViews(benchmark::State& state) {
    NewList(state.range(0) != 0);
    func_80097430();
    for (auto _ : state) {
        for (s32 v = 0; v < 4; ++v) {
            StartView();
            func_800974CC(v, v & 1);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPassFourViews)->ArgName("objects")->Arg(0)->Arg(600);

}  // namespace

BENCHMARK_MAIN();
