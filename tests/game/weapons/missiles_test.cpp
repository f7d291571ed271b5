// Missiles through the effect pool frame by frame: salvos and their sounds,
// homing (search, lock, drop), the Multiple and Rear-Fire rules, the ends
// (proximity, life, the afterglow, a route lost once), and the trail block the
// draw leaves per parity.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005E1B4, (u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch),
         (position, motion, sound, volume, handle, pitch))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_80100DD8, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))
ZP2_FAKE(void, func_80101474, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))

namespace {
s32 sSurface = -1;  // what the sweep meets
bool sLost = false;  // the route out of reach
}  // namespace

extern "C" void func_800FDA98(u32, u32, s32 radius, u32 hitWord) {
    CollisionHit& h = *GamePtr<CollisionHit>(hitWord);
    std::memset(&h, 0, sizeof h);
    h.kind = sSurface;
    zp2test::RecordCall("sweep", {u64(radius)});
}

// A straight route along +z at y = 0, 100 to each side.
extern "C" void func_800F3840(u32 trackerWord, u32 pointWord, u32, u32) {
    PositionTracker& t = *GamePtr<PositionTracker>(trackerWord);
    const f32* p = GamePtr<f32>(pointWord);
    const s16 section = sLost ? -1 : 4;
    t.section[0] = t.section[1] = section;
    t.side = 0;
    t.point[0][0] = 0, t.point[0][1] = 0, t.point[0][2] = p[2];
    t.forward[0][0] = 0, t.forward[0][1] = 0, t.forward[0][2] = 1;
    t.sideAxis[0][0] = 1, t.sideAxis[0][1] = 0, t.sideAxis[0][2] = 0;
    t.extentPos = t.extentNeg = 100;
    t.lapProgress = 0;
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }

class Missiles : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTable();
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        std::memset(D_80174748, 0, sizeof D_80174748);
        for (s32 n = 0; n < 8; ++n) {
            RacerState& r = D_80170880[n];
            r.player = n;
            r.up[1] = 1;
            r.side[0] = 1;
            r.heading[2] = 1;
            r.heldCode = 7;
            r.position[0] = 30000.0f + 1000.0f * f32(n);  // out of the way
            r.tracker.section[0] = r.tracker.section[1] = 4;
            r.tracker.forward[0][2] = 1;
        }
        D_80091968 = 8;
        D_8017CC58 = 2;
        D_8017C958 = 0;
        D_80174C14 = 1;
        sSurface = -1;
        sLost = false;
        zp2test::ClearWatchedCalls();
    }

    static MissileWork& Work(u32 record) { return *reinterpret_cast<MissileWork*>(GamePtr<EffectSlot>(record)->work); }
    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static u32 Point(f32 z = 0) {
        static f32 p[3];
        p[0] = 0, p[1] = 50, p[2] = z;
        return GameWord(p);
    }
    static u32 Launch(s32 code, s32 racer = 0) {
        D_80170880[racer].heldCode = code;
        return func_8010E55C(GameWord(&D_80170880[racer]), Point(), 0, 0, 1);
    }
    static void Frame(s32 ticks = 2) {
        D_8017CC58 = ticks;
        func_800FFA10();
    }
    static std::vector<u32> Records() {
        std::vector<u32> out;
        for (u32 r = D_80164918; r != 0; r = Slot(r).next) out.push_back(r);
        return out;
    }
    static size_t Blasts(const char* f) { return WatchedCalls(f).size(); }
    static RacerState& Near(s32 n, f32 x, f32 y, f32 z) {
        RacerState& r = D_80170880[n];
        r.position[0] = x, r.position[1] = y, r.position[2] = z;
        r.bucketNext = D_80174748[0];
        D_80174748[0] = GameWord(&r);
        return r;
    }
};

