// The resampler: the samples it asks its source for, what it sends the
// executor, and the fraction it carries from frame to frame.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "tests/audiolib/filter_rig.h"
#include "tests/audiolib/synth_rig.h"

namespace {

using zp2test::FilterRig;
using zp2test::FilterSpy;
using zp2test::Hex;

// A source that hands its samples out from further on, as a load filter does.
struct MovingSource {
    // The header comes first, so the filter address the library passes back is also the address of
    // the whole struct, which the cast in MovingPull relies on.
    FilterHeader header;
    int16_t by;
    int32_t pulled;
};
// It adds no commands and returns the list unchanged, so whatever a test finds in the list came
// from the resampler itself. The output address goes up by a number of bytes, not samples.
AudioCommand* MovingPull(void* filter, int16_t* out, int32_t count, int32_t, AudioCommand* list) {
    auto* s = static_cast<MovingSource*>(filter);
    s->pulled += count;
    *out = int16_t(*out + s->by);
    return list;
}
int32_t NoParam(void*, int32_t, uint32_t) { return 0; }

struct ResamplerTest : ::testing::Test {
    FilterRig rig;
    FilterSpy source{rig.arena};
    AudioCommand* space = rig.arena.New<AudioCommand>(64);

    // The spy becomes the source before each test body, so the resampler's pulls and the
    // parameters it passes on are recorded from the start.
    ResamplerTest() { Zp2Param(AudioWord(rig.resampler), kFilterSetSource, source.Word()); }
    // Parameters travel as 32-bit words, so the ratio is sent as the bit pattern of the float, not
    // as a converted number.
    void SetRatio(float ratio) { alResampleParam(rig.resampler, kFilterSetPitch, std::bit_cast<uint32_t>(ratio)); }
    // The list is decoded from the pointer the pull returns, so an empty result means that no
    // command was written. The 777 is a sample offset that the source must receive unchanged.
    std::vector<zp2test::NamedAudioCommand> Pull(int32_t count, int16_t out = 0) {
        AudioCommand* list = space + 1;  // the spy looks at the command before
        AudioCommand* end = alResamplePull(rig.resampler, &out, count, 777, list);
        return zp2test::DecodeAudioList(list, size_t(end - list));
    }
};

TEST_F(ResamplerTest, TheRatioIsKeptToWhatThePitchCanSay) {
    struct Case {
        float ratio;
        int32_t count;
        int32_t pulled;
        uint32_t pitch;
        float stored;
        float carry;
    };
    // The pitch is the ratio times 32768, cut to a whole number and held to 65534 at most. 1.99996
    // gives 65534.69 and so 65534, the same as 2.5 gives by the limit. Then 160 samples need
    // 319.990234375 of input: 319 are pulled and the rest stays as the carry.
    const Case cases[] = {
        {2.5f, 160, 319, 65534, 65534.0f / 32768, 319.990234375f - 319},
        {1.99996f, 160, 319, 65534, 65534.0f / 32768, 319.990234375f - 319},
        {0.5f, 160, 80, 0x4000, 0.5f, 0.0f},
        {0.75f, 100, 75, 0x6000, 0.75f, 0.0f},
        {1.0f, 7, 7, 0x8000, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // One rig serves all the cases, so the reset drops the carry of the case before and makes
        // the next pull a first one again.
        alResampleParam(rig.resampler, kFilterReset, 0);
        source.pulls.clear();
        SetRatio(c.ratio);
        auto commands = Pull(c.count, 0x40);
        EXPECT_EQ(rig.resampler->ratio, c.stored);
        EXPECT_EQ(rig.resampler->carry, c.carry);
        ASSERT_EQ(source.pulls.size(), 1u);
        EXPECT_EQ(source.pulls[0].count, c.pulled);
        EXPECT_EQ(source.pulls[0].sampleOffset, 777);
        EXPECT_EQ(source.pulls[0].out, 320) << "the source's output starts at the decoder's buffer";
        ASSERT_EQ(commands.size(), 3u);
        EXPECT_EQ(commands[1].text, "SetBuffer in=0x140 out=0x40 bytes=" + std::to_string(2 * c.count));
        EXPECT_EQ(commands[2].text, "Resample first pitch=" + Hex(c.pitch) + " state=" + Hex(rig.resampler->state));
        EXPECT_EQ(rig.resampler->first, 0);
        commands = Pull(c.count, 0x40);
        EXPECT_EQ(commands[2].flags, "") << "only the first pull starts from zero";
    }
}

TEST_F(ResamplerTest, TheCarryKeepsTheInputPositionExact) {
    // 1.3 times 32768 is 42598.4, kept as 42598, so a frame of 160 needs 207.998046875 input
    // samples. Over 1000 frames that is 207998.046875: the whole part is pulled, 0.046875 is
    // carried. Without the carry each frame would pull 207 and the total would fall 998 short.
    SetRatio(1.3f);
    int64_t total = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        source.pulls.clear();
        Pull(160);
        total += source.pulls.at(0).count;
    }
    EXPECT_EQ(rig.resampler->ratio, 42598.0f / 32768);
    EXPECT_EQ(total, 207998);
    EXPECT_EQ(rig.resampler->carry, 0.046875f);
    alResampleParam(rig.resampler, kFilterReset, 0);
    EXPECT_EQ(rig.resampler->carry, 0.0f);
}

TEST_F(ResamplerTest, AtUnityPitchTheSamplesAreMovedFromWhereTheSourceLeftThem) {
    auto* moving = rig.arena.New<MovingSource>();
    alFilterNew(&moving->header, MovingPull, NoParam, 99);
    // The source's output starts at 0x140 and is moved to 0x146, which the MoveData must use as
    // its start. A fixed start address would take the wrong samples.
    moving->by = 6;
    Zp2Param(AudioWord(rig.resampler), kFilterSetSource, AudioWord(moving));
    SetRatio(1.7f);
    // The ratio set before would ask for 152 samples (90 times 1.69998); at unity pitch the count
    // pulled is the 90 handed out.
    alResampleParam(rig.resampler, kFilterSetUnityPitch, 0);
    AudioCommand* list = space + 1;
    int16_t out = 0x20;
    AudioCommand* end = alResamplePull(rig.resampler, &out, 90, 0, list);
    const auto commands = zp2test::DecodeAudioList(list, size_t(end - list));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].text, "MoveData from=0x146 to=0x20 bytes=180");
    EXPECT_EQ(moving->pulled, 90) << "the ratio does not matter";
    EXPECT_EQ(rig.resampler->carry, 0.0f);
    alResampleParam(rig.resampler, kFilterReset, 0);
    EXPECT_EQ(rig.resampler->unityPitch, 0);
}

