// Proximity Mines on the kit's ring: arming before a racer can set one off,
// the minute of life, the bounce back towards where it touched down, one
// clink for all mines within eight frames, the roam limit, the growth to full
// size, a full pool at the blast, and the throw and pull without a direction.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/weapons/weapons.h"
#include "tests/support/race_kit.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005DF20, (s32 sound, u32 view, s32 volume, u32 position, u32 motion, f32 pitch),
         (sound, view, volume, position, motion, pitch))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(void, func_800FE714, (u32 racer, u32 direction, f32 force), (racer, direction, force))
ZP2_WATCH(void, func_80100DD8, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))

namespace {

using zp2test::WatchedCalls;

constexpr s16 kMine = 18;

f32 F(uint64_t a) { return std::bit_cast<f32>(u32(a)); }
struct V {
    f32 x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
f32 Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Get(const f32* p) { return {p[0], p[1], p[2]}; }
void Put(f32* p, V v) { p[0] = v.x, p[1] = v.y, p[2] = v.z; }
V Of(Vec3 v) { return {v.x, v.y, v.z}; }

EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }

void Idle(u32, u32) {}

// Every free record taken by an effect that does nothing.
void FillPool() {
    for (u32 e = func_800FF954(99); e != 0; e = func_800FF954(99))
        Slot(e).update = GameWord(reinterpret_cast<const void*>(&Idle));
}
ProximityMineWork& Work(u32 record) { return *reinterpret_cast<ProximityMineWork*>(Slot(record).work); }

class ProximityMine : public ::testing::Test {
protected:
    void SetUp() override {
        racekit::ResetFakes();
        ring_ = racekit::BuildRing({});
        racekit::SetUpRace(racekit::RaceOptions{});
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        std::memset(D_80174748, 0, sizeof D_80174748);
        D_8017CC58 = 2;
        D_80091E74 = 1000;
        D_8014D7F8 = 0;
        D_80174C14 = 0;
        D_8017C93C = 0;
        RacerState& r = Racer();
        road_ = Of(ring_.OnRoad(3, 0.5f));
        Put(r.position, road_);
        Put(r.up, {0, 1, 0});
        Put(r.aim, Of(ring_.Forward(3)));
        Put(r.heading, Of(ring_.Forward(3)));
        Put(r.side, Of(ring_.Side(3)));
        static f32 sPoint[3], sDown[3];
        Put(sPoint, road_);
        func_8004EF78(GameWord(sPoint), GameWord(&r.tracker), 1);
        func_800F1604(GameWord(&r.tracker), GameWord(sPoint), GameWord(sDown));
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }

    // A mine thrown from `height` above the road, straight down.
    u32 Throw(f32 height, V dir = {0, -1, 0}) {
        static f32 sFrom[3], sDir[3];
        Put(sFrom, road_ + V{0, height, 0});
        Put(sDir, dir);
        func_80100704(GameWord(&Racer()), GameWord(sFrom), GameWord(sDir));
        return D_80164918;
    }

    // A landed mine just above the road, moving down onto it this frame.
    u32 AboutToBounce(f32 alongFromReference) {
        const u32 m = Throw(30.0f);
        ProximityMineWork& w = Work(m);
        w.notLanded = 0;
        Put(Slot(m).pos, road_ + V{0, 10, 0});
        Put(w.vel, {0, -8, 0});
        Put(w.reference, Get(Slot(m).pos) - Get(w.along) * alongFromReference);
        D_8017CC58 = 1;
        return m;
    }

    static void Frame() {
        func_800FFA10();
        D_80091E74 += 1;
    }
    static size_t Blasts() { return WatchedCalls("func_80100DD8").size(); }
    static size_t Clinks() {
        size_t n = 0;
        for (const auto& c : WatchedCalls("func_8005DF20")) n += s32(c.args[0]) == 53;
        return n;
    }
    // Every surface of the ring is of a kind that stops nothing.
    static void NoSurfaces() {
        racekit::Fakes().regions.push_back({0, 1000, 2, 0, 0, true, true});
    }

