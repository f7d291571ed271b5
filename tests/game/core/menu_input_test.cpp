// The menu input records built from the four controller records, call by
// call as the focused screen's updates build them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/core.h"
#include "tests/game/core/screen_fixture.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using screens::Same;

// Directions lie above the sixteen button bits, so one 32-bit word holds both without overlap.
constexpr u32 kUp = 0x80000, kDown = 0x40000, kLeft = 0x20000, kRight = 0x10000;
constexpr u16 kA = 0x8000, kStart = 0x1000;

// Puts every port back to absent, the 8 in the pad's fourth field. The records, the chosen player
// and the call counter persist between calls, so each case has to begin here or it inherits the
// last one's locks and countdowns.
void Fresh(f32 scale = 1.0f) {
    std::memset(D_801820D8, 0, sizeof(D_801820D8));
    for (OSContPad& pad : D_8017CA08) pad = {0, 0, 0, 8, 0};
    D_80092CDC = scale;
    D_80092CC4 = -1;
    D_80092CD4 = 0;
}
// Marks the port present by clearing the field that Fresh sets to 8. The pad keeps these values
// until they are set again.
void Pad(int p, u16 buttons, s8 x = 0, s8 y = 0) { D_8017CA08[p] = {buttons, x, y, 0, 0}; }

// Runs calls 1 to n; before call k, set(k). The frames in which player 0's
// pressed or repeat word held a given bit.
struct Seen {
    // Call numbers, counted from 1.
    std::vector<int> pressed, repeat;
};
// One call stands for one frame. The pads are set before the update reads them, and only player
// 0's record is watched.
Seen Calls(int n, u32 bit, const std::function<void(int)>& set) {
    Seen s;
    for (int k = 1; k <= n; ++k) {
        set(k);
        func_800622C0();
        if (D_801820D8[0].pressed & bit) s.pressed.push_back(k);
        if (D_801820D8[0].repeat & bit) s.repeat.push_back(k);
    }
    return s;
}

