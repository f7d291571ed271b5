// Smoke trails through the effect pool frame by frame: the spawn's pipes and
// modes, the puff cadence and drift, the fade and finish, the blinding tint,
// and the draw's samples, sizes, colours and alphas read back from its list;
// with the followed missile gone, a frame of no ticks and a far puff.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_8012A290, (u32 racer, s32 colour, f32 intensity, f32 hold), (racer, colour, intensity, hold))

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kModel = 0x1000;

f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

// A missile record's update while a trail follows it: nothing of its own.
void StillMissile(u32, u32) {}
u32 Missile() {
    const u32 m = func_800FF954(23);
    GamePtr<EffectSlot>(m)->update = GameWord(reinterpret_cast<const void*>(&StillMissile));
    return m;
}

using Vertex = DrawVertex;

class Smoke : public ::testing::Test {
protected:
    u32 data = TestWord(0x200000);
    u32 pool = TestWord(0x280000);
    ViewRecord& view = D_80090EA0[0];

    void SetUp() override {
        zp2test::InstallSineTable();
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        VehicleModel& m = *GamePtr<VehicleModel>(TestWord(kModel));
        std::memset(&m, 0, sizeof m);
        m.pipes[0][0] = 10, m.pipes[0][1] = 20, m.pipes[0][2] = 30;
        m.pipes[1][0] = -10, m.pipes[1][1] = 20, m.pipes[1][2] = 30;
        for (s32 n = 0; n < 8; ++n) {
            RacerState& r = D_80170880[n];
            r.player = n;
            r.model = TestWord(kModel);
            r.side[0] = 1, r.up[1] = 1, r.aim[2] = 1;
            r.position[0] = 20000.0f + 1000.0f * f32(n);  // far from any smoke
            r.tracker.section[0] = r.tracker.section[1] = 3;
            r.tracker.down[0][1] = -2;
            r.tracker.sideAxis[0][0] = 1;
        }
        D_80091968 = 8;
        D_8017CC58 = 2;
        D_80091E74 = 0;
        D_80174C14 = 1;
        std::memset(&view, 0, sizeof view);
        view.lookAt[2] = 1, view.up[1] = 1, view.forward[2] = 1;
        view.pos[2] = -500;
        view.farDistance = 20000;
        view.rangeScale = 1;
        D_80178690 = data;
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        D_80091E70 = 0;
        zp2test::ClearWatchedCalls();
    }

    static SmokeWork& Work(u32 record) { return *reinterpret_cast<SmokeWork*>(GamePtr<EffectSlot>(record)->work); }
    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static s32 ActivePuffs(u32 record) {
        s32 n = 0;
        for (const SmokePuff& p : Work(record).puffs) n += p.active;
        return n;
    }
    static void Frame(s32 ticks = 2) {
        D_8017CC58 = ticks;
        func_800FFA10();
    }

    struct Drawn {
        std::vector<zp2test::DlCommand> list;
        std::vector<Vertex> vertices;
        std::vector<u8> alphas;  // per sample
        u32 colour = 0;
    };
    Drawn Draw(u32 record, u32 viewWord = 0) {
        D_80178690 = data;
        func_80145DD0(viewWord != 0 ? viewWord : GameWord(&view), record, 0);
        Drawn d;
        const u32 list = Slot(record).displayList;
        for (const u32* c = GamePtr<u32>(list);; c += 2) {
            d.list.push_back({c[0], c[1]});
            if (c[0] == 0xDF000000) break;
            if ((c[0] >> 24) == 0xFA) {
                d.alphas.push_back(u8(c[1]));
                d.colour = c[1] & 0xFFFFFF00u;
            }
        }
        const u32 samples = (list - data) / 64;
        const Vertex* v = GamePtr<Vertex>(data);
        d.vertices.assign(v, v + 4 * samples);
        return d;
    }
    // Sample k's centre, from the trail start.
    static std::array<f32, 3> Centre(const Drawn& d, size_t k) {
        const Vertex& a = d.vertices[4 * k];
        const Vertex& b = d.vertices[4 * k + 1];
        return {(f32(a.x) + f32(b.x)) / 2, (f32(a.y) + f32(b.y)) / 2, (f32(a.z) + f32(b.z)) / 2};
    }
};

