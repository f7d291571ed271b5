// Light trails on a bike standing or riding along +z: which bikes carry them
// and in what colour, the brightness, the points laid between heads and their
// ageing, the surrounding light before the start, and the draw: flares,
// ribbons in the own view and in others, their hiding and fading, and the
// vertices of a bike far from the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/display_lists.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

// Exercises the making, stepping and drawing of light trails for racer 0, against a fake light
// call and a recorded trail tag. func_80137BCC puts three trails in the object list, func_80137D64
// steps one trail by D_8017CC58 ticks, and func_80138620 writes its display list. The tests call
// them in that order, changing racer and global state in between, then check the trail's fields or
// the decoded list. Much of that state is global, so tests that loop over cases run SetUp again
// for each one.
ZP2_FAKE(void, func_800EED20, (u32 light), (light))

namespace {

// One call to the trail tag: how many vertices were tagged and under which key. The key is kept as
// an integer because the tests check it as an address, in one case an address one byte past a
// trail's start.
struct Tagged {
    s32 count;
    uintptr_t key;
};
std::vector<Tagged> sTags;

}  // namespace

extern "C" {
void __real_zp2_trail_tag(const void* vertices, int32_t count, const void* key);
// Follows the linker's wrap naming: calls to zp2_trail_tag land here, are noted, and go on to the
// real function, so recording does not replace its work.
void __wrap_zp2_trail_tag(const void* vertices, int32_t count, const void* key) {
    sTags.push_back({count, reinterpret_cast<uintptr_t>(key)});
    __real_zp2_trail_tag(vertices, count, key);
}
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

// Offsets handed to TestWord for the vehicle model and the two buffers Draw sets up. The buffers
// start 0x100000 bytes apart, so what one draw writes to the first must stay below that size.
constexpr u32 kModel = 0x1000, kData = 0x200000, kPool = 0x300000;

// What Draw decodes from one display list. Vertices are copied out, but flareMatrix is only a word
// pointing into the draw buffers, so read it before the next Draw, which starts again at the same
// place. The triangles field counts commands that carry two triangles each, and misses those
// inside lists that are merely called.
struct Drawn {
    std::vector<zp2test::DlCommand> list;
    std::vector<DrawVertex> ribbon, glare;
    std::vector<u32> modes;
    size_t triangles = 0;
    bool flare = false, ribbonDrawn = false;
    std::vector<u32> colours, images;
    std::vector<zp2test::DlCommand> combines;
    u32 flareMatrix = 0;
};

// The length of a matrix row's first three elements, which is the scale along that axis when the
// underlying direction has length one. The fourth column is left out.
f32 RowLength(u32 matrix, int row) {
    f32 sum = 0;
    for (int c = 0; c < 3; ++c) {
        const f32 e = zp2test::FixedElement(GamePtr<u32>(matrix), 4 * row + c);
        sum += e * e;
    }
    return std::sqrt(sum);
}

// Holds the profile and views whose addresses the game code receives as words, so they must live
// as long as the test does.
class LightTrails : public ::testing::Test {
protected:
    // Also called by hand inside the case loops. The new object list matters there: without it,
    // trails from earlier cases would still be found by Trails, and the indices 0 and 2 would pick
    // old ones.
    void SetUp() override {
        zp2test::NewObjectList();
        zp2test::ClearWatchedCalls();
        sTags.clear();
        D_8017CC58 = 2;
        D_8017C958 = 0;
        D_80174728 = 0.0f;
        D_80173C28 = 1;
        D_80182EA8.setup.mode = 0;
        std::memset(&profile_, 0, sizeof profile_);
        // Later expectations rest on bike 3: its colour is 0, 32, 224, and it is not among the
        // bikes placed through the pivot.
        profile_.model = 3;
        D_80182EA8.setup.players[0] = GameWord(&profile_);
        RacerState& r = Racer();
        std::memset(&r, 0, sizeof r);
        r.frontPoint[0] = 20, r.frontPoint[2] = 100;
        r.rearPoint2[0] = 20;
        r.rearPoint[2] = -10;
        r.up[1] = 1;
        r.heading[2] = 1;
        r.forward[2] = 1;
        r.rearVel2[2] = 5;
        r.model = TestWord(kModel);
        VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memset(&m, 0, sizeof m);
        m.kind = 1;
        // The two pipes mirror each other in x. A side trail's offset takes its pipe with z
        // negated, (10, 5, 20) giving (10, 5, -20), and the tail's expected offset (0, 5, -20)
        // lies midway between the two.
        m.pipes[0][0] = 10, m.pipes[0][1] = 5, m.pipes[0][2] = 20;
        m.pipes[1][0] = -10, m.pipes[1][1] = 5, m.pipes[1][2] = 20;
        std::memset(&own_, 0, sizeof own_);
        own_.pos[1] = 50, own_.pos[2] = -400;
        own_.up[1] = 1;
        // Both views hold the same values, so only the address stored in the racer's view word
        // tells the own view from another one.
        other_ = own_;
        r.view = GameWord(&own_);
    }

    static RacerState& Racer() { return D_80170880[0]; }
    static LightTrail& T(u32 o) { return *GamePtr<LightTrail>(o); }
    // The trails made for racer 0: side, side, tail.
    std::vector<u32> Trails() {
        std::vector<u32> out;
        // Skips the list's head node and keeps objects by their update function, so other kinds of
        // object do not shift the indices. The tests rely on the list keeping the order in which
        // the trails were made.
        for (u32 o = GamePtr<GameObject>(D_8018D328)->next; o != 0; o = GamePtr<GameObject>(o)->next)
            if (GamePtr<GameObject>(o)->update == GameWord(reinterpret_cast<const void*>(&func_80137D64)))
                out.push_back(o);
        return out;
    }
    // Makes all three trails and returns the first. A test that needs the tail as well takes it
    // from Trails, since calling Tail afterwards would make three more.
    u32 Side() {
        func_80137BCC(GameWord(&Racer()));
        return Trails().at(0);
    }
    u32 Tail() {
        func_80137BCC(GameWord(&Racer()));
        return Trails().at(2);
    }
    // Lit and ridden for a few frames.
    void Ride(u32 o, int frames = 4) {
        Racer().accelerateHeld = 1;
        Racer().boost = 1;
        for (int f = 0; f < frames; ++f) func_80137D64(o, 0);
    }
    Drawn Draw(u32 o, const ViewRecord& view) {
        // Rewinds both buffers and the counter, so each draw starts from the same state and
        // overwrites the one before.
        D_80178690 = TestWord(kData);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        sTags.clear();
        func_80138620(GameWord(&view), o, 0);
        Drawn d;
        // The list's address is read after the draw has run. Commands are two words, eight bytes,
        // and the walk ends at the end command or after 256 commands, so an unclosed list cannot
        // run on for ever.
        for (u32 at = T(o).h.displayList, n = 0; n < 256; ++n, at += 8) {
            const zp2test::DlCommand c{GameLoad32(at), GameLoad32(at + 4)};
            d.list.push_back(c);
            if (c.w0 == 0xDE000000u && c.w1 == GameWord(D_8015BBB0)) d.flare = true;
            if (c.w0 == 0xFA000000u) d.colours.push_back(c.w1);
            if (c.w0 >> 24 == 0xFD) d.images.push_back(c.w1);
            if (c.w0 >> 24 == 0xFC) d.combines.push_back(c);
            if (c.w0 == 0xDA380003u && d.flareMatrix == 0) d.flareMatrix = c.w1;
            if (c.w0 >> 24 == 0x06) ++d.triangles;
            if (c.w0 == 0xE200001Cu) d.modes.push_back(c.w1);
            if (c.w0 >> 24 == 0x01) {
                // The vertex count sits in bits 12 to 19 of the first word. The first vertex load
                // is taken as the ribbon and a later one as the glare, so ribbonDrawn really means
                // that some vertices were loaded; a glare without a ribbon would be filed as the
                // ribbon.
                const u32 n = (c.w0 >> 12) & 0xFF;
                const DrawVertex* v = GamePtr<DrawVertex>(c.w1);
                (d.ribbonDrawn ? d.glare : d.ribbon).assign(v, v + n);
                d.ribbonDrawn = true;
            }
            if (c.w0 == 0xDF000000u) break;
        }
        return d;
    }

    zp2test::GameCore core_;
    ProfileRecord profile_;
    ViewRecord own_, other_;
};

TEST_F(LightTrails, OnlyBikesOfAKindOtherThanZeroCarryThemInTheirBikesColour) {
    GamePtr<VehicleModel>(Racer().model)->kind = 0;
    EXPECT_EQ(func_80137BCC(GameWord(&Racer())), 0u);
    EXPECT_TRUE(Trails().empty());
    EXPECT_TRUE(WatchedCalls("func_800ABD7C").empty());
    GamePtr<VehicleModel>(Racer().model)->kind = 1;
    // Nine answers, three images for each of three trails, repeat the same three addresses so that
    // the globals end with known values whichever trail loaded last.
    zp2test::SetAnswers("func_800ABD7C", {0x0A4A0000, 0x0A4B0000, 0x0A4C0000, 0x0A4A0000, 0x0A4B0000, 0x0A4C0000,
                                           0x0A4A0000, 0x0A4B0000, 0x0A4C0000});
    func_80137BCC(GameWord(&Racer()));
    const auto loads = WatchedCalls("func_800ABD7C");
    ASSERT_EQ(loads.size(), 9u);  // again for every trail
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(loads[k].args[0], 0x1004Au + k % 3) << k;
    EXPECT_EQ(D_8016BE38, 0x0A4A0000u);
    EXPECT_EQ(D_8016BE3C, 0x0A4B0000u);
    EXPECT_EQ(D_8016BE40, 0x0A4C0000u);
    struct Case {
        s32 bike;
        u8 r, g, b;
    };
    // Bikes 13 and -1 lie just beyond the lowest and highest numbers tried otherwise, and both
    // expect the same colour, 0, 64, 192.
    for (const Case c : {Case{0, 0, 32, 224}, Case{1, 160, 0, 160}, Case{5, 0, 128, 160}, Case{7, 160, 0, 160},
                         Case{10, 255, 0, 0}, Case{12, 255, 0, 0}, Case{13, 0, 64, 192}, Case{-1, 0, 64, 192}}) {
        SCOPED_TRACE(c.bike);
        SetUp();
        profile_.model = c.bike;
        func_80137BCC(GameWord(&Racer()));
        const std::vector<u32> t = Trails();
        ASSERT_EQ(t.size(), 3u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(T(t[k]).trailColour[0], c.r);
            EXPECT_EQ(T(t[k]).trailColour[1], c.g);
            EXPECT_EQ(T(t[k]).trailColour[2], c.b);
            EXPECT_EQ(T(t[k]).isTail, 0);
            EXPECT_EQ(T(t[k]).whiteness, 0.0f);
        }
        EXPECT_EQ(T(t[2]).isTail, 1);
        EXPECT_EQ(T(t[0]).h.draw, GameWord(reinterpret_cast<const void*>(&func_80138620)));
        EXPECT_EQ(T(t[2]).trailColour[0], 255);
        EXPECT_EQ(T(t[2]).whiteness, 1.0f);
        EXPECT_EQ(T(t[0]).offset[0], 10.0f);
        EXPECT_EQ(T(t[0]).offset[2], -20.0f);
        EXPECT_EQ(T(t[1]).offset[0], -10.0f);
        EXPECT_EQ(T(t[2]).offset[0], 0.0f);
        EXPECT_EQ(T(t[2]).offset[1], 5.0f);
        EXPECT_EQ(T(t[2]).offset[2], -20.0f);
        // Age -1 marks an empty point, so a new trail has nothing to join into a ribbon.
        for (const TrailPoint& p : T(t[0]).points) EXPECT_EQ(p.age, -1);
    }
}

TEST_F(LightTrails, ThreeTicksLayThreePointsBetweenTheOldAndTheNewHead) {
    D_8017CC58 = 3;
    const u32 o = Side();
    const f32 from[3] = {T(o).h.pos[0], T(o).h.pos[1], T(o).h.pos[2]};
    Racer().accelerateHeld = 1;
    func_80137D64(o, 0);
    // The numbers fit rearPoint2 at (20, 0, 0) with the offset (10, 5, -20), whose x counts
    // towards -x in this pose: 20 - 10 = 10, 0 + 5 = 5 and 0 - 20 = -20.
    const f32* head = T(o).h.pos;
    // The head: the trail point on the bike's frame at the rear body point.
    EXPECT_FLOAT_EQ(head[0], 10.0f);
    EXPECT_FLOAT_EQ(head[1], 5.0f);
    EXPECT_FLOAT_EQ(head[2], -20.0f);
    const s32 n = T(o).newest;
    // Walks back from the newest point in the ring of eight; adding 8 keeps the index from going
    // negative, so newest 0 and k = 1 give 7. Ages run 1, 2, 3 while the points lie at 3/3, 2/3
    // and 1/3 of the way from the old head to the new one.
    for (int k = 0; k < 3; ++k) {
        const TrailPoint& p = T(o).points[(n + 8 - k) % 8];
        EXPECT_EQ(p.age, k + 1);
        const f32 f = f32(3 - k) / 3.0f;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.pos[i], from[i] * (1 - f) + head[i] * f, 1e-4f) << k;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(T(o).points[n].pos[i], head[i]);  // the new head exactly
    EXPECT_EQ(T(o).points[(n + 8 - 3) % 8].age, -1);
}

TEST_F(LightTrails, UnlitItLaysNoPointsAndTheLastOnesAgeOut) {
    const u32 o = Side();
    Ride(o, 2);
    ASSERT_GT(T(o).intensity, 0);
    Racer().accelerateHeld = 0;
    Racer().boost = 0;
    // The limit of 100 frames keeps a trail that never fades from hanging the test.
    int frames = 0;
    while (T(o).intensity > 0 && frames < 100) func_80137D64(o, 0), ++frames;
    bool live = true;
    // Four frames of two ticks give eight ticks, enough to carry even a point of age 1 beyond the
    // last live age, 7.
    for (int f = 0; f < 4 && live; ++f) {
        func_80137D64(o, 0);
        live = false;
        for (const TrailPoint& p : T(o).points) live = live || p.age >= 0;
    }
    EXPECT_FALSE(live);  // within 7 ticks
}

TEST_F(LightTrails, BrightnessFollowsTheThrottleAndTheBoost) {
    // The declarators are initialised from left to right, so the trails already exist when the
    // tail is looked up.
    const u32 side = Side(), tail = Trails().at(2);
    Racer().accelerateHeld = 1;
    Racer().boost = 0.5f;
    func_80137D64(side, 0);
    func_80137D64(tail, 0);
    // These are the gains of a single two-tick frame at half boost, still below every cap.
    EXPECT_EQ(T(side).intensity, 64);
    EXPECT_NEAR(T(side).whiteness, 0.12f, 1e-6f);
    EXPECT_EQ(T(tail).intensity, 48);
    EXPECT_EQ(T(tail).glow, 12);
    for (int f = 0; f < 20; ++f) func_80137D64(side, 0), func_80137D64(tail, 0);
    // After 21 frames each value rests on its cap: 21 x 64 is far over 255, and at boost 0.5 the
    // tail's intensity and glow stop at 200.
    EXPECT_EQ(T(side).intensity, 255);
    EXPECT_EQ(T(side).whiteness, 0.5f);  // capped at the boost
    EXPECT_EQ(T(tail).intensity, 200);
    EXPECT_EQ(T(tail).glow, 200);
    Racer().accelerateHeld = 0;
    Racer().boost = 0;
    func_80137D64(side, 0);
    func_80137D64(tail, 0);
    // One two-tick frame without throttle or boost takes 48 from a side trail but only 16 from the
    // tail, so the tail fades more slowly.
    EXPECT_EQ(T(side).intensity, 255 - 48);
    EXPECT_NEAR(T(side).whiteness, 0.3f, 1e-6f);
    EXPECT_EQ(T(tail).intensity, 200 - 16);
    EXPECT_EQ(T(tail).glow, 200 - 16);
}

TEST_F(LightTrails, TheyLightTheirSurroundingsOnlyBeforeTheStartLightsComeUp) {
    const u32 o = Side();
    Ride(o, 8);
    ASSERT_EQ(T(o).intensity, 255);
    zp2test::ClearWatchedCalls();
    // The second side trail has not been stepped yet. The throttle is released before its first
    // step, since stepping it with throttle would light it; the first trail is not stepped
    // meanwhile and keeps its 255.
    const u32 unlit = Trails().at(1);
    Racer().accelerateHeld = 0, Racer().boost = 0;
    func_80137D64(unlit, 0);  // never lit: no light
    EXPECT_TRUE(WatchedCalls("func_800EED20").empty());
    Racer().accelerateHeld = 1, Racer().boost = 1;
    D_80174728 = 0.0f;
    func_80137D64(o, 0);
    ASSERT_EQ(WatchedCalls("func_800EED20").size(), 1u);
    const TrackedLight& l = T(o).light;
    EXPECT_EQ(WatchedCalls("func_800EED20")[0].args[0], GameWord(&l.light));
    // At full intensity the colour 0, 32, 224 gives 0 / 3 + 64 = 64, 32 / 3 + 64 = 74 and 224 / 3
    // + 64 = 138, fractions dropped. With D_80174728 at 0.5 the blue halves to 69, and at 1 no
    // light is added, so the call count stays at 2.
    EXPECT_EQ(l.light.red, 64);  // intensity x (c / 3 + 64) / 255 for the bike's blue
    EXPECT_EQ(l.light.green, 74);
    EXPECT_EQ(l.light.blue, 138);
    EXPECT_EQ(l.light.reach2, 16384.0f);
    EXPECT_EQ(l.light.kind, 0);
    EXPECT_EQ(l.tracker, GameWord(&Racer().tracker));
    EXPECT_EQ(l.light.pos[2], T(o).h.pos[2]);
    D_80174728 = 0.5f;
    func_80137D64(o, 0);
    EXPECT_EQ(l.light.blue, 69);
    D_80174728 = 1.0f;
    func_80137D64(o, 0);
    EXPECT_EQ(WatchedCalls("func_800EED20").size(), 2u);
}

TEST_F(LightTrails, WhatEachViewDrawsOfARiddenTrail) {
    struct Case {
        const char* name;
        bool ownView;
        size_t vertices;
        size_t triangles;
    };
    // Four frames of two ticks leave seven live points, ages 1 to 7. The own view makes two
    // vertices of each, 14 in all, and joins them with six quads or 12 triangles; another view
    // gets a single quad.
    for (const Case c : {Case{"own view", true, 14, 12}, Case{"another view", false, 4, 2}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        const u32 o = Side();
        Ride(o);
        const Drawn d = Draw(o, c.ownView ? own_ : other_);
        EXPECT_TRUE(d.flare);
        ASSERT_TRUE(d.ribbonDrawn);
        EXPECT_EQ(d.ribbon.size(), c.vertices);
        EXPECT_EQ(d.triangles, c.triangles / 2);
        ASSERT_EQ(sTags.size(), 1u);
        EXPECT_EQ(sTags[0].count, s32(c.vertices));
        EXPECT_EQ(sTags[0].key, reinterpret_cast<uintptr_t>(GamePtr<void>(o)));
        // The texture's s runs with age, 8192 x age / 7, so the newest pair of vertices starts at
        // 1170 and age 7 reaches 8192.
        EXPECT_EQ(d.ribbon[0].s, 8192 / 7);  // age 1
        EXPECT_EQ(d.ribbon[1].t, 512);
        EXPECT_EQ(d.ribbon[0].colour[0], c.ownView ? 255 : 160);
        // The flare: scaled by whiteness + 1.2 across and 2 x whiteness + 1.2 up.
        ASSERT_NE(d.flareMatrix, 0u);
        const f32 w = T(o).whiteness;
        EXPECT_NEAR(RowLength(d.flareMatrix, 0), w + 1.2f, 1e-3f);
        EXPECT_NEAR(RowLength(d.flareMatrix, 1), 2 * w + 1.2f, 1e-3f);
        EXPECT_EQ(d.images, (std::vector<u32>{D_8016BE38, D_8016BE3C}));
        EXPECT_EQ(d.modes, std::vector<u32>{0x00504A50u});  // translucent, no depth write
        ASSERT_EQ(d.combines.size(), 1u);
        EXPECT_EQ(d.combines[0], (zp2test::DlCommand{0xFC621620u, 0x3FFDFFF8u}));
        EXPECT_EQ(d.list.back().w0, 0xDF000000u);
    }
}

TEST_F(LightTrails, RibbonsHideWhileFlaresStay) {
    struct Case {
        const char* name;
        f32 whiteness;
        f32 rearVel[3];
        s32 wreck;
        bool flare, ribbon;
    };
    // Each state is set after the ride and no update follows, so the points are already laid and
    // the draw alone decides what to hide. The ribbon needs movement along the heading: reversed,
    // sideways and zero velocity each drop it.
    const Case cases[] = {
        {"riding", 0, {0, 0, 5}, 0, true, true},
        {"white", 1, {0, 0, 5}, 0, true, false},
        {"backwards", 0, {0, 0, -5}, 0, true, false},
        {"sideways", 0, {5, 0, 0}, 0, true, false},
        {"standing", 0, {0, 0, 0}, 0, true, false},
        {"wreck 254 at full", 0, {0, 0, 5}, 254, true, true},
        {"wreck 255", 0, {0, 0, 5}, 255, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const u32 o = Side();
        Ride(o);
        Racer().boost = 0;
        T(o).whiteness = c.whiteness;
        T(o).intensity = 255;
        std::memcpy(Racer().rearVel2, c.rearVel, sizeof c.rearVel);
        Racer().wreckCount = c.wreck;
        const Drawn d = Draw(o, own_);
        EXPECT_EQ(d.flare, c.flare);
        EXPECT_EQ(d.ribbonDrawn, c.ribbon);
        // With the flare hidden too, the list still exists and holds just its end command.
        if (!c.flare) EXPECT_EQ(d.list.size(), 1u);
        if (c.whiteness == 0 && c.flare) {
            ASSERT_FALSE(d.colours.empty());
            // Wreck 0 gives a = 255 and alpha 191. Wreck 254 gives a = 1 and alpha 0, yet the
            // flare and ribbon are still written; only 255 skips them.
            const u32 a = u32(255 - c.wreck) * 255 / 255;
            EXPECT_EQ(d.colours[0], 0x0020E000u | (3 * a / 4));  // the bike's colour on the flare
        }
    }
}

TEST_F(LightTrails, SomeBikesOfHumansPlaceTheirTrailsThroughTheModelsPivot) {
    struct Case {
        s32 bike, player, mode, arena;
        u8 through;
    };
    // Bikes 2, 4, 10 and 12 use the pivot for player 0, the one human here. Player 1 does so only
    // in mode 14, and a nonzero D_8017C958 turns it off even for player 0.
    for (const Case c : {Case{2, 0, 0, 0, 1}, Case{4, 0, 0, 0, 1}, Case{10, 0, 0, 0, 1}, Case{12, 0, 0, 0, 1},
                         Case{3, 0, 0, 0, 0}, Case{2, 1, 0, 0, 0}, Case{2, 1, 14, 0, 1}, Case{2, 0, 0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.bike << " " << c.player << " " << c.mode << " " << c.arena);
        SetUp();
        profile_.model = c.bike;
        Racer().player = c.player;
        // The profile is looked up by player number, so this entry must move together with the
        // racer's player field.
        D_80182EA8.setup.players[c.player] = GameWord(&profile_);
        D_80182EA8.setup.mode = c.mode;
        D_8017C958 = c.arena;
        func_80137BCC(GameWord(&Racer()));
        EXPECT_EQ(T(Trails().at(0)).modelPointMode, c.through);
    }
    // Through the pivot, the pivot's place along the bike moves the head.
    f32 heads[2];
    // The two rounds differ only in the pivot's z, so a different head must come from the pivot.
    // The finite check catches a frame built from a degenerate direction.
    for (int k = 0; k < 2; ++k) {
        SetUp();
        profile_.model = 2;
        GamePtr<VehicleModel>(Racer().model)->pivot[2] = k == 0 ? 0.0f : 30.0f;
        const u32 o = Side();
        func_80137D64(o, 0);
        heads[k] = T(o).h.pos[0];
        for (f32 v : T(o).h.pos) EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_NE(heads[0], heads[1]);
    D_8017C958 = 0;
}

TEST_F(LightTrails, ASingleLivePointInAnotherViewDrawsOnlyTheFlare) {
    const u32 o = Side();
    // One tick in one frame lays one point, and a quad needs two, so neither vertices nor a tag
    // may appear.
    D_8017CC58 = 1;
    Ride(o, 1);
    const Drawn other = Draw(o, other_);
    EXPECT_TRUE(other.flare);
    EXPECT_FALSE(other.ribbonDrawn);
    EXPECT_TRUE(sTags.empty());
}

TEST_F(LightTrails, TheTailLightAddsAGlareAfterItsRibbon) {
    const u32 o = Tail();
    Racer().boost = 1;
    for (int f = 0; f < 30; ++f) func_80137D64(o, 0);
    ASSERT_EQ(T(o).intensity, 255);
    ASSERT_EQ(T(o).glow, 255);
    // A wreck count of 1 makes the fade show in the colours: 255 x 254 / 1020 = 63 for the flare,
    // 254 for the ribbon and 3 x 254 / 4 = 190 for the glare.
    Racer().wreckCount = 1;  // A = 254
    const Drawn d = Draw(o, own_);
    EXPECT_TRUE(d.ribbonDrawn);
    ASSERT_EQ(sTags.size(), 2u);
    EXPECT_EQ(sTags[1].count, 4);
    // The glare's key is the trail's address plus one, which keeps it apart from the ribbon of the
    // same trail.
    EXPECT_EQ(sTags[1].key, reinterpret_cast<uintptr_t>(GamePtr<u8>(o)) + 1);
    // Flare, ribbon and glare colours: red with G' / 1,020, S, and 3 G / 4.
    ASSERT_EQ(d.colours.size(), 3u);
    EXPECT_EQ(d.colours[0], 0xFF000000u | (255 * 254 / 1020));
    EXPECT_EQ(d.colours[1], 0xFF000000u | 254);
    EXPECT_EQ(d.colours[2], 0xFF000000u | (3 * 254 / 4));
    EXPECT_NEAR(RowLength(d.flareMatrix, 0), 12.0f, 1e-3f);
    EXPECT_NEAR(RowLength(d.flareMatrix, 1), 1.5f, 1e-3f);
    EXPECT_EQ(d.images, (std::vector<u32>{D_8016BE38, D_8016BE3C, D_8016BE40}));
    // The tail's ribbon: half widths 20 k + 0.5 with k = 0.5 g while young (g = 1, 2), 0.2 (8 - g) after.
    ASSERT_GE(d.ribbon.size(), 6u);
    // Half widths for ages 1, 2 and 3: 20 x 0.5 + 0.5 = 10.5, 20 x 1 + 0.5 = 20.5 and 20 x 0.2 x 5
    // + 0.5 = 20.5. The tolerance of 2 allows for vertices stored as whole numbers.
    const f32 widths[3] = {10.5f, 20.5f, 20.5f};
    for (int k = 0; k < 3; ++k) {
        const DrawVertex& a = d.ribbon[2 * k];
        const DrawVertex& b = d.ribbon[2 * k + 1];
        const f32 dx = f32(a.x - b.x), dy = f32(a.y - b.y), dz = f32(a.z - b.z);
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2 * widths[k], 2.0f) << k;
    }
    ASSERT_EQ(d.glare.size(), 4u);
    const s16 s[4] = {0, 8192, 8192, 8192}, t[4] = {0, 0, 512, 512};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.glare[k].s, s[k]) << k;
        EXPECT_EQ(d.glare[k].t, t[k]) << k;
    }
    ASSERT_EQ(d.combines.size(), 2u);
    EXPECT_EQ(d.combines[1], (zp2test::DlCommand{0xFC2197FFu, 0xFFFFFE38u}));
}

TEST_F(LightTrails, ATrailFarFromTheCameraKeepsItsVerticesAtTheRangesEdge) {
    const u32 o = Side();
    Ride(o);
    // Vertices are relative to the camera, so the head at (10, 5, -20) lies at about x = -49990
    // and z = 59980, outside 16 bits. Held at the edge they stay on the right side; wrapped, z
    // would become -5556 and land behind the camera.
    own_.pos[2] = -60000;
    own_.pos[0] = 50000;
    const Drawn d = Draw(o, own_);
    ASSERT_TRUE(d.ribbonDrawn);
    for (const DrawVertex& v : d.ribbon) {
        EXPECT_EQ(v.z, 32767);
        EXPECT_EQ(v.x, -32768);
    }
}

}  // namespace
