// The filters after the voices, run through the executor: the buses, the
// interleaved save into the output buffer and the reverb's delay line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/audiolib/filter_rig.h"
#include "tests/audiolib/synth_rig.h"

namespace {

using zp2test::AudioList;
using zp2test::DecodeAudioList;
using zp2test::SynthRig;
using zp2test::W;

// One full sub-frame: a frame of this length is not split, so its list holds one segment.
constexpr int32_t kN = 160;

// One section: input tap, output tap, feedback, feed-forward, gain, chorus
// rate, chorus depth, low-pass cutoff.
struct Section {
    int32_t words[8];
};
// Handed to the rig as a plain int32_t pointer, so the fields must stay 32-bit words in this
// order. length counts samples.
struct Table {
    int32_t count;
    int32_t length;
    Section sections[4];
};

// An echo 800 samples behind, with half feedback (0x4000 of 0x8000) and nearly full gain. The
// line's 1,000 samples hold the delay plus the 160 being written.
Table sOneSection{1, 1000, {{{0, 800, 0x4000, 0, 0x7FFF, 0, 0, 0}}}};

// A source in place of the voices: the samples of its blocks loaded into
// aux left and right on its first pull, nothing after.
struct ImpulseSource {
    // Must stay first: the pull casts the filter's address to this struct.
    FilterHeader header;
    uint32_t left;
    uint32_t right;
    int32_t pulls;
};

// Each load takes its target and byte count from the SetBuffer before it, so the pairs must stay
// together. The pull counter is the switch: 0 plays the blocks once, 1 set beforehand makes the
// source silent, and going back to 0 plays them again.
AudioCommand* ImpulsePull(void* filter, int16_t*, int32_t count, int32_t, AudioCommand* list) {
    auto* f = static_cast<ImpulseSource*>(filter);
    if (f->pulls++ == 0) {
        list = Zp2AudioPut(list, uint32_t(kAudioSetBuffer) << 24 | 0x6C0, uint32_t(2 * count));
        list = Zp2AudioPut(list, uint32_t(kAudioLoadBuffer) << 24, f->left);
        list = Zp2AudioPut(list, uint32_t(kAudioSetBuffer) << 24 | 0x800, uint32_t(2 * count));
        list = Zp2AudioPut(list, uint32_t(kAudioLoadBuffer) << 24, f->right);
    }
    return list;
}
int32_t IgnoreParam(void*, int32_t, uint32_t) { return 0; }

// A frame without a player writes nothing, so the chain needs one; answering one second keeps its
// calls rare.
int32_t IdleHandler(void*) { return 1000000; }

struct Chain {
    SynthRig rig;
    PlayerNode* player = rig.arena.New<PlayerNode>();
    ImpulseSource* impulse = rig.arena.New<ImpulseSource>();
    int16_t* left = rig.arena.New<int16_t>(kN);
    int16_t* right = rig.arena.New<int16_t>(kN);
    AudioCommand* list = rig.arena.New<AudioCommand>(1024);
    int16_t* buffer = rig.arena.New<int16_t>(2 * kN);
    std::vector<AudioCommand> last;

    // Keeps the rig's own buses and effect and swaps just the aux bus's first source for the
    // impulse, so what follows the voices runs unchanged.
    explicit Chain(uint8_t fxType, const void* table = &sOneSection) : rig(1, 16, fxType, 64 << 10, static_cast<const int32_t*>(table)) {
        player->handler = AudioRoutineWord(IdleHandler);
        alSynAddPlayer(rig.synth, player);
        alFilterNew(&impulse->header, ImpulsePull, IgnoreParam, 99);
        impulse->left = W(left);
        impulse->right = W(right);
        AudioPtr<uint32_t>(AudioPtr<Bus>(rig.synth->auxBus)->sources)[0] = W(impulse);
    }
    // With an effect, the main bus has it as its first source. Otherwise a filter of another kind
    // stands there, and the answer is null.
    Effect* Fx() const {
        uint32_t source = AudioPtr<uint32_t>(AudioPtr<Bus>(rig.synth->mainBus)->sources)[0];
        return AudioPtr<FilterHeader>(source)->kind == kFilterEffect ? AudioPtr<Effect>(source) : nullptr;
    }
    // Runs frames of 160 samples; the output, left and right interleaved.
    std::vector<int16_t> Run(int frames) {
        std::vector<int16_t> out;
        for (int f = 0; f < frames; ++f) {
            // Samples the save does not reach show up as 0x5555 instead of passing for silence.
            std::memset(buffer, 0x55, 4 * kN);
            int32_t count = 0;
            AudioCommand* end = alAudioFrame(list, &count, buffer, kN);
            // Copied because the next frame writes over the same list; last therefore holds the
            // latest frame alone.
            last.assign(list, end);
            zp2_audio_run_task(list, count);
            out.insert(out.end(), buffer, buffer + 2 * kN);
        }
        return out;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& c : DecodeAudioList(last)) out.push_back(c.text);
        return out;
    }
};

