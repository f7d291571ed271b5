// The Flame Exhaust through the effect pool frame by frame with the real
// impact: the puff cadence by tick count, the chain stretching 70 a puff and
// freezing in its last 16 ticks, which puff a racer meets, the hurt and the
// slow-down, owners, the pool full, the lifetime, and the draw's shared
// vertex block, ring sizes and lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/effect_records.h"
#include "tests/support/race_kit.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
ZP2_FAKE(void, func_8005E09C, (u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch),
         (racer, sound, volume, handle, pitch))

namespace {
int sNoLod = 0;
}
extern "C" int __wrap_zp2_no_lod(void) { return sNoLod; }

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kModel = 0x1000;
constexpr s32 kPuffs = 16;

class FlameExhaust : public ::testing::Test {
protected:
    u32 data = TestWord(0x200000);
    u32 pool = TestWord(0x280000);
    ViewRecord& view = D_80090EA0[0];

    void SetUp() override {
        zp2test::InstallSineTable();
        func_800FF8E0();
        racekit::RaceOptions options;
        racekit::SetUpRace(options);
        std::memset(D_80170880, 0, sizeof D_80170880);
        VehicleModel& m = *GamePtr<VehicleModel>(TestWord(kModel));
        std::memset(&m, 0, sizeof m);
        m.pipes[0][0] = 12, m.pipes[0][1] = 5, m.pipes[0][2] = 30;
        m.pipes[1][0] = -12, m.pipes[1][1] = 5, m.pipes[1][2] = 30;
        for (s32 n = 0; n < 8; ++n) {
            RacerState& r = D_80170880[n];
            r.player = n;
            r.state = n == 0 ? kRacerHuman : kRacerComputer;
            r.model = TestWord(kModel);
            r.side[0] = 1, r.up[1] = 1, r.aim[2] = 1, r.heading[2] = 1;
            r.energy = 100.0f;
            r.damageFactor = 1.0f;
            r.position[0] = 30000.0f + 1000.0f * f32(n);  // out of every flame
            r.rearPoint[0] = r.position[0];
            r.rearHit.kind = r.frontHit.kind = -1;
        }
        D_80091968 = 8;
        D_8017CC58 = 1;
        D_8017C958 = 0;
        D_80091E74 = 1000;
        D_80174C14 = 1;
        std::memset(&view, 0, sizeof view);
        view.lookAt[2] = 1, view.up[1] = 1, view.forward[2] = -1;
        view.pos[2] = -3000;
        view.farDistance = 20000;
        view.rangeScale = 1;
        D_80178690 = data;
        D_8017C7F0 = pool;
        D_8017C118 = 0;
        D_80091E70 = 0;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer(s32 n) { return D_80170880[n]; }
    static void Frame(s32 ticks = 1) { zp2test::EffectFrame(ticks); }
    static bool Active(u32 record) { return zp2test::EffectActive(record); }
    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static FlameWork& Work(u32 record) { return WorkOf<FlameWork>(Slot(record)); }
    static void At(f32* v, f32 x, f32 y, f32 z) { v[0] = x, v[1] = y, v[2] = z; }
    // Racer n's flame with its rear point at (x, y, z).
    static u32 Light(s32 n, f32 x = 0, f32 y = 0, f32 z = 0) {
        At(Racer(n).rearPoint, x, y, z);
        At(Racer(n).position, x, y, z + 40);
        func_8012AB28(GameWord(&Racer(n)));
        return D_80164918;
    }
    // Puffs laid by hand at spacing along dir, puff j at j x spacing; the
    // next one-tick frame neither emits nor pushes.
    static void Lay(u32 record, f32 spacing, f32 dz = -1) {
        FlameWork& w = Work(record);
        for (s32 j = 0; j < kPuffs; ++j) At(w.offset[j], 0, 0, dz * spacing * f32(j));
        w.newest = 0;
        w.toggle = 1;
    }
    static f32 Dist(const FlameWork& w, s32 j) {
        return std::sqrt(w.offset[j][0] * w.offset[j][0] + w.offset[j][1] * w.offset[j][1] +
                         w.offset[j][2] * w.offset[j][2]);
    }
};

// ---------------------------------------------------------------------------
// Puffs.

TEST_F(FlameExhaust, OnePuffEverySecondTickWhateverTheFrame) {
    const struct {
        std::vector<s32> ticks;
        std::vector<s32> puffs;  // emitted in each frame
    } kCases[] = {
        {{3, 3}, {2, 1}},
        {{1, 1, 1, 1}, {1, 0, 1, 0}},
        {{2, 2, 2}, {1, 1, 1}},
        {{3, 1, 3}, {2, 0, 2}},
        {{0, 1}, {0, 1}},
    };
    for (const auto& c : kCases) {
        SetUp();
        const u32 rec = Light(0);
        for (size_t f = 0; f < c.ticks.size(); ++f) {
            const s32 before = Work(rec).newest;
            Frame(c.ticks[f]);
            EXPECT_EQ((Work(rec).newest - before + kPuffs) % kPuffs, c.puffs[f]) << c.ticks[0] << " frame " << f;
        }
    }
}

// All 16 puffs start at the nozzles; each emission pushes the others 70 back
// along the heading, so after k emissions the chain is 70 k long.
TEST_F(FlameExhaust, TheChainStretches70EveryTwoTicks) {
    const u32 rec = Light(0);
    for (s32 j = 0; j < kPuffs; ++j) EXPECT_EQ(Dist(Work(rec), j), 0.0f);
    for (s32 k = 1; k < kPuffs; ++k) {
        Frame(1);
        Frame(1);
        const FlameWork& w = Work(rec);
        for (s32 i = 0; i < kPuffs; ++i) {
            const s32 j = (w.newest - i + kPuffs) % kPuffs;
            const f32 want = 70.0f * f32(std::min(i, k));
            EXPECT_NEAR(w.offset[j][2], -want, 1e-3) << k << " " << i;
            EXPECT_EQ(w.offset[j][0], 0.0f);
        }
    }
}

TEST_F(FlameExhaust, PuffsFreezeInTheLast16TicksWhileNewOnesStillLeave) {
    const u32 rec = Light(0);
    for (s32 f = 0; f < 20; ++f) Frame(1);
    Work(rec).left = 17;
    Frame(1);  // 16 left, an emission tick: the others still move
    std::vector<f32> snapshot;
    for (s32 j = 0; j < kPuffs; ++j) snapshot.push_back(Work(rec).offset[j][2]);
    const s32 newest = Work(rec).newest;
    EXPECT_EQ(snapshot[(newest + kPuffs - 1) % kPuffs], -70.0f);
    Frame(1);
    for (s32 f = 0; f < 5; ++f) Frame(1);
    EXPECT_EQ(Work(rec).left, 10);
    EXPECT_EQ((Work(rec).newest - newest + kPuffs) % kPuffs, 3);
    for (s32 j = 0; j < kPuffs; ++j) {
        const s32 age = (Work(rec).newest - j + kPuffs) % kPuffs;
        EXPECT_EQ(Work(rec).offset[j][2], age < 3 ? 0.0f : snapshot[j]) << j;
    }
}

TEST_F(FlameExhaust, KeepsItsOwnersBoostAtLeastATenth) {
    Light(0);
    Racer(0).boost = 0.02f;
    Frame(1);
    EXPECT_EQ(Racer(0).boost, 0.1f);
    Racer(0).boost = 0.7f;
    Frame(1);
    EXPECT_EQ(Racer(0).boost, 0.7f);
}

// ---------------------------------------------------------------------------
// Hits.

// With puffs 70 apart, a racer d from the exhaust meets the nearest puff
// farther out than itself; one exactly at a puff's distance passes it by.
TEST_F(FlameExhaust, TheRacerMeetsTheNearestPuffFartherOut) {
    const struct {
        f32 d;
        bool hit;
    } kCases[] = {{139, true}, {140, false}, {141, false}, {100, true}, {91, true}, {89, false}, {69, true}, {0.5f, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.d);
        SetUp();
        const u32 rec = Light(0, 0, 0, -500);
        Lay(rec, 70);
        At(Racer(3).position, 0, 0, -500 - c.d);
        Frame(1);
        EXPECT_EQ(Racer(3).hitShake, c.hit ? 10 : 0);
        EXPECT_EQ(Racer(3).energy < 100.0f, c.hit);
    }
}

// k = 0.0099 x the shield left after the impact: about 98 % near full
// shield, about half at 50; the impact's own loss is 0.8333334 (x 0.7 in arenas).
TEST_F(FlameExhaust, SlowsTheRacerByItsShieldLeft) {
    const struct {
        f32 energy;
        s32 arena;
        f32 k;
    } kCases[] = {{100, 0, 0.98175f}, {50, 0, 0.48675f}, {100, 1, 0.984225f}, {0.5f, 0, 0.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.energy);
        SetUp();
        D_8017C958 = c.arena;
        const u32 rec = Light(0, 0, 0, -500);
        Lay(rec, 70);
        RacerState& q = Racer(4);
        At(q.position, 0, 0, -630);
        q.energy = c.energy;
        At(q.frontVel, 10, -4, 30);
        At(q.rearVel, 2, 0, 20);
        Frame(1);
        EXPECT_NEAR(q.frontVel[0], 10 * c.k, 1e-4);
        EXPECT_NEAR(q.frontVel[1], -4 * c.k, 1e-4);
        EXPECT_NEAR(q.frontVel[2], 30 * c.k, 1e-4);
        EXPECT_NEAR(q.rearVel[0], 2 * c.k, 1e-4);
        EXPECT_NEAR(q.rearVel[2], 20 * c.k, 1e-4);
        EXPECT_NEAR(q.energy * 0.0099f, c.k, 1e-5);
        EXPECT_EQ(q.hitShake, 10);
        // The impact was told where the racer stands from the puff it met.
        EXPECT_NEAR(q.hitVector[2], -630 - (-500 - 140), 1e-3);
    }
}

TEST_F(FlameExhaust, TheOwnerIsNeverHitButAnotherFlameHurtsIt) {
    // Racer 0 stands where its own flame would hurt anybody else.
    const u32 own = Light(0, 0, 0, -500);
    Lay(own, 70);
    At(Racer(0).position, 0, 0, -630);
    Frame(1);
    EXPECT_EQ(Racer(0).hitShake, 0);
    EXPECT_EQ(Racer(0).energy, 100.0f);

    // Racer 1's flame behind racer 0, racer 1 in racer 0's flame: each hurts the other.
    const u32 other = Light(1, 0, 0, -2000);
    Lay(other, 70, +1);
    Lay(own, 70);
    At(Racer(0).position, 0, 0, -2000 + 130);
    At(Racer(1).position, 0, 0, -630);
    Frame(1);
    EXPECT_EQ(Racer(0).hitShake, 10);
    EXPECT_EQ(Racer(1).hitShake, 10);
    EXPECT_LT(Racer(0).energy, 100.0f);
    EXPECT_LT(Racer(1).energy, 100.0f);
}

TEST_F(FlameExhaust, AFrameWithoutTicksHitsNobody) {
    const u32 rec = Light(0, 0, 0, -500);
    Lay(rec, 70);
    At(Racer(3).position, 0, 0, -639);
    Frame(0);
    EXPECT_EQ(Racer(3).hitShake, 0);
}

// ---------------------------------------------------------------------------
// Spawn and lifetime.

TEST_F(FlameExhaust, SpawnsAtTheRearPointWithItsNozzlesAndACameraEvent) {
    const u32 rec = Light(2, 100, 20, 300);
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(Slot(rec).type, 20);
    EXPECT_EQ(Slot(rec).drawFlags & 3, 3);
    const FlameWork& w = Work(rec);
    EXPECT_EQ(w.owner, GameWord(&Racer(2)));
    EXPECT_EQ(w.nozzle[0][0], 12.0f);
    EXPECT_EQ(w.nozzle[0][2], 55.0f);
    EXPECT_EQ(w.nozzle[1][0], -12.0f);
    EXPECT_EQ(w.left, 600);
    EXPECT_EQ(w.builtParity, -1);
    EXPECT_TRUE(w.ringStep == 4096 || w.ringStep == -4096);
    EXPECT_GE(w.ringAngle, 0);
    EXPECT_LT(w.ringAngle, 0x8000);
    const auto events = WatchedCalls("func_8009B718");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(u32(events[0].args[0]), GameWord(&Racer(2)));
    EXPECT_EQ(u32(events[0].args[1]), rec);
    EXPECT_EQ(u32(events[0].args[2]), GameWord(&Racer(2).tracker));
}

// The nozzle points follow the owner: its rear body point moved along its
// side, side x aim and back along its aim.
TEST_F(FlameExhaust, NozzlePointsFollowTheOwnersFrame) {
    const u32 rec = Light(0);
    RacerState& r = Racer(0);
    At(r.rearPoint2, 100, 200, 300);
    At(r.side, 0, 0, 1);
    At(r.aim, 1, 0, 0);  // side x aim = (0, 1, 0)
    Frame(1);
    const FlameWork& w = Work(rec);
    EXPECT_FLOAT_EQ(w.point[0][0], 100 - 55);
    EXPECT_FLOAT_EQ(w.point[0][1], 200 + 5);
    EXPECT_FLOAT_EQ(w.point[0][2], 300 + 12);
    EXPECT_FLOAT_EQ(w.point[1][2], 300 - 12);
}

TEST_F(FlameExhaust, BurnsSixHundredTicksThenFinishesInTheNextUpdate) {
    const struct {
        s32 ticks, frames;
    } kCases[] = {{1, 600}, {2, 300}, {3, 200}, {7, 86}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ticks);
        SetUp();
        const u32 rec = Light(0);
        for (s32 f = 0; f < c.frames; ++f) {
            Frame(c.ticks);
            ASSERT_TRUE(Active(rec)) << f;
        }
        EXPECT_LE(Work(rec).left, 0);
        Frame(c.ticks);
        EXPECT_FALSE(Active(rec));
        EXPECT_EQ(WatchedCalls("func_8009B7FC").size(), 1u);
    }
}

