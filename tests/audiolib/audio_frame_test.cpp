// The audio frame: players called at their sample times, then the list
// written in sub-frames of at most 160 samples.
#include <gtest/gtest.h>

#include <vector>

#include "tests/audiolib/synth_rig.h"

namespace {

using zp2test::FilterSpy;
using zp2test::SynthRig;
using zp2test::W;

// A player record: the node, then what the test wants it to do.
struct TestPlayer {
    // Must stay the first member: Handler casts the pointer it is called with to the whole record,
    // and the BuiltChain player never sets clientData, so that pointer is the node's own address.
    PlayerNode node;
    int32_t answer;  // microseconds to its next call
    int id;
    SynthVoice* voice;  // allocated and freed at once when set
    uint32_t took;      // the physical voice it had
};

// What Handler saw at one call. pullsBefore is 0 when the call came before the frame's first
// sub-frame was pulled.
struct Call {
    int id;
    int32_t samplesLeft;
    int32_t paramSamples;
    size_t pullsBefore;
};
std::vector<Call> sCalls;
FilterSpy* sOutput = nullptr;
std::vector<size_t> sReleasedDuringCall;

// Reaches the synthesizer through alGlobals because the player is its one argument. The answer
// sets when the player is due next: 1,000,000 is one second, 22,050 samples here.
int32_t Handler(void* player) {
    auto* p = static_cast<TestPlayer*>(player);
    Synth* synth = &AudioPtr<SynthGlobals>(alGlobals)->drvr;
    // sOutput is null in the BuiltChain test, which has no spy.
    sCalls.push_back({p->id, p->node.samplesLeft, synth->paramSamples, sOutput ? sOutput->pulls.size() : 0});
    if (p->voice) {
        VoiceConfig config{5, 0, 0};
        alSynAllocVoice(synth, p->voice, &config);
        // Read before the free, while the voice still holds its physical voice.
        p->took = p->voice->pvoice;
        alSynFreeVoice(synth, p->voice);
        sReleasedDuringCall.push_back(SynthRig::List(synth->releasedVoices).size());
    }
    return p->answer;
}

struct FrameTest : ::testing::Test {
    SynthRig rig{4, 16};
    // Built from rig.arena, so it has to be declared after rig.
    FilterSpy output{rig.arena};
    // One command before the list, so a pull can look behind it.
    AudioCommand* space = rig.arena.New<AudioCommand>(64);
    AudioCommand* list = space + 1;
    int16_t* buffer = rig.arena.New<int16_t>(2 * 368);

    // Puts the spy in place of the synthesizer's output filter. The logs are file-level and
    // outlive a fixture, hence the clearing.
    FrameTest() {
        rig.synth->outputFilter = output.Word();
        sCalls.clear();
        sReleasedDuringCall.clear();
        sOutput = &output;
        // A command nobody wrote keeps this pattern, which shows where the writing stopped.
        for (int i = 0; i < 64; ++i) space[i] = {0xABABABAB, 0xCDCDCDCD};
    }
    // The spy dies with the fixture, and Handler would read through the stale pointer in a later
    // test.
    ~FrameTest() override { sOutput = nullptr; }

