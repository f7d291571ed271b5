// One view's light glows as a race frame runs them: the object draw pass
// projecting 32 glows (28 lamps, 4 suns with their discs), the flare pass
// laying their chains, and the occlusion test against the depth image, beside
// the same three over an empty list. Aim: under 0.1 ms a frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/flarez/flarez.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

namespace {
// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sTextures[8192];
alignas(16) u8 sList[1u << 20];
alignas(16) u8 sRow[32];
f32 sMatrix[16];
}  // namespace

// The resource pack and the glare are out of this measure.
extern "C" u32 func_800ABD7C(u32 id) { return GameWord(sTextures) + (id & 1) * 4096; }
extern "C" void func_80067D90(s32, s32, s32, s32) {}
extern "C" void func_800FFA10() {}
extern "C" void func_8010B944() {}
extern "C" void func_8010C1EC(u32, s32) {}

namespace {

void Row(s32 x, s32 y, s32 z, s16 dx, s16 dy, s16 dz) {
    std::memset(sRow, 0, sizeof sRow);
    const s16 d[3] = {dx, dy, dz};
    const s32 p[3] = {x, y, z};
    std::memcpy(sRow + 2, d, sizeof d);
    std::memcpy(sRow + 8, p, sizeof p);
    sRow[24] = sRow[25] = sRow[26] = 200;
}

// A view down +z with a plain perspective, and n glows spread before it.
void NewRace(int n) {
    zp2test::NewObjectList();
    D_80164918 = 0;
    D_80173C28 = 1;
    D_80174C14 = D_8017C950 = 1;
    D_80091FCC = D_800B2A24 = 0;
    D_80178694 = D_8017869C = 1.0f;
    D_8017C7F0 = GameWord(sList) + (1u << 19);
    ViewRecord& v = D_80090EA0[0];
    v = ViewRecord{};
    v.lookAt[2] = 100.0f;
    v.up[1] = 1.0f;
    v.forward[2] = 1.0f;
    v.rangeScale = 1.0f;
    v.farDistance = 6000;
    v.fov = 60.0f;
    std::memset(sMatrix, 0, sizeof sMatrix);
    sMatrix[0] = sMatrix[5] = sMatrix[10] = sMatrix[11] = 1.0f;
    sMatrix[14] = -10.0f;
    func_80057884(GameWord(sMatrix), GameWord(v.viewMatrix[0]));
    D_8017C968[0] = ViewportRecord{0, 0, 320, 240, 160, 120, 160, 120};
    func_800A6C30(1);
    for (int i = 0; i < n; ++i) {
        const s32 x = (i % 8 - 4) * 300, y = (i / 8 - 2) * 200;
        Row(x, y, 3000 + 100 * i, s16(x), s16(y), 3000);
        func_800A6C8C(GameWord(sRow), i % 8 == 7 ? 1 : 0, 0, 0);
    }
    for (int f = 0; f < 20; ++f) {
        D_80173CC0 = GameWord(sList);
        D_8017C118 = 0;
        func_800974CC(0, 0);
        func_80097430();  // the fades
    }
    for (u16& w : zp2_flare_zbuf) w = 0xFFFC;
}

void BM_GlowFrame(benchmark::State& state) {
    NewRace(int(state.range(0)));
    for (auto _ : state) {
        D_80173CC0 = GameWord(sList);
        D_8017C118 = 0;
        func_800974CC(0, 0);
        func_800A84D4(0);
        func_800A85BC(GameWord(zp2_flare_zbuf));
        benchmark::ClobberMemory();
    }
    state.counters["commands"] = f64(D_80173CC0 - GameWord(sList)) / 8.0;
}
BENCHMARK(BM_GlowFrame)->ArgName("glows")->Arg(0)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