    racekit::Ring ring_;
    V road_{};
};

TEST_F(ProximityMine, ArmsAfterTwentyTicksThenARacerInItsBoxSetsItOff) {
    struct Case {
        s32 ticks, frame;  // the update that explodes
    };
    for (const Case c : {Case{1, 21}, Case{2, 11}, Case{3, 8}, Case{7, 4}}) {
        SCOPED_TRACE(c.ticks);
        SetUp();
        for (u32& head : D_80174748) head = GameWord(&Racer());
        D_8017CC58 = c.ticks;
        const u32 m = Throw(60.0f);
        for (s32 f = 1; f <= c.frame; ++f) {
            // The racer sits on the mine wherever it goes.
            Put(Racer().position, Get(Slot(m).pos) - V{0, 10, 0});
            Frame();
            const auto impacts = WatchedCalls("func_800FE714");
            if (f < c.frame) {
                ASSERT_TRUE(impacts.empty()) << f;
                ASSERT_EQ(Blasts(), 0u) << f;
                continue;
            }
            ASSERT_FALSE(impacts.empty());
            EXPECT_EQ(u32(impacts[0].args[0]), GameWord(&Racer()));
            EXPECT_FLOAT_EQ(F(impacts[0].args[2]), 10.0f);
            const auto blasts = WatchedCalls("func_80100DD8");
            ASSERT_EQ(blasts.size(), 1u);
            EXPECT_EQ(blasts[0].args[0], 0u);  // hits everybody
            EXPECT_EQ(u32(blasts[0].args[1]), GameWord(Slot(m).pos));
        }
        Frame();
        EXPECT_EQ(Slot(m).type, -1);
    }
}

// The hit test's box: 100 ahead and behind, 0 to 70 up, 40 to each side of
// the racer, widened by the mine's margin of 40.
TEST_F(ProximityMine, AnArmedMineGoesOffForARacerInsideTheWidenedBoxOnly) {
    struct Case {
        f32 ahead, up, side;  // the mine from the racer, in its axes
        bool hit;
    };
    for (const Case c : {Case{0, 10, 0, true}, Case{139, 10, 0, true}, Case{141, 10, 0, false},
                         Case{-139, 10, 0, true}, Case{-141, 10, 0, false}, Case{0, -40, 0, true},
                         Case{0, -41, 0, false}, Case{0, 109, 0, true}, Case{0, 111, 0, false},
                         Case{0, 10, 79, true}, Case{0, 10, 81, false}, Case{0, 10, -81, false}}) {
        SCOPED_TRACE(testing::Message() << c.ahead << " " << c.up << " " << c.side);
        SetUp();
        NoSurfaces();
        for (u32& head : D_80174748) head = GameWord(&Racer());
        D_8017CC58 = 1;
        const u32 m = Throw(60.0f);
        Work(m).arming = 0;
        Put(Work(m).vel, {0, 0, 0});  // it stays put for this frame
        const V at = Get(Slot(m).pos);
        const V offset = Get(Racer().aim) * c.ahead + Get(Racer().up) * c.up + Get(Racer().side) * c.side;
        Put(Racer().position, at - offset);
        Frame();
        // The blast that follows a hit deals its own impact after the mine's.
        const auto impacts = WatchedCalls("func_800FE714");
        EXPECT_EQ(impacts.empty(), !c.hit);
        if (!impacts.empty()) {
            EXPECT_FLOAT_EQ(F(impacts[0].args[2]), 10.0f);
        }
        EXPECT_EQ(Blasts(), c.hit ? 1u : 0u);
    }
}

TEST_F(ProximityMine, NeverTouchedItExplodesAfter3600Ticks) {
    NoSurfaces();
    for (const s32 ticks : {2, 3, 7}) {
        SCOPED_TRACE(ticks);
        SetUp();
        NoSurfaces();
        D_8017CC58 = ticks;
        const u32 m = Throw(100.0f);
        const s32 updates = (3600 + ticks - 1) / ticks;  // until the life is spent
        for (s32 f = 1; f <= updates; ++f) {
            Frame();
            ASSERT_EQ(Blasts(), 0u) << f;
            ASSERT_EQ(Work(m).notLanded, 1);
        }
        Frame();
        EXPECT_EQ(Blasts(), 1u);
    }
}

TEST_F(ProximityMine, OnTheRoadFarFromItsReferenceItBouncesBackElseAtRandom) {
    struct Case {
        f32 along;  // from the reference point, along the track at the throw
        bool random;
        f32 l;
    };
    for (const Case c : {Case{500.0f, false, -0.5f}, Case{385.0f, false, -0.5f}, Case{-500.0f, false, 0.5f},
                         Case{-385.0f, false, 0.5f}, Case{0.0f, true, 0}, Case{383.0f, true, 0},
                         Case{-383.0f, true, 0}}) {
        SCOPED_TRACE(c.along);
        SetUp();
        const u32 m = AboutToBounce(c.along);
        ProximityMineWork& w = Work(m);
        // The draws this bounce will make, from the same seed.
        const u16 a = D_80091F7C, b = D_80091F7E;
        const s32 first = func_80058940(100), second = func_80058940(100);
        D_80091F7C = a, D_80091F7E = b;
        const f32 l = c.random ? f32(first - 50) * 0.01f : c.l;
        const f32 f = f32((c.random ? second : first) - 50) * 0.02f;
        Frame();
        ASSERT_EQ(w.notLanded, 0);
        EXPECT_FLOAT_EQ(w.spin[2], l * 20.0f);
        EXPECT_FLOAT_EQ(w.spin[0], f * 20.0f);
        const V vel = Get(w.vel);
        EXPECT_NEAR(std::sqrt(Dot(vel, vel)), 10.0f, 1e-3);
        const V up = {0, 1, 0}, along = Get(w.tracker.forward[0]), across = Get(w.tracker.sideAxis[0]);
        const V d = up + across * f + along * l;
        const f32 n = std::sqrt(Dot(d, d));
        EXPECT_NEAR(Dot(vel, along), 10.0f * l / n, 1e-3);
        EXPECT_NEAR(vel.y, 10.0f / n, 1e-3);
        EXPECT_EQ(w.flash, 15 - 1);  // set by the bounce, one tick gone
        EXPECT_EQ(w.light.red, 255 - 16);
    }
}

TEST_F(ProximityMine, OneClinkForAllMinesWithinEightFrames) {
    struct Case {
        s32 since;  // frames since the last clink of any mine
        bool clink;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{7, false}, Case{8, true}, Case{300, true},
                         Case{-1, true}}) {
        SCOPED_TRACE(c.since);
        SetUp();
        AboutToBounce(0.0f);
        D_8014D7F8 = s32(D_80091E74) - c.since;
        const s32 frame = s32(D_80091E74);
        Frame();
        EXPECT_EQ(Clinks(), c.clink ? 1u : 0u);
        EXPECT_EQ(D_8014D7F8, c.clink ? frame : frame - c.since);
    }
    // Two mines bouncing in one frame.
    SetUp();
    AboutToBounce(0.0f);
    AboutToBounce(0.0f);
    Frame();
    EXPECT_EQ(Clinks(), 1u);
    const auto clink = WatchedCalls("func_8005DF20")[0];
    EXPECT_EQ(s32(clink.args[2]), 0x10000);
    const f32* motion = GamePtr<f32>(u32(clink.args[4]));
    EXPECT_NEAR(std::sqrt(motion[0] * motion[0] + motion[1] * motion[1] + motion[2] * motion[2]), 10.0f, 1e-3);
}

