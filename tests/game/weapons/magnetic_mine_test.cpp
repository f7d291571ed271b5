// The Magnetic Mine on the race kit's ring through the effect pool: the drop,
// the charge by tick count, the poles spreading to the road's edges (both
// lanes of a two-lane section), the field catching racers of its two buckets
// (its layer too) who stay caught until the collapse, the collapse's 30
// frames, coinciding poles, a full pool, the sounds and the draw.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/item_effects.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/effect_records.h"
#include "tests/support/game_core.h"
#include "tests/support/race_fakes.h"
#include "tests/support/ring_track.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(u32, func_8005DED4, (s32 sound, u32 view, u32 position, u32 motion), (sound, view, position, motion))

extern "C" void func_8005E1B4(u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E1B4", {position, motion, u64(sound), u64(volume), handle, std::bit_cast<u32>(pitch)});
    if (GameLoad32(handle) == 0) GameStore32(handle, 0x7300u + (handle & 0xFF));
}

// The kit's sweep, with a kind forced on the next sweep when a test asks.
constexpr s32 kNoForce = -2;
static s32 sLaneSweep = kNoForce;
extern "C" void __real_func_800FDA98(u32 from, u32 to, s32 radius, u32 hit);
extern "C" void __wrap_func_800FDA98(u32 from, u32 to, s32 radius, u32 hit) {
    __real_func_800FDA98(from, to, radius, hit);
    if (sLaneSweep == kNoForce) return;
    GamePtr<CollisionHit>(hit)->kind = sLaneSweep;
    sLaneSweep = kNoForce;
}

namespace {

using racekit::Ring;
using zp2test::WatchedCalls;

constexpr f32 kHalf = 256.0f;  // the kit's road, each side

bool Active(u32 record) { return zp2test::EffectActive(record); }

class MagneticMine : public ::testing::Test {
protected:
    Ring ring;

    void SetUp() override { Build({}); }

