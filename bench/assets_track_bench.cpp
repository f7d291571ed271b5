// Track-block conversion of a 256 KiB file naming all 13 tables, against a
// plain 32-bit reversal of the same bytes (it runs at every track load), and
// a stray view answered directly with 64 records (the computer drivers read
// sections through it every logic step).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/track_records.h"
#include "port/log/log.h"
#include "tests/support/track_block.h"

namespace {

constexpr uint32_t kLength = 256 * 1024;

// Each of the 13 tables gets an equal slot, rounded down to a multiple of 64 bytes. The division
// comes before the mask: (262144 - 2304) / 13 is 19987, masked to 19968. The last table then
// starts at 241920 and its slot ends at 261888, still inside the file.
std::vector<uint8_t> EveryTable() {
    zp2test::TrackBlock b(kLength);
    b.Field(8, 16).Field(12, 16).Field(28, 0x200).Field(80, 0x600).Field(88, 64);
    const uint32_t first = 0x900, step = (kLength - first) / 13 & ~63u;
    uint32_t at = first;
    for (uint32_t field : {32u, 40u, 48u, 56u, 64u, 84u, 92u, 352u, 356u, 360u, 364u, 368u, 372u}) {
        b.Field(field, at);
        at += step;
    }
    return b.bytes();
}

void Quiet(const char*, size_t, void*) {}

void BM_track_convert(benchmark::State& state) {
    const std::vector<uint8_t> file = EveryTable();
    std::vector<uint8_t> d(file.size());
    Zp2SetLogSink(Quiet, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // The conversion rewrites d in place, so each round needs the unconverted bytes again; the
        // copy stays out of the measured time.
        std::memcpy(d.data(), file.data(), file.size());
        state.ResumeTiming();
        zp2_convert_track_blk(d.data(), kLength, 0);
        benchmark::DoNotOptimize(d.data());
    }
    Zp2SetLogSink(nullptr, nullptr);
    // Runs over the full address range after the timed loop, while d is still alive.
    DropTyped(0, UINTPTR_MAX);
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}
BENCHMARK(BM_track_convert)->Unit(benchmark::kMicrosecond);

void BM_track_reference_reversal(benchmark::State& state) {
    const std::vector<uint8_t> file = EveryTable();
    std::vector<uint8_t> d(file.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(d.data(), file.data(), file.size());
        state.ResumeTiming();
        // The count is in words, not bytes: 262144 / 4 = 65536.
        zp2_swap32s(d.data(), kLength / 4);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}
BENCHMARK(BM_track_reference_reversal)->Unit(benchmark::kMicrosecond);

void BM_stray_view_direct(benchmark::State& state) {
    // These 63 buffers and the track block converted below make up the 64 records. Being static,
    // they keep their addresses after the function returns.
    static std::vector<std::vector<uint8_t>> buffers(63, std::vector<uint8_t>(256));
    for (auto& b : buffers) zp2_heap_kind(b.data(), 256, 3);
    std::vector<uint8_t> file = zp2test::SmallTrackBlock().bytes();
    Zp2SetLogSink(Quiet, nullptr);
    zp2_convert_track_blk(file.data(), uint32_t(file.size()), 0);
    Zp2SetLogSink(nullptr, nullptr);
    void* section = file.data() + 0x218;
    for (auto _ : state) benchmark::DoNotOptimize(zp2_stray_view(section, 0));
    // A direct answer is the very pointer passed in. Any other result means the loop timed a
    // different path, so the run is reported as an error.
    if (zp2_stray_view(section, 0) != section) state.SkipWithError("not answered directly");
    DropTyped(0, UINTPTR_MAX);
}
BENCHMARK(BM_stray_view_direct)->Unit(benchmark::kNanosecond);

}  // namespace
