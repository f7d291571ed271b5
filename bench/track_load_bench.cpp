// A track block's command stream of 20,000 triangles (100 pieces of a
// 32-vertex batch and 100 triangle pairs) compiled into display lists, beside
// the LZ-Huffman decode of the same stream alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/game_jobs.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_stream.h"
#include "port/log/log.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/track_files.h"

namespace {

// Two triangles a pair make 100 x 100 x 2 = 20,000 triangles.
constexpr int kPieces = 100, kBatch = 32, kPairs = 100;

// The decoded bytes and the ROM position of their compressed copy. Both benchmarks read the copy
// through `at`; they use `stream` only for its length.
struct Inputs {
    std::vector<uint8_t> stream;
    uint32_t at = 0;
};
// Set in main before any benchmark runs; both benchmarks dereference it unchecked.
Inputs* sIn = nullptr;

std::vector<uint8_t> Stream() {
    zp2test::TrackOps ops;
    uint32_t x = 12345;
    auto next = [&x] {
        // A linear congruential step from a fixed seed. The low bits of such a generator repeat
        // quickly, so only the upper sixteen are handed out.
        x = x * 1103515245u + 12345u;
        return x >> 16;
    };
    for (int p = 0; p < kPieces; ++p) {
        std::vector<zp2test::TrackOpVertex> v;
        for (int i = 0; i < kBatch; ++i)
            v.push_back({int16_t(next() % 2000), int16_t(next() % 200), int16_t(next() % 2000), uint8_t(next() % 64),
                         uint8_t(next()), uint8_t(next()), uint8_t(next())});
        // Four texture numbers in turn, matching the four entries of the compile benchmark's
        // table. The triangles below draw their corners modulo 32, so they stay inside this batch.
        ops.Texture(uint8_t(p % 4)).Vertices(v);
        for (int t = 0; t < kPairs; ++t)
            ops.Tri2(0x99, zp2test::TrackTriangle(next() % 32, next() % 32, next() % 32),
                     zp2test::TrackTriangle(next() % 32, next() % 32, next() % 32));
        // Closes the piece; the compile benchmark makes one Piece call for each of these ends.
        ops.End();
    }
    return ops.bytes();
}

using zp2bench::OnGameThread;

void BM_TrackStreamDecode(benchmark::State& state) {
    OnGameThread([&] {
        for (auto _ : state) {
            // Goes back to the start of the compressed copy, so each iteration decodes the whole
            // stream.
            func_800502B8(sIn->at);
            uint32_t sum = 0;
            for (size_t i = 0; i < sIn->stream.size(); ++i) sum += func_800502D4();
            func_8005AB28();
            // Keeps the sum, and with it the decoded bytes, from being optimised away.
            benchmark::DoNotOptimize(sum);
        }
    });
    // Counts decoded bytes, not compressed ones, as the compile benchmark does, so the two rates
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations() * sIn->stream.size()));
}
BENCHMARK(BM_TrackStreamDecode)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TrackStreamCompile(benchmark::State& state) {
    std::vector<TrackTexture> textures = {{32, 32, 3, 0, 0x80400000, 0}, {32, 32, 1, 0, 0x80401000, 0x80402000},
                                          {32, 32, 1, 0, 0x80403000, 0x80402000}, {16, 16, 2, 0, 0x80404000, 0x80405000}};
    std::vector<uint32_t> pairs = {0x80410000, 0x80410000, 0x80410100, 0x80410130,
                                   0x80410200, 0x80410230, 0x80410300, 0x80410330};
    std::vector<TrackCoord> coords(64, TrackCoord{32, 64});
    std::vector<TrackVertex> render(kPieces * (kBatch + 8));
    std::vector<TrackCollisionVertex> collision(1);
    std::vector<TrackVertexGroup> groups(kPieces);
    // Two words for each pair and for eight further commands a piece: 2 x 100 x 108 = 21,600
    // words. The writer below takes its size in bytes, hence the factor of four.
    std::vector<uint32_t> list(2 * kPieces * (kPairs + 8));
    TrackStreamInput in{};
    in.layoutMask = 1;
    in.oneView = true;
    in.textures = textures.data();
    in.textureCount = 4;
    in.pairs = pairs.data();
    in.coords = coords.data();
    in.coordCount = 64;
    OnGameThread([&] {
        for (auto _ : state) {
            func_800502B8(sIn->at);
            // A new writer and stream each time, so the list starts again at the front of the
            // buffer instead of filling up over the iterations.
            TrackListWriter out(list.data(), 0x90000000, 4 * list.size());
            TrackStream stream(in, out, {render.data(), 0x91000000, uint32_t(render.size())}, kPieces * kBatch,
                               {collision.data(), 0x92000000, 0}, {groups.data(), 0x93000000, kPieces});
            // The pieces are read in order from the stream opened above, so this time includes the
            // decoding; the decode benchmark shows how much of it that is.
            for (int p = 0; p < kPieces; ++p) stream.Piece(TrackPiece{}, TrackGameStream());
            func_8005AB28();
            // A full list would mean a compile cut short, so no time is reported for it.
            if (out.Full()) std::abort();
            benchmark::DoNotOptimize(list.data());
        }
    });
    state.SetBytesProcessed(int64_t(state.iterations() * sIn->stream.size()));
    state.counters["triangles"] = 2.0 * kPieces * kPairs;
}
BENCHMARK(BM_TrackStreamCompile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Zp2SetLogSink([](const char*, size_t, void*) {}, nullptr);
    // Static, because sIn keeps its address.
    static Inputs in;
    sIn = &in;
    in.stream = Stream();
    zp2test::PackedRom rom(2u << 20);
    // The stream must be packed before Take hands the ROM to the core.
    in.at = rom.Add(zp2test::EncodeLzhuf(in.stream));
    static zp2test::GameCore core(rom.Take());
    zp2bench::StartGameJobs();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The game thread serves for good; end without tearing it down.
    std::fflush(nullptr);
    // _Exit runs no destructors and need not flush the streams, hence the fflush before it.
    std::_Exit(0);
}
