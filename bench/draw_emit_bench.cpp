// 100,000 appends through the frame's bounded append beside the same through
// an unchecked append of the same shape, a call each (the bounded one should
// cost at most a quarter more), and through the inline loop every writer had
// before, which shows what the call itself costs; then 1,000 textured screen
// quads through the sprite batch.
#include <benchmark/benchmark.h>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "zp2_data.h"

namespace {

constexpr int kAppends = 100000;
constexpr int kQuads = 1000;

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) u8 sTaskBuffer[sizeof(GfxTaskBuffer)];
alignas(16) QuadTexture sTable[32];
alignas(16) u16 sTexels[32 * 32];

// A frame on the first part, as the scheduler starts one.
void StartFrame() {
    D_8017CA44 = 320;
    D_80173C18 = 240;
    func_8006CF98(GameWord(sTaskBuffer), 0);
}

__attribute__((noinline)) void UncheckedAppend(u32 w0, u32 w1) {
    u32* cmd = GamePtr<u32>(D_80173CC0);
    cmd[0] = w0;
    cmd[1] = w1;
    D_80173CC0 += 8;
}

void BM_UncheckedAppend(benchmark::State& state) {
    StartFrame();
    const u32 start = D_80173CC0;
    for (auto _ : state) {
        D_80173CC0 = start;
        for (int i = 0; i < kAppends; ++i) UncheckedAppend(0xE7000000, u32(i));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_UncheckedAppend);

void BM_InlineAppend(benchmark::State& state) {
    StartFrame();
    const u32 start = D_80173CC0;
    for (auto _ : state) {
        D_80173CC0 = start;
        for (int i = 0; i < kAppends; ++i) {
            u32* cmd = GamePtr<u32>(D_80173CC0);
            cmd[0] = 0xE7000000;
            cmd[1] = u32(i);
            D_80173CC0 += 8;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_InlineAppend);

void BM_BoundedAppend(benchmark::State& state) {
    StartFrame();
    const u32 start = D_80173CC0;
    for (auto _ : state) {
        D_80173CC0 = start;
        for (int i = 0; i < kAppends; ++i) EmitCommand(0xE7000000, u32(i));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_BoundedAppend);

void BM_SpriteBatchQuads(benchmark::State& state) {
    StartFrame();
    D_801821E8 = GameWord(sTable);
    const u32 list = D_80173CC0, data = D_80178690;
    const u32 main = GameWord(&D_80173CC0);
    for (auto _ : state) {
        D_80173CC0 = list;
        D_80178690 = data;
        for (int i = 0; i < kQuads; ++i) {
            // Each glyph-like quad brings its own 4-bit texture.
            func_800608C8(main, GameWord(sTexels), 4, 0, 32, 32, 0);
            func_80060960(main, (i % 40) * 8, (i / 40) * 9, 8, 9, 0, 8, 9, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080,
                          0xFF808080);
        }
        func_8006114C(main);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_SpriteBatchQuads);

}  // namespace

BENCHMARK_MAIN();