TEST_F(ProximityMine, ALandedMinePushedPast2048FromItsReferenceExplodes) {
    for (const f32 away : {2047.0f, 2049.0f}) {
        SCOPED_TRACE(away);
        SetUp();
        const u32 m = Throw(200.0f);
        ProximityMineWork& w = Work(m);
        w.notLanded = 0;
        Put(w.vel, {0, 0, 0});
        Put(w.reference, Get(Slot(m).pos) - Get(Racer().side) * away);
        D_8017CC58 = 1;
        Frame();
        Frame();
        EXPECT_EQ(Blasts(), away > 2048.0f ? 1u : 0u);
    }
}

TEST_F(ProximityMine, ItGrowsByAFiftiethOfItsSizeEachTickToFourAndStays) {
    for (const s32 ticks : {1, 2, 3}) {
        SCOPED_TRACE(ticks);
        SetUp();
        NoSurfaces();
        D_8017CC58 = ticks;
        const u32 m = Throw(100.0f);
        ProximityMineWork& w = Work(m);
        EXPECT_EQ(w.scale, 1.0f);
        s32 tick = 0, full = -1;
        for (s32 f = 0; f < 100; ++f) {
            const f32 before = w.scale;
            Frame();
            tick += ticks;
            if (before < 4.0f) {
                EXPECT_NEAR(w.scale, before + 0.05f * f32(ticks), 1e-5);
            } else {
                EXPECT_EQ(w.scale, before);
            }
            if (full < 0 && w.scale >= 4.0f) full = tick;
        }
        EXPECT_GE(full, 60);
        EXPECT_LE(full, 60 + 2 * ticks);
        EXPECT_LT(w.scale, 4.0f + 0.05f * f32(ticks) + 1e-5f);
    }
}

