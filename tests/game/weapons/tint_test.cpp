// Screen tints: setters overwrite, the area wash falls off to 4,096 units, the
// decay holds then fades by 0.01 a tick, and the draw paints the racer's
// viewport in 10.2 fixed point, only for a view record inside the table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2test::DlCommand;
using zp2test::TestWord;

// Both offsets go through TestWord before use. The display list grows from kList, and kPoint holds
// the three floats of a wash's centre.
constexpr u32 kList = 0x200000;
constexpr u32 kPoint = 0x1000;

class ScreenTint : public ::testing::Test {
protected:
    // Zeroed racers start without tint, hold or view, which the wash test relies on when it
    // expects 0 for the racers it skips. Four racers, four views and one tick per update are the
    // defaults that single tests override.
    void SetUp() override {
        std::memset(D_80170880, 0, sizeof D_80170880);
        for (s32 n = 0; n < 8; ++n) D_80170880[n].player = n;
        D_80091968 = 4;
        D_8017CC58 = 1;
        D_8017C950 = 4;
        D_80173CC0 = TestWord(kList);
        // Each byte of the colour table is distinct, so a wrong entry or channel shows up. Entry 5
        // is 81 to 84, or 0x51 to 0x54 in the draw test.
        for (int e = 0; e < 8; ++e)
            for (int i = 0; i < 4; ++i) D_8015CF78[4 * e + i] = u8(16 * e + i + 1);
    }

    static u32 Word(RacerState& r) { return GameWord(&r); }

    // The point is written to the same place on each call, so an earlier result is overwritten by
    // the next.
    static u32 Point(f32 x, f32 y, f32 z) {
        f32* p = GamePtr<f32>(TestWord(kPoint));
        p[0] = x;
        p[1] = y;
        p[2] = z;
        return TestWord(kPoint);
    }

    // The write pointer is read before the call because the draw moves it on. It is not rewound,
    // so repeated draws append and each result holds just its own commands.
    static std::vector<DlCommand> Draw(s32 racer) {
        const u32 start = D_80173CC0;
        func_8012A4CC(racer);
        return zp2test::AppendedCommands(start);
    }
};

TEST_F(ScreenTint, TheLaterSetterWinsEvenWhenWeaker) {
    RacerState& r = D_80170880[2];
    func_8012A290(Word(r), 5, 1.0f, 8.0f);
    func_8012A290(Word(r), 6, 0.25f, 0.0f);
    EXPECT_EQ(r.tint, 0.25f);
    EXPECT_EQ(r.tintHold, 0.0f);
    const u8 want[4] = {97, 98, 99, 100};  // entry 6 of the table
    EXPECT_EQ(std::memcmp(r.tintColour, want, 4), 0);
}

// Wanted tints are written as repeated subtractions of 0.01f, not as 0.98f, because the comparison
// is exact and must round in the same steps as the decay.
TEST_F(ScreenTint, DecayHoldsWholeTicksThenFadesByOneHundredth) {
    struct Case {
        const char* name;
        s32 ticksPerFrame;
        s32 frames;
        f32 hold;
        f32 wantTint;
        f32 wantHold;
    } kCases[] = {
        {"three ticks with hold 1: one held, two faded", 3, 1, 1.0f, 1.0f - 0.01f - 0.01f, 0.0f},
        {"hold 8 over 4 frames of 2 ticks", 2, 4, 8.0f, 1.0f, 0.0f},
        {"hold 2 then one fade", 3, 1, 2.0f, 1.0f - 0.01f, 0.0f},
        {"no ticks: nothing changes", 0, 3, 1.0f, 1.0f, 1.0f},
        {"negative ticks: nothing changes", -2, 1, 1.0f, 1.0f, 1.0f},
        // Mended: the console compared the hold with 0.0 exactly.
        {"a fractional hold is spent, then fades", 1, 2, 0.5f, 1.0f - 0.01f, 0.0f},
        {"a negative hold fades at once", 1, 1, -1.0f, 1.0f - 0.01f, 0.0f},
    };
    for (const Case& c : kCases) {
        RacerState& r = D_80170880[1];
        // The setter replaces both intensity and hold, so nothing carries over from the case
        // before.
        func_8012A290(Word(r), 4, 1.0f, c.hold);
        D_8017CC58 = c.ticksPerFrame;
        // One call covers a whole frame: it works through the tick count itself, so 3 ticks with
        // hold 1 need a single call.
        for (s32 f = 0; f < c.frames; ++f) func_8012A408();
        EXPECT_EQ(r.tint, c.wantTint) << c.name;
        EXPECT_EQ(r.tintHold, c.wantHold) << c.name;
    }
}

