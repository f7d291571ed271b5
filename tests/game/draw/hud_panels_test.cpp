// The HUD's flat panels: the energy bar and its blink, the digits each layout
// draws and where, one-glyph counts held at 9, the lap-time slide into the
// best-lap slot, the backdrops per charge and drone hit, the rear panel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// Drives the HUD's drawing functions with a prepared racer and layout, then checks what they
// produce in two ways: the arguments passed to the watched draw helpers, and the raw commands
// written to a display list in test memory. Constructing a Panels resets the shared globals,
// rewinds the list and clears the recorded calls; a test then sets a few fields, calls a draw
// function and compares Calls, Fills or EnvAlphas with the expected values. Calls and commands
// pile up until the next reset, so a case that needs a clean record builds a new Panels or clears
// the calls itself. The drawing runs inside RunInChild, and the parent asserts a zero exit code.
ZP2_WATCH(s32, func_801042FC, (s32 glyph, s32 x, s32 y, s32 style), (glyph, x, y, style))
ZP2_WATCH(void, func_801043B4, (s32 value, s32 x, s32 y, s32 style), (value, x, y, style))
ZP2_WATCH(void, func_801044E8, (s32 value, s32 x, s32 y), (value, x, y))
ZP2_WATCH(void, func_801045E4, (s32 frames, s32 x, s32 y), (frames, x, y))
ZP2_WATCH(void, func_801047F0, (u32 racer, s32 x, s32 y), (racer, x, y))
ZP2_WATCH(void, func_8010438C, (s32 x, s32 y, s32 n), (x, y, n))
ZP2_WATCH(void, func_801029D4, (s32 x, s32 y, u32 sprite), (x, y, sprite))
ZP2_WATCH(void, func_80102E40, (u32 image, s32 x, s32 y, s32 w, s32 h), (image, x, y, w, h))
ZP2_WATCH(void, func_801035D4, (u32 image, s32 x, s32 y, s32 w, s32 h), (image, x, y, w, h))

// The race-start palettes are not made here.
extern "C" u32 func_8004D4A8(s32) { return 0; }

namespace {

s32 sGhost;  // the ghost comparison's answer; 0x7FFFFFFF: no ghost
}

// The time-trial ghost comparison.
extern "C" s32 func_800AE05C(u32 out) {
    // Returning 0 leaves the output word untouched, and the time trial then draws the best lap
    // without a difference under it. The sentinel is needed because 0 is itself a valid
    // difference.
    if (sGhost == 0x7FFFFFFF) return 0;
    *GamePtr<s32>(out) = sGhost;
    return 1;
}

