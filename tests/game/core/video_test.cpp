// Screen size: the view table's viewports and scissors scaled from 320 by 240
// in single precision, the full-screen scissor, and the video mode record.
#include <gtest/gtest.h>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2test::TestWord;

// Game addresses spaced by the size of what is checked there: 16 bytes for a viewport of eight s16
// values, 8 bytes for a scissor of two words.
constexpr uint32_t kViewport = 0x100, kMirrored = 0x110, kScissor = 0x120, kScissor2 = 0x128;

// Clears the table and then fills record 3 alone, so the scaler has to step over records whose
// addresses are zero before it reaches this one. The values are in 320 by 240 units; tests change
// single fields afterwards.
void SetUpViewTable() {
    for (ViewTableRecord& r : D_80090D14) r = {};
    ViewTableRecord& r = D_80090D14[3];
    r.viewport = TestWord(kViewport);
    r.mirroredViewport = TestWord(kMirrored);
    r.scaleX = 640;
    r.scaleY = 480;
    r.translateX = 640;
    r.translateY = -1;  // truncated toward zero, not down
    r.scissor = TestWord(kScissor);
    r.scissor2 = TestWord(kScissor2);
    r.ulx = 16;
    r.uly = 32;
    r.lrx = 304;
    r.lry = 240;
}

TEST(ScreenSize, ViewportsAndScissorsScaleInSinglePrecision) {
    struct Case {
        int32_t w, h;
        int16_t scaleX, scaleY, translateX, translateY;
        uint32_t scissor0, scissor1, full1;
    };
    // Scissor corners are fixed point with two fraction bits, cut off rather than rounded. At 192
    // wide the factor is 0.6: ulx 16 becomes 9.6, times 4 is 38.4, stored as 0x026, and uly 32
    // gives 76.8, stored as 0x04C; together they form 0xED02604C. The full-screen corner is the
    // size times 4, so 192 by 144 gives 0x300 and 0x240.
    const Case kCases[] = {
        {192, 144, 384, 288, 384, 0, 0xED02604C, 0x002D9240, 0x00300240},
        {320, 240, 640, 480, 640, -1, 0xED040080, 0x004C03C0, 0x005003C0},
        {448, 336, 896, 672, 896, -1, 0xED0590B3, 0x006A6540, 0x00700540},
    };
    // The checks run in a child process, where a failed gtest expectation would not reach the
    // parent. They are gathered in ChildChecks instead, and the parent sees the exit code and the
    // error text.
    auto r = zp2test::RunInChild([&] {
        zp2test::GameCore core;
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.w) + " wide");
            // Refilled for each size, so that scaling starts from the 320 by 240 values and not
            // from an earlier result.
            SetUpViewTable();
            func_8004D8C0(c.w, c.h);
            CHILD_CHECK_EQ(check, D_8017CA44, c.w);
            CHILD_CHECK_EQ(check, D_80173C18, c.h);
            // Compared exactly, so the product must be formed in float with these same constants;
            // a division by 320 or 240 could round to a different last bit.
            CHILD_CHECK(check, D_80178694 == float(c.w) * 0.003125f);
            CHILD_CHECK(check, D_8017869C == float(c.h) * 0.004166667f);
            const s16* vp = GamePtr<s16>(TestWord(kViewport));
            const s16* mirrored = GamePtr<s16>(TestWord(kMirrored));
            const s16 want[8] = {c.scaleX, c.scaleY, 0x1FF, 0, c.translateX, c.translateY, 0x1FF, 0};
            for (int i = 0; i < 8; ++i) {
                CHILD_CHECK_EQ(check, vp[i], want[i]);
                // The mirrored viewport differs in its x scale alone, which is negated; the other
                // seven values match the plain one.
                CHILD_CHECK_EQ(check, mirrored[i], i == 0 ? -want[0] : want[i]);
            }
            for (uint32_t at : {kScissor, kScissor2}) {
                CHILD_CHECK_EQ(check, GamePtr<u32>(TestWord(at))[0], c.scissor0);
                CHILD_CHECK_EQ(check, GamePtr<u32>(TestWord(at))[1], c.scissor1);
            }
            CHILD_CHECK_EQ(check, D_800934E0[0], 0xED000000u);
            CHILD_CHECK_EQ(check, D_800934E0[1], c.full1);
        }
        // Records without addresses write nothing; a later record still does.
        check.Case("empty records");
        SetUpViewTable();
        // A zero address means there is no viewport to write. The marker put in the old viewport's
        // memory shows whether that place was touched.
        D_80090D14[3].viewport = 0;
        *GamePtr<u32>(TestWord(kViewport)) = 0x5A5A5A5A;
        func_8004D8C0(448, 336);
        CHILD_CHECK_EQ(check, *GamePtr<u32>(TestWord(kViewport)), 0x5A5A5A5Au);
        CHILD_CHECK_EQ(check, GamePtr<s16>(TestWord(kMirrored))[0], -896);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScreenSize, VideoModeRecordTakesTheTemplateForSizeAndTelevision) {
    struct Case {
        const char* name;
        int32_t w, h;
        uint32_t tv;
        int want;  // template copied, -1: none
    };
    // The wanted index is the table entry for the size plus four per television group: NTSC starts
    // at 0, PAL at 4 and MPAL at 8. For example, 448 x 240 MPAL uses entry 1, giving 8 + 1 = 9.
    const Case kCases[] = {
        {"320 x 240 NTSC", 320, 240, 1, 0},   {"448 x 336 NTSC", 448, 336, 1, 3},
        {"320 x 480 NTSC", 320, 480, 1, 2},   {"320 x 240 PAL", 320, 240, 0, 4},
        {"448 x 240 MPAL", 448, 240, 2, 9},   {"template past the table", 448, 336, 2, -1},
    };
    auto r = zp2test::RunInChild([&] {
        zp2test::GameCore core;
        zp2test::ChildChecks check;
        // Gives each of the 12 templates its own type, so the copied record tells which template
        // it came from.
        for (uint8_t i = 0; i < 12; ++i) D_80095650[i].type = uint8_t(0x40 + i);
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Slot 3 serves 448 x 336. Putting 7 there with MPAL gives 8 + 7 = 15, beyond the 12
            // templates, so nothing may be copied.
            const uint8_t table[4] = {0, 1, 2, uint8_t(c.want < 0 ? 7 : 3)};
            for (int i = 0; i < 4; ++i) D_80090E94[i] = table[i];
            D_80000300 = c.tv;
            VideoMode& m = *GamePtr<VideoMode>(TestWord(0x400));
            // A value no template has (they run from 0x40 to 0x4B), so an untouched record can be
            // told from a copied one.
            m.type = 0xEE;
            func_8004DC24(TestWord(0x400), c.w, c.h, 0, 0, 0, 0);
            CHILD_CHECK_EQ(check, D_8017CA44, c.w);
            CHILD_CHECK_EQ(check, D_80173C18, c.h);
            CHILD_CHECK_EQ(check, m.type, c.want < 0 ? 0xEE : 0x40 + c.want);
            // The width lies in the common part of the copied template, so it is checked just when
            // a copy is expected.
            if (c.want >= 0) CHILD_CHECK_EQ(check, m.common[1], uint32_t(c.w));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
