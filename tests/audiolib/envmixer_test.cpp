// The envelope mixer: updates applied at their exact samples, the volume
// envelope and its rates, pan and effect weights, starts and stops, and the
// music voices the PC music is told about.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "tests/audiolib/filter_rig.h"
#include "tests/audiolib/synth_rig.h"
#include "tests/support/call_watch.h"

// Records the calls made to zp2_pcm_voice with both arguments. The music test reads them back
// through WatchedCalls and expects one call for each start, so the fixture and that test's loop
// empty the record before they begin.
ZP2_WATCH(void, zp2_pcm_voice, (uint32_t state, int32_t isMusic), (state, isMusic))

namespace {

using zp2test::Hex;
using zp2test::SynthRig;
using zp2test::W;

// Byte addresses in the data memory. The mixer's outputs lie 0x140 bytes apart, room for 160
// samples of 16 bits: 0x440 + 0x140 = 0x580, then 0x6C0, then 0x800 for the right effect side.
constexpr uint16_t kMainLeft = 0x440, kMainRight = 0x580, kAuxLeft = 0x6C0;

std::vector<int16_t> Tone(size_t n) {
    std::vector<int16_t> s(n);
    // A jagged pattern repeating every 13 samples over a block that changes every 40, so output
    // shifted by a few samples can't pass for the right one. Values past 32,767 wrap in the cast:
    // sample 1 is 8,000 + 3,000 * 7 = 29,000, while sample 5 comes to 35,000 and is stored as
    // -30,536.
    for (size_t k = 0; k < n; ++k) s[k] = int16_t(8000 + 3000 * ((k * 7) % 13) - 18000 * ((k / 40) % 2));
    return s;
}

// One voice on a small synthesizer, driven without its frame loop. A test sets the time with At,
// queues updates through the alSyn calls, and Pull turns them into commands and runs them. The
// members depend on their order: the bank, the voice and the list come from the rig's arena, and
// the wave table from the bank.
struct MixerTest : ::testing::Test {
    SynthRig rig{1, 32};
    zp2test::AudioBank bank{rig.arena};
    SynthVoice* voice = rig.arena.New<SynthVoice>();
    PhysicalVoice* pv = nullptr;
    AudioCommand* list = rig.arena.New<AudioCommand>(4096);
    std::vector<AudioCommand> last;
    // The longest ramp below lasts 4,400 samples, more than these 4,000. That test compares levels
    // in the saved state and not the sound, so the wave's end does not matter to it.
    WaveTable* wave = bank.Raw(Tone(4000));

