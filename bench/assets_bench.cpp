// zp2_convert_dma on a 768-byte read against 400 rules: one read touching no
// rule, one inside a word table (192 words reversed).
#include <benchmark/benchmark.h>

#include <vector>

#include "port/assets/assets.h"
#include "port/assets/rules.h"

namespace {

constexpr uint32_t kTable = 0x700000;

void AddRules() {
    static bool added = false;
    if (added) return;
    added = true;
    // Packed-file headers spread over the ROM, as the file table names them.
    for (uint32_t i = 0; i < 399; ++i) AddRule(0x10000 + i * 0x4000, 0x10000 + i * 0x4000 + 24, 0, "packed file header", nullptr);
    AddRule(kTable, kTable + 8 + 16 * 4096, 0, "music sequence table {offset, ?, size, ?}", nullptr);
}

void BM_assets_dma(benchmark::State& state) {
    AddRules();
    std::vector<uint8_t> d(768, 0x5A);
    const uint32_t offset = state.range(0) ? kTable + 0x100 : 0x10000 + 7 * 0x4000 + 0x100;
    for (auto _ : state) {
        zp2_convert_dma(offset, d.data(), 768);
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_assets_dma)->ArgName("in_table")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
