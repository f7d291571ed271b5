// The HUD's moving indicators: the weapon icon's turn and tilt, the boost
// icons' turn and fade in a table of their own, the progress ladder's
// markers, the rear-approach arrows' band and the arena radar's fade and
// flashes.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

// Draws each moving HUD indicator with a prepared race state and checks both ways in which it
// shows: the calls it makes to the watched drawing functions, and the commands it appends to the
// list at kList. World sets up the racers, view, layout and frame counters; Icon and Arena add
// what the weapon icon and the radar need. The draw functions keep angles and counters between
// calls, so several tests draw more than once and the order of their steps matters. Each test runs
// in a child process, and a new World resets the shared globals between cases.
ZP2_WATCH(void, func_801029D4, (s32 x, s32 y, u32 sprite), (x, y, sprite))
ZP2_WATCH(void, func_80103D14, (s32 x, s32 y, s32 w, s32 h, f32 angle), (x, y, w, h, angle))
ZP2_WATCH(void, func_80103ED8, (s32 x, s32 y, s32 w, s32 h, u32 angles, f32 scale), (x, y, w, h, angles, scale))
ZP2_WATCH(void, func_801040DC, (s32 x, s32 y, s32 w, s32 h, u32 direction, u32 up, f32 scale),
          (x, y, w, h, direction, up, scale))

// The race-start palettes are not made here.
extern "C" u32 func_8004D4A8(s32) { return 0; }

namespace {
// Read by the replaced func_800AE018 below, so a test places the ghost by setting this one value.
s32 sGhostAt;  // the ghost's progress; -1: no ghost
}

// Stands in for the ghost lookup: 1 with the progress written through the game address, or 0 with
// the output left alone.
extern "C" s32 func_800AE018(u32 out) {
    if (sGhostAt < 0) return 0;
    *GamePtr<u32>(out) = u32(sGhostAt);
    return 1;
}