    // alSynAddPlayer makes the player due at the current sample time and puts it at the head of
    // the list, so dueIn is added afterwards. The unsigned sum may wrap past 0x7FFFFFFF.
    TestPlayer* AddPlayer(int id, int32_t answer, int32_t dueIn = 0) {
        auto* p = rig.arena.New<TestPlayer>();
        p->node.clientData = W(p);
        p->node.handler = AudioRoutineWord(Handler);
        p->id = id;
        p->answer = answer;
        alSynAddPlayer(rig.synth, &p->node);
        p->node.samplesLeft = int32_t(uint32_t(p->node.samplesLeft) + uint32_t(dueIn));
        return p;
    }
};

// 368 splits into 160 + 160 + 48, and each sub-frame adds a segment and the spy's command, hence
// 6. The third starts at sample 1,320 and at byte 1,280 of the buffer, since 160 stereo samples
// take 640 bytes.
TEST_F(FrameTest, A368SampleFrameIsThreeSubFramesEachLedByASegment) {
    rig.synth->curSamples = 1000;
    AddPlayer(1, 1000000);
    int32_t count = -1;
    AudioCommand* end = alAudioFrame(list, &count, buffer, 368);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(end, list + 6);
    EXPECT_FALSE(Zp2AudioListStopped());
    EXPECT_EQ(rig.synth->curSamples, 1368);
    const int32_t counts[] = {160, 160, 48};
    ASSERT_EQ(output.pulls.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto& pull = output.pulls[size_t(k)];
        EXPECT_EQ(pull.count, counts[k]);
        EXPECT_EQ(pull.sampleOffset, 1000 + 160 * k);
        EXPECT_EQ(pull.output, W(buffer) + 640u * uint32_t(k));
        EXPECT_EQ(pull.out, 0);
        EXPECT_TRUE(pull.afterSegment);
        EXPECT_EQ(list[2 * k].w0, 0x07000000u);
        EXPECT_EQ(list[2 * k].w1, 0u);
        EXPECT_EQ(list[2 * k + 1].w0, 0xEE000000u | uint32_t(counts[k]));
    }
    EXPECT_EQ(list[6].w0, 0xABABABABu);
}

// With no player in the list there is no pull either, and the sample time stands still.
TEST_F(FrameTest, WithoutAPlayerNothingIsWritten) {
    int32_t count = -1;
    EXPECT_EQ(alAudioFrame(list, &count, buffer, 368), list);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(output.pulls.empty());
    EXPECT_EQ(list[0].w0, 0xABABABABu);
    EXPECT_EQ(rig.synth->curSamples, 0);
}

// Five commands fit, so the third segment at list[4] is the last one written and the spy's third
// command is dropped. The pulls and the sample time go on as in a whole frame.
TEST_F(FrameTest, AListEndStopsTheWritingButNotThePulls) {
    AddPlayer(1, 1000000);
    Zp2AudioListEnd(list + 5);  // 40 bytes
    int32_t count = -1;
    EXPECT_EQ(alAudioFrame(list, &count, buffer, 368), list + 5);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(Zp2AudioListStopped());
    EXPECT_EQ(output.pulls.size(), 3u);
    EXPECT_EQ(list[4].w0, 0x07000000u);
    EXPECT_EQ(list[5].w0, 0xABABABABu);
    EXPECT_EQ(rig.synth->curSamples, 368);

    // Without the end the next frame is written whole again.
    Zp2AudioListEnd(nullptr);
    EXPECT_EQ(alAudioFrame(list, &count, buffer, 368), list + 6);
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(Zp2AudioListStopped());
}

// The end is one past the last usable command, so six commands exactly fill the list.
TEST_F(FrameTest, AnEndThatFitsTheFrameIsNotAStop) {
    AddPlayer(1, 1000000);
    Zp2AudioListEnd(list + 6);
    int32_t count = -1;
    EXPECT_EQ(alAudioFrame(list, &count, buffer, 368), list + 6);
    EXPECT_FALSE(Zp2AudioListStopped());
}

// From 5,000 the player is due at 5,020 and paramSamples is 5,008, the multiple of 16 below. From
// 0x7FFFFFF0 the due time wraps to a negative number, so a plain signed comparison of times would
// miss it.
TEST_F(FrameTest, APlayerDueWithinTheFrameRunsFirstAtItsAlignedTime) {
    // From the start, later on, and across the wrap of the sample time.
    const int32_t starts[] = {0, 5000, 0x7FFFFFF0};
    for (int32_t start : starts) {
        SCOPED_TRACE(start);
        sCalls.clear();
        output.pulls.clear();
        rig.synth->curSamples = start;
        // Drops the players of the round before.
        rig.synth->head = 0;
        TestPlayer* p = AddPlayer(1, 1000000, 20);
        TestPlayer* late = AddPlayer(2, 1000000, 368);  // just after the frame
        int32_t count = 0;
        alAudioFrame(list, &count, buffer, 368);
        const int32_t due = int32_t(uint32_t(start) + 20);
        ASSERT_EQ(sCalls.size(), 1u);
        EXPECT_EQ(sCalls[0].id, 1);
        EXPECT_EQ(sCalls[0].samplesLeft, due);
        EXPECT_EQ(sCalls[0].paramSamples, due & ~15);
        EXPECT_EQ(sCalls[0].pullsBefore, 0u);
        EXPECT_EQ(output.pulls[0].sampleOffset, start);
        // 1 s later: 22,050 samples, not rounded to 16.
        EXPECT_EQ(p->node.samplesLeft, int32_t(uint32_t(due) + 22050));
        // late is the next one due, so paramSamples already stands at its time: in the second
        // round 5,368 becomes 5,360.
        EXPECT_EQ(rig.synth->paramSamples, late->node.samplesLeft & ~15);
    }
}

// 22,050 x 0.016 s is 352.8 samples, which becomes 353. That is still inside the 368, so the
// handler runs twice in one frame; the call at 706 falls outside it.
TEST_F(FrameTest, AHandlerAnswering16msIsCalledAgain353SamplesLater) {
    TestPlayer* p = AddPlayer(1, 16000);
    int32_t count = 0;
    alAudioFrame(list, &count, buffer, 368);
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].samplesLeft, 0);
    EXPECT_EQ(sCalls[1].samplesLeft, 353);
    EXPECT_EQ(sCalls[1].paramSamples, 352);
    EXPECT_EQ(p->node.samplesLeft, 706);
    EXPECT_EQ(rig.synth->paramSamples, 704);  // the next call's time, for changes made between frames
}

