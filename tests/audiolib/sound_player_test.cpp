// The sound player through the whole chain: its events handled inside the
// audio frame, the voices they start and the output buffer the list fills.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audiolib/sound_player.h"
#include "port/romdata/image.h"
#include "tests/audiolib/synth_rig.h"
#include "tests/support/synthetic_rom.h"

namespace {

using zp2test::AudioBank;
using zp2test::SynthRig;
using zp2test::W;

// At the rig's 22050 Hz a frame lasts about 7256 microseconds, less than half the player's 16000
// microsecond tick, so a test that waits for another tick runs three frames: 480 samples against
// 353.
constexpr int32_t kN = 160;

// One pending player event in comparable form; slot is the event's first message word, the address
// of the sound's state and not its index.
struct Queued {
    int16_t type;
    uint32_t slot;
    int32_t after;  // microseconds from the held event's time
    bool operator==(const Queued&) const = default;
};

struct PlayerRig {
    // The members build on one another in declaration order: bank needs the rig's arena, and the
    // constructor body needs them all.
    SynthRig rig{4, 64, 0, 256 << 10};
    AudioBank bank{rig.arena};
    SndPlayerConfig* config = rig.arena.New<SndPlayerConfig>();
    SndPlayer* player = rig.arena.New<SndPlayer>();
    AudioCommand* list = rig.arena.New<AudioCommand>(2048);
    int16_t* buffer = rig.arena.New<int16_t>(2 * kN);
    WaveTable* wave = bank.Raw(std::vector<int16_t>(64, 16000), zp2test::Loop{0, 64, -1});

