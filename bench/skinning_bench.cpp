// One skinned model as the bike draw emits it: a 16-bone skeleton (17
// matrices) turning on every bone, 256 source and output vertices in 16
// groups with blended entries, posed between two keys and skinned into a
// fresh vertex block; beside the cached second draw of the same player's
// bike in another view. Aim: at most 25 us a model.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/skinning.h"
#include "tests/support/skinned_model.h"
#include "zp2_data.h"

namespace {

constexpr s32 kRow = 6;

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sTaskBuffer[sizeof(GfxTaskBuffer)];
alignas(16) u8 sModel[64 * 1024];
alignas(16) u8 sTable[64 * 1024];

zp2test::SkinModelShape Model() {
    zp2test::SkinModelShape s;
    s.skeleton.rootChannels = {7, 9};
    for (int16_t b = 0; b < 16; ++b)
        s.skeleton.bones.push_back({int16_t(b / 2 - 1), {9}, zp2test::kSkinIdentity, {b * 40, b * 7, -b * 3}});
    for (int v = 0; v < 256; ++v) {
        s.positions.push_back({{int16_t(v * 3 - 300), int16_t(v % 17 * 20), int16_t(v % 5 * 11 - 30)}});
        s.normals.push_back({{int8_t(v % 7 * 18 - 60), int8_t(90 - v % 11 * 9), int8_t(v % 3 * 40 - 40)}});
        s.sources.push_back(int16_t(v));
        s.texCoords.push_back({{int16_t(v % 32 * 8), int16_t(v / 32 * 8)}});
    }
    for (uint16_t g = 0; g < 16; ++g) {
        zp2test::SkinGroup group{16, g, uint16_t(16 * g), {}};
        for (uint16_t e = 0; e < 4 && g > 0; ++e) group.blended.push_back({uint16_t(16 * (g - 1) + 12 + e), 0x6000});
        s.groups.push_back(group);
    }
    return s;
}

zp2test::SkinClipShape Clip() {
    zp2test::SkinClipShape c;
    c.frames = 8;
    c.tracks = {zp2test::SkinMoves({0, 4, 8, 12, 16, 12, 8, 4}), zp2test::SkinMoves({0, 1, 2, 3, 4, 3, 2, 1}),
                zp2test::SkinMoves({0, 0, 0, 0, 0, 0, 0, 0})};
    for (int t = 0; t < 3 * 17; ++t)
        c.tracks.push_back(zp2test::SkinAngles({0, uint16_t(8 * (t % 9)), uint16_t(16 * (t % 7)), 40, 80, 120, 160, 200}));
    return c;
}

void Ready() {
    D_8017CA44 = 320;
    D_80173C18 = 240;
    func_8006CF98(GameWord(sTaskBuffer), 0);
    const std::vector<uint8_t> model = zp2test::BuildSkinModel(Model()).file.Host();
    const std::vector<uint8_t> table = zp2test::BuildAnimTable({Clip()}).file.Host();
    std::memcpy(sModel, model.data(), model.size());
    std::memcpy(sTable, table.data(), table.size());
    if (!SkinUseTable(GameWord(sTable), u32(table.size())) || !SkinUseModel(kRow, GameWord(sModel), u32(model.size())))
        std::abort();
    BoneMatrix& base = *GamePtr<BoneMatrix>(GameWord(D_8018F2D0));
    base = {};
    base.m[0] = 120, base.m[4] = -120, base.m[8] = -120;
}

void BM_SkinnedModel(benchmark::State& state) {
    Ready();
    const u32 list = D_80173CC0, data = D_80178690;
    for (auto _ : state) {
        D_80173CC0 = list;
        D_80178690 = data;
        func_800AEDD4();
        func_800AE674(kRow, 0, 3 * 256 + 100, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinnedModel);

void BM_SkinnedModelCachedView(benchmark::State& state) {
    Ready();
    func_800AEDD4();
    func_800AE674(kRow, 0, 3 * 256 + 100, 1);
    const u32 list = D_80173CC0;
    for (auto _ : state) {
        D_80173CC0 = list;
        func_800AE674(kRow, 0, 3 * 256 + 100, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinnedModelCachedView);

}  // namespace

BENCHMARK_MAIN();
