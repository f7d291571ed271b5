// ConvertUnknown on 256 KiB that fit no shape: every test runs, the
// display-list scan over the whole file, and the file stays as it is, so it
// is guessed in place each time. Other data is turned down by the 32-bit
// block test within its first chunk; 16-bit values make it read everything.
// The reference reverses every 32-bit word of the same bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "port/assets/assets.h"
#include "port/assets/converters.h"
#include "port/log/log.h"
#include "tests/support/be_bytes.h"

namespace {

constexpr size_t kSize = 256u << 10;

// Odd words with a top byte of 0 or 5 and no zero among them: no offsets,
// no display-list commands, and neither small values, floats nor addresses.
std::vector<uint8_t> FitsNothing() {
    std::vector<uint8_t> b(kSize);
    uint32_t s = 0x12345678;
    for (size_t i = 0; i < kSize; i += 4) {
        s = s * 1664525u + 1013904223u;
        zp2test::PutBe32(&b[i], (i / 4 % 2 ? 0x05000000u : 0) | 0x10000 | (s >> 8 & 0xFFFF) << 1 | 1);
    }
    return b;
}

// Odd 16-bit values: every word is plausible, so the 32-bit block test reads
// the whole file before it turns it down (no address or float among them).
std::vector<uint8_t> SmallValues() {
    std::vector<uint8_t> b(kSize);
    uint32_t s = 0x9ABCDEF0;
    for (size_t i = 0; i < kSize; i += 4) {
        s = s * 1664525u + 1013904223u;
        zp2test::PutBe32(&b[i], (s >> 16) | 0x101);
    }
    return b;
}

void Quiet(const char*, size_t, void*) {}

void BM_guess_reference_swap32(benchmark::State& state) {
    std::vector<uint8_t> b = FitsNothing();
    for (auto _ : state) {
        zp2_swap32s(b.data(), uint32_t(b.size() / 4));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void Guess(benchmark::State& state, std::vector<uint8_t> b) {
    const std::vector<uint8_t> before = b;
    Zp2SetLogSink(Quiet, nullptr);
    for (auto _ : state) {
        ConvertUnknown("asset", 0x99, b.data(), uint32_t(b.size()));
        benchmark::ClobberMemory();
    }
    Zp2SetLogSink(nullptr, nullptr);
    if (b != before) state.SkipWithError("the file was converted");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_guess_fits_nothing(benchmark::State& state) { Guess(state, FitsNothing()); }
void BM_guess_small_values(benchmark::State& state) { Guess(state, SmallValues()); }

}  // namespace

BENCHMARK(BM_guess_reference_swap32);
BENCHMARK(BM_guess_fits_nothing);
BENCHMARK(BM_guess_small_values);
