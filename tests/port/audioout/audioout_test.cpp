// The output path from the game's buffers to the platform player, with a
// recording player in the seam.
#include <gtest/gtest.h>

#include <cstring>

#include "audiolib/host_audio.h"
#include "port/audioout/audioout.h"
#include "portkit/audio/audio.h"
#include "tests/port/audioout/pcm_mix_watch.h"
#include "tests/support/audio_list.h"
#include "tests/support/recording_audio.h"

namespace {

using Samples = std::vector<int16_t>;
using zp2test::RecordingAudioPlayer;

// The size goes over in bytes, two per sample and so four per stereo frame: {1, 2, -3, 4} is sent
// as 8.
void Play(const Samples& s) { zp2_audio_play(s.data(), uint32_t(2 * s.size())); }

// Leaves the frame carried into the next 44,100 Hz buffer at (l, r).
void CarryAfter(int16_t l, int16_t r) {
    // The rate is forced to 44,100 Hz because the carried frame moves only there, and put back
    // afterwards. The recorder lives in the inner block, so it is gone before the caller makes its
    // own.
    bool rate = gAudioRate;
    gAudioRate = true;
    {
        RecordingAudioPlayer sink;
        Play({l, r});
    }
    gAudioRate = rate;
}

// Declared first in each test, so it is destroyed last, also when an ASSERT returns early. The
// next test then starts at 22,050 Hz.
struct RateReset {
    ~RateReset() { gAudioRate = false; }
};

TEST(AudioOut, Buffers) {
    RateReset reset;
    struct Case {
        const char* name;
        bool fullRate;
        Samples carried;  // the last frame of the buffer before, at 44,100 Hz
        Samples in;
        // Each midpoint is (before + now) / 2 per channel. From {3000, 100} to {1000, 0} that
        // gives 2000 and 50. The sum needs more than 16 bits: 32767 + 32767 is 65534. Division
        // truncates, so (32767 - 32768) / 2 is 0, not -1.
        Samples out;
    } cases[] = {
        {"22,050 Hz: the frames as they are", false, {0, 0}, {1, 2, -3, 4}, {1, 2, -3, 4}},
        {"44,100 Hz: the midpoint from the frame before, then the frame", true, {0, 0},
         {1000, -1000, 2000, 0}, {500, -500, 1000, -1000, 1500, -500, 2000, 0}},
        {"the first frame pairs with the last of the buffer before", true, {3000, 100}, {1000, 0}, {2000, 50, 1000, 0}},
        {"midpoints truncate toward zero", true, {-1, 1}, {-2, 2, 32767, -32768, -32768, 32767},
         {-1, 1, -2, 2, 16382, -16383, 32767, -32768, 0, 0, -32768, 32767}},
        {"full scale stays full scale", true, {32767, -32768}, {32767, -32768}, {32767, -32768, 32767, -32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The carried frame is set before the case's rate, as each case must start from a known
        // one whatever ran before it.
        CarryAfter(c.carried[0], c.carried[1]);
        gAudioRate = c.fullRate;
        RecordingAudioPlayer sink;
        Play(c.in);
        ASSERT_EQ(sink.buffers.size(), 1u);
        EXPECT_EQ(sink.buffers[0], c.out);
    }
}

TEST(AudioOut, SizesAndQueueDepth) {
    RateReset reset;
    Samples frames(2 * 368, 7);
    struct Case {
        bool fullRate;
        size_t samplesQueued;
        int32_t queuedInPlayer;
        // The depth is told in the game's frames, so at 44,100 Hz the player's count is halved:
        // 4001 / 2 gives 2000. At 22,050 Hz 4000 stays 4000.
        int buffered;
    } cases[] = {{true, 4 * 368, 4000, 2000}, {true, 4 * 368, 4001, 2000}, {false, 2 * 368, 4000, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullRate ? "44,100 Hz" : "22,050 Hz");
        gAudioRate = c.fullRate;
        EXPECT_EQ(Zp2PcMusicFullRate(), c.fullRate);
        RecordingAudioPlayer sink;
        Play(frames);
        ASSERT_EQ(sink.buffers.size(), 1u);
        EXPECT_EQ(sink.buffers[0].size(), c.samplesQueued);  // 736 or 368 frames: 2,944 or 1,472 bytes
        // With the recorded buffers gone, the depth below comes from alsoQueued alone.
        sink.buffers.clear();
        sink.alsoQueued = c.queuedInPlayer;
        EXPECT_EQ(zp2_audio_buffered(), c.buffered);
    }
}

TEST(AudioOut, SixteenBitFramesKeepTheirOrderAcrossBuffers) {
    RateReset reset;
    gAudioRate = true;
    CarryAfter(0, 0);
    RecordingAudioPlayer sink;
    Samples all;
    for (int b = 0; b < 3; ++b) {
        Samples s;
        // Frame n = 5 * b + f holds (100 * (n + 1), -7 * n), so no two frames are alike and a
        // lost, repeated or swapped one shows. The last, n = 14, is (1500, -98).
        for (int f = 0; f < 5; ++f) s.push_back(int16_t(100 * (5 * b + f + 1))), s.push_back(int16_t(-7 * (5 * b + f)));
        Play(s);
        all.insert(all.end(), s.begin(), s.end());
    }
    Samples got = sink.All();
    ASSERT_EQ(got.size(), 2 * all.size());
    int16_t lastL = 0, lastR = 0;
    // Each input frame f becomes four samples: the midpoint at 4f and 4f + 1, the frame itself at
    // 4f + 2 and 4f + 3. The last frame runs on over the buffer edges, so frame 5 must pair with
    // frame 4 of the buffer before.
    for (size_t f = 0; f < all.size() / 2; ++f) {
        EXPECT_EQ(got[4 * f], (lastL + all[2 * f]) / 2) << f;
        EXPECT_EQ(got[4 * f + 1], (lastR + all[2 * f + 1]) / 2) << f;
        EXPECT_EQ(got[4 * f + 2], all[2 * f]);
        EXPECT_EQ(got[4 * f + 3], all[2 * f + 1]);
        lastL = all[2 * f], lastR = all[2 * f + 1];
    }
}

TEST(AudioOut, TheCarriedFrameMovesOnlyAt44100Hz) {
    RateReset reset;
    CarryAfter(100, 200);
    RecordingAudioPlayer sink;
    gAudioRate = false;
    Play({5000, 5000});
    gAudioRate = true;
    Play({300, 400});
    ASSERT_EQ(sink.buffers.size(), 2u);
    // The midpoint still starts from (100, 200): (100 + 300) / 2 = 200 and (200 + 400) / 2 = 300.
    // Had the 22,050 Hz buffer moved the carried frame, it would be (2650, 2700).
    EXPECT_EQ(sink.buffers[1], (Samples{200, 300, 300, 400}));
}

TEST(AudioOut, DroppedWithoutAWorkingPlayer) {
    RateReset reset;
    Samples s = {1, 2, 3, 4};
    // No component at all, and a component whose player was never made.
    gAudio.reset();
    Play(s);
    EXPECT_EQ(zp2_audio_buffered(), 0);
    gAudio = std::make_shared<Ship::Audio>(Ship::AudioSettings{});
    Play(s);
    EXPECT_EQ(zp2_audio_buffered(), 0);
    gAudio.reset();
    // A player that is not initialised.
    for (bool full : {false, true}) {
        gAudioRate = full;
        RecordingAudioPlayer sink;
        sink.initialized = false;
        // A depth that ignored the initialised state would show here as 5000 or 2500 instead of 0.
        sink.alsoQueued = 5000;
        Play(s);
        EXPECT_TRUE(sink.buffers.empty());
        EXPECT_EQ(zp2_audio_buffered(), 0);
    }
}

TEST(AudioOut, NullOrEmptyBuffersQueueNothing) {
    RateReset reset;
    for (bool full : {false, true}) {
        gAudioRate = full;
        RecordingAudioPlayer sink;
        Samples s = {1, 2};
        // Each call has just one thing wrong: a null pointer with a real size, then a real pointer
        // with size 0.
        zp2_audio_play(nullptr, 16);
        zp2_audio_play(s.data(), 0);
        EXPECT_TRUE(sink.buffers.empty());
    }
}

TEST(AudioOut, PcMusicIsMixedAfterDoublingAndBeforePlay) {
    RateReset reset;
    const Samples in = {100, 200, 300, 400, 500, 600};
    struct Case {
        bool fullRate;
        int32_t frames;
        int32_t rate;
        Samples mixed;  // what the mix gets
    } cases[] = {
        {true, 6, 44100, {50, 100, 100, 200, 200, 300, 300, 400, 400, 500, 500, 600}},
        {false, 3, 22050, in},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        CarryAfter(0, 0);
        gAudioRate = c.fullRate;
        // CarryAfter plays a buffer of its own, which may reach the mix too, so the records are
        // cleared only after it.
        zp2test::ClearWatchedCalls();
        zp2test::gPcmMixSeen.clear();
        zp2test::gPcmMixAdds = 1;
        RecordingAudioPlayer sink;
        Play(in);
        // Back to 0 at once, so later buffers pass through the watcher unchanged.
        zp2test::gPcmMixAdds = 0;
        std::vector<zp2test::WatchedCall> calls = zp2test::WatchedCalls("zp2_pcm_mix");
        ASSERT_EQ(calls.size(), 1u);
        // The mix counts stereo frames, not samples: the 3 input frames become 6 after doubling,
        // which is 12 samples.
        EXPECT_EQ(int32_t(calls[0].args[1]), c.frames);
        EXPECT_EQ(int32_t(calls[0].args[2]), c.rate);
        EXPECT_EQ(zp2test::gPcmMixSeen[0], c.mixed);
        // The player gets the mix's own buffer, with the music in it.
        ASSERT_EQ(sink.buffers.size(), 1u);
        // Equal addresses show that the samples are played from where they were mixed, not from a
        // copy made earlier.
        EXPECT_EQ(uint64_t(reinterpret_cast<uintptr_t>(sink.pointers[0])), calls[0].args[0]);
        Samples withMusic = c.mixed;
        for (int16_t& v : withMusic) ++v;
        EXPECT_EQ(sink.buffers[0], withMusic);
        // A dropped buffer is not mixed.
        sink.initialized = false;
        Play(in);
        // The log was not cleared since the first Play, so a count still at 1 means the second one
        // added no call.
        EXPECT_EQ(zp2test::WatchedCalls("zp2_pcm_mix").size(), 1u);
    }
}

// The runtime as linked for the game: while no PC music plays, the game's
// voices are heard through the envelope mixer.
TEST(AudioOut, GameVoicesAreHeardWithoutPcMusic) {
    zp2test::LowArena arena;
    auto* state = arena.New<int32_t>(20);
    zp2test::PokeDmem(0x000, Samples(16, 16384));
    zp2test::PokeDmem(0x440, Samples(16, 0));
    zp2test::AudioList()
        .SetBuffer(0x000, 0x440, 32)
        .SetAuxBuffer(0x580, 0x6C0, 0x800)
        .SetVolume(true, 8000)
        .SetTarget(true, 8000, 0x10000)
        .SetDryWet(32767, 0)
        .EnvelopeMix(kAudioFirst, zp2test::LowArena::Addr(state))
        .Run();
    // The 32 bytes are 16 samples. Half scale at volume 8000 gives 16384 * 8000 / 32768 = 4000.
    // The target equals the volume, so there is no ramp, and the output began at zero, so nothing
    // else is in the sum.
    EXPECT_EQ(zp2test::PeekDmem(0x440, 16), Samples(16, 4000));
}

}  // namespace
