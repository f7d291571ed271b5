// The full-screen colour fill and the reset bands, read back from the main
// display list.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/support/dl_reader.h"
#include "zp2_data.h"

namespace {

using zp2test::DlCommand;

// Room for 32 commands of two words; the longest list built here has 16.
u32 sList[64];

// Points the list's write position D_80173CC0 back at sList before the call, so the result holds
// this fill's commands alone.
std::vector<DlCommand> Fill(s32 w, s32 h, s32 r, s32 g, s32 b) {
    D_8017CA44 = w;
    D_80173C18 = h;
    D_80173CC0 = GameWord(sList);
    func_80052C88(r, g, b);
    return zp2test::AppendedCommands(GameWord(sList));
}

std::vector<DlCommand> Bands(s32 countdown) {
    D_8017CA44 = 320;
    D_80173C18 = 240;
    D_80173CC0 = GameWord(sList);
    // The caller's progress: countdown / 15 as the scheduler writes it.
    func_80052D84(f32(countdown) * 0.06666667f);
    return zp2test::AppendedCommands(GameWord(sList));
}

TEST(ScreenFill, AppendsTheSevenCommandsOfAWholeScreenFill) {
    const std::vector<DlCommand> want = {
        {0xE7000000, 0},           {0xF7000000, 0xF801F801}, {0xE3000A01, 0x00300000}, {0xE200001C, 0},
        {0xF64FC3BC, 0},           {0xE7000000, 0},          {0xE3000A01, 0},
    };
    EXPECT_EQ(Fill(320, 240, 255, 0, 0), want);
}

TEST(ScreenFill, ColoursBecomeRgba5551TwiceAndTheRectangleTheScreen) {
    struct Case {
        s32 w, h, r, g, b;
        u32 colour, rect;
    };
    // Each channel loses its low three bits: 8, 8, 8 gives 1 << 11 | 1 << 6 | 1 << 1 | 1 = 0x0843,
    // stored twice. The rectangle ends at the last pixel times four: 319 * 4 = 0x4FC and 239 * 4 =
    // 0x3BC.
    const Case kCases[] = {
        {320, 240, 255, 255, 255, 0xFFFFFFFF, 0xF64FC3BC},
        {320, 240, 0, 0, 0, 0x00010001, 0xF64FC3BC},
        {320, 240, 255, 0, 0, 0xF801F801, 0xF64FC3BC},
        {320, 240, 0, 255, 0, 0x07C107C1, 0xF64FC3BC},
        {320, 240, 0, 0, 255, 0x003F003F, 0xF64FC3BC},
        {320, 240, 7, 7, 3, 0x00010001, 0xF64FC3BC},  // below one 5-bit step
        {448, 336, 8, 8, 8, 0x08430843, 0xF66FC53C},
        {192, 144, 0, 0, 0, 0x00010001, 0xF62FC23C},
    };
    for (const Case& c : kCases) {
        const auto cmds = Fill(c.w, c.h, c.r, c.g, c.b);
        // Stops here on a wrong count, since the next lines index the list.
        ASSERT_EQ(cmds.size(), 7u);
        EXPECT_EQ(cmds[1].w1, c.colour) << c.r << ", " << c.g << ", " << c.b;
        EXPECT_EQ(cmds[4], (DlCommand{c.rect, 0})) << c.w << " x " << c.h;
    }
}

TEST(ScreenFill, FillsFollowWhateverTheListAlreadyHolds) {
    D_80173CC0 = GameWord(sList);
    func_80052C88(0, 0, 0);
    func_80052D84(0.5f);
    // Seven commands of the fill and nine of the bands. The write position is set only once, so
    // the second call has to append after the first.
    EXPECT_EQ(zp2test::AppendedCommands(GameWord(sList)).size(), 16u);
}

TEST(ResetBands, CloseFromTopAndBottomWhileTheRedDarkens) {
    struct Case {
        s32 countdown, band;
        u32 colour;
    };
    // Single precision as the console: double would give red 237, 152 and
    // 135, the last a 5-bit step lower.
    const Case kCases[] = {
        {1, 8, 0xE801E801},   // red 238
        {6, 48, 0x98019801},  // red 153
        {7, 56, 0x88018801},  // red 136
        {15, 120, 0x00010001},
        {0, 0, 0xF801F801},   // red 255
    };
    for (const Case& c : kCases) {
        const auto cmds = Bands(c.countdown);
        const std::vector<DlCommand> want = {
            {0xE7000000, 0},
            {0xDE000000, GameWord(D_80093578)},
            {0xE3000A01, 0x00300000},
            {0xE200001C, 0},
            {0xF7000000, c.colour},
            {0xF64FC000 | u32(c.band) << 2, 0},
            {0xF64FC3BC, u32(239 - c.band) << 2},
            {0xE7000000, 0},
            {0xE3000A01, 0},
        };
        EXPECT_EQ(cmds, want) << "countdown " << c.countdown;
    }
}

TEST(ResetBands, CoverEveryRowFromTheFullCountdownOn) {
    for (s32 countdown : {15, 16, 30}) {
        const auto cmds = Bands(countdown);
        ASSERT_EQ(cmds.size(), 9u);
        // Drops the two fraction bits and keeps ten bits of row number: the top band's last row
        // and the bottom band's first.
        const u32 topLast = cmds[5].w0 >> 2 & 0x3FF, bottomFirst = cmds[6].w1 >> 2 & 0x3FF;
        EXPECT_EQ(topLast, 120u) << countdown;
        // At most one row further down means no row is left open between the bands; overlapping is
        // allowed.
        EXPECT_LE(bottomFirst, topLast + 1) << countdown;
        EXPECT_EQ(cmds[4].w1, 0x00010001u) << "black, not below: " << countdown;
    }
    // Below the full countdown a middle strip still shows.
    const auto cmds = Bands(14);
    // At 14 the bands end at row 112 and begin again at 127, which leaves rows 113 to 126 open.
    EXPECT_GT(cmds[6].w1 >> 2 & 0x3FF, (cmds[5].w0 >> 2 & 0x3FF) + 1);
}

}  // namespace