TEST_F(FlameExhaust, AFullPoolGivesNoFlameAndNoCameraEvent) {
    for (s32 i = 0; i < kEffectSlots; ++i) ASSERT_NE(func_800FF954(3), 0u);
    const u32 head = D_80164918;
    Light(0);
    EXPECT_EQ(D_80164918, head);
    EXPECT_TRUE(WatchedCalls("func_8009B718").empty());
}

// ---------------------------------------------------------------------------
// The draw.

TEST_F(FlameExhaust, OneVertexBlockPerParityForEveryView) {
    const u32 rec = Light(0, 0, 0, 0);
    for (s32 f = 0; f < 40; ++f) Frame(1);
    func_8012B444(GameWord(&view), rec, 0);
    const u32 block = Work(rec).block;
    EXPECT_EQ(block, data);
    EXPECT_EQ(Slot(rec).displayList, data + 1024);
    const u32 after = D_80178690;
    D_80090EA0[1] = view;
    D_80090EA0[1].pos[0] = 700;
    func_8012B444(GameWord(&D_80090EA0[1]), rec, 0);  // a second view, same frame
    EXPECT_EQ(Work(rec).block, block);
    EXPECT_EQ(Slot(rec).displayList, after);
    func_8012B444(GameWord(&view), rec, 1);
    EXPECT_NE(Work(rec).block, block);
    EXPECT_EQ(Work(rec).builtParity, 1);
}

