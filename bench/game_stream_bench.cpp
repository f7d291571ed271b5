// The game's ROM stream readers on 1 MiB of output from a ROM image: stored
// data and LZSS through the stream beside the port's LZSS region decoder, and
// the game's LZ-Huffman decoder (comparison mode) beside the port's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/game_jobs.h"
#include "game/core/address.h"
#include "game/core/core.h"
#include "port/log/log.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/lzss.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/synthetic_rom.h"

namespace {

constexpr uint32_t kOutput = 1u << 20;

struct Inputs {
    std::vector<uint8_t> data = zp2test::SyntheticFiller(kOutput, 31);
    std::vector<uint8_t> lzss = zp2test::EncodeLzss(data);
    std::vector<uint8_t> lzhuf = zp2test::EncodeLzhuf(data);
    uint32_t rawAt = 0, lzssAt = 0, lzhufAt = 0;
};
Inputs* sIn = nullptr;

using zp2bench::OnGameThread;

uint32_t Destination() { return zp2test::TestWord(0); }

void BM_GameCopy(benchmark::State& state) {
    OnGameThread([&] {
        for (auto _ : state) func_8005AB80(sIn->rawAt, kOutput, Destination());
    });
    state.SetBytesProcessed(state.iterations() * kOutput);
}
BENCHMARK(BM_GameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameLzss(benchmark::State& state) {
    OnGameThread([&] {
        for (auto _ : state) func_8005AC70(sIn->lzssAt, Destination(), kOutput, uint32_t(sIn->lzss.size()));
    });
    state.SetBytesProcessed(state.iterations() * kOutput);
}
BENCHMARK(BM_GameLzss)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PortLzss(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> out = Zp2UnLzss(sIn->lzss.data(), sIn->lzss.size(), kOutput);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kOutput);
}
BENCHMARK(BM_PortLzss)->Unit(benchmark::kMillisecond)->UseRealTime();

// Comparison mode: each block is decoded by the port (the reference) and then
// by the game's decoder, and compared at the next request.
void BM_GameLzhufBlockCompared(benchmark::State& state) {
    OnGameThread([&] {
        for (auto _ : state) func_8005B224(sIn->lzhufAt, Destination(), kOutput);
    });
    state.SetBytesProcessed(state.iterations() * kOutput);
}
BENCHMARK(BM_GameLzhufBlockCompared)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's decoder alone: its byte stream, which the port leaves to it.
void BM_GameLzhufStream(benchmark::State& state) {
    OnGameThread([&] {
        for (auto _ : state) {
            func_8005B7D8(sIn->lzhufAt);
            uint32_t sum = 0;
            for (uint32_t i = 0; i < kOutput; ++i) sum += func_8005B864();
            func_8005AB28();
            benchmark::DoNotOptimize(sum);
        }
    });
    state.SetBytesProcessed(state.iterations() * kOutput);
}
BENCHMARK(BM_GameLzhufStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PortUnLzhuf(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> out = UnLzhuf().Run(sIn->lzhuf.data(), sIn->lzhuf.size(), kOutput);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kOutput);
}
BENCHMARK(BM_PortUnLzhuf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Read once by the port, before the first request: the game's own
    // LZ-Huffman decoder runs.
    setenv("ZP2_GAME_LZHUF", "1", 1);
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);  // one comparison line per block
    static Inputs in;
    sIn = &in;
    zp2test::PackedRom rom(8u << 20);
    in.rawAt = rom.Add(in.data);
    in.lzssAt = rom.Add(in.lzss);
    in.lzhufAt = rom.Add(in.lzhuf);
    static zp2test::GameCore core(rom.Take());
    zp2bench::StartGameJobs();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The game thread serves for good; end without tearing it down.
    std::fflush(nullptr);
    std::_Exit(0);
}
