// Laser Mines on a straight of the kit's ring: where the sweep starts, the
// turn at each end, a shot every sixth tick, a moving block under the mine,
// the fall given up far from the route, the life and its blast, a track
// without width and a landing on the static course, and the draw.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/weapons/weapons.h"
#include "tests/support/race_kit.h"
#include "zp2_data.h"

ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(void, func_8009B718, (u32 racer, u32 effect, u32 tracker), (racer, effect, tracker))
ZP2_FAKE(void, func_8009B7FC, (u32 effect), (effect))
ZP2_FAKE(void, func_80101474, (u32 owner, u32 position, u32 a, u32 b), (owner, position, a, b))

namespace {
struct FiredShot {
    ShotRequest request;
    f32 at[3];
    s32 kind, backwards, frame;
};
std::vector<FiredShot> sShots;
s32 sFrame = 0;
}  // namespace

extern "C" s32 func_8010D09C(u32 source, u32 position, s32 kind, s32 backwards) {
    FiredShot s;
    std::memcpy(&s.request, GamePtr<ShotRequest>(source), sizeof s.request);
    std::memcpy(s.at, GamePtr<f32>(position), sizeof s.at);
    s.kind = kind, s.backwards = backwards, s.frame = sFrame;
    sShots.push_back(s);
    return 1;
}

