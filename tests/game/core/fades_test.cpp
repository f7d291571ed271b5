// Screen changes through the fade screen, over front-end frames with test
// screens, and the colour overlay it draws, read back from the display list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/game/core/screen_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

// The neighbours a fade calls: the resource no-op, the text bank and sounds.
ZP2_FAKE(void, func_8006394C, (), ())
ZP2_FAKE(s32, func_80061800, (), ())
ZP2_FAKE(u32, func_80061884, (), ())
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))

namespace {

using namespace screens;
using zp2test::DlCommand;

u32 FadeWord() { return GameWord(&D_80092CE0); }
// The anchor is the first entry that stays: screens listed before it are closed and the fade goes
// in just ahead of it. With 0 every listed screen is closed.
void Change(u32 target, u32 anchor = 0) { func_80062D98(target, anchor); }

// The fade screen's entry index, -1 when it is not in the list.
s32 FadeIndex() {
    // The 0 stands for an output address, given when the flags are not wanted. The first match is
    // returned, so with two fades listed (a change made during a fade) this finds the older,
    // closing one.
    for (s32 i = 0; i < func_800621B0(); ++i)
        if (func_800621C0(i, 0) == FadeWord()) return i;
    return -1;
}
// False also when the fade is no longer listed, so a caller has to ask in the frames between its
// being marked and its removal. A finished fade looks the same here as one that never closed.
bool FadeClosing() {
    u32 flags = 0;
    const s32 i = FadeIndex();
    return i >= 0 && func_800621C0(i, GameWord(&flags)) != 0 && (flags & kScreenClosing) != 0;
}

// The overlay alpha this frame's list holds (-1: no overlay), and its render mode.
struct Overlay {
    // The value -1 lies outside the byte an alpha is read from, so a list without an overlay
    // cannot be mistaken for a drawn overlay of alpha 0.
    int alpha = -1;
    u32 mode = 0;
    u32 colour = 0;
};
// The colour command holds red, green, blue and alpha from the top byte down: 0x0A141E80 gives
// colour 0x0A141E and alpha 128. If a list holds several such commands, the last one wins, and the
// same goes for the mode.
Overlay OverlayOf(const std::vector<DlCommand>& cmds) {
    Overlay o;
    for (size_t i = 0; i < cmds.size(); ++i) {
        if (cmds[i].Opcode() == 0xFA) {
            o.alpha = int(cmds[i].w1 & 0xFF);
            o.colour = cmds[i].w1 >> 8;
        }
        if (cmds[i].Opcode() == 0xE2) o.mode = cmds[i].w1;
    }
    return o;
}
// Each call runs one whole frame before it reads the list, so a loop over this must not call
// Frame() as well, or its frame numbers would shift.
Overlay FrameOverlay() {
    Frame();
    return OverlayOf(zp2test::AppendedCommands(GameWord(sList)));
}

// A step of 256 is more than the whole range of 255, so one update reaches full colour, held at
// 255, and the next takes the level to -1. In Order() the fade screen shows as -2.
TEST(Fade, StepsOf256SwapOnTheFirstUpdateAndCloseOnTheNext) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        // Cleared here so that the 1 found after frame 1 must have been written since.
        D_80092B58 = 0;
        func_80062F1C(0, 256, 0, 256, 0);
        Change(Record(1));
        zp2test::ChildChecks check;
        SAME(check, Order(), -2);
        CHILD_CHECK_EQ(check, D_80092CC0, 0);
        Frame();
        check.Case("frame 1");
        // The swap lists the target ahead of the fade screen, but its open and first update only
        // come in frame 2.
        SAME(check, Order(), 1, -2);
        CHILD_CHECK_EQ(check, D_801823A8, 2);
        CHILD_CHECK_EQ(check, D_801823B0, 255);
        CHILD_CHECK_EQ(check, D_80092B58, 1);
        CHILD_CHECK(check, !FadeClosing());
        Frame();
        check.Case("frame 2");
        SAME(check, FramesOf(1, kOpen), 2);
        SAME(check, FramesOf(1, kUpdate), 2);
        CHILD_CHECK(check, FadeClosing());
        CHILD_CHECK_EQ(check, func_80062278(), Record(1));
        // A screen marked as closing stays listed for a while: marked in frame 2, the fade is gone
        // after frame 6.
        for (int f = 0; f < 4; ++f) Frame();
        check.Case("frame 6");
        SAME(check, Order(), 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Frames of the swap (the target in the list) and of the fade screen's close
// for a fade started alone, by its two steps; a step of 0 does not wait.
TEST(Fade, TheStepsSetTheFramesOfTheSwapAndTheClose) {
    struct Case {
        s32 outStep, inStep;
        int swap, close;
    };
    // The level climbs by the out-step until it reaches 255, is held there, and then falls by the
    // in-step until it is 0 or less. Steps of 254 give 254, 255 (swap in frame 2), 1, -253 (close
    // in frame 4); steps of 85 give 85, 170, 255, 170, 85, 0, so 3 and 6. A step of 255 lands
    // exactly on both ends and needs one update each way.
    const Case kCases[] = {
        {256, 256, 1, 2}, {0, 0, 1, 2}, {0, 256, 1, 2}, {128, 128, 2, 4}, {255, 255, 1, 2}, {254, 254, 2, 4},
        {85, 85, 3, 6},
    };
    auto r = zp2test::RunGameThread([&kCases] {
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("steps " + std::to_string(c.outStep) + ", " + std::to_string(c.inStep));
            // The loop below stops as soon as the fade is marked as closing, while it is still
            // listed, so each case has to start from an empty list.
            Reset();
            func_80062F1C(0, u32(c.outStep), 0, u32(c.inStep), 0);
            Change(Record(1));
            int swap = 0, close = 0;
            // Eight frames are enough for the slowest case, which closes in frame 6. If an event
            // does not happen its variable stays 0, which no case expects, so the check fails
            // instead of the loop hanging.
            for (int f = 1; f <= 8 && close == 0; ++f) {
                Frame();
                if (swap == 0 && func_8006216C(Record(1))) swap = f;
                if (FadeClosing()) close = f;
            }
            CHILD_CHECK_EQ(check, swap, c.swap);
            CHILD_CHECK_EQ(check, close, c.close);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A fade ends in its last phase at level 0 or below; the next starts again
// from the first.
TEST(Fade, EachChangeStartsItsFadeFromTheBeginning) {
    // The first fade leaves its phase at 2 and its level below zero. Levels of 85, 170, 255 in the
    // second fade are only possible if the change sets both back; otherwise it would carry on
    // falling.
    auto r = zp2test::RunGameThread([] {
        Reset();
        func_80062F1C(0, 256, 0, 256, 0);
        Change(Record(1));
        for (int f = 0; f < 6; ++f) Frame();
        CHILD_EXPECT_EQ(FadeIndex(), -1);
        CHILD_EXPECT_EQ(D_801823A8, 2);
        func_80062F1C(0, 85, 0, 4, 0);
        Change(Record(2));
        std::vector<int> levels;
        for (int f = 0; f < 3; ++f) {
            Frame();
            levels.push_back(D_801823B0);
        }
        zp2test::ChildChecks check;
        SAME(check, levels, 85, 170, 255);
        // Now waiting for the first target to go.
        CHILD_CHECK_EQ(check, D_801823A8, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The boot's fade: out by 85 to black, then in by 4, the overlay following
// the level; the target is drawn from the frame after its open.
TEST(Fade, TheBootFadeRisesInThreeUpdatesAndFallsInSixtyFour) {
    // The fade takes 3 + 64 = 67 frames: 255 - 4 * 63 is 3, and the 64th step gives -1, which ends
    // it. The level itself is not held at 0, so the last wanted level is a real -1, while the last
    // wanted alpha of -1 means that no overlay was found.
    auto r = zp2test::RunGameThread([] {
        Reset();
        func_80062F1C(0, 85, 0, 4, 0);
        Change(Record(1));
        std::vector<int> levels, alphas, opaque;
        for (int f = 1; f <= 67; ++f) {
            const Overlay o = FrameOverlay();
            levels.push_back(D_801823B0);
            alphas.push_back(o.alpha);
            if (o.mode == 0x0F0A4000) opaque.push_back(f);
        }
        std::vector<int> wantLevels = {85, 170, 255}, wantAlphas = {85, 170, 255};
        for (int k = 1; k <= 64; ++k) wantLevels.push_back(255 - 4 * k);
        for (int k = 1; k <= 63; ++k) wantAlphas.push_back(255 - 4 * k);
        wantAlphas.push_back(-1);  // closed in frame 67: not drawn
        zp2test::ChildChecks check;
        check.Case("boot fade");
        SAME(check, levels, wantLevels);
        SAME(check, alphas, wantAlphas);
        // Only an alpha of exactly 255 is drawn in the mode 0x0F0A4000, and the level is there in
        // frame 3 alone: it is 170 in frame 2 and 251 in frame 4.
        SAME(check, opaque, 3);
        CHILD_CHECK(check, FadeClosing());
        SAME(check, FramesOf(1, kOpen), 4);
        CHILD_CHECK_EQ(check, FramesOf(1, kDraw).front(), 4);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Frame 1 is the swap, so the three steps down fall in frames 2 to 4. Reaching exactly 0 is enough
// to close, with no further update below it; frame 5 shows the mark staying set.
TEST(Fade, TheLastClosingFrameIsTheOneThatPassesZero) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        func_80062F1C(0, 256, 0, 85, 0);
        Change(Record(1));
        std::vector<int> closing;
        for (int f = 1; f <= 5; ++f) {
            Frame();
            closing.push_back(FadeClosing() ? 1 : 0);
        }
        zp2test::ChildChecks check;
        // 255 - 85 k: 170, 85, 0; at 0 the fade is done.
        SAME(check, closing, 0, 0, 0, 1, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The screens in front of the fade screen close in its first update; it waits,
// fully coloured, until they are gone, then opens the target in front of
// itself. D_80092CCC keeps the last page closed.
TEST(Fade, ClosesTheScreensInFrontAndRemembersTheLastPage) {
    struct Case {
        const char* name;
        std::vector<int> list;  // 7 on D_800E4118, 8 on the controller-pak screen
        int anchor;             // -1: none
        int last;               // -1: D_80092CCC untouched
        std::vector<int> after;
    };
    const Case kCases[] = {
        {"two pages", {0, 1}, -1, 1, {5, -2}},
        {"a page, then the special one", {0, 7}, -1, 0, {5, -2}},
        {"only the special ones", {7, 8}, -1, -1, {5, -2}},
        {"pak screen between pages", {0, 8, 1, 7}, -1, 1, {5, -2}},
        {"anchored in the middle", {0, 1, 2}, 1, 0, {5, -2, 1, 2}},
    };
    // A value that is no record's address and not 0 either, so that "left alone" can be told from
    // both "set to a page" and "cleared".
    constexpr u32 kUntouched = 0xC0C0C0C0;
    for (const Case& c : kCases) {
        auto r = zp2test::RunGameThread([&c] {
            Reset();
            Use<7>(D_800E4118);
            Use<8>(D_80093EE4);
            // Screens are listed in the order they are opened here, the first one in front. The
            // frame that follows is frame 1, so the change starts in frame 2 and the swap comes in
            // frame 6.
            for (int n : c.list) OpenScreen(n, -1);
            Frame();
            D_80092CCC = kUntouched;
            // The colour word has red in its lowest byte, so 0x00332211 is drawn as 0x112233. The
            // slow in-step of 4 keeps the fade from ending within the frames watched here.
            func_80062F1C(0, 256, 0, 4, 0x00332211);
            Change(Record(5), c.anchor < 0 ? 0 : Record(c.anchor));
            std::vector<int> alphas;
            std::vector<u32> colours;
            for (int f = 0; f < 5; ++f) {
                const Overlay o = FrameOverlay();
                alphas.push_back(o.alpha);
                colours.push_back(o.colour);
            }
            zp2test::ChildChecks check;
            check.Case(c.name);
            // The closed screens are gone through in list order and the last ordinary page stays:
            // for 0, 8, 1, 7 that is 1, as 7 and 8 use the two special records and are passed
            // over.
            CHILD_CHECK_EQ(check, D_80092CCC, c.last < 0 ? kUntouched : Record(c.last));
            SAME(check, Order(), c.after);
            // At full colour while it waits (frames 2 to 5) and at the swap (6).
            SAME(check, alphas, 255, 255, 255, 255, 255);
            for (u32 colour : colours) CHILD_CHECK_EQ(check, colour, 0x112233);
            for (int n : c.list) {
                // Comparing the numbers works because the anchored case lists its screens in
                // rising order. A new anchored case in another order would need their positions
                // instead.
                const bool inFront = c.anchor < 0 || n < c.anchor;
                SAME(check, FramesOf(n, kClose), inFront ? std::vector<int>{6} : std::vector<int>{});
            }
            // No values means no open so far: in frame 6 the target is listed but has not been
            // opened.
            SAME(check, FramesOf(5, kOpen));
            Frame();
            SAME(check, FramesOf(5, kOpen), 7);
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// func_80062F1C fills D_80092D08, the settings for the next fade. A change copies them to
// D_80092CF4, the running fade's, and puts the defaults back, so the second change, which sets
// nothing, runs on 6, 4, 2, 4 and white.
TEST(Fade, TheNextFadeIsUsedOnceAndThenBackToItsDefault) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        func_80062F1C(1, 2, 3, 4, 5);
        Change(Record(1));
        zp2test::ChildChecks check;
        check.Case("first change");
        SAME(check, std::vector<int>(std::begin(D_80092CF4), std::end(D_80092CF4)), 1, 2, 3, 4, 5);
        SAME(check, std::vector<int>(std::begin(D_80092D08), std::end(D_80092D08)), 6, 4, 2, 4, 0xFFFFFF);
        CHILD_CHECK_EQ(check, D_801823AC, Record(1));
        // A change while a fade is open closes that fade and starts another.
        check.Case("second change");
        Change(Record(2));
        SAME(check, std::vector<int>(std::begin(D_80092CF4), std::end(D_80092CF4)), 6, 4, 2, 4, 0xFFFFFF);
        CHILD_CHECK_EQ(check, D_801823AC, Record(2));
        // No frame has run since the first change, so both fades are listed. The older one, entry
        // 0, is marked as closing, and the newer one takes its place as the running fade.
        SAME(check, Order(), -2, -2);
        u32 flags = 0;
        func_800621C0(0, GameWord(&flags));
        CHILD_CHECK_EQ(check, flags & kScreenClosing, kScreenClosing);
        func_800621C0(1, GameWord(&flags));
        CHILD_CHECK_EQ(check, flags & kScreenClosing, 0);
        CHILD_CHECK_EQ(check, D_80092CC0, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// With the fade alone, func_8006394C is called once whatever was asked. The reload also needs a
// request that is not 0 and differs from the marker func_80061884 answers; a marker of 0 counts as
// different.
TEST(Fade, TheTextBankIsReloadedOnlyWhenTheFadeIsAloneAndAnotherIsAsked) {
    struct Case {
        const char* name;
        bool alone;
        u32 requested, marker;
        size_t noop, reloads;
    };
    const Case kCases[] = {
        {"alone, another bank asked", true, 0x656E554B, 0x12345678, 1, 1},
        {"alone, no bank loaded", true, 0x656E554B, 0, 1, 1},
        {"alone, the loaded bank asked", true, 0x656E554B, 0x656E554B, 1, 0},
        {"alone, nothing asked", true, 0, 0x656E554B, 1, 0},
        {"not alone", false, 0x656E554B, 0x12345678, 0, 0},
    };
    for (const Case& c : kCases) {
        auto r = zp2test::RunGameThread([&c] {
            Reset();
            if (!c.alone) {
                // Screen 3 is then given as the anchor, so it stays behind the fade and nothing
                // has to close. The fade is not alone, yet it still swaps in its first frame,
                // which is why phase 2 is expected in every case.
                OpenScreen(3, -1);
                Frame();
            }
            D_80092CD8 = c.requested;
            zp2test::SetAnswers("func_80061884", {c.marker});
            zp2test::ClearWatchedCalls();
            func_80062F1C(0, 256, 0, 4, 0);
            Change(Record(1), c.alone ? 0 : Record(3));
            Frame();
            zp2test::ChildChecks check;
            check.Case(c.name);
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_8006394C").size(), c.noop);
            CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80061800").size(), c.reloads);
            CHILD_CHECK_EQ(check, D_801823A8, 2);
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// With a target, the same steps would go on to fade in. Here the first update already marks the
// fade as closing, and the count of 1 shows that nothing was opened in its place.
TEST(Fade, WithoutATargetTheFadeClosesItselfAtTheSwap) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        func_80062F1C(0, 256, 0, 4, 0);
        Change(0);
        Frame();
        CHILD_EXPECT(FadeClosing());
        CHILD_EXPECT_EQ(func_800621B0(), 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// While the front end's menu screen is open with no page pending, it takes
// the change itself; the race-start screen also gets its sound.
TEST(Fade, TheMenuScreenTakesTheTargetAsItsPendingPage) {
    struct Case {
        const char* name;
        bool menuOpen;
        u32 pending;
        bool raceStart;
        bool menuTakes;
    };
    const Case kCases[] = {
        {"a page", true, 0, false, true},
        {"the race start", true, 0, true, true},
        {"a page already pending", true, 0x4444, false, false},
        {"menu not open", false, 0, true, false},
    };
    for (const Case& c : kCases) {
        auto r = zp2test::RunGameThread([&c] {
            Reset();
            Use<6>(D_800E1F30.screen);
            // No frame runs after this, so being listed is enough for the menu screen to count as
            // open.
            if (c.menuOpen) OpenScreen(6, -1);
            D_800E1F30.pendingPage = c.pending;
            // The 7 is a marker: a change the menu takes writes 1 for the race start and 0 for
            // another page, and one that goes through a fade leaves the word alone.
            D_80092B60 = 7;
            func_80062F1C(0, 33, 0, 44, 0);
            zp2test::ClearWatchedCalls();
            const u32 target = c.raceStart ? GameWord(&D_80092BA0) : Record(1);
            Change(target);
            zp2test::ChildChecks check;
            check.Case(c.name);
            CHILD_CHECK_EQ(check, D_800E1F30.pendingPage, c.menuTakes ? target : c.pending);
            CHILD_CHECK_EQ(check, FadeIndex() >= 0, !c.menuTakes);
            // Only a real fade uses up the settings. If the menu takes the change, the out-step of
            // 33 stays for the next fade; otherwise the default of 4 is back.
            CHILD_CHECK_EQ(check, D_80092D08[1], c.menuTakes ? 33 : 4);
            CHILD_CHECK_EQ(check, D_80092B60, !c.menuTakes ? 7 : c.raceStart ? 1 : 0);
            const auto sounds = zp2test::WatchedCalls("func_8005CCE0");
            if (c.menuTakes && c.raceStart) {
                const std::vector<uint64_t> want = {15, 50000, 64, 0, zp2test::FloatArg(0.9f)};
                CHILD_CHECK(check, sounds.size() == 1 && sounds[0].args == want);
            } else {
                CHILD_CHECK_EQ(check, sounds.size(), 0);
            }
            return check.Failures();
        });
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}

// ---- drawing

std::vector<DlCommand> Drawn(const std::function<void()>& draw) {
    // Moves the list pointer back to the start of the buffer, so that what is read afterwards is
    // just what this draw added.
    D_80173CC0 = GameWord(sList);
    draw();
    return zp2test::AppendedCommands(GameWord(sList));
}

// The rectangle's far corner is one pixel short of the screen size, in quarter pixels, x above y:
// for 320 x 240 it is 319 * 4 = 0x4FC and 239 * 4 = 0x3BC, which makes 0xE44FC3BC. For 448 x 336
// it is 0x6FC and 0x53C.
TEST(FadeOverlay, CoversTheScreenInThePrimitiveColour) {
    auto r = zp2test::RunGameThread([] {
        Reset();
        const std::vector<DlCommand> want = {
            {0xE7000000, 0},          {0xE200001C, 0x005041C8}, {0xFCFFFFFF, 0xFFFDF6FB}, {0xFA000000, 0x0A141E80},
            {0xE3000C00, 0},          {0xE3001801, 0x80},       {0xE44FC3BC, 0x00000000}, {0xE1000000, 0},
            {0xF1000000, 0},          {0xE7000000, 0},          {0xE3000C00, 0x80000},    {0xE3001801, 0},
        };
        CHILD_EXPECT(Drawn([] { func_80062F4C(128, 10, 20, 30); }) == want);
        struct Case {
            s32 w, h, alpha;
            u32 mode, rect;
        };
        const Case kCases[] = {
            {320, 240, 255, 0x0F0A4000, 0xE44FC3BC}, {320, 240, 254, 0x005041C8, 0xE44FC3BC},
            {320, 240, 0, 0x005041C8, 0xE44FC3BC},   {448, 336, 255, 0x0F0A4000, 0xE46FC53C},
            {192, 144, 9, 0x005041C8, 0xE42FC23C},
        };
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.w) + " x " + std::to_string(c.h) + ", alpha " + std::to_string(c.alpha));
            D_8017CA44 = c.w;
            D_80173C18 = c.h;
            const auto cmds = Drawn([&c] { func_80062F4C(c.alpha, 1, 2, 3); });
            // The checks below index up to command 6, so a list of the wrong length is reported
            // and the case left before they read past its end.
            if (!CHILD_CHECK_EQ(check, cmds.size(), 12)) continue;
            CHILD_CHECK_EQ(check, cmds[1].w1, c.mode);
            CHILD_CHECK_EQ(check, cmds[3].w1, 0x01020300u | u32(c.alpha));
            CHILD_CHECK_EQ(check, cmds[6].w0, c.rect);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The draw goes by phase: 0 and 2 use the level, held to 0..255 (300 draws as 255, -3 as 0), and
// draw nothing if their own step is 0. Phase 1 is full colour whatever the level and steps, and
// phase 3 draws nothing.
TEST(FadeOverlay, TheFadeDrawsItsColourAtTheLevelOfItsPhase) {
    struct Case {
        s32 phase, outStep, inStep, level;
        int alpha;  // -1: nothing drawn
    };
    const Case kCases[] = {
        {0, 85, 4, 170, 170}, {0, 0, 4, 170, -1},  {0, 85, 4, 300, 255}, {1, 85, 4, 30, 255}, {1, 0, 0, 30, 255},
        {2, 6, 4, 100, 100},  {2, 6, 0, 100, -1},  {2, 6, 4, -3, 0},     {3, 6, 4, 100, -1},
    };
    auto r = zp2test::RunGameThread([&kCases] {
        Reset();
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("phase " + std::to_string(c.phase) + ", level " + std::to_string(c.level));
            D_801823A8 = c.phase;
            D_801823B0 = c.level;
            D_80092CF4[1] = u32(c.outStep);
            D_80092CF4[3] = u32(c.inStep);
            D_80092CF4[4] = 0x00CCBBAA;
            const Overlay o = OverlayOf(Drawn([] { func_80062CE8(GameWord(D_801820D8), 1); }));
            CHILD_CHECK_EQ(check, o.alpha, c.alpha);
            if (c.alpha >= 0) CHILD_CHECK_EQ(check, o.colour, 0xAABBCC);
            // The limit applies to the drawn alpha only; the stored level keeps its 300 or -3,
            // since the updates go on counting from it.
            CHILD_CHECK_EQ(check, D_801823B0, c.level);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