    void Build(const racekit::RingOptions& o) {
        racekit::ResetFakes();
        ring = racekit::BuildRing(o);
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        for (s32 n = 0; n < 8; ++n) {
            D_80170880[n].player = n;
            Put(n, 16 + n % 3, 0.5f, 0);  // across the ring
        }
        D_80091968 = 8;
        D_8017CC58 = 1;
        D_80174C14 = 0;
        D_80091E70 = 0;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer(s32 n) { return D_80170880[n]; }
    static u32 Word(s32 n) { return GameWord(&D_80170880[n]); }
    static EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
    static MagnetWork& Work(u32 record) { return WorkOf<MagnetWork>(Slot(record)); }
    static void Frame(s32 ticks) { zp2test::EffectFrame(ticks); }

    void Put(s32 n, s32 s, f32 f, f32 lateral) {
        RacerState& r = Racer(n);
        const Vec3 p = ring.OnRoad(s, f, lateral);
        r.position[0] = p.x, r.position[1] = p.y, r.position[2] = p.z;
        zp2test::TrackerAt(r, p.x, p.y, p.z);
    }
    static void Buckets(s32 moved = -1, u32 bucket = 0) { zp2test::ListInBuckets(moved, bucket); }
    // Racer n lays a mine at its place, the tips 20 to each side, height up.
    u32 Lay(s32 n, f32 height = 0) {
        static f32 a[3], b[3];
        const RacerState& r = Racer(n);
        const f32* side = r.tracker.sideAxis[0];
        for (int i = 0; i < 3; ++i) {
            a[i] = r.position[i] - 20 * side[i];
            b[i] = r.position[i] + 20 * side[i];
        }
        a[1] += height, b[1] += height;
        func_8013FC48(Word(n), GameWord(a), GameWord(b));
        return D_80164918;
    }
    static bool Finishing(u32 record) { return Slot(record).update == EffectCode(&func_800FFC78); }
    // Frames until the state changes from the one it is in.
    static int FramesIn(u32 record, s32 ticks) {
        const s16 state = Work(record).state;
        int n = 0;
        while (Work(record).state == state && !Finishing(record) && n < 5000) Frame(ticks), ++n;
        return n;
    }
};

// ---------------------------------------------------------------------------
// Drop and charge.

TEST_F(MagneticMine, RestsAtOnceOnTheRoadOrFallsOntoIt) {
    const u32 onRoad = Lay(0);
    EXPECT_EQ(Work(onRoad).state, 1);
    EXPECT_EQ(Slot(onRoad).type, 29);
    const u32 above = Lay(1, 200);
    EXPECT_EQ(Work(above).state, 0);
    const f32 y0 = Slot(above).pos[1];
    int frames = FramesIn(above, 1);
    EXPECT_EQ(Work(above).state, 1);
    // Falling under 1 a tick squared: 1 + 2 + ... past 200.
    EXPECT_EQ(frames, 20);
    EXPECT_LT(Slot(above).pos[1], y0 - 190);
    EXPECT_EQ(WatchedCalls("func_8005E004").size(), 2u);
    EXPECT_EQ(s32(WatchedCalls("func_8005E004")[0].args[1]), 51);
    EXPECT_EQ(WatchedCalls("func_8009B718").size(), 2u);
}

TEST_F(MagneticMine, ChargesByWholeStepsToTheEdgesOfTheRoad) {
    const struct {
        s32 ticks, frames, step;
    } kCases[] = {{1, 61, 68}, {2, 31, 136}, {3, 21, 204}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ticks);
        SetUp();
        const u32 rec = Lay(0);
        Frame(c.ticks);
        EXPECT_EQ(Work(rec).charge, c.step);
        EXPECT_EQ(FramesIn(rec, c.ticks) + 1, c.frames);
        EXPECT_EQ(Work(rec).state, 2);
        EXPECT_EQ(Work(rec).charge, 4096);
        const auto pings = WatchedCalls("func_8005DED4");
        ASSERT_EQ(pings.size(), 2u);
        EXPECT_EQ(s32(pings[0].args[0]), 52);
        EXPECT_EQ(u32(pings[0].args[1]), 0u);
        // The poles reach the road's edges across the tracker's side.
        const f32* side = Racer(0).tracker.sideAxis[0];
        const f32* centre = Racer(0).tracker.point[0];
        for (int i = 0; i < 3; i += 2) {
            EXPECT_NEAR(Work(rec).pole[0][i], centre[i] - kHalf * side[i], 0.1f);
            EXPECT_NEAR(Work(rec).pole[1][i], centre[i] + kHalf * side[i], 0.1f);
        }
        EXPECT_EQ(Work(rec).width, 2 * kHalf);
    }
}

TEST_F(MagneticMine, OnATwoLaneSectionThePolesEndAtBothLanesOuterEdges) {
    racekit::RingOptions o;
    o.forkFrom = 2, o.forkTo = 8, o.forkOffset = 800;
    Build(o);
    Put(0, 4, 0.5f, 0);
    PositionTracker& t = Racer(0).tracker;
    // The tracker sees the other lane too: the fork's section beside ring section 4.
    t.section[1] = s16(ring.ForkIndex(4 - 3));
    const Vec3 other = ring.OnRoad(4, 0.5f, 800);
    t.point[1][0] = other.x, t.point[1][1] = other.y, t.point[1][2] = other.z;
    const u32 rec = Lay(0);
    while (Work(rec).state == 1) Frame(2);
    const Vec3 in = ring.Side(4);
    const f32* c = t.point[0];
    EXPECT_NEAR(Work(rec).pole[0][0], c[0] - kHalf * in.x, 1.0f);
    EXPECT_NEAR(Work(rec).pole[0][2], c[2] - kHalf * in.z, 1.0f);
    // The kit's second lane lies about 800 inward.
    EXPECT_NEAR(Work(rec).pole[1][0], c[0] + (800 + kHalf) * in.x, 10.0f);
    EXPECT_NEAR(Work(rec).pole[1][2], c[2] + (800 + kHalf) * in.z, 10.0f);
    EXPECT_NEAR(Work(rec).width, 800 + 2 * kHalf, 10.0f);
}

// ---------------------------------------------------------------------------
// The field.

TEST_F(MagneticMine, CatchesItsOwnLayerAndKeepsTheCaughtUntilTheCollapse) {
    Put(0, 4, 0.5f, 0);
    Put(1, 4, 0.6f, 100);  // in the zone, a little ahead and across
    Racer(1).tracker.lapProgress = Racer(0).tracker.lapProgress;  // listed with the layer
    const u32 rec = Lay(0);
    Buckets();
    while (Work(rec).state == 1) Frame(1);
    EXPECT_EQ(Racer(0).inMagnet, 0);
    Frame(1);
    EXPECT_EQ(Racer(0).inMagnet, 1);
    EXPECT_EQ(Racer(1).inMagnet, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Racer(0).magnetPole1[i], Work(rec).pole[0][i]);
        EXPECT_EQ(Racer(0).magnetPole2[i], Work(rec).pole[1][i]);
    }
    const f32 len = std::hypot(Work(rec).pole[0][0] - Work(rec).pole[1][0], Work(rec).pole[0][2] - Work(rec).pole[1][2]);
    EXPECT_NEAR(Racer(0).magnetAxis[0], (Work(rec).pole[0][0] - Work(rec).pole[1][0]) / len, 1e-5);
    // Racer 1 drives away: still caught while the field lasts and collapses.
    Put(1, 20, 0.5f, 0);
    Buckets();
    while (!Finishing(rec)) {
        EXPECT_EQ(Racer(1).inMagnet, 1);
        Frame(1);
    }
    EXPECT_EQ(Racer(0).inMagnet, 0);
    EXPECT_EQ(Racer(1).inMagnet, 0);
    Frame(1);
    EXPECT_FALSE(Active(rec));
}

