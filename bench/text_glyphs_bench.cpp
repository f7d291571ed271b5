// A page of text, 600 glyphs of 40 different characters (15 lines of 40)
// looked up and drawn as texture rectangles: queued and drawn at one flush,
// beside the same drawn at once. The queue should cost at most 0.3 ms a page.
#include <benchmark/benchmark.h>

#include "bench/text_page.h"

namespace {

using namespace textpage;

constexpr int kLines = 15;
u32 sScale;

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
    state.counters["commands"] = Commands();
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
    state.counters["commands"] = Commands();
}
BENCHMARK(BM_DrawnAtOncePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
