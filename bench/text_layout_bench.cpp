// A front-end page of formatted text: 20 calls of 30 characters, each set in
// a box narrower than its text (wrapped onto two lines) and centred, through
// the glyph queue and one flush; beside the same characters queued as bare
// glyphs at fixed places (the drawing below the layout). Aim: the page at
// most 0.4 ms, under 2.5 % of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include "bench/text_page.h"

namespace {

using namespace textpage;

constexpr int kCalls = 20;
constexpr int kLength = 30;

alignas(16) char16_t sTexts[kCalls][kLength + 1];
alignas(16) char sFormat[] = "rms";
u32 sScale;

// Five words of five letters, each followed by a gap; no composites.
void SetupTexts() {
    Setup();
    for (int c = 0; c < kCalls; ++c)
        for (int i = 0; i < kLength; ++i)
            sTexts[c][i] = i % 6 == 5 ? u' ' : char16_t(kFirst + (c + i) % kCharacters);
    std::memset(D_80092F40, 0, sizeof(D_80092F40));
}

void BM_FormattedPage(benchmark::State& state) {
    SetupTexts();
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
    state.counters["commands"] = Commands();
}
BENCHMARK(BM_FormattedPage)->Unit(benchmark::kMicrosecond);

void BM_BareGlyphsPage(benchmark::State& state) {
    SetupTexts();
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
    state.counters["commands"] = Commands();
}
BENCHMARK(BM_BareGlyphsPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