// Oldest puff first: texture s by place, the ring's size growing by 50/13 a
// puff to past 50, then shrinking 12.5 a puff.
TEST_F(FlameExhaust, RingsWidenThenNarrowAlongTheChain) {
    const u32 rec = Light(0, 0, 0, 0);
    for (s32 f = 0; f < 40; ++f) Frame(1);
    func_8012B444(GameWord(&view), rec, 0);
    const DrawVertex* v = GamePtr<DrawVertex>(Work(rec).block);
    const f32 kSizes[kPuffs] = {5.0f,      8.846154f, 12.69231f, 16.53846f, 20.38462f, 24.23077f,
                                28.07692f, 31.92308f, 35.76923f, 39.61539f, 43.46154f, 47.30769f,
                                51.15385f, 38.65385f, 26.15385f, 13.65385f};
    for (s32 j = 0; j < kPuffs; ++j) {
        SCOPED_TRACE(j);
        const s16 s = s16(j == 0 ? 0x1F80 : j == 15 ? 0x80 : 0x1E00 - 0x200 * j);
        EXPECT_EQ(v[4 * j].s, s);
        EXPECT_EQ(v[4 * j].t, 0x700);
        for (int k = 1; k <= 3; ++k) {
            const DrawVertex& p = v[4 * j + k];
            EXPECT_EQ(p.s, s);
            EXPECT_EQ(p.t, 0x100);
            const f32 dx = f32(p.x - v[4 * j].x), dy = f32(p.y - v[4 * j].y), dz = f32(p.z - v[4 * j].z);
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), kSizes[j], 1.8f);
            EXPECT_NEAR(dz, 0.0f, 1.0f);  // across the heading
        }
    }
    // The oldest puff lies farthest back, the newest at the exhaust.
    EXPECT_EQ(v[4 * 15].z, 0);
    EXPECT_EQ(v[0].z, -70 * 15);
}