TEST(MenuInput, AHeldDirectionIsPressedOnceAndRepeatsAfterTheFirstDelay) {
    struct Case {
        f32 scale;
        std::vector<int> repeat;
    };
    // The first repeat comes 25 calls after the press whatever the scale, then every 10 * scale
    // calls: from 26 on, steps of 10 at 1.0, 5 at 0.5 and 20 at 2.0.
    const Case kCases[] = {
        {1.0f, {1, 26, 36, 46}},
        {0.5f, {1, 26, 31, 36, 41, 46}},
        {2.0f, {1, 26, 46}},
    };
    // The checks run on a game thread and their failures come back as its exit code, which the
    // test itself then expects to be 0.
    auto r = zp2test::RunGameThread([&kCases] {
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("scale " + std::to_string(c.scale));
            Fresh(c.scale);
            const Seen s = Calls(50, kUp, [](int) { Pad(0, 0, 0, 80); });
            // Call 1 is the only press in 50 calls: holding on shows in repeat, not in pressed.
            SAME(check, s.pressed, 1);
            SAME(check, s.repeat, c.repeat);
            // Letting go ends the repeat at once.
            Pad(0, 0);
            func_800622C0();
            CHILD_CHECK_EQ(check, D_801820D8[0].repeat, 0);
            // The countdown is cleared too, so the next press starts with the full first delay.
            CHILD_CHECK_EQ(check, D_801820D8[0].repeatCountdown, 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Up from call 1 locks directions for 15 calls; right added at call k.
TEST(MenuInput, ANewDirectionIsNotPressedWhileTheLockRuns) {
    struct Case {
        int k;
        std::vector<int> pressed;
    };
    // The lock covers calls 2 to 16. A direction first held at 10 or 16 is no longer new when the
    // lock ends, so it is never reported as pressed; at 17 it is reported at once.
    const Case kCases[] = {{10, {}}, {16, {}}, {17, {17}}};
    auto r = zp2test::RunGameThread([&kCases] {
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("right from call " + std::to_string(c.k));
            Fresh();
            // Up is held throughout, and both axes at 80 are strong enough to give a diagonal.
            const Seen s = Calls(20, kRight, [&c](int k) { Pad(0, 0, k >= c.k ? 80 : 0, 80); });
            SAME(check, s.pressed, c.pressed);
            // The lock hides a direction from pressed only; held still shows what the stick does.
            CHILD_CHECK_EQ(check, D_801820D8[0].held & (kUp | kRight), kUp | kRight);
        }
        // Buttons are not locked: A at call 5 is pressed and restarts the repeat.
        check.Case("A during the lock");
        Fresh();
        const Seen s = Calls(50, kA, [](int k) { Pad(0, k >= 5 ? kA : 0, 0, 80); });
        SAME(check, s.pressed, 5);
        // Call 5 plus the first delay of 25 is 30, then every 10.
        SAME(check, s.repeat, 5, 30, 40, 50);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(MenuInput, SticksScaleWithADeadZoneAndGiveDirections) {
    struct Case {
        s8 x, y;
        // Raw values are multiplied by 128/80, cut toward zero, and y changes sign: 127 gives
        // 203.2, so 203, and -128 gives -204.8, so 204. 14 gives 22, which falls in the dead zone
        // and becomes 0.
        s32 stickX, stickY;
        // The weaker axis adds its direction only when above half the stronger: with 128 across,
        // 80 gives a diagonal, while 64 and 40 do not.
        u32 directions;
    };
    // A scaled value of exactly 24 lies outside the dead zone.
    const Case kCases[] = {
        {0, 0, 0, 0, 0},
        {14, 0, 0, 0, 0},
        {15, 0, 24, 0, kRight},
        {-15, 0, -24, 0, kLeft},
        {0, -14, 0, 0, 0},
        {0, 15, 0, -24, kUp},
        {80, 0, 128, 0, kRight},
        {0, 80, 0, -128, kUp},
        {0, -80, 0, 128, kDown},
        {80, 80, 128, -128, kRight | kUp},
        {-80, -80, -128, 128, kLeft | kDown},
        {80, 25, 128, -40, kRight},
        {25, -80, 40, 128, kDown},
        {127, -128, 203, 204, kRight | kDown},
        {80, 50, 128, -80, kRight | kUp},
        {80, 40, 128, -64, kRight},  // 64 is not above half of 128
    };
    auto r = zp2test::RunGameThread([&kCases] {
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("stick " + std::to_string(c.x) + ", " + std::to_string(c.y));
            Fresh();
            // Port 1, so the result cannot come from player 0's record, with A held to show that
            // directions are added to the buttons and do not replace them.
            Pad(1, kA, c.x, c.y);
            func_800622C0();
            const MenuInput& in = D_801820D8[1];
            CHILD_CHECK_EQ(check, in.present, 1);
            CHILD_CHECK_EQ(check, in.stickX, c.stickX);
            CHILD_CHECK_EQ(check, in.stickY, c.stickY);
            CHILD_CHECK_EQ(check, in.held, kA | c.directions);
            CHILD_CHECK_EQ(check, in.pressed, kA | c.directions);
            // After the call previous already equals this call's word, which is what the next call
            // needs to find new presses.
            CHILD_CHECK_EQ(check, in.previous, kA | c.directions);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(MenuInput, AbsentControllersReadNothingAndTheActivePlayerIsTheFirstHolding) {
    struct Case {
        const char* name;
        // -1 lets the update pick the lowest present port holding a button, or 0 when there is
        // none. Any other value here is taken as it is, even if another port holds something.
        s32 chosen;
        bool present[4];
        u16 buttons[4];
        s32 active;
    };
    const Case kCases[] = {
        {"no controller", -1, {false, false, false, false}, {kA, kA, kA, kA}, 0},
        {"only port 2 holds", -1, {true, true, true, true}, {0, 0, kA, 0}, 2},
        {"ports 1 and 3 hold", -1, {true, true, true, true}, {0, kStart, 0, kA}, 1},
        {"ports 0 and 2 hold", -1, {true, true, true, true}, {kA, 0, kStart, 0}, 0},
        {"an absent port's buttons", -1, {true, false, true, false}, {0, kA, 0, kA}, 0},
        {"present, nothing held", -1, {true, true, true, true}, {0, 0, 0, 0}, 0},
        {"a chosen player", 3, {true, true, true, true}, {0, kA, 0, 0}, 3},
    };
    auto r = zp2test::RunGameThread([&kCases] {
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Fresh();
            D_80092CC4 = c.chosen;
            // A value that no case expects, so the update has to write the active player even when
            // the answer is 0.
            D_80092CC8 = 99;
            for (int p = 0; p < 4; ++p) {
                if (c.present[p])
                    Pad(p, c.buttons[p]);
                else
                    D_8017CA08[p] = {c.buttons[p], 80, 80, 8, 0};
                // Leftover stick values: the record of an absent port must be cleared, not merely
                // skipped. Its pad also reports buttons and a full stick, which must not get
                // through.
                D_801820D8[p].stickX = D_801820D8[p].stickY = 5;
            }
            func_800622C0();
            CHILD_CHECK_EQ(check, D_80092CC8, c.active);
            for (int p = 0; p < 4; ++p) {
                const MenuInput& in = D_801820D8[p];
                CHILD_CHECK_EQ(check, in.present, c.present[p] ? 1 : 0);
                CHILD_CHECK_EQ(check, in.held, c.present[p] ? c.buttons[p] : 0);
                if (!c.present[p]) {
                    CHILD_CHECK_EQ(check, in.stickX, 0);
                    CHILD_CHECK_EQ(check, in.stickY, 0);
                }
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(MenuInput, StartIsTakenForEachPlayerAtTheFourthCall) {
    auto r = zp2test::RunGameThread([] {
        Fresh();
        // Neither 0 nor 1, so the untouched flags of the first three calls can be told from flags
        // written as 0.
        for (u8& b : D_80092CD0) b = 0xEE;
        Pad(0, kStart);
        Pad(1, kA);
        Pad(2, kStart | kA);
        zp2test::ChildChecks check;
        for (int k = 1; k <= 3; ++k) func_800622C0();
        check.Case("three calls");
        for (int p = 0; p < 4; ++p) CHILD_CHECK_EQ(check, D_80092CD0[p], 0xEE);
        func_800622C0();
        check.Case("fourth call");
        // Only the Start bit counts: port 2 holds A as well and still gets 1, port 1 holds A alone
        // and gets 0, and port 3 is absent.
        const u8 want[4] = {1, 0, 1, 0};
        for (int p = 0; p < 4; ++p) CHILD_CHECK_EQ(check, D_80092CD0[p], want[p]);
        // Start moves from port 0 to port 1 after the fourth call; the flags stay as they were
        // because they are taken just that once.
        Pad(1, kStart);
        Pad(0, 0);
        func_800622C0();
        check.Case("fifth call");
        for (int p = 0; p < 4; ++p) CHILD_CHECK_EQ(check, D_80092CD0[p], want[p]);
        CHILD_CHECK_EQ(check, D_80092CD4, 5);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
