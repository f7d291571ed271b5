// The beam weapons handed over by the real dispatcher, with racers placed in
// chosen distance buckets: the Ion Sidecannon's raising, its zone across the
// bike, its pushes and slowing, its timing and sounds; the Rail Gun's shot
// cadence by tick count, its target search and reach, its aim on the ring
// and lead, and aims with no usable direction that must stay finite.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/dl_reader.h"
#include "tests/support/effect_records.h"
#include "tests/support/game_core.h"
#include "tests/support/holder_rig.h"
#include "tests/support/sine_table.h"
#include "zp2_data.h"

// Steps the beam weapons frame by frame and compares the holder's fields, the racers and the
// outgoing calls with worked-out values. A test puts a weapon code in pendingCode, lets
// func_80111590 set up the holder, then calls the holder's own update function and reads weapon
// fields by byte offset. Calls to the faked sound functions are counted through the watched-call
// log, while pushes and shots land in sPushes and sShots. These lists, like the racer table, are
// shared by the tests, so SetUp resets them, and tests with a case table call it again for each
// case. The draw tests then decode the display lists produced from the same holder state.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(void, func_8005CE14, (u32 handle), (handle))
ZP2_FAKE(void, func_800EED20, (u32 light), (light))
ZP2_FAKE(void, func_800EE224, (u32 block, f32 x, f32 y, f32 z), (block, x, y, z))
ZP2_FAKE(void, func_800F1B64, (u32 block, u32 tracker), (block, tracker))

// The loop sound: a handle the first time, kept after.
extern "C" void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch) {
    zp2test::RecordCall("func_8005E09C", zp2test::CallArgs(racer, sound, volume, handle, pitch));
    // Adding 0x4800 keeps the stored handle from being zero, so a later call finds it in place and
    // leaves it alone. A test can then see the word go back to 0 when the loop is stopped.
    if (GameLoad32(handle) == 0) GameStore32(handle, 0x4800u + u32(sound));
}

namespace {

// One recorded push. The direction is held by value, so the record stays as it was at the moment
// of the call.
struct Push {
    u32 racer;
    f32 dir[3];
    f32 force;
};
std::vector<Push> sPushes;
// One recorded shot: a full copy of the request, with the two arguments that came beside it.
struct Fired {
    ShotRequest request;
    s32 kind, backwards;
};
std::vector<Fired> sShots;

}  // namespace

extern "C" void func_800FE714(u32 racer, u32 direction, f32 force) {
    Push p{racer, {}, force};
    // The direction arrives as an address. Its three floats are copied now because the caller may
    // reuse that memory before the test looks at the record.
    std::memcpy(p.dir, GamePtr<f32>(direction), sizeof p.dir);
    sPushes.push_back(p);
}

extern "C" s32 func_8010D09C(u32 source, u32 /*position*/, s32 kind, s32 backwards) {
    // The request is copied whole for the same reason. The separate position argument is ignored,
    // so tests read the muzzle point from the request's own pos.
    sShots.push_back({*GamePtr<ShotRequest>(source), kind, backwards});
    return 1;
}

namespace {

using zp2test::TestWord;

constexpr u32 kModel = 0x1000, kData = 0x200000;
constexpr u32 kOwnProgress = 0x1400;  // bucket 2, mid-slice: no neighbour
// Well beyond the Rail Gun's reach, which ends at 3072, so a racer parked here is not picked as a
// target.
constexpr f32 kFar = 20000.0f;

// Gives a typed reference to a holder field by its byte offset. Nothing checks T or the offset,
// and the same offset means different things for different weapons: 1444 is the Rail Gun's target
// number but the first of the Ion Sidecannon's four scroll values.
template <typename T>
T& At(WeaponHolder& h, u32 offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&h) + offset);
}

