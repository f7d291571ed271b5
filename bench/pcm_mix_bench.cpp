// One audio frame's block of PC music (736 frames at 44,100 Hz) from a
// 12-second 44.1 kHz stereo track: a plain block, a block of the loop's
// cross-fade, and the block that opens the next track. Aim for the plain
// block: under 0.5 ms (3 % of a 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"
#include "port/pcmusic/player.h"
#include "tests/support/ogg_files.h"

int32_t Zp2PcMusicRequestedSong() { return 12; }
extern "C" void func_8005C88C(int32_t) {}

namespace {

namespace fs = std::filesystem;
constexpr int32_t kBlock = 736;
constexpr int64_t kFadeStart = 9 * 44100;

struct Track {
    Track() {
        const zp2test::OggBytes file = zp2test::EncodeOgg(zp2test::ToneSamples(12 * 44100, 2, 44100), 2, 44100);
        path = fs::temp_directory_path() / ("zp2-bench-" + std::to_string(getpid()) + ".ogg");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        std::lock_guard lock(Zp2PcMusicLock());
        Zp2PcMusicSetsLocked().files[0][7] = path.string();
    }
    ~Track() { fs::remove(path); }
    fs::path path;
};

std::vector<int16_t> sBlock(2 * kBlock);

void Mix() { zp2_pcm_mix(sBlock.data(), kBlock, 44100); }

// Song 12 (PC track 7, looping) from its start, then mixed up to a frame.
void StartAt(int64_t frame) {
    zp2_pcm_stop();
    Zp2PcMusicSet(1, 100);
    zp2_pcm_vol(12288);
    zp2_pcm_play();
    for (int64_t at = 0; at + kBlock <= frame; at += kBlock) Mix();
}

// Blocks from frame `from` on, started again from there before `to`.
void MixBlocks(benchmark::State& state, int64_t from, int64_t to) {
    Track track;
    StartAt(from);
    int64_t at = from;
    for (auto _ : state) {
        if (at + kBlock >= to) {
            state.PauseTiming();
            StartAt(from);
            at = from;
            state.ResumeTiming();
        }
        Mix();
        at += kBlock;
        benchmark::DoNotOptimize(sBlock.data());
    }
}

void BM_PcmMixPlain(benchmark::State& state) { MixBlocks(state, 0, kFadeStart); }
void BM_PcmMixCrossFade(benchmark::State& state) { MixBlocks(state, kFadeStart + 2 * kBlock, 12 * 44100); }

void BM_PcmMixOpensTheNextTrack(benchmark::State& state) {
    Track track;
    for (auto _ : state) {
        state.PauseTiming();
        StartAt(kFadeStart);
        state.ResumeTiming();
        Mix();  // the first block past 9 s: stream B opens here
        benchmark::DoNotOptimize(sBlock.data());
    }
}

}  // namespace

BENCHMARK(BM_PcmMixPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PcmMixCrossFade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PcmMixOpensTheNextTrack)->Unit(benchmark::kMicrosecond)->Iterations(60);
