// The output path where it must start fresh: the carried frame at start, the
// statistics (their switch is read on the first buffer) and the way end to end
// through SDL's disk output. Each runs in a child of a process that has played
// nothing yet.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "audiolib/host_audio.h"
#include "port/audioout/audioout.h"
#include "port/ultra/devices.h"
#include "portkit/audio/audio.h"
#include "tests/support/audio_list.h"
#include "tests/support/child_process.h"
#include "tests/support/disk_audio.h"
#include "tests/port/audioout/pcm_mix_watch.h"
#include "tests/support/recording_audio.h"

namespace {

using Samples = std::vector<int16_t>;
using zp2test::RecordingAudioPlayer;

void Play(const Samples& s) { zp2_audio_play(s.data(), uint32_t(2 * s.size())); }

TEST(AudioOut, TheFirstFrameAfterStartFollowsSilence) {
    struct Case {
        Samples in, out;
    } cases[] = {{{1000, -1000}, {500, -500, 1000, -1000}}, {{1001, -1001}, {500, -500, 1001, -1001}}};
    for (const Case& c : cases) {
        zp2test::ChildResult r = zp2test::RunInChild([&c] {
            gAudioRate = true;
            RecordingAudioPlayer sink;
            Play(c.in);
            CHILD_EXPECT_EQ(sink.buffers.size(), 1);
            CHILD_EXPECT(sink.buffers[0] == c.out);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

TEST(AudioOut, StatisticsEveryThreeHundredBuffers) {
    zp2test::ChildOptions options;
    options.env = {{"ZP2_AUDIO_STATS", "1"}};
    zp2test::ChildResult r = zp2test::RunInChild(
        [] {
            RecordingAudioPlayer sink;
            zp2test::gPcmMixAdds = 1000;  // loud music, which the peak does not see
            // Dropped while the player is not initialised, but counted.
            sink.initialized = false;
            for (int i = 0; i < 300; ++i) {
                Samples s(8, int16_t(i % 50));
                if (i == 150) s[5] = -32768;
                Play(s);
            }
            sink.initialized = true;
            for (int i = 300; i < 600; ++i) {
                sink.alsoQueued = i == 400 ? 1000 : 0;
                Play(Samples(8, int16_t(i % 50)));
            }
            sink.alsoQueued = 0;
            for (int i = 600; i < 900; ++i) {
                zp2_audio_play(nullptr, 16);  // not counted
                sink.initialized = i != 750;  // dropped, counted, with nothing queued
                Play(Samples(8, 0));
            }
            CHILD_EXPECT_EQ(sink.buffers.size(), 599);
            CHILD_EXPECT_EQ(sink.buffers.back()[0], 1000);
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "[zp2] audio: 300 buffers, 4800 bytes, peak 32768, queued 0 (min 0, max 0)\n"
              "[zp2] audio: 600 buffers, 9600 bytes, peak 49, queued 1196 (min 0, max 1400)\n"
              "[zp2] audio: 900 buffers, 14400 bytes, peak 0, queued 2392 (min 0, max 2392)\n");
}

// ---------------------------------------------------------------------------
// End to end: a list run by the executor, handed over by the game's
// audio-interface call, played by the platform player into SDL's disk output.

constexpr int kFrames = 320;  // one interleave's worth
constexpr int kBuffers = 10;

Samples Tone(int buffer, int channel) {
    Samples s(kFrames);
    for (int k = 0; k < kFrames; ++k) {
        double t = double(buffer * kFrames + k) / 22050.0;
        s[k] = int16_t(std::lround((channel ? -9000 : 20000) * std::sin(2 * M_PI * 440 * t)));
    }
    return s;
}

int PlayThroughDisk(bool fullRate) {
    CHILD_EXPECT(zp2test::OpenDiskAudio(fullRate));
    zp2test::LowArena arena;
    auto* left = arena.New<int16_t>(kFrames);
    auto* right = arena.New<int16_t>(kFrames);
    auto* out = arena.New<int16_t>(2 * kFrames);
    Samples expected;
    int16_t lastL = 0, lastR = 0;
    for (int b = 0; b < kBuffers; ++b) {
        Samples l = Tone(b, 0), r = Tone(b, 1);
        std::copy(l.begin(), l.end(), left);
        std::copy(r.begin(), r.end(), right);
        zp2test::AudioList list;
        list.SetBuffer(0x000, 0, 2 * kFrames).Load(zp2test::LowArena::Addr(left));
        list.SetBuffer(0x280, 0, 2 * kFrames).Load(zp2test::LowArena::Addr(right));
        list.SetBuffer(0, 0x600, 2 * kFrames).Interleave(0x000, 0x280);
        list.SetBuffer(0, 0x600, 4 * kFrames).Save(zp2test::LowArena::Addr(out));
        list.Run();
        func_80086848(zp2test::LowArena::Addr(out), 4 * kFrames);
        for (int k = 0; k < kFrames; ++k) {
            if (fullRate) {
                expected.push_back(int16_t((lastL + l[k]) / 2));
                expected.push_back(int16_t((lastR + r[k]) / 2));
            }
            expected.push_back(l[k]);
            expected.push_back(r[k]);
            lastL = l[k], lastR = r[k];
        }
    }
    // The disk output plays in real time.
    bool drained = false;
    const Samples got = zp2test::CloseDiskAudio(&drained);
    CHILD_EXPECT(drained);
    Samples want = zp2test::WithoutSilentFrames(expected);
    Samples have = zp2test::WithoutSilentFrames(got);
    CHILD_EXPECT_EQ(have.size(), want.size());
    CHILD_EXPECT(have == want);
    return 0;
}

TEST(AudioOut, EndToEndThroughTheDiskOutput) {
    for (bool fullRate : {false, true}) {
        SCOPED_TRACE(fullRate ? "44,100 Hz" : "22,050 Hz");
        zp2test::TempDir dir;
        zp2test::ChildOptions options;
        options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir.File("out.raw")}};
        zp2test::ChildResult r = zp2test::RunInChild([fullRate] { return PlayThroughDisk(fullRate); }, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

}  // namespace