    explicit PlayerRig(int32_t sounds = 3) {
        config->maxSounds = sounds;
        config->maxEvents = 32;
        config->heap = W(rig.heap);
        alSndpNew(player, config);
    }
    // Times are in microseconds. The attack volume is fixed at 127, so a decayVolume of 127 keeps
    // the level flat once the attack is over.
    Sound* NewSound(int32_t attack, int32_t decay, int32_t release, uint8_t volume = 127, uint8_t decayVolume = 100) {
        Envelope* env = bank.NewEnvelope(attack, decay, release, 127, decayVolume);
        return bank.NewSound(env, bank.NewKeyMap(0, 127, 60), wave, 64, volume);
    }
    SoundState* Slot(int32_t i) const { return AudioPtr<SoundState>(player->slots) + i; }
    // Runs frames of 160 samples; the left channel of the output.
    std::vector<int16_t> Run(int frames) {
        std::vector<int16_t> out;
        for (int f = 0; f < frames; ++f) {
            int32_t count = 0;
            alAudioFrame(list, &count, buffer, kN);
            // The frame call leaves a command list; the samples reach buffer when the list is run,
            // and the next frame overwrites them, so they are copied out at once.
            zp2_audio_run_task(list, count);
            for (int i = 0; i < kN; ++i) out.push_back(buffer[2 * i]);
        }
        return out;
    }
    // The held event and the queued ones, but the frame ticks.
    std::vector<Queued> Queue() const {
        std::vector<Queued> out;
        int32_t after = 0;
        // The player has already taken nextEvent off the queue, so it is read separately and
        // stands at time 0.
        if (player->nextEvent.type != kSndpFrameTick)
            out.push_back({player->nextEvent.type, player->nextEvent.message[0], 0});
        for (uint32_t at = player->queue.allocList.next; at; at = AudioPtr<EventItem>(at)->link.next) {
            const EventItem* e = AudioPtr<EventItem>(at);
            // A tick's delta counts although the tick is left out: a tick 16000 after the held
            // event and a decay 28000 after that must read as 44000.
            after += e->delta;
            if (e->event.type != kSndpFrameTick) out.push_back({e->event.type, e->event.message[0], after});
        }
        return out;
    }
    int16_t Front() const {
        std::vector<Queued> q = Queue();
        return q.empty() ? -1 : q.front().type;
    }
    // Pitch and play act on the target slot, so the target is set first. The pitch goes before the
    // play so that the stage times already use it; 1 is skipped because allocation sets it.
    int32_t Start(Sound* sound, float pitch = 1.0f) {
        int32_t slot = alSndpAllocate(player, sound);
        alSndpSetSound(player, slot);
        if (pitch != 1.0f) alSndpSetPitch(player, pitch);
        alSndpPlay(player);
        return slot;
    }
    // Valid only while the slot holds a physical voice; pvoice is 0 once the sound has stopped.
    EnvMixer* Mixer(int32_t slot) const { return &AudioPtr<PhysicalVoice>(Slot(slot)->voice.pvoice)->envmixer; }
};

TEST(SoundPlayer, AllocationScalesTheSampleVolume) {
    struct Case {
        uint8_t sampleVolume;
        int16_t volume;
    };
    // The expected volume is sampleVolume * 32767 / 127 cut to an integer: 64 gives 16512.5, kept
    // as 16512.
    for (const Case& c : {Case{127, 32767}, Case{64, 16512}, Case{1, 258}, Case{0, 0}}) {
        SCOPED_TRACE(int(c.sampleVolume));
        PlayerRig r;
        int32_t slot = alSndpAllocate(r.player, r.NewSound(0, -1, 0, c.sampleVolume));
        ASSERT_EQ(slot, 0);
        SoundState* s = r.Slot(0);
        EXPECT_EQ(s->volume, c.volume);
        EXPECT_EQ(s->priority, 5);
        EXPECT_EQ(s->pitch, 1.0f);
        EXPECT_EQ(s->state, kSoundStopped);
        EXPECT_EQ(s->pan, 64);
        EXPECT_EQ(s->fxMix, 0);
    }
}

TEST(SoundPlayer, SlotsAreFoundLowestFirstAndFreedOnlyWhenStopped) {
    PlayerRig r(3);
    Sound* sound = r.NewSound(0, -1, 0);
    EXPECT_EQ(alSndpAllocate(r.player, sound), 0);
    EXPECT_EQ(alSndpAllocate(r.player, sound), 1);
    EXPECT_EQ(alSndpAllocate(r.player, sound), 2);
    EXPECT_EQ(alSndpAllocate(r.player, sound), -1);
    // Slot 1 becomes the target so that the deallocation can be seen to reset it to -1.
    alSndpSetSound(r.player, 1);
    alSndpDeallocate(r.player, 1);
    EXPECT_EQ(r.player->target, -1);
    EXPECT_EQ(alSndpAllocate(r.player, sound), 1);
    // A playing slot keeps its sound.
    alSndpSetSound(r.player, 2);
    alSndpPlay(r.player);
    r.Run(1);
    EXPECT_EQ(alSndpGetState(r.player), kSoundPlaying);
    alSndpDeallocate(r.player, 2);
    EXPECT_EQ(r.Slot(2)->sound, W(sound));
    EXPECT_EQ(r.player->target, 2);
    EXPECT_EQ(alSndpAllocate(r.player, sound), -1);
}

TEST(SoundPlayer, APlayOnASlotThatIsNotStoppedIsNotPosted) {
    PlayerRig r;
    int32_t slot = r.Start(r.NewSound(0, -1, 0));
    r.Run(1);
    ASSERT_EQ(r.Slot(slot)->state, kSoundPlaying);
    std::vector<Queued> before = r.Queue();
    alSndpPlay(r.player);
    EXPECT_EQ(r.Queue(), before);
}

TEST(SoundPlayer, TheAttackRampsOverItsTimeAtThePitch) {
    struct Case {
        float pitch;
        int32_t samples;
    };
    // 100000 microseconds are 2205 samples, taken down to a multiple of 16: 2192. Pitch 2 halves
    // the time to 1102.5 samples, which rounds to 1103 and goes down to 1088.
    for (const Case& c : {Case{1.0f, 2192}, Case{2.0f, 1088}}) {
        SCOPED_TRACE(c.pitch);
        PlayerRig r;
        int32_t slot = r.Start(r.NewSound(100000, -1, 0, 127, 127), c.pitch);
        std::vector<int16_t> out = r.Run(1);
        EXPECT_EQ(r.Mixer(slot)->segmentLength, c.samples);
        // 25 frames give 4000 samples, well past the longer ramp; joining the pieces lets an index
        // count from sample 0.
        std::vector<int16_t> more = r.Run(24);
        out.insert(out.end(), more.begin(), more.end());
        // Rising through the ramp, steady after it (a raw loop of one value).
        const int16_t steady = out.back();
        EXPECT_GT(steady, 10000);
        EXPECT_LT(out[size_t(c.samples) - 100], steady - 200);
        EXPECT_NEAR(out[size_t(c.samples) + 32], steady, 2);
    }
}

TEST(SoundPlayer, DecayAndReleaseFollowAtTheTimesThePitchGives) {
    struct Case {
        float pitch;
        int32_t attack, decay, release;  // as converted
    };
    for (const Case& c : {Case{1.0f, 60000, 40000, 80000}, Case{2.0f, 30000, 20000, 40000}}) {
        SCOPED_TRACE(c.pitch);
        PlayerRig r;
        int32_t slot = r.Start(r.NewSound(60000, 40000, 80000), c.pitch);
        const uint32_t s = W(r.Slot(slot));
        // Afterwards the tick at 16000 is the held event and Queue counts from it, so a decay due
        // at 60000 reads 44000.
        r.Run(1);
        // The play was handled with the first tick; the next one is held.
        EXPECT_EQ(r.Queue(), (std::vector<Queued>{{kSndpDecay, s, c.attack - 16000}}));
        // Through the decay: the stop is posted after its time.
        while (r.Front() == kSndpDecay) r.Run(1);
        std::vector<Queued> q = r.Queue();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].type, kSndpStop);
        while (r.Front() == kSndpStop) r.Run(1);
        q = r.Queue();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].type, kSndpEnd);
        EXPECT_EQ(r.Slot(slot)->state, kSoundStopping);
        // 30 frames last about 217 ms, longer than the longest release of 80 ms, so the end event
        // has been handled by then.
        r.Run(30);
        EXPECT_EQ(r.Slot(slot)->state, kSoundStopped);
        EXPECT_EQ(r.Slot(slot)->voice.pvoice, 0u);
        EXPECT_TRUE(r.Queue().empty());
        // Attack + decay + release, in sample time, has passed.
        EXPECT_GE(r.player->curTime, c.attack + c.decay + c.release);
    }
}

