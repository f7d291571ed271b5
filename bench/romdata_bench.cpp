// Region unpacking at ROM load, and LZHUF output bytes per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "port/romdata/lzhuf.h"
#include "port/romdata/unpack.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/synthetic_rom.h"

namespace {

void BM_UnpackAllRegions(benchmark::State& state) {
    const std::vector<uint8_t> rom = zp2test::SyntheticRom().Build();
    int64_t bytes = 0;
    for (const Zp2Region& r : kRegions) bytes += r.size;
    for (auto _ : state) {
        Image img;
        if (!Zp2UnpackRegions(rom, img).empty()) {
            state.SkipWithError("synthetic ROM did not unpack");
            return;
        }
        benchmark::DoNotOptimize(img.region[4].data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_UnpackAllRegions)->Unit(benchmark::kMillisecond);

void BM_LzhufOutput(benchmark::State& state) {
    const std::vector<uint8_t> data = zp2test::SyntheticFiller(uint32_t(state.range(0)), 21);
    const std::vector<uint8_t> packed = zp2test::EncodeLzhuf(data);
    for (auto _ : state) {
        UnLzhuf dec;
        std::vector<uint8_t> out = dec.Run(packed.data(), packed.size(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_LzhufOutput)->Arg(64 << 10)->Arg(545668)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