// Each code's missiles from their points, the fan headings towards the side,
// the heading back afterwards, one launch and flight sound per salvo.
TEST_F(Missiles, MultipleSalvoFansOutFromItsPoints) {
    const f32 fan[6][2] = {{286, 32766}, {-286, 32766}, {-1429, 32736}, {-858, 32756}, {1429, 32736}, {858, 32756}};
    struct Case {
        s32 code, first, last;
    };
    for (const Case c : {Case{4, 0, 1}, Case{5, 2, 5}, Case{6, 0, 5}}) {
        SCOPED_TRACE(c.code);
        SetUp();
        RacerState& r = D_80170880[1];
        r.heldCode = c.code;
        static f32 points[6][3];
        for (int i = 0; i < 6; ++i) points[i][0] = f32(100 * i), points[i][1] = 40, points[i][2] = 7;
        func_8010E268(GameWord(&r), GameWord(points), c.code);
        EXPECT_FLOAT_EQ(r.heading[2], 1);
        EXPECT_FLOAT_EQ(r.heading[0], 0);
        auto records = Records();  // newest first
        ASSERT_EQ(records.size(), size_t(c.last - c.first + 1));
        for (s32 i = c.first; i <= c.last; ++i) {
            const u32 rec = records[size_t(c.last - i)];
            const MissileWork& w = Work(rec);
            EXPECT_FLOAT_EQ(Slot(rec).pos[0], f32(100 * i));
            const f32 l = std::hypot(fan[i][0], fan[i][1]);
            EXPECT_NEAR(w.vel[0], 150 * fan[i][0] / l, 1e-3) << i;
            EXPECT_NEAR(w.vel[2], 150 * fan[i][1] / l, 1e-3) << i;
            EXPECT_EQ(s32(Slot(rec).sound), i == c.first ? 0 : -1) << i;
            EXPECT_EQ(w.sampleOn, 1);
            EXPECT_FLOAT_EQ(w.puffMax, 40);
        }
        const auto sounds = WatchedCalls("func_8005E04C");
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(s32(sounds[0].args[1]), 61);
        EXPECT_FLOAT_EQ(F(sounds[0].args[3]), 1.3f);
        Frame();
        EXPECT_EQ(WatchedCalls("func_8005E1B4").size(), 1u);  // the first one's flight
    }
}

TEST_F(Missiles, RearFireSalvoFliesBackwardsAndWeaves) {
    const s16 weaves[4] = {0, 1024, 2048, 3072};
    std::memcpy(D_800E7F14, weaves, sizeof weaves);
    RacerState& r = D_80170880[0];
    r.heldCode = 13;
    static f32 points[4][3];
    func_8010E458(GameWord(&r), GameWord(points), 4);
    EXPECT_FLOAT_EQ(r.heading[2], 1);
    auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const MissileWork& w = Work(records[3 - k]);
        EXPECT_FLOAT_EQ(w.vel[2], -150);
        EXPECT_EQ(w.weave, weaves[k]);
        EXPECT_EQ(w.laneSpeed, -70);  // the negated heading runs against the route
        EXPECT_EQ(w.armTicks, 2);
    }
    EXPECT_EQ(WatchedCalls("func_8009B718").size(), 4u);
    EXPECT_FLOAT_EQ(F(WatchedCalls("func_8005E04C")[0].args[3]), 0.9f);
    // Along the route at its lane speed, bobbing above it, the weave stepping by 32.
    Frame(1);
    const MissileWork& w = Work(records[3]);
    EXPECT_FLOAT_EQ(w.vel[2], -70);
    EXPECT_EQ(w.weave, 32);
    EXPECT_NEAR(Slot(records[3]).pos[1], 100, 0.1);  // weave 0: no bob yet
    // The weave wraps at 4,096.
    for (const auto& [before, after] : {std::pair{4063, 4095}, std::pair{4064, 0}}) {
        Work(records[3]).weave = s16(before);
        Frame(1);
        EXPECT_EQ(Work(records[3]).weave, after) << before;
    }
}

TEST_F(Missiles, AnEmptyPoolLaunchesNothingAndTheSalvoGoesOn) {
    while (func_800FF954(55) != 0) {
    }
    EXPECT_EQ(Launch(7), 0u);
    EXPECT_TRUE(WatchedCalls("func_8005E04C").empty());
    SetUp();
    for (int i = 0; i < 23; ++i) func_800FF954(55);  // two left
    static f32 points[6][3];
    D_80170880[0].heldCode = 6;
    func_8010E268(GameWord(&D_80170880[0]), GameWord(points), 6);
    EXPECT_EQ(D_80168EA8, 0);
}