TEST_F(Smoke, SpawnSetsPipesAndModes) {
    RacerState& r = D_80170880[2];
    r.rearPoint[0] = 100, r.rearPoint[1] = 50, r.rearPoint[2] = 1000;
    struct Case {
        const char* name;
        s32 state, mode;
        s32 side, left;
        f32 c;  // backwards along the aim
        bool event;
    };
    const Case cases[] = {
        {"first pipe", 0, 0, 1, 600, 55, true},
        {"second pipe", 0, 1, -1, 600, 55, false},
        {"wrecked", 4, 0, 1, 1000, -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        r.rearPoint[0] = 100, r.rearPoint[1] = 50, r.rearPoint[2] = 1000;
        r.state = c.state;
        const u32 rec = func_80144DA0(GameWord(&r), 0, c.mode);
        ASSERT_NE(rec, 0u);
        EXPECT_EQ(D_80164918, rec);  // at the head of the active list
        const SmokeWork& w = Work(rec);
        EXPECT_EQ(Slot(rec).type, 22);
        EXPECT_EQ(Slot(rec).drawFlags & 1, 1);
        EXPECT_FLOAT_EQ(Slot(rec).margin, 1024);
        EXPECT_EQ(w.owner, GameWord(&r));
        EXPECT_EQ(w.side, c.side);
        EXPECT_EQ(w.left, c.left);
        EXPECT_FLOAT_EQ(w.pipe[2], c.c);
        // start = base + a side + b up - c aim
        EXPECT_FLOAT_EQ(w.trailStart[0], 100 + (c.mode == 1 ? -10 : 10));
        EXPECT_FLOAT_EQ(w.trailStart[1], 70);
        EXPECT_FLOAT_EQ(w.trailStart[2], 1000 - c.c);
        EXPECT_EQ(WatchedCalls("func_8009B718").size(), c.event ? 1u : 0u);
        EXPECT_EQ(ActivePuffs(rec), 1);
        EXPECT_EQ(w.puffs[0].gravity[1], -127);  // the route's down, made unit
        EXPECT_EQ(w.puffs[0].cross[0], 127);
        EXPECT_EQ(w.puffs[5].gravity[1], 1);
        EXPECT_EQ(w.puffs[5].cross[0], 1);
    }
}

TEST_F(Smoke, MissileTrailFollowsItsRecordTakenSecond) {
    const u32 first = func_800FF954(5);
    const u32 missile = Missile();
    Slot(missile).pos[0] = 7, Slot(missile).pos[2] = 9;
    const u32 rec = func_80144DA0(0, missile, 2);
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(D_80164918, missile);
    EXPECT_EQ(Slot(missile).next, rec);
    EXPECT_EQ(Slot(rec).next, first);
    EXPECT_EQ(Work(rec).owner, 0u);
    EXPECT_EQ(Work(rec).followed, missile);
    EXPECT_FLOAT_EQ(Work(rec).trailStart[0], 7);
    EXPECT_FLOAT_EQ(Work(rec).trailStart[2], 9);
    EXPECT_TRUE(WatchedCalls("func_8009B718").empty());
    // The pool full: no trail.
    while (func_800FF954(5) != 0) {
    }
    EXPECT_EQ(func_80144DA0(GameWord(&D_80170880[0]), 0, 0), 0u);
    EXPECT_EQ(func_80144DA0(0, missile, 2), 0u);
}

// A puff every second tick into the ring of 30, the newest index counting
// down; emission runs out into a 64-tick fade, then the record is finished.
TEST_F(Smoke, PuffsFillTheRingThenFadeAndFinish) {
    RacerState& r = D_80170880[0];
    const u32 rec = func_80144DA0(GameWord(&r), 0, 1);
    std::vector<s32> newest;
    for (int f = 0; f < 29; ++f) {
        Frame();
        newest.push_back(Work(rec).newest);
    }
    EXPECT_EQ(ActivePuffs(rec), 30);
    EXPECT_EQ(newest.front(), 29);
    EXPECT_EQ(newest.back(), 1);
    Frame();
    EXPECT_EQ(Work(rec).newest, 0);
    for (int f = 30; f < 300; ++f) Frame();
    EXPECT_EQ(Work(rec).state, 2);
    EXPECT_EQ(Work(rec).left, 255);
    for (int f = 0; f < 31; ++f) Frame();
    EXPECT_EQ(Work(rec).left, 7);
    EXPECT_EQ(D_80168EA8, 24);
    Frame();
    Frame();  // the finish routine runs on the next frame
    EXPECT_EQ(D_80168EA8, 25);
}

TEST_F(Smoke, ARacerOutFadesAtOnceAndItsSmokeStaysPut) {
    RacerState& r = D_80170880[1];
    const u32 rec = func_80144DA0(GameWord(&r), 0, 0);
    r.state = 5;
    r.rearPoint2[0] = 5000;
    Frame();
    EXPECT_EQ(Work(rec).state, 2);
    EXPECT_EQ(Work(rec).left, 255 - 8);
    EXPECT_FLOAT_EQ(Slot(rec).pos[0], 0);
}

// Fading, the trail no longer follows its source: its start stays where the
// last puff left.
TEST_F(Smoke, AFadingTrailKeepsItsStart) {
    RacerState& r = D_80170880[2];
    const u32 rec = func_80144DA0(GameWord(&r), 0, 1);
    Frame();
    const f32 start = Work(rec).trailStart[2];
    Work(rec).state = 2, Work(rec).left = 200;
    r.rearPoint2[2] = 4000;
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(Work(rec).trailStart[2], start);
    EXPECT_FLOAT_EQ(Slot(rec).pos[2], 4000);
}

// Once a frame each puff drifts 5/127 of its gravity triple and -10/127 or
// +10/127 of its cross-track triple by pipe side.
TEST_F(Smoke, PuffsDriftAlongTheRoutesGravityAndAcross) {
    for (s32 mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SetUp();
        const u32 rec = func_80144DA0(GameWord(&D_80170880[0]), 0, mode);
        const SmokePuff before = Work(rec).puffs[0];
        D_8017CC58 = 1;  // no new puff this frame
        func_800FFA10();
        const SmokePuff& after = Work(rec).puffs[0];
        EXPECT_NEAR(after.pos[1] - before.pos[1], -5, 1e-4);
        EXPECT_NEAR(after.pos[0] - before.pos[0], mode == 0 ? -10 : 10, 1e-4);
    }
}

// A racer near a puff: 1.0 up to 256, 0.1 at 512, hold 2; not the owner,
// not a wreck's smoke.
TEST_F(Smoke, WhiteSmokeBlindsOtherRacersByDistance) {
    RacerState& owner = D_80170880[0];
    struct Case {
        const char* name;
        s32 ownerState;
        f32 distance;
        bool tinted;
        f32 intensity;
    };
    const Case cases[] = {
        {"at 300", 0, 300, true, 1.0f - 0.9f * 44.0f / 256.0f},
        {"at 100", 0, 100, true, 1.0f},
        {"at 600", 0, 600, false, 0},
        {"wreck's smoke", 4, 100, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        owner.state = c.ownerState;
        owner.tracker.down[0][1] = 0;  // puffs that do not drift
        owner.tracker.sideAxis[0][0] = 0;
        const u32 rec = func_80144DA0(GameWord(&owner), 0, 0);
        const SmokeWork& w = Work(rec);
        owner.position[0] = w.puffs[0].pos[0];  // in its own smoke
        RacerState& other = D_80170880[3];
        other.position[0] = w.puffs[0].pos[0] + c.distance;
        other.position[1] = w.puffs[0].pos[1];
        other.position[2] = w.puffs[0].pos[2];
        zp2test::ClearWatchedCalls();
        D_8017CC58 = 1;
        func_800FFA10();
        const auto calls = WatchedCalls("func_8012A290");
        ASSERT_EQ(calls.size(), c.tinted ? 1u : 0u);
        if (!c.tinted) continue;
        EXPECT_EQ(calls[0].args[0], GameWord(&other));
        EXPECT_EQ(calls[0].args[1], 0u);
        EXPECT_NEAR(F(calls[0].args[2]), c.intensity, 1e-3);
        EXPECT_FLOAT_EQ(F(calls[0].args[3]), 2.0f);
    }
}

// A still racer's spacing is 5: samples lie at the 5th, 10th and 20th puff.
TEST_F(Smoke, SamplesSpreadQuadraticallyAlongTheChain) {
    RacerState& r = D_80170880[0];
    const u32 rec = func_80144DA0(GameWord(&r), 0, 0);
    SmokeWork& w = Work(rec);
    w.trailStart[0] = w.trailStart[1] = w.trailStart[2] = 0;
    w.newest = 7;
    w.countdown = 1;
    for (s32 j = 0; j < 30; ++j) {
        SmokePuff& p = w.puffs[(7 + j) % 30];
        p.active = 1;
        p.pos[0] = 0, p.pos[1] = 0, p.pos[2] = 100.0f * f32(j + 1);
    }
    const Drawn d = Draw(rec);
    ASSERT_EQ(d.vertices.size(), 16u);
    EXPECT_NEAR(Centre(d, 0)[2], 0, 1);
    EXPECT_NEAR(Centre(d, 1)[2], 500, 1);
    EXPECT_NEAR(Centre(d, 2)[2], 1000, 1);
    EXPECT_NEAR(Centre(d, 3)[2], 2000, 1);
    // Sizes grow from 5 by 280 / n per sample (the spin is 0 at frame 0).
    EXPECT_NEAR(std::fabs(d.vertices[5].x - Centre(d, 1)[0]), 5 + 70, 1);
    // Fast: spacing 0.1, samples close together, many of them.
    r.velocity[2] = 50;
    const Drawn fast = Draw(rec);
    EXPECT_GT(fast.vertices.size(), 4u * 10);
    EXPECT_LT(Centre(fast, 1)[2], 100);
    // Just puffed at the start: the walk begins one older.
    w.countdown = 2;
    r.velocity[2] = 0;
    const Drawn puffed = Draw(rec);
    EXPECT_NEAR(Centre(puffed, 1)[2], 600, 1);
}

TEST_F(Smoke, ColoursAndAlphaByOwnerAndView) {
    static ViewRecord own;
    own = view;
    struct Case {
        const char* name;
        s32 ownerState;
        bool missile, ownView, fading;
        u32 colour;
        u8 alpha;
    };
    const Case cases[] = {
        {"white", 0, false, false, false, 0xFFFFFF00u, 255},
        {"own view at half", 0, false, true, false, 0xFFFFFF00u, 127},
        {"wreck's black", 4, false, false, false, 0, 255},
        {"missile cyan", 0, true, false, false, 0x00FFFF00u, 255},
        {"fading", 0, false, false, true, 0xFFFFFF00u, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RacerState& r = D_80170880[0];
        r.state = c.ownerState;
        r.view = c.ownView ? GameWord(&own) : 0;
        const u32 missile = c.missile ? Missile() : 0;
        const u32 rec = c.missile ? func_80144DA0(0, missile, 2) : func_80144DA0(GameWord(&r), 0, 0);
        for (int f = 0; f < 10; ++f) Frame();
        if (c.fading) Work(rec).state = 2, Work(rec).left = 100;
        const Drawn d = Draw(rec, c.ownView ? GameWord(&own) : 0);
        ASSERT_FALSE(d.alphas.empty());
        EXPECT_EQ(d.colour, c.colour);
        EXPECT_EQ(d.alphas[0], c.alpha);
        const s32 n = s32(d.alphas.size());
        const s32 step = c.fading ? 100 / n : 192 / n;
        if (n > 1) {
            EXPECT_EQ(d.alphas[1], u8(c.alpha - (c.ownView ? step / 2 : step)));
        }
    }
}

TEST_F(Smoke, DrawnListLoadsVerticesInBatchesOf32) {
    RacerState& r = D_80170880[0];
    r.velocity[2] = 50;  // close samples: a long ribbon
    const u32 rec = func_80144DA0(GameWord(&r), 0, 0);
    for (int f = 0; f < 40; ++f) Frame();
    const Drawn d = Draw(rec);
    const size_t n = d.vertices.size() / 4;
    ASSERT_GT(n, 8u);
    ASSERT_GE(d.list.size(), 4u);
    EXPECT_EQ(d.list[0].w0, 0xDA380003u);
    EXPECT_EQ(d.list[0].w1, pool);
    EXPECT_EQ(d.list[1].w1, GameWord(D_80093A98));
    EXPECT_EQ(d.list[2].w1, GameWord(D_80160400));
    EXPECT_EQ(d.list[3].w0 >> 24, 0xF2u);
    std::vector<u32> loads;
    for (const auto& c : d.list)
        if (c.Opcode() == 0x01) loads.push_back((c.w0 >> 12) & 0xFF);
    size_t total = 0;
    for (u32 m : loads) {
        EXPECT_LE(m, 32u);
        total += m;
    }
    EXPECT_EQ(total, 4 * n);
    EXPECT_EQ(d.list.back().w0, 0xDF000000u);
}

// The followed record gone back to the pool, or taken again by another
// effect: no more following, the trail stays where it was and fades.
TEST_F(Smoke, ATrailStopsFollowingARecordThatIsNoLongerItsMissile) {
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        SetUp();
        const u32 missile = Missile();
        Slot(missile).pos[2] = 100;
        const u32 rec = func_80144DA0(0, missile, 2);
        Slot(missile).pos[2] = 200;
        Frame();
        EXPECT_FLOAT_EQ(Slot(rec).pos[2], 200);
        if (c == 0) Work(rec).followed = 0;
        else Slot(missile).type = 56;  // an explosion now
        Work(rec).left = 0;
        Slot(missile).pos[2] = 5000;
        Frame();
        EXPECT_FLOAT_EQ(Slot(rec).pos[2], 200);
        EXPECT_EQ(Work(rec).state, 2);
        EXPECT_FLOAT_EQ(Work(rec).trailStart[2], 200);
    }
}

// A frame of no ticks moves nothing; a puff far from the start still gives
// vertices at the edge of their range, not wrapped round.
TEST_F(Smoke, NoTicksAndFarPuffsStayInRange) {
    RacerState& r = D_80170880[0];
    const u32 rec = func_80144DA0(GameWord(&r), 0, 0);
    r.rearPoint2[0] = 300;
    Frame(0);
    for (f32 v : Work(rec).trailStart) EXPECT_TRUE(std::isfinite(v));
    SmokeWork& w = Work(rec);
    w.newest = 0;
    w.countdown = 1;
    for (SmokePuff& p : std::span(w.puffs, 7)) {
        p.active = 1;
        std::memcpy(p.pos, w.trailStart, sizeof p.pos);
        p.pos[0] += 90000.0f;
    }
    const Drawn d = Draw(rec);
    ASSERT_GE(d.vertices.size(), 8u);
    for (size_t i = 4; i < d.vertices.size(); ++i) EXPECT_GT(d.vertices[i].x, 30000) << i;
}

}  // namespace