// False as soon as one of the n floats is a NaN or an infinity; n must not run past the array.
bool Finite(const f32* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

class BeamWeapons : public ::testing::Test {
protected:
    void SetUp() override {
        zp2test::InstallSineTable();
        holder_ = zp2test::HolderRig(TestWord(kModel), TestWord(kData));
        ASSERT_NE(holder_, 0u);
        D_80091968 = 8;
        // Sets entries 39 and 61, since 2 * 19 + 1 = 39 and 2 * 30 + 1 = 61.
        for (s32 code : {19, 30}) D_8014D5B8[2 * code + 1] = 1;
        for (s32 i = 0; i < 12; ++i) D_8015C2EC[i] = f32(i + 1);
        // Racers 1 to 7 are cleared and strung out along x, from 20000 to 140000, so a test has to
        // move in the ones it wants found. Racer 0 is the owner and is set up separately below.
        for (s32 n = 1; n < 8; ++n) {
            RacerState& c = D_80170880[n];
            std::memset(&c, 0, sizeof c);
            c.position[0] = kFar * f32(n);
            c.frontPoint[0] = kFar * f32(n);
            c.up[1] = 1;
            c.player = n;
            // With buckets 0x800 long, 0x9000 falls in bucket 18, while the owner's 0x1400 falls
            // in bucket 2.
            c.tracker.lapProgress = 0x9000;  // far from the owner's buckets
        }
        RacerState& r = Racer();
        r.tracker.lapProgress = kOwnProgress;
        r.player = 0;
        r.aim[2] = 1;
        // The Rail Gun tests rely on this 40: it is the speed expected of an unled shot and a term
        // in the lead time.
        r.velocity[2] = 40;
        sPushes.clear();
        sShots.clear();
        zp2test::ClearWatchedCalls();
    }

    static RacerState& Racer() { return D_80170880[0]; }
    WeaponHolder& H() { return *GamePtr<WeaponHolder>(holder_); }
    // Calls through the pointer stored in the holder, so whatever update function the dispatcher
    // installed is the one under test.
    void Update() { GamePtr<void(u32, u32)>(H().h.update)(holder_, 0); }
    // Given the code and run until it is ready.
    int Ready(s32 code) {
        // The code has to be in pendingCode before func_80111590 runs, because that is where the
        // dispatcher is given the weapon.
        Racer().pendingCode = code;
        func_80111590(holder_, 0);
        // The 500-frame limit ends the loop even if the weapon does not get ready. No failure is
        // raised here; the frame count is returned and the caller's own checks have to show it.
        int frames = 0;
        while (H().state != HOLDER_READY && frames < 500) Update(), ++frames;
        // Forgets the sounds made while taking up and raising, so later counts start from the
        // ready weapon.
        zp2test::ClearWatchedCalls();
        return frames;
    }
    // Call this after setting the racers' lapProgress, since that value decides the bucket a racer
    // is listed in.
    static void Buckets() { zp2test::ListInBuckets(); }
    // Counts the calls of one function whose second argument is the given sound. It suits
    // functions that take the racer first; func_8005CFE0 has its sample in the first argument and
    // is checked directly.
    static size_t Sounds(const char* name, s32 sound) {
        size_t n = 0;
        for (const auto& c : zp2test::WatchedCalls(name))
            if (s32(c.args[1]) == sound) ++n;
        return n;
    }

    zp2test::GameCore core_;
    u32 holder_ = 0;
};

// ---------------------------------------------------------------------------
// Ion Sidecannon.

TEST_F(BeamWeapons, TheIonSidecannonRaisesItsArmsFiresForTwelveHundredTicksAndIsThrownAway) {
    Racer().view = 0x40;
    Racer().pendingCode = WEAPON_ION_SIDECANNON;
    func_80111590(holder_, 0);
    while (H().state == HOLDER_TAKING_UP) Update();
    // at(0) throws when no call was recorded, which fails the test instead of reading past an
    // empty list.
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CFE0").at(0).args[0], 122u);
    EXPECT_EQ(Sounds("func_8005E04C", 81), 1u);
    EXPECT_EQ(Sounds("func_8005E04C", 85), 1u);
    ASSERT_EQ(H().state, HOLDER_RAISING);
    for (int f = 0; f < 500 && H().state == HOLDER_RAISING; ++f) {
        Update();
        // Checked on each frame, so raising must stop exactly at 120 and may not overshoot and
        // come back.
        EXPECT_LE(At<f32>(H(), 1432), 120.0f);
    }
    ASSERT_EQ(H().state, HOLDER_READY);
    EXPECT_EQ(At<f32>(H(), 1432), 120.0f);
    EXPECT_EQ(At<f32>(H(), 1436), 0.0f);
    // The beams' width scale starts just above zero and is expected to reach 1 during firing.
    EXPECT_EQ(At<f32>(H(), 1440), 0.001f);
    EXPECT_EQ(Racer().heldCode, WEAPON_ION_SIDECANNON);

    zp2test::ClearWatchedCalls();
    Racer().fireRequest = 1;
    Update();
    ASSERT_EQ(H().state, HOLDER_FIRING);
    EXPECT_EQ(H().phase, 1200);
    EXPECT_EQ(Sounds("func_8005E04C", 66), 1u);
    int firing = 0;
    while (H().state == HOLDER_FIRING && firing < 2000) Update(), ++firing;
    // The phase starts at 1200 and the loop counts the updates after the press frame, so 600
    // frames means 2 ticks are taken off in each.
    EXPECT_EQ(firing, 600);
    EXPECT_EQ(At<f32>(H(), 1440), 1.0f);  // the beams grew to their full width
    EXPECT_EQ(Racer().fireRequest, 0);
    // The press frame and the 600 after it make 601 updates since the log was cleared; two of them
    // make no loop-sound call.
    EXPECT_EQ(zp2test::WatchedCalls("func_8005E09C").size(), 599u);
    EXPECT_EQ(Sounds("func_8005E04C", 67), 1u);
    EXPECT_EQ(zp2test::WatchedCalls("func_8005CE14").size(), 1u);
    // The stop must also clear the stored handle, not just silence the loop.
    EXPECT_EQ(At<u32>(H(), 1340), 0u);
    EXPECT_EQ(Racer().weaponLock, 15);
    int stowing = 0;
    while (H().state == HOLDER_STOWING && stowing < 500) Update(), ++stowing;
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    EXPECT_EQ(At<f32>(H(), 1432), 0.0f);
    EXPECT_EQ(Racer().stowTicks, 20 * stowing);
}

TEST_F(BeamWeapons, TheIonSidecannonZoneHitsOnlyRacersBesideTheBikeInItsTwoBuckets) {
    // The owner stands at the origin upright along +z, so the axis across it
    // is -x and the zone's floor is 30 above its position.
    struct Case {
        const char* name;
        f32 x, y, z;
        u32 progress;
        bool hit;
    };
    // The limits across, ahead and above are tried from both sides, so across lies between 330 and
    // 340, ahead between 30 and 35, and above between 70 and 75. The last two rows stand well
    // inside at 100 and differ in progress alone: 0x1C00 is bucket 3, while 0x11400 has the same
    // low 16 bits as the owner's 0x1400 and so shares its bucket.
    const Case cases[] = {
        {"300 to the left", 300, 0, 0, kOwnProgress, true},
        {"300 to the right", -300, 0, 0, kOwnProgress, true},
        {"330 is still in", 330, 0, 0, kOwnProgress, true},
        {"340 is out", 340, 0, 0, kOwnProgress, false},
        {"30 ahead is in", 300, 0, 30, kOwnProgress, true},
        {"35 ahead is out", 300, 0, 35, kOwnProgress, false},
        {"70 above is in", 300, 70, 0, kOwnProgress, true},
        {"75 above is out", 300, 75, 0, kOwnProgress, false},
        {"11 below is out", 300, -11, 0, kOwnProgress, false},
        {"close but in the next bucket", 100, 0, 0, kOwnProgress + 0x800, false},
        {"close but a lap further in its bucket", 100, 0, 0, kOwnProgress + 0x10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, so it is called again here to give each case a
        // new holder, parked racers and empty push records.
        SetUp();
        Ready(WEAPON_ION_SIDECANNON);
        RacerState& other = D_80170880[3];
        other.position[0] = c.x, other.position[1] = c.y, other.position[2] = c.z;
        other.frontVel[0] = 10, other.rearVel[2] = -20;
        other.tracker.lapProgress = c.progress;
        Buckets();
        Racer().fireRequest = 1;
        // The press frame only switches the state to firing and pushes nobody. The two updates
        // after it push once each, hence the two pushes expected for a hit.
        Update();
        ASSERT_EQ(H().state, HOLDER_FIRING);
        Update();
        Update();
        ASSERT_EQ(sPushes.size(), c.hit ? 2u : 0u);
        // A miss must leave the racer's velocity untouched as well as causing no push.
        if (!c.hit) {
            EXPECT_EQ(other.frontVel[0], 10.0f);
            continue;
        }
        for (const Push& p : sPushes) {
            EXPECT_EQ(p.racer, GameWord(&other));
            EXPECT_EQ(p.force, 1.0f);
            // Straight away from the bike, as long as the racer's distance across it.
            EXPECT_FLOAT_EQ(p.dir[0], c.x);
            EXPECT_EQ(p.dir[1], 0.0f);
            EXPECT_EQ(p.dir[2], 0.0f);
        }
        // Each hit leaves a tenth of the velocity, so after two updates 10 becomes 1 and then 0.1,
        // and -20 becomes -2 and then -0.2.
        EXPECT_NEAR(other.frontVel[0], 0.1f, 1e-6f);
        EXPECT_NEAR(other.rearVel[2], -0.2f, 1e-6f);
    }
}

// Bucket 2 runs from 0x1000 to 0x17FF. 0x1080 is 0x80 above its low end and 0x1790 is 0x70 short
// of the next bucket, while 0x1400 is in the middle. The other racer is in bucket 1 at 0x0F00 or
// in bucket 3 at 0x1900.
TEST_F(BeamWeapons, TheIonSidecannonReachesTheNeighbouringBucketNearAnEdgeButNeverHitsItsOwner) {
    struct Case {
        const char* name;
        u32 own, other;
        bool hit;
    };
    // Near the low edge of bucket 2 the bucket below is searched; mid-slice it is not.
    const Case cases[] = {
        {"low edge reaches below", 0x1080, 0x0F00, true},
        {"low edge does not reach above", 0x1080, 0x1900, false},
        {"high edge reaches above", 0x1790, 0x1900, true},
        {"mid-slice reaches neither", 0x1400, 0x0F00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Ready(WEAPON_ION_SIDECANNON);
        Racer().tracker.lapProgress = c.own;
        RacerState& other = D_80170880[5];
        // At 200 to the side the racer is well inside the zone, so the bucket alone decides
        // between hit and miss.
        other.position[0] = 200;
        other.tracker.lapProgress = c.other;
        Buckets();
        Racer().fireRequest = 1;
        Update();
        Update();
        ASSERT_EQ(sPushes.size(), c.hit ? 1u : 0u);
        // The owner is listed in the searched bucket too, so this shows that the search skips it.
        for (const Push& p : sPushes) EXPECT_NE(p.racer, GameWord(&Racer()));
    }
}

TEST_F(BeamWeapons, AnIonSidecannonOnABikeHeadingAlongItsGravityHitsNobody) {
    Ready(WEAPON_ION_SIDECANNON);
    RacerState& other = D_80170880[2];
    // A racer 100 to the side in the owner's bucket would normally be hit, so an empty push list
    // can only come from the lost axis.
    other.position[0] = 100;
    other.tracker.lapProgress = kOwnProgress;
    Buckets();
    Racer().fireRequest = 1;
    Update();
    // The axis across the bike needs two directions that are not parallel. Here they line up, the
    // cross product has no length, and dividing by that length would put NaN in the push and the
    // velocities.
    Racer().heading[1] = 1, Racer().heading[2] = 0;  // along -gravity: no axis across
    Update();
    EXPECT_TRUE(sPushes.empty());
    EXPECT_TRUE(Finite(other.frontVel, 3));
}

// ---------------------------------------------------------------------------
// Rail Gun.

class RailGun : public BeamWeapons {
protected:
    // The base SetUp goes first because it hands this same model memory to the holder rig; the
    // mount values are then set on top.
    void SetUp() override {
        BeamWeapons::SetUp();
        // The mount's height cancels the raised gun's pitch, so the gun sits
        // on the body point and its position is exact.
        VehicleModel& m = *GamePtr<VehicleModel>(TestWord(kModel));
        m.mountHeight = 40, m.mountBack = 0;
    }
    void ReadyStill() {
        Ready(WEAPON_RAIL_GUN);
        // With the mount offset cleared, the extra update below settles the gun at a fixed spot.
        // Place measures from that spot, so it must be called after this.
        std::memset(H().mountOffset, 0, sizeof H().mountOffset);
        Update();  // the gun in its place: pos is the body point
        sShots.clear();
    }
    // Racer n placed at the gun's position plus d, its up vector up.
    void Place(s32 n, f32 dx, f32 dy, f32 dz, f32 upY = 0) {
        RacerState& c = D_80170880[n];
        const f32* p = H().h.pos;
        // Position and front point are set together, so the racer stands at one spot whichever of
        // the two is read. With upY 0 the aimed-at point P is that spot; with upY 1 it lies 30
        // higher, which is why some callers pass -30 for dy.
        c.position[0] = c.frontPoint[0] = p[0] + dx;
        c.position[1] = c.frontPoint[1] = p[1] + dy;
        c.position[2] = c.frontPoint[2] = p[2] + dz;
        c.up[1] = upY;
    }
    const f32* Aim() { return &At<f32>(H(), 1384); }
    const f32* ShotDir() { return &At<f32>(H(), 1408); }
};

// The gap between shots is five ticks rounded up to whole frames: 2 ticks a frame gives 3 frames,
// and 6 gives 1. Firing lasts 900 ticks in each case, so the shot count is 900 / (every * ticks),
// for example 900 / (3 * 2) = 150 and 900 / (5 * 1) = 180.
TEST_F(RailGun, ShotsLeaveFromThePressFrameByTheFiveTickCountdown) {
    struct Case {
        s32 ticks;
        size_t shots;
        int every;  // frames between shots
    };
    for (const Case c : {Case{2, 150, 3}, Case{1, 180, 5}, Case{3, 150, 2}, Case{5, 180, 1}, Case{6, 150, 1}}) {
        SCOPED_TRACE(c.ticks);
        SetUp();
        // Set after SetUp and before Ready, so that raising already runs at this tick count.
        D_8017CC58 = c.ticks;
        Ready(WEAPON_RAIL_GUN);
        // The countdown stands at zero before the press, so the first shot has nothing to wait
        // for.
        EXPECT_EQ(At<s32>(H(), 1436), 0);
        Racer().fireRequest = 1;
        std::vector<int> frames;
        int frame = 0;
        for (; frame < 2000 && H().state != HOLDER_STOWING; ++frame) {
            const size_t before = sShots.size();
            Update();
            // Notes the frame when the list has grown. The total is checked separately against the
            // size of sShots.
            if (sShots.size() != before) frames.push_back(frame);
        }
        const size_t fired = sShots.size();
        EXPECT_EQ(fired, c.shots);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0], 0);  // the press frame
        for (size_t k = 1; k < frames.size(); ++k) ASSERT_EQ(frames[k] - frames[k - 1], c.every) << k;
        for (const Fired& f : sShots) {
            EXPECT_EQ(f.kind, 16);
            EXPECT_EQ(f.backwards, 0);
        }
        for (int f = 0; f < 100; ++f) Update();
        EXPECT_EQ(sShots.size(), fired);  // none once stowing
    }
}

TEST_F(RailGun, WithNobodyInReachItFiresAtTheOwnersSpeedAlongItsAim) {
    struct Case {
        f32 distance;
        s32 target;
    };
    // The reach is a strict limit: 3071 is taken and exactly 3072 is not.
    for (const Case c : {Case{3072, -1}, Case{5000, -1}, Case{3071, 4}}) {
        SCOPED_TRACE(c.distance);
        SetUp();
        ReadyStill();
        Place(4, c.distance, 0, 0);
        // Three different values, so a request that swaps the track fields is caught.
        Racer().tracker.side = -3, Racer().tracker.section[0] = 17, Racer().tracker.section[1] = -2;
        Racer().player = 0;
        Racer().fireRequest = 1;
        Update();
        EXPECT_EQ(At<s32>(H(), 1444), c.target);
        ASSERT_EQ(sShots.size(), 1u);
        // With a target the shot is led towards it, so the speed and direction expected below no
        // longer apply.
        if (c.target >= 0) continue;
        const ShotRequest& q = sShots[0].request;
        EXPECT_EQ(q.speed, 40.0f);
        EXPECT_EQ(q.dir[0], 0.0f);
        EXPECT_EQ(q.dir[1], 0.0f);
        EXPECT_EQ(q.dir[2], 1.0f);
        EXPECT_EQ(q.up[1], 1.0f);
        EXPECT_EQ(q.trackSide, -3);
        EXPECT_EQ(q.trackSection0, 17);
        EXPECT_EQ(q.trackSection1, -2);
        EXPECT_EQ(q.trackDist, s32(kOwnProgress));
        EXPECT_EQ(q.owner, 0);
        // From the muzzle, 110 ahead on its ring.
        EXPECT_EQ(q.pos[0], H().h.pos[0]);
        EXPECT_EQ(q.pos[2], H().h.pos[2] + 110.0f);
    }
}

TEST_F(RailGun, TheTargetIsTheNearestOtherRacerInReachKeptOutsideTheSearchStates) {
    ReadyStill();
    // The owner's own front point is nearer than all of them.
    ASSERT_LT(std::hypot(Racer().frontPoint[0] - H().h.pos[0], Racer().frontPoint[1] - H().h.pos[1],
                         Racer().frontPoint[2] - H().h.pos[2]),
              800.0f);
    Place(2, 900, 0, 0);
    Place(3, 0, 0, 800);
    // Racers 3 and 5 are both 800 away, so the tie must go to the lower number.
    Place(5, 0, 0, -800);  // as near: the first wins
    Update();
    EXPECT_EQ(At<s32>(H(), 1444), 3);
    // With racer 3 passed over, racer 5 at 800 still beats racer 2 at 900.
    D_80170880[3].warpState = 1;  // out of sight
    Update();
    EXPECT_EQ(At<s32>(H(), 1444), 5);
    Racer().fireRequest = 1;
    while (H().state != HOLDER_STOWING) Update();
    // With both moved out of reach and racer 3 still hidden, a new search would find nobody and
    // give -1. Keeping 5 shows that no search runs while stowing.
    Place(5, kFar, 0, 0);
    Place(2, kFar, 0, 0);
    Update();
    EXPECT_EQ(At<s32>(H(), 1444), 5);  // kept after firing
}

TEST_F(RailGun, ATargetLevelWithTheGunsUpPlaneLeavesTheAimAsItIs) {
    ReadyStill();
    f32* aim = &At<f32>(H(), 1384);
    // A unit vector that does not point at the target: the target's direction is about (0.50, 0,
    // 0.87), so any turning over the ten frames would show.
    aim[0] = 0.6f, aim[1] = 0, aim[2] = 0.8f;
    Place(2, 400, -30, 700, 1);  // P = its position + 30 up: level with the gun
    for (int f = 0; f < 10; ++f) Update();
    EXPECT_EQ(At<s32>(H(), 1444), 2);
    EXPECT_NEAR(aim[0], 0.6f, 1e-6f);
    EXPECT_EQ(aim[1], 0.0f);
    EXPECT_NEAR(aim[2], 0.8f, 1e-6f);
}

TEST_F(RailGun, ATargetBehindSwingsTheGunToTheRearOfItsRing) {
    struct Case {
        const char* name;
        f32 dx, dz;
    };
    for (const Case c : {Case{"behind and aside", -300, -1000}, Case{"dead behind", 0, -1000}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        ReadyStill();
        // The target is 10 above the gun because one exactly level with it leaves the aim
        // unturned.
        Place(6, c.dx, 10, c.dz, 0);
        // The aim is smoothed, so it needs several frames to come round from straight ahead.
        for (int f = 0; f < 30; ++f) Update();
        const f32* gun = &At<f32>(H(), 1372);
        const f32* aim = Aim();
        ASSERT_TRUE(Finite(aim, 3));
        EXPECT_LT(gun[2], -100.0f);
        // On the ring's ellipses: 105 and 110 along +832, 50 and 54 across it (n = -x here).
        const f32 along = aim[2], across = -aim[0];
        const f32* muzzle = &At<f32>(H(), 1396);
        EXPECT_NEAR(gun[0], -50.0f * across, 1e-4f);
        EXPECT_NEAR(gun[2], 105.0f * along, 1e-4f);
        EXPECT_NEAR(muzzle[0], -54.0f * across, 1e-4f);
        EXPECT_NEAR(muzzle[2], 110.0f * along, 1e-4f);
        // The direction to the target has z near -0.96 in the first case and near -1 in the
        // second, so -0.9 allows for a swing that is not quite finished.
        EXPECT_LT(aim[2], -0.9f);
        EXPECT_NEAR(std::sqrt(aim[0] * aim[0] + aim[1] * aim[1] + aim[2] * aim[2]), 1.0f, 1e-5f);
    }
}

TEST_F(RailGun, TheLeadIsTakenOnlyWithinCosine034OfTheGunsOutwardDirection) {
    struct Case {
        const char* name;
        f32 vx;
        bool lead;
    };
    // A racer 1,000 ahead; moving aside it is led, moving aside too fast it is not.
    for (const Case c : {Case{"still", 0, true}, Case{"moving aside", 20, true}, Case{"too fast aside", 2000, false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        ReadyStill();
        // Up is 1, so the point aimed at is 30 above the position, and -30 brings it back level
        // with the gun.
        Place(1, 0, -30, 1000, 1);
        D_80170880[1].velocity[0] = c.vx;
        Racer().fireRequest = 1;
        Update();
        ASSERT_EQ(sShots.size(), 1u);
        const ShotRequest& q = sShots[0].request;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ShotDir()[i], q.dir[i]);  // kept for the muzzle's matrix
        const f32 muzzle[3] = {q.pos[0], q.pos[1], q.pos[2]};
        const f32 k = 40.0f;
        const f32 p[3] = {H().h.pos[0], H().h.pos[1], H().h.pos[2] + 1000};
        const f32 dz = p[2] - muzzle[2];
        // The muzzle is 110 ahead, so dz is 890 and t is 890 / 90, about 9.89 ticks. At vx 20 the
        // lead is 198 aside, a cosine of 0.98, and is taken at a speed of 912 / 9.89 - 50, about
        // 42.2. At vx 2000 it is 19778 aside, a cosine of 0.045, and is refused.
        const f32 t = std::fabs(dz) / (50 + k);
        const f32 lead[3] = {c.vx * t, 0, dz};
        const f32 len = std::sqrt(lead[0] * lead[0] + lead[2] * lead[2]);
        if (c.lead) {
            EXPECT_NEAR(q.dir[0], lead[0] / len, 1e-5f);
            EXPECT_NEAR(q.dir[2], lead[2] / len, 1e-5f);
            EXPECT_NEAR(q.speed, len / t - 50, 1e-2f);  // reaches the predicted point in t ticks
        } else {
            EXPECT_EQ(q.dir[0], 0.0f);  // the ring's outward direction: ahead
            EXPECT_EQ(q.dir[2], 1.0f);
        }
    }
}

TEST_F(RailGun, AimsWithNoUsableDirectionLeaveNoNaN) {
    struct Case {
        const char* name;
        f32 vy, vz;  // the racer's vector +832
        f32 aimY, aimZ;  // the smoothed aim before
        bool target;
        f32 dy, dz;  // the target's P from the gun
        f32 wantAimY, wantAimZ;
    };
    // In the first row the result is the old aim (0, 0, 1) plus the wanted (0, 1, 0), made unit
    // length, hence 0.7071 twice. In the dead-behind row that sum would be zero, so the new
    // direction is expected outright. In the other three the aim must stay as it was.
    const Case cases[] = {
        {"aim vector along up", 1, 0, 0, 1, false, 0, 0, 0.70710677f, 0.70710677f},
        {"target straight above", 0, 1, 0, 1, true, 500, 0, 0, 1},
        {"dead behind a gun aimed dead ahead", 0, 1, 0, 1, true, 10, -1000, 0, -1},
        {"target at the muzzle", 0, 1, 0, 1, true, 0, 110, 0, 1},
        {"gun on its ring's axis", 0, 1, 1, 0, true, 0, 1000, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ReadyStill();
        D_80174C14 = 1;
        D_80090EA0[0].mode = 0;
        H().h.flags |= OBJ_ALL_VIEWS;
        Racer().aim[1] = c.vy, Racer().aim[2] = c.vz;
        // Written after ReadyStill, whose settling update could change it. The pointer reaches
        // into the holder, so the checks after Update see the new aim.
        f32* aim = &At<f32>(H(), 1384);
        aim[0] = 0, aim[1] = c.aimY, aim[2] = c.aimZ;
        if (c.target) Place(7, 0, c.dy, c.dz, 0);
        Racer().fireRequest = 1;
        Update();
        ASSERT_EQ(sShots.size(), 1u);
        const ShotRequest& q = sShots[0].request;
        EXPECT_TRUE(Finite(q.dir, 3));
        EXPECT_TRUE(Finite(q.up, 3));
        EXPECT_TRUE(Finite(q.pos, 3));
        EXPECT_TRUE(std::isfinite(q.speed));
        // Six vectors of three floats lie back to back from 1360, 12 bytes each, and end just
        // before the field at 1432.
        EXPECT_TRUE(Finite(&At<f32>(H(), 1360), 18));  // flash, gun, aim, muzzle, shot and its up
        for (int m = 0; m < 3; ++m) EXPECT_TRUE(Finite(H().partMatrices[m], 16)) << m;
        EXPECT_NEAR(aim[1], c.wantAimY, 1e-6f);
        EXPECT_NEAR(aim[2], c.wantAimZ, 1e-6f);
        // A zero direction would pass the finite checks, yet the shot could not go anywhere.
        EXPECT_NE(q.dir[0] * q.dir[0] + q.dir[1] * q.dir[1] + q.dir[2] * q.dir[2], 0.0f);
    }
}

TEST_F(RailGun, ItIsMarkedUsedAtTheEndOfStowingAndThrownAway) {
    ReadyStill();
    EXPECT_EQ(Racer().heldCode, WEAPON_RAIL_GUN);
    Racer().fireRequest = 1;
    Update();
    // Firing alone does not use the weapon up: heldCode keeps it until stowing has finished, and
    // only then does it move to firedCode.
    EXPECT_EQ(Racer().heldCode, WEAPON_RAIL_GUN);
    while (H().state == HOLDER_FIRING) Update();
    ASSERT_EQ(H().state, HOLDER_STOWING);
    EXPECT_EQ(Racer().heldCode, WEAPON_RAIL_GUN);
    int stowing = 0;
    while (H().state == HOLDER_STOWING && stowing < 500) Update(), ++stowing;
    EXPECT_EQ(H().state, HOLDER_DROPPING);
    EXPECT_EQ(Racer().heldCode, WEAPON_NONE);
    EXPECT_EQ(Racer().firedCode, WEAPON_RAIL_GUN);
    EXPECT_EQ(At<f32>(H(), 1432), 0.0f);
}

// ---------------------------------------------------------------------------
// Draws.

constexpr u32 kMainList = 0x280000, kPool = 0x300000;
// Gives each model part its own segment 6 address: slot 15, part 3 is 0x06000F03. Lists keeps the
// low 16 bits, so it shows up as 0xF03, and slot 26 shows up as 0x1A00 onwards.
u32 ModelWord(s32 slot, s32 n) { return 0x06000000u + 0x100u * u32(slot) + u32(n); }

// The commands of one draw: those added to the main list, and those in the holder's own list,
// which includes its end command.
struct Drawn {
    std::vector<zp2test::DlCommand> main, deferred;
};

class BeamDraws : public RailGun {
protected:
    void SetUp() override {
        RailGun::SetUp();
        // Static because the game's table keeps the addresses of these rows after the fixture
        // object is gone.
        static u32 models[32][8];
        for (s32 slot : {15, 26}) {
            for (s32 n = 0; n < 8; ++n) models[slot][n] = ModelWord(slot, n);
            D_8017CA50[slot] = GameWord(models[slot]);
        }
        D_801747D0[64] = 0x0A640000;
        D_801747D0[65] = 0x0A650000;
        std::memset(&camera_, 0, sizeof camera_);
        D_80174C14 = 1;
        D_80090EA0[0].mode = 0;
    }
    Drawn Draw(void (*draw)(u32, u32, s32)) {
        // The list and pool positions go back to their start on each call, so a second draw in one
        // test does not include the first one's commands.
        D_80173CC0 = TestWord(kMainList);
        D_8017C7F0 = TestWord(kPool);
        D_8017C118 = 0;
        D_80178690 = TestWord(kData);
        draw(GameWord(&camera_), holder_, 0);
        Drawn d;
        d.main = zp2test::AppendedCommands(TestWord(kMainList));
        // Walks the holder's list in 8-byte commands up to and including the end command, so an
        // empty list has size 1. The limit of 512 stops the walk if no end command turns up.
        for (u32 at = H().h.displayList, n = 0; n < 512; ++n, at += 8) {
            const zp2test::DlCommand c{GameLoad32(at), GameLoad32(at + 4)};
            d.deferred.push_back(c);
            if (c.w0 == 0xDF000000u) break;
        }
        return d;
    }
    // Picks out calls to display lists in segment 6, the model parts, and passes over calls to
    // set-up lists elsewhere.
    static std::vector<u32> Lists(const std::vector<zp2test::DlCommand>& l) {
        std::vector<u32> out;
        for (const auto& c : l)
            if (c.w0 == 0xDE000000u && c.w1 >> 24 == 0x06) out.push_back(c.w1 & 0xFFFF);
        return out;
    }
    ViewRecord camera_;
};

TEST_F(BeamDraws, TheIonSidecannonsBeamsShowOnlyWhileFiringInTwoColouredScrolledPasses) {
    Ready(WEAPON_ION_SIDECANNON);
    H().h.flags |= OBJ_ALL_VIEWS;
    Update();
    Drawn d = Draw(func_80121D90);
    EXPECT_EQ(Lists(d.main), (std::vector<u32>{0xF00, 0xF01, 0xF03, 0xF02, 0xF04}));
    EXPECT_TRUE(Lists(d.deferred).empty());
    size_t glows = 0;
    for (const auto& c : d.deferred) glows += c.w0 == 0xFA000000u && c.w1 == 0x00FFFFFFu;
    EXPECT_EQ(glows, 4u);
    ASSERT_GE(d.deferred.size(), 2u);
    EXPECT_EQ(d.deferred[0], (zp2test::DlCommand{0xDE000000u, GameWord(D_80093A98)}));  // the glows' set-up
    EXPECT_EQ(d.deferred[1], (zp2test::DlCommand{0xDE000000u, GameWord(D_8015BC00)}));

    Racer().fireRequest = 1;
    Update();
    // Four scroll values in two S and T pairs, one pair for each pass.
    const s32* scroll = &At<s32>(H(), 1444);
    const s32 before[4] = {scroll[0], scroll[1], scroll[2], scroll[3]};  // as the holder's memory left them
    Update();
    EXPECT_EQ(scroll[0] - before[0], -6);
    EXPECT_EQ(scroll[1] - before[1], -8);
    EXPECT_EQ(scroll[2] - before[2], 4);
    EXPECT_EQ(scroll[3] - before[3], -10);
    Racer().wreckCount = 51;  // the fade's scale 0.8 of alpha 204
    d = Draw(func_80121D90);
    // Each beam's list is called twice, once for each coloured pass.
    EXPECT_EQ(Lists(d.deferred), (std::vector<u32>{0xF05, 0xF05, 0xF06, 0xF06}));
    std::vector<u32> images, modes;
    for (const auto& c : d.deferred) {
        if (c.w0 >> 24 == 0xFD) images.push_back(c.w1);
        if (c.w0 == 0xE200001Cu) modes.push_back(c.w1);
    }
    EXPECT_EQ(images, (std::vector<u32>{0x0A640000, 0x0A650000}));
    EXPECT_EQ(modes, std::vector<u32>{0xC84049D8u});  // translucent
    // Each beam: S(w, w, 1) and its offset on its barrel; w is 1 by now.
    const WeaponHolder& h = H();
    const f32 left[3] = {-5.147585f, 17.614807f, 0.000571f};
    for (int i = 0; i < 3; ++i) {
        // The offset is a row vector taken through the barrel's matrix: x, y and z scale the first
        // three rows, and the fourth row adds the position.
        const f32 want = left[0] * h.partMatrices[2][i] + left[1] * h.partMatrices[2][4 + i] +
                         left[2] * h.partMatrices[2][8 + i] + h.partMatrices[2][12 + i];
        EXPECT_NEAR(h.partMatrices[5][12 + i], want, 1e-3f) << i;
        EXPECT_NEAR(h.partMatrices[5][4 + i], h.partMatrices[2][4 + i] * At<f32>(H(), 1440), 1e-5f) << i;
    }
    std::vector<u32> colours, origins;
    for (const auto& c : d.deferred) {
        // Leaves out the glows' colour, 0x00FFFF in its upper bytes, so just the beams' colours
        // remain.
        if (c.w0 == 0xFA000000u && (c.w1 >> 8) != 0x00FFFF) colours.push_back(c.w1);
        if (c.w0 >> 24 == 0xF2 && (c.w1 >> 24) == 0) origins.push_back(c.w0 & 0xFFFFFF);
    }
    // Follows the game's two cuts to whole numbers: 255 * 0.8 gives 204, and 204 * 0.8 gives
    // 163.2, cut to 163 or 0xA3.
    const u32 a = u32(s32(f32(s32(255 * 0.8f)) * 0.8f)) & 0xFF;
    EXPECT_EQ(colours, (std::vector<u32>{0xFF000000u | a, 0xFF800000u | a, 0xFF000000u | a, 0xFF800000u | a}));
    // Packs S and T as two 12-bit fields. The mask wraps negative scrolls, so -6 becomes 0xFFA.
    auto origin = [](s32 s, s32 t) { return (u32(s) & 0xFFF) << 12 | (u32(t) & 0xFFF); };
    // The right beam runs its S scrolls the other way.
    EXPECT_EQ(origins, (std::vector<u32>{origin(scroll[0], scroll[1]), origin(scroll[2], scroll[3]),
                                         origin(-scroll[0], scroll[1]), origin(-scroll[2], scroll[3])}));
}

TEST_F(BeamDraws, TheRailGunCullsByTheMirrorWordAndFlashesGreenWhileFiring) {
    for (const s32 mirrored : {0, 1}) {
        SCOPED_TRACE(mirrored);
        SetUp();
        ReadyStill();
        H().h.flags |= OBJ_ALL_VIEWS;
        // Set after SetUp, which clears the camera record.
        camera_.altSetup = mirrored;
        Update();
        Drawn d = Draw(func_80124B7C);
        EXPECT_EQ(Lists(d.main), (std::vector<u32>{0x1A00, 0x1A01, 0x1A02}));
        std::vector<u32> geometry;
        // This command clears both cull bits, 0x200 for front and 0x400 for back, and then sets
        // those in its second word. The gun first turns culling off, then culls one side, and a
        // mirrored view needs the opposite side because mirroring reverses the winding of the
        // triangles.
        for (const auto& c : d.main)
            if (c.w0 == 0xD9FFF9FFu) geometry.push_back(c.w1);
        EXPECT_EQ(geometry, (std::vector<u32>{0, mirrored == 0 ? 0x200u : 0x400u}));
        // The single command is the end of the list.
        EXPECT_EQ(d.deferred.size(), 1u);  // no flash before firing
        Racer().fireRequest = 1;
        Update();
        d = Draw(func_80124B7C);
        size_t flashes = 0;
        for (const auto& c : d.deferred) flashes += c.w0 == 0xFA000000u && c.w1 == 0x00FF00FFu;
        EXPECT_EQ(flashes, 1u);
    }
}

}  // namespace