// Nobody ahead in the cone: straight on, surfaces ignored while searching,
// the search time falling by ticks squared per frame.
TEST_F(Missiles, HomingSearchesThenLocksAndSteers) {
    const u32 rec = Launch(7);
    MissileWork& w = Work(rec);
    Near(1, 3000, 50, 1000);  // off the cone (cosine well below 0.8)
    Near(0, 0, 50, 600);  // the owner, dead ahead
    sSurface = 2;
    Frame();
    EXPECT_EQ(w.target, 0u);
    EXPECT_EQ(w.lockTicks, 116);
    EXPECT_EQ(w.code, 7);
    EXPECT_NEAR(w.vel[0], 0, 1e-4);
    EXPECT_TRUE(WatchedCalls("func_80101474").empty());
    // A racer ahead and in the cone: locked, and turned towards.
    sSurface = -1;
    RacerState& t = Near(2, 200, 50, 1500);
    Frame();
    EXPECT_EQ(w.target, GameWord(&t));
    EXPECT_EQ(w.lockTicks, 120);
    Frame();
    EXPECT_GT(w.vel[0], 0);
    // Far off to the side: dropped.
    t.position[0] = -5000, t.position[2] = Slot(rec).pos[2];
    Frame();
    EXPECT_EQ(w.target, 0u);
    // A warping racer is no target.
    SetUp();
    const u32 again = Launch(7);
    Near(2, 0, 50, 1500).warpState = 1;
    Frame();
    EXPECT_EQ(Work(again).target, 0u);
}