namespace {

using zp2test::TestWord;
using zp2test::WatchedCalls;

constexpr u32 kBlock = 0x180000;
constexpr s16 kLaser = 24;

struct V {
    f32 x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
f32 Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 Length(V a) { return std::sqrt(Dot(a, a)); }
V Get(const f32* p) { return {p[0], p[1], p[2]}; }
void Put(f32* p, V v) { p[0] = v.x, p[1] = v.y, p[2] = v.z; }
V Of(Vec3 v) { return {v.x, v.y, v.z}; }

EffectSlot& Slot(u32 record) { return *GamePtr<EffectSlot>(record); }
LaserMineWork& Work(u32 record) { return *reinterpret_cast<LaserMineWork*>(Slot(record).work); }

// A block placed at `at` with no turn: its three transforms.
void PlaceBlock(V at) {
    TrackBlockData& b = *GamePtr<TrackBlockData>(TestWord(kBlock));
    for (f32* m : {b.worldToLocal, b.localToWorld, b.rotation}) {
        std::memset(m, 0, 64);
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
    Put(&b.localToWorld[12], at);
    Put(&b.worldToLocal[12], at * -1.0f);
}

class LaserMine : public ::testing::Test {
protected:
    void SetUp() override { Start(16); }

    // The ring with long straights along z; the racer in the middle of the
    // first, at x = 7,024, road 16 x 16 each side.
    void Start(uint8_t extent) {
        racekit::ResetFakes();
        racekit::RingOptions o;
        o.radius = 1024.0f;
        o.straight = 12000.0f;
        o.extentNeg = o.extentPos = extent;
        ring_ = racekit::BuildRing(o);
        racekit::SetUpRace(racekit::RaceOptions{});
        func_800FF8E0();
        std::memset(D_80170880, 0, sizeof D_80170880);
        D_8017CC58 = 2;
        D_80091E74 = 1000;
        D_80174C14 = 0;
        D_8017C93C = 0;
        RacerState& r = Racer();
        r.heldCode = kLaser;
        road_ = Of(ring_.OnRoad(4, 0.5f));
        Put(r.position, road_);
        static f32 sPoint[3], sDown[3];
        Put(sPoint, road_);
        func_8004EF78(GameWord(sPoint), GameWord(&r.tracker), 1);
        func_800F1604(GameWord(&r.tracker), GameWord(sPoint), GameWord(sDown));
        sShots.clear();
        sFrame = 0;
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }

    // Dropped `height` above the road, `lateral` towards the inner edge (-x here).
    u32 Drop(f32 height = 50.0f, f32 lateral = 0.0f) {
        static f32 sAt[3];
        Put(sAt, road_ + V{-lateral, height, 0});
        return func_80139840(GameWord(&Racer()), GameWord(sAt));
    }

    static void Frame() {
        func_800FFA10();
        D_80091E74 += 1;
        ++sFrame;
    }
    // Frames until the mine has landed (that frame included).
    static s32 Land(u32 m) {
        s32 frames = 0;
        while (Work(m).landed == 0 && frames < 100) Frame(), ++frames;
        return frames;
    }

    racekit::Ring ring_;
    V road_{};
};

TEST_F(LaserMine, DroppedItSweepsFromTheNearerEndAndFromEnd2WhenBothAreAsNear) {
    struct Case {
        f32 lateral;  // of the drop, towards end 1 (the inner edge)
        bool fromEnd2;
    };
    for (const Case c : {Case{100, false}, Case{1, false}, Case{0, true}, Case{-1, true}, Case{-100, true}}) {
        SCOPED_TRACE(c.lateral);
        SetUp();
        const u32 m = Drop(50.0f, c.lateral);
        ASSERT_NE(m, 0u);
        const LaserMineWork& w = Work(m);
        EXPECT_EQ(Slot(m).type, kLaser);
        // A thousand back along the route, across its whole width.
        const V p = (Get(w.end1) + Get(w.end2)) * 0.5f;
        EXPECT_NEAR(road_.z - p.z, 1000.0f, 1.0f);
        EXPECT_FLOAT_EQ(w.end1[0], 7024.0f - 256.0f);
        EXPECT_FLOAT_EQ(w.end2[0], 7024.0f + 256.0f);
        EXPECT_FLOAT_EQ(w.length, 512.0f);
        const V start = Get(c.fromEnd2 ? w.end2 : w.end1);
        EXPECT_EQ(Get(w.target).x, start.x);
        EXPECT_EQ(w.towardsEnd1, c.fromEnd2 ? 1 : 0);
        EXPECT_FLOAT_EQ(w.targetVel[0], c.fromEnd2 ? -20.0f : 20.0f);
        EXPECT_EQ(w.landed, 0);
        EXPECT_EQ(w.life, 600);
        EXPECT_EQ(w.countdown, 5);
        EXPECT_EQ(Slot(m).update, GameWord(reinterpret_cast<const void*>(&func_80139F24)));
        EXPECT_EQ(Slot(m).draw, GameWord(reinterpret_cast<const void*>(&func_8013A6A8)));
    }
    const auto sound = WatchedCalls("func_8005E004");
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(s32(sound[0].args[1]), 51);
    EXPECT_EQ(WatchedCalls("func_8009B718").size(), 1u);
}

TEST_F(LaserMine, APoolWithoutRoomDropsNothing) {
    while (func_800FF954(99) != 0) {
    }
    EXPECT_EQ(Drop(), 0u);
    EXPECT_TRUE(WatchedCalls("func_8005E004").empty());
}

TEST_F(LaserMine, TheTargetReachesAnEndAfterTheLengthOverTwentyTicksRoundedUpAndTurns) {
    const u32 m = Drop(50.0f, -100.0f);  // from end 2
    Land(m);
    D_8017CC58 = 1;
    LaserMineWork& w = Work(m);
    // Start the count at end 2 with nothing moved.
    Put(w.target, Get(w.end2));
    w.moved = 0;
    w.towardsEnd1 = 1;
    w.targetVel[0] = -20.0f;
    const s32 ends = 26;  // 512 / 20, rounded up
    for (s32 tick = 1; tick <= 2 * ends; ++tick) {
        Frame();
        if (tick < ends) {
            EXPECT_FLOAT_EQ(w.target[0], 7280.0f - 20.0f * f32(tick)) << tick;
            EXPECT_EQ(w.towardsEnd1, 1) << tick;
        } else if (tick == ends) {
            EXPECT_EQ(w.target[0], w.end1[0]);
            EXPECT_EQ(w.towardsEnd1, 0);
            EXPECT_EQ(w.moved, 0.0f);
            EXPECT_FLOAT_EQ(w.targetVel[0], 20.0f);
        } else if (tick < 2 * ends) {
            EXPECT_FLOAT_EQ(w.target[0], 6768.0f + 20.0f * f32(tick - ends)) << tick;
        } else {
            EXPECT_EQ(w.target[0], w.end2[0]);
            EXPECT_EQ(w.towardsEnd1, 1);
        }
    }
}

TEST_F(LaserMine, AtTwoTicksAFrameItFiresOnTicksSixTwelveEighteenAfterLandingOncePerFrameAtMost) {
    const u32 m = Drop();
    const s32 landing = Land(m);  // its ticks are the first after landing
    ASSERT_GT(landing, 0);
    EXPECT_TRUE(sShots.empty());
    for (s32 f = 0; f < 30; ++f) Frame();
    std::vector<s32> ticks;
    // Frame `landing - 1` holds ticks 1 and 2; each shot is on a frame's second tick.
    for (const FiredShot& s : sShots) ticks.push_back(2 * (s.frame - (landing - 1)) + 2);
    EXPECT_EQ(ticks, (std::vector<s32>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}));
    const LaserMineWork& w = Work(m);
    const FiredShot& s = sShots.back();
    EXPECT_EQ(s.kind, 5);
    EXPECT_EQ(s.backwards, 0);
    EXPECT_EQ(s.request.owner, -1);
    EXPECT_EQ(s.request.speed, 0.0f);
    EXPECT_EQ(s.request.trackSide, w.side.value);
    EXPECT_EQ(s.request.trackSection0, w.section0.value);
    EXPECT_EQ(s.request.trackDist, w.progress);
    // The place within the lap where the mine is: near the racer's.
    EXPECT_NEAR(f32(s.request.trackDist), f32(Racer().tracker.lapProgress & 0xFFFF), 200.0f);
    EXPECT_GT(s.request.trackDist, 0);
    // Up is the road's: the cross-track vector x the route direction.
    EXPECT_NEAR(s.request.up[1], 1.0f, 1e-5);
    const V at = Get(Slot(m).pos);
    EXPECT_EQ(Get(s.at).y, at.y);
    EXPECT_NEAR(s.request.pos[1], at.y + 11.914634f, 1e-3);
    EXPECT_GT(w.flash, 0);
}

TEST_F(LaserMine, OnAMovingBlockItsShotsAndItsDrawFollowTheBlock) {
    racekit::Fakes().regions.push_back({0, 1000, 0, 0, TestWord(kBlock), true, false});
    PlaceBlock({100, 0, 0});
    const u32 m = Drop();
    Land(m);
    LaserMineWork& w = Work(m);
    EXPECT_EQ(w.block, TestWord(kBlock));
    // Landed: kept in the block's frame, 27.8 above where it met the road.
    const V local = Get(Slot(m).pos);
    EXPECT_NEAR(local.x, road_.x - 100.0f, 1e-3);
    EXPECT_NEAR(local.y, 1.0f + 27.820839f, 1e-3);
    PlaceBlock({100, 40, 300});
    sShots.clear();
    D_80174C14 = 1;
    D_80090EA0[0].farDistance = 100000;
    D_80090EA0[0].rangeScale = 1.0f;
    Put(D_80090EA0[0].pos, local + V{100, 200, 300});
    Put(D_80090EA0[0].forward, {0, -1, 0});
    for (s32 f = 0; f < 4; ++f) Frame();
    ASSERT_FALSE(sShots.empty());
    const V world = local + V{100, 40, 300};
    EXPECT_NEAR(sShots.back().at[0], world.x, 1e-3);
    EXPECT_NEAR(sShots.back().at[1], world.y, 1e-3);
    EXPECT_NEAR(sShots.back().at[2], world.z, 1e-3);
    EXPECT_NEAR(sShots.back().request.pos[1], world.y + 11.914634f, 1e-3);
    ASSERT_NE(Slot(m).viewMask, 0u);
    EXPECT_NEAR(w.world[0], world.x, 1e-3);
    EXPECT_NEAR(w.world[1], world.y, 1e-3);
    EXPECT_NEAR(w.world[2], world.z, 1e-3);
    // The end of its life: the blast where the block has taken it.
    w.life = 1;
    Frame();
    const auto blast = WatchedCalls("func_80101474");
    ASSERT_EQ(blast.size(), 1u);
    EXPECT_EQ(blast[0].args[0], 0u);
    const f32* at = GamePtr<f32>(u32(blast[0].args[1]));
    EXPECT_NEAR(at[0], world.x, 1e-3);
    EXPECT_NEAR(at[2], world.z, 1e-3);
}

// A hit on the static course has no block: the landing and the shots take
// the position as it is.
TEST_F(LaserMine, LandingOnTheStaticCourseKeepsTheWorldPosition) {
    const u32 m = Drop();
    Land(m);
    const LaserMineWork& w = Work(m);
    EXPECT_EQ(w.block, 0u);
    const V at = Get(Slot(m).pos);
    EXPECT_NEAR(at.x, road_.x, 1e-3);
    EXPECT_NEAR(at.y, 1.0f + 27.820839f, 1e-3);
    for (s32 f = 0; f < 4; ++f) Frame();
    ASSERT_FALSE(sShots.empty());
    EXPECT_EQ(Get(sShots[0].at).x, at.x);
    EXPECT_EQ(Get(sShots[0].at).y, at.y);
    // The shot aims at the target on the beam line behind.
    const V dir = Get(sShots[0].request.dir);
    EXPECT_LT(dir.z, -900.0f);
}

TEST_F(LaserMine, FallingMoreThan3072FromItsRoutePointItIsGivenUp) {
    racekit::Fakes().regions.push_back({0, 1000, 2, 0, 0, true, true});  // nothing to land on
    const u32 m = Drop();
    bool seenFar = false;
    for (s32 f = 0; f < 200 && Slot(m).type == kLaser; ++f) {
        const V at = Get(Slot(m).pos);
        const f32 away = Length(at - V{7024.0f, 0.0f, at.z});
        Frame();
        if (Slot(m).type != kLaser) break;
        const V now = Get(Slot(m).pos);
        const bool far = Length(now - V{7024.0f, 0.0f, now.z}) > 3072.0f;
        const bool kept = Slot(m).update == GameWord(reinterpret_cast<const void*>(&func_80139F24));
        EXPECT_EQ(kept, !far) << f << " " << away;
        seenFar |= far;
    }
    EXPECT_TRUE(seenFar);
    EXPECT_EQ(Slot(m).type, -1);
    EXPECT_TRUE(WatchedCalls("func_80101474").empty());
    EXPECT_TRUE(sShots.empty());
}

TEST_F(LaserMine, ItsLifeOf600TicksEndsInAMediumBlastForEverybody) {
    const u32 m = Drop();
    for (s32 f = 1; f < 300; ++f) {
        Frame();
        ASSERT_TRUE(WatchedCalls("func_80101474").empty()) << f;
    }
    Frame();
    const auto blast = WatchedCalls("func_80101474");
    ASSERT_EQ(blast.size(), 1u);
    EXPECT_EQ(blast[0].args[0], 0u);
    const f32* at = GamePtr<f32>(u32(blast[0].args[1]));
    EXPECT_EQ(at[1], Slot(m).pos[1]);
    const f32* up = GamePtr<f32>(u32(blast[0].args[3]));
    EXPECT_NEAR(up[1], 1.0f, 1e-5);
    Frame();
    EXPECT_EQ(Slot(m).type, -1);
}

// The track's half-widths are game data: with none the target has nowhere to
// sweep, stays at the route point and is still fired at.
TEST_F(LaserMine, OnATrackWithoutWidthTheTargetStaysOnTheRoutePoint) {
    Start(0);
    const u32 m = Drop();
    const LaserMineWork& w = Work(m);
    EXPECT_EQ(w.length, 0.0f);
    EXPECT_EQ(Get(w.targetVel).x, 0.0f);
    EXPECT_EQ(Get(w.targetVel).z, 0.0f);
    const V p = Get(w.end1);
    Land(m);
    for (s32 f = 0; f < 10; ++f) Frame();
    EXPECT_EQ(w.target[0], p.x);
    EXPECT_EQ(w.target[2], p.z);
    ASSERT_FALSE(sShots.empty());
    for (const FiredShot& s : sShots)
        for (const f32 d : s.request.dir) EXPECT_FALSE(std::isnan(d));
}

TEST_F(LaserMine, DrawsBodyThenGunAndTheCyanFlashWhileItLasts) {
    static u32 model[4] = {0x06001700u, 0x06001701u, 0, 0};
    D_8017CA50[23] = GameWord(model);
    for (const s32 flash : {0, 2}) {
        SCOPED_TRACE(flash);
        SetUp();
        const u32 m = Drop();
        Land(m);
        Work(m).flash = flash;
        const u32 mainList = TestWord(0x280000);
        D_80173CC0 = mainList;
        D_8017C7F0 = TestWord(0x300000);
        D_8017C118 = 0;
        static ViewRecord view;
        std::memset(&view, 0, sizeof view);
        func_8013A6A8(GameWord(&view), m, 1);
        std::vector<u32> lists;
        s32 matrices = 0;
        u32 colour = 0;
        for (const auto& cmd : zp2test::AppendedCommands(mainList)) {
            if (cmd.w0 == 0xDE000000u) lists.push_back(cmd.w1);
            if (cmd.w0 == 0xDA380003u) ++matrices;
            if (cmd.w0 == 0xFA000000u) colour = cmd.w1;
        }
        std::vector<u32> expected = {D_80093B08, GameWord(D_80160280), 0x06001701u, 0x06001700u};
        if (flash > 0) {
            expected.push_back(GameWord(D_8015BC00));
            expected.push_back(GameWord(D_8015BBB0));
        }
        EXPECT_EQ(lists, expected);
        EXPECT_EQ(matrices, flash > 0 ? 3 : 2);
        EXPECT_EQ(colour, flash > 0 ? 0x00FFFFFFu : 0u);
    }
}

// Under a faint pull it never reaches the road: its life still ends, in the
// blast where it hangs.
TEST_F(LaserMine, NeverLandingItStillExplodesAtTheEndOfItsLife) {
    racekit::Fakes().regions.push_back({0, 1000, 2, 0, 0, true, true});
    racekit::Fakes().downStrength = 0.001f;
    static f32 sPoint[3], sDown[3];
    Put(sPoint, road_);
    func_800F1604(GameWord(&Racer().tracker), GameWord(sPoint), GameWord(sDown));
    const u32 m = Drop();
    for (s32 f = 1; f < 300; ++f) Frame();
    EXPECT_TRUE(WatchedCalls("func_80101474").empty());
    EXPECT_EQ(Work(m).landed, 0);
    Frame();
    const auto blast = WatchedCalls("func_80101474");
    ASSERT_EQ(blast.size(), 1u);
    const f32* at = GamePtr<f32>(u32(blast[0].args[1]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(at[i], Slot(m).pos[i]);
}

}  // namespace