namespace {

using Args = std::vector<s64>;
// These records are static because the game's structures hold their addresses as 32-bit game
// words, set in World.
HudRect sRect;
ViewRecord sView;
WeaponHolder sHolder[2];

constexpr u32 kList = 0x100000;
// The product is 0.45; the flash makes it half as large again, 0.675.
constexpr f32 kN = 0.6f * 0.75f;  // the radar's arrow scale at icon scale 0.6

// Four racers in a one-view rectangle (22, 298, 16, 224) at fade 255, racer 0
// the viewer in view mode 1, its holder in state 0.
struct World {
    // The layout is a view of the game's own words at D_80168F18, so a change made through it is
    // what the draw functions read.
    HudLayout& layout = *reinterpret_cast<HudLayout*>(D_80168F18);
    RacerState& Racer(s32 i) { return D_80170880[i]; }
    World() {
        // All eight records are cleared although four race, as the arena tests use the full eight.
        std::memset(D_80170880, 0, sizeof(RacerState) * 8);
        std::memset(&layout, 0, sizeof layout);
        std::memset(&sView, 0, sizeof sView);
        std::memset(sHolder, 0, sizeof sHolder);
        sRect = {22, 298, 16, 224, 138, 104};
        layout.rect = GameWord(&sRect);
        layout.iconScale = 0.75f;
        layout.iconX = 34;
        layout.iconY = 88;
        for (s32 i = 0; i < 8; ++i) {
            Racer(i).player = i;
            // Every racer starts at the origin facing +z with its side along +x, so a position in
            // x is to the side and one in z ahead or behind.
            Racer(i).forward[2] = 1.0f;
            Racer(i).side[0] = 1.0f;
        }
        sView.mode = 1;
        Racer(0).view = GameWord(&sView);
        Racer(0).holder = GameWord(&sHolder[0]);
        D_80091968 = 4;
        D_80158A20 = 255;
        // The frame counter is one ahead of the frame of the icon's last call in D_80158A8C, so a
        // first draw sees one frame elapsed.
        D_80091E74 = 100;
        D_80158A8C = 99;
        D_8017C958 = 0;
        D_8017C940 = 0;
        D_80168FBC = zp2test::TestWord(0x200000);
        D_80173CC0 = zp2test::TestWord(kList);
        D_80178690 = zp2test::TestWord(0x300000);
        D_8017C7F0 = zp2test::TestWord(0x340000);
        D_8017C118 = 0;
        D_80091E70 = 0;
        sGhostAt = -1;
        // The boost icons call this model. An end command alone lets the trace return at once, and
        // each icon still counts as one call.
        const u32 end[2] = {0xDF000000, 0};  // the boost model: an empty list
        std::memcpy(D_801521F8, end, sizeof end);
        // Clears the record of calls, since a test may build several worlds in one child.
        zp2test::ClearWatchedCalls();
    }
    u32 R(s32 i = 0) { return GameWord(&Racer(i)); }
};

// Arguments are widened to s64 so that numbers, addresses and float bits fit in one list and can
// be compared whole.
std::vector<Args> Calls(const char* name) {
    std::vector<Args> out;
    for (const auto& c : zp2test::WatchedCalls(name)) {
        Args a;
        for (u64 v : c.args) a.push_back(s64(v));
        out.push_back(a);
    }
    return out;
}
// A float is compared by its bits, so the expected scale must be exactly the one passed.
s64 F(f32 v) { return s64(std::bit_cast<u32>(v)); }

// Traces from kList however far the pointer has moved, so commands of earlier draws are included
// until a test rewinds D_80173CC0.
std::vector<zp2test::TracedCommand> Commands(u8 opcode) {
    std::vector<zp2test::TracedCommand> out;
    for (const auto& c : zp2test::TraceList(zp2test::TestWord(kList)).commands)
        if (c.Opcode() == opcode) out.push_back(c);
    return out;
}
// The low byte of each environment colour, in drawing order. The indicators set their own alpha
// and then put the HUD fade of 255 back, hence the closing 255 in most expected lists.
std::vector<u32> EnvAlphas() {
    std::vector<u32> out;
    for (const auto& c : Commands(0xFB)) out.push_back(c.w1 & 0xFF);
    return out;
}

// The weapon icon of a held code whose slot 7 is loaded.
struct Icon : World {
    // Three floats shared by all draws: the second is the spin and the third the tilt.
    f32* angles = &D_80158A5C[0];
    Icon() {
        // Every code from 0 to 30 is given slot 7, so the code a test picks decides only whether
        // it is valid.
        for (s32 c = 0; c < 31; ++c) D_8014D5B8[c * 2] = 7;
        D_801747D0[7] = zp2test::TestWord(0x210000);
        sHolder[0].code = 3;
        // A value found nowhere else, to show that drawing leaves the first angle alone.
        angles[0] = 11.0f;
        angles[1] = angles[2] = 0.0f;
    }
    void Draw() {
        func_80106C28(R());
        // One frame passes after each draw; a test adds to the counter itself to make a longer
        // gap.
        D_80091E74 += 1;
    }
};

// In state 5 the spin runs on by six degrees a frame, 354 to 360, then drops to 0 and rests there.
// Stopping at once would make the icon jump.
TEST(HudIndicators, TheIconFinishesItsTurnAtAWholeTurn) {
    auto r = zp2test::RunInChild([] {
        Icon w;
        sHolder[0].state = 5;
        w.angles[1] = 354.0f;
        w.Draw();
        CHILD_EXPECT_EQ(w.angles[1], 360.0f);
        w.Draw();
        CHILD_EXPECT_EQ(w.angles[1], 0.0f);
        w.Draw();
        CHILD_EXPECT_EQ(w.angles[1], 0.0f);
        // Drawn at the anchor with the racer's angles at half the icon scale.
        const std::vector<Args> calls = Calls("func_80103ED8");
        CHILD_EXPECT_EQ(calls.size(), 3u);
        // The size is the icon scale of 0.75 halved, and the angles go by address, so the call
        // sees the words the draw has just updated.
        CHILD_EXPECT(calls[0] == (Args{34, 88, 64, 64, s64(GameWord(w.angles)), F(0.375f)}));
        CHILD_EXPECT_EQ(w.angles[0], 11.0f);
        // The resource's 16 colours are the palette, the texels follow them.
        std::vector<u32> images;
        for (const auto& c : Commands(0xFD)) images.push_back(c.w1);
        const u32 icon = D_801747D0[7];
        // Sixteen colours of 2 bytes put the texels 32 bytes into the resource.
        CHILD_EXPECT(images.size() >= 2 && images[0] == icon && images[1] == icon + 32);
        // State 4 spins by six a frame elapsed since the last call.
        sHolder[0].state = 4;
        // The last draw was at frame 102 and the counter stands at 103, so adding 2 makes 105 -
        // 102 = 3 frames and 3 * 6 = 18 degrees.
        D_80091E74 += 2;  // three frames since
        w.Draw();
        CHILD_EXPECT_EQ(w.angles[1], 18.0f);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Spin, tilt and alpha depend on the state in different groupings. States 1, 6 and 7 take the tilt
// from the phase and draw at alpha 127; 2 and 3 set it to 0 and draw opaque. An unknown state
// draws with the angles it finds.
TEST(HudIndicators, IconStatesSetTiltAndAlpha) {
    struct Case {
        s32 state;
        f32 spin;
        f32 wantSpin, wantTilt;
        u32 alpha;
    };
    const Case cases[] = {
        {1, 100.0f, 0.0f, 16384 * 0.010986354f, 127},   // the timer's tilt, the spin to 0
        {6, 354.0f, 360.0f, 16384 * 0.010986354f, 127},  // the tilt and the turn finishing
        {7, 360.0f, 0.0f, 16384 * 0.010986354f, 127},
        {2, 100.0f, 0.0f, 0.0f, 255},
        {3, 354.0f, 360.0f, 0.0f, 255},
        {9, 100.0f, 100.0f, 5.0f, 255},  // unknown: kept
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Icon w;
            sHolder[0].state = c.state;
            // Half of 32768, which the factor turns into about 180 degrees.
            sHolder[0].phase = 16384;
            w.angles[1] = c.spin;
            // Neither 0 nor the timer's tilt, so a tilt that was kept can be told from one that
            // was set.
            w.angles[2] = 5.0f;
            w.Draw();
            CHILD_EXPECT_EQ(w.angles[1], c.wantSpin);
            CHILD_EXPECT_EQ(w.angles[2], c.wantTilt);
            // The icon's alpha, then the HUD fade back.
            CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{c.alpha, 255}));
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// An empty holder still clears the angles, but a code or picture that cannot be drawn stops the
// icon before its palette load.
TEST(HudIndicators, NoIconWithoutAHeldWeaponOrItsPicture) {
    auto r = zp2test::RunInChild([] {
        {
            // State 0 clears spin and tilt.
            Icon w;
            w.angles[1] = w.angles[2] = 40.0f;
            w.Draw();
            CHILD_EXPECT(w.angles[1] == 0.0f && w.angles[2] == 0.0f);
            CHILD_EXPECT(Calls("func_80103ED8").empty());
            CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{255}));
        }
        // Just past the last code, below the first and far beyond the table.
        for (s32 code : {31, -1, 60}) {
            Icon w;
            sHolder[0].state = 4;
            sHolder[0].code = code;
            w.angles[1] = 40.0f;
            w.Draw();
            CHILD_EXPECT(Calls("func_80103ED8").empty());
            // State 4 would add to the spin, so an unchanged 40 shows that the code is checked
            // before the angles move.
            CHILD_EXPECT_EQ(w.angles[1], 40.0f);
            CHILD_EXPECT(Commands(0xF0).empty());  // no palette load
        }
        {
            // A slot whose resource is not loaded.
            Icon w;
            sHolder[0].state = 4;
            D_801747D0[7] = 0;
            w.Draw();
            CHILD_EXPECT(Calls("func_80103ED8").empty());
            CHILD_EXPECT(Commands(0xF0).empty());
        }
        {
            // Outside arenas only a view in mode 1 shows it, but the last
            // call's frame moves on.
            Icon w;
            sHolder[0].state = 4;
            sView.mode = 2;
            w.Draw();
            CHILD_EXPECT(Calls("func_80103ED8").empty());
            // If the frame were not noted while the icon is hidden, the spin would leap by all the
            // missed frames once it is shown again.
            CHILD_EXPECT_EQ(D_80158A8C, 100);
            D_8017C958 = 1;
            w.Draw();
            CHILD_EXPECT_EQ(Calls("func_80103ED8").size(), 1u);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The model matrix's first element, from the list's G_MTX (16.16 halves).
f32 FirstElement(u32 slot) {
    // The matrix keeps its integer halves in the first eight words and the fractions in the next
    // eight, two elements a word. For 0.17 the integer half is 0 and the fraction 11141, and 11141
    // / 65536 gives 0.17 back.
    const u32* m = GamePtr<const u32>(slot);
    return f32(s32((m[0] & 0xFFFF0000) | (m[8] >> 16))) / 65536.0f;
}

TEST(HudIndicators, BoostIconsTurnByTheirChargeAndFadeIn) {
    auto r = zp2test::RunInChild([] {
        World w;
        w.layout.boostIcons = 1;
        RacerState& racer = w.Racer(3);
        racer.nitroSlots = 3;
        racer.nitroSlot[0] = 360;  // no turn, opaque
        racer.nitroSlot[1] = 0;    // a whole turn of 48 degrees, clear
        racer.nitroSlot[2] = -1;   // ready: turned to face back
        func_8010513C(w.R(3));
        std::vector<u32> prims;
        for (const auto& c : Commands(0xFA)) prims.push_back(c.w1);
        CHILD_EXPECT(prims == (std::vector<u32>{0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00}));
        const auto mtx = Commands(0xDA);
        CHILD_EXPECT_EQ(mtx.size(), 3u);
        CHILD_EXPECT(std::abs(FirstElement(mtx[0].w1) - 0.17f) < 1e-3f);
        CHILD_EXPECT(std::abs(FirstElement(mtx[1].w1) - 0.17f * std::cos(48.0f * 3.14159265f / 180.0f)) < 1e-3f);
        CHILD_EXPECT(std::abs(FirstElement(mtx[2].w1) + 0.17f) < 1e-3f);
        std::vector<u32> calls;
        for (const auto& c : Commands(0xDE)) calls.push_back(c.w1);
        CHILD_EXPECT(calls == (std::vector<u32>(3, GameWord(D_801521F8))));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The count in the racer's record may exceed the six charges it holds. Three draws must give 3 * 6
// = 18 icons, and the words at D_80158A54, D_80158A58 and D_80158A5C, which other indicators use,
// must keep their marks.
TEST(HudIndicators, SixChargesLeaveTheNeighbouringWordsAlone) {
    auto r = zp2test::RunInChild([] {
        World w;
        w.layout.boostIcons = 1;
        w.layout.boostArrangement = 2;
        RacerState& racer = w.Racer(3);
        racer.nitroSlots = 9;  // the record holds six
        for (s16& s : racer.nitroSlot) s = 100;
        D_80158A54 = 0x11111111;
        D_80158A58 = 2;
        for (f32& a : D_80158A5C) a = 7.0f;
        for (s32 k = 0; k < 3; ++k) func_8010513C(w.R(3));
        CHILD_EXPECT_EQ(D_80158A54, 0x11111111);
        CHILD_EXPECT_EQ(D_80158A58, 2);
        for (f32 a : D_80158A5C) CHILD_EXPECT_EQ(a, 7.0f);
        CHILD_EXPECT_EQ(Commands(0xDE).size(), 18u);
        // Paused: the icons stand still.
        D_8017C940 = 1;
        // Taken before the list is rewound. It is the last icon of the third draw, the same icon
        // that back() finds after the paused one.
        const f32 before = FirstElement(Commands(0xDA).back().w1);
        D_80173CC0 = zp2test::TestWord(kList);
        func_8010513C(w.R(3));
        CHILD_EXPECT(std::abs(FirstElement(Commands(0xDA).back().w1) - before) < 1e-4f);
        // Without the flag nothing is drawn.
        D_80173CC0 = zp2test::TestWord(kList);
        w.layout.boostIcons = 0;
        func_8010513C(w.R(3));
        CHILD_EXPECT(Commands(0xDE).empty());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A marker's offset f is the progress difference over 128, and its y is 117 + f. Its alpha is 40
// for each step short of 48, at most 255: f 46 gives 80 and f 48 gives 0, yet that marker is still
// drawn.
TEST(HudIndicators, LadderMarkersFadeWithDistance) {
    auto r = zp2test::RunInChild([] {
        World w;
        D_80091968 = 5;
        // Half a lap is 0x8000 / 128 = 256 steps from the line, so the line marker stays out of
        // the count.
        w.Racer(0).tracker.lapProgress = 3u << 16 | 0x8000;  // line marker far off
        const u32 own = w.Racer(0).tracker.lapProgress;
        w.Racer(1).tracker.lapProgress = own - 6144;  // f 48: drawn, alpha 0
        w.Racer(2).tracker.lapProgress = own - 46 * 128;
        w.Racer(3).tracker.lapProgress = own + 10;  // f 0
        w.Racer(4).tracker.lapProgress = own - 49 * 128;  // off the ladder
        // The same distance at which a racer is still drawn; the ghost is already left out here.
        sGhostAt = s32(own - 6144);  // the ghost needs |f| <= 47
        func_8010618C(w.R());
        const std::vector<Args> sprites = Calls("func_801029D4");
        // Two strip pieces, three markers, the own pointer.
        CHILD_EXPECT_EQ(sprites.size(), 6u);
        CHILD_EXPECT(sprites[2][0] == 284 && sprites[2][1] == 165);
        CHILD_EXPECT(sprites[3][1] == 163 && sprites[4][1] == 117);
        CHILD_EXPECT(sprites[5][0] == 275 && sprites[5][1] == 117);
        CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{0, 80, 255, 255}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The strip comes in two pieces because its picture wraps: 28 rows from t 4 reach row 32, and 20
// more go on from t 0, 48 in all.
TEST(HudIndicators, TheLadderStripScrollsAndTheGhostAndLineShowNear) {
    auto r = zp2test::RunInChild([] {
        World w;
        D_80091968 = 1;
        w.Racer(0).tracker.lapProgress = 5u << 16 | 47 * 128;  // strip row (6016 / 32) & 15 = 12
        sGhostAt = s32(w.Racer(0).tracker.lapProgress);
        func_8010618C(w.R());
        const std::vector<Args> sprites = Calls("func_801029D4");
        CHILD_EXPECT_EQ(sprites.size(), 5u);
        const HudSprite& top = *GamePtr<const HudSprite>(u32(sprites[0][2]));
        const HudSprite& bottom = *GamePtr<const HudSprite>(u32(sprites[1][2]));
        CHILD_EXPECT(top.t == 4 && top.height == 28 && bottom.t == 0 && bottom.height == 20);
        CHILD_EXPECT(sprites[1][1] == 148);
        // The ghost at 0, the line at f 47, the pointer.
        CHILD_EXPECT(sprites[2][1] == 117 && sprites[3][0] == 281 && sprites[3][1] == 164);
        // The line is 47 steps away, one short of 48, so its alpha is 40.
        CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{255, 40, 255}));
        zp2test::ClearWatchedCalls();
        w.Racer(0).tracker.lapProgress = 5u << 16 | 48 * 128;
        sGhostAt = -1;
        func_8010618C(w.R());
        CHILD_EXPECT_EQ(Calls("func_801029D4").size(), 3u);  // no line at f 48
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The table walks both edges of the band. An arrow shows from 16 ahead in progress to 2,047
// behind, and its alpha falls evenly to 0: half way, at 1,024, it is 127. Along the bottom y stays
// at 176; at side 0.8 it has begun to climb and at 1.0 it is 136.
TEST(HudIndicators, RearArrowsRunAlongTheBottomAndUpTheSides) {
    struct Case {
        f32 x, z;  // where the other racer is
        s32 behind;  // own progress - its
        bool drawn;
        s32 ax, ay;
        u32 alpha;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0, true, 269, 136, 255},      // side 1.0
        {0.8f, -0.6f, 2047, true, 247, 171, 0},   // side 0.8
        {0.0f, -1.0f, -16, true, 160, 176, 255},   // straight behind
        {-0.5f, -0.866f, 1024, true, 105, 176, 127},
        {1.0f, 0.0f, 2048, false, 0, 0, 0},
        {1.0f, 0.0f, -17, false, 0, 0, 0},
        {0.0f, 1.0f, 0, false, 0, 0, 0},  // in front
        {0.0f, 0.0f, 0, false, 0, 0, 0},  // the same place
    };
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            World w;
            D_80091968 = 2;
            w.Racer(0).tracker.lapProgress = 0x40000;
            w.Racer(1).tracker.lapProgress = u32(0x40000 - c.behind);
            // The viewer is at the origin, so the factor sets only the distance: 0.8 and -0.6
            // become 40 and -30, which is 50 units away with the side still 0.8.
            w.Racer(1).position[0] = c.x * 50.0f;
            w.Racer(1).position[2] = c.z * 50.0f;
            func_801067F4(w.R());
            const std::vector<Args> arrows = Calls("func_80103D14");
            CHILD_EXPECT_EQ(arrows.size(), c.drawn ? 1u : 0u);
            // The count is checked again so that a missing arrow fails the test without reading
            // past the list.
            if (c.drawn && arrows.size() == 1) {
                CHILD_EXPECT(arrows[0][0] == c.ax && arrows[0][1] == c.ay);
                CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{c.alpha, 255}));
            }
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// An arena race of eight racers seen by viewer v; all but `who` wrecked.
struct Arena : World {
    // Wrecked racers get no arrow, so just one is left to be drawn, and the viewer is kept whole
    // too.
    Arena(s32 viewer, s32 who) {
        D_8017C958 = 1;
        D_80091968 = 8;
        layout.splitType = 3;
        layout.radarScale[0] = layout.radarScale[1] = 1.0f;
        // Replaces World's 0.75, as kN is worked out for 0.6.
        layout.iconScale = 0.6f;
        for (s32 i = 0; i < 8; ++i) Racer(i).wreckCount = i == who || i == viewer ? 0 : 1;
    }
};

TEST(HudIndicators, RadarArrowsFadeWithDistance) {
    struct Case {
        f32 dz;
        u32 alpha;
        s32 y;
    };
    // Centre (160, 112), radii 122 and 72; the other ahead shows above.
    const Case cases[] = {{0.0f, 255, 112}, {3000.0f, 162, 40}, {6144.0f, 63, 40}, {9000.0f, 63, 40}};
    auto r = zp2test::RunInChild([&cases] {
        for (const Case& c : cases) {
            Arena w(0, 1);
            w.Racer(1).position[2] = c.dz;
            func_8010725C(w.R());
            const std::vector<Args> arrows = Calls("func_801040DC");
            CHILD_EXPECT_EQ(arrows.size(), 1u);
            if (arrows.size() != 1) continue;
            CHILD_EXPECT(arrows[0][0] == 160 && arrows[0][1] == c.y);
            CHILD_EXPECT_EQ(arrows[0][6], F(kN));
            CHILD_EXPECT(EnvAlphas() == (std::vector<u32>{c.alpha, 255}));
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// One child runs three stages in order: the shot seen by its target, the same gunner seen by
// another viewer, and the flash running out. The last stage relies on the count that the first one
// started.
TEST(HudIndicators, ARailGunTargetFlashesInItsViewerOnly) {
    auto r = zp2test::RunInChild([] {
        Arena w(3, 6);
        RacerState& gunner = w.Racer(6);
        gunner.position[2] = 100.0f;
        gunner.weaponLock = 5;
        gunner.firedCode = 30;
        gunner.holder = GameWord(&sHolder[1]);
        sHolder[1].aim.target = 3;
        // Marks in the words at D_80158A54 and D_80158A58, to show that the per-viewer counters
        // are not written over them.
        D_80158A54 = 0x22222222;
        D_80158A58 = 1;
        D_80091E74 = 8;
        func_8010725C(w.R(3));
        const std::vector<Args> arrows = Calls("func_801040DC");
        CHILD_EXPECT_EQ(arrows.size(), 1u);
        CHILD_EXPECT(!arrows.empty() && arrows[0][6] == F(1.5f * kN));
        std::vector<u32> prims;
        for (const auto& c : Commands(0xFA)) prims.push_back(c.w1);
        // At frame 8 the flash is in its red phase; the second colour puts white back after the
        // arrow.
        CHILD_EXPECT(prims == (std::vector<u32>{0xFF000000, 0xFFFFFF00}));
        CHILD_EXPECT_EQ(D_80158A54, 0x22222222);
        CHILD_EXPECT_EQ(D_80158A58, 1);
        // Aimed at another viewer: viewer 2 sees a plain arrow.
        zp2test::ClearWatchedCalls();
        sHolder[1].aim.target = 0;
        w.Racer(2).wreckCount = 0;
        D_80091968 = 8;
        // Leaves only the gunner and viewer 2 unwrecked, so the single arrow must be the gunner's.
        for (s32 i : {0, 1, 3, 4, 5, 7}) w.Racer(i).wreckCount = 1;
        func_8010725C(w.R(2));
        const std::vector<Args> plain = Calls("func_801040DC");
        CHILD_EXPECT(plain.size() == 1u && plain[0][6] == F(kN));
        // The viewer's counter runs down over the frames after the shot.
        zp2test::ClearWatchedCalls();
        gunner.weaponLock = 0;
        w.Racer(2).wreckCount = 1;
        // The frame counter stands still here, so the flash is counted in draws of this viewer.
        // Seven more draws are enlarged and the eighth is plain again; the draw for viewer 2 in
        // between used none of them up.
        for (s32 k = 0; k < 8; ++k) func_8010725C(w.R(3));
        const std::vector<Args> after = Calls("func_801040DC");
        CHILD_EXPECT_EQ(after.size(), 8u);
        for (s32 k = 0; k < 7 && k < s32(after.size()); ++k) CHILD_EXPECT_EQ(after[k][6], F(1.5f * kN));
        if (after.size() == 8) CHILD_EXPECT_EQ(after[7][6], F(kN));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
