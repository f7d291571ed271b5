// The racer update on the race kit's ring: the start hold and release,
// culling, gravity, steering input, bumps and slipstream, the body ray, air
// drag, contact memory, nitro, speed effect and warp resets; the driving
// forces and nitro rules on a record; and the body step.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/race/bike_physics.h"
#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

ZP2_FAKE(void, func_80097F10, (u32 view, s32 snap), (view, snap))
ZP2_FAKE(void, func_8012A290, (u32 racer, s32 colour, f32 intensity, f32 hold), (racer, colour, intensity, hold))
ZP2_FAKE(void, func_801114B0, (u32 racer, s32 code), (racer, code))
ZP2_FAKE(void, func_800F2958, (u32 racer, u32 pad, u32 previous, u32 map), (racer, pad, previous, map))
ZP2_FAKE(void, func_800F30A8, (u32 racer), (racer))
ZP2_FAKE(void, func_800F36D8, (f32 slip, u32 racer), (slip, racer))
ZP2_FAKE(void, func_800F2C30, (u32 face, u32 group, u32 point), (face, group, point))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_800FE714, (u32 racer, u32 direction, f32 force), (racer, direction, force))
ZP2_FAKE(void, func_80127154, (u32 racer), (racer))
ZP2_FAKE(s32, func_800AEDFC, (u32 racer), (racer))
ZP2_FAKE(void, func_801415E0, (u32 a, s32 n, s32 n2, u32 p, u32 c, s32 f, s32 s), (a, n, n2, p, c, f, s))
ZP2_FAKE(void, func_8014B768, (u32 a, s32 n, s32 n2, u32 p, u32 c, s32 f, s32 s), (a, n, n2, p, c, f, s))
// Test records are in host order already.
extern "C" void* __wrap_zp2_stray_view(void* address, uint32_t) { return address; }

// An animated block that moves 5 along x a tick.
extern "C" void func_8013B354(u32 /*data*/, u32 worldToLocal, u32 /*localToWorld*/, u32 /*rotation*/, s32 t) {
    f32* m = GamePtr<f32>(worldToLocal);
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    m[12] = -5.0f * f32(t);
}

namespace {

using namespace bike;
using racekit::Ring;
using zp2test::ChildChecks;

#define CHECK_NEAR CHILD_CHECK_NEAR

float FloatOf(uint64_t arg) { return std::bit_cast<float>(uint32_t(arg)); }

constexpr s32 kFrame = 1000;

struct Options {
    s32 racers = 2, humans = 1;
    u32 cheats = 0;
};

Ring Start(const Options& o = {}) {
    racekit::ResetFakes();
    Ring ring = racekit::BuildRing();
    racekit::RaceOptions ro;
    ro.racers = o.racers;
    ro.humans = o.humans;
    ro.cheats = o.cheats;
    racekit::SetUpRace(ro);
    D_8017C958 = 0;
    D_80173BC8 = 0;
    D_8017C888 = 0;
    D_80091E74 = kFrame;
    D_80091E7C = kFrame;
    D_80091E78 = 0;
    D_80091E58 = 3;
    D_80093350 = 0;
    D_8017C950 = 0;
    D_80170874 = 40;
    D_80092808 = 256;
    D_80182EA8.raceFactor = 1.0f;
    for (f32& g : D_8014D694) g = 1.0f;
    for (f32& t : D_8014D6D4) t = 1.0f;
    std::memset(D_80090EA0, 0, sizeof D_80090EA0);
    zp2test::ClearWatchedCalls();
    soundwatch::ClearPosts();
    return ring;
}

void ClearHit(CollisionHit& h) {
    std::memset(&h, 0, sizeof h);
    h.kind = -1;
    h.polygon = -1;
}

// The test bike: steering curve b 10, c 30, limit 100, gears 40, 20, 20.
void TestBike(RacerState& r, float mass = 1.0f) {
    f32* h = GamePtr<f32>(r.bikeData);
    h[0] = 1.0f, h[1] = 0.02f, h[2] = 10.0f, h[3] = 30.0f, h[4] = 100.0f, h[5] = 0.3f;
    h[9] = mass, h[10] = 40.0f, h[11] = 20.0f, h[12] = 20.0f;
}

RacerState& Bike(const Ring& ring, int n, int section = 2, float lateral = 0.0f, s32 state = -1) {
    if (state < 0) state = n < D_80173C28 ? kRacerHuman : kRacerComputer;
    RacerState& r = racekit::PlaceRacer(ring, n, section, lateral, state);
    TestBike(r);
    for (CollisionHit* h : {&r.frontHit, &r.rearHit, &r.frontHitMemo, &r.rearHitMemo}) ClearHit(*h);
    r.started = 1;
    return r;
}

u32 PadOf(int n) { return n < D_80173C28 ? GameWord(&D_8017CA08[n]) : GameWord(&D_80173BD0[n]); }
u32 MapOf(int n) { return n < D_80173C28 ? GameWord(&D_80091EA0[n]) : GameWord(&D_80091F50); }

void Update(int n, u16 buttons = 0, s8 x = 0, s8 y = 0, s32 full = 1, u32 previous = 0) {
    OSContPad& pad = *GamePtr<OSContPad>(PadOf(n));
    pad.button = buttons;
    pad.stick_x = x;
    pad.stick_y = y;
    func_800F3F74(PadOf(n), n, n, previous, MapOf(n), full, D_80170874);
}

u16 B(ButtonControl c) { return racekit::ButtonOf(c); }

bool Finite(const RacerState& r) {
    const f32* f = reinterpret_cast<const f32*>(&r);
    for (size_t i = 0; i < 16; ++i)  // the points and the up vector
        if (!std::isfinite(f[i == 3 ? 15 : i])) return false;
    for (const f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2, r.lean, r.forward, r.side, r.gravity,
                         r.velocity, r.velocity2, r.heading, r.aim})
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(v[i])) return false;
    return std::isfinite(r.boost) && std::isfinite(r.rev) && std::isfinite(r.speedEffect);
}