    MixerTest() {
        VoiceConfig config{5, 0, 0};
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
        // does not allow.
        EXPECT_EQ(alSynAllocVoice(rig.synth, voice, &config), 1);
        // The voice has its physical voice only once the allocation has succeeded, so this can't
        // be a member initializer like the others.
        pv = AudioPtr<PhysicalVoice>(voice->pvoice);
        // The data memory belongs to the process and not to the rig, so an earlier test's sound
        // would still be there and be mixed into.
        ClearOutputs();
        zp2test::ClearWatchedCalls();
    }
    EnvMixer& Mixer() { return pv->envmixer; }
    // Updates take their time from paramSamples when they are queued, so At comes before the alSyn
    // call it is meant for. A later At does not move an update already queued.
    void At(int32_t time) { rig.synth->paramSamples = time; }
    // Clears 640 samples from 0x440 up to 0x940, which covers the four outputs. The mixer adds to
    // what it finds there, so a test that compares sound from a second start must call this first.
    static void ClearOutputs() { zp2test::PokeDmem(kMainLeft, std::vector<int16_t>(4 * 160, 0)); }
    void Start(int32_t time, int16_t volume = 0x7FFF, uint8_t pan = 64, uint8_t mix = 0, int32_t micros = 0) {
        At(time);
        alSynStartVoiceParams(rig.synth, voice, W(wave), 1.0f, volume, pan, mix, micros);
    }
    // Pulls the voice's sub-frame of count samples from sample time `offset` and runs it.
    std::vector<zp2test::NamedAudioCommand> Pull(int32_t count, int32_t offset) {
        int16_t unused = 0;
        // The pull returns the address just past its last command. A voice with nothing to play
        // returns the list's own start, and the result is then empty.
        AudioCommand* end = alEnvmixerPull(&Mixer(), &unused, count, offset, list);
        // Kept apart from the decoded form because some tests compare the raw words, and the next
        // pull writes over the list.
        last.assign(list, end);
        // Running the list matters even when only its commands are compared: it advances the
        // envelope state that the next frame continues from.
        zp2_audio_run_task(list, int32_t(last.size()));
        return zp2test::DecodeAudioList(last);
    }
    // The mixer's own buffers: main output and aux, not its sources' buffers.
    static std::vector<std::string> MixerBuffers(const std::vector<zp2test::NamedAudioCommand>& commands) {
        // Each stretch of a frame contributes two entries, the main buffer and then the aux one,
        // so at(0) is the first stretch and at(2) the second. The aux flag is tested first, since
        // the second argument of an aux command is an address of another kind.
        std::vector<std::string> out;
        for (const auto& c : commands)
            if (c.name == "SetBuffer" && (c.flags == "aux" || c.args[1] >= kMainLeft)) out.push_back(c.text);
        return out;
    }
    static std::vector<std::string> Named(const std::vector<zp2test::NamedAudioCommand>& commands,
                                          const std::string& name) {
        // The texts keep the order of the list, so an index tells which stretch and which side a
        // command belongs to.
        std::vector<std::string> out;
        for (const auto& c : commands)
            if (c.name == name) out.push_back(c.text);
        return out;
    }
};

TEST(Eqpower, ComputedWhenTheImageDoesNotHoldIt) {
    // Building the synthesizer fills the table. The left side reads entry pan and the right side
    // entry 127 - pan, so pan 64 gives 23,169 on the left and 23,452 on the right: not quite
    // equal.
    SynthRig rig(1, 4);
    EXPECT_EQ(eqpower[0], 32767);
    EXPECT_EQ(eqpower[127], 402);
    EXPECT_EQ(eqpower[64], 23169);
    EXPECT_EQ(eqpower[63], 23452);
    for (int i = 1; i < 128; ++i) EXPECT_LT(eqpower[i], eqpower[i - 1]) << i;
    EXPECT_EQ(logtab[0], -0.912537);
    EXPECT_EQ(logtab[7], -0.045804);
}

TEST(GetRate, ThePerEightSampleFactor) {
    struct Case {
        double volume, target;
        int32_t samples;
        // Together a 16.16 factor: whole 1 and fraction 2,517 make 1 + 2517 / 65536 = 1.0384,
        // applied once every 8 samples. The jump up, 0x7FFF and 0xFFFF, is the largest positive
        // value, 0x7FFFFFFF.
        int16_t whole;
        uint16_t fraction;
    };
    const Case cases[] = {
        {1000, 2000, 160, 1, 2517},       // 1.0384, not the exact 1.0353
        {100, 100, 160, 1, 198},          // not quite 1.0
        {5, 10, 0, 0x7FFF, 0xFFFF},       // no samples: jump up
        {10, 10, 0, 0x7FFF, 0xFFFF},
        {10, 5, 0, 0, 0},                 // or down
        {1, 23168, 320, 1, 18754},
        {0, 0, 160, 1, 198},              // both taken as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + " to " + std::to_string(c.target) + " in " + std::to_string(c.samples));
        // A starting value that no case expects, so a path that forgets to write the fraction
        // fails.
        uint16_t fraction = 0x1234;
        EXPECT_EQ(_getRate(c.volume, c.target, c.samples, &fraction), c.whole);
        EXPECT_EQ(fraction, c.fraction);
    }
}

// The synthesizer's heap holds stale bytes (0xAB) here: whatever the filters
// leave unset shows.
TEST_F(MixerTest, TheWholeChainStartsFromKnownValues) {
    const EnvMixer& e = Mixer();
    const Resampler& r = pv->resampler;
    const LoadFilter& d = pv->decoder;
    EXPECT_EQ(e.header.kind, kFilterEnvmixer);
    // Addresses inside the synthesizer's structures are 32-bit values; W gives the one for a host
    // pointer.
    EXPECT_EQ(e.header.source, W(&pv->resampler));
    EXPECT_EQ(e.state, r.state + 32) << "80 bytes after the resampler's state";
    EXPECT_EQ(r.ratio, 1.0f);
    EXPECT_EQ(r.carry, 0.0f);
    // Fields of different widths are widened to 64 bits so that one table and one loop can compare
    // them, with the name printed on a mismatch.
    struct Field {
        const char* name;
        int64_t got, want;
    };
    // Levels and targets rest at 1 and not 0. The envelope multiplies the level by a factor, and a
    // level of 0 would stay 0 whatever the factor.
    const Field fields[] = {
        {"mixer pan", e.pan, 0}, {"mixer volume", e.volume, 1}, {"current left", e.currentLeft, 1},
        {"current right", e.currentRight, 1}, {"dry", e.dry, 0}, {"wet", e.wet, 0},
        {"left rate", e.leftRate, 1}, {"left fraction", e.leftRateFraction, 0}, {"left target", e.leftTarget, 1},
        {"right rate", e.rightRate, 1}, {"right fraction", e.rightRateFraction, 0}, {"right target", e.rightTarget, 1},
        {"segment position", e.segmentPos, 0}, {"segment length", e.segmentLength, 0}, {"mixer first", e.first, 1},
        {"mixer updates", e.updateHead, 0}, {"mixer motion", e.motion, 0},
        {"resampler first", r.first, 1}, {"resampler motion", r.motion, 0}, {"unity", r.unityPitch, 0},
        {"resampler updates", int64_t(r.updateHead) + r.updateTail, 0},
        {"decoder first", d.first, 1}, {"used in frame", d.usedInFrame, 0}, {"read address", d.readAddress, 0},
        {"wave table", d.waveTable, 0}, {"sample-read state", d.sampleReadState, zp2test::kTestSampleState},
    };
    for (const Field& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
    // A stop before any start resets the chain without a wave table to follow.
    At(0);
    // The stop is the first update this voice gets. The reset normally sends the decoder back to
    // its wave's base; with no wave table the read address has to stay 0.
    alSynStopVoice(rig.synth, voice);
    EXPECT_TRUE(Pull(160, 0).empty());
    EXPECT_EQ(pv->decoder.readAddress, 0u);
}

TEST_F(MixerTest, AStartMidFrameLeavesSilenceBeforeIt) {
    // The same voice started at sample 0 and at sample 100 of a frame.
    Start(0);
    Pull(160, 0);
    // Copied out now, because the later frames use the same output buffer.
    const std::vector<int16_t> fromZero = zp2test::PeekDmem(kMainLeft, 160);

    At(160);
    alSynStopVoice(rig.synth, voice);
    Pull(160, 160);
    ClearOutputs();
    // The frame covers samples 320 to 479, so the start falls 100 samples in: 200 bytes past 0x440
    // is 0x508, and the 60 samples left are 120 bytes.
    Start(420);
    const auto commands = Pull(160, 320);
    const std::vector<int16_t> late = zp2test::PeekDmem(kMainLeft, 160);
    EXPECT_EQ(MixerBuffers(commands).at(0), "SetBuffer in=0x0 out=0x508 bytes=120");
    for (int k = 0; k < 100; ++k) ASSERT_EQ(late[size_t(k)], 0) << k;
    for (int k = 100; k < 160; ++k) ASSERT_EQ(late[size_t(k)], fromZero[size_t(k - 100)]) << k;
    // Without this, two silent buffers would satisfy the comparison above.
    EXPECT_NE(fromZero[10], 0);
}

TEST_F(MixerTest, UpdatesSplitTheSubFrameAtTheirSamples) {
    Start(0, 0x7FFF, 64, 0, 0);
    At(40);
    alSynSetPan(rig.synth, voice, 20);
    At(90);
    alSynSetVol(rig.synth, voice, 0x4000, 0);
    // Updates at 40 and 90 cut the 160 samples into stretches of 40, 50 and 70, which are 80, 100
    // and 140 bytes. The input and the four outputs move on by the same amount, so the second
    // stretch writes from 0x440 + 0x50 = 0x490.
    const auto commands = Pull(160, 0);
    EXPECT_EQ(MixerBuffers(commands), (std::vector<std::string>{
                  "SetBuffer in=0x0 out=0x440 bytes=80", "SetBuffer aux dryRight=0x580 wetLeft=0x6C0 wetRight=0x800",
                  "SetBuffer in=0x50 out=0x490 bytes=100", "SetBuffer aux dryRight=0x5D0 wetLeft=0x710 wetRight=0x850",
                  "SetBuffer in=0xB4 out=0x4F4 bytes=140", "SetBuffer aux dryRight=0x634 wetLeft=0x774 wetRight=0x8B4"}));
    // Every stretch sends its volumes again: first the start's, then the new
    // pan's, then the new volume's.
    const int16_t v = int16_t((0x7FFF * 0x7FFF) >> 15), half = int16_t((0x4000 * 0x4000) >> 15);
    EXPECT_EQ(Named(commands, "EnvelopeMix").size(), 3u);
    for (const auto& mix : Named(commands, "EnvelopeMix")) EXPECT_EQ(mix, "EnvelopeMix first|aux state=" + Hex(Mixer().state));
    const std::vector<std::string> volumes = Named(commands, "SetVolume");
    // Five commands a stretch: left level, right level, left target, right target, then the dry
    // and wet amounts. Stretch s therefore begins at index 5 * s.
    ASSERT_EQ(volumes.size(), 15u);
    // A volume is squared before the pan weight: 0x7FFF gives 32,766 and 0x4000 gives 8,192. At
    // pan 64 the full volume becomes 32,766 * 23,169 >> 15 = 23,167 on the left.
    const int16_t left1 = int16_t((v * eqpower[64]) >> 15), right1 = int16_t((v * eqpower[63]) >> 15);
    const int16_t left2 = int16_t((v * eqpower[20]) >> 15), right2 = int16_t((v * eqpower[107]) >> 15);
    const int16_t left3 = int16_t((half * eqpower[20]) >> 15);
    EXPECT_EQ(volumes[0], "SetVolume left|volume volume=" + std::to_string(left1));
    EXPECT_EQ(volumes[1], "SetVolume volume volume=" + std::to_string(right1));
    // A start without a ramp has no samples to spread the change over, so the rate is the jump-up
    // value 0x7FFFFFFF.
    EXPECT_EQ(volumes[2], "SetVolume left target=" + std::to_string(left1) + " rate=" + std::to_string(0x7FFFFFFF));
    // An effect amount of 0 takes entries 0 and 127 of the table, so the wet side gets 402 and not
    // silence.
    EXPECT_EQ(volumes[4], "SetVolume aux dry=32767 wet=402");
    EXPECT_EQ(volumes[5], "SetVolume left|volume volume=" + std::to_string(left1)) << "the ramp had ended: at the old target";
    EXPECT_EQ(volumes[7], "SetVolume left target=" + std::to_string(left2) + " rate=" + std::to_string(0x7FFFFFFF));
    // Moving the pan from 64 to 20 raises the left and lowers the right, so the same update jumps
    // up on one side and down, with rate 0, on the other.
    EXPECT_EQ(volumes[8], "SetVolume target=" + std::to_string(right2) + " rate=0");
    EXPECT_EQ(volumes[10], "SetVolume left|volume volume=" + std::to_string(left2));
    EXPECT_EQ(volumes[12], "SetVolume left target=" + std::to_string(left3) + " rate=0") << "down at once";
    EXPECT_EQ(rig.FreeUpdates(), 32) << "every update went back";
    EXPECT_EQ(Mixer().updateHead, 0u);
    EXPECT_EQ(Mixer().updateTail, 0u);
    EXPECT_EQ(Mixer().segmentPos, 0) << "held at the ramp's length";

    for (size_t k = 0; k < commands.size(); ++k) {
        // The raw words behind the decoded text: opcode 3 with the flags for first and aux. In the
        // next frame the first flag is gone and the word becomes 0x03080000.
        if (commands[k].name == "EnvelopeMix") EXPECT_EQ(last[k].w0, 0x03090000u) << k;
        if (commands[k].flags == "left|volume") EXPECT_EQ(last[k].w1, 0u) << k;
    }

    // The next frame goes on without them.
    const auto next = Pull(160, 160);
    // With no update pending, the envelope goes on from the saved state, so sending the volumes
    // again would be wrong as well as wasteful.
    EXPECT_TRUE(Named(next, "SetVolume").empty());
    EXPECT_EQ(Named(next, "EnvelopeMix"), std::vector<std::string>{"EnvelopeMix aux state=" + Hex(Mixer().state)});
    for (size_t k = 0; k < next.size(); ++k)
        if (next[k].name == "EnvelopeMix") EXPECT_EQ(last[k].w0, 0x03080000u);
}

TEST_F(MixerTest, AnUpdateAfterTheFrameWaitsForTheNext) {
    Start(0);
    At(200);
    alSynSetPan(rig.synth, voice, 10);
    Pull(160, 0);
    EXPECT_EQ(Mixer().pan, 64);
    EXPECT_NE(Mixer().updateHead, 0u);
    // Sample 200 is 40 samples into this frame. The second stretch starts 80 bytes on, at 0x490,
    // and holds the remaining 120 samples, 240 bytes.
    const auto commands = Pull(160, 160);
    EXPECT_EQ(Mixer().pan, 10);
    EXPECT_EQ(MixerBuffers(commands).at(2), "SetBuffer in=0x50 out=0x490 bytes=240");
}

TEST_F(MixerTest, TheEnvelopeIsEstimatedWhereARampIsCutShort) {
    Start(0, 0x7FFF, 64, 0, 14512);  // a 320-sample ramp from 1
    EXPECT_EQ(_timeToSamples(rig.synth, 14512), 320);
    Pull(160, 0);
    EXPECT_EQ(Mixer().leftRate, 1);
    EXPECT_EQ(Mixer().leftRateFraction, 18754);
    At(160);
    // The pan is set to the value it already has. That leaves the target alone but still ends the
    // running segment, so the mixer has to work out the level reached so far.
    alSynSetPan(rig.synth, voice, 64);
    const auto commands = Pull(160, 160);
    // 1 × 1.28618^20: the level reached after 160 of the 320 samples.
    EXPECT_EQ(Mixer().currentLeft, 153);
    EXPECT_EQ(Mixer().currentRight, 153);
    EXPECT_EQ(Named(commands, "SetVolume").at(0), "SetVolume left|volume volume=153");
}

// A ramp from silence, run frame by frame through the executor: each side
// climbs to its pan-weighted level over the ramp (the coarse rate may stop
// it a little short) and holds exactly there once a frame or two more pass.
TEST_F(MixerTest, ARampReachesThePanWeightedLevelOverItsLength) {
    struct Case {
        int16_t volume;
        uint8_t pan;
        int32_t micros;
        int32_t left, right;  // (volume * volume >> 15) * eqpower[pan] or [127 - pan] >> 15
    };
    const Case cases[] = {
        {0x7FFF, 64, 7256, 23167, 23450},    // 160 samples
        {0x7FFF, 0, 100000, 32765, 401},    // 2,192 samples, hard left
        {29886, 64, 20000, 19272, 19507},   // 432 samples: the kit song's note
        {25885, 64, 200000, 14457, 14633},  // 4,400 samples: its decayed level
        {12000, 100, 3628, 1480, 4154},     // 80 samples, right of centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.micros);
        // Puts the mixer back to its starting levels, so that every case ramps from 1 and may
        // begin at time 0 again.
        alEnvmixerParam(&Mixer(), kFilterReset, 0);
        Start(0, c.volume, c.pan, 0, c.micros);
        const int32_t length = _timeToSamples(rig.synth, c.micros);
        // The executor's saved envelope, read directly: entries 2 and 3 are the left and right
        // targets, 8 and 9 the current levels, each with the level in the upper 16 bits.
        const auto* state = AudioPtr<int32_t>(Mixer().state);
        int32_t time = 0;
        // Whole frames, so the last one may run past the ramp's end: 2,192 samples take 14 frames,
        // or 2,240 samples.
        for (; time < length; time += 160) Pull(160, time);
        for (int s = 0; s < 2; ++s) {
            const int32_t target = s == 0 ? c.left : c.right, level = state[8 + s] >> 16;
            EXPECT_EQ(state[2 + s] >> 16, target) << s;
            EXPECT_LE(level, target) << s;
            EXPECT_GE(level, target - target / 10) << s;
        }
        for (int k = 0; k < 2; ++k, time += 160) Pull(160, time);
        EXPECT_EQ(state[8] >> 16, c.left);
        EXPECT_EQ(state[9] >> 16, c.right);
        // A change after the ramp's end starts from the level itself, not an estimate.
        At(time);
        alSynSetPan(rig.synth, voice, c.pan);
        Pull(160, time);
        EXPECT_EQ(Mixer().currentLeft, c.left);
        EXPECT_EQ(Mixer().currentRight, c.right);
    }
}

TEST_F(MixerTest, AStopResetsTheChainAndTheVoiceAddsNothingAfter) {
    Start(0);
    At(80);
    alSynStopVoice(rig.synth, voice);
    const auto commands = Pull(160, 0);
    EXPECT_EQ(Named(commands, "EnvelopeMix").size(), 1u);
    EXPECT_EQ(MixerBuffers(commands).at(0), "SetBuffer in=0x0 out=0x440 bytes=160");
    const std::vector<int16_t> left = zp2test::PeekDmem(kMainLeft, 160);
    // Nothing is written after the stop, so these zeros are the ones the fixture put there.
    for (int k = 80; k < 160; ++k) ASSERT_EQ(left[size_t(k)], 0) << k;
    EXPECT_NE(left[40], 0);
    EXPECT_EQ(Mixer().motion, 0);
    EXPECT_EQ(Mixer().first, 1);
    EXPECT_EQ(Mixer().volume, 1);
    EXPECT_EQ(pv->resampler.motion, 0);
    EXPECT_EQ(pv->resampler.first, 1);
    EXPECT_EQ(pv->decoder.samplePos, 0);
    EXPECT_EQ(pv->decoder.first, 1);
    // Back to the wave's first byte and not to 0, since the start gave the decoder a wave table to
    // follow.
    EXPECT_EQ(pv->decoder.readAddress, wave->base);
    ClearOutputs();
    EXPECT_TRUE(Pull(160, 160).empty());
    EXPECT_EQ(zp2test::PeekDmem(kMainLeft, 160), std::vector<int16_t>(160, 0));
}

TEST_F(MixerTest, AStartAndOtherUpdatesReachTheChain) {
    At(0);
    voice->unityPitch = 1;
    alSynStartVoice(rig.synth, voice, W(wave));
    At(32);
    // The mixer passes this on to the resampler. The ratio is stored even in unity mode, where it
    // does not affect how samples are fetched. The split at sample 32 puts the second stretch 64
    // bytes on.
    alSynSetPitch(rig.synth, voice, 0.75f);
    const auto commands = Pull(160, 0);
    EXPECT_EQ(pv->decoder.waveTable, W(wave));
    EXPECT_EQ(pv->resampler.unityPitch, 1);
    EXPECT_EQ(pv->resampler.motion, 1);
    EXPECT_EQ(Mixer().motion, 1);
    EXPECT_EQ(pv->resampler.ratio, 0.75f);
    EXPECT_EQ(MixerBuffers(commands).at(2), "SetBuffer in=0x40 out=0x480 bytes=256") << "split at the pitch";
    EXPECT_EQ(Named(commands, "MoveData").size(), 2u) << "unity pitch: copied, not resampled";
}

TEST_F(MixerTest, ADelayedFreeReleasesThePhysicalVoice) {
    Start(0);
    pv->offset = 512;  // as while it is being stolen
    At(0);
    alSynFreeVoice(rig.synth, voice);
    EXPECT_TRUE(rig.Released().empty());
    // These frames end at sample 480, before the release at 512. The next covers 480 to 639, so
    // the voice goes back there and its offset returns to 0.
    for (int32_t t = 0; t < 480; t += 160) Pull(160, t);
    EXPECT_TRUE(rig.Released().empty());
    Pull(160, 480);
    EXPECT_EQ(rig.Released(), std::vector<PhysicalVoice*>{pv});
    EXPECT_EQ(pv->offset, 0);
}

// Pan and effect amounts outside 0..127 take the weights of the nearest end.
TEST_F(MixerTest, PanAndMixOutsideTheTableTakeItsLastEntry) {
    struct Case {
        uint8_t pan, mix;
        int wantPan, wantMix;
    };
    const Case cases[] = {{0, 0, 0, 0}, {64, 100, 64, 100}, {127, 127, 127, 127},
                          {128, 128, 127, 127}, {200, 200, 127, 127}, {255, 255, 127, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pan) + "/" + std::to_string(c.mix));
        Start(0, 0x7FFF, c.pan, c.mix);
        Pull(160, 0);
        EXPECT_EQ(Mixer().dry, eqpower[c.wantMix]);
        EXPECT_EQ(Mixer().wet, eqpower[127 - c.wantMix]);
        // Read back from the mixer after the start, so this is the squared volume that the pan
        // weights multiply.
        const int16_t v = Mixer().volume;
        EXPECT_EQ(Mixer().leftTarget, int16_t((v * eqpower[c.wantPan]) >> 15));
        EXPECT_EQ(Mixer().rightTarget, int16_t((v * eqpower[127 - c.wantPan]) >> 15));
        EXPECT_EQ(Mixer().currentLeft, Mixer().leftTarget) << "no ramp: straight at the weights";
        At(160);
        // The pan arrives by two ways, in the start's parameters and by an update of its own. Both
        // have to limit it before the table is read.
        alSynSetPan(rig.synth, voice, c.pan);
        Pull(160, 160);
        EXPECT_EQ(Mixer().leftTarget, int16_t((v * eqpower[c.wantPan]) >> 15));
        At(320);
        // The stop resets the chain, so the next case can start at time 0 as if the voice were
        // new.
        alSynStopVoice(rig.synth, voice);
        Pull(160, 320);
    }
    // 0x80 through the effect amount arrives as 128.
    for (uint8_t mix : {uint8_t(0x80), uint8_t(0x10)}) {
        // Start and effect change fall on the same sample and apply in the order they were queued,
        // so the last dry and wet command carries the new amount.
        Start(0);
        At(0);
        alSynSetFXMix(rig.synth, voice, mix);
        const auto commands = Pull(160, 0);
        const int want = mix == 0x80 ? 127 : 0x10;
        EXPECT_EQ(Mixer().dry, eqpower[want]);
        EXPECT_EQ(Mixer().wet, eqpower[127 - want]);
        EXPECT_EQ(Named(commands, "SetVolume").back(),
                  "SetVolume aux dry=" + std::to_string(eqpower[want]) + " wet=" + std::to_string(eqpower[127 - want]));
        At(160);
        alSynStopVoice(rig.synth, voice);
        Pull(160, 160);
    }
}

TEST_F(MixerTest, MusicOnlyForAVirtualVoiceInsideTheRegisteredRange) {
    // A sequence player's voice-state array of four 56-byte records, each with
    // its virtual voice 4 bytes in.
    auto* states = rig.arena.New<uint8_t>(4 * 56);
    struct Case {
        const char* name;
        uint32_t voiceAt;
        uint32_t from, to;
        int32_t music;
    };
    const uint32_t base = W(states);
    const Case cases[] = {
        {"inside", base + 56 + 4, base, base + 4 * 56, 1},
        {"the last record", base + 3 * 56 + 4, base, base + 4 * 56, 1},
        {"no range registered", base + 4, 0, 0, 0},
        {"at the range's end", base + 4 * 56, base, base + 4 * 56, 0},
        {"before it", base - 24, base, base + 4 * 56, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withParams : {false, true}) {
            // Emptied for each start, so that exactly one call belongs to it.
            zp2test::ClearWatchedCalls();
            gZp2MusicVoices = c.from;
            gZp2MusicVoicesEnd = c.to;
            // Stands in for the virtual voice's address, which is what the range is compared with.
            // The end is exclusive: the last record's voice at base + 172 is music, base + 224 is
            // not.
            pv->vvoice = c.voiceAt;
            At(0);
            if (withParams)
                alSynStartVoiceParams(rig.synth, voice, W(wave), 1.0f, 100, 64, 0, 0);
            else
                alSynStartVoice(rig.synth, voice, W(wave));
            Pull(160, 0);
            const auto calls = zp2test::WatchedCalls("zp2_pcm_voice");
            ASSERT_EQ(calls.size(), 1u);
            // The envelope state's address names the voice to the PC music. The executor passes
            // the same kind of address when it asks whether a voice is muted.
            EXPECT_EQ(calls[0].args[0], Mixer().state);
            EXPECT_EQ(calls[0].args[1], uint64_t(c.music));
            At(160);
            alSynStopVoice(rig.synth, voice);
            Pull(160, 160);
        }
    }
    // Globals that outlive the test; left set, they would mark voices of later tests as music.
    gZp2MusicVoices = gZp2MusicVoicesEnd = 0;
}

}  // namespace