TEST_F(ProximityMine, AFullPoolAtTheBlastLetsTheMineVanishWithoutOne) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        SetUp();
        const u32 m = Throw(100.0f);
        if (full) FillPool();
        Work(m).life = 0;
        Frame();
        EXPECT_EQ(Blasts(), 1u);
        Frame();
        EXPECT_EQ(Slot(m).type, -1);
        s32 blasts = 0;
        for (s32 i = 0; i < kEffectSlots; ++i) {
            const s16 type = EffectAt(i)->type;
            blasts += type != -1 && type != 99 && type != kMine;
        }
        EXPECT_EQ(blasts, full ? 0 : 1);
    }
}

TEST_F(ProximityMine, ThrowSetsTheMineUpAndANoPoolThrowDoesNothing) {
    Put(Racer().frontVel, {1, 2, 3});
    const u32 m = Throw(50.0f, {0, 0, -3});
    ASSERT_NE(m, 0u);
    EXPECT_EQ(Slot(m).type, kMine);
    const ProximityMineWork& w = Work(m);
    EXPECT_FLOAT_EQ(w.vel[0], 1.0f);
    EXPECT_FLOAT_EQ(w.vel[1], 2.0f);
    EXPECT_FLOAT_EQ(w.vel[2], 3.0f - 20.0f);
    EXPECT_EQ(w.life, 3600);
    EXPECT_EQ(w.arming, 20);
    EXPECT_EQ(w.flash, 15);
    EXPECT_EQ(w.notLanded, 1);
    EXPECT_EQ(Slot(m).update, GameWord(reinterpret_cast<const void*>(&func_800FFCB8)));
    EXPECT_EQ(Slot(m).draw, GameWord(reinterpret_cast<const void*>(&func_80100474)));
    // Its reference is the tracker's point, its along-track vector the route's, at the throw.
    const PositionTracker& t = Racer().tracker;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.reference[i], t.point[t.side & 1][i]);
        EXPECT_EQ(w.along[i], t.forward[t.side & 1][i]);
    }
    for (const f32 s : {w.spin[0], w.spin[2]}) {
        EXPECT_GE(s, 0.0f);
        EXPECT_LE(s, 4.0f);
        EXPECT_EQ(s, std::floor(s));
    }
    const auto sound = WatchedCalls("func_8005E04C");
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(s32(sound[0].args[1]), 52);
    EXPECT_EQ(s32(sound[0].args[2]), 60000);
    EXPECT_GE(F(sound[0].args[3]), 1.2f);
    EXPECT_LT(F(sound[0].args[3]), 1.2f + 0.1f);
    const auto event = WatchedCalls("func_8009B718");
    ASSERT_EQ(event.size(), 1u);
    EXPECT_EQ(u32(event[0].args[1]), m);
    EXPECT_EQ(u32(event[0].args[2]), GameWord(&w.tracker));

    FillPool();
    zp2test::ClearWatchedCalls();
    const u32 head = D_80164918;
    Throw(50.0f);
    EXPECT_EQ(D_80164918, head);
    EXPECT_TRUE(WatchedCalls("func_8005E04C").empty());
    EXPECT_TRUE(WatchedCalls("func_8009B718").empty());
}

// The throw's direction and the track's pull are game data: without a length
// the racer's heading and a plain downward pull stand in.
TEST_F(ProximityMine, WithoutADirectionItGoesTheWayTheRacerFacesAndFallsStraightDown) {
    NoSurfaces();
    const u32 m = Throw(100.0f, {0, 0, 0});
    const V heading = Get(Racer().heading);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Work(m).vel[i], (&heading.x)[i] * 20.0f);
    racekit::Fakes().downStrength = 0.0f;
    D_8017CC58 = 1;
    Frame();  // the tracker takes the pull-less road
    const V before = Get(Work(m).vel);
    Frame();
    const V after = Get(Work(m).vel);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y - 0.5f);
    EXPECT_FLOAT_EQ(after.z, before.z);
    EXPECT_FALSE(std::isnan(Slot(m).pos[1]));
}