// Across the zone from the first pole to the width; along it from half the
// poles' distance behind to the full distance ahead.
TEST_F(MagneticMine, TheZoneAcrossAndAlongTheTrack) {
    const struct {
        f32 along, across;
        bool caught;
    } kCases[] = {{0, 0, true}, {0, -250, true}, {0, 250, true}, {-250, 0, true}, {-260, 0, false},
                  {500, 0, true}, {515, 0, false}, {0, 262, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.along);
        SCOPED_TRACE(c.across);
        SetUp();
        const u32 rec = Lay(0);
        while (Work(rec).state == 1) Frame(1);
        const f32* f = Racer(0).tracker.forward[0];
        const f32* s = Racer(0).tracker.sideAxis[0];
        const f32* centre = Racer(0).tracker.point[0];
        RacerState& q = Racer(2);
        q.position[0] = centre[0] + f[0] * c.along + s[0] * c.across;
        q.position[1] = 0;
        q.position[2] = centre[2] + f[2] * c.along + s[2] * c.across;
        q.tracker.lapProgress = Racer(0).tracker.lapProgress;
        Racer(0).position[0] += 5000;  // the layer out of the way
        Buckets();
        Frame(1);
        EXPECT_EQ(q.inMagnet, c.caught ? 1 : 0);
    }
}

TEST_F(MagneticMine, RacersOutsideItsTwoBucketsAreUntouched) {
    for (const u32 away : {0u, 6u}) {
        SCOPED_TRACE(away);
        SetUp();
        Put(0, 4, 0.5f, 0);
        Put(2, 4, 0.5f, 30);  // in the zone
        const u32 rec = Lay(0);
        const u32 own = (Racer(0).tracker.lapProgress & 0xFFFF) >> 11;
        Buckets(2, own + away);
        while (Work(rec).state == 1) Frame(1);
        for (int f = 0; f < 10; ++f) Frame(1);
        EXPECT_EQ(Racer(2).inMagnet, away == 0 ? 1 : 0);
        EXPECT_EQ(Racer(0).inMagnet, 1);
    }
}