// The search cone is a cosine of 0.8; a locked target is held down to 0.6.
TEST_F(Missiles, HomingConeAndDropAngles) {
    struct Case {
        const char* name;
        bool locked;  // already, before the tick
        f32 cosine;
        bool target;  // after it
    };
    const Case cases[] = {
        {"found at 0.85", false, 0.85f, true}, {"not found at 0.7", false, 0.7f, false},
        {"held at 0.65", true, 0.65f, true},   {"dropped at 0.55", true, 0.55f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const u32 rec = Launch(7);
        const f32 sine = std::sqrt(1 - c.cosine * c.cosine);
        RacerState& r = D_80170880[3];
        r.position[0] = 1000 * sine, r.position[1] = 50, r.position[2] = 150 + 1000 * c.cosine;
        if (c.locked) Work(rec).target = GameWord(&r);
        Frame(1);
        EXPECT_EQ(Work(rec).target, c.target ? GameWord(&r) : 0u);
    }
}

TEST_F(Missiles, ProximityExplodesBySizeButNotForItsOwner) {
    struct Case {
        const char* name;
        s32 code, racer;
        f32 distance;
        bool arena;
        const char* blast;
    };
    const Case cases[] = {
        {"multiple, small", 5, 3, 70, false, "func_80100DD8"},
        {"homing, medium", 8, 3, 70, false, "func_80101474"},
        {"out of reach", 8, 3, 120, false, nullptr},
        {"arena reach", 8, 3, 120, true, "func_80101474"},
        {"owner", 8, 0, 10, false, nullptr},
        {"warping", 8, 4, 10, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        D_8017C958 = c.arena ? 1 : 0;
        const u32 rec = Launch(c.code);
        // Where it will be after one tick, and c.distance to the side.
        RacerState& r = Near(c.racer, c.distance, 50, 150);
        if (c.racer == 4) r.warpState = 1;
        Frame(1);
        const size_t small = Blasts("func_80100DD8"), medium = Blasts("func_80101474");
        if (c.blast == nullptr) {
            EXPECT_EQ(small + medium, 0u);
            continue;
        }
        ASSERT_EQ(Blasts(c.blast), 1u);
        EXPECT_EQ(small + medium, 1u);
        EXPECT_EQ(WatchedCalls(c.blast)[0].args[0], 0u);  // no owner: it hits everybody
        EXPECT_EQ(Work(rec).code, 999);
        EXPECT_EQ(Work(rec).life, 15);
    }
}

// A surface explodes an armed missile (a homing one only once it has stopped
// searching); until then each contact counts the arming down instead.
TEST_F(Missiles, SurfacesExplodeArmedMissiles) {
    struct Case {
        const char* name;
        s32 code;
        s16 lockTicks;
        s32 tick;  // the tick it explodes on, 0 never (in 8)
        const char* blast;
    };
    const Case cases[] = {
        {"homing, done searching", 7, 0, 5, "func_80101474"},
        {"homing, searching", 7, 120, 0, nullptr},
        {"multiple", 4, 0, 5, "func_80100DD8"},
        {"rear-fire", 12, 0, 3, "func_80101474"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const u32 rec = Launch(c.code);
        Work(rec).lockTicks = c.lockTicks;
        sSurface = 2;
        s32 at = 0;
        for (s32 t = 1; t <= 8 && at == 0; ++t) {
            Frame(1);
            if (Work(rec).code == 999) at = t;
        }
        EXPECT_EQ(at, c.tick);
        if (c.blast != nullptr) {
            EXPECT_EQ(Blasts(c.blast), 1u);
        }
    }
}

// 600 ticks, one explosion, 16 ticks of afterglow, then the record is back.
TEST_F(Missiles, LifeRunsOutIntoTheAfterglowThenFinishes) {
    const u32 rec = Launch(9);
    for (int f = 0; f < 300; ++f) Frame();
    EXPECT_EQ(Blasts("func_80101474"), 0u);
    Frame();
    EXPECT_EQ(Blasts("func_80101474"), 1u);
    EXPECT_EQ(Work(rec).code, 999);
    EXPECT_EQ(Work(rec).life, 14);  // 15 after its blast, then the frame's second tick
    for (int f = 0; f < 7; ++f) Frame();
    EXPECT_EQ(D_80168EA8, 24);
    Frame();
    EXPECT_EQ(D_80168EA8, 25);
    EXPECT_EQ(Blasts("func_80101474"), 1u);
    EXPECT_EQ(WatchedCalls("sweep")[0].args[0], 50u);  // the sweep's radius
}

// Off the route outside an arena: one explosion, the afterglow runs out and
// the record is freed, even though the route stays lost.
TEST_F(Missiles, ALostRouteExplodesOnceAndTheRecordIsFreed) {
    Launch(5);
    sLost = true;
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(Blasts("func_80101474") + Blasts("func_80100DD8"), 1u);
    EXPECT_EQ(Blasts("func_80101474"), 1u);
    EXPECT_EQ(D_80168EA8, 25);
    EXPECT_TRUE(Records().empty());
    // In an arena a lost route is flown on.
    SetUp();
    D_8017C958 = 1;
    const u32 rec = Launch(5);
    sLost = true;
    Frame();
    EXPECT_EQ(Work(rec).code, 5);
}

TEST_F(Missiles, TrailIsBuiltOncePerParityCollapsedAtFirst) {
    const u32 rec = Launch(7);
    static ViewRecord views[2];
    for (ViewRecord& v : views) {
        std::memset(&v, 0, sizeof v);
        v.lookAt[2] = 1, v.up[1] = 1, v.pos[2] = -500;
    }
    const u32 data = TestWord(0x200000);
    D_80178690 = data;
    D_80173CC0 = TestWord(0x100000);
    D_8017C7F0 = TestWord(0x280000);
    D_8017C118 = 0;
    func_8010F9BC(GameWord(&views[0]), rec, 0);
    const MissileWork& w = Work(rec);
    EXPECT_EQ(w.trailBlock, data);
    EXPECT_EQ(w.builtParity, 0);
    const s16* v = GamePtr<s16>(data);
    for (int i = 0; i < 64; ++i)
        for (int a = 0; a < 3; ++a) ASSERT_EQ(v[8 * i + a], 0) << i;
    // Texture s by point from the oldest, t 0x700 on the line and 0x100 on the puffs.
    for (const auto& [j, s] : {std::pair{0, 0x2F80}, std::pair{1, 0x2A00}, std::pair{14, 0x300}, std::pair{15, 0x80}}) {
        EXPECT_EQ(v[8 * (4 * j) + 4], s) << j;
        EXPECT_EQ(v[8 * (4 * j + 2) + 4], s) << j;
        EXPECT_EQ(v[8 * (4 * j) + 5], 0x700) << j;
        EXPECT_EQ(v[8 * (4 * j + 3) + 5], 0x100) << j;
    }
    // The second view of the frame reuses it; the next frame builds anew.
    func_8010F9BC(GameWord(&views[1]), rec, 0);
    EXPECT_EQ(w.trailBlock, data);
    func_8010F9BC(GameWord(&views[0]), rec, 1);
    EXPECT_NE(w.trailBlock, data);
    EXPECT_EQ(w.builtParity, 1);
    // Its list loads the 64 vertices in three parts and ends.
    const u32* cmd = GamePtr<u32>(Slot(rec).displayList);
    std::vector<u32> loads;
    for (;; cmd += 2) {
        if ((cmd[0] >> 24) == 0x01) loads.push_back(cmd[1] - w.trailBlock);
        if (cmd[0] == 0xDF000000) break;
    }
    EXPECT_EQ(loads, (std::vector<u32>{0, 448, 896}));
}

}  // namespace
