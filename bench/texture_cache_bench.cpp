// What one frame's texture imports cost: a seeded set of 60 textures (RGBA16,
// CI8, IA8 and I4, 16 x 16 to 64 x 32), each loaded and imported as a
// triangle would. Replayed frames find every hash in the memo, recorded ones
// hash each texture once and lend the cached alpha records, plain ones hash
// at every import. The counters say how many bytes each frame hashed.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "renderer/interpreter/interpreter.h"
#include "tests/support/recording_gfx.h"

namespace {

struct Texture {
    uint8_t fmt, siz;
    uint32_t width, height;
    std::vector<uint8_t> bytes;
};

constexpr int kTextures = 60;

uint32_t Bytes(uint8_t siz, uint32_t texels) { return siz == 0 ? texels / 2 : siz == 1 ? texels : texels * 2; }

std::vector<Texture> Set(uint32_t seed) {
    std::mt19937 rng(seed);
    const uint8_t kinds[4][2] = {{0, 2}, {2, 1}, {3, 1}, {4, 0}};  // RGBA16, CI8, IA8, I4
    const uint32_t sizes[3][2] = {{16, 16}, {32, 32}, {64, 32}};
    std::vector<Texture> set;
    for (int i = 0; i < kTextures; i++) {
        Texture t;
        t.fmt = kinds[i % 4][0];
        t.siz = kinds[i % 4][1];
        const uint32_t* s = sizes[rng() % 3];
        t.width = s[0];
        t.height = s[1];
        t.bytes.resize(Bytes(t.siz, t.width * t.height));
        for (uint8_t& b : t.bytes) b = uint8_t(rng());
        set.push_back(std::move(t));
    }
    return set;
}

struct Frame {
    zp2test::RecordingRenderingAPI rec;
    Fast::Interpreter in;
    std::vector<Texture> set = Set(41);
    uint8_t palette[512];

    Frame() {
        in.mRapi = &rec;
        std::mt19937 rng(7);
        for (uint8_t& b : palette) b = uint8_t(rng());
        Fast::Rdp& rdp = in.mRdp;
        rdp.GfxDpSetOtherMode(0x8000, 0);
        rdp.GfxDpSetTextureImage(0, 2, 1, nullptr, 0, {}, palette);
        rdp.GfxDpSetTile(0, 0, 0, 256, 7, 0, 0, 0, 0, 0, 0, 0);
        rdp.GfxDpLoadTlut(7, 255);
        Fast::sZp2PalDirty = false;
        Mode(0);
        Run();  // the cache holds every texture
    }
    ~Frame() { Mode(0); }

    static void Mode(int snap) {
        Fast::gZp2VtxSnap = snap;
        Fast::gZp2Slot = 0;
    }
    // Each texture loaded in one block and imported on unit 0.
    void Run() {
        Fast::Rdp& rdp = in.mRdp;
        for (const Texture& t : set) {
            rdp.GfxDpSetTextureImage(t.fmt, t.siz, t.width, nullptr, 0, {}, t.bytes.data());
            rdp.GfxDpSetTile(t.fmt, t.siz, Bytes(t.siz, t.width) / 8, 0, 0, 0, 0, 5, 0, 0, 5, 0);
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

// A record-only import with nothing cached decodes every texel for its alpha.
void BM_DecodeRate(benchmark::State& state) {
    Frame f;
    f.in.TextureCacheClear();
    std::vector<Texture> one;
    for (const Texture& t : f.set)
        if (t.fmt == state.range(0) && t.width == 32 && t.height == 32) one.push_back(t);
    f.set.assign(one.begin(), one.begin() + 1);
    Frame::Mode(1);
    for (auto _ : state) {
        Fast::sZp2HashMemo[0].clear();
        f.Run();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 32 * 32);
    state.SetLabel(state.range(0) == 0 ? "RGBA16" : state.range(0) == 2 ? "CI8" : state.range(0) == 3 ? "IA8" : "I4");
}
BENCHMARK(BM_DecodeRate)->Arg(0)->Arg(2)->Arg(3)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
