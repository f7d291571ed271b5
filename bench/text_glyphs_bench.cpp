// A page of text, 600 glyphs of 40 different characters (15 lines of 40)
// looked up and drawn as texture rectangles: queued and drawn at one flush,
// beside the same drawn at once. The queue should cost at most 0.3 ms a page.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "zp2_data.h"

namespace {

constexpr int kCharacters = 40;
constexpr int kLines = 15;
constexpr u32 kFirst = 'A';

// One range of 40 codes with one set of 8 x 8 glyphs, as the load leaves it.
struct Font {
    TreeHeader header;
    TreeRange range;
    u32 pad;
    TreeVariant set;
    TreeGlyph glyphs[kCharacters];
    u8 bitmaps[kCharacters][64];
};

// Linked below 4 GB like the game, so these travel as address words.
alignas(16) Font sFont;
alignas(16) u8 sTaskBuffer[sizeof(GfxTaskBuffer)];
alignas(16) QuadTexture sTable[32];
alignas(16) GlyphNode sNodes[1024];
alignas(16) GlyphRun sRuns[64];
u32 sScale;

void Setup() {
    const u32 base = GameWord(&sFont);
    sFont.header = {1, 0, base + u32(offsetof(Font, range))};
    sFont.range = {u16(kFirst), kCharacters, 1, 0, base + u32(offsetof(Font, set))};
    sFont.set = {{0, 8}, kCharacters, base + u32(offsetof(Font, glyphs))};
    for (int i = 0; i < kCharacters; ++i) {
        sFont.glyphs[i] = {{8, 8, 7, 0}, GameWord(sFont.bitmaps[i])};
        std::memset(sFont.bitmaps[i], i, 64);
    }
    D_801823E8 = base;
    D_8004B654 = sizeof(Font);
    D_801821E8 = GameWord(sTable);
    D_80182408 = GameWord(sNodes);
    D_80182410 = GameWord(sRuns);
    D_80178694 = D_8017869C = 1.0f;
    D_8017CA44 = 320;
    D_80173C18 = 240;
}

u32 sPageStart;

// A new frame and text block for each page.
u32 StartPage() {
    func_8006CF98(GameWord(sTaskBuffer), 0);
    sPageStart = D_80173CC0;
    const u32 main = GameWord(&D_80173CC0);
    func_80065224(main);
    func_800652D8(main);
    return main;
}

u32 Glyph(int i) { return func_80063F7C(kFirst + u32(i % kCharacters), GameWord(&sScale), 0); }

void BM_QueuedPage(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        const u32 main = StartPage();
        for (int i = 0; i < kCharacters * kLines; ++i) {
            const u32 g = Glyph(i);
            func_80065008(g, sScale, (i % kCharacters) * 8, 10 + (i / kCharacters) * 12, 0xFFFFFF);
        }
        func_80065274(main);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters * kLines);
    state.counters["commands"] = double(D_80173CC0 - sPageStart) / 8;
}
BENCHMARK(BM_QueuedPage)->Unit(benchmark::kMicrosecond);

void BM_DrawnAtOncePage(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        const u32 main = StartPage();
        func_80063F18(0);
        for (int i = 0; i < kCharacters * kLines; ++i) {
            const u32 g = Glyph(i);
            func_8006421C(main, g, sScale, (i % kCharacters) * 8, 10 + (i / kCharacters) * 12, 0xFFFFFF);
        }
        func_80065274(main);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters * kLines);
    state.counters["commands"] = double(D_80173CC0 - sPageStart) / 8;
}
BENCHMARK(BM_DrawnAtOncePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