std::vector<zp2test::WatchedCall> Calls(const char* name) { return zp2test::WatchedCalls(name); }

// ---------------------------------------------------------------------------
// The start hold and its release.

TEST(RacerUpdateStart, RevsRiseWhileAccelerateIsHeldAndFallWhenReleased) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        D_80173BC8 = 1;
        racer.rev = 0.0f;
        const Vec3 front = Load(racer.frontPoint);
        for (int i = 1; i <= 54; ++i) Update(0, B(kControlAccelerate));
        CHECK_NEAR(check, racer.rev, 108.0f, 1e-4f);
        Update(0, B(kControlAccelerate));
        CHECK_NEAR(check, racer.rev, 108.2f, 1e-4f);
        for (int i = 0; i < 200; ++i) Update(0, B(kControlAccelerate));
        CHILD_CHECK(check, racer.rev <= 110.0f);
        CHECK_NEAR(check, racer.rev, 110.0f, 1e-3f);
        // Nothing moves in the hold.
        CHILD_CHECK_EQ(check, Length(Load(racer.frontPoint) - front) == 0.0f, true);
        CHILD_CHECK_EQ(check, IsZero(Load(racer.frontVel)), true);

        racer.rev = 3.5f;
        for (float want : {2.5f, 1.5f, 0.5f, 0.45f}) {
            Update(0);
            CHECK_NEAR(check, racer.rev, want, 1e-5f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateStart, OnlyBrakeAndCameraButtonsPassTheHoldAndTheMainGunSkipsTheFlyIn) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        D_80173BC8 = 1;
        const u16 all = 0xFFFF;
        D_80091E74 = 419;
        Update(0, all, 60, 60);
        const auto calls = Calls("func_800F2958");
        CHILD_CHECK_EQ(check, calls.size(), 1u);
        if (!calls.empty()) {
            const OSContPad& pad = *GamePtr<OSContPad>(u32(calls[0].args[1]));
            const u16 passed = B(kControlBrake) | B(kControlRearView) | B(kControlLookBack) | B(kControlZoomOut) |
                               B(kControlZoomIn);
            CHILD_CHECK_EQ(check, pad.button, passed);
            CHILD_CHECK_EQ(check, pad.stick_x, 0);
            CHILD_CHECK_EQ(check, pad.stick_y, 0);
        }
        CHILD_CHECK_EQ(check, D_8017C888, 4);
        CHILD_CHECK_EQ(check, racer.boost, 0.0f);
        CHILD_CHECK_EQ(check, racer.nitroCount, 3);
        D_8017C888 = 0;
        D_80091E74 = 420;
        Update(0, B(kControlMainGun));
        CHILD_CHECK_EQ(check, D_8017C888, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateStart, TheReleaseGivesAStartBoostBelowRevs100) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (float revs : {60.0f, 100.0f}) {
            check.Case(revs == 60.0f ? "revs 60" : "revs 100");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            racer.started = 0;
            racer.rev = revs;
            const Vec3 forward = Load(racer.forward);
            // The boost is the wheel velocities the update starts from.
            racekit::Fakes().downStrength = 0.0f;
            Update(0);
            CHILD_CHECK_EQ(check, racer.started, 1);
            const Vec3 moved = Load(racer.velocity);
            CHECK_NEAR(check, Dot(moved, forward), revs < 100.0f ? 20.0f : 0.0f, 0.05f);
        }
        // A computer racer's revs come from the seeded generator: 50 to 119.
        check.Case("computer");
        int boosts = 0;
        for (int seed = 0; seed < 16; ++seed) {
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& racer = Bike(ring, 1);
            racer.started = 0;
            racer.rev = 0.0f;
            const u16 a = u16(0x1111 * (seed + 1)), b = u16(0x2345 + 77 * seed);
            D_80091F7C = a, D_80091F7E = b;
            const float revs = float(50 + func_80058940(70));
            CHILD_CHECK(check, revs >= 50.0f && revs <= 119.0f);
            D_80091F7C = a, D_80091F7E = b;
            const Vec3 forward = Load(racer.forward);
            Update(1);
            CHECK_NEAR(check, Dot(Load(racer.velocity), forward), revs < 100.0f ? revs / 3.0f : 0.0f, 0.05f);
            boosts += revs < 100.0f ? 1 : 0;
        }
        CHILD_CHECK(check, boosts > 0 && boosts < 16);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Culling, gravity and steering input.

TEST(RacerUpdateCulling, AViewlessComputerFarFromTheCameraWaitsForItsNextStep) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 1);
        D_8017C950 = 1;
        ViewRecord& v = D_80090EA0[0];
        const Vec3 at = Load(racer.position);
        Store(v.pos, at - Load(racer.forward) * 900.0f);
        Store(v.forward, Load(racer.forward));
        for (s32 want : {1, 2, 3}) {
            Update(1, 0, 0, 0, 0);
            CHILD_CHECK_EQ(check, racer.pendingTicks, want);
        }
        CHILD_CHECK_EQ(check, Length(Load(racer.position) - at) == 0.0f, true);
        // The full frame's step covers the skipped ticks: four ticks of gravity.
        Update(1, 0, 0, 0, 1);
        CHILD_CHECK_EQ(check, racer.pendingTicks, 0);
        CHECK_NEAR(check, Length(Load(racer.frontPoint2) - Load(racer.frontPoint)), 0.0f, 1e-4f);

        // Within 800 in front it steps; within 800 behind it waits.
        Store(v.pos, Load(racer.position) - Load(racer.forward) * 700.0f);
        Update(1, 0, 0, 0, 0);
        CHILD_CHECK_EQ(check, racer.pendingTicks, 0);
        Store(v.pos, Load(racer.position) + Load(racer.forward) * 700.0f);
        Update(1, 0, 0, 0, 0);
        CHILD_CHECK_EQ(check, racer.pendingTicks, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateGravity, ThePullFollowsTheFrontSpeedUpToTheRoutesOwn) {
    struct Case {
        float down, speed, want;
    };
    static const Case kCases[] = {{1.0f, 10.0f, 0.7f}, {1.0f, 35.0f, 0.85f}, {1.0f, 50.0f, 1.0f},
                                  {1.0f, 60.0f, 1.0f}, {0.5f, 10.0f, 0.5f},  {0.5f, 60.0f, 0.5f}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case("down " + std::to_string(c.down) + " speed " + std::to_string(c.speed));
            const Ring ring = Start();
            racekit::Fakes().downStrength = c.down;
            RacerState& racer = Bike(ring, 0);
            Store(racer.frontVel, Load(racer.forward) * c.speed);
            Update(0);
            CHECK_NEAR(check, Length(Load(racer.gravity)), c.want, 1e-5f);
            CHECK_NEAR(check, racer.gravity[1], -c.want, 1e-5f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The heading's turn in one update at front speed 40 (turn 0.69767) shows the steer.
TEST(RacerUpdateSteering, AHumanStickIsCurvedAComputersIsNot) {
    struct Case {
        const char* name;
        int racer;
        float steer;
    };
    static const Case kCases[] = {{"human", 0, 0.3125f}, {"computer", 1, 0.5f}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        float angles[2] = {};
        for (int i = 0; i < 2; ++i) {
            const Case& c = kCases[i];
            check.Case(c.name);
            const Ring ring = Start();
            RacerState& racer = Bike(ring, c.racer);
            const Vec3 f = Normalised(Load(racer.frontPoint) - Load(racer.rearPoint), {});
            const Vec3 side = Normalised(Cross(f, {0, 1, 0}), {});
            for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, f * 40.0f);
            Update(c.racer, 0, 35);
            const Vec3 fwd = Load(racer.forward);
            angles[i] = std::atan2(Dot(fwd, side), Dot(fwd, f));
            // The front speed at the turn is 40 and a little.
            CHECK_NEAR(check, angles[i], 2.0f * SteeringTurn(GamePtr<f32>(racer.bikeData), 40.0f) * c.steer,
                       0.01f * angles[i]);
        }
        CHECK_NEAR(check, angles[0] / angles[1], 0.3125f / 0.5f, 1e-4f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Bumps and slipstream: racer 0 updates, racer 1 stands 70 ahead of it.

struct BumpCase {
    const char* name;
    float ownMass, otherMass;
    float closing;  // racer 0's front speed toward racer 1
    bool ownShield, otherShield;
    float ownShare, otherShare;  // of the closing motion taken
    s32 ownShake, otherShake;
    int impacts;
};

TEST(RacerUpdateBumps, TouchingRacersShareTheClosingMotionByMass) {
    static const BumpCase kCases[] = {
        {"equal masses", 1, 1, 10, false, false, 1.0f, 1.0f, 20, 20, 2},
        {"three to one", 3, 1, 10, false, false, 0.5f, 1.5f, 10, 30, 2},
        {"separating", 1, 1, -10, false, false, 0.0f, 0.0f, 0, 0, 0},
        {"own shield", 1, 1, 10, true, false, 0.0f, 1.0f, 20, 20, 1},
        {"other's shield", 1, 1, 10, false, true, 1.0f, 0.0f, 20, 20, 1},
        {"no mass", 0, 0, 10, false, false, 1.0f, 1.0f, 20, 20, 2},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        static WeaponHolder holders[2];
        for (const BumpCase& c : kCases) {
            check.Case(c.name);
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& a = Bike(ring, 0);
            RacerState& b = Bike(ring, 1);
            TestBike(a, c.ownMass);
            TestBike(b, c.otherMass);
            a.bodyLength = b.bodyLength = 100.0f;
            const Vec3 f = Load(a.forward);
            Store(b.position, Load(a.position) + f * 70.0f);
            Store(a.frontVel, f * c.closing);
            for (f32* v : {b.frontVel, b.rearVel, b.frontVel2, b.rearVel2}) Store(v, {});
            a.hitShake = b.hitShake = 0;
            for (int i = 0; i < 2; ++i) {
                RacerState& s = i == 0 ? a : b;
                const bool shield = i == 0 ? c.ownShield : c.otherShield;
                s.heldCode = shield ? 14 : 60;
                holders[i].shield.step = 2;
                s.holder = GameWord(&holders[i]);
            }
            Update(0);
            CHILD_CHECK_EQ(check, a.bumped, 1);
            CHILD_CHECK_EQ(check, b.bumped, 1);
            for (const f32* v : {b.frontVel, b.rearVel, b.frontVel2, b.rearVel2})
                CHECK_NEAR(check, Dot(Load(v), f), c.closing > 0 ? c.otherShare * c.closing : 0.0f, 1e-4f);
            CHILD_CHECK_EQ(check, a.hitShake, c.ownShake);
            CHILD_CHECK_EQ(check, b.hitShake, c.otherShake);
            const auto impacts = Calls("func_800FE714");
            CHILD_CHECK_EQ(check, impacts.size(), size_t(c.impacts));
            for (const auto& call : impacts) CHILD_CHECK_EQ(check, FloatOf(call.args[2]), 0.0f);
            const auto sounds = Calls("func_8005E04C");
            CHILD_CHECK_EQ(check, sounds.size(), c.closing > 0 ? 1u : 0u);
            if (!sounds.empty()) {
                CHILD_CHECK_EQ(check, sounds[0].args[0], GameWord(&a));
                CHILD_CHECK_EQ(check, sounds[0].args[1], 29u);
                CHILD_CHECK_EQ(check, s32(sounds[0].args[2]), 40960);
                CHILD_CHECK_EQ(check, FloatOf(sounds[0].args[3]), 1.0f);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateBumps, TheBumpSoundWaitsFifteenFramesAndTheShieldNeedsItsHolder) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        racekit::Fakes().downStrength = 0.0f;
        RacerState& a = Bike(ring, 0);
        RacerState& b = Bike(ring, 1);
        a.bodyLength = b.bodyLength = 100.0f;
        const Vec3 f = Load(a.forward);
        int sounds = 0;
        for (int frame = 0; frame <= 16; ++frame) {
            D_80091E74 = kFrame + frame;
            Store(b.position, Load(a.position) + f * 70.0f);
            Store(a.frontVel, f * 10.0f);
            Store(b.frontVel, {});
            Update(0);
            sounds = int(Calls("func_8005E04C").size());
        }
        CHILD_CHECK_EQ(check, sounds, 2);  // frames 0 and 16
        // Power Shield held with no holder: no shield, the push is taken.
        zp2test::ClearWatchedCalls();
        a.heldCode = 14;
        a.holder = 0;
        Store(b.frontVel, {});
        Store(b.position, Load(a.position) + f * 70.0f);
        Store(a.frontVel, f * 10.0f);
        Update(0);
        CHILD_CHECK_EQ(check, Calls("func_800FE714").size(), 2u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateBumps, SlipstreamComesOnlyFromHigherIndicesAndNotFromOnePoint) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // Racer 1 (a computer) 100 ahead of racer 0, moving away at 60 degrees:
        // c = -0.5 at distance 100 adds 0.15 to the thrust.
        const Ring ring = Start();
        RacerState& a = Bike(ring, 0);
        RacerState& b = Bike(ring, 1);
        const Vec3 f = Load(a.forward), side = Load(a.side);
        Store(b.position, Load(a.position) + f * 100.0f);
        Store(b.velocity, f * 0.5f + side * 0.8660254f);
        Store(a.frontVel, {});
        Store(a.rearVel, {});
        Update(0, B(kControlAccelerate));
        const float with = Dot(Load(a.frontVel), Load(a.forward));
        // Without the slipstream.
        const Ring again = Start();
        RacerState& c = Bike(again, 0);
        RacerState& d = Bike(again, 1);
        Store(d.position, Load(c.position) + f * 100.0f);
        Store(d.velocity, {});
        Store(c.frontVel, {});
        Store(c.rearVel, {});
        Update(0, B(kControlAccelerate));
        const float without = Dot(Load(c.frontVel), Load(c.forward));
        CHILD_CHECK(check, without > 0.0f);
        CHECK_NEAR(check, with / without, 1.15f, 1e-4f);
        // Racer 1 behind racer 0 gets nothing from racer 0.
        const Ring third = Start();
        RacerState& e = Bike(third, 0);
        RacerState& g = Bike(third, 1);
        Store(g.position, Load(e.position) - f * 100.0f);
        Store(e.velocity, f * 1.0f);
        Store(g.frontVel, {});
        Store(g.rearVel, {});
        Update(1, B(kControlAccelerate));
        const float behind = Dot(Load(g.frontVel), Load(g.forward));
        CHECK_NEAR(check, behind, without, 1e-4f);
        // On one point: bumped, no push, nothing not finite.
        const Ring fourth = Start();
        RacerState& p = Bike(fourth, 0);
        RacerState& q = Bike(fourth, 1);
        Store(q.position, Load(p.position));
        Store(q.frontVel, {});
        Update(0);
        CHILD_CHECK_EQ(check, p.bumped, 1);
        CHILD_CHECK(check, IsZero(Load(q.frontVel)));
        CHILD_CHECK(check, Calls("func_800FE714").empty());
        CHILD_CHECK(check, Finite(p) && Finite(q));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