TEST_F(ResamplerTest, NothingForNoSamples) {
    SetRatio(1.5f);
    EXPECT_TRUE(Pull(0).empty());
    EXPECT_TRUE(source.pulls.empty());
    EXPECT_EQ(rig.resampler->ratio, 1.5f) << "not even quantised";
}

TEST_F(ResamplerTest, ParametersItKeepsAndThoseItPassesOn) {
    Resampler* r = rig.resampler;
    EXPECT_EQ(r->header.kind, kFilterResample);
    EXPECT_EQ(r->ratio, 1.0f);
    EXPECT_EQ(r->first, 1);
    EXPECT_EQ(r->motion, 0);
    EXPECT_EQ(r->unityPitch, 0);
    // The decoder's ADPCM state and loop state take 32 bytes each from the start of the heap, so
    // this state begins at 64.
    EXPECT_EQ(r->state, rig.heap->base + 64) << "after the decoder's two states";

    alResampleParam(r, kFilterStart, 0);
    EXPECT_EQ(r->motion, 1);
    // Values a new filter does not have, so that the reset is seen to restore them.
    r->first = 0;
    r->carry = 0.25f;
    alResampleParam(r, kFilterSetUnityPitch, 0);
    alResampleParam(r, kFilterReset, 0);
    EXPECT_EQ(r->first, 1);
    EXPECT_EQ(r->motion, 0);
    EXPECT_EQ(r->carry, 0.0f);
    EXPECT_EQ(r->unityPitch, 0);
    alResampleParam(r, kFilterSetWaveTable, 0x1234);
    alResampleParam(r, 16, 0x55);
    std::vector<std::pair<int32_t, uint32_t>> passed;
    for (const auto& p : source.params) passed.emplace_back(p.code, p.value);
    const std::vector<std::pair<int32_t, uint32_t>> want = {
        {kFilterStart, 0}, {kFilterReset, 0}, {kFilterSetWaveTable, 0x1234}, {16, 0x55}};
    EXPECT_EQ(passed, want) << "pitch and unity stay here";
}

}  // namespace