TEST_F(ScreenTint, AFullFlashEndsAfterOneHeldAndOneHundredAndOneFadingTicks) {
    RacerState& r = D_80170880[0];
    func_8012A290(Word(r), 5, 1.0f, 1.0f);
    for (int t = 0; t < 101; ++t) func_8012A408();
    // In single precision the hundredth step leaves a small rest.
    EXPECT_GT(r.tint, 0.0f);
    EXPECT_LT(r.tint, 0.001f);
    func_8012A408();
    EXPECT_EQ(r.tint, 0.0f);
}

// With a count of 2, racers 0 and 1 are in the race; racer 2 is the first one left alone.
TEST_F(ScreenTint, DecayCoversOnlyTheRacersInTheRace) {
    D_80091968 = 2;
    func_8012A290(Word(D_80170880[1]), 0, 0.5f, 0.0f);
    func_8012A290(Word(D_80170880[2]), 0, 0.5f, 0.0f);
    func_8012A408();
    EXPECT_EQ(D_80170880[1].tint, 0.5f - 0.01f);
    EXPECT_EQ(D_80170880[2].tint, 0.5f);
}

// Past the radius the tint is 1 - (distance - radius) / 4096: at 3048 that is 1 - 2048 / 4096 =
// 0.5. The cut-off is measured from the point, not from the radius, so at 4096 the tint is still
// 1000 / 4096, about 0.24, and one unit on it is nothing.
TEST_F(ScreenTint, TheAreaWashFallsOffToFourThousandUnitsBeyondTheRadius) {
    const f32 radius = 1000.0f;
    struct Case {
        const char* name;
        f32 distance;
        f32 wantTint;
        f32 wantHold;
    } kCases[] = {
        {"inside the radius", 600.0f, 1.0f, 1.0f},
        {"at the radius", 1000.0f, 1.0f, 1.0f},
        {"half way out", 3048.0f, 0.5f, 0.0f},
        {"at 4,096 units", 4096.0f, radius / 4096.0f, 0.0f},
        {"one unit farther: untouched", 4097.0f, 0.75f, 3.0f},
    };
    for (const Case& c : kCases) {
        RacerState& r = D_80170880[1];
        r.position[0] = 10.0f + c.distance;
        r.position[1] = 20.0f;
        r.position[2] = -30.0f;
        // A tint of 0.75 with hold 3 matches no result of the wash, so finding both afterwards
        // proves the racer was not touched.
        func_8012A290(Word(r), 3, 0.75f, 3.0f);
        func_8012A2CC(Word(D_80170880[0]), Point(10.0f, 20.0f, -30.0f), radius);
        EXPECT_EQ(r.tint, c.wantTint) << c.name;
        EXPECT_EQ(r.tintHold, c.wantHold) << c.name;
    }
}

// Everyone stands on the centre, so distance excludes nobody: racer 0 is skipped as the source and
// racer 2 by the count of 2.
TEST_F(ScreenTint, TheAreaWashSkipsItsOwnRacerAndThoseOutOfTheRace) {
    D_80091968 = 2;
    for (RacerState& r : D_80170880) std::memset(r.position, 0, sizeof r.position);
    func_8012A2CC(Word(D_80170880[0]), Point(0.0f, 0.0f, 0.0f), 100.0f);
    EXPECT_EQ(D_80170880[0].tint, 0.0f);
    EXPECT_EQ(D_80170880[1].tint, 1.0f);
    EXPECT_EQ(D_80170880[2].tint, 0.0f);
    EXPECT_EQ(D_80170880[1].tintColour[0], D_8015CF78[0]);
}

// Alpha is the intensity times 255, truncated: 0.5 gives 127.5 and so 127, 0.01 gives 2.55 and so
// 2. The table entry's fourth byte, 0x54 here, does not reach the colour command.
TEST_F(ScreenTint, TheDrawPaintsTheColourWithTheIntensityAsAlpha) {
    struct Case {
        f32 intensity;
        u32 alpha;
    } kCases[] = {{1.0f, 255}, {0.5f, 127}, {0.01f, 2}};
    RacerState& r = D_80170880[0];
    r.view = GameWord(&D_80090EA0[0]);
    D_8017C968[0] = {0, 0, 320, 240, 0, 0, 0, 0};
    D_80178694 = D_8017869C = 1.0f;
    for (const Case& c : kCases) {
        func_8012A290(Word(r), 5, c.intensity, 0.0f);
        const auto cmds = Draw(0);
        ASSERT_EQ(cmds.size(), 6u);
        EXPECT_EQ(cmds[0], (DlCommand{0xDE000000, GameWord(D_8015CF20)}));
        EXPECT_EQ(cmds[1], (DlCommand{0xFA000000, 0x51525300u | c.alpha})) << c.intensity;
        // The lower right corner comes first, in quarter pixels: 320 * 4 = 0x500 and 240 * 4 =
        // 0x3C0. The upper left corner is the second word.
        EXPECT_EQ(cmds[2], (DlCommand{0xE45003C0, 0}));
        EXPECT_EQ(cmds[3], (DlCommand{0xE1000000, 0}));
        EXPECT_EQ(cmds[4], (DlCommand{0xF1000000, 0}));
        EXPECT_EQ(cmds[5], (DlCommand{0xE7000000, 0}));
    }
}

