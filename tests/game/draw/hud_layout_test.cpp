// The HUD layout: which elements each split type, game mode and racer state
// shows and where, the lap-time timers it counts down, and the speed.
#include <gtest/gtest.h>

#include <cstdio>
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


// Runs the HUD's layout routine and its three composers on hand-set game globals and compares what
// they write and call. World puts the globals in a known state, Lay runs func_80109CE8 on them,
// and each test then reads the HudLayout back. The composer tests go one level up: the ZP2_FAKE
// drawing routines record their names and arguments, so the order of calls can be compared as a
// list of names and the display list traced. The tests run their bodies through RunInChild, where
// a return of 0 means success and text written to stderr explains a failure.
ZP2_FAKE(void, func_80104838, (), ())
ZP2_FAKE(void, func_801079BC, (u32 racer), (racer))
ZP2_FAKE(void, func_801049EC, (u32 racer), (racer))
ZP2_FAKE(void, func_801054D8, (), ())
ZP2_FAKE(void, func_80105728, (u32 racer), (racer))
ZP2_FAKE(void, func_80105D88, (u32 racer), (racer))
ZP2_FAKE(void, func_80106C28, (u32 racer), (racer))
ZP2_FAKE(void, func_8010513C, (u32 racer), (racer))
ZP2_FAKE(void, func_8010618C, (u32 racer), (racer))
ZP2_FAKE(void, func_801067F4, (u32 racer), (racer))
ZP2_FAKE(void, func_8010725C, (u32 racer), (racer))
ZP2_FAKE(void, func_80108428, (u32 viewport, u32 view, u32 racer, s32 x, s32 y, f32 scale),
         (viewport, view, racer, x, y, scale))
ZP2_FAKE(void, func_80109A88, (u32 racer, s32 x, s32 y), (racer, x, y))
ZP2_FAKE(void, func_80109988, (u32 viewport), (viewport))
ZP2_FAKE(void, func_80109868, (s32 x, s32 y), (x, y))
ZP2_FAKE(void, func_8010B22C, (u32 view, u32 racer, u32 layout, f32 scale), (view, racer, layout, scale))

