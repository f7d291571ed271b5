// Region unpacking at ROM load, and each decoder against a straightforward
// reference decoder of the same packing (bench/lz_reference.*), alternating.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/alternate.h"
#include "bench/lz_reference.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/lzss.h"
#include "port/romdata/unpack.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/synthetic_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;

void BM_UnpackAllRegions(benchmark::State& state) {
    const Bytes rom = zp2test::SyntheticRom().Build();
    int64_t bytes = 0;
    // Sums the unpacked sizes, so the reported rate is output per second and not packed ROM bytes
    // read.
    for (const Zp2Region& r : kRegions) bytes += r.size;
    for (auto _ : state) {
        // Declared inside the loop, so building and destroying the image is timed together with
        // the unpacking.
        Image img;
        // An empty result means success; anything else marks the benchmark as failed and leaves
        // before a rate is set.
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
    const Bytes data = zp2test::SyntheticFiller(uint32_t(state.range(0)), 21);
    const Bytes packed = zp2test::EncodeLzhuf(data);
    for (auto _ : state) {
        // A new decoder for each pass, so its set-up counts in the time, as it does for the
        // temporary one in Versus.
        UnLzhuf dec;
        Bytes out = dec.Run(packed.data(), packed.size(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_LzhufOutput)->Arg(64 << 10)->Arg(545668)->Unit(benchmark::kMillisecond);

// The streams: the synthetic ROM's packed region (1 LZSS, 4 LZHUF) or a
// filler of the 170,260 bytes.
struct Stream {
    Bytes packed;
    // Length after unpacking, which the decoders take beside the packed length.
    size_t size;
};

// Only 0 selects the ROM region; any other value of which gives the filler. The encoding follows
// lzhuf in both cases.
Stream MakeStream(bool lzhuf, int which) {
    if (which == 0) {
        const zp2test::SyntheticRom rom;
        const int region = lzhuf ? 4 : 1;
        const Bytes& data = rom.Region(region);
        return {lzhuf ? zp2test::EncodeLzhuf(data) : zp2test::EncodeLzss(data), data.size()};
    }
    const Bytes data = zp2test::SyntheticFiller(170260, 7);
    return {lzhuf ? zp2test::EncodeLzhuf(data) : zp2test::EncodeLzss(data), data.size()};
}

void Versus(benchmark::State& state, bool lzhuf) {
    const Stream s = MakeStream(lzhuf, int(state.range(0)));
    auto ours = [&] {
        return lzhuf ? UnLzhuf().Run(s.packed.data(), s.packed.size(), s.size)
                     : Zp2UnLzss(s.packed.data(), s.packed.size(), s.size);
    };
    auto reference = [&] {
        return lzhuf ? zp2ref::UnLzhuf(s.packed.data(), s.packed.size(), s.size)
                     : zp2ref::UnLzss(s.packed.data(), s.packed.size(), s.size);
    };
    // Both outputs are compared once, outside the timed samples, since a speed-up over a decoder
    // with different output would mean nothing.
    if (ours() != reference()) {
        state.SkipWithError("the decoders disagree");
        return;
    }
    // The order of this list fixes the indexes: m[0] is the reference, m[1] ours, in milliseconds.
    // Bytes / 1e3 / ms gives MB/s: 170,260 bytes in 2 ms is 85.13. Keep ours second, or the
    // counter below reports the wrong decoder.
    const std::vector<double> m = zp2bench::Alternate(
        state, {{"reference", [&] { return zp2bench::TimeMs([&] { benchmark::DoNotOptimize(reference().data()); }); }},
                {"ours", [&] { return zp2bench::TimeMs([&] { benchmark::DoNotOptimize(ours().data()); }); }}});
    // reference/ours is the speed-up; the output rate is ours.
    if (m[1] > 0) state.counters["ours_MB/s"] = double(s.size) / 1e3 / m[1];
}

void BM_LzhufVersusReference(benchmark::State& state) { Versus(state, true); }
void BM_LzssVersusReference(benchmark::State& state) { Versus(state, false); }
// The argument goes to MakeStream: 0 is the ROM region, 1 the filler.
BENCHMARK(BM_LzhufVersusReference)->Arg(0)->Arg(1)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssVersusReference)->Arg(0)->Arg(1)->Iterations(61)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