TEST(SoundPlayer, ADecayOfMinusOneHoldsUntilStopped) {
    PlayerRig r;
    int32_t slot = r.Start(r.NewSound(1000, -1, 100000));
    r.Run(60);
    EXPECT_EQ(r.Slot(slot)->state, kSoundPlaying);
    EXPECT_TRUE(r.Queue().empty());
    EXPECT_NE(r.Run(1).back(), 0);
    alSndpSetSound(r.player, slot);
    alSndpStop(r.player);
    r.Run(3);  // past the next tick
    EXPECT_EQ(r.Slot(slot)->state, kSoundStopping);
    // 16 frames are 2560 samples; the release takes 2205, which leaves about one tick to spare.
    r.Run(16);
    EXPECT_EQ(r.Slot(slot)->state, kSoundStopped);
}

TEST(SoundPlayer, AStopWithoutReleaseFreesTheVoiceAtOnceAndDropsThePendingDecay) {
    PlayerRig r;
    // The attack of 500 ms keeps both decay events pending throughout, as the test's four frames
    // last only about 29 ms.
    Sound* sound = r.NewSound(500000, 1000, 0);
    int32_t first = r.Start(sound);
    int32_t other = r.Start(sound);
    r.Run(1);
    ASSERT_EQ(r.Queue().size(), 2u);
    PhysicalVoice* pv = AudioPtr<PhysicalVoice>(r.Slot(first)->voice.pvoice);
    ASSERT_NE(pv, nullptr);
    alSndpSetSound(r.player, first);
    alSndpStop(r.player);
    r.Run(3);  // past the next tick, when the player runs again
    EXPECT_EQ(r.Slot(first)->state, kSoundStopped);
    EXPECT_EQ(r.Slot(first)->voice.pvoice, 0u);
    // Both pending events were decays, so the stop has to pick its own by slot as well as by type.
    std::vector<Queued> q = r.Queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].slot, W(r.Slot(other)));
    EXPECT_EQ(r.Slot(other)->state, kSoundPlaying);
}

