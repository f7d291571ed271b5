// The filters after the voices, run through the executor: the buses, the
// interleaved save into the output buffer and the reverb's delay line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/audiolib/filter_rig.h"
#include "tests/audiolib/synth_rig.h"

namespace {

using zp2test::AudioList;
using zp2test::DecodeAudioList;
using zp2test::SynthRig;
using zp2test::W;

constexpr int32_t kN = 160;

// One section: input tap, output tap, feedback, feed-forward, gain, chorus
// rate, chorus depth, low-pass cutoff.
struct Section {
    int32_t words[8];
};
struct Table {
    int32_t count;
    int32_t length;
    Section sections[4];
};

Table sOneSection{1, 1000, {{{0, 800, 0x4000, 0, 0x7FFF, 0, 0, 0}}}};

// A source in place of the voices: the samples of its blocks loaded into
// aux left and right on its first pull, nothing after.
struct ImpulseSource {
    FilterHeader header;
    uint32_t left;
    uint32_t right;
    int32_t pulls;
};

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

    explicit Chain(uint8_t fxType, const void* table = &sOneSection) : rig(1, 16, fxType, 64 << 10, static_cast<const int32_t*>(table)) {
        player->handler = AudioRoutineWord(IdleHandler);
        alSynAddPlayer(rig.synth, player);
        alFilterNew(&impulse->header, ImpulsePull, IgnoreParam, 99);
        impulse->left = W(left);
        impulse->right = W(right);
        AudioPtr<uint32_t>(AudioPtr<Bus>(rig.synth->auxBus)->sources)[0] = W(impulse);
    }
    Effect* Fx() const {
        uint32_t source = AudioPtr<uint32_t>(AudioPtr<Bus>(rig.synth->mainBus)->sources)[0];
        return AudioPtr<FilterHeader>(source)->kind == kFilterEffect ? AudioPtr<Effect>(source) : nullptr;
    }
    // Runs frames of 160 samples; the output, left and right interleaved.
    std::vector<int16_t> Run(int frames) {
        std::vector<int16_t> out;
        for (int f = 0; f < frames; ++f) {
            std::memset(buffer, 0x55, 4 * kN);
            int32_t count = 0;
            AudioCommand* end = alAudioFrame(list, &count, buffer, kN);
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
    want.SetBuffer(0, 0, 320).Mix(int16_t(0xDA83), 0x6C0, 0x6C0).Mix(0x5A82, 0x800, 0x6C0);
    want.SetBuffer(0x6C0, 0x6C0, 320).Save(base).Clear(0x800, 320);
    want.SetBuffer(0, 0, 320).Load(base).SetBuffer(320, 320, 320).Load(o);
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

TEST(Buses, AnImpulseEchoesEvery800SamplesAtHalfTheLevelBefore) {
    Chain c(6);
    c.left[0] = 10000;
    std::vector<int16_t> out = c.Run(1);
    // The mono input the delay line kept: 10,000 + (10,000 x -9,597) >> 15.
    EXPECT_EQ(AudioPtr<int16_t>(c.Fx()->delayBase)[0], 7071);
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
    std::vector<std::string> write(at + 1, at + 6);
    AudioList want;
    want.SetBuffer(0x6C0, 0x6C0, 200).Save(base + 1800).SetBuffer(0x6C0 + 200, 0x6C0 + 200, 120).Save(base);
    want.SetBuffer(0x6C0, 0x6C0, 320);
    EXPECT_EQ(write, Texts(want));
    EXPECT_EQ(fx->input, base + 120);
    // 1000 + i, through the mono mix, at the end then the base.
    const int16_t* line = AudioPtr<int16_t>(base);
    EXPECT_EQ(line[900], 1000 - 293);
    EXPECT_EQ(line[59], int16_t(1159 + ((1159 * -9597) >> 15)));
}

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

TEST(Reverb, ParameterNumbersNameASectionsField) {
    static Table two{2, 2000, {{{8, 400, 1, 2, 3, 0, 0, 0}}, {{16, 800, 4, 5, 6, 0, 0, 0x4000}}}};
    Chain c(6, &two);
    Effect* fx = c.Fx();
    DelaySection* s = AudioPtr<DelaySection>(fx->sections);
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
    EXPECT_FLOAT_EQ(s[1].chorusDepth, float(800 - 1232) * float(5000 / 173123.4));
}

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
        y[size_t(n)] = prev * (32767.0 / 32768.0) * (32767.0 / 32768.0);
    }
    int differ = 0;
    for (int n = 0; n < total; ++n) {
        if (std::abs(out[size_t(2 * n)] - y[size_t(n)]) > 4) ++differ;
        EXPECT_EQ(out[size_t(2 * n)], out[size_t(2 * n + 1)]) << n;
    }
    EXPECT_EQ(differ, 0);
    // Samples 800 and 801, then the second echo at 1,600.
    EXPECT_NEAR(out[1600], 3535, 4);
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
        phase += s->chorusIncrement * float(kN);
        if (phase > 2.0f) phase -= 4.0f;
        const float v = std::fabs(phase) - 1.0f;
        const float ratio = 1.0f - std::trunc(v * s->chorusDepth / 800.0f * 32768.0f) / 32768.0f;
        const float f = ratio * float(kN) + carry;
        const int32_t m = int32_t(f);
        carry = f - float(m);
        int64_t read = int64_t(input) - 2 * (800 - offset);
        if (read < int64_t(base)) read += 2400;
        const int32_t back = int32_t((uint32_t(read) - base) / 2) & 3;
        offset += m - kN;
        input += 320;
        if (input > base + 2400) input -= 2400;
        std::vector<zp2test::NamedAudioCommand> named = DecodeAudioList(c.last);
        auto resample = std::find_if(named.begin(), named.end(), [](const auto& n) { return n.name == "Resample"; });
        ASSERT_NE(resample, named.end());
        EXPECT_EQ(c.last[size_t(resample - named.begin())].w0 & 0xFFFF, uint32_t(int32_t(ratio * 32768.0f)));
        EXPECT_EQ((c.last[size_t(resample - named.begin())].w0 >> 16) & 0xFF, frame == 0 ? 1u : 0u);
        const AudioCommand& set = c.last[size_t(resample - named.begin()) - 1];
        EXPECT_EQ(set.w0 & 0xFFFF, uint32_t(640 + 2 * back));
        EXPECT_EQ(s->chorusOffset, offset);
        // The load into 640: the samples the ratio needs, from an 8-byte boundary.
        uint32_t loaded = 0;
        for (size_t k = 0; k + 1 < size_t(resample - named.begin()); ++k)
            if ((c.last[k].w0 >> 24) == kAudioSetBuffer && (c.last[k].w0 & 0xFFFF) >= 640 &&
                (c.last[k].w0 & 0xFFFF) < 0x440 && (c.last[k + 1].w0 >> 24) == kAudioLoadBuffer)
                loaded += c.last[k].w1 & 0xFFFF;
        EXPECT_EQ(loaded, uint32_t(2 * (m + back)));
        EXPECT_EQ(c.Fx()->input, input);
    }
}

}  // namespace