std::vector<std::string> Texts(const AudioList& l) {
    std::vector<std::string> out;
    for (const auto& c : DecodeAudioList(l.Commands())) out.push_back(c.text);
    return out;
}

// The input starts at the line's base, so the tap 800 samples (1,600 bytes) behind it falls before
// the base and wraps by the line's 2,000 bytes to base + 400.
TEST(Buses, AnEmptySubFrameWithOneSectionSavesSilenceAfterTheReverbsCommands) {
    Chain c(6);
    c.impulse->pulls = 1;  // silent from the start
    std::vector<int16_t> out = c.Run(1);
    Effect* fx = c.Fx();
    ASSERT_NE(fx, nullptr);
    const uint32_t base = fx->delayBase;
    const uint32_t o = base + 2000 - 1600;
    AudioList want;
    want.Segment().Clear(0x440, 320).Clear(0x580, 320).Clear(0x6C0, 320).Clear(0x800, 320);
    // 0xDA83 is -9,597, so mixing left into itself scales it by 1 - 9,597 / 32,768 = 0.707; right
    // is then added at 23,170 / 32,768, also 0.707.
    want.SetBuffer(0, 0, 320).Mix(int16_t(0xDA83), 0x6C0, 0x6C0).Mix(0x5A82, 0x800, 0x6C0);
    // The mono input is saved before the taps are read, so an input tap of 0 reads back this very
    // block.
    want.SetBuffer(0x6C0, 0x6C0, 320).Save(base).Clear(0x800, 320);
    want.SetBuffer(0, 0, 320).Load(base).SetBuffer(320, 320, 320).Load(o);
    // Feedback goes from the delayed read at 320 into the input at 0, which is saved again. The
    // read then goes into the wet sum in aux right, which Move copies to the left.
    want.Mix(0x4000, 320, 0).SetBuffer(0, 0, 320).Save(base);
    want.SetBuffer(320, 320, 320).Save(o).Mix(0x7FFF, 320, 0x800);
    want.Move(0x800, 0x6C0, 320);
    want.SetBuffer(0, 0, 320).Mix(0x7FFF, 0x6C0, 0x440).Mix(0x7FFF, 0x800, 0x580);
    want.SetBuffer(0, 0, 320).Interleave(0x440, 0x580).SetBuffer(0, 0, 640).Save(W(c.buffer));
    EXPECT_EQ(c.Texts(), Texts(want));
    EXPECT_EQ(out, std::vector<int16_t>(2 * kN, 0));
    EXPECT_EQ(AudioPtr<SaveFilter>(c.rig.synth->outputFilter)->output, W(c.buffer));
    EXPECT_EQ(fx->input, base + 320);
}

// Two mixes at 0x7FFF, the section's gain and the main bus, each round down: 7,071 becomes 7,070,
// then 7,069. The line keeps half of 7,071, 3,535, heard as 3,533, and then 1,767, heard as 1,765.
TEST(Buses, AnImpulseEchoesEvery800SamplesAtHalfTheLevelBefore) {
    Chain c(6);
    c.left[0] = 10000;
    std::vector<int16_t> out = c.Run(1);
    // The mono input the delay line kept: 10,000 + (10,000 x -9,597) >> 15.
    EXPECT_EQ(AudioPtr<int16_t>(c.Fx()->delayBase)[0], 7071);
    // 16 frames are 2,560 samples, enough for the third echo at 2,400.
    std::vector<int16_t> more = c.Run(15);
    out.insert(out.end(), more.begin(), more.end());
    std::vector<int> nonZero;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i]) nonZero.push_back(int(i));
    // Left and right of samples 800, 1,600 and 2,400.
    EXPECT_EQ(nonZero, (std::vector<int>{1600, 1601, 3200, 3201, 4800, 4801}));
    EXPECT_EQ(out[1600], 7069);
    EXPECT_EQ(out[1601], 7069);
    EXPECT_EQ(out[3200], 3533);
    EXPECT_EQ(out[4800], 1765);
}

// The output is interleaved: left sample 3 lands at index 6, right sample 5 at 2 x 5 + 1 = 11.
TEST(Buses, WithoutAnEffectTheWetSignalReachesTheMainBusUnchanged) {
    Chain c(0);
    c.left[3] = 10000;
    c.right[5] = -20000;
    EXPECT_EQ(c.Fx(), nullptr);
    std::vector<int16_t> out = c.Run(1);
    std::vector<int16_t> want(2 * kN, 0);
    want[6] = 9999;     // (10,000 x 0x7FFF) >> 15
    want[11] = -20000;  // (-20,000 x 0x7FFF) >> 15, rounded down
    EXPECT_EQ(out, want);
}

