// The fire button: the gun trigger and its empty click, a new press firing or
// triggering the held item, the Quill Warp's two presses, and the hand-out of
// a new item (refill, Random Weapons, drone award) when nothing is held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "zp2_data.h"

// Calls func_80100A04 directly on hand-built records and checks what one frame of buttons does to
// a racer. SetUp lays down a racer that can act with nothing in its way, a test changes the few
// fields it is about, and Use passes this frame's and the previous frame's buttons. Results are
// read back from the racer, gun and holder records and from the recorded calls to the fakes. All
// of this state is global, so the table-driven tests call SetUp again for each row, before setting
// the row's own values.
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_800732D8, (u32 racer, s32 length, s32 period), (racer, length, period))
ZP2_FAKE(void, func_80126E14, (u32 racer), (racer))
ZP2_FAKE(void, func_8012BFA8, (u32 racer), (racer))
ZP2_FAKE(void, func_8013D2B8, (), ())

namespace {
// Set by a test before the press; 0 means there is no refill to give.
int sRefillCount = 0;
// The indices the refill lookup was asked for, so a test can tell both that it was asked and with
// what.
std::vector<int> sRefillAsked;
}  // namespace

extern "C" {
// The __wrap_ prefix is the one the linker's --wrap option looks for, and C linkage keeps the name
// unmangled so that it can match.
int __wrap_zp2_refill_count(void) { return sRefillCount; }
int __wrap_zp2_refill_weapon(int i) {
    sRefillAsked.push_back(i);
    // Differs from the 24 that SetUp puts in the Random Weapons table, so pendingCode alone tells
    // which source gave the item.
    return 7;
}
}

namespace {

// Three separate bits, so one button word can press several at once and each can be checked on its
// own.
constexpr u16 kGun = 0x2000, kFire = 0x8000, kHold = 0x0020;
// The held code for empty hands. It cannot be 0, because 0 is a real item that fires like the
// others.
constexpr s32 kNone = 60;

// Game records live at 32-bit addresses: static storage.
OSContPad pad;
ButtonMap map;
WeaponHolder holder;
MainGun gun;

// Gives the tests the baseline racer, the call under test and a count of the calls made to a fake.
class ItemUse : public ::testing::Test {
protected:

    void SetUp() override {
        // Clears the racer records first; the fields that must not be zero are filled in below, so
        // this has to stay at the top.
        std::memset(D_80170880, 0, sizeof D_80170880);
        map = {};
        map.mask[kControlMainGun] = kGun;
        map.mask[kControlFire] = kFire;
        map.mask[kControlItemHold] = kHold;
        holder = {};
        gun = {};
        D_80182EA8.setup.mode = 0;
        // Weapons on. With 0 here a press is ignored, except in an arena or in mode 2.
        D_80182EA8.optionWord = 1;
        D_8017C958 = 0;
        D_80092B88 = 0;
        // The current frame number. Stamps such as lastFireFrame and soundFrame are expected to
        // become 1000, which stands apart from the cleared 0.
        D_80091E74 = 1000;
        D_80173C28 = 1;
        // The same code in all entries, so the result is 24 whichever entry is picked.
        for (s32& c : D_8014D7FC) c = 24;
        sRefillCount = 0;
        sRefillAsked.clear();
        // Tests count calls exactly, so those of an earlier row must not carry over.
        zp2test::ClearWatchedCalls();
        RacerState& r = R();
        // Needed after the clearing above, which leaves 0 here: that would be a held item, not
        // empty hands.
        r.heldCode = kNone;
        // Above zero, so a gun press triggers the gun and does not end in the empty click.
        r.gunEnergy = 50.0f;
        r.mainGun = GameWord(&gun);
        r.holder = GameWord(&holder);
        r.view = GameWord(&D_80090EA0[0]);
        r.player = 0;
        r.warpMark = 0;
    }

    static RacerState& R() { return D_80170880[0]; }

    // A new press is a bit set in `now` and clear in `before`. Use(kFire, 0) is therefore a press,
    // while Use(kFire, kFire) is a button still held down.
    void Use(u16 now, u16 before) {
        pad.button = now;
        func_80100A04(GameWord(&pad), GameWord(&R()), before, GameWord(&map));
    }