TEST_F(FlameExhaust, DrawsTwoGlowsAndTwoTubesFromTheNozzles) {
    const u32 rec = Light(0, 0, 0, 0);
    for (s32 f = 0; f < 4; ++f) Frame(1);
    func_8012B444(GameWord(&view), rec, 0);
    const u32 block = Work(rec).block;
    std::vector<zp2test::DlCommand> list;
    for (const u32* c = GamePtr<u32>(Slot(rec).displayList);; c += 2) {
        list.push_back({c[0], c[1]});
        if (c[0] == kSubEndList || list.size() > 100) break;
    }
    std::vector<u32> matrices, vertices, colours;
    for (const auto& c : list) {
        if (c.w0 == kSubMatrixLoad) matrices.push_back(c.w1);
        if (c.Opcode() == 0x01) vertices.push_back(c.w1 - block);
        if (c.Opcode() == 0xFA) colours.push_back(c.w1);
    }
    EXPECT_EQ(matrices.size(), 4u);
    EXPECT_EQ(D_8017C118, 4);
    EXPECT_EQ(vertices, (std::vector<u32>{0, 448, 896, 0, 448, 896}));
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], colours[1]);
    EXPECT_EQ(colours[0] & 0xFF, 0xFFu);
    for (int b = 1; b <= 3; ++b) EXPECT_GE((colours[0] >> (8 * b)) & 0xFF, 0xC0u);
    EXPECT_EQ(list.back().w0, kSubEndList);
    // The tube's translation is the nozzle's place from the camera.
    alignas(8) static f32 m[16];
    func_80057A94(matrices[2], GameWord(m));
    EXPECT_NEAR(m[12], Work(rec).point[0][0] - view.pos[0], 1e-2);
    EXPECT_NEAR(m[14], Work(rec).point[0][2] - view.pos[2], 1e-2);
}

}  // namespace