TEST(SoundPlayer, APitchBelowTheGamesThresholdBecomesItsMinimum) {
    {
        // Without the game's values no pitch is raised.
        PlayerRig r;
        int32_t slot = alSndpAllocate(r.player, r.NewSound(0, -1, 0));
        alSndpSetSound(r.player, slot);
        alSndpSetPitch(r.player, 0.0f);
        r.Run(1);
        EXPECT_EQ(r.Slot(slot)->pitch, 0.0f);
    }
    zp2test::SyntheticRom rom;
    const double threshold = 0.125;
    const float minimum = 0.25f;
    uint64_t d;
    uint32_t f;
    // The bit patterns go into the image most significant byte first: the double at 0x8004CE98,
    // the float right after it at 0x8004CEA0.
    std::memcpy(&d, &threshold, 8);
    std::memcpy(&f, &minimum, 4);
    std::vector<uint8_t> bytes;
    for (int i = 7; i >= 0; --i) bytes.push_back(uint8_t(d >> (8 * i)));
    for (int i = 3; i >= 0; --i) bytes.push_back(uint8_t(f >> (8 * i)));
    rom.PutBytes(0x8004CE98, bytes);
    Image image;
    for (int i = 0; i < 5; ++i) image.region[size_t(i)] = rom.Region(i);
    Zp2InstallImage(std::vector<uint8_t>(4096), std::move(image));
    for (float pitch : {0.1f, 0.125f, 0.0f, 1.5f}) {
        SCOPED_TRACE(pitch);
        PlayerRig r;
        int32_t slot = alSndpAllocate(r.player, r.NewSound(0, -1, 0));
        alSndpSetSound(r.player, slot);
        alSndpSetPitch(r.player, pitch);
        r.Run(1);
        // Only a pitch strictly below the threshold is raised: 0.1 and 0 become 0.25, while 0.125
        // stays.
        EXPECT_EQ(r.Slot(slot)->pitch, double(pitch) < threshold ? minimum : pitch);
    }
    // The installed image outlives the rigs, so an empty one replaces it; otherwise later tests in
    // the process would run with this threshold.
    Zp2InstallImage(std::vector<uint8_t>(), Image{});
}

TEST(SoundPlayer, TheFirstSoundLiesWhereTheEventAndTheParameterTimePutIt) {
    PlayerRig r;
    // This frame uses up the tick at time 0, so the play posted next has to wait for the one at
    // 16000.
    std::vector<int16_t> out = r.Run(1);
    // Posted now, handled at the next tick: 16 ms after sample 0 is sample
    // 353, and changes made then apply from its 16-sample time, 352.
    r.Start(r.NewSound(0, -1, 0, 127, 127));
    std::vector<int16_t> more = r.Run(3);
    out.insert(out.end(), more.begin(), more.end());
    size_t first = 0;
    while (first < out.size() && out[first] == 0) ++first;
    // The resampler's history starts silent: a few samples in.
    EXPECT_GE(first, 352u);
    EXPECT_LT(first, 352u + 4);
    // Four frames reach about 29025 microseconds; curTime already stands at the tick being waited
    // for.
    EXPECT_EQ(r.player->curTime, 32000);
}

TEST(SoundPlayer, StageTimesAtPitchZero) {
    // Nothing to wait: an attack of 0 at pitch 0 decays at once.
    PlayerRig r;
    // An attack of 0 stays 0 at any pitch, while a decay of 60000 divided by pitch 0 has no finite
    // length and gets the largest wait.
    int32_t slot = r.Start(r.NewSound(0, 60000, 0), 0.0f);
    r.Run(1);
    EXPECT_EQ(r.Slot(slot)->pitch, 0.0f);
    std::vector<Queued> q = r.Queue();
    ASSERT_EQ(q.size(), 1u);
    // The decay at pitch 0 posts its stop after 0x7FFFFFFF: last in the queue.
    EXPECT_EQ(q[0].type, kSndpStop);
    EXPECT_EQ(r.Slot(slot)->state, kSoundPlaying);
}

}  // namespace
