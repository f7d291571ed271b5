// zp2_convert_dls over 1 MiB: data with no list, and 2,000 lists of five
// commands each naming four vertices, against reversing every 32-bit word of
// the same bytes; the copy the list case needs is measured on its own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "port/assets/assets.h"
#include "tests/support/display_lists.h"

namespace {

constexpr size_t kSize = 1u << 20;

// Filler that reads as neither an end command nor mostly valid commands.
std::vector<uint8_t> NoLists() {
    std::vector<uint8_t> b(kSize);
    uint32_t s = 0x12345678;
    for (size_t i = 0; i < kSize; i += 4) {
        s = s * 1664525u + 1013904223u;
        zp2test::PutBe32(&b[i], s);
    }
    return b;
}

std::vector<uint8_t> WithLists() {
    std::vector<uint8_t> b = NoLists();
    const size_t stride = kSize / 2000 & ~size_t{7};
    for (size_t i = 0; i < 2000; ++i) {
        const size_t at = i * stride;
        const auto vertices = uint32_t(0x05000000 + at + 48);
        const std::vector<uint8_t> dl =
            zp2test::DisplayList().Vtx(vertices, 4).PipeSync().Tri1(0, 1, 2).Tri1(1, 2, 3).End();
        std::memcpy(&b[at], dl.data(), dl.size());
        std::memset(&b[at + 40], 0, 8);  // the command before the next list's data
    }
    return b;
}

// Data without lists is left as it is, so it is scanned in place; lists are
// converted once, so that case copies the source first in every iteration.
void Run(benchmark::State& state, const std::vector<uint8_t>& source, bool fresh, void (*work)(std::vector<uint8_t>&)) {
    std::vector<uint8_t> b = source;
    for (auto _ : state) {
        if (fresh) std::memcpy(b.data(), source.data(), b.size());
        work(b);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void Swap(std::vector<uint8_t>& b) { zp2_swap32s(b.data(), uint32_t(b.size() / 4)); }
void Scan(std::vector<uint8_t>& b) { benchmark::DoNotOptimize(zp2_convert_dls(b.data(), uint32_t(b.size()))); }
void Copy(std::vector<uint8_t>&) {}

void BM_dls_reference_swap32(benchmark::State& state) { Run(state, NoLists(), false, Swap); }
void BM_dls_no_lists(benchmark::State& state) { Run(state, NoLists(), false, Scan); }
void BM_dls_2000_lists(benchmark::State& state) { Run(state, WithLists(), true, Scan); }
void BM_dls_copy_only(benchmark::State& state) { Run(state, WithLists(), true, Copy); }
BENCHMARK(BM_dls_reference_swap32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dls_no_lists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dls_2000_lists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dls_copy_only)->Unit(benchmark::kMicrosecond);

}  // namespace
