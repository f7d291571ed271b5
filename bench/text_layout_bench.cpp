// A front-end page of formatted text: 20 calls of 30 characters, each set in
// a box narrower than its text (wrapped onto two lines) and centred, through
// the glyph queue and one flush; beside the same characters queued as bare
// glyphs at fixed places (the drawing below the layout). Aim: the page at
// most 0.4 ms, under 2.5 % of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "zp2_data.h"

namespace {

constexpr int kCharacters = 40;
constexpr int kCalls = 20;
constexpr int kLength = 30;
constexpr u32 kFirst = 'A';

// One range of codes from 'A' with one set of 8 x 8 glyphs, as the load
// leaves it; the space has no glyph, so it is a gap.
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
alignas(16) char16_t sTexts[kCalls][kLength + 1];
alignas(16) char sFormat[] = "rms";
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
    // Five words of five letters, each followed by a gap.
    for (int c = 0; c < kCalls; ++c)
        for (int i = 0; i < kLength; ++i)
            sTexts[c][i] = i % 6 == 5 ? u' ' : char16_t(kFirst + (c + i) % kCharacters);
    std::memset(D_80092F40, 0, sizeof(D_80092F40));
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

void BM_FormattedPage(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        const u32 main = StartPage();
        for (int c = 0; c < kCalls; ++c) {
            // A 120-pixel box for a 30-character text: two lines, each centred.
            func_80066574(main, GameWord(sFormat), 100, 12 * c, 120, 240, 1, GameWord(sTexts[c]));
        }
        func_80065274(main);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls * kLength);
    state.counters["commands"] = double(D_80173CC0 - sPageStart) / 8;
}
BENCHMARK(BM_FormattedPage)->Unit(benchmark::kMicrosecond);

void BM_BareGlyphsPage(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        const u32 main = StartPage();
        for (int c = 0; c < kCalls; ++c) {
            for (int i = 0; i < kLength; ++i) {
                const u32 g = func_80063F7C(sTexts[c][i], GameWord(&sScale), 0);
                if (g != 0) func_80065008(g, sScale, 100 + (i % 15) * 8, 12 * c + i / 15 * 12, 0xFFFFFF);
            }
        }
        func_80065274(main);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls * kLength);
    state.counters["commands"] = double(D_80173CC0 - sPageStart) / 8;
}
BENCHMARK(BM_BareGlyphsPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