    static size_t Calls(const char* name) { return zp2test::WatchedCalls(name).size(); }
};

TEST_F(ItemUse, OnlyTheFrameOfThePressActsAndTheGatesStopEverything) {
    struct Case {
        const char* name;
        s32 mode, option, arena, raceDone;
        // The row with 0.5 shows that a fraction of a tick left still blocks, so the value must
        // not be cut to a whole number before the test.
        f32 jam;
        u16 now, before;
        bool fires;  // the held Mortar goes to the fired slot
        bool gun;    // the gun is triggered
    };
    const Case cases[] = {
        {"a new press", 0, 1, 0, 0, 0.0f, kFire | kGun, 0, true, true},
        {"fire held since before", 0, 1, 0, 0, 0.0f, kFire, kFire, false, false},
        {"released", 0, 1, 0, 0, 0.0f, 0, kFire, false, false},
        {"time trial", 1, 1, 0, 0, 0.0f, kFire | kGun, 0, false, false},
        {"race done", 0, 1, 0, 1, 0.0f, kFire | kGun, 0, false, false},
        {"jammed", 0, 1, 0, 0, 240.0f, kFire | kGun, 0, false, false},
        {"jammed, nearly over", 0, 1, 0, 0, 0.5f, kFire | kGun, 0, false, false},
        {"weapons off", 0, 0, 0, 0, 0.0f, kFire | kGun, 0, false, false},
        {"weapons off in an arena", 5, 0, 1, 0, 0.0f, kFire | kGun, 0, true, true},
        {"weapons off in drone targets", 2, 0, 0, 0, 0.0f, kFire | kGun, 0, true, true},
        {"the start hold's zero record", 0, 1, 0, 0, 0.0f, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        D_80182EA8.setup.mode = c.mode;
        D_80182EA8.optionWord = c.option;
        D_8017C958 = c.arena;
        R().raceDone = c.raceDone;
        R().jamTicks = c.jam;
        // Code 2 leaves the hand when fired, so success shows twice: heldCode becomes 60 and
        // firedCode becomes 2.
        R().heldCode = 2;
        Use(c.now, c.before);
        EXPECT_EQ(R().heldCode, c.fires ? kNone : 2) << c.name;
        EXPECT_EQ(R().firedCode, c.fires ? 2 : 0) << c.name;
        EXPECT_EQ(R().fireRequest, c.fires ? 1 : 0) << c.name;
        EXPECT_EQ(R().lastFireFrame, c.fires ? 1000 : 0) << c.name;
        EXPECT_EQ(gun.trigger, c.gun ? 1 : 0) << c.name;
        // Firing and triggering the gun share this one flag. The condition groups as (fires or
        // gun), then the choice of 0x2 or 0.
        EXPECT_EQ(R().eventFlags & 0x2, c.fires || c.gun ? 0x2 : 0) << c.name;
    }
}

TEST_F(ItemUse, TheHoldButtonIsCopiedToTheHolderEveryCall) {
    holder.discardRequest = 0;
    // The button is down in both frames, yet the request is set: it follows the button's level,
    // not its press, and the second call shows it being cleared again.
    Use(kHold, kHold);
    EXPECT_EQ(holder.discardRequest, 1);
    Use(0, kHold);
    EXPECT_EQ(holder.discardRequest, 0);
}

TEST_F(ItemUse, EachHeldCodeDoesWhatItsPressDoes) {
    struct Case {
        s32 code;
        // An item that stays in the hand leaves firedCode at 0. Code 15 does neither: it turns
        // into 16 in the hand and fires nothing yet.
        s32 heldAfter, firedAfter;
        s32 rumble;  // length, 0 for none
        bool stamps;  // lastFireFrame
        const char* own;  // the press's own effect, or null
    };
    const Case cases[] = {
        {0, kNone, 0, 0, true, nullptr},    {3, kNone, 3, 0, true, nullptr},
        {4, 4, 0, 12, true, nullptr},       {11, 11, 0, 12, true, nullptr},
        {12, 12, 0, 12, false, nullptr},    {13, 13, 0, 12, false, nullptr},
        {15, 16, 0, 8, false, "func_80126E14"},
        {16, kNone, 16, 0, false, nullptr}, {18, kNone, 18, 0, false, nullptr},
        {22, kNone, 22, 0, false, nullptr}, {28, kNone, 28, 0, false, nullptr},
        {17, kNone, 17, 0, true, "func_8012BFA8"},
        {21, kNone, 21, 0, false, nullptr}, {27, kNone, 27, 8, false, nullptr},
        {14, 14, 0, 0, false, nullptr},     {23, 23, 0, 0, false, nullptr},
        {30, 30, 0, 0, false, nullptr},     {45, 45, 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        R().heldCode = c.code;
        Use(kFire, 0);
        const std::string name = "code " + std::to_string(c.code);
        EXPECT_EQ(R().heldCode, c.heldAfter) << name;
        // For code 0 the fired slot reads 0 either way, so in that row it is heldCode turning to
        // 60 that shows the firing.
        EXPECT_EQ(R().firedCode, c.firedAfter) << name;
        // Set for items that stay in the hand too, so it marks that a press was taken, not that
        // the item has left.
        EXPECT_EQ(R().fireRequest, 1) << name;
        EXPECT_EQ(R().eventFlags & 0x2, 0x2) << name;
        EXPECT_EQ(R().lastFireFrame, c.stamps ? 1000 : 0) << name;
        EXPECT_EQ(R().contactKind, c.code == 21 ? 6 : 0) << name;
        const auto rumble = zp2test::WatchedCalls("func_800732D8");
        // An ASSERT, because rumble[0] is read below and must exist. args[0] is the racer, so the
        // length is args[1] and the period args[2].
        ASSERT_EQ(rumble.size(), c.rumble != 0 ? 1u : 0u) << name;
        if (c.rumble != 0) {
            EXPECT_EQ(rumble[0].args[1], u64(c.rumble)) << name;
            EXPECT_EQ(rumble[0].args[2], 0u) << name;
        }
        // The null check has to come first: building a std::string from a null pointer is
        // undefined.
        EXPECT_EQ(Calls("func_80126E14"), c.own && std::string(c.own) == "func_80126E14" ? 1u : 0u) << name;
        EXPECT_EQ(Calls("func_8012BFA8"), c.own && std::string(c.own) == "func_8012BFA8" ? 1u : 0u) << name;
        // A press that finds an item in the hand must not also hand out a new one.
        EXPECT_EQ(R().pendingCode, 0) << name;
    }
}

TEST_F(ItemUse, QuillWarpOpensThenTheNextPressClearsItOrTheGivenUpPortalPressesByItself) {
    R().heldCode = 15;
    Use(kFire, 0);
    EXPECT_EQ(R().heldCode, 16);
    EXPECT_EQ(Calls("func_80126E14"), 1u);
    Use(kFire, kFire);  // still held: nothing
    EXPECT_EQ(R().heldCode, 16);
    Use(kFire, 0);
    EXPECT_EQ(R().heldCode, kNone);
    EXPECT_EQ(R().firedCode, 16);

    // Waiting (-1) needs a press; given up (-2) presses with no button down,
    // even with fire held since the last frame.
    for (u16 before : {u16(0), kFire}) {
        SetUp();
        R().heldCode = 16;
        R().warpMark = -1;
        Use(0, 0);
        EXPECT_EQ(R().heldCode, 16);
        R().warpMark = -2;
        // The same word for both frames means there is no new press in either pass, so the firing
        // can come only from warpMark being -2.
        Use(before, before);
        EXPECT_EQ(R().heldCode, kNone);
        EXPECT_EQ(R().firedCode, 16);
        EXPECT_EQ(pad.button, before) << "the input record is left as it was";
    }
    // A map with no fire button never presses by itself.
    SetUp();
    map.mask[kControlFire] = 0;
    R().heldCode = 16;
    R().warpMark = -2;
    Use(0, 0);
    EXPECT_EQ(R().heldCode, 16);
}

TEST_F(ItemUse, APressWithNothingHeldHandsOutTheNextItem) {
    struct Case {
        const char* name;
        s32 player, mode, refill;
        u32 cheat;
        // The code expected in pendingCode. The item waits there and is not fired by the same
        // press, which is why fireRequest and the event flag stay clear below.
        s32 pending;  // 0: none given
        bool award;
    };
    const Case cases[] = {
        {"refill for a human", 0, 0, 3, 0, 7, false},
        {"refill beats Random Weapons", 0, 0, 1, 0x80, 7, false},
        {"Random Weapons", 0, 0, 0, 0x80, 24, false},
        {"another cheat bit", 0, 0, 0, 0x40, 0, false},
        {"a computer gets no refill", 1, 0, 3, 0x80, 0, false},
        {"drone targets: the award", 0, 2, 0, 0, 0, true},
        {"drone targets: a computer's press too", 1, 2, 0, 0, 0, true},
        {"drone targets: the refill first", 0, 2, 2, 0, 7, false},
        {"nothing to give", 0, 0, 0, 0, 0, false},
    };
    // The rows also fix the order: a refill wins over Random Weapons and over the award. Player 1
    // gets neither of the first two, even with refill 3 and cheat 0x80 both set.
    for (const Case& c : cases) {
        SetUp();
        R().player = c.player;
        D_80182EA8.setup.mode = c.mode;
        sRefillCount = c.refill;
        D_80092B88 = c.cheat;
        Use(kFire, 0);
        EXPECT_EQ(R().pendingCode, c.pending) << c.name;
        EXPECT_EQ(R().fireRequest, 0) << c.name;
        EXPECT_EQ(R().eventFlags & 0x2, 0) << c.name;
        EXPECT_EQ(Calls("func_8013D2B8"), c.award ? 1u : 0u) << c.name;
        EXPECT_EQ(Calls("func_8005E004"), 0u) << c.name;
        if (c.pending == 7) {
            ASSERT_EQ(sRefillAsked.size(), 1u) << c.name;
            // Only the range is fixed: with a refill count of 3 the index may be 0, 1 or 2.
            EXPECT_GE(sRefillAsked[0], 0) << c.name;
            EXPECT_LT(sRefillAsked[0], c.refill) << c.name;
        } else {
            EXPECT_TRUE(sRefillAsked.empty()) << c.name;
        }
    }
    // No hand-out without a new press.
    SetUp();
    sRefillCount = 1;
    Use(kFire, kFire);
    EXPECT_EQ(R().pendingCode, 0);
}

TEST_F(ItemUse, AnEmptyGunClicksAtMostOnceInTwentyFiveFramesAndOnlyWithAView) {
    struct Case {
        const char* name;
        s32 since;  // frames since the last sound
        bool view;
        bool click;
    };
    const Case cases[] = {{"25 frames", 25, true, false},
                          {"26 frames", 26, true, true},
                          {"26 frames without a view", 26, false, false}};
    for (const Case& c : cases) {
        SetUp();
        R().gunEnergy = 0.0f;
        // The gap must be more than 25 frames: a last sound at 975 is 25 frames ago and stays
        // silent, one at 974 is 26 ago and clicks.
        R().soundFrame = 1000 - c.since;
        if (!c.view) R().view = 0;
        // Held in both frames, so the click needs no new press and the frame gap is what keeps it
        // from repeating.
        Use(kGun, kGun);
        EXPECT_EQ(gun.trigger, 0) << c.name;
        EXPECT_EQ(R().eventFlags & 0x2, 0) << c.name;
        const auto calls = zp2test::WatchedCalls("func_8005E004");
        ASSERT_EQ(calls.size(), c.click ? 1u : 0u) << c.name;
        if (c.click) {
            EXPECT_EQ(calls[0].args[0], GameWord(&R())) << c.name;
            EXPECT_EQ(calls[0].args[1], 32u) << c.name;
        }
        // The stamp moves only when the sound is played; a silent call must not push the next
        // click further away.
        EXPECT_EQ(R().soundFrame, c.click ? 1000 : 1000 - c.since) << c.name;
    }
    // A negative energy is set to 0 and still clicks.
    SetUp();
    R().gunEnergy = -0.5f;
    R().soundFrame = 0;
    Use(kGun, 0);
    EXPECT_EQ(R().gunEnergy, 0.0f);
    EXPECT_EQ(Calls("func_8005E004"), 1u);
    EXPECT_EQ(gun.trigger, 0);
}

TEST_F(ItemUse, ARacerWithoutItsGunOrHolderStillFiresItsItem) {
    // Pass 0 takes away the gun, pass 1 the holder. An address of 0 stands for a missing record
    // and must not be written through.
    for (int missing = 0; missing < 2; ++missing) {
        SetUp();
        if (missing == 0) R().mainGun = 0;
        else R().holder = 0;
        R().heldCode = 21;
        Use(kFire | kGun | kHold, 0);
        EXPECT_EQ(R().heldCode, kNone) << missing;
        EXPECT_EQ(R().firedCode, 21) << missing;
        EXPECT_EQ(R().contactKind, 6) << missing;
        EXPECT_EQ(R().eventFlags & 0x2, 0x2) << missing;
        // Losing one record must not disable the other: without the holder the gun is still
        // triggered, and without the gun the hold button still reaches the holder.
        EXPECT_EQ(gun.trigger, missing == 0 ? 0 : 1) << missing;
        EXPECT_EQ(holder.discardRequest, missing == 1 ? 0 : 1) << missing;
    }
}

}  // namespace