// From byte 1,800 the block's 320 bytes split into 200 up to the line's end and 120 at its base,
// which is also where the input position ends.
TEST(Reverb, AWriteThatRunsPastTheLineEndGoesOnFromItsBase) {
    Chain c(6);
    Effect* fx = c.Fx();
    const uint32_t base = fx->delayBase;
    fx->input = base + 2000 - 200;  // 100 samples before the end
    for (int i = 0; i < kN; ++i) c.left[i] = int16_t(1000 + i);
    c.Run(1);
    std::vector<std::string> t = c.Texts();
    const std::string save = "SetBuffer in=0x6C0 out=0x6C0 count=0x140";
    auto at = std::find(t.begin(), t.end(), "Mix gain=23170 in=0x800 out=0x6C0");
    ASSERT_NE(at, t.end());
    // The mix found above is the last command before the write. The five after it are two pairs of
    // SetBuffer and Save, then the SetBuffer that restores the full count.
    std::vector<std::string> write(at + 1, at + 6);
    AudioList want;
    want.SetBuffer(0x6C0, 0x6C0, 200).Save(base + 1800).SetBuffer(0x6C0 + 200, 0x6C0 + 200, 120).Save(base);
    want.SetBuffer(0x6C0, 0x6C0, 320);
    EXPECT_EQ(write, Texts(want));
    EXPECT_EQ(fx->input, base + 120);
    // 1000 + i, through the mono mix, at the end then the base.
    const int16_t* line = AudioPtr<int16_t>(base);
    // Sample 0 goes to position 900, where 1,000 x -9,597 >> 15 rounds down to -293. Sample 159
    // goes to 900 + 159 - 1,000 = 59.
    EXPECT_EQ(line[900], 1000 - 293);
    EXPECT_EQ(line[59], int16_t(1159 + ((1159 * -9597) >> 15)));
}

// Without sections nothing is mixed into the wet sum, and the dry input is not passed on either.
// The input position must not move on a line of length 0, or the saves would run into a
// neighbouring block.
TEST(Reverb, EffectTypesOneToFiveAreSilentAndTouchOnlyTheirOwnBlocks) {
    for (uint8_t type = 1; type <= 5; ++type) {
        SCOPED_TRACE(int(type));
        Chain c(type);
        Effect* fx = c.Fx();
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->sectionCount, 0);
        EXPECT_EQ(fx->length, 0);
        // With nothing to keep, the line's base is where the next block starts.
        std::vector<uint8_t> before(AudioPtr<uint8_t>(fx->delayBase), AudioPtr<uint8_t>(fx->delayBase) + 1024);
        c.left[0] = 10000;
        c.right[0] = 10000;
        std::vector<int16_t> out = c.Run(2);
        EXPECT_EQ(out, std::vector<int16_t>(4 * kN, 0));
        EXPECT_EQ(std::vector<uint8_t>(AudioPtr<uint8_t>(fx->delayBase), AudioPtr<uint8_t>(fx->delayBase) + 1024), before);
        EXPECT_EQ(fx->input, fx->delayBase);
    }
}

// A number is 2 + 8 x section + field, with the fields in the table's order: 3 is section 0's
// output tap, 10 is section 1's input tap and 17 its cutoff. 0 and 1 name no field and leave the
// sections as they are.
TEST(Reverb, ParameterNumbersNameASectionsField) {
    static Table two{2, 2000, {{{8, 400, 1, 2, 3, 0, 0, 0}}, {{16, 800, 4, 5, 6, 0, 0, 0x4000}}}};
    Chain c(6, &two);
    Effect* fx = c.Fx();
    DelaySection* s = AudioPtr<DelaySection>(fx->sections);
    // The value is passed by its 32-bit address, so it has to live in the arena. 1,237 is no
    // multiple of 8 and shows that taps are rounded down, here to 1,232.
    int32_t* v = c.rig.arena.New<int32_t>();
    *v = 1237;
    EXPECT_EQ(alFxParamHdl(fx, 3, W(v)), 0);
    EXPECT_EQ(s[0].outputTap, 1232u);
    EXPECT_EQ(s[0].inputTap, 8u);
    EXPECT_EQ(alFxParamHdl(fx, 10, W(v)), 0);
    EXPECT_EQ(s[1].inputTap, 1232u);
    EXPECT_EQ(s[1].outputTap, 800u);
    std::vector<uint8_t> before(AudioPtr<uint8_t>(fx->sections), AudioPtr<uint8_t>(fx->sections) + 80);
    alFxParamHdl(fx, 1, W(v));
    alFxParamHdl(fx, 0, W(v));
    EXPECT_EQ(std::vector<uint8_t>(AudioPtr<uint8_t>(fx->sections), AudioPtr<uint8_t>(fx->sections) + 80), before);
    // Feedback, feed-forward and gain of section 1; a new cutoff recomputes.
    *v = -3;
    alFxParamHdl(fx, 12, W(v));
    alFxParamHdl(fx, 13, W(v));
    alFxParamHdl(fx, 14, W(v));
    EXPECT_EQ(s[1].feedback, -3);
    EXPECT_EQ(s[1].feedForward, -3);
    EXPECT_EQ(s[1].gain, -3);
    LowPass* lp = AudioPtr<LowPass>(s[1].lowPass);
    // Cleared by hand, so the check below can see a new cutoff set it again.
    lp->first = 0;
    *v = 1000;
    alFxParamHdl(fx, 17, W(v));
    EXPECT_EQ(lp->cutoff, 1000);
    EXPECT_EQ(lp->gain, 15884);
    EXPECT_EQ(lp->first, 1);
    // Chorus rate and depth, from the synthesizer's rate and the taps.
    *v = 5000;
    alFxParamHdl(fx, 15, W(v));
    EXPECT_FLOAT_EQ(s[1].chorusIncrement, 5.0f * 2.0f / 22050.0f);
    alFxParamHdl(fx, 16, W(v));
    // The depth uses the taps as they stand now. The input tap was moved to 1,232 above, so 800 -
    // 1,232 makes it negative.
    EXPECT_FLOAT_EQ(s[1].chorusDepth, float(800 - 1232) * float(5000 / 173123.4));
}

