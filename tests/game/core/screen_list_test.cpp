// The open-screen list: positions and queries, opening from inside callbacks,
// each screen's lifecycle over front-end frames, the draw read back from the
// display list, and the full list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/log/log.h"
#include "tests/game/core/screen_fixture.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using namespace screens;
using zp2test::DlCommand;

// Screens 0 to count - 1 in the list, opened and updated once.
void Opened(int count) {
    // Position -1 puts each screen behind the one before, so screen n becomes entry n. Tests can
    // use the two numbers interchangeably until a screen is opened in front or an entry goes.
    for (int n = 0; n < count; ++n) OpenScreen(n, -1);
    Frame();
    // Drops the calls of this first frame, so a test that reads sCalls finds only what happened
    // after the setup.
    sCalls.clear();
}

// Negative positions are resolved against the entry in D_80092CBC: -4 is the front, -3 the place
// of the running entry, -2 the place after it and -1 the end. With five entries and entry 2
// running they give 0, 2, 3 and 5. With none running (-5), -3 falls back to the front and -2 to
// the end.
TEST(ScreenList, PositionsResolveAndQueriesAnswerInsideTheListOnly) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        Opened(4);
        OpenScreen(4, -1);  // new, not yet opened: flags 0x2
        // No frame runs after this, so the focus bit has not reached the entry yet. That is why
        // the table expects flags 0 for screen 1 although it has the focus.
        func_8006211C(Record(1));
        // The index can equal the entry count, 5 here, which is a valid place to insert but holds
        // no entry. Those cases carry screen -1: the lookup gives 0 and leaves the caller's flags
        // word alone.
        struct Case {
            s32 selected, position, index;
            int screen;  // -1: none (0)
            u32 flags;
        };
        const Case kCases[] = {
            {-5, -4, 0, 0, 0},  {-5, -3, 0, 0, 0},  {-5, -2, 5, -1, 0}, {-5, -1, 5, -1, 0},
            {-5, 0, 0, 0, 0},   {-5, 4, 4, 4, 0x2}, {-5, 5, 5, -1, 0},  {-5, 7, 7, -1, 0},
            {2, -4, 0, 0, 0},   {2, -3, 2, 2, 0},   {2, -2, 3, 3, 0},   {2, -1, 5, -1, 0},
            {4, -2, 5, -1, 0},  {0, -3, 0, 0, 0},   {0, -2, 1, 1, 0},
        };
        zp2test::ChildChecks check;
        const u32 flagsOut = zp2test::TestWord(0x10);
        for (const Case& c : kCases) {
            check.Case("selected " + std::to_string(c.selected) + ", position " + std::to_string(c.position));
            // Set by hand to stand for a running callback. Outside callbacks it is -5, and the
            // relative positions would all take their fallback.
            D_80092CBC = c.selected;
            *GamePtr<u32>(flagsOut) = 0xAAAA;
            CHILD_CHECK_EQ(check, func_80061F38(c.position), c.index);
            const u32 want = c.screen < 0 ? 0 : Record(c.screen);
            CHILD_CHECK_EQ(check, func_800621C0(c.position, flagsOut), want);
            // The 0xAAAA written before the call must survive when no entry is found, so a caller
            // cannot take the flags word as a sign of success.
            CHILD_CHECK_EQ(check, *GamePtr<u32>(flagsOut), c.screen < 0 ? 0xAAAA : c.flags);
            // A zero address for the flags is allowed and changes nothing about the record
            // returned.
            CHILD_CHECK_EQ(check, func_800621C0(c.position, 0), want);
            CHILD_CHECK_EQ(check, func_80062240(), c.selected < 0 ? 0 : Record(c.selected));
        }
        D_80092CBC = -5;
        check.Case("queries");
        CHILD_CHECK_EQ(check, func_800621B0(), 5);
        CHILD_CHECK_EQ(check, func_80062278(), Record(1));
        // Membership goes by record: screen 3 is in the list, while screen 5 was never opened.
        CHILD_CHECK_EQ(check, func_8006216C(Record(3)), 1);
        CHILD_CHECK_EQ(check, func_8006216C(Record(5)), 0);
        // Setting the focus also returns the index of the entry found, 3 for screen 3, and the
        // focus query follows at once, without a frame in between.
        CHILD_CHECK_EQ(check, func_8006211C(Record(3)), 3);
        CHILD_CHECK_EQ(check, func_80062278(), Record(3));
        // An index equal to the entry count is outside the list, so the query must answer 0 and
        // not whatever lies in the slot after the last entry.
        D_80092CC0 = 5;
        CHILD_CHECK_EQ(check, func_80062278(), 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Focusing a record that is not in the list is not ignored: it returns -5 and also stores -5 as
// the focus index, so the former focus is lost.
TEST(ScreenList, FocusingAnAbsentScreenLeavesNoEntryFocused) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        Opened(3);
        func_8006211C(Record(1));
        // Lets the focus bit get into entry 1's flags. Without this frame the later checks would
        // pass even if an old bit were never cleared.
        Frame();
        CHILD_EXPECT_EQ(func_8006211C(Record(7)), -5);
        CHILD_EXPECT_EQ(D_80092CC0, -5);
        CHILD_EXPECT_EQ(func_80062278(), 0);
        // This frame's update still sees last frame's focus bit.
        Frame();
        // The calls of the frame just run may still carry the old focus, so only those of the next
        // frame are checked, updates and draws alike.
        sCalls.clear();
        Frame();
        for (s32 i = 0; i < 3; ++i) {
            u32 flags = 0;
            func_800621C0(i, GameWord(&flags));
            CHILD_EXPECT_EQ(flags & kScreenFocused, 0);
        }
        for (const Call& c : sCalls) CHILD_EXPECT_EQ(c.focused, 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Screen 1's callback opens screen 5 at a position; where it lands, where the
// running entry is then, and in which frame screen 5's open runs.
TEST(ScreenList, OpeningFromACallbackPlacesTheScreenAroundTheRunningEntry) {
    // The list is 0, 1, 2 when screen 1's callback opens screen 5. Putting it in front of the
    // running entry moves that entry from index 1 to 2, and D_80092CBC has to move along while the
    // callback is still running.
    struct Case {
        const char* name;
        Kind from;
        s32 position;
        std::vector<int> order;
        s32 runningAfter;  // D_80092CBC right after the open, inside the callback
        int openFrame;
    };
    const Case kCases[] = {
        {"update, last", kUpdate, -1, {0, 1, 2, 5}, 1, 3},
        {"update, in front", kUpdate, -3, {0, 5, 1, 2}, 2, 3},
        {"update, after", kUpdate, -2, {0, 1, 5, 2}, 1, 3},
        {"update, first", kUpdate, -4, {5, 0, 1, 2}, 2, 3},
        // From the open callback the first pass goes on after the running
        // entry: a screen put behind it is opened in the same frame, one put
        // in front of it in the next.
        {"open, last", kOpen, -1, {0, 1, 2, 5}, 1, 2},
        {"open, after", kOpen, -2, {0, 1, 5, 2}, 1, 2},
        {"open, in front", kOpen, -3, {0, 5, 1, 2}, 2, 3},
    };
    for (const Case& c : kCases) {
        auto r = zp2test::RunGameThread([&c] {
            Reset();
            OpenScreen(0, -1);
            // Both branches give the order 0, 1, 2 but differ in what screen 1 does in frame 2.
            // Opened before frame 1 it is past its open callback and only updates; opened after
            // frame 1 it has its open callback in frame 2.
            if (c.from == kUpdate) OpenScreen(1, -1);
            Frame();
            if (c.from == kOpen) OpenScreen(1, -1);
            OpenScreen(2, -1);
            // Neither 99 nor record 0 is expected by a case, so a callback that never ran shows up
            // as a failure.
            s32 running = 99;
            u32 runningScreen = 0;
            sAction = [&](int screen, Kind kind) {
                // The frame check makes the open happen once. Screen 1 updates again in frame 3
                // and would otherwise open screen 5 a second time.
                if (screen != 1 || kind != c.from || sFrame != 2) return;
                OpenScreen(5, c.position);
                running = D_80092CBC;
                runningScreen = func_80062240();
            };
            Frame();
            Frame();
            zp2test::ChildChecks check;
            check.Case(c.name);
            SAME(check, Order(), c.order);
            CHILD_CHECK_EQ(check, running, c.runningAfter);
            // The index may have changed, but it must still lead to screen 1's record. This
            // catches an insert that shifts the entries and not the running index.
            CHILD_CHECK_EQ(check, runningScreen, Record(1));
            // An open asked for in an update waits until frame 3 wherever the screen lands,
            // because the pass that runs the open callbacks is already over in frame 2.
            SAME(check, FramesOf(5, kOpen), c.openFrame);
            SAME(check, FramesOf(1, kOpen), c.from == kOpen ? 2 : 1);
            SAME(check, FramesOf(2, kOpen), 2);
            // Nothing else ran twice in frame 2.
            SAME(check, FramesOf(1, kUpdate), c.from == kOpen ? std::vector<int>{2, 3} : std::vector<int>{1, 2, 3});
            // After the frame no entry is running again, even though the index was shifted during
            // a callback.
            CHILD_CHECK_EQ(check, D_80092CBC, -5);
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// The focus is kept as an index, so an insert in front has to raise it. After screen 5 goes to
// position 0 the list is 5, 0, 1, 2 and the focus on screen 2 goes from index 2 to 3; an insert
// behind it changes nothing.
TEST(ScreenList, OpeningInFrontOfTheFocusKeepsTheFocusedScreen) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        Opened(3);
        func_8006211C(Record(2));
        OpenScreen(5, 0);
        CHILD_EXPECT_EQ(D_80092CC0, 3);
        CHILD_EXPECT_EQ(func_80062278(), Record(2));
        OpenScreen(6, -1);  // behind it
        CHILD_EXPECT_EQ(D_80092CC0, 3);
        // The flag hands the focus to the new screen at once. The list is now 5, 0, 1, 2, 6, 7, so
        // the focus index is 5.
        OpenScreen(7, -1, kScreenFocused);
        CHILD_EXPECT_EQ(D_80092CC0, 5);
        CHILD_EXPECT_EQ(func_80062278(), Record(7));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The period counts from the frame of the open: period 3 updates in frames 1, 4 and 7, and period
// 7 would come round again only in frame 8, past the end of the test. Period 0 behaves like 1. The
// period does not touch drawing, which happens in every frame.
TEST(ScreenList, ScreensUpdateInTheFrameOfTheOpenAndThenEveryPeriod) {
    struct Case {
        u8 period;
        std::vector<int> updates;
    };
    const Case kCases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7}}, {1, {1, 2, 3, 4, 5, 6, 7}}, {2, {1, 3, 5, 7}}, {3, {1, 4, 7}}, {7, {1}},
    };
    auto r = zp2test::RunGameThread([&kCases] {
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("period " + std::to_string(c.period));
            // Each case expects frame numbers that start at 1 again, so the list, the calls and
            // the frame count must not carry over.
            Reset();
            Make<0>(c.period);
            OpenScreen(0, -1);
            for (int f = 0; f < 7; ++f) Frame();
            SAME(check, FramesOf(0, kOpen), 1);
            SAME(check, FramesOf(0, kUpdate), c.updates);
            SAME(check, FramesOf(0, kDraw), 1, 2, 3, 4, 5, 6, 7);
            // The open callback runs before the first update of that frame.
            CHILD_CHECK(check, sCalls.size() >= 2 && sCalls[0].kind == kOpen && sCalls[1].kind == kUpdate);
            for (const Call& call : sCalls) {
                // Open, update and draw callbacks all find their own entry in D_80092CBC; with a
                // single screen that is index 0.
                CHILD_CHECK_EQ(check, call.selected, 0);
                CHILD_CHECK_EQ(check, call.context, GameWord(D_801820D8));
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Screen 1 is closed from a callback in frame 3: it is neither updated nor
// drawn from then on, and its close callback runs on the fourth update after.
TEST(ScreenList, AClosedScreenGoesAfterThreeDrawsAndItsCloseRunsOnTheFourthUpdate) {
    // The two ways of closing differ only in frame 3. Closed from screen 0's update, screen 1
    // misses its update and its draw of that frame; closed from screen 0's draw, it has already
    // updated and misses only the draw.
    for (Kind from : {kUpdate, kDraw}) {
        auto r = zp2test::RunGameThread([from] {
            Reset();
            Opened(3);
            sFrame = 1;
            // The focus goes on the entry behind the one to be removed, so the removal has to
            // lower the index from 2 to 1 to stay on screen 2.
            func_8006211C(Record(2));
            sAction = [from](int screen, Kind kind) {
                if (screen == 0 && kind == from && sFrame == 3) func_800620CC(Record(1));
            };
            std::vector<std::vector<int>> orders;
            for (int f = 2; f <= 8; ++f) {
                Frame();
                // Frames start at 2 here, so orders[i] is the list after frame i + 2.
                orders.push_back(Order());
            }
            zp2test::ChildChecks check;
            check.Case(from == kUpdate ? "closed in an update" : "closed in a draw");
            SAME(check, FramesOf(1, kUpdate), from == kUpdate ? std::vector<int>{2} : std::vector<int>{2, 3});
            SAME(check, FramesOf(1, kDraw), 2);
            // Closed in frame 3, the entry keeps its place through frames 4, 5 and 6, and its
            // close callback runs in frame 7, whichever callback closed it.
            SAME(check, FramesOf(1, kClose), 7);
            SAME(check, orders[4], 0, 1, 2);  // after frame 6
            SAME(check, orders[5], 0, 2);     // after frame 7
            // The focus index followed the removal.
            CHILD_CHECK_EQ(check, D_80092CC0, 1);
            CHILD_CHECK_EQ(check, func_80062278(), Record(2));
            // The neighbour behind the removed entry must not lose an update in frame 7, when it
            // moves down one place.
            SAME(check, FramesOf(2, kUpdate), 2, 3, 4, 5, 6, 7, 8);
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// The focus index drops from 1 to 0 here, so the focus ends on screen 0 and not on screen 2, which
// moves into the freed place.
TEST(ScreenList, RemovingTheFocusedEntryMovesTheFocusToTheOneBefore) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        Opened(3);
        func_8006211C(Record(1));
        func_800620CC(Record(1));
        // A closed entry goes on the fourth update, so five frames leave one to spare.
        for (int f = 0; f < 5; ++f) Frame();
        zp2test::ChildChecks check;
        SAME(check, Order(), 0, 2);
        CHILD_CHECK_EQ(check, D_80092CC0, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The focus reaches callbacks through a bit in the entry's flags that is refreshed during the
// frame. A draw therefore gets the new focus in the frame of the change, and an update gets it one
// frame later.
TEST(ScreenList, FocusBitsAndTheFocusedArgumentFollowTheFocusIndex) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        Opened(3);
        func_8006211C(Record(1));
        Frame();
        zp2test::ChildChecks check;
        for (s32 focus : {2, 1, 0}) {
            check.Case("focus " + std::to_string(focus));
            func_8006211C(Record(focus));
            sCalls.clear();
            // D_80092CD4 goes up by one each time the menu input is built, so its difference over
            // a frame shows that it was built once and not once per entry.
            const s32 readsBefore = D_80092CD4;
            Frame();
            for (s32 i = 0; i < 3; ++i) {
                u32 flags = 0xFF;
                func_800621C0(i, GameWord(&flags));
                // The whole word is compared, so an opened entry may carry nothing but the focus
                // bit.
                CHILD_CHECK_EQ(check, flags, i == focus ? 1 : 0);
            }
            // The update sees last frame's focus; the draw this frame's.
            for (const Call& c : CallsOf(focus, kDraw)) CHILD_CHECK_EQ(check, c.focused, 1);
            for (int n = 0; n < 3; ++n) {
                if (n == focus) continue;
                for (const Call& c : CallsOf(n, kDraw)) CHILD_CHECK_EQ(check, c.focused, 0);
            }
            CHILD_CHECK_EQ(check, D_80092CD4 - readsBefore, 1);
        }
        // The update of the focused entry gets 1 and its menu input first.
        sCalls.clear();
        std::vector<int> readsAtUpdate;
        sAction = [&](int screen, Kind kind) {
            // Packs the count and the screen into one number. If the count was 3 before the frame,
            // the updates must note 40, 41 and 42: the input is built before the first of them and
            // not again.
            if (kind == kUpdate) readsAtUpdate.push_back(D_80092CD4 * 10 + screen);
        };
        const s32 reads = D_80092CD4;
        Frame();
        check.Case("update");
        // The loop above ended with the focus on entry 0 and ran a frame, so the bit is in place
        // and this update already sees it.
        CHILD_CHECK_EQ(check, CallsOf(0, kUpdate).at(0).focused, 1);
        CHILD_CHECK_EQ(check, CallsOf(1, kUpdate).at(0).focused, 0);
        SAME(check, readsAtUpdate, (reads + 1) * 10 + 0,
             (reads + 1) * 10 + 1, (reads + 1) * 10 + 2);
        // With no entry focused no menu input is built.
        func_8006211C(Record(9));
        Frame();
        // Taken after one full frame, since the first frame without a focus still starts with the
        // old bit set.
        const s32 unfocused = D_80092CD4;
        Frame();
        CHILD_CHECK_EQ(check, D_80092CD4, unfocused);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// An update of an empty list must return before it writes anything, even the resets that a normal
// update makes.
TEST(ScreenList, AnEmptyListUpdatesToZeroAndTouchesNothing) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        // None of these is a resting value. An update that went through its usual steps would put
        // -5 back in D_80092CBC or count up D_80092CD4, and the checks below would see it.
        D_80092CBC = 3;
        D_80092CC0 = 2;
        D_80092CD4 = 7;
        u8* records = reinterpret_cast<u8*>(D_801820D8);
        // The pattern differs from byte to byte and repeats only after 256 bytes, so cleared or
        // moved data would not compare equal.
        for (size_t i = 0; i < sizeof(D_801820D8); ++i) records[i] = u8(i * 5 + 1);
        for (u32& w : D_80182348) w = 0x5A5A0000 + u32(&w - D_80182348);
        std::vector<u8> before(records, records + sizeof(D_801820D8));
        std::vector<u32> entries(std::begin(D_80182348), std::end(D_80182348));
        CHILD_EXPECT_EQ(func_800625C0(), 0);
        CHILD_EXPECT(std::vector<u8>(records, records + sizeof(D_801820D8)) == before);
        CHILD_EXPECT(std::vector<u32>(std::begin(D_80182348), std::end(D_80182348)) == entries);
        CHILD_EXPECT_EQ(D_80092CBC, 3);
        CHILD_EXPECT_EQ(D_80092CC0, 2);
        CHILD_EXPECT_EQ(D_80092CD4, 7);
        CHILD_EXPECT(sCalls.empty());
        // Taken back to no running entry before the open, because a list change also adjusts the
        // running index.
        D_80092CBC = -5;
        OpenScreen(0, -1);
        CHILD_EXPECT_EQ(func_800625C0(), 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- the draw

std::vector<DlCommand> Drawn(s32 fill) {
    // Every call starts writing at the beginning of sList again, so the result holds this draw
    // alone. It is a copy and stays valid when the next call overwrites the list.
    D_80173CC0 = GameWord(sList);
    func_80062878(fill);
    return zp2test::AppendedCommands(GameWord(sList));
}

// The third command is the screen's own mark with its number in the low bits, 0xC0DE0002 for
// screen 2, so comparing whole lists also proves the order of the screens.
std::vector<DlCommand> EntryCommands(int screen) {
    return {{0xDA380007, GameWord(D_80182078)},
            {0xDA380003, GameWord(D_80181EB0)},
            {0xC0DE0000 | u32(screen), 0},
            {0xE7000000, 0}};
}

TEST(ScreenListDraw, EachShownEntryGetsBothMatricesItsCommandsAndAPipeSync) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        Opened(4);
        func_800620CC(Record(1));  // closing: not drawn
        func_8006211C(Record(2));
        // This frame puts the focus bit on screen 2. It has to come before screen 5 is opened, or
        // that screen would no longer be new.
        Frame();
        OpenScreen(5, -1);  // new: not drawn
        sCalls.clear();
        const auto got = Drawn(0);
        std::vector<DlCommand> want;
        for (int n : {0, 2, 3}) {
            const auto e = EntryCommands(n);
            want.insert(want.end(), e.begin(), e.end());
        }
        CHILD_EXPECT(got == want);
        for (const Call& c : sCalls) CHILD_EXPECT_EQ(c.selected, c.screen);  // screen n is entry n
        // The draw is called here without an update before it and relies on the focus bit that the
        // frame above left.
        CHILD_EXPECT_EQ(CallsOf(2, kDraw).at(0).focused, 1);
        CHILD_EXPECT_EQ(D_80092CBC, -5);
        // Entries are drawn even when a fill is asked for, and then no fill.
        CHILD_EXPECT_EQ(Drawn(1).size(), want.size());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// What counts is whether an entry was drawn, not whether the list is empty: a new or a closing
// entry leaves the screen as blank as no entry does.
TEST(ScreenListDraw, FillsWhiteWhenNothingIsDrawnAndTheFillIsAsked) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        // The RDP switches to fill mode, fills and switches back. The rectangle word ends in 4FC
        // and 3BC, corners in quarter pixels: 1276 / 4 = 319 and 956 / 4 = 239, so it covers 320
        // by 240 pixels.
        const std::vector<DlCommand> white = {
            {0xE7000000, 0}, {0xF7000000, 0xFFFFFFFF}, {0xE3000A01, 0x00300000}, {0xE200001C, 0},
            {0xF64FC3BC, 0}, {0xE7000000, 0},          {0xE3000A01, 0},
        };
        zp2test::ChildChecks check;
        check.Case("empty");
        CHILD_CHECK(check, Drawn(1) == white);
        CHILD_CHECK(check, Drawn(0).empty());
        check.Case("only a new entry");
        OpenScreen(0, -1);
        CHILD_CHECK(check, Drawn(1) == white);
        check.Case("only a closing entry");
        // Opens the entry first, so that the next draw skips it for closing and not for being new.
        Frame();
        func_800620CC(Record(0));
        CHILD_CHECK(check, Drawn(1) == white);
        CHILD_CHECK(check, Drawn(0).empty());
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The screens that draw from the front end's vertex pools switch the dynamic
// data pointer to this frame's pool from the first of them to the end of the
// draw; D_80178690 is noted by each draw callback.
TEST(ScreenListDraw, PooledScreensSwitchTheDynamicDataUntilTheDrawEnds) {
    struct Case {
        const char* name;
        ScreenRecord* pooled;
        s32 parity;
    };
    const Case kCases[] = {
        {"menu page 412C", &D_800E412C, 0},
        {"menu page 4220", &D_800E4220, 1},
        {"controller pak", &D_80093EE4, 0},
        {"controller pak, parity 1", &D_80093EE4, 1},
    };
    // The addresses rise and lie far apart, so comparing the pointer with the two pool starts is
    // enough to tell where it is; the draws move it only by 0x40 each.
    constexpr u32 kMain = 0x80200000, kPool0 = 0x80250000, kPool1 = 0x80270000;
    for (const Case& c : kCases) {
        auto r = zp2test::RunGameThread([&c] {
            Reset();
            Use<7>(*c.pooled);
            // The second pooled screen is of the other kind. It must not save the pointer again,
            // or the end of the draw would restore an address in the pool instead of the main one.
            Use<8>(c.pooled == &D_80093EE4 ? D_800E412C : D_80093EE4);
            OpenScreen(0, -1);
            OpenScreen(7, -1);
            OpenScreen(1, -1);
            OpenScreen(8, -1);
            // Opens all four screens so that they are drawn, before the pointers under test are
            // set.
            Frame();
            D_80181EF0[0] = kPool0;
            D_80181EF0[1] = kPool1;
            D_80091E70 = c.parity;
            D_80178690 = kMain;
            std::vector<int> seen;
            sAction = [&seen](int screen, Kind kind) {
                if (kind != kDraw) return;
                seen.push_back(screen);
                seen.push_back(D_80178690 >= kPool1 ? 2 : D_80178690 >= kPool0 ? 1 : 0);
                // Every screen takes vertices from the pointer's pool.
                D_80178690 += 0x40;
            };
            Drawn(0);
            zp2test::ChildChecks check;
            check.Case(c.name);
            const int pool = c.parity == 0 ? 1 : 2;
            // Pairs of screen and pool: screen 0 still draws from the main data, screen 7 makes
            // the switch, and screen 1 stays in the pool although it is not a pooled screen
            // itself.
            SAME(check, seen, 0, 0, 7, pool, 1, pool, 8, pool);
            // Back to the main data as the screen before the switch left it.
            CHILD_CHECK_EQ(check, D_80178690, kMain + 0x40);
            // A list without them leaves the pointer alone.
            seen.clear();
            func_800620CC(Record(7));
            func_800620CC(Record(8));
            // Differs from the value restored by the first draw, so a stale saved pointer would
            // show. Screens 0 and 1 then take 0x40 each, which makes 0x80.
            D_80178690 = kMain + 8;
            Drawn(0);
            SAME(check, seen, 0, 0, 1, 0);
            CHILD_CHECK_EQ(check, D_80178690, kMain + 8 + 0x80);
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// ---- the full list

std::string sLog;
// Appends, so sLog keeps all text since the sink was set and the test can tell one line from two.
void Capture(const char* text, size_t length, void*) { sLog.append(text, length); }

// The list holds eight screens. A refused open must leave the count, the order, the focus and the
// fade words as they were.
TEST(ScreenList, ANinthOpenIsRefusedAndTheFadeStateStays) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        Zp2SetLogSink(Capture, nullptr);
        D_801823A8 = 2;
        D_801823AC = 0x12345678;
        D_801823B0 = 77;
        // Even screens go to the end and odd ones to the front, which gives 7, 5, 3, 1, 0, 2, 4,
        // 6. A refused open that still shifted entries would disturb this order.
        for (int n = 0; n < 8; ++n) OpenScreen(n, n % 2 == 0 ? -1 : -4);
        CHILD_EXPECT_EQ(func_800621B0(), 8);
        CHILD_EXPECT(sLog.empty());
        const std::vector<int> eight = Order();
        // This open also asks for the focus, which must stay at -5 as the screen never gets an
        // entry.
        OpenScreen(8, -1, kScreenFocused);
        OpenScreen(9, 0);
        CHILD_EXPECT_EQ(func_800621B0(), 8);
        CHILD_EXPECT(Order() == eight);
        CHILD_EXPECT_EQ(D_801823A8, 2);
        CHILD_EXPECT_EQ(D_801823AC, 0x12345678u);
        CHILD_EXPECT_EQ(D_801823B0, 77);
        CHILD_EXPECT_EQ(D_80092CC0, -5);
        char line[80];
        std::snprintf(line, sizeof(line), "[zp2] screen list full: screen %08X not opened\n", Record(8));
        // Two opens were refused but the log holds a single line, the one for screen 8: the second
        // refusal adds nothing.
        CHILD_EXPECT(sLog == line);
        // Once one goes, there is room again.
        func_800620CC(Record(0));
        for (int f = 0; f < 5; ++f) Frame();
        OpenScreen(9, -1);
        CHILD_EXPECT_EQ(func_800621B0(), 8);
        // The freed place is closed up, so the new screen lands at index 7, the last one.
        CHILD_EXPECT_EQ(func_800621C0(7, 0), Record(9));
        Zp2SetLogSink(nullptr, nullptr);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