// Corners are scaled, multiplied by 4 and truncated. View 3 spans x from 160 * 2 * 4 = 0x500 to
// 320 * 2 * 4 = 0xA00; in the last case 1.1 * 4 becomes 4 and 0.9 * 4 becomes 3.
TEST_F(ScreenTint, TheRectangleIsTheViewportInTenTwoFixedPoint) {
    struct Case {
        const char* name;
        s32 view;
        ViewportRecord port;
        f32 sx, sy;
        u32 w0, w1;
    } kCases[] = {
        {"view 0 of a 2 x 2 split", 0, {0, 0, 160, 120, 0, 0, 0, 0}, 2.0f, 2.0f, 0xE45003C0, 0},
        {"view 3 of a 2 x 2 split", 3, {160, 120, 160, 120, 0, 0, 0, 0}, 2.0f, 2.0f, 0xE4A00780, 0x005003C0},
        {"scales truncated", 1, {0, 0, 1, 1, 0, 0, 0, 0}, 1.1f, 0.9f, 0xE4004003, 0},
    };
    RacerState& r = D_80170880[2];
    func_8012A290(Word(r), 0, 1.0f, 0.0f);
    for (const Case& c : kCases) {
        // Racer 2 is given views 0, 3 and 1 in turn, so the viewport must follow the view record's
        // address and not the racer number.
        r.view = GameWord(&D_80090EA0[c.view]);
        D_8017C968[c.view] = c.port;
        D_80178694 = c.sx;
        D_8017869C = c.sy;
        const auto cmds = Draw(2);
        ASSERT_EQ(cmds.size(), 6u) << c.name;
        EXPECT_EQ(cmds[2], (DlCommand{c.w0, c.w1})) << c.name;
    }
}

TEST_F(ScreenTint, NothingIsDrawnWithoutATintOrAViewRecordInTheTable) {
    D_8017C950 = 2;
    // The view is a plain address, so the cases step by 552 bytes, the size of one record. With
    // two views, offsets 0 and 552 can be drawn and 1104 is the first past the end.
    const u32 table = GameWord(D_80090EA0);
    struct Case {
        const char* name;
        s32 racer;
        u32 view;
        f32 intensity;
        size_t want;
    } kCases[] = {
        {"view 1 of two", 0, table + 552, 1.0f, 6},
        {"no intensity", 0, table, 0.0f, 0},
        {"a computer racer without a view", 0, 0, 1.0f, 0},
        {"the view count's record", 0, table + 2 * 552, 1.0f, 0},
        // Mended: the console's unsigned index of a record before the table.
        {"a whole record before the table", 0, table - 552, 1.0f, 0},
        {"part of a record before the table", 0, table - 100, 1.0f, 0},
        {"a racer number past the roster", 8, table, 1.0f, 0},
        {"a negative racer number", -1, table, 1.0f, 0},
    };
    for (const Case& c : kCases) {
        // Tint and view go to racer 0 even in the cases that draw number 8 or -1, which have no
        // record of their own in the table of eight.
        RacerState& r = D_80170880[0];
        func_8012A290(Word(r), 1, c.intensity, 0.0f);
        r.view = c.view;
        EXPECT_EQ(Draw(c.racer).size(), c.want) << c.name;
    }
}

// The decay goes by the racer count and does not look at the view; racer 3 is the last of the
// four.
TEST_F(ScreenTint, AComputerRacersTintDecaysThoughItIsNeverDrawn) {
    RacerState& r = D_80170880[3];
    r.view = 0;
    func_8012A290(Word(r), 5, 1.0f, 0.0f);
    func_8012A408();
    EXPECT_EQ(r.tint, 1.0f - 0.01f);
    EXPECT_TRUE(Draw(3).empty());
}

}  // namespace
