// The pak image of sixteen notes: parse and build (aim: under 1 ms), and one
// save with its flushes to disk, which every game thread waits for.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "port/input/pak_store.h"

namespace {

PakTable Sixteen() {
    PakTable t;
    for (int i = 0; i < 16; ++i) {
        t[i].used = 1;
        t[i].game = 0x4E5A3200u + i;
        t[i].company = uint16_t(0x3459 + i);
        t[i].name = {uint8_t(26 + i)};
        t[i].data.assign(256 * (i < 11 ? 7 : 9), uint8_t(i));
    }
    return t;
}

void BM_PakParseAndImage(benchmark::State& state) {
    const std::vector<uint8_t> image = PakImage(Sixteen());
    for (auto _ : state) {
        PakTable t;
        PakParse(image, t, nullptr);
        benchmark::DoNotOptimize(PakImage(t));
    }
}
BENCHMARK(BM_PakParseAndImage)->Unit(benchmark::kMicrosecond);

void BM_PakSave(benchmark::State& state) {
    // In the working folder: the disk the game saves to, not a memory file system.
    char dir[] = "zp2-bench-pak-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path top = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    gPak = Sixteen();
    gPakLoaded = true;
    for (auto _ : state) benchmark::DoNotOptimize(PakSave());
    std::filesystem::current_path(top);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PakSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
