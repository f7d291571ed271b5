// The Quill Warp on the bike: no discard once the entry portal is open, the
// second press marking the lap (or clearing the mark), the stowing pause, the
// rings' turn and the parts and glows drawn as the code and state allow.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/holder_rig.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Drives one weapon holder and racer slot 0 through the holder's update and draw functions, then
// checks the fields, the recorded sound calls and the display-list commands they leave. Hold puts
// both sides into a chosen code and state, a test then overrides single fields, and Update runs
// one step. Tests that loop over cases call SetUp again, so each case starts with a newly built
// holder and an empty call record.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kModel = 0x1000;
constexpr u32 kData = 0x200000;

class QuillHolder : public ::testing::Test {
protected:
    void SetUp() override {
        holder_ = zp2test::HolderRig(TestWord(kModel), TestWord(kData));
        ASSERT_NE(holder_, 0u);
        zp2test::ClearWatchedCalls();
    }

    // Writes the code to the holder and the racer alike, and zeroes the per-code fields so nothing
    // carries over from an earlier code. Tests that change H().code afterwards leave the racer's
    // heldCode as set here.
    void Hold(s32 code, s32 state) {
        WeaponHolder& h = H();
        h.code = code;
        h.state = state;
        std::memset(h.codeFields, 0, sizeof h.codeFields);
        Racer().heldCode = code;
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    void Update() {
        func_80119FDC(holder_, 0);
    }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

TEST_F(QuillHolder, AfterTheFirstPressTheDiscardButtonNoLongerThrowsItAway) {
    for (const bool pressed : {false, true}) {
        SCOPED_TRACE(pressed);
        SetUp();
        Hold(WEAPON_QUILL_WARP, HOLDER_READY);
        if (pressed) {
            Racer().fireRequest = 1;
            Update();
            EXPECT_EQ(H().code, WEAPON_WARP_USED);
            EXPECT_EQ(Racer().fireRequest, 0);
            EXPECT_EQ(Racer().weaponLock, 15);
        }
        // The same request goes in for both cases, so only the code decides: the unused warp
        // starts discarding, the used one stays ready.
        H().discardRequest = 1;
        Update();
        EXPECT_EQ(H().state, pressed ? HOLDER_READY : HOLDER_DISCARDING);
    }
}

TEST_F(QuillHolder, TheSecondPressMarksTheLapOrClearsTheMarkThenStowsAfter30Frames) {
    struct Case {
        s32 mark, after;
    };
    // -1 stands for no mark, so the press stores the lap progress 0x23456. The case with 0 shows
    // that zero counts as a mark and is cleared too.
    for (const Case c : {Case{-1, 0x23456}, Case{0x10000, -1}, Case{0, -1}}) {
        SCOPED_TRACE(c.mark);
        SetUp();
        Hold(WEAPON_QUILL_WARP, HOLDER_READY);
        H().code = WEAPON_WARP_USED;
        Racer().warpMark = c.mark;
        Racer().tracker.lapProgress = 0x23456;
        Racer().fireRequest = 1;
        Update();
        EXPECT_EQ(Racer().warpMark, c.after);
        EXPECT_EQ(H().state, HOLDER_STOWING);
        // The update that took the press is not counted: 29 more keep it stowing and the 30th
        // drops it.
        for (s32 f = 1; f < 30; ++f) {
            Update();
            ASSERT_EQ(H().state, HOLDER_STOWING) << f;
        }
        Update();
        EXPECT_EQ(H().state, HOLDER_DROPPING);
    }
}

TEST_F(QuillHolder, TakeUpMakesItReadyAndTheRingsTurnFourAndTwoDegreesATick) {
    D_8017CC58 = 3;
    Hold(WEAPON_QUILL_WARP, HOLDER_TAKING_UP);
    // Three ticks short of 0x8000 at 384 a tick, so a single update completes the take-up.
    H().phase = 0x8000 - 384 * 3;
    // A press pending during the take-up must be cleared without firing; the code stays unused.
    Racer().fireRequest = 1;
    Racer().view = 0x40;
    Update();
    EXPECT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(Racer().heldCode, WEAPON_QUILL_WARP);
    EXPECT_EQ(Racer().usesLeft, D_8014D5B8[2 * 15 + 1]);
    EXPECT_EQ(Racer().fireRequest, 0);
    const auto speech = WatchedCalls("func_8005CFE0");
    ASSERT_EQ(speech.size(), 1u);
    EXPECT_EQ(s32(speech[0].args[0]), 118);
    EXPECT_FLOAT_EQ(H().quill.a, 12.0f);
    EXPECT_FLOAT_EQ(H().quill.b, 6.0f);
    for (const s32 state : {HOLDER_READY, HOLDER_STOWING, HOLDER_DISCARDING}) {
        H().state = state;
        H().phase = 0x7000;
        // The angles run on from state to state, so each check compares the gain: 3 ticks x 4 = 12
        // and 3 x 2 = 6.
        const f32 a = H().quill.a, b = H().quill.b;
        Update();
        EXPECT_FLOAT_EQ(H().quill.a - a, 12.0f) << state;
        EXPECT_FLOAT_EQ(H().quill.b - b, 6.0f) << state;
    }
}

TEST_F(QuillHolder, DrawsItsRingsAndGlowsAsTheCodeAndStateAllow) {
    struct Case {
        const char* name;
        s32 code, state;
        std::vector<u32> lists;
        std::vector<u32> colours;
    };
    const u32 y = 0xFFFF00, m = 0xFF00FF;
    const Case cases[] = {
        {"unused", 15, HOLDER_READY, {0, 2, 1}, {y, y, m, m}},
        {"used once", 16, HOLDER_READY, {0, 2}, {y, y}},
        {"stowing", 16, HOLDER_STOWING, {0}, {}},
        {"thrown off", 16, HOLDER_DROPPING, {0}, {}},
        {"discarded", 15, HOLDER_DISCARDING, {0, 2, 1}, {y, y, m, m}},
    };
    static u32 model[8];
    // The low byte of each list address is its index, which lets the reader below tell the model's
    // parts apart.
    for (u32 n = 0; n < 8; ++n) model[n] = 0x06000C00u + n;
    D_8017CA50[12] = GameWord(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Hold(WEAPON_QUILL_WARP, c.state);
        H().code = c.code;
        const u32 mainList = TestWord(0x280000);
        D_80173CC0 = mainList;
        D_8017C7F0 = TestWord(0x300000);
        D_8017C118 = 0;
        static ViewRecord view;
        std::memset(&view, 0, sizeof view);
        func_8011A400(GameWord(&view), holder_, 0);
        std::vector<u32> lists, colours;
        const auto take = [&](u32 w0, u32 w1) {
            // Calls to lists outside the model are skipped, as are white primitive colours; the
            // shift by 8 drops the alpha.
            if (w0 == 0xDE000000u && (w1 >> 8) == 0x06000Cu) lists.push_back(w1 & 0xFF);
            if (w0 == 0xFA000000u && (w1 >> 8) != 0xFFFFFFu) colours.push_back(w1 >> 8);
        };
        // For these two states only the holder's own list is read. Otherwise the main list comes
        // first, and the expected order depends on that.
        const bool deferred = c.state == HOLDER_DROPPING || c.state == HOLDER_DISCARDING;
        if (!deferred)
            for (const auto& cmd : zp2test::AppendedCommands(mainList)) take(cmd.w0, cmd.w1);
        // Commands are 8 bytes each; the walk stops at the end-list command, or after 128 if there
        // is none.
        for (u32 at = H().h.displayList, n = 0; n < 128; ++n, at += 8) {
            if (GameLoad32(at) == 0xDF000000u) break;
            take(GameLoad32(at), GameLoad32(at + 4));
        }
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(colours, c.colours);
    }
}

}  // namespace
