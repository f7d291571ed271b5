// Plain, record and replay runs: what a recording holds, what a replay runs,
// the two slots, the depth record, and the graphics debugger's break points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/depth_record.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/renderer/interpreter/interpreter_fixture.h"
#include "tests/support/display_lists.h"

namespace {

using Fast::F3DGfx;
using Fast::sZp2RecordedSlot;
using zp2test::DisplayList;
using zp2test::FrameRig;
using zp2test::kHostOrder;
using zp2test::Placed;
using zp2test::RowSpy;
using Tags = std::vector<uint32_t>;
using Words = std::vector<std::pair<uint32_t, uint32_t>>;

// kA holds the calling list and kB the one it calls; kC is for lists that stand alone.
constexpr uint32_t kA = 0x80400000, kB = 0x80401000, kC = 0x80402000;

DisplayList List() { return DisplayList(kHostOrder); }
// A no-op with the tag in its second word draws nothing, but the spy on opcode 0 sees it, so the
// tags show which commands ran and in what order.
DisplayList& Tag(DisplayList& l, uint32_t tag) { return l.Noop(0, 0, tag); }

// A command of three words, as a texture rectangle with its two halves is.
bool ThreeWords(F3DGfx** cmd) {
    *cmd += 2;
    // False lets the run go on, here with the command behind the two halves just skipped.
    return false;
}

// The commands of a host-order list.
Words Commands(const DisplayList& l) {
    Words out;
    const std::vector<uint8_t>& b = l.bytes();
    // Whole commands of 8 bytes only; a shorter rest at the end is left out.
    for (size_t i = 0; i + 8 <= b.size(); i += 8) {
        uint32_t w[2];
        std::memcpy(w, b.data() + i, 8);
        out.emplace_back(w[0], w[1]);
    }
    return out;
}

Words Recorded(int slot) {
    Words out;
    for (const F3DGfx& c : sZp2RecordedSlot[slot]) out.emplace_back(c.w0, c.w1);
    return out;
}

class RunModes : public ::testing::Test {
protected:
    // The slots and the handler table are global, so each test empties both slots and swaps only
    // the handler of the 0xE4 row. The whole row is saved for TearDown to put back.
    void SetUp() override {
        sZp2RecordedSlot[0].clear();
        sZp2RecordedSlot[1].clear();
        savedRect_ = Fast::rdpHandlers[0xE4];
        Fast::rdpHandlers[0xE4].handler = ThreeWords;
    }
    void TearDown() override { Fast::rdpHandlers[0xE4] = savedRect_; }

    // a: tag 1, a three-word command, a call of b, tag 4; b: tag 2, a fill
    // rectangle drawn through the back end, tag 3.
    uint32_t Frame() {
        DisplayList b = List();
        // The colour image is not the depth image: a colour fill, not a depth clear.
        Tag(b, 2).SetScissor(0, 0, 0, 320 << 2, 240 << 2).SetCImg(0, 2, 320, 0x80500000u).SetZImg(0x80600000u);
        b.RdpSetOtherMode(3u << 20, 0).SetFillColor(0xF801F801u).FillRect(0, 0, 40 << 2, 30 << 2);
        Tag(b, 3);
        // Taken before End() appends its command, because a recording is expected to hold b's
        // commands without the end.
        called_ = Commands(b);
        b.End().Place(kB);
        DisplayList a = List();
        // 0xE1 and 0xF1 carry the second and third words of the 0xE4 command. A recording that
        // kept only the first word would lose 0x22 and 0x33.
        Tag(a, 1).Cmd(0xE4000000u, 0x11).Cmd(0xE1000000u, 0x22).Cmd(0xF1000000u, 0x33).Dl(kB);
        return Tag(a, 4).End().Place(kA).Host();
    }