// New players go to the head, so the list reads 4, 3, 2, 1. Players 3 and 2 are both due at 0 and
// keep that order; player 1 follows at 100, rounded down to 96.
TEST_F(FrameTest, PlayersRunInTimeOrderAndTogetherInListOrder) {
    AddPlayer(1, 1000000, 100);
    AddPlayer(2, 1000000);
    AddPlayer(3, 1000000);  // first in the list
    AddPlayer(4, 1000000, 400);  // after the frame
    int32_t count = 0;
    alAudioFrame(list, &count, buffer, 368);
    ASSERT_EQ(sCalls.size(), 3u);
    EXPECT_EQ(sCalls[0].id, 3);
    EXPECT_EQ(sCalls[1].id, 2);
    EXPECT_EQ(sCalls[2].id, 1);
    EXPECT_EQ(sCalls[2].paramSamples, 96);
    EXPECT_EQ(rig.synth->paramSamples, 400);
}

// The counter is global, so the test looks at its change. The due time is the plain 777, not
// rounded to 16.
TEST_F(FrameTest, AddingAPlayerCountsItAndDuesItNow) {
    rig.synth->curSamples = 777;
    int32_t before = gAudioDbgPlayers;
    TestPlayer* a = AddPlayer(1, 0);
    TestPlayer* b = AddPlayer(2, 0);
    EXPECT_EQ(gAudioDbgPlayers, before + 2);
    EXPECT_EQ(a->node.samplesLeft, 777);
    EXPECT_EQ(rig.synth->head, W(b));
    EXPECT_EQ(b->node.next, W(a));
}

// The physical voice waits on the released list until the frame ends, then goes to the front of
// the free list.
TEST_F(FrameTest, VoicesReleasedDuringTheFrameAreFreeAtItsEnd) {
    TestPlayer* p = AddPlayer(1, 1000000);
    p->voice = rig.arena.New<SynthVoice>();
    int32_t count = 0;
    alAudioFrame(list, &count, buffer, 368);
    ASSERT_EQ(sReleasedDuringCall.size(), 1u);
    EXPECT_EQ(sReleasedDuringCall[0], 1u);
    EXPECT_TRUE(rig.Released().empty());
    EXPECT_TRUE(rig.Allocated().empty());
    ASSERT_EQ(rig.Free().size(), 4u);
    EXPECT_EQ(W(rig.Free()[0]), p->took);
}

}  // namespace

namespace {

// Runs the rig's own filters without the spy; 200 samples make sub-frames of 160 and 40.
TEST(BuiltChain, EachSubFrameIsSavedAfterItsSegmentAndTheOutputMovesOn) {
    for (uint8_t fxType : {uint8_t(0), uint8_t(6)}) {
        SCOPED_TRACE(int(fxType));
        SynthRig rig(3, 8, fxType);
        auto* list = rig.arena.New<AudioCommand>(512);
        auto* buffer = rig.arena.New<int16_t>(2 * 200);
        auto* p = rig.arena.New<TestPlayer>();
        p->node.handler = AudioRoutineWord(Handler);
        p->answer = 1000000;
        alSynAddPlayer(rig.synth, &p->node);
        int32_t count = 0;
        AudioCommand* end = alAudioFrame(list, &count, buffer, 200);
        ASSERT_EQ(end, list + count);
        std::vector<uint32_t> saves;
        int segments = 0;
        for (AudioCommand* c = list; c < end; ++c) {
            if (c->w0 == 0x07000000u) ++segments;
            // The reverb saves to its delay line too, so a save counts as the output's when the
            // next segment follows it directly. The last save has no segment after it and is
            // checked through end[-1].
            if ((c->w0 >> 24) == kAudioSaveBuffer && c + 1 < end && (c[1].w0 >> 24) == kAudioSegment) saves.push_back(c->w1);
        }
        EXPECT_EQ(list[0].w0, 0x07000000u);
        EXPECT_EQ(segments, 2);
        EXPECT_EQ(saves, std::vector<uint32_t>{W(buffer)});
        EXPECT_EQ(end[-1].w1, W(buffer) + 640u);
        EXPECT_EQ(AudioPtr<SaveFilter>(rig.synth->outputFilter)->output, W(buffer) + 640u);
    }
}

// No frame is run, so the three updates stay queued in the mixer, linked by 32-bit addresses with
// 0 as the end.
TEST(BuiltChain, TheEnvelopeMixerKeepsItsUpdatesInArrivalOrder) {
    SynthRig rig(1, 8);
    auto* v = rig.arena.New<SynthVoice>();
    VoiceConfig config{1, 0, 0};
    ASSERT_EQ(alSynAllocVoice(rig.synth, v, &config), 1);
    alSynStartVoice(rig.synth, v, 1);
    alSynSetPan(rig.synth, v, 2);
    alSynStopVoice(rig.synth, v);
    EnvMixer& mixer = AudioPtr<PhysicalVoice>(v->pvoice)->envmixer;
    std::vector<int16_t> types;
    for (uint32_t at = mixer.updateHead; at; at = AudioPtr<UpdateRecord>(at)->next)
        types.push_back(AudioPtr<UpdateRecord>(at)->type);
    EXPECT_EQ(types, (std::vector<int16_t>{kUpdateStart, kUpdatePan, kUpdateStop}));
    EXPECT_EQ(AudioPtr<UpdateRecord>(mixer.updateTail)->type, kUpdateStop);
}

}  // namespace