namespace {

using Args = std::vector<s64>;
// Lives at file scope because the layout holds its address, not a copy. A test can therefore move
// the view after building a Panels, as the clamping test does with sRect.left.
HudRect sRect;

// Racer 0 with full bars in a one-view rectangle (22, 298, 16, 224), screen
// scale 1, HUD fade 255, 5 laps, the list at test memory.
struct Panels {
    // Both members are references into the game's own globals, so a write through p is what the
    // draw functions read. Two Panels alive at once would share one state.
    RacerState& racer = D_80170880[0];
    HudLayout& layout = *reinterpret_cast<HudLayout*>(D_80168F18);
    Panels() {
        // Zeroing the racer and the layout turns all their flags off, so a test names just the
        // ones it needs. Only racer 0 is cleared; a test that depends on other racers must set
        // them itself.
        std::memset(&racer, 0, sizeof racer);
        std::memset(&layout, 0, sizeof layout);
        sRect = {22, 298, 16, 224, 138, 104};
        layout.rect = GameWord(&sRect);
        layout.shown = 1;
        racer.energy = 100.0f;
        racer.gunEnergy = 100.0f;
        D_80178694 = D_8017869C = 1.0f;
        D_80158A20 = 255;
        D_80091E74 = 0;
        D_80091E58 = 5;
        D_8017C940 = 0;
        D_80158A54 = 0;
        D_8016BE54 = 0;
        D_80091968 = 0;
        sGhost = 0x7FFFFFFF;
        // Rewinding the write position to the address the trace helpers read from makes a trace
        // hold the commands issued since the latest Panels. Without it a second case would write
        // past the point where tracing starts.
        D_80173CC0 = zp2test::TestWord(0x100000);
        zp2test::ClearWatchedCalls();
    }
    u32 R() { return GameWord(&racer); }
};

// Returns the recorded calls of one helper in call order, so comparisons check order as well as
// values. Arguments are recorded as u64; the cast to s64 lets a negative one, such as a ghost
// difference of -90, compare equal to a plain -90.
std::vector<Args> Calls(const char* name) {
    std::vector<Args> out;
    for (const auto& c : zp2test::WatchedCalls(name)) {
        Args a;
        for (u64 v : c.args) a.push_back(s64(v));
        out.push_back(a);
    }
    return out;
}

// The list's fill rectangles with the primitive colour each is drawn in.
struct Fill {
    u32 colour, w0, w1;
    bool operator==(const Fill&) const = default;
};
// A fill command carries no primitive colour of its own, so the walk remembers the latest 0xFA
// word and attaches it to each 0xF6 that follows. A fill before any colour command would be
// reported with 0.
std::vector<Fill> Fills() {
    std::vector<Fill> out;
    u32 prim = 0;
    for (const auto& c : zp2test::TraceList(zp2test::TestWord(0x100000)).commands) {
        if (c.Opcode() == 0xFA) prim = c.w1;
        if (c.Opcode() == 0xF6) out.push_back({prim, c.w0, c.w1});
    }
    return out;
}
// Packs a corner as a fill rectangle stores it: x in the upper 12 bits, y in the lower 12, both in
// quarter pixels. Pixel (32, 207) becomes 128 and 828, or 0x8033C. Inputs must stay within 0 to
// 4095, or one field would spill into the next.
u32 Corner(u32 qx, u32 qy) { return qx << 12 | qy; }

// The environment alphas the list sets, in order.
std::vector<u32> EnvAlphas() {
    // A faded draw shows up as two entries, the fade and then 255, which proves that full opacity
    // is restored for whatever is drawn next.
    std::vector<u32> out;
    for (const auto& c : zp2test::TraceList(zp2test::TestWord(0x100000)).commands)
        if (c.Opcode() == 0xFB) out.push_back(c.w1 & 0xFF);
    return out;
}

TEST(HudPanels, TheEnergyBarIsBlueAboveFiveAndBlinksBelow) {
    struct Case {
        f32 energy;
        u32 frame;
        u32 colour;
        // For 26.0 this is (22 + 10 + 5.2) x 4 = 148.8, cut to 148, the same edge as for 25.0. The
        // first two rows therefore differ in colour alone and pin the threshold. At energy 0 the
        // right edge equals the left, 128, and the empty bar is still issued.
        u32 rightQuarter;  // (L + 10 + energy x 0.2) x 4, truncated
    };
    const Case cases[] = {{26.0f, 0, 0x007FFF00, 148},  // to L + 15.2
                          {25.0f, 0, 0xFFFFFF00, 148},  // 5.0 is not above 5
                          {25.0f, 8, 0xFF000000, 148},
                          {100.0f, 8, 0x007FFF00, 208},
                          {0.0f, 0, 0xFFFFFF00, 128}};
    // The child process keeps the writes to the game's globals away from the other tests. The
    // lambda returns 0 when it reaches its end, and r.err is printed if the exit code differs.
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Panels p;
            p.racer.energy = c.energy;
            p.racer.gunEnergy = 50.0f;
            D_80091E74 = c.frame;
            func_801049EC(p.R());
            // In a fill command the first word holds the lower right corner and the second the
            // upper left. The gun bar, at 50 x 0.2 = 10 pixels, runs from 32 to 42 in every case,
            // so its colour and size must not follow the energy or the blink.
            const std::vector<Fill> want = {
                {c.colour, 0xF6000000 | Corner(c.rightQuarter, 209 * 4), Corner(32 * 4, 207 * 4)},
                {0x7FFF0000, 0xF6000000 | Corner(42 * 4, 219 * 4), Corner(32 * 4, 217 * 4)}};
            CHILD_EXPECT(Fills() == want);
        }
        // With the left gauge the bars and their labels give way to it.
        Panels p;
        p.layout.leftGauge = 1;
        func_801049EC(p.R());
        CHILD_EXPECT(Fills().empty());
        CHILD_EXPECT(Calls("func_8010438C") == (std::vector<Args>{{282, 220, 8}}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, BarsLeftOfTheScreenAreClampedAtZero) {
    auto r = zp2test::RunInChild([] {
        Panels p;
        // The left edge is -30 + 10 = -20, and a full bar adds 20, ending at 0. Unclamped, -20
        // would be -80 in quarter pixels, which does not fit an unsigned 12-bit field and would
        // corrupt the command word.
        sRect.left = -30;  // the bar runs from -20 to 0
        func_801049EC(p.R());
        const std::vector<Fill> f = Fills();
        CHILD_EXPECT_EQ(f.size(), 2u);
        CHILD_EXPECT_EQ(f[0].w1 >> 12, 0u);
        CHILD_EXPECT_EQ((f[0].w0 >> 12) & 0xFFF, 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, LabelsFollowThePlaceAndLapFlags) {
    auto r = zp2test::RunInChild([] {
        Panels p;
        // With the left gauge on, the bars' own labels stay out of the expected lists, leaving the
        // lap label, the place label or suffix, and label 8.
        p.layout.leftGauge = 1;
        p.layout.lapShown = p.layout.lapNumber = 1;
        p.layout.placeShown = 1;
        p.layout.placeSuffix = 5;
        func_801049EC(p.R());
        CHILD_EXPECT(Calls("func_8010438C") == (std::vector<Args>{{22, 16, 1}, {64, 16, 5}, {282, 220, 8}}));
        // The same Panels is drawn twice, so the first draw's calls have to be dropped before the
        // second is compared.
        zp2test::ClearWatchedCalls();
        // The place label takes over from the suffix, though placeSuffix is still 5. Clearing
        // lapNumber removes the lap label even while lapShown stays set.
        p.layout.placeLabel = 1;
        p.layout.lapNumber = 0;
        func_801049EC(p.R());
        CHILD_EXPECT(Calls("func_8010438C") == (std::vector<Args>{{56, 16, 0}, {282, 220, 8}}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, SmallDigitsShowLapPlaceSpeedAndTheDroneScores) {
    auto r = zp2test::RunInChild([] {
        {
            Panels p;
            p.layout.lapShown = p.layout.lapNumber = 1;
            p.layout.placeShown = p.layout.placeLabel = 1;
            // The lap index counts from zero, so 2 is drawn as lap 3.
            p.layout.lapIndex = 2;
            p.layout.place = 12;  // one glyph: shows 9
            p.layout.speedSmall = 1;
            p.layout.speed = 147;
            func_801054D8();
            CHILD_EXPECT(Calls("func_801042FC") == (std::vector<Args>{{3, 23, 31, 2}, {9, 57, 31, 2}}));
            CHILD_EXPECT(Calls("func_801043B4") == (std::vector<Args>{{147, 253, 201, 2}}));
            CHILD_EXPECT(Calls("func_801044E8").empty());
        }
        {
            // Three or four views: no place label nor lap number, so no digits
            // but the speed.
            Panels p;
            p.layout.lapShown = p.layout.placeShown = 1;
            func_801054D8();
            CHILD_EXPECT(Calls("func_801042FC").empty());
        }
        {
            Panels p;
            // In drone mode the record and the score go through the multi-digit helper, and glyph
            // 10 is the one single glyph drawn.
            p.layout.drone = 1;
            p.layout.droneRecord = 4321;
            p.layout.droneScore = 77;
            func_801054D8();
            CHILD_EXPECT(Calls("func_801044E8") == (std::vector<Args>{{4321, 46, 16}, {77, 193, 16}}));
            CHILD_EXPECT(Calls("func_801042FC") == (std::vector<Args>{{10, 22, 16, 2}}));
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, LargeDigitsHoldEachCountToOneGlyph) {
    struct Case {
        s32 laps, lapIndex, lapNumber, placeLabel, place, racersIn;
        std::vector<Args> glyphs;
    };
    // Glyph 10 is the separator. Counts are held at 9 after the lap index is raised by one: index
    // 10 gives 11 and draws 9, while index 2 draws 3. A total of 12 laps or place 11 likewise
    // draws 9.
    const std::vector<Case> cases = {
        // With the label: separator and lap count, separator and racers in the race.
        {5, 1, 1, 1, 2, 3, {{10, 37, 29, 0}, {5, 45, 29, 0}, {10, 71, 29, 0}, {3, 79, 29, 0}}},
        {12, 1, 1, 1, 2, 3, {{10, 37, 29, 0}, {9, 45, 29, 0}, {10, 71, 29, 0}, {3, 79, 29, 0}}},
        // Without: lap number, separator, lap count; the place alone.
        {5, 10, 0, 0, 7, 3, {{9, 22, 16, 0}, {10, 30, 16, 0}, {5, 38, 16, 0}, {7, 56, 16, 0}}},
        {12, 2, 0, 0, 11, 3, {{3, 22, 16, 0}, {10, 30, 16, 0}, {9, 38, 16, 0}, {9, 56, 16, 0}}},
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Panels p;
            D_80091E58 = c.laps;
            D_80091968 = 4;
            // The constructor leaves racers 1 to 3 alone, so their states are set here for each
            // case. Of the four racers, number 2 is then taken out, which gives the 3 that ends
            // the labelled rows.
            for (s32 i = 1; i < 4; ++i) D_80170880[i].state = 0;
            D_80170880[2].state = 5;  // out of the race
            p.layout.lapShown = p.layout.placeShown = 1;
            p.layout.lapIndex = c.lapIndex;
            p.layout.lapNumber = c.lapNumber;
            p.layout.placeLabel = c.placeLabel;
            p.layout.place = c.place;
            func_80105728(p.R());
            CHILD_EXPECT(Calls("func_801042FC") == c.glyphs);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, LargeDigitsPlaceTheTimesAndSpeed) {
    auto r = zp2test::RunInChild([] {
        {
            Panels p;
            // This flag moves the times: the racer's time goes from y 16 to y 30, and the lap time
            // sits beside it at x 184 instead of below it at y 28.
            p.layout.oneViewExtras = 1;
            p.layout.lapTimeShown = 1;
            p.layout.lapTimeFade = 85;
            p.layout.speedLarge = 1;
            p.layout.speed = 35;
            p.racer.lapTimes[0] = 3599;
            func_80105728(p.R());
            CHILD_EXPECT(Calls("func_801047F0") == (std::vector<Args>{{s64(p.R()), 246, 30}}));
            CHILD_EXPECT(Calls("func_801045E4") == (std::vector<Args>{{3599, 184, 30}}));
            CHILD_EXPECT(Calls("func_801043B4") == (std::vector<Args>{{35, 272, 207, 0}}));
            // The lap time is drawn at its own fade of 85, then the alpha goes back to 255.
            CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{85, 255}));
        }
        {
            // Without the one-view slot; the blink hides the lap time on frames
            // with bit 3 set.
            Panels p;
            p.layout.lapTimeShown = p.layout.lapTimeBlink = 1;
            p.layout.lapTimeFade = 200;
            D_80091E74 = 8;
            func_80105728(p.R());
            CHILD_EXPECT(Calls("func_801047F0") == (std::vector<Args>{{s64(p.R()), 246, 16}}));
            // A blinked-out lap time is still drawn, but with alpha 0 in place of its fade of 200.
            // The value is 0 because the racer was cleared and no lap time was set.
            CHILD_EXPECT(Calls("func_801045E4") == (std::vector<Args>{{0, 246, 28}}));
            CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{0, 255}));
        }
        {
            // Drone mode has no large digits.
            Panels p;
            p.layout.drone = 1;
            p.layout.speedLarge = 1;
            func_80105728(p.R());
            CHILD_EXPECT(zp2test::WatchedCalls().empty());
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, TheLapTimeSlidesIntoTheBestLapSlot) {
    auto r = zp2test::RunInChild([] {
        // One Panels serves the whole sequence, because the slide's progress lives in globals and
        // a new one would reset D_80158A54. The steps depend on their order: shown, hidden, blink
        // over, paused, then running to the end.
        Panels p;
        p.layout.timeTrial = 1;
        p.layout.oneViewExtras = 1;
        p.layout.lapTimeShown = p.layout.lapTimeBlink = 1;
        // The old best and the candidate differ so that the drawn digits and the final handover
        // can be told apart.
        p.layout.bestLap = 5000;
        p.layout.bestLapCandidate = 4200;
        p.racer.lapTimes[0] = 4200;
        D_80091E74 = 0;  // shown: no slide yet
        func_80105728(p.R());
        CHILD_EXPECT_EQ(D_80158A54, 0);
        D_80091E74 = 8;  // hidden: the slide starts at R - L - 114
        func_80105728(p.R());
        CHILD_EXPECT_EQ(D_80158A54, 1);
        // 298 - 22 - 114 = 162, the distance still to travel to the best-lap slot.
        CHILD_EXPECT_EQ(D_80168EB8, 162.0f);
        // While the blink lasts nothing glides.
        D_80091E74 = 0;
        func_80105728(p.R());
        CHILD_EXPECT_EQ(D_80168EB8, 162.0f);
        p.layout.lapTimeBlink = 0;
        zp2test::ClearWatchedCalls();
        func_80105728(p.R());
        // Each unpaused frame after the blink keeps seven eighths of the distance. The first
        // leaves 141.75, cut to 141 when drawn, so the copy appears at x = 22 + 141 = 163.
        CHILD_EXPECT_EQ(D_80168EB8, 162.0f * 0.875f);
        // The copy at L + 141, T + 14, beside the lap time and the best lap.
        CHILD_EXPECT(Calls("func_801045E4") ==
                     (std::vector<Args>{{4200, 184, 30}, {4200, 163, 30}, {5000, 22, 30}}));
        // Paused: drawn where it is.
        D_8017C940 = 1;
        func_80105728(p.R());
        CHILD_EXPECT_EQ(D_80168EB8, 162.0f * 0.875f);
        D_8017C940 = 0;
        // Starts at 1 because one gliding frame was already drawn above; the paused frame does not
        // count. The limit of 100 ends the loop if the slide never finishes.
        s32 frames = 1;
        while (D_80158A54 != 0 && frames < 100) {
            // Checked before each frame: the old best has to stay in place for as long as the
            // slide is running, and the candidate replaces it on the frame that ends it.
            CHILD_EXPECT_EQ(p.layout.bestLap, 5000);
            func_80105728(p.R());
            ++frames;
        }
        // 162 x 0.875^56 is the first below 0.1.
        CHILD_EXPECT_EQ(frames, 56);
        CHILD_EXPECT(D_80168EB8 < 0.1f);
        CHILD_EXPECT_EQ(p.layout.bestLap, 4200);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, TheGhostDifferenceIsGreenAheadAndRedBehind) {
    struct Case {
        s32 ghost;
        u32 colour;
    };
    // A difference of 0 counts as ahead and is drawn green. The value reaches the time helper with
    // its sign, so -90 is passed on as -90.
    const Case cases[] = {{0, 0x99FD2900}, {120, 0x99FD2900}, {-90, 0xF1203900}};
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Panels p;
            p.layout.timeTrial = 1;
            p.layout.bestLap = 4000;
            sGhost = c.ghost;
            func_80105728(p.R());
            CHILD_EXPECT(Calls("func_801045E4") == (std::vector<Args>{{4000, 22, 30}, {c.ghost, 22, 44}}));
            std::vector<u32> prims;
            for (const auto& k : zp2test::TraceList(zp2test::TestWord(0x100000)).commands)
                if (k.Opcode() == 0xFA) prims.push_back(k.w1);
            // The middle colour belongs to the difference; the last one shows that the primitive
            // colour is set again afterwards, so green or red does not carry over to later
            // drawing.
            CHILD_EXPECT(prims == (std::vector<u32>{0xFF7F0000, c.colour, 0xFFFFFF00}));
        }
        // Here the constructor's sentinel is still in place, so the one remaining time is the best
        // lap, drawn although it is 0.
        Panels p;
        p.layout.timeTrial = 1;
        func_80105728(p.R());
        CHILD_EXPECT_EQ(Calls("func_801045E4").size(), 1u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, BackdropsPerChargeAndDroneHit) {
    auto r = zp2test::RunInChild([] {
        {
            Panels p;
            p.layout.boostIcons = 1;
            // The slot count exceeds the array on purpose: the draw has to stop at six instead of
            // reading past the end.
            p.racer.nitroSlots = 9;  // the record holds six
            for (s16& s : p.racer.nitroSlot) s = 100;
            p.racer.nitroSlot[1] = -1;
            func_801079BC(p.R());
            std::vector<Args> want;
            // Slot 1 holds -1 and gets no backdrop, but the others keep their places: y runs 101,
            // 149, 173, 197, 221, with a gap at 125.
            for (s32 i : {0, 2, 3, 4, 5}) want.push_back({s64(GameWord(D_80157840)), 19, 101 + 24 * i, 32, 32});
            CHILD_EXPECT(Calls("func_80102E40") == want);
            CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{85, 255}));
        }
        {
            // Arrangements 1 and 2 have no charge backdrops.
            Panels p;
            p.layout.boostIcons = 1;
            p.layout.boostArrangement = 2;
            p.racer.nitroSlots = 2;
            func_801079BC(p.R());
            CHILD_EXPECT(Calls("func_80102E40").empty());
        }
        {
            Panels p;
            p.layout.drone = 1;
            // Nine hits draw seven markers, the last at 128 + 9 x 6 = 182. The 80-pixel strip from
            // x 124 is drawn first, so the markers land on top of it.
            D_8016BE54 = 9;
            func_801079BC(p.R());
            std::vector<Args> want = {{s64(GameWord(D_801582B0)), 124, 205, 80, 16}};
            for (s32 k = 0; k < 7; ++k) want.push_back({s64(GameWord(D_80158550)), 128 + 9 * k, 209, 8, 8});
            CHILD_EXPECT(Calls("func_80102E40") == want);
        }
        {
            Panels p;
            p.layout.speedSmall = p.layout.lapNumber = p.layout.placeLabel = 1;
            p.layout.rightGauge = p.layout.leftGauge = p.layout.ladderBackdrop = p.layout.timeTrial = 1;
            func_801079BC(p.R());
            const std::vector<Args> sprites = Calls("func_801029D4");
            CHILD_EXPECT_EQ(sprites.size(), 3u);
            // The helper receives the sprite as a game address, so it is turned back into a
            // pointer to check which part of the texture is used and at what size.
            const HudSprite& speed = *GamePtr<const HudSprite>(u32(sprites[0][2]));
            const HudSprite& lap = *GamePtr<const HudSprite>(u32(sprites[1][2]));
            CHILD_EXPECT(speed.s == 32 && speed.t == 0 && speed.width == 48 && speed.height == 24);
            CHILD_EXPECT(lap.s == 0 && lap.width == 32 && lap.height == 24);
            // The speed backdrop starts one pixel left of and above the small speed digits, which
            // are drawn at (253, 201). The lap and place backdrops likewise begin at x 22 and 56
            // for glyphs at 23 and 57.
            CHILD_EXPECT(sprites[0][0] == 252 && sprites[0][1] == 200);
            CHILD_EXPECT(sprites[1][0] == 22 && sprites[1][1] == 28 && sprites[2][0] == 56);
            CHILD_EXPECT(Calls("func_80102E40") ==
                         (std::vector<Args>{{s64(GameWord(D_80154BB0)), 199, 188, 80, 30},
                                            {s64(GameWord(D_80154610)), 36, 188, 96, 30},
                                            {s64(GameWord(D_80157D80)), 278, 64, 16, 112},
                                            {s64(GameWord(D_80158120)), 21, 28, 48, 15}}));
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudPanels, TheRearPanelShowsTwiceWhileTheLapTimeDoes) {
    auto r = zp2test::RunInChild([] {
        const s64 image = GameWord(D_801537E0);
        {
            Panels p;
            p.layout.oneViewExtras = 1;
            p.layout.lapTimeShown = 1;
            p.layout.lapTimeFade = 60;
            func_80104838();
            // The two copies are 62 pixels apart, the same spacing as the times at x 246 and 184,
            // so each has its own panel. The fade of 60 is set once and then undone.
            CHILD_EXPECT(Calls("func_801035D4") ==
                         (std::vector<Args>{{image, 240, 16, 64, 40}, {image, 178, 16, 64, 40}}));
            CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{60, 255}));
        }
        {
            Panels p;
            p.layout.oneViewExtras = 1;
            func_80104838();
            CHILD_EXPECT_EQ(Calls("func_801035D4").size(), 1u);
        }
        // Covers both ways to get no panel: with 0 the one-view extras are off, and with 1 they
        // are on but drone mode overrides them.
        for (s32 drone : {0, 1}) {
            Panels p;
            p.layout.oneViewExtras = drone;
            p.layout.drone = drone;
            func_80104838();
            CHILD_EXPECT(Calls("func_801035D4").empty());
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