// With h as half the cutoff and r = h / 16,384, coefficient 8 + k is r to the power k + 1, times
// 16,384, cut to an integer. A cutoff of 1,000 gives 500, then 15.26 cut to 15, then 0.47 cut to
// 0. The gain is 16,384 - h.
TEST(Reverb, LowPassCoefficientsArePowersOfTheHalvedCutoff) {
    struct Case {
        int32_t cutoff;
        int16_t gain;
        std::vector<int16_t> tail;  // coefficients 8 to 15
    };
    for (const Case& k : {Case{0x4000, 8192, {8192, 4096, 2048, 1024, 512, 256, 128, 64}},
                          Case{1000, 15884, {500, 15, 0, 0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(k.cutoff);
        static Table t;
        t = Table{1, 1000, {{{0, 800, 0, 0, 0x7FFF, 0, 0, k.cutoff}}}};
        Chain c(6, &t);
        LowPass* lp = AudioPtr<LowPass>(AudioPtr<DelaySection>(c.Fx()->sections)->lowPass);
        ASSERT_NE(lp, nullptr);
        EXPECT_EQ(lp->cutoff, k.cutoff);
        EXPECT_EQ(lp->gain, k.gain);
        EXPECT_EQ(lp->first, 1);
        EXPECT_EQ(std::vector<int16_t>(lp->coefficients, lp->coefficients + 8), std::vector<int16_t>(8, 0));
        EXPECT_EQ(std::vector<int16_t>(lp->coefficients + 8, lp->coefficients + 16), k.tail);
    }
}

TEST(Reverb, ALowPassSectionMatchesTheModelOfItsRules) {
    static Table t{1, 1000, {{{0, 800, 0x4000, 0, 0x7FFF, 0, 0, 0x4000}}}};
    Chain c(6, &t);
    c.left[0] = 10000;
    std::vector<int16_t> out = c.Run(16);
    // In double precision: the line keeps the input plus half what it read
    // 800 samples before, unfiltered; the output is the read, low-passed
    // (y := x/2 + y'/2), at full gain, then mixed by the main bus.
    const int total = 16 * kN;
    std::vector<double> line(size_t(total), 0.0), y(size_t(total), 0.0);
    double prev = 0.0;
    for (int n = 0; n < total; ++n) {
        double read = n >= 800 ? line[size_t(n - 800)] : 0.0;
        line[size_t(n)] = (n == 0 ? 7071.0 : 0.0) + 0.5 * read;
        prev = 0.5 * read + 0.5 * prev;
        // The two factors are the section's gain and the main bus mix, both 0x7FFF.
        y[size_t(n)] = prev * (32767.0 / 32768.0) * (32767.0 / 32768.0);
    }
    int differ = 0;
    for (int n = 0; n < total; ++n) {
        // The integer chain rounds at each mix and in the filter, so it may stray a few units from
        // the exact value.
        if (std::abs(out[size_t(2 * n)] - y[size_t(n)]) > 4) ++differ;
        EXPECT_EQ(out[size_t(2 * n)], out[size_t(2 * n + 1)]) << n;
    }
    EXPECT_EQ(differ, 0);
    // Samples 800 and 801, then the second echo at 1,600.
    EXPECT_NEAR(out[1600], 3535, 4);
    // 3,535 is half of 7,071, and one sample later the filter has halved it again. The second echo
    // opens at 1,767 too, because the line kept 3,535 and the filter halves that.
    EXPECT_NEAR(out[1602], 1767, 4);
    EXPECT_NEAR(out[3200], 1767, 4);
}

TEST(Reverb, AChorusReadsAtTheRatioItsPhaseGives) {
    static Table t{1, 1200, {{{0, 800, 0, 0, 0x7FFF, 1000, 20000, 0}}}};
    Chain c(6, &t);
    DelaySection* s = AudioPtr<DelaySection>(c.Fx()->sections);
    const float increment = 1000 / 1000.0f * 2.0f / 22050.0f;
    const float depth = 800.0f * float(20000 / 173123.4);
    EXPECT_FLOAT_EQ(s->chorusIncrement, increment);
    EXPECT_FLOAT_EQ(s->chorusDepth, depth);
    // The Part's steps in single precision, frame by frame.
    float phase = 1.0f, carry = 0.0f;
    int32_t offset = 0;
    const uint32_t base = c.Fx()->delayBase;
    uint32_t input = base;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        c.Run(1);
        // Phase climbs to 2 and drops to -2, and |phase| - 1 makes a triangle wave between -1 and
        // 1 of it. In the first frame v is 0.0145 and the ratio 1 - 54 / 32,768, which asks for
        // 159.74 samples: 159 are taken, 0.74 is carried over and the offset becomes -1.
        phase += s->chorusIncrement * float(kN);
        if (phase > 2.0f) phase -= 4.0f;
        const float v = std::fabs(phase) - 1.0f;
        const float ratio = 1.0f - std::trunc(v * s->chorusDepth / 800.0f * 32768.0f) / 32768.0f;
        const float f = ratio * float(kN) + carry;
        const int32_t m = int32_t(f);
        carry = f - float(m);
        int64_t read = int64_t(input) - 2 * (800 - offset);
        if (read < int64_t(base)) read += 2400;
        // Loads start on 8-byte boundaries, which is four samples, so back is the number of extra
        // samples in front. The resampler's input address skips them at 2 bytes each.
        const int32_t back = int32_t((uint32_t(read) - base) / 2) & 3;
        // The offset sums how far the reads have strayed from 160 a frame, so the next read starts
        // where this one stopped.
        offset += m - kN;
        input += 320;
        // The comparison is strict, so the input may rest on the line's end itself. It does after
        // 15 frames: 2,400 samples, two laps of 1,200.
        if (input > base + 2400) input -= 2400;
        std::vector<zp2test::NamedAudioCommand> named = DecodeAudioList(c.last);
        auto resample = std::find_if(named.begin(), named.end(), [](const auto& n) { return n.name == "Resample"; });
        ASSERT_NE(resample, named.end());
        EXPECT_EQ(c.last[size_t(resample - named.begin())].w0 & 0xFFFF, uint32_t(int32_t(ratio * 32768.0f)));
        // The flag is set in the first frame alone, where the resampler has no history to go on
        // from.
        EXPECT_EQ((c.last[size_t(resample - named.begin())].w0 >> 16) & 0xFF, frame == 0 ? 1u : 0u);
        const AudioCommand& set = c.last[size_t(resample - named.begin()) - 1];
        EXPECT_EQ(set.w0 & 0xFFFF, uint32_t(640 + 2 * back));
        EXPECT_EQ(s->chorusOffset, offset);
        // The load into 640: the samples the ratio needs, from an 8-byte boundary.
        uint32_t loaded = 0;
        // A read that wraps comes in two loads, so the counts are added up. The range from 640 to
        // 0x440 picks out the loads into the resampler's input.
        for (size_t k = 0; k + 1 < size_t(resample - named.begin()); ++k)
            if ((c.last[k].w0 >> 24) == kAudioSetBuffer && (c.last[k].w0 & 0xFFFF) >= 640 &&
                (c.last[k].w0 & 0xFFFF) < 0x440 && (c.last[k + 1].w0 >> 24) == kAudioLoadBuffer)
                loaded += c.last[k].w1 & 0xFFFF;
        EXPECT_EQ(loaded, uint32_t(2 * (m + back)));
        EXPECT_EQ(c.Fx()->input, input);
    }
}

// The reverb's rules applied sample by sample to a data memory and a delay
// line of the model's own, with each command as the executor defines it:
// exact integers for the commands, single precision for the chorus fields and
// double for the low-pass coefficients, as the records keep them.
class ReverbModel {
public:
    ReverbModel(const Table& t, int32_t outputRate, std::vector<int16_t> dmem)
        : dm_(std::move(dmem)), line_(size_t(t.length), 0), length_(t.length) {
        dm_.resize(kDmem + 32, 0);
        for (int32_t i = 0; i < t.count; ++i) {
            const int32_t* w = t.sections[i].words;
            S s;
            s.in = w[0];
            s.out = w[1];
            s.feedback = int16_t(w[2]);
            s.feedForward = int16_t(w[3]);
            s.gain = int16_t(w[4]);
            s.chorus = w[5] != 0;
            if (s.chorus) {
                s.increment = float(w[5]) / 1000.0f * 2.0f / float(outputRate);
                s.depth = float(s.out - s.in) * (float(w[6]) / 173123.4f);
            }
            s.lowPass = w[7] != 0;
            if (s.lowPass) {
                // The first eight codebook entries stay zero, so a single earlier output feeds
                // back and the filter has one pole.
                const int16_t h = int16_t(int16_t(w[7]) >> 1);
                s.lpGain = int16_t(16384 - h);
                s.codebook[8] = h;
                for (int k = 1; k < 8; ++k) s.codebook[8 + k] = int16_t(std::pow(h / 16384.0, k + 1) * 16384.0);
            }
            sections_.push_back(s);
        }
        // Catmull-Rom weights for 64 positions between two samples, scaled by 32,767 / 2. Row 0 is
        // 0, 32,767, 0, 0, so the second sample passes almost unchanged; row 32 is -2,048, 18,431,
        // 18,431, -2,048.
        for (int m = 0; m < 64; ++m) {
            const double x = m / 64.0;
            lut_[m][0] = int16_t(std::nearbyint((2 * x * x - x * x * x - x) * 16383.5));
            lut_[m][1] = int16_t(std::nearbyint((3 * x * x * x - 5 * x * x + 2) * 16383.5));
            lut_[m][2] = int16_t(std::nearbyint((4 * x * x - 3 * x * x * x + x) * 16383.5));
            lut_[m][3] = int16_t(std::nearbyint((x * x * x - x * x) * 16383.5));
        }
    }

    // One sub-frame of n samples with this wet input; the output interleaved.
    std::vector<int16_t> Frame(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
        const int n = kN;
        std::fill_n(&dm_[kMainL], n, int16_t(0));
        std::fill_n(&dm_[kMainR], n, int16_t(0));
        std::copy_n(left.begin(), n, &dm_[kAuxL]);
        std::copy_n(right.begin(), n, &dm_[kAuxR]);
        Mix(int16_t(0xDA83), kAuxL, kAuxL, n);
        Mix(0x5A82, kAuxR, kAuxL, n);
        ToLine(kAuxL, input_, n);
        std::fill_n(&dm_[kAuxR], n, int16_t(0));
        int a = 0, b = 160;
        // Each section refills both work buffers, so sections act on one another through the line
        // and the wet sum in aux right, not through what a and b held before.
        for (S& s : sections_) {
            const int32_t in = Behind(input_ - s.in), o = Behind(input_ - s.out);
            FromLine(a, in, n);
            if (s.chorus) {
                s.phase += s.increment * float(n);
                if (s.phase > 2.0f) s.phase -= 4.0f;
                const float v = std::fabs(s.phase) - 1.0f;
                const float ratio = 1.0f - std::trunc(v * s.depth / float(s.out - s.in) * 32768.0f) / 32768.0f;
                const float f = ratio * float(n) + s.carry;
                const int32_t m = int32_t(f);
                s.carry = f - float(m);
                int32_t read = Behind(input_ - (s.out - s.offset));
                const int32_t back = read & 3;
                read = Behind(read - back);
                // Loads are whole groups of four samples: m = 159 with back = 3 needs 162 and
                // takes 164.
                FromLine(320, read, (m + back + 3) / 4 * 4);
                Resample(320 + back, b, n, uint16_t(int32_t(ratio * 32768.0f)), s);
                s.chorusFirst = false;
                s.offset += m - n;
            } else {
                FromLine(b, o, n);
            }
            if (s.feedForward) {
                Mix(s.feedForward, a, b, n);
                // A plain section is saved here and once more below with the same samples, since
                // the feedback between the two changes a and not b. With a low-pass the save waits
                // until the filter has run.
                if (!s.chorus && !s.lowPass) ToLine(b, o, n);
            }
            // b is fed back after the feed-forward, so it includes that share of a, but before the
            // low-pass, so what goes round in the line this way has not been filtered in this
            // frame.
            if (s.feedback) {
                Mix(s.feedback, b, a, n);
                ToLine(a, in, n);
            }
            if (s.lowPass) {
                Pole(b, n, s);
                s.lpFirst = false;
            }
            // The b of a chorus was read at a moving place and rate, so its samples do not belong
            // at the tap o.
            if (!s.chorus) ToLine(b, o, n);
            if (s.gain) Mix(s.gain, b, kAuxR, n);
            std::swap(a, b);
        }
        input_ += n;
        if (input_ > length_) input_ -= length_;
        // The wet sum is mono: both channels get the same samples.
        std::copy_n(&dm_[kAuxR], n, &dm_[kAuxL]);
        Mix(0x7FFF, kAuxL, kMainL, n);
        Mix(0x7FFF, kAuxR, kMainR, n);
        std::vector<int16_t> out;
        for (int k = 0; k < n; ++k) {
            out.push_back(dm_[size_t(kMainL + k)]);
            out.push_back(dm_[size_t(kMainR + k)]);
        }
        return out;
    }
    const std::vector<int16_t>& Line() const { return line_; }
    int32_t Input() const { return input_; }

private:
    // Data memory in samples: temporaries 0, 160 and 320; main and aux.
    static constexpr int kDmem = 4096, kMainL = 0x440 / 2, kMainR = 0x580 / 2, kAuxL = 0x6C0 / 2, kAuxR = 0x800 / 2;
    // What one section keeps from frame to frame. phase starts at 1, where |phase| - 1 is 0 and
    // the ratio is 1. The two First flags make the resampler and the filter start from zeros
    // instead of their history.
    struct S {
        int32_t in = 0, out = 0;
        int16_t feedback = 0, feedForward = 0, gain = 0;
        bool chorus = false, lowPass = false;
        float increment = 0, depth = 0, phase = 1.0f, carry = 0;
        int32_t offset = 0;
        bool chorusFirst = true;
        int16_t history[4] = {};
        uint32_t fraction = 0;
        int16_t codebook[16] = {};
        int16_t lpGain = 0;
        bool lpFirst = true;
        int16_t lpState[4] = {};
    };
    static int16_t Clamp(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }
    // Adds one lap at most, so a position must not lie further than length_ below zero.
    int32_t Behind(int32_t at) const { return at < 0 ? at + length_ : at; }
    void FromLine(int at, int32_t from, int count) {
        for (int k = 0; k < count; ++k) dm_[size_t(at + k)] = line_[size_t((from + k) % length_)];
    }
    // Wraps sample by sample, where the effect splits the write into two saves.
    void ToLine(int at, int32_t to, int count) {
        for (int k = 0; k < count; ++k) line_[size_t((to + k) % length_)] = dm_[size_t(at + k)];
    }
    // The shift rounds negative products down, and the sum saturates instead of wrapping. in and
    // out may be the same buffer, as in the mono mix, since each sample is read before it is
    // written.
    void Mix(int16_t gain, int in, int out, int count) {
        for (int k = 0; k < count; ++k)
            dm_[size_t(out + k)] = Clamp(dm_[size_t(out + k)] + ((int32_t(dm_[size_t(in + k)]) * gain) >> 15));
    }
    // Positions wrap at the 4,096 samples of data memory.
    int16_t& At(int32_t sample) { return dm_[size_t(sample & (kDmem - 1))]; }
    // The four history samples are written into data memory right before the input, not kept
    // aside. When a lies at 160 this replaces its last samples, 316 to 319 if back is 0, and the
    // later mixes from a have to see that.
    void Resample(int in, int out, int count, uint16_t pitch, S& s) {
        for (int k = 0; k < 4; ++k) At(in - 4 + k) = s.chorusFirst ? 0 : s.history[k];
        uint32_t fraction = s.chorusFirst ? 0 : s.fraction;
        int32_t i = in - 4;
        for (int k = 0; k < count; ++k) {
            const int16_t* w = lut_[fraction >> 10];
            int64_t v = 0;
            for (int j = 0; j < 4; ++j) v += int64_t(At(i + j)) * w[j];
            dm_[size_t(out + k)] = Clamp(v >> 15);
            // pitch has 15 fraction bits and doubling gives it 16: 0x8000 moves one whole sample
            // per output, 32,714 slightly less. The top six fraction bits choose the table row.
            fraction += 2u * pitch;
            i += int32_t(fraction >> 16);
            fraction &= 0xFFFF;
        }
        // The four samples at the stopping point open the next frame, so the blocks join without a
        // gap.
        for (int k = 0; k < 4; ++k) s.history[k] = At(i + k);
        s.fraction = fraction;
    }
    // Works in place on blocks of eight, so count must be a multiple of 8. An output is built from
    // the block's inputs and the outputs before the block: with a cutoff of 0x4000, y0 = x0/2 +
    // p2/2 and y1 = x1/2 + x0/4 + p2/4, which equals feeding y0 back but rounds once.
    void Pole(int at, int count, S& s) {
        const int16_t g = s.lpGain;
        const int16_t* a = s.codebook;
        const int16_t* b = s.codebook + 8;
        int16_t c[8];
        for (int k = 0; k < 8; ++k) c[k] = int16_t((g * b[k]) >> 14);
        int32_t p1 = s.lpFirst ? 0 : s.lpState[2], p2 = s.lpFirst ? 0 : s.lpState[3];
        for (int base = 0; base < count; base += 8) {
            int32_t x[8];
            int16_t y[8];
            for (int i = 0; i < 8; ++i) x[i] = dm_[size_t(at + base + i)];
            for (int i = 0; i < 8; ++i) {
                int64_t acc = int64_t(g) * x[i] + int64_t(p1) * a[i] + int64_t(p2) * b[i];
                for (int j = 0; j < i; ++j) acc += int64_t(c[i - 1 - j]) * x[j];
                y[i] = Clamp(acc >> 14);
            }
            std::copy_n(y, 8, &dm_[size_t(at + base)]);
            p1 = y[6];
            p2 = y[7];
            std::copy_n(y + 4, 4, s.lpState);
        }
    }

    std::vector<int16_t> dm_;
    std::vector<int16_t> line_;
    int32_t length_;
    int32_t input_ = 0;
    std::vector<S> sections_;
    int16_t lut_[64][4];
};

// A noisy burst in both channels for the first frames, then silence, so the
// echoes run through the chorus and the filters on their own.
struct Burst {
    // A constant seed gives each table and each run the same noise.
    uint32_t seed = 12345;
    // The unsigned product may wrap. Bits 16 to 29 give 0 to 16,383, shifted to -8,192 to 8,191.
    int16_t Next() {
        seed = seed * 1103515245u + 12345u;
        return int16_t(int32_t(seed >> 16 & 0x3FFF) - 0x2000);
    }
};

// Effect and model run side by side, and both carry their state over from frame to frame, so an
// early difference can also surface in later echoes.
TEST(Reverb, ChorusAndLowPassSectionsMatchTheModelSampleForSample) {
    struct Case {
        const char* name;
        Table table;
        int frames;
    };
    static const Case kCases[] = {
        // The echo section with a chorus and a low-pass filter: its chorus
        // phase wraps from 2 to -2 within the run.
        {"one section", {1, 1200, {{{0, 800, 0x4000, 0, 0x7FFF, 10000, 20000, 0x4000}}}}, 40},
        // A filtered feed-forward section, then a chorus in the other work
        // buffer, with a feed-forward that its own save skips.
        {"two sections",
         {2, 1600, {{{160, 640, 0x2000, 0x1000, 0x6000, 0, 0, 3000}}, {{96, 1200, 0x3000, -0x2000, 0x5000, 7000, 15000, 0}}}},
         40},
        {"a slow chorus with its own filter", {1, 1000, {{{8, 808, 0x5000, 0x0800, 0x7000, 800, 30000, 1000}}}}, 30},
        // Plain feed-forward sections, the first feeding back, the second not.
        {"feed-forward only",
         {2, 1200, {{{0, 480, 0x3000, 0x2000, 0x6000, 0, 0, 0}}, {{80, 960, 0, -0x3000, 0x4000, 0, 0, 0}}}},
         30},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        static Table t;
        t = k.table;
        Chain c(6, &t);
        // Whatever the data memory holds now is where both start.
        ReverbModel model(t, 22050, zp2test::PeekDmem(0, 4096));
        Burst burst;
        int differ = 0, firstDiffer = -1, heard = 0;
        for (int frame = 0; frame < k.frames; ++frame) {
            std::vector<int16_t> left(kN, 0), right(kN, 0);
            if (frame < 3)
                for (int i = 0; i < kN; ++i) left[size_t(i)] = burst.Next(), right[size_t(i)] = burst.Next();
            std::copy(left.begin(), left.end(), c.left);
            std::copy(right.begin(), right.end(), c.right);
            // Rearms the source, which would otherwise play the first frame's block and drop the
            // rest of the burst.
            c.impulse->pulls = 0;
            const std::vector<int16_t> got = c.Run(1);
            const std::vector<int16_t> want = model.Frame(left, right);
            for (size_t i = 0; i < got.size(); ++i) {
                // The burst ends at sample 480 and frame 5 starts at 800, so what sounds from
                // there on is echo.
                if (frame >= 5 && got[i] != 0) ++heard;
                // Counted instead of asserted, so a mismatch gives one failure with its first
                // place and not one per sample.
                if (got[i] != want[i]) {
                    if (firstDiffer < 0) firstDiffer = frame * 2 * kN + int(i);
                    ++differ;
                }
            }
        }
        EXPECT_EQ(differ, 0) << "first at output sample " << firstDiffer;
        const int16_t* line = AudioPtr<int16_t>(c.Fx()->delayBase);
        // The line also shows differences in saves that no output has read yet.
        EXPECT_EQ(std::vector<int16_t>(line, line + t.length), model.Line());
        // The model counts samples, the effect bytes.
        EXPECT_EQ(c.Fx()->input, c.Fx()->delayBase + uint32_t(2 * model.Input()));
        // The echoes are heard long after the burst.
        EXPECT_GT(heard, 1000);
    }
}

}  // namespace