    FrameRig rig;
    RowSpy tags{Fast::f3dex2Handlers, 0x00};
    Words called_;  // b without its end
    Fast::GfxOpcodeEntry savedRect_{};
};

TEST_F(RunModes, RecordRunDrawsNothingAndKeepsTheFlatCommandsWithoutListStructure) {
    // Cleared beforehand, so that finding both flags true afterwards shows that the record run set
    // them.
    rig.in.mRdp.mState.textures_changed[0] = rig.in.mRdp.mState.textures_changed[1] = false;
    const auto calls = rig.Frame(Frame(), 1);
    EXPECT_EQ(calls, std::vector<std::string>{}) << "nothing is drawn, cleared or presented";
    EXPECT_EQ(RowSpy::Tags(), (Tags{1, 2, 3, 4}));
    // The called list appears in place between the third word and tag 4; neither the call itself
    // nor either end of list is kept.
    Words want{{0, 1}, {0xE4000000u, 0x11}, {0xE1000000u, 0x22}, {0xF1000000u, 0x33}};
    want.insert(want.end(), called_.begin(), called_.end());
    want.emplace_back(0, 4);
    EXPECT_EQ(Recorded(0), want);
    EXPECT_TRUE(rig.in.mRdp.mState.textures_changed[0]);
    EXPECT_TRUE(rig.in.mRdp.mState.textures_changed[1]);
}

TEST_F(RunModes, RecordRunDrawsLikeAPlainOneUnderRecFull) {
    const uint32_t frame = Frame();
    const auto plain = FrameRig().Frame(frame, 0);
    // A global switch, so it is put back right after the one run that needs it.
    Fast::sZp2RecFull = true;
    const auto recorded = FrameRig().Frame(frame, 1);
    Fast::sZp2RecFull = false;
    EXPECT_EQ(recorded, plain);
    // Four entries for tag 1 and the three words, then b's commands, then one for tag 4.
    EXPECT_EQ(sZp2RecordedSlot[0].size(), 4 + called_.size() + 1) << "and it still records";
}

TEST_F(RunModes, ReplayRunsTheRecordingAsThePlainRunRanTheList) {
    const uint32_t frame = Frame();
    // Each run on a fresh interpreter and back end, so that neither skips state the other set.
    const auto plain = FrameRig().Frame(frame, 0);
    // Copied now, because the spy's list is shared by all runs and the record run below adds its
    // own tags to it.
    const Tags plainTags = RowSpy::Tags();
    FrameRig replaying;
    replaying.Frame(frame, 1);
    // The list in memory changes: the replay must not read it.
    DisplayList other = List();
    Tag(other, 99).End().Place(kA);
    RowSpy::Calls().clear();
    const auto replay = replaying.Frame(frame, 2);
    // Two runs that drew nothing would also compare equal, so the plain run has to contain a draw.
    EXPECT_NE(std::find_if(plain.begin(), plain.end(), [](const std::string& l) { return l.rfind("DrawTriangles", 0) == 0; }),
              plain.end())
        << "the rectangle is drawn";
    EXPECT_EQ(replay, plain);
    EXPECT_EQ(RowSpy::Tags(), plainTags);
}

TEST_F(RunModes, ReplayEndsARecordingWithExactlyOneEndOfList) {
    // A recording made by hand, with one tag and no end of list.
    sZp2RecordedSlot[0] = {{0, 7}};
    // The list address can be 0, since a slot with commands in it is run instead of the list.
    rig.Frame(0u, 2);
    EXPECT_EQ(RowSpy::Tags(), (Tags{7}));
    // The end is appended to the stored recording itself, which is why the second replay finds it
    // there and must not add another.
    EXPECT_EQ(Recorded(0), (Words{{0, 7}, {0xDF000000u, 0}}));
    rig.Frame(0u, 2);
    EXPECT_EQ(Recorded(0), (Words{{0, 7}, {0xDF000000u, 0}})) << "one that has its end gets none";
}

TEST_F(RunModes, ReplayOfAnEmptySlotRunsTheGivenList) {
    // Mode 2 on slot 1, which SetUp emptied. The given list runs as in a plain run, and the slot
    // is still empty afterwards.
    rig.Frame(Frame(), 2, 1);
    EXPECT_EQ(RowSpy::Tags(), (Tags{1, 2, 3, 4}));
    EXPECT_TRUE(sZp2RecordedSlot[1].empty());
}

TEST_F(RunModes, TheTwoSlotsStayApart) {
    DisplayList x = List();
    const uint32_t first = Tag(x, 10).End().Place(kB).Host();
    DisplayList y = List();
    const uint32_t second = Tag(y, 20).End().Place(kC).Host();
    rig.Frame(first, 1, 0);
    rig.Frame(second, 1, 1);
    RowSpy::Calls().clear();
    rig.Frame(0u, 2, 0);
    rig.Frame(0u, 2, 1);
    // Slot 0 is replayed again after slot 1, which shows that a replay neither uses up its
    // recording nor disturbs the other one.
    rig.Frame(0u, 2, 0);
    EXPECT_EQ(RowSpy::Tags(), (Tags{10, 20, 10}));
}

TEST_F(RunModes, OnlyReplaysKeepTheDepthRecord) {
    DisplayList l = List();
    const uint32_t frame = Tag(l, 1).End().Place(kC).Host();
    struct Case {
        int mode;
        bool kept;
    };
    // The replay goes first, while slot 0 is still empty and the given list is what runs; the mode
    // 1 case would fill the slot.
    for (const Case c : {Case{2, true}, Case{0, false}, Case{1, false}}) {
        // One blank entry serves as a marker. The list has neither triangles nor depth clears, so
        // the size afterwards tells only whether the run kept the record or emptied it.
        Fast::sZp2Depth.assign(1, Fast::Zp2DepthTri{});
        rig.Frame(frame, c.mode);
        EXPECT_EQ(Fast::sZp2Depth.size(), c.kept ? 1u : 0u) << "mode " << c.mode;
    }
}

// A replay answers with the record run's depth record: its depth clears are
// not added again behind the recorded triangles.
TEST_F(RunModes, AReplayAddsNothingToTheDepthRecordItKeeps) {
    DisplayList l = List();
    const uint32_t depthImage = 0x80300000;
    // Colour image and depth image are the same address, which makes the fill a depth clear. The
    // rectangle is in quarter pixels, so 40 to 200 covers 10 to 50 and contains the point (20.5,
    // 20.5) asked for below.
    const uint32_t frame = l.SetZImg(depthImage)
                               .SetCImg(0, 2, 320, depthImage)
                               .SetFillColor(0xFFFCFFFC)
                               .FillRect(40, 40, 200, 200)
                               .End()
                               .Place(kC)
                               .Host();
    rig.Frame(frame, 1);
    ASSERT_EQ(Fast::sZp2Depth.size(), 1u) << "the record run notes its clear";
    Fast::sZp2Depth.push_back(Fast::sZp2Depth[0]);
    Fast::sZp2Depth[1].kind = Fast::kZp2DepthFullClear;
    Fast::sZp2Depth[1].z[0] = 0.25f;  // as a nearer recorded triangle would answer
    // Two replays, because an added clear would make the record grow with each one: the size would
    // pass 2 and the far value would hide 0.25.
    for (int replay = 0; replay < 2; ++replay) {
        rig.Frame(frame, 2);
        EXPECT_EQ(Fast::sZp2Depth.size(), 2u) << "replay " << replay;
        EXPECT_EQ(Fast::Zp2DepthAt(20.5f, 20.5f), 0.25f) << "replay " << replay;
    }
}

TEST_F(RunModes, RecordRunEmptiesItsSlotsCopiesAndReplaysStartTheirCursorsAtZero) {
    // Each store of slot 1 starts filled, so an empty one afterwards was emptied by the run. Slot
    // 0 gets four entries to show that it is not touched.
    Fast::sZp2VtxPoolSlot[1].resize(3);
    Fast::sZp2MtxCopiesSlot[1].resize(2);
    Fast::sZp2VtxLoadsSlot[1].resize(1);
    Fast::sZp2VtxPoolSlot[0].resize(4);
    // Any value but zero would do. The frame loads no vertices or matrices, so once reset the
    // cursors stay at zero.
    Fast::sZp2VtxNext = Fast::sZp2MtxNext = 9;
    rig.Frame(Frame(), 1, 1);
    EXPECT_TRUE(Fast::sZp2VtxPoolSlot[1].empty());
    EXPECT_TRUE(Fast::sZp2MtxCopiesSlot[1].empty());
    EXPECT_TRUE(Fast::sZp2VtxLoadsSlot[1].empty());
    EXPECT_EQ(Fast::sZp2VtxPoolSlot[0].size(), 4u) << "the other slot is left alone";
    EXPECT_EQ(Fast::sZp2VtxNext, 0u);
    EXPECT_EQ(Fast::sZp2MtxNext, 0u);
}

TEST_F(RunModes, ABreakPointEndsTheRunBeforeItsCommand) {
    const uint32_t frame = Frame();
    auto debugger = std::make_shared<Fast::GfxDebugger>();
    rig.in.SetGfxDebugger(debugger);
    // Tag 3 in b, reached through the call at a + 32.
    auto* a = reinterpret_cast<F3DGfx*>(uintptr_t(frame));
    auto* b = reinterpret_cast<F3DGfx*>(zp2_n64_to_pc(kB));
    // The path names a command for each list level. a + 4 is the call, behind tag 1 and the three
    // words; b + 1 is the command right behind tag 2, so tag 2 still runs and tag 3 does not.
    debugger->SetBreakPoint({a + 4, b + 1});
    rig.Frame(frame);
    EXPECT_EQ(RowSpy::Tags(), (Tags{1, 2, 3, 4})) << "not debugging: no break";
    debugger->SetDebugging(true);
    RowSpy::Calls().clear();
    rig.Frame(frame);
    EXPECT_EQ(RowSpy::Tags(), (Tags{1, 2}));
    // The break happens inside the called list, so both levels have to be taken off the stack.
    EXPECT_TRUE(Fast::g_exec_stack.empty());
}

}  // namespace