namespace {

// The layout keeps this rectangle's address in its rect field and also writes the half sizes into
// it, so it must outlive the call and is reset by each World.
HudRect sRect;
s32 sBest;

// Racer 0 on lap 3 in place 2 at speed 5 (trunc(5 x 7) = 35 shown), the
// one-view rectangle of a 320 x 240 screen at edge 0, a race of 5 laps.
struct World {
    // Both references name game globals, not storage owned by World. Building a second World
    // therefore resets the first one's racer and layout as well, so two Worlds can't hold
    // different states at once.
    RacerState& racer = D_80170880[0];
    HudLayout& layout = *reinterpret_cast<HudLayout*>(D_80168F18);
    World() {
        std::memset(&racer, 0, sizeof racer);
        // Fills the layout with a nonzero pattern, so a flag expected to be 0 must really be
        // written as 0. A zeroed layout would let a forgotten write pass.
        std::memset(&layout, 0x5A, sizeof layout);
        // The last two values are the half sizes, left at 0 for the layout to work out: (298 - 22)
        // / 2 = 138 and (224 - 16) / 2 = 104.
        sRect = {22, 298, 16, 224, 0, 0};
        racer.racePlace = 2;
        // The lap sits in the upper 16 bits. The nonzero lower half shows that the progress within
        // the lap doesn't leak into the lap number.
        racer.tracker.lapProgress = 3u << 16 | 0x1234;
        // With the middle component at 0, 3 and 4 give a velocity of length sqrt(9 + 16) = 5, so
        // the speed needs no rounding allowance.
        racer.velocity[0] = 3.0f;
        racer.velocity[2] = 4.0f;
        D_80182EA8.setup.mode = 0;
        D_80158A20 = 255;
        D_8017C958 = 0;
        D_8017C940 = 0;
        D_80091E58 = 5;
        sBest = 4000;
        D_80093350 = GameWord(&sBest);
        // An end-of-display-list command, so a traced list that enters D_80158998 returns at once
        // instead of running into whatever the memory holds.
        const u32 end[2] = {0xDF000000, 0};
        std::memcpy(D_80158998, end, 8);
    }
    void Lay(s32 split) { func_80109CE8(GameWord(&racer), 0, GameWord(&sRect), split, GameWord(&layout)); }
};

// Each row is one split type, off or in an arena. In every row exactly one of the two speed sizes
// is on, and the arena rows turn off the boost icons and everything about place and lap.
TEST(HudLayout, EachSplitTypeShowsItsElementsAtItsAnchor) {
    struct Case {
        s32 split;
        bool arena;
        // The numbers in this comment are byte offsets into HudLayout. Their order must match the
        // got array below, because the two are compared index by index.
        s32 flags[12];  // +44 +48 +52 +56 +60 +64 +68 +24 +8 +12 +16 +20
        f32 iconScale;
        s32 iconX, iconY;
    };
    // Outside arenas, split types 1 and 3 put the icons at the right (x 274 and 290) while 0 and 2
    // use x 34. In arenas the position is 38, 32 whatever the split, and just the scale differs.
    const Case cases[] = {
        {0, false, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 0.75f, 34, 88},
        {1, false, {0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1}, 0.75f, 274, 48},
        {2, false, {0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1}, 0.75f, 34, 88},
        {3, false, {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}, 0.6f, 290, 40},
        {0, true, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0.75f, 38, 32},
        {1, true, {0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}, 1.0f, 38, 32},
        {2, true, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}, 1.0f, 38, 32},
        {3, true, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0.75f, 38, 32},
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            World w;
            D_8017C958 = c.arena;
            w.Lay(c.split);
            const HudLayout& l = w.layout;
            const s32 got[12] = {l.ladderBackdrop, l.w48,      l.speedSmall,    l.speedLarge, l.boostIcons, l.rightGauge,
                                 l.leftGauge,      l.oneViewExtras, l.placeShown, l.lapShown,   l.placeLabel, l.lapNumber};
            // Stops at the first flag that differs and names its row and index, since a bare exit
            // code of 1 wouldn't tell which of the 96 values was wrong.
            for (int i = 0; i < 12; ++i) {
                if (got[i] != c.flags[i]) {
                    std::fprintf(stderr, "split %d arena %d: flag %d is %d\n", c.split, c.arena, i, got[i]);
                    return 1;
                }
            }
            CHILD_EXPECT(l.iconScale == c.iconScale);
            CHILD_EXPECT_EQ(l.iconX, c.iconX);
            CHILD_EXPECT_EQ(l.iconY, c.iconY);
            CHILD_EXPECT_EQ(l.splitType, c.split);
            CHILD_EXPECT_EQ(l.rect, GameWord(&sRect));
            CHILD_EXPECT_EQ(l.shown, 1);
            // The rectangle's half sizes; in arenas the radar's scales.
            CHILD_EXPECT_EQ(sRect.halfWidth, 138);
            CHILD_EXPECT_EQ(sRect.halfHeight, 104);
            if (c.arena) CHILD_EXPECT(l.radarScale[0] == 1.0f && l.radarScale[1] == 1.0f);
            // Split type 1 expects arrangement 2, split type 3 expects 1, and types 0 and 2 expect
            // 0. The arena rows have their boost icons off, so the value isn't checked there.
            if (!c.arena) CHILD_EXPECT_EQ(l.boostArrangement, c.split == 1 ? 2 : c.split == 3 ? 1 : 0);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Covers the conditions that turn the HUD off and the modes that change its contents. Whenever
// shown is 0, the place, lap, drone and time-trial flags must be 0 too, so a composer can't pick
// up a stale element.
TEST(HudLayout, ModesAndRacerStatesDecideWhatShows) {
    struct Case {
        const char* name;
        s32 mode, state, finishTicks, fade;
        s32 shown, outOfRace, placeShown, drone, timeTrial;
    };
    // State 5 normally swaps the HUD for the out-of-race message, but in mode 2 the same state
    // leaves the HUD on and outOfRace at 0. That is why state 5 appears twice. The last two rows
    // hide the HUD without raising outOfRace.
    const Case cases[] = {
        {"a race", 0, 0, 0, 255, 1, 0, 1, 0, 0},
        {"time trial", 1, 0, 0, 255, 1, 0, 0, 0, 1},
        {"drones", 2, 0, 0, 255, 1, 0, 0, 1, 0},
        {"demo race", 14, 0, 0, 255, 0, 0, 0, 0, 0},
        {"out of the race", 0, 5, 0, 255, 0, 1, 0, 0, 0},
        {"out of the race with drones", 2, 5, 0, 255, 1, 0, 0, 1, 0},
        {"finishing", 0, 0, 3, 255, 0, 0, 0, 0, 0},
        {"faded out", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            World w;
            D_80182EA8.setup.mode = c.mode;
            w.racer.state = c.state;
            w.racer.finishTicks = c.finishTicks;
            D_80158A20 = c.fade;
            w.Lay(0);
            const HudLayout& l = w.layout;
            // The lap flag is compared with the expected place flag, because the two go on and off
            // together in all these rows.
            if (l.shown != c.shown || l.outOfRace != c.outOfRace || l.placeShown != c.placeShown ||
                l.lapShown != c.placeShown || l.drone != c.drone || l.timeTrial != c.timeTrial) {
                std::fprintf(stderr, "%s: shown %d out %d place %d lap %d drone %d trial %d\n", c.name, l.shown,
                             l.outOfRace, l.placeShown, l.lapShown, l.drone, l.timeTrial);
                return 1;
            }
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudLayout, PlaceSuffixLapIndexAndSpeed) {
    auto r = zp2test::RunInChild([] {
        struct Place {
            s32 place, finished, finalPlace, suffix;
        };
        // The places 7, 2 and 1 give the suffix indices 5, 3 and 2. The third racer still has a
        // race place of 5 but has finished first, so the layout must take finishPlace over
        // racePlace.
        for (const Place& p : {Place{7, 0, 0, 5}, Place{2, 0, 0, 3}, Place{5, 1, 1, 2}}) {
            World w;
            w.racer.racePlace = p.place;
            w.racer.finished = p.finished;
            w.racer.finishPlace = p.finalPlace;
            // A seed that differs from the 35 worked out from the velocity, so it shows whether
            // the layout overwrote the stored speed or left it alone.
            w.racer.speedShown = 99;
            w.Lay(0);
            CHILD_EXPECT_EQ(w.layout.place, p.finished ? p.finalPlace : p.place);
            CHILD_EXPECT_EQ(w.layout.placeSuffix, p.suffix);
            // A finished racer shows its final speed; a running one its motion's, stored.
            CHILD_EXPECT_EQ(w.layout.speed, p.finished ? 99 : 35);
            CHILD_EXPECT_EQ(w.racer.speedShown, p.finished ? 99 : 35);
        }
        struct Lap {
            s32 lap, index;
        };
        // The index is the lap minus one, held between 0 and the last lap: lap 3 gives 2, lap 0
        // stays at 0 instead of -1, and lap 9 of a 5-lap race stops at 4.
        for (const Lap& c : {Lap{3, 2}, Lap{0, 0}, Lap{9, 4}}) {
            World w;
            w.racer.tracker.lapProgress = u32(c.lap) << 16;
            w.Lay(1);
            CHILD_EXPECT_EQ(w.layout.lapIndex, c.index);
        }
        World w;
        // A speed effect above 0 is enough to raise the flash flag; World leaves it at 0.
        w.racer.speedEffect = 0.5f;
        w.Lay(0);
        CHILD_EXPECT_EQ(w.layout.gaugeFlash, 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudLayout, LapTimeTimersCountDownAndFade) {
    struct Case {
        const char* name;
        s32 timer, second, paused;
        s32 timerAfter, secondAfter, shown, blink, fade;
    };
    // The timer drops by one before the fade is taken from it, as timer x 255 / 60: 21 becomes 20
    // and gives 85. When paused it stays at 21, and 21 x 255 / 60 = 89.25 is cut to 89. The second
    // timer moves only while the first one is running.
    const Case cases[] = {
        {"fade 255 at 60", 61, 0, 0, 60, 0, 1, 0, 255},
        {"fade 85 at 20", 21, 0, 0, 20, 0, 1, 0, 85},
        {"the blink runs with it", 21, 4, 0, 20, 3, 1, 1, 85},
        {"a blink alone does not run", 0, 4, 0, 0, 4, 0, 0, -1},
        {"paused", 21, 4, 1, 21, 4, 1, 1, 89},
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            World w;
            w.racer.lapShowTicks = c.timer;
            w.racer.recordTicks = c.second;
            D_8017C940 = c.paused;
            // A seed outside the fade's range. The row with no lap time shown expects -1 back,
            // which proves that the layout leaves the fade alone in that case.
            w.layout.lapTimeFade = -1;
            w.Lay(0);
            if (w.racer.lapShowTicks != c.timerAfter || w.racer.recordTicks != c.secondAfter ||
                w.layout.lapTimeShown != c.shown || w.layout.lapTimeBlink != c.blink ||
                w.layout.lapTimeFade != c.fade) {
                std::fprintf(stderr, "%s: %d %d %d %d %d\n", c.name, w.racer.lapShowTicks, w.racer.recordTicks,
                             w.layout.lapTimeShown, w.layout.lapTimeBlink, w.layout.lapTimeFade);
                return 1;
            }
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudLayout, TimeTrialAndDroneRecords) {
    auto r = zp2test::RunInChild([] {
        struct Trial {
            s32 last, timer, candidate, best;
        };
        // The last lap beats the stored 4,000 only when it is above 0; the best shown waits for the display.
        for (const Trial& t : {Trial{3000, 0, 3000, 3000}, Trial{0, 0, 4000, 4000}, Trial{5000, 0, 4000, 4000},
                               Trial{3000, 10, 3000, 777}}) {
            World w;
            D_80182EA8.setup.mode = 1;
            // World puts the racer on lap 3, so the last completed lap is lap 2, whose time is at
            // index 1.
            w.racer.lapTimes[1] = t.last;
            w.racer.lapShowTicks = t.timer;
            w.layout.bestLap = 777;
            w.Lay(0);
            CHILD_EXPECT_EQ(w.layout.bestLapCandidate, t.candidate);
            CHILD_EXPECT_EQ(w.layout.bestLap, t.best);
        }
        // One record below the score and one above it: against a score of 500, a stored 100 shows
        // 500 and a stored 900 shows 900.
        for (s32 stored : {100, 900}) {
            World w;
            D_80182EA8.setup.mode = 2;
            D_80182EA8.setup.track = 3;
            D_80182EA8.setup.layout = 4;
            // The record is looked up by track and then by layout, so these indices must match the
            // 3 and 4 set just above.
            D_80182EA8.bestTimes[3].second[4].time = stored;
            w.racer.score = 500;
            w.Lay(0);
            CHILD_EXPECT_EQ(w.layout.droneScore, 500);
            CHILD_EXPECT_EQ(w.layout.droneRecord, stored > 500 ? stored : 500);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A composer's calls by name, in order.
std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const auto& c : zp2test::WatchedCalls()) n.push_back(c.name);
    return n;
}

using Names_ = std::vector<std::string>;

// Compares whole call lists, so a missing, extra or reordered drawing call fails. Order matters
// because later elements are drawn over earlier ones.
TEST(HudComposers, EachDrawsItsElementsInOrder) {
    struct Case {
        const char* name;
        int composer;  // 1, 2 or 4 views
        bool arena;
        Names_ want;
    };
    const Names_ oneView = {"func_80104838", "func_801079BC", "func_801049EC", "func_801054D8", "func_80105728",
                            "func_8010618C", "func_801067F4", "func_80105D88", "func_80106C28", "func_8010513C",
                            "func_80108428", "func_80109A88", "func_8010B22C"};
    // Unlike one view, two views leave out func_80104838, func_8010618C, func_801067F4 and the
    // guide, func_80108428. In an arena func_8010725C takes the place of func_8010513C and the
    // sign is dropped; four views also drop func_801054D8.
    const Names_ twoViews = {"func_801079BC", "func_801049EC", "func_801054D8", "func_80105728", "func_80105D88",
                             "func_80106C28", "func_8010513C", "func_80109A88", "func_8010B22C"};
    const Names_ twoArena = {"func_801079BC", "func_801049EC", "func_801054D8", "func_80105728",
                             "func_80105D88", "func_80106C28", "func_8010725C", "func_8010B22C"};
    const Names_ fourViews = {"func_801079BC", "func_801049EC", "func_80105728", "func_80105D88",
                              "func_80106C28", "func_8010513C", "func_80109A88", "func_8010B22C"};
    const Case cases[] = {{"one view", 1, false, oneView},   {"one view, arena", 1, true, {}},
                          {"two views", 2, false, twoViews}, {"two views, arena", 2, true, twoArena},
                          {"four views", 4, false, fourViews}};
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            World w;
            D_8017C958 = c.arena;
            static ViewportRecord sViewport;
            static ViewRecord sView;
            sViewport = {0, 0, 320, 240, 160.0f, 120.0f, 160.0f, 120.0f};
            sView.perspNorm = 0x1234;
            // Remembers where the list starts, because drawing moves D_80173CC0 forward. The trace
            // needs the start, and an unchanged cursor proves that nothing was drawn.
            const u32 list = zp2test::TestWord(0x100000);
            D_80173CC0 = list;
            // The record of calls builds up across cases, so it's emptied right before the
            // composer runs; otherwise the names of the previous case would come first.
            zp2test::ClearWatchedCalls();
            // The one-view composer builds its own rectangle, while the other two are handed
            // sRect. The composer number is 1, 2 or 4, so one of these calls runs per case.
            if (c.composer == 1) func_8010A2BC(GameWord(&w.racer), GameWord(&sViewport), GameWord(&sView));
            if (c.composer == 2)
                func_8010A5CC(GameWord(&w.racer), GameWord(&sViewport), GameWord(&sView), GameWord(&sRect), 0);
            if (c.composer == 4)
                func_8010A858(GameWord(&w.racer), GameWord(&sViewport), GameWord(&sView), GameWord(&sRect));
            if (Names() != c.want) {
                std::fprintf(stderr, "%s: %zu calls\n", c.name, Names().size());
                return 1;
            }
            // A composer expected to draw nothing must leave the list cursor where it was. The
            // checks below would fail here, as there is no medal call to look up.
            if (c.want.empty()) {
                CHILD_EXPECT_EQ(D_80173CC0, list);
                continue;
            }
            // The medal's scale, and the view's own perspective normalisation back last.
            const auto medal = zp2test::WatchedCalls("func_8010B22C").at(0);
            CHILD_EXPECT_EQ(medal.args[3], zp2test::FloatArg(c.composer == 1 ? 1.0f : 0.5f));
            std::vector<zp2test::TracedCommand> cmds;
            // Keeps the top-level commands, so the fixed indices below don't shift with the
            // contents of any list called from this one.
            for (const auto& cmd : zp2test::TraceList(list).commands)
                if (cmd.depth == 0) cmds.push_back(cmd);
            // The HUD sets its own normalisation of 0x70 near the start and must put back the
            // view's 0x1234 at the end, or whatever is drawn next in that view would use the HUD's
            // value.
            CHILD_EXPECT_EQ(cmds.back().w0, 0xDB0E0000u);
            CHILD_EXPECT_EQ(cmds.back().w1, 0x1234u);
            CHILD_EXPECT_EQ(cmds[1].w0, 0xDB0E0000u);
            CHILD_EXPECT_EQ(cmds[1].w1, 0x70u);
            CHILD_EXPECT_EQ(cmds[3].w1, 0xFFFFFFFFu);  // environment white at the HUD fade of 255
            CHILD_EXPECT_EQ(w.layout.splitType, c.composer == 1 ? 0 : c.composer == 2 ? 1 : 3);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HudComposers, OneViewBuildsItsRectangleAndPlacesTheGuideAndSign) {
    auto r = zp2test::RunInChild([] {
        World w;
        static ViewportRecord sViewport;
        static ViewRecord sView;
        sViewport = {0, 0, 320, 240, 160.0f, 120.0f, 160.0f, 120.0f};
        D_80173CC0 = zp2test::TestWord(0x100000);
        zp2test::ClearWatchedCalls();
        func_8010A2BC(GameWord(&w.racer), GameWord(&sViewport), GameWord(&sView));
        // Reads the box through the address kept in the layout, since this composer receives no
        // rectangle. It is the 320 x 240 view drawn in by 22 at the sides and 16 at the top and
        // bottom.
        const HudRect& box = *GamePtr<const HudRect>(w.layout.rect);
        CHILD_EXPECT(box.left == 22 && box.right == 298 && box.top == 16 && box.bottom == 224);
        CHILD_EXPECT(box.halfWidth == 138 && box.halfHeight == 104);
        const auto guide = zp2test::WatchedCalls("func_80108428").at(0);
        // The recorded arguments follow the faked signature, so 3, 4 and 5 are x, y and scale. For
        // the sign below, 1 and 2 are x and y, and its x is the box's centre, 22 + 138 = 160.
        CHILD_EXPECT_EQ(guide.args[3], 44u);
        CHILD_EXPECT_EQ(guide.args[4], 66u);
        CHILD_EXPECT_EQ(guide.args[5], zp2test::FloatArg(0.25f));
        const auto sign = zp2test::WatchedCalls("func_80109A88").at(0);
        CHILD_EXPECT_EQ(sign.args[1], 160u);
        CHILD_EXPECT_EQ(sign.args[2], 88u);
        // Out of the race, with the HUD off: only the message and the medal.
        World out;
        // This World has just reset the racer that w also refers to, so state 5 is the one
        // difference from the first call.
        out.racer.state = 5;
        zp2test::ClearWatchedCalls();
        func_8010A2BC(GameWord(&out.racer), GameWord(&sViewport), GameWord(&sView));
        CHILD_EXPECT(Names() == (Names_{"func_80109988", "func_8010B22C"}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
