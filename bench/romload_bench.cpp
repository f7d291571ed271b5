// Zp2LoadRomData on the synthetic ROM: read, check, unpack, install, fill.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "port/log/log.h"
#include "port/romdata/rom_intake.h"
#include "tests/support/synthetic_rom.h"

namespace {

void Quiet(const char*, size_t, void*) {}

void BM_LoadRomData(benchmark::State& state) {
    char tmpl[] = "/tmp/zp2-romload-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = tmpl;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    zp2test::WriteSupportedRom("app/zp2.z64");
    Zp2SetLogSink(&Quiet, nullptr);
    for (auto _ : state) {
        const std::string why = Zp2LoadRomData("app", "");
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    Zp2SetLogSink(nullptr, nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kZp2RomSize));
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadRomData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