TEST_F(MagneticMine, CoincidingPolesCatchNobody) {
    racekit::RingOptions o;
    o.extentNeg = o.extentPos = 0;  // no road width: both ends at the centre
    Build(o);
    static f32 at[3];
    const f32* c = Racer(0).tracker.point[0];
    at[0] = c[0], at[1] = c[1], at[2] = c[2];
    func_8013FC48(Word(0), GameWord(at), GameWord(at));
    const u32 rec = D_80164918;
    Work(rec).state = 1;  // resting where it was dropped
    Racer(0).position[0] = c[0], Racer(0).position[2] = c[2];
    Buckets();
    while (Work(rec).state == 1) Frame(1);
    for (int f = 0; f < 5; ++f) Frame(1);
    EXPECT_EQ(Work(rec).state, 2);
    EXPECT_EQ(Racer(0).inMagnet, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Racer(0).magnetAxis[i], 0.0f);
}

// ---------------------------------------------------------------------------
// The end.

TEST_F(MagneticMine, ActiveForAThousandTicksThenCollapsesIn30FramesWhateverTheTicks) {
    for (const s32 ticks : {1, 2, 3}) {
        SCOPED_TRACE(ticks);
        SetUp();
        const u32 rec = Lay(0);
        while (Work(rec).state == 1) Frame(ticks);
        const int active = FramesIn(rec, ticks);
        EXPECT_EQ(active, (1000 + ticks - 1) / ticks);
        ASSERT_EQ(Work(rec).state, 3);
        int collapse = 0;
        while (!Finishing(rec) && collapse < 100) Frame(ticks), ++collapse;
        EXPECT_EQ(collapse, 30);
        EXPECT_EQ(Work(rec).charge, 0);
        Frame(ticks);
        EXPECT_FALSE(Active(rec));
    }
}

TEST_F(MagneticMine, TheLoopsFollowTheChargeAndStopAtTheEnd) {
    const u32 rec = Lay(0);
    Frame(1);
    auto loops = WatchedCalls("func_8005E1B4");
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(s32(loops[0].args[2]), 73);
    EXPECT_EQ(s32(loops[0].args[3]), 68 * 16);
    while (!Finishing(rec)) Frame(1);
    const auto stops = WatchedCalls("func_8005CE14");
    ASSERT_EQ(stops.size(), 2u);
    // The handles the loops were given, each stopped once.
    EXPECT_EQ(u32(stops[0].args[0]), 0x7300u + (GameWord(&Work(rec).sound[0]) & 0xFF));
    EXPECT_EQ(u32(stops[1].args[0]), 0x7300u + (GameWord(&Work(rec).sound[1]) & 0xFF));
    EXPECT_EQ(Work(rec).sound[0], 0u);
    EXPECT_EQ(Work(rec).sound[1], 0u);
}

TEST_F(MagneticMine, GivenUpWhenItFallsFarFromTheRoute) {
    const u32 rec = Lay(0, 10000);  // far above the road, off any section's reach
    int frames = 0;
    while (!Finishing(rec) && frames < 50) Frame(1), ++frames;
    EXPECT_TRUE(Finishing(rec));
    Frame(1);
    EXPECT_FALSE(Active(rec));
}

TEST_F(MagneticMine, AFullPoolGivesNothing) {
    for (s32 i = 0; i < kEffectSlots; ++i) ASSERT_NE(func_800FF954(3), 0u);
    const u32 head = D_80164918;
    Lay(0);
    EXPECT_EQ(D_80164918, head);
    EXPECT_TRUE(WatchedCalls("func_8005E004").empty());
    EXPECT_TRUE(WatchedCalls("func_8009B718").empty());
}

