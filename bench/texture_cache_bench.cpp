// What one frame's texture imports cost: the seeded heavy frame's set of 60
// textures (RGBA16, RGBA32, CI4, CI8, IA8, IA16, I4 and I8, 16 x 16 to
// 64 x 32, each palette format with its own palette), each loaded and
// imported as a triangle would. Replayed frames find every hash in the memo,
// recorded ones hash each texture once and lend the cached alpha records,
// plain ones hash at every import. The counters say how many bytes each
// frame hashed.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "renderer/interpreter/interpreter.h"
#include "tests/support/heavy_frame.h"
#include "tests/support/recording_gfx.h"

namespace {

using zp2test::HeavyTexture;

uint32_t Bytes(uint32_t siz, uint32_t texels) {
    return siz == 0 ? texels / 2 : siz == 1 ? texels : siz == 2 ? texels * 2 : texels * 4;
}

struct Frame {
    zp2test::RecordingRenderingAPI rec;
    Fast::Interpreter in;
    std::vector<HeavyTexture> set = zp2test::GenerateHeavyFrame({}).textures;

    Frame() {
        in.mRapi = &rec;
        Mode(0);
        Run();  // the cache holds every texture
    }
    ~Frame() { Mode(0); }

    static void Mode(int snap) {
        Fast::gZp2VtxSnap = snap;
        Fast::gZp2Slot = 0;
    }
    // Each texture loaded in one block (after its palette) and imported on unit 0.
    void Run() {
        Fast::Rdp& rdp = in.mRdp;
        for (const HeavyTexture& t : set) {
            const bool ci = t.fmt == 2;
            rdp.GfxDpSetOtherMode(ci ? 0x8000 : 0, 0);
            if (ci) {
                rdp.GfxDpSetTextureImage(0, 2, 1, nullptr, 0, {}, t.palette.data());
                rdp.GfxDpSetTile(0, 0, 0, 256, 7, 0, 0, 0, 0, 0, 0, 0);
                rdp.GfxDpLoadTlut(7, uint32_t(t.palette.size() / 2 - 1));
            }
            const uint32_t line = Bytes(t.siz, t.width) / (t.siz == 3 ? 16 : 8);
            rdp.GfxDpSetTextureImage(t.fmt, t.siz, t.width, nullptr, 0, {}, t.texels.data());
            rdp.GfxDpSetTile(uint8_t(t.fmt), t.siz, line, 0, 0, 0, 0, 5, 0, 0, 5, 0);
            rdp.GfxDpLoadBlock(0, 0, 0, t.width * t.height - 1, 0);
            rdp.GfxDpSetTileSize(0, 0, 0, uint16_t((t.width - 1) * 4), uint16_t((t.height - 1) * 4));
            in.ImportTexture(0, 0, false);
        }
        rec.calls->clear();
    }
};

void Report(benchmark::State& state, uint64_t hashedBefore) {
    state.counters["bytes_hashed_per_frame"] =
        double(Fast::sZp2TexHashedBytes - hashedBefore) / double(state.iterations());
    state.counters["uploads"] = 0;
}

void BM_FrameReplayed(benchmark::State& state) {
    Frame f;
    Frame::Mode(1);
    Fast::sZp2HashMemo[0].clear();
    f.Run();  // the recording fills the memo
    Frame::Mode(2);
    const size_t uploads = f.rec.uploads.size();
    const uint64_t before = Fast::sZp2TexHashedBytes;
    for (auto _ : state) f.Run();
    Report(state, before);
    state.counters["uploads"] = double(f.rec.uploads.size() - uploads);
}
BENCHMARK(BM_FrameReplayed)->Unit(benchmark::kMicrosecond);

void BM_FrameRecorded(benchmark::State& state) {
    Frame f;
    Frame::Mode(1);
    const uint64_t before = Fast::sZp2TexHashedBytes;
    for (auto _ : state) {
        Fast::sZp2HashMemo[0].clear();  // a new game frame into the slot
        f.Run();
    }
    Report(state, before);
}
BENCHMARK(BM_FrameRecorded)->Unit(benchmark::kMicrosecond);

void BM_FramePlain(benchmark::State& state) {
    Frame f;
    const uint64_t before = Fast::sZp2TexHashedBytes;
    for (auto _ : state) f.Run();
    Report(state, before);
}
BENCHMARK(BM_FramePlain)->Unit(benchmark::kMicrosecond);

void BM_HashRate(benchmark::State& state) {
    std::vector<uint8_t> bytes(size_t(state.range(0)));
    std::mt19937 rng(3);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    for (auto _ : state) benchmark::DoNotOptimize(Fast::Zp2TexHash(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HashRate)->Arg(2048)->Arg(65536);

// A record-only import with nothing cached decodes every texel for its
// alpha; the set's first eight textures are one of each kind.
void BM_DecodeRate(benchmark::State& state) {
    Frame f;
    f.in.TextureCacheClear();
    f.set.assign(f.set.begin() + state.range(0), f.set.begin() + state.range(0) + 1);
    const HeavyTexture& t = f.set.front();
    Frame::Mode(1);
    for (auto _ : state) {
        Fast::sZp2HashMemo[0].clear();
        f.Run();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * t.width * t.height);
    const char* formats[] = {"RGBA", "YUV", "CI", "IA", "I"};
    state.SetLabel(std::string(formats[t.fmt]) + std::to_string(4 << t.siz) + " " + std::to_string(t.width) + "x" +
                   std::to_string(t.height));
}
BENCHMARK(BM_DecodeRate)->DenseRange(0, 7);

}  // namespace

BENCHMARK_MAIN();