// Seen, its matrix is scale x rotation; drawn into the main list with the
// lights of its block for the parity, the static lists, then the model.
TEST_F(ProximityMine, SeenItBuildsItsMatrixAndDrawsItsModelAfterTheLights) {
    static u32 model[4] = {0, 0, 0, 0x06001603u};
    D_8017CA50[22] = GameWord(model);
    NoSurfaces();
    const u32 m = Throw(100.0f);
    D_80174C14 = 1;
    D_80090EA0[0].farDistance = 100000;
    D_80090EA0[0].rangeScale = 1.0f;
    Put(D_80090EA0[0].pos, Get(Slot(m).pos) + V{0, 500, 0});
    Put(D_80090EA0[0].forward, {0, -1, 0});
    Frame();
    ASSERT_EQ(Slot(m).viewMask, 1u);
    const ProximityMineWork& w = Work(m);
    // Uniform scale: every axis of the matrix is as long as the scale.
    alignas(8) static f32 sScale[16], sTurn[16], sWant[16];
    func_80056E5C(GameWord(sScale), w.scale, w.scale, w.scale);
    func_80056A18(GameWord(sTurn), w.rot[0], 0.0f, w.rot[2]);
    func_80056EA8(GameWord(sScale), GameWord(sTurn), GameWord(sWant));
    EXPECT_NE(w.rot[0] + w.rot[2], 0.0f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(w.matrix[i], sWant[i]) << i;
    const u32 mainList = zp2test::TestWord(0x280000);
    D_80173CC0 = mainList;
    D_8017C7F0 = zp2test::TestWord(0x300000);
    D_8017C118 = 0;
    func_80100474(GameWord(&D_80090EA0[0]), m, 1);
    std::vector<u32> w0s, lists;
    for (const auto& cmd : zp2test::AppendedCommands(mainList)) {
        w0s.push_back(cmd.w0);
        if (cmd.w0 == 0xDE000000u) lists.push_back(cmd.w1);
    }
    ASSERT_EQ(w0s.size(), 1u + 7u + 1u + 1u + 3u);
    EXPECT_EQ(w0s[0], 0xDB020000u);
    EXPECT_EQ(w0s[9], 0xDA380003u);
    EXPECT_EQ(lists, (std::vector<u32>{D_80093B08, GameWord(D_8014D7D0), 0x06001603u}));
    // The lights of the second half of the block.
    const auto cmds = zp2test::AppendedCommands(mainList);
    EXPECT_EQ(cmds[8].w1, GameWord(&w.lights) + 120u);
}

// Until the first contact the reference point follows the tracker; from
// then on it stays where the mine touched down.
TEST_F(ProximityMine, TheFirstContactLandsItAndFixesItsReference) {
    D_8017CC58 = 1;
    const u32 m = Throw(40.0f, {0, 0, 1});
    ProximityMineWork& w = Work(m);
    s32 frames = 0;
    V last = Get(w.reference);
    while (w.notLanded == 1 && frames < 100) {
        last = Get(w.reference);
        Frame(), ++frames;
    }
    ASSERT_EQ(w.notLanded, 0);
    EXPECT_EQ(w.flash, 14);  // the bounce's 15, one tick gone
    const V fixed = Get(w.reference);
    EXPECT_EQ(fixed.z, last.z);
    for (s32 f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(Get(w.reference).z, fixed.z);
    EXPECT_EQ(Get(w.reference).x, fixed.x);
}

// A life of one tick left is spent this frame; the blast comes with the next.
TEST_F(ProximityMine, TheBlastComesTheFrameAfterTheLifeRunsOut) {
    NoSurfaces();
    const u32 m = Throw(100.0f);
    Work(m).life = 1;
    D_8017CC58 = 1;
    Frame();
    EXPECT_EQ(Blasts(), 0u);
    EXPECT_EQ(Work(m).life, 0);
    Frame();
    EXPECT_EQ(Blasts(), 1u);
}

}  // namespace