// The poles in the main list at their world places; the field, in the
// deferred list, only once the mine rests.
TEST_F(MagneticMine, DrawsThePolesAndOnceRestingTheField) {
    constexpr u32 kModel = 0x1000;
    std::memset(D_8017CA50, 0, sizeof D_8017CA50);
    D_8017CA50[24] = zp2test::TestWord(kModel);
    for (u32 k = 0; k < 5; ++k) GameStore32(zp2test::TestWord(kModel) + 4 * k, 0x80240000u + k);
    D_80174C14 = 1;
    ViewRecord& view = D_80090EA0[0];
    std::memset(&view, 0, sizeof view);
    view.farDistance = 30000;
    view.rangeScale = 1;
    view.mode = 0;
    for (const f32 height : {200.0f, 0.0f}) {
        SCOPED_TRACE(height);
        SetUp();
        D_80174C14 = 1;
        const u32 rec = Lay(0, height);
        Slot(rec).drawFlags |= 0x08;  // every view
        Frame(1);
        const u32 main = zp2test::TestWord(0x300000);
        D_80173CC0 = main;
        D_80178690 = zp2test::TestWord(0x200000);
        D_8017C7F0 = zp2test::TestWord(0x280000);
        D_8017C118 = 0;
        func_80140C94(GameWord(&view), rec, 0);
        std::vector<u32> mainLists, deferredLists;
        for (const auto& c : zp2test::AppendedCommands(main))
            if (c.w0 == kSubCallList && (c.w1 >> 16) == 0x8024) mainLists.push_back(c.w1 & 0xF);
        for (const u32* c = GamePtr<u32>(Slot(rec).displayList);; c += 2) {
            if (c[0] == kSubCallList && (c[1] >> 16) == 0x8024) deferredLists.push_back(c[1] & 0xF);
            if (c[0] == kSubEndList) break;
        }
        EXPECT_EQ(mainLists, (std::vector<u32>{1, 2}));
        const bool resting = height == 0.0f;
        EXPECT_EQ(Work(rec).state, resting ? 1 : 0);
        EXPECT_EQ(deferredLists, resting ? (std::vector<u32>{3, 4, 3, 4}) : std::vector<u32>{});
        EXPECT_EQ(D_8017C118, resting ? 4 : 2);
        // The first pole's matrix sits at its world place from the camera.
        alignas(8) static f32 m[16];
        func_80057A94(D_8017C7F0, GameWord(m));
        EXPECT_NEAR(m[12], Work(rec).worldPole[0][0] - view.pos[0], 1e-2);
        EXPECT_NEAR(m[14], Work(rec).worldPole[0][2] - view.pos[2], 1e-2);
        EXPECT_NEAR(Work(rec).worldPole[0][0], Work(rec).pole[0][0], 1e-3);  // no block: the course's own frame
        EXPECT_NE(Work(rec).worldPole[0][0], 0.0f);
    }
}

// A barrier between the lanes (anything above kind 0 met on the way across)
// keeps the zone to the mine's own lane; kind 0 alone (the ground) does not.
TEST_F(MagneticMine, ABarrierBetweenTheLanesKeepsTheZoneToOneLane) {
    const struct {
        s32 kind;
        f32 width;
    } kCases[] = {{1, 2 * kHalf}, {2, 2 * kHalf}, {0, 800 + 2 * kHalf}, {-1, 800 + 2 * kHalf}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        racekit::RingOptions o;
        o.forkFrom = 2, o.forkTo = 8, o.forkOffset = 800;
        Build(o);
        Put(0, 4, 0.5f, 0);
        PositionTracker& t = Racer(0).tracker;
        t.section[1] = s16(ring.ForkIndex(4 - 3));
        const Vec3 other = ring.OnRoad(4, 0.5f, 800);
        t.point[1][0] = other.x, t.point[1][1] = other.y, t.point[1][2] = other.z;
        sLaneSweep = c.kind;
        const u32 rec = Lay(0);
        sLaneSweep = kNoForce;
        EXPECT_NEAR(Work(rec).width, c.width, 10.0f);
    }
}

}  // namespace
