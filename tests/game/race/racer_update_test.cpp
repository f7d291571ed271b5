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

// Runs single racer updates on a small ring track and checks the racer record, the recorded calls
// and the sounds that come out. Start rebuilds the race and its globals, Bike places a racer, and
// Update writes that racer's pad and runs func_800F3F74, in that order. The fakes and wrappers
// record what the checks count, and gRayBlocked, gRayPush and gFace replace collision answers.
// OnGround and Sprung instead prepare a record by hand for the driving forces and the body step.
// Each test runs inside RunGameThread and returns its failures as the exit code, which must be
// zero.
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

// The body ray answers the test's push while one is set.
Vec3 gRayPush;
// While false the real ray answers and gRayPush is ignored. Start does not reset this flag, so a
// test that sets it must clear it before relying on the real ray again.
bool gRayBlocked = false;
// The linker's wrap option sends calls of the plain name to the __wrap_ function and binds the
// __real_ name to the game's own routine, so the wrapper can watch a call and still pass it on.
extern "C" s32 __real_func_800FD824(u32 from, u32 to, u32 push);
// Records the call before choosing an answer, so a test can count casts whether or not the ray is
// blocked. A blocked ray writes gRayPush through the game address in push and returns 1.
extern "C" s32 __wrap_func_800FD824(u32 from, u32 to, u32 push) {
    zp2test::RecordCall("func_800FD824", zp2test::CallArgs(from, to, push));
    if (!gRayBlocked) return __real_func_800FD824(from, to, push);
    f32* p = GamePtr<f32>(push);
    p[0] = gRayPush.x, p[1] = gRayPush.y, p[2] = gRayPush.z;
    return 1;
}

// The sweeps as the update calls them; the full one can report a face.
u32 gFace = 0;
extern "C" void __real_func_800FDA98(u32 from, u32 to, s32 radius, u32 hit);
extern "C" s32 __real_func_800FDBFC(u32 from, u32 to, s32 radius, u32 hit);
// Runs the real sweep first and only then overwrites the two face fields, so the contact kind,
// normal and push in the hit stay those of the real road.
extern "C" void __wrap_func_800FDA98(u32 from, u32 to, s32 radius, u32 hit) {
    zp2test::RecordCall("func_800FDA98", zp2test::CallArgs(from, to, radius, hit));
    __real_func_800FDA98(from, to, radius, hit);
    // Zero means no face is reported and the hit is left as the real sweep wrote it. The group is
    // the face plus 0x100, a distinct value, so a check can tell the two arguments apart.
    if (gFace != 0) {
        GamePtr<CollisionHit>(hit)->face = gFace;
        GamePtr<CollisionHit>(hit)->faceGroup = gFace + 0x100;
    }
}
// Changes nothing in the result. It is wrapped only so that the calls of this cached sweep can be
// counted apart from those of the full one.
extern "C" s32 __wrap_func_800FDBFC(u32 from, u32 to, s32 radius, u32 hit) {
    zp2test::RecordCall("func_800FDBFC", zp2test::CallArgs(from, to, radius, hit));
    return __real_func_800FDBFC(from, to, radius, hit);
}

// An animated block that moves 5 along x a tick.
extern "C" void func_8013B354(u32 /*data*/, u32 worldToLocal, u32 /*localToWorld*/, u32 /*rotation*/, s32 t) {
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so the loop writes the identity
    // and the next statement adds the translation.
    f32* m = GamePtr<f32>(worldToLocal);
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // The sign is negative because this matrix takes world points into the block's space. At t = 2
    // the block stands at x = 10, so a world point loses 10 to become local.
    m[12] = -5.0f * f32(t);
}

namespace {

using namespace bike;
using racekit::Ring;
using zp2test::ChildChecks;

#define CHECK_NEAR CHILD_CHECK_NEAR

// Recorded arguments are 64-bit words. A float sits in the low 32 bits as its bit pattern, so it
// is reinterpreted and not converted: 0x3F800000 reads as 1.0, where a numeric conversion would
// give about a thousand million.
float FloatOf(uint64_t arg) { return std::bit_cast<float>(uint32_t(arg)); }

// The frame number Start puts back before each run. Tests that depend on the frame, such as those
// on the body ray or the fly-in, store their own in D_80091E74 after calling Start.
constexpr s32 kFrame = 1000;

// The defaults give one human and one computer. Many tests rely on that split by using racer 0 as
// the human and racer 1 as the computer.
struct Options {
    s32 racers = 2, humans = 1;
    u32 cheats = 0;
};

// Builds a fresh race and puts the globals the update reads into a known state, so one test body
// can call it once per case. It leaves gRayBlocked, gRayPush and gFace alone. Bike must follow it,
// because placement needs the ring and the human count.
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
    // Update passes this value on as the last argument of every call it makes.
    D_80170874 = 40;
    D_80092808 = 256;
    // A race factor of 1 and tables of 1.0 are neutral multipliers, so the numbers a test expects
    // come from the test bike's data alone. A test that wants another value writes it after Start.
    D_80182EA8.raceFactor = 1.0f;
    for (f32& g : D_8014D694) g = 1.0f;
    for (f32& t : D_8014D6D4) t = 1.0f;
    std::memset(D_80090EA0, 0, sizeof D_80090EA0);
    // Clearing comes last so that calls and sounds made while the race was being built are not
    // counted as the update's own.
    zp2test::ClearWatchedCalls();
    soundwatch::ClearPosts();
    return ring;
}

// Makes a hit that means no contact. Zeroing alone is not enough, since kind 0 is the plain road
// and would read as a wheel on the ground; the two -1 values must therefore come after the memset.
void ClearHit(CollisionHit& h) {
    std::memset(&h, 0, sizeof h);
    h.kind = -1;
    h.polygon = -1;
}

// The test bike: steering curve b 10, c 30, limit 100, gears 40, 20, 20.
void TestBike(RacerState& r, float mass = 1.0f) {
    // Fills only the entries the checks depend on; 6 to 8 keep what they held. Entry 0 scales the
    // thrust, 1 the drag, 5 the sideways grip and 9 is the mass used when racers bump. The
    // expected values in the force tests are computed from these numbers.
    f32* h = GamePtr<f32>(r.bikeData);
    h[0] = 1.0f, h[1] = 0.02f, h[2] = 10.0f, h[3] = 30.0f, h[4] = 100.0f, h[5] = 0.3f;
    h[9] = mass, h[10] = 40.0f, h[11] = 20.0f, h[12] = 20.0f;
}

// Places racer n ready to drive: test handling, no magnet, no remembered contacts and the start
// already behind it. A negative state picks human or computer from the index, so callers name a
// state only to override that.
RacerState& Bike(const Ring& ring, int n, int section = 2, float lateral = 0.0f, s32 state = -1) {
    if (state < 0) state = n < D_80173C28 ? kRacerHuman : kRacerComputer;
    RacerState& r = racekit::PlaceRacer(ring, n, section, lateral, state);
    TestBike(r);
    r.inMagnet = 0;
    // The memos are cleared along with the live hits, because a remembered contact can stand in
    // for a missing one and would make a racer in the air count as touching the ground.
    for (CollisionHit* h : {&r.frontHit, &r.rearHit, &r.frontHitMemo, &r.rearHitMemo}) ClearHit(*h);
    // With started at 0 the first update would carry out the start release and replace the wheel
    // velocities a test has just stored.
    r.started = 1;
    return r;
}

// Humans read a controller pad and computers one from a separate array, both indexed by the racer
// number. Update writes and passes the same pad, so the choice has to agree with the race's human
// count.
u32 PadOf(int n) { return n < D_80173C28 ? GameWord(&D_8017CA08[n]) : GameWord(&D_80173BD0[n]); }
// Humans each have their own button map, while all computers share the single one at D_80091F50.
u32 MapOf(int n) { return n < D_80173C28 ? GameWord(&D_80091EA0[n]) : GameWord(&D_80091F50); }

// Runs one update of racer n with the given input. Passing 0 for full makes a partial frame, in
// which a computer out of sight may skip its step. The previous buttons tell a new press from a
// held one, so with the default of 0 each pressed button is new.
void Update(int n, u16 buttons = 0, s8 x = 0, s8 y = 0, s32 full = 1, u32 previous = 0) {
    OSContPad& pad = *GamePtr<OSContPad>(PadOf(n));
    pad.button = buttons;
    pad.stick_x = x;
    pad.stick_y = y;
    func_800F3F74(PadOf(n), n, n, previous, MapOf(n), full, D_80170874);
}

u16 B(ButtonControl c) { return racekit::ButtonOf(c); }

// Tells whether the motion state holds no NaN or infinity. The degenerate cases use it because a
// single division by zero would spread from one vector to the others within a few updates.
bool Finite(const RacerState& r) {
    const f32* f = reinterpret_cast<const f32*>(&r);
    // Reads the start of the record as plain floats. Word 3 is left out by testing word 15 in its
    // place, so the loop needs no gap and 15 is merely tested twice.
    for (size_t i = 0; i < 16; ++i)  // the points and the up vector
        if (!std::isfinite(f[i == 3 ? 15 : i])) return false;
    for (const f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2, r.lean, r.forward, r.side, r.gravity,
                         r.velocity, r.velocity2, r.heading, r.aim})
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(v[i])) return false;
    return std::isfinite(r.boost) && std::isfinite(r.rev) && std::isfinite(r.speedEffect);
}

// Returns the list by value, so a list already taken stays valid after the recorded calls are
// cleared.
std::vector<zp2test::WatchedCall> Calls(const char* name) { return zp2test::WatchedCalls(name); }

// ---------------------------------------------------------------------------
// The start hold and its release.

TEST(RacerUpdateStart, RevsRiseWhileAccelerateIsHeldAndFallWhenReleased) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        // Keeps the race in its start hold, in which the revs move but the bike does not.
        D_80173BC8 = 1;
        racer.rev = 0.0f;
        const Vec3 front = Load(racer.frontPoint);
        // Revs climb by 2 an update, so 54 updates give 108. The 55th adds only 0.2, showing the
        // slower approach to the top, and the 200 after it must close in on 110 without passing
        // it.
        for (int i = 1; i <= 54; ++i) Update(0, B(kControlAccelerate));
        CHECK_NEAR(check, racer.rev, 108.0f, 1e-4f);
        Update(0, B(kControlAccelerate));
        CHECK_NEAR(check, racer.rev, 108.2f, 1e-4f);
        for (int i = 0; i < 200; ++i) Update(0, B(kControlAccelerate));
        CHILD_CHECK(check, racer.rev <= 110.0f);
        CHECK_NEAR(check, racer.rev, 110.0f, 1e-3f);
        // Nothing moves in the hold.
        CHILD_CHECK(check, Length(Load(racer.frontPoint) - front) == 0.0f);
        CHILD_CHECK(check, IsZero(Load(racer.frontVel)));

        // Letting go drops the revs by 1 an update down to 0.5: 3.5, 2.5, 1.5, 0.5. From there a
        // tenth goes, 0.5 to 0.45, so they never turn negative.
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
        // The last frame on which the main gun still skips the fly-in; the second half of the test
        // repeats the press at 420.
        D_80091E74 = 419;
        Update(0, all, 60, 60);
        const auto calls = Calls("func_800F2958");
        CHILD_CHECK_EQ(check, calls.size(), 1u);
        // An empty list has already failed the size check. This guard keeps the test from reading
        // a call that is not there, so the remaining checks can still report.
        if (!calls.empty()) {
            // The pad is reached through the address recorded in the call and read after the
            // update has returned. It must therefore show the reduced buttons and a centred stick,
            // not the 0xFFFF and 60, 60 that went in.
            const OSContPad& pad = *GamePtr<OSContPad>(u32(calls[0].args[1]));
            const u16 passed = B(kControlBrake) | B(kControlRearView) | B(kControlLookBack) | B(kControlZoomOut) |
                               B(kControlZoomIn);
            CHILD_CHECK_EQ(check, pad.button, passed);
            CHILD_CHECK_EQ(check, pad.stick_x, 0);
            CHILD_CHECK_EQ(check, pad.stick_y, 0);
        }
        CHILD_CHECK_EQ(check, D_8017C888, 4);
        CHECK_NEAR(check, racer.boost, 0.0f, 0.0f);
        // The nitro button was among the pressed bits, so an unchanged count of 3 and a boost of 0
        // show that the hold kept the press from the nitro code.
        CHILD_CHECK_EQ(check, racer.nitroCount, 3);
        // Put back to 0 so that the check after the second update sees only what that update
        // writes.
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
        // The boost is a third of the revs: 60 gives a speed of 20 along the heading. At 100 the
        // limit is reached and there is none.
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
        // Counts the seeds that led to a boost, so that the last check can show both outcomes were
        // really met among the sixteen.
        int boosts = 0;
        for (int seed = 0; seed < 16; ++seed) {
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& racer = Bike(ring, 1);
            racer.started = 0;
            racer.rev = 0.0f;
            // Two seeds that differ on each pass. The cast keeps the low 16 bits, so at seed 15
            // the product 0x11110 becomes 0x1110.
            const u16 a = u16(0x1111 * (seed + 1)), b = u16(0x2345 + 77 * seed);
            D_80091F7C = a, D_80091F7E = b;
            // Draws the number the update is going to draw, using the same generator from the same
            // seeds.
            const float revs = float(50 + func_80058940(70));
            CHILD_CHECK(check, revs >= 50.0f && revs <= 119.0f);
            // The draw above has moved the generator on. Without seeding it again the update would
            // get the next number and the expected revs would be wrong.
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
        // The camera stands 900 behind the racer and looks at it, so only the distance, beyond the
        // limit of 800, keeps the racer from stepping.
        Store(v.pos, at - Load(racer.forward) * 900.0f);
        Store(v.forward, Load(racer.forward));
        // Each skipped update adds one tick to the debt and moves nothing. The full frame after
        // the loop adds its own, which makes four.
        for (s32 want : {1, 2, 3}) {
            Update(1, 0, 0, 0, 0);
            CHILD_CHECK_EQ(check, racer.pendingTicks, want);
        }
        CHILD_CHECK(check, Length(Load(racer.position) - at) == 0.0f);
        // The full frame's step covers the skipped ticks: four ticks of gravity.
        Update(1, 0, 0, 0, 1);
        CHILD_CHECK_EQ(check, racer.pendingTicks, 0);
        // A step of more than one tick settles the body straight onto the wheels, so the front
        // body point and the wheel point must coincide afterwards.
        CHECK_NEAR(check, Length(Load(racer.frontPoint2) - Load(racer.frontPoint)), 0.0f, 1e-4f);

        // Within 800 in front it steps; within 800 behind it waits.
        Store(v.pos, Load(racer.position) - Load(racer.forward) * 700.0f);
        Update(1, 0, 0, 0, 0);
        CHILD_CHECK_EQ(check, racer.pendingTicks, 0);
        // The camera is moved ahead of the racer but keeps looking the same way, which puts the
        // racer behind it at a distance that would otherwise be near enough.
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
    // Static, so that the lambda can read the table without a capture. With a route strength of 1
    // the pull grows from 0.7 at speed 10 through 0.85 at 35 to 1 at 50 and stays there. A
    // strength of 0.5 is below even the slow value, so it is returned at both speeds.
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
            // The whole length lies in y, so this also shows that the pull points straight down
            // here.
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
    // A stick of 35 is half steer, 0.5, for the computer. The human's curve turns the same 35 into
    // 0.3125, which makes small corrections gentler.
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
            // Wheels and bodies all get the same velocity, so the body step has no difference to
            // even out and the turn alone changes the heading.
            for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, f * 40.0f);
            Update(c.racer, 0, 35);
            const Vec3 fwd = Load(racer.forward);
            angles[i] = std::atan2(Dot(fwd, side), Dot(fwd, f));
            // The front speed at the turn is 40 and a little.
            CHECK_NEAR(check, angles[i], 2.0f * SteeringTurn(GamePtr<f32>(racer.bikeData), 40.0f) * c.steer,
                       0.01f * angles[i]);
        }
        // Both runs turn at the same speed, so the speed cancels in the ratio and the curve can be
        // checked far more tightly than either angle.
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
    // What hitShake must read after the update. A shield spares its owner the push but not the
    // shake, which is why these are kept apart from the shares.
    s32 ownShake, otherShake;
    int impacts;
};

TEST(RacerUpdateBumps, TouchingRacersShareTheClosingMotionByMass) {
    // With masses 3 and 1 and a closing speed of 10 the lighter racer is pushed to 15 and shakes
    // for 30 against the heavier one's 10, three to one like the masses. Two zero masses have no
    // ratio and must come out like equal ones. A shield removes one of the two impacts.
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
        // Static because the racer record keeps the holder as an address, which has to stay valid
        // for as long as the update may follow it.
        static WeaponHolder holders[2];
        for (const BumpCase& c : kCases) {
            check.Case(c.name);
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& a = Bike(ring, 0);
            RacerState& b = Bike(ring, 1);
            TestBike(a, c.ownMass);
            TestBike(b, c.otherMass);
            // Bodies of length 100 standing 70 apart touch, so each case bumps and only the
            // outcome differs.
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
                // The step is set to 2 whether or not the racer is shielded, so within this table
                // the held code alone, 14 or 60, decides between shield and none.
                holders[i].shield.step = 2;
                s.holder = GameWord(&holders[i]);
            }
            Update(0);
            CHILD_CHECK_EQ(check, a.bumped, 1);
            CHILD_CHECK_EQ(check, b.bumped, 1);
            // Wheels and body of the other racer must all take the same push, or its springs would
            // be stretched by the bump. Racers moving apart still count as bumped but exchange
            // nothing.
            for (const f32* v : {b.frontVel, b.rearVel, b.frontVel2, b.rearVel2})
                CHECK_NEAR(check, Dot(Load(v), f), c.closing > 0 ? c.otherShare * c.closing : 0.0f, 1e-4f);
            CHILD_CHECK_EQ(check, a.hitShake, c.ownShake);
            CHILD_CHECK_EQ(check, b.hitShake, c.otherShake);
            const auto impacts = Calls("func_800FE714");
            CHILD_CHECK_EQ(check, impacts.size(), size_t(c.impacts));
            for (const auto& call : impacts) CHECK_NEAR(check, FloatOf(call.args[2]), 0.0f, 0.0f);
            const auto sounds = Calls("func_8005E04C");
            // One sound belongs to the pair and not one to each racer, and it needs a closing
            // motion.
            CHILD_CHECK_EQ(check, sounds.size(), c.closing > 0 ? 1u : 0u);
            if (!sounds.empty()) {
                CHILD_CHECK_EQ(check, sounds[0].args[0], GameWord(&a));
                CHILD_CHECK_EQ(check, sounds[0].args[1], 29u);
                CHILD_CHECK_EQ(check, s32(sounds[0].args[2]), 40960);
                CHECK_NEAR(check, FloatOf(sounds[0].args[3]), 1.0f, 0.0f);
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
            // The update moves both racers, so position and speeds are set again each frame to
            // make every frame a fresh bump.
            Store(b.position, Load(a.position) + f * 70.0f);
            Store(a.frontVel, f * 10.0f);
            Store(b.frontVel, {});
            Update(0);
            // The calls are not cleared inside the loop, so this is a running total: 1 from frame
            // 0 up to frame 15, and 2 once frame 16 has played.
            sounds = int(Calls("func_8005E04C").size());
            if (frame == 15) CHILD_CHECK_EQ(check, sounds, 1);
        }
        CHILD_CHECK_EQ(check, sounds, 2);  // frames 0 and 16
        // Power Shield held with no holder: no shield, the push is taken.
        zp2test::ClearWatchedCalls();
        a.heldCode = 14;
        a.holder = 0;
        // The frame is still 16, inside the sound's new waiting time. The two impacts expected
        // below thus show that the waiting applies to the sound and not to the push.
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
        // The velocity has length 1, since 0.5 squared and 0.866 squared add up to 1. Its part
        // along the heading is the 0.5 that the slipstream works from.
        Store(b.velocity, f * 0.5f + side * 0.8660254f);
        Store(a.frontVel, {});
        Store(a.rearVel, {});
        Update(0, B(kControlAccelerate));
        // Read before the next Start, which sets the race up afresh.
        const float with = Dot(Load(a.frontVel), Load(a.forward));
        // Without the slipstream.
        const Ring again = Start();
        RacerState& c = Bike(again, 0);
        RacerState& d = Bike(again, 1);
        Store(d.position, Load(c.position) + f * 100.0f);
        // A standing racer ahead gives no slipstream, so this run has the same layout as the first
        // and differs only in what is being measured.
        Store(d.velocity, {});
        Store(c.frontVel, {});
        Store(c.rearVel, {});
        Update(0, B(kControlAccelerate));
        const float without = Dot(Load(c.frontVel), Load(c.forward));
        CHILD_CHECK(check, without > 0.0f);
        // Taking the ratio cancels grip, gear and thrust and leaves the slipstream factor alone, 1
        // + 0.15.
        CHECK_NEAR(check, with / without, 1.15f, 1e-4f);
        // Racer 1 behind racer 0 gets nothing from racer 0.
        const Ring third = Start();
        RacerState& e = Bike(third, 0);
        RacerState& g = Bike(third, 1);
        Store(g.position, Load(e.position) - f * 100.0f);
        Store(e.velocity, f * 1.0f);
        Store(g.frontVel, {});
        Store(g.rearVel, {});
        // Now the computer is the one updated, with the lower index in front of it. Its speed must
        // equal the run without slipstream.
        Update(1, B(kControlAccelerate));
        const float behind = Dot(Load(g.frontVel), Load(g.forward));
        CHECK_NEAR(check, behind, without, 1e-4f);
        // On one point: bumped, no push, nothing not finite.
        const Ring fourth = Start();
        RacerState& p = Bike(fourth, 0);
        RacerState& q = Bike(fourth, 1);
        // Two racers on one point have no direction between them. Normalising that zero vector
        // must not bring a NaN into either record.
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

// ---------------------------------------------------------------------------
// The body ray, air drag and contact memory.

TEST(RacerUpdateBody, ABodyRayBlocked361TimesRunningStartsOneWarpReset) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        // A frame on which the stagger lets this racer cast the ray. Once blocked, the running
        // wedge keeps the ray going by itself.
        D_80091E74 = 0;
        gRayBlocked = true;
        gRayPush = Load(racer.forward) * -0.5f;
        int warps = 0;
        // The loop goes one update past the expected reset: none by 360, one at 361, and still
        // only one at 362, because a racer that is already warping does not start another.
        for (int i = 1; i <= 362; ++i) {
            Update(0);
            if (i == 1) {
                CHILD_CHECK_EQ(check, racer.wedgeTicks, 10);
                CHILD_CHECK_EQ(check, racer.wedgeCount, 1);
            }
            if (i == 360) CHILD_CHECK(check, Calls("func_80127154").empty());
            warps = int(Calls("func_80127154").size());
            if (i == 361) {
                CHILD_CHECK_EQ(check, warps, 1);
                CHILD_CHECK_EQ(check, racer.warpState, 1);
                CHILD_CHECK_EQ(check, racer.warping, 1);
            }
        }
        CHILD_CHECK_EQ(check, warps, 1);
        // Clear: the wedge count starts again and the ticks run down; on
        // frames the stagger skips, only a running wedge casts the ray.
        gRayBlocked = false;
        D_80091E74 = 0;
        Update(0);
        CHILD_CHECK_EQ(check, racer.wedgeCount, 0);
        // The blocked updates keep setting the ticks to 10, and the first clear one takes one off.
        // The count of blocked updates, in contrast, drops to 0 at once.
        CHILD_CHECK_EQ(check, racer.wedgeTicks, 9);
        // With no wedge running and the frame off the stagger, neither reason to cast the ray
        // holds, so no call may be recorded.
        racer.wedgeTicks = 0;
        zp2test::ClearWatchedCalls();
        D_80091E74 = 1;
        Update(0);
        CHILD_CHECK(check, Calls("func_800FD824").empty());
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateBody, ARayPushAcrossTheHeadingBecomesEightUp) {
    struct Case {
        const char* name;
        float along;  // of the push, along forward; 1 across
        bool up;
    };
    // The push counts as across when its part along the heading is tiny: 0.001 still does and 0.01
    // does not. The two cases enclose the limit from both sides.
    static const Case kCases[] = {{"across", 0.0f, true}, {"0.001 along", 0.001f, true}, {"0.01 along", 0.01f, false}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& racer = Bike(ring, 0);
            // Lifted 500 so that no road contact adds to the push. The sweep starts move along
            // with the wheels and bodies; otherwise the sweeps would run from the old place on the
            // road up to the new one.
            for (f32* p : {racer.frontPoint, racer.rearPoint, racer.frontPoint2, racer.rearPoint2, racer.frontSweepFrom,
                           racer.rearSweepFrom, racer.frontLastSweep, racer.rearLastSweep})
                p[1] += 500.0f;
            D_80091E74 = 0;
            gRayBlocked = true;
            const Vec3 f = Load(racer.forward), side = Load(racer.side);
            // Built to have length 1 for any value of along, so the cases differ in direction
            // only.
            gRayPush = side * std::sqrt(1.0f - c.along * c.along) + f * c.along;
            Update(0);
            // Cleared inside the loop, because the flag outlives both this case and the next
            // Start.
            gRayBlocked = false;
            // The body step that follows sees wheels and body pushed alike.
            const Vec3 want = c.up ? Vec3{0, 8, 0} : gRayPush;
            // Measures the velocity along the expected direction: 8 for a push turned upward, 1
            // for one that was left alone.
            CHECK_NEAR(check, Dot(Load(racer.frontVel2), Normalised(want, {})), Length(want), 1e-3f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateBody, BothWheelsInTheAirAboveSpeed690Over7AreDragged) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The limit 690/7 is about 98.57, so 138 lies above it and 90 below. The factor takes 138
        // down to 134.06 and leaves 90 untouched.
        for (float speed : {138.0f, 90.0f}) {
            check.Case(std::to_string(speed));
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& racer = Bike(ring, 0);
            for (f32* p : {racer.frontPoint, racer.rearPoint, racer.frontPoint2, racer.rearPoint2}) p[1] += 2000.0f;
            for (f32* p : {racer.frontSweepFrom, racer.rearSweepFrom, racer.frontLastSweep, racer.rearLastSweep})
                p[1] += 2000.0f;
            const Vec3 up{0, 1, 0};
            for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, up * speed);
            Update(0);
            // The body step that follows has nothing to move: no gravity, body with the wheels.
            CHECK_NEAR(check, racer.frontVel2[1], speed > 690.0f / 7.0f ? speed * 0.97142857f : speed, 1e-3f);
            // The measured velocity still shows the speed without drag, even in the case where the
            // stored velocities have been reduced.
            CHECK_NEAR(check, racer.velocity[1], speed, 1e-3f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateBody, AContactIsRememberedFor20TicksThenForgotten) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        Update(0);  // resting on the road: a contact
        CHILD_CHECK_EQ(check, racer.rearMemoTicks, 20);
        CHILD_CHECK_EQ(check, racer.rearHit.kind, 0);
        // Lifted off the road with no gravity: the memo stands in, 20 ticks.
        racekit::Fakes().downStrength = 0.0f;
        // Wheels and sweep starts go up together, so the sweeps neither begin at the road nor
        // cross it and the live contact is truly gone.
        for (f32* p : {racer.frontPoint, racer.rearPoint}) p[1] += 500.0f;
        for (f32* p : {racer.frontLastSweep, racer.rearLastSweep, racer.frontSweepFrom, racer.rearSweepFrom})
            p[1] += 500.0f;
        for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, {});
        // The memo loses one tick an update, 19 after the first and 0 after the twentieth, and the
        // hit still reads as road at 0. Only the update after that forgets both the hit and the
        // memo.
        for (int i = 1; i <= 20; ++i) {
            Update(0);
            CHILD_CHECK_EQ(check, racer.rearMemoTicks, 20 - i);
            CHILD_CHECK_EQ(check, racer.rearHit.kind, 0);
        }
        Update(0);
        CHILD_CHECK_EQ(check, racer.rearHit.kind, -1);
        CHILD_CHECK_EQ(check, racer.rearHitMemo.kind, -1);
        CHILD_CHECK_EQ(check, racer.frontHit.kind, -1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Nitro, the speed effect and warp resets.

TEST(RacerUpdateNitro, ANewPressSpendsANitroUnlessUnlimited) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The bit 0x20 gives unlimited nitro: the boost and the sound stay the same, but nothing
        // is spent and the slot keeps -1.
        for (u32 cheats : {0u, 0x20u}) {
            check.Case(cheats ? "unlimited" : "plain");
            const Ring ring = Start({2, 1, cheats});
            RacerState& racer = Bike(ring, 0);
            D_80092B38[0] = 1;
            Update(0, B(kControlNitro));
            // The boost is set to 1.2 and loses its first 1/300 in the same update. The slot shows
            // the same order, 360 less one tick.
            CHECK_NEAR(check, racer.boost, 1.2f - 1.0f / 300.0f, 1e-6f);
            CHILD_CHECK_EQ(check, racer.nitroCount, cheats ? 3 : 2);
            CHILD_CHECK_EQ(check, racer.nitroSlot[2], cheats ? -1 : 359);
            CHILD_CHECK_EQ(check, racer.eventFlags & 1, 1);
            const auto sounds = Calls("func_8005E004");
            CHILD_CHECK_EQ(check, sounds.size(), 1u);
            if (!sounds.empty()) CHILD_CHECK_EQ(check, sounds[0].args[1], 48u);
            // Held, not new: nothing more.
            Update(0, B(kControlNitro), 0, 0, 1, B(kControlNitro));
            CHILD_CHECK_EQ(check, racer.nitroCount, cheats ? 3 : 2);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateNitro, ABoostPadLiftsTheBoostWithTheVoiceBelow08) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (float before : {0.5f, 0.9f}) {
            check.Case(std::to_string(before));
            const Ring ring = Start();
            racekit::SurfaceRegion pad;
            // The region covers sections 0 to 40, so the racer stands on the pad wherever Bike
            // puts it by default.
            pad.first = 0, pad.last = 40, pad.bits = 0x1000;
            racekit::Fakes().regions.push_back(pad);
            RacerState& racer = Bike(ring, 0);
            racer.boost = before;
            D_80092B38[0] = 0;
            Update(0);
            // The full 1.2, where a nitro press reads 1/300 less after its update. The pad's boost
            // therefore has not yet been decayed when the update ends.
            CHECK_NEAR(check, racer.boost, 1.2f, 1e-6f);
            const auto sounds = Calls("func_8005E004");
            CHILD_CHECK_EQ(check, sounds.size(), before < 0.8f ? 1u : 0u);
            if (!sounds.empty()) CHILD_CHECK_EQ(check, sounds[0].args[1], 49u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateSpeed, TheSpeedEffectRisesPastItsThresholdAndIsHeardCrossing02) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        racekit::Fakes().downStrength = 0.0f;
        // In the air, clear of the walls.
        for (f32* p : {racer.frontPoint, racer.rearPoint, racer.frontPoint2, racer.rearPoint2, racer.frontSweepFrom,
                       racer.rearSweepFrom, racer.frontLastSweep, racer.rearLastSweep})
            p[1] += 2000.0f;
        const Vec3 f = Load(racer.forward);
        // A whole copy of the record as it was placed, from which the lambda below restores the
        // positions.
        const RacerState placed = racer;
        // Puts the racer back at its starting place and runs one update at a chosen speed. Only
        // the points and sweep starts are restored, 12 bytes or three floats each, so the speed
        // effect and the event flags build up from call to call.
        auto run = [&](float measured) {
            // Back where it was each time: the ring's walls stay away.
            for (size_t o : {offsetof(RacerState, position), offsetof(RacerState, frontPoint),
                             offsetof(RacerState, rearPoint), offsetof(RacerState, frontPoint2),
                             offsetof(RacerState, rearPoint2), offsetof(RacerState, frontSweepFrom),
                             offsetof(RacerState, rearSweepFrom), offsetof(RacerState, frontLastSweep),
                             offsetof(RacerState, rearLastSweep)})
                std::memcpy(reinterpret_cast<u8*>(&racer) + o, reinterpret_cast<const u8*>(&placed) + o, 12);
            Store(racer.velocity, f * measured);
            // The measured velocity of this update is the points' own travel.
            for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, f * measured);
            Update(0);
        };
        // A speed of 106 is past the threshold and lifts the effect from 0 by its fixed part of
        // 0.01.
        run(742.0f / 7.0f);
        CHECK_NEAR(check, racer.speedEffect, 0.01f, 1e-6f);
        float before = racer.speedEffect;
        int guard = 0;
        // At this speed the effect e becomes 1.02 x e + 0.01, so from 0.01 it takes about 16
        // passes to reach 0.2. The guard ends the loop if it should stop rising.
        while (racer.speedEffect < 0.2f && guard++ < 100) {
            // Clearing on every pass leaves only the sounds of the last one, which is the pass
            // that crosses 0.2.
            soundwatch::ClearPosts();
            before = racer.speedEffect;
            run(620.0f / 7.0f);
        }
        CHILD_CHECK(check, before < 0.2f && racer.speedEffect >= 0.2f);
        const auto posts = soundwatch::Posts("start");
        CHILD_CHECK_EQ(check, posts.size(), 3u);
        const std::pair<int, float> want[] = {{77, 1.2f}, {77, 0.9f}, {11, 1.5f}};
        for (size_t i = 0; i < posts.size() && i < 3; ++i) {
            CHILD_CHECK_EQ(check, posts[i].first, want[i].first);
            CHECK_NEAR(check, posts[i].pitch, want[i].second, 0.0f);
            CHILD_CHECK_EQ(check, posts[i].volume, 65536);
            CHILD_CHECK_EQ(check, posts[i].pan, 64);
        }
        CHILD_CHECK_EQ(check, racer.eventFlags & 0x80, 0x80);
        // One human: the music follows racer 0's effect.
        racer.speedEffect = 0.5f / 1.02f - 0.01f / 1.02f;
        run(620.0f / 7.0f);
        CHECK_NEAR(check, racer.speedEffect, 0.5f, 1e-5f);
        // Start left this at 256, and an effect of 0.5 halves it to 128.
        CHILD_CHECK_EQ(check, D_80092808, 128);
        // At 1 and slowing: the two falling sounds.
        racer.speedEffect = 1.0f;
        soundwatch::ClearPosts();
        run(0.0f);
        const auto falling = soundwatch::Posts("start");
        CHILD_CHECK_EQ(check, falling.size(), 2u);
        if (falling.size() == 2) {
            CHECK_NEAR(check, falling[0].pitch, 1.0f, 0.0f);
            CHILD_CHECK_EQ(check, falling[1].first, 11);
            CHECK_NEAR(check, falling[1].pitch, 2.0f, 0.0f);
        }
        // Slowing takes 0.02 from an effect of 1 in one update, so the fall begins gently after
        // the sounds.
        CHECK_NEAR(check, racer.speedEffect, 0.98f, 1e-6f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateWarp, ALostRacerOrAResetSurfaceStartsOneWarpReset) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        {
            check.Case("lost");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            // One ordinary update lets the tracker settle on the road, so its point and side can
            // be used as the place to measure from.
            Update(0);
            // The tracker keeps two points, and side says which is in use; a value other than 1
            // selects the first.
            const s32 s = racer.tracker.side == 1 ? 1 : 0;
            // The tracker stays where it was off the road.
            for (float far : {5990.0f, 6001.0f}) {
                const Vec3 at = Load(racer.tracker.point[s]) + Vec3{0, far, 0};
                Store(racer.frontPoint, at);
                Store(racer.rearPoint, at + Load(racer.forward) * -80.0f);
                for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, {});
                zp2test::ClearWatchedCalls();
                Update(0);
                CHILD_CHECK_EQ(check, Calls("func_80127154").size(), far > 6000.0f ? 1u : 0u);
            }
            CHILD_CHECK_EQ(check, racer.warpState, 1);
            // Warping: the measured velocity is held, accelerate let go, no second reset.
            Store(racer.velocity, {1, 2, 3});
            zp2test::ClearWatchedCalls();
            Update(0, B(kControlAccelerate));
            CHILD_CHECK(check, Calls("func_80127154").empty());
            CHECK_NEAR(check, racer.velocity2[2], 3.0f, 0.0f);
            CHILD_CHECK_EQ(check, racer.accelerateHeld, 0);
            // State 2 is the last one of a warp. The next update sets it back to 0 and clears
            // warping, which gives the racer back to normal driving.
            racer.warpState = 2;
            Update(0);
            CHILD_CHECK_EQ(check, racer.warpState, 0);
            CHILD_CHECK_EQ(check, racer.warping, 0);
        }
        {
            check.Case("reset surface");
            const Ring ring = Start();
            racekit::SurfaceRegion reset;
            reset.first = 0, reset.last = 40, reset.bits = 0x8000;
            racekit::Fakes().regions.push_back(reset);
            RacerState& racer = Bike(ring, 0);
            static ViewRecord view;
            racer.view = GameWord(&view);
            Update(0);
            CHILD_CHECK_EQ(check, Calls("func_80127154").size(), 1u);
            CHILD_CHECK_EQ(check, racer.warpState, 1);
            // Other sounds may go through the same call in this update, so the test looks for one
            // match of sound, volume and pitch and does not fix the number of calls.
            bool heard = false;
            for (const auto& c : Calls("func_8005E04C"))
                heard = heard || (c.args[1] == 65u && s32(c.args[2]) == 60000 && FloatOf(c.args[3]) == 1.0f);
            CHILD_CHECK(check, heard);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// The driving forces on a record: flat ground, forward along -z.

struct Driven {
    // The record is held by reference and the input by value, so a test can change both before
    // calling DrivingForces and read the outcome from the record.
    RacerState& r;
    DriveInput in;
};

// Puts racer 0 on flat ground, wheels 80 apart and both touching. A positive speedAlong drives
// toward -z, which is why the checks negate the z velocity. Each call runs Start, so changes to
// global tables must come after it.
Driven OnGround(float speedAlong, float speedAcross, u16 buttons = 0) {
    const Ring ring = Start();
    RacerState& r = Bike(ring, 0);
    Store(r.frontPoint, {0, 16, -40});
    Store(r.rearPoint, {0, 16, 40});
    Store(r.forward, {0, 0, -1});
    Store(r.side, {1, 0, 0});  // (front - rear) x up
    Store(r.up, {0, 1, 0});
    Store(r.lean, {});
    for (CollisionHit* h : {&r.frontHit, &r.rearHit}) {
        h->kind = 0;
        Store(h->normal, {0, 1, 0});
    }
    Store(r.frontVel, Vec3{0, 0, -speedAlong} + Vec3{speedAcross, 0, 0});
    Store(r.rearVel, Load(r.frontVel));
    // One tick and no revs or shake, so the expected forces need no time factor and the thrust is
    // not halved.
    r.pendingTicks = 1;
    r.hitShake = 0;
    r.rev = 0.0f;
    static OSContPad pad;
    DriveInput in{buttons, &D_80091EA0[0], 0.0f, 0.0f, 1.0f, {0, 1, 0}, {}, {}};
    (void)pad;
    // Refers to the racer's own record and not to the ring, so returning it past the end of this
    // function's local ring is valid.
    return {r, in};
}

TEST(RacerDrivingForces, TheSteeringTurnAndGearFactorFollowTheirCurves) {
    struct Case {
        float s, turn;
    };
    // The speeds enclose the change of curve at 30. The last two values equal 30 / (s + 3) with
    // the test bike's c of 30: 30 / 33 = 0.90909 and 30 / 43 = 0.69767.
    static const Case kTurns[] = {{3, 15.8f}, {10, 6.0f}, {29, 1.0125f}, {30, 0.90909f}, {40, 0.69767f}};
    struct Gear {
        float v, g;
    };
    // With gears 40, 20, 20 the three values fit 0.5 + 20 / (v + 20): at 1 that is 0.5 + 20 / 21 =
    // 1.45238, at 20 it is 1, and at 60 it is 0.75.
    static const Gear kGears[] = {{1, 1.45238f}, {20, 1.0f}, {60, 0.75f}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const f32 h[13] = {1, 0.02f, 10, 30, 100, 0.3f, 0, 0, 0, 1, 40, 20, 20};
        for (const Case& c : kTurns) {
            check.Case("turn at " + std::to_string(c.s));
            CHECK_NEAR(check, SteeringTurn(h, c.s), c.turn, 1e-4f);
        }
        for (const Gear& g : kGears) {
            check.Case("gear at " + std::to_string(g.v));
            CHECK_NEAR(check, GearFactor(h, g.v), g.g, 1e-5f);
        }
        // Zero divisors in the handling data zero their terms.
        check.Case("zero divisors");
        const f32 zero[13] = {1, 0.02f, 0, 0, 100, 0.3f, 0, 0, 0, 1, 0, 0, 0};
        CHECK_NEAR(check, SteeringTurn(zero, 0.0f), 0.0f, 0.0f);
        CHILD_CHECK(check, std::isfinite(GearFactor(zero, 0.0f)));
        const f32 big[13] = {1, 0.02f, 10, 30, 100, 0.3f, 0, 0, 0, 1, 400, 0, 0};
        CHECK_NEAR(check, GearFactor(big, 1.0f), 4.0f, 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerDrivingForces, DragAlongTheHeadingByBrakeSpeedAndDirection) {
    struct Case {
        const char* name;
        float along;  // front speed along forward
        bool brake;
        float factor;
    };
    // The factor multiplies the base drag. Braking is strongest near rest, 28, falls to 18 at
    // speed 20 and drops to 9 just above that. Rolling backwards is dragged as much as fast
    // braking, even without the brake.
    static const Case kCases[] = {{"braking at rest", 0.001f, true, 28.0f}, {"braking at 20", 20.0f, true, 18.0f},
                                  {"braking at 21", 21.0f, true, 9.0f},     {"backwards", -5.0f, false, 9.0f},
                                  {"forwards", 5.0f, false, 1.0f}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Driven d = OnGround(c.along, 0.0f, c.brake ? B(kControlBrake) : 0);
            d.r.rearHit.kind = -1;  // the rear's own drag off
            DrivingForces(d.r, d.in);
            // The test bike's drag of 0.02 times 0.225 is 0.0045. Braking at 20 thus keeps 1 - 18
            // x 0.0045 = 0.919 of the speed, which is 18.38.
            const float grip = 0.02f * 0.225f;
            // The tolerance uses the absolute speed, since the backwards case has a negative one
            // and a negative tolerance could never be met.
            CHECK_NEAR(check, -d.r.frontVel[2], c.along * (1.0f - grip * c.factor), std::fabs(c.along) * 1e-5f);
        }
        // The surface's grip, and 1.0 for kinds past the row.
        for (s32 kind : {3, 20}) {
            check.Case("kind " + std::to_string(kind));
            Driven d = OnGround(10.0f, 0.0f);
            // Written after OnGround, whose Start sets the whole row back to 1.0. Kind 3 then
            // loses twice as much, 10 to 9.91, while kind 20 has no entry and gets the plain
            // 9.955.
            D_8014D694[3] = 2.0f;
            d.r.rearHit.kind = -1;
            d.r.frontHit.kind = kind;
            DrivingForces(d.r, d.in);
            CHECK_NEAR(check, -d.r.frontVel[2], 10.0f * (1.0f - 0.0045f * (kind == 3 ? 2.0f : 1.0f)), 1e-4f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerDrivingForces, ThrustHalvesWhenRevvingFarAboveTheSpeedAndDoublesWithTurbo) {
    struct Case {
        const char* name;
        float rev;
        u32 cheats;
        float scale;
    };
    // The speed is 10, so revs of 40 are exactly 30 above it and halve the thrust; 39 is one short
    // and does not.
    static const Case kCases[] = {{"plain", 0, 0, 1}, {"revs 30 above", 40, 0, 0.5f}, {"revs 29 above", 39, 0, 1},
                                  {"turbo", 0, 0x800, 2}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Driven d = OnGround(10.0f, 0.0f, B(kControlAccelerate));
            // Set directly after OnGround, because Start sets the race up with no cheats.
            D_80092B88 = c.cheats;
            d.r.rev = c.rev;
            d.r.boost = 0.5f;
            d.r.rearHit.kind = -1;
            const f32* h = GamePtr<f32>(d.r.bikeData);
            DrivingForces(d.r, d.in);
            // The gear factor is taken at the speed left after drag, 9.955, and not at the 10 the
            // bike came in with.
            const float dragged = 10.0f * (1.0f - 0.0045f);
            // A boost of 0.5 makes the factor 1.5. In the plain case the gear factor is about
            // 1.168, so the force is 1.5 x 1 x 0.7 x 1.168 = 1.226 and the front ends near 11.18.
            const float force = 1.5f * h[0] * 0.7f * GearFactor(h, dragged) * c.scale;
            CHECK_NEAR(check, -d.r.frontVel[2], dragged + force, 1e-4f);
            // The rear has no contact of its own here, yet it must take the same loss and the same
            // push as the front, or the bike would stretch.
            CHECK_NEAR(check, -d.r.rearVel[2], 10.0f - 10.0f * 0.0045f + force, 1e-4f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerDrivingForces, LateralGripBySlideFlagsAndTheGroundsOwnMotion) {
    struct Case {
        const char* name;
        bool slide;
        u32 flags;
        float ground;  // the block's sideways motion under both wheels
        float front, rear;  // the fraction of the slip each keeps
    };
    // A grip of 0.3 leaves 0.7 of the slip, so 5 becomes 3.5. Sliding weakens the grip, the rear's
    // more than the front's, to keep 0.79 and 0.85. Flags of 0x4000 switch grip off only when no
    // other bit is set. On a block that moves at the bike's own 5 there is no slip to remove.
    static const Case kCases[] = {
        {"plain", false, 0, 0, 0.7f, 0.7f},
        {"slide", true, 0, 0, 1.0f - 0.3f * 0.7f, 1.0f - 0.3f * 0.5f},
        {"flags exactly 0x4000", false, 0x4000, 0, 1.0f, 1.0f},
        {"flags 0x4001", false, 0x4001, 0, 0.7f, 0.7f},
        {"on a block moving 5", false, 0, 5, 1.0f, 1.0f},
        {"stick pulled back", false, 0, 0, 0.7f, 1.0f - 0.3f * 0.95f},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Driven d = OnGround(0.0f, 5.0f, c.slide ? B(kControlSlide) : 0);
            // Only the front hit carries the flags, yet the table expects both wheels to follow
            // them.
            d.r.frontHit.kinds = c.flags;
            d.in.frontGround = d.in.rearGround = {c.ground, 0, 0};
            // Selected by name because the table has no column for lift. Pulling back weakens the
            // rear's grip to 0.95 of itself, so the rear keeps 0.715 and the front is unchanged.
            if (std::string(c.name) == "stick pulled back") d.in.lift = -0.5f;
            DrivingForces(d.r, d.in);
            CHECK_NEAR(check, d.r.frontVel[0], 5.0f * c.front, 1e-5f);
            CHECK_NEAR(check, d.r.rearVel[0], 5.0f * c.rear, 1e-5f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerDrivingForces, AtRestTheUpVectorIsTheLeanTarget) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Driven d = OnGround(0.0f, 0.0f);
        const Vec3 n = Normalised({0.6f, 0.8f, 0.0f}, {});
        Store(d.r.frontHit.normal, n * 3.0f);  // a push sum, not unit
        // The up vector moves only part of the way on each call, so it takes many calls at rest
        // before it can be compared with its target.
        for (int i = 0; i < 300; ++i) DrivingForces(d.r, d.in);
        CHECK_NEAR(check, Dot(Load(d.r.up), n), 1.0f, 1e-4f);
        // Steering leans the target across (a quarter for a bike with its rider).
        Driven e = OnGround(0.0f, 0.0f);
        e.in.steer = 1.0f;
        for (int i = 0; i < 300; ++i) DrivingForces(e.r, e.in);
        // For a side of (1, 0, 0) the target is (0.25, 1, 0) made unit length, about (0.243,
        // 0.970, 0). The side is read after the loop, so the comparison uses the one the bike
        // ended with.
        const Vec3 want = Normalised(Vec3{0, 1, 0} + Load(e.r.side) * 0.25f, {});
        CHECK_NEAR(check, Dot(Load(e.r.up), want), 1.0f, 1e-4f);
        CHILD_CHECK(check, Finite(d.r) && Finite(e.r));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerDrivingForces, ABodyAlongTheNormalKeepsThePreviousFrame) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Driven d = OnGround(3.0f, 0.0f);
        // The line between the wheels is now parallel to the ground normal, so their cross product
        // is zero and gives no side. The forward and side of the frame before must be kept.
        Store(d.r.frontPoint, {0, 96, 40});  // straight above the rear point
        d.in.steer = 0.5f;
        DrivingForces(d.r, d.in);
        CHILD_CHECK(check, Finite(d.r));
        CHECK_NEAR(check, d.r.forward[2], -1.0f, 1e-6f);
        CHECK_NEAR(check, d.r.side[0], 1.0f, 1e-6f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Nitro rules on a record.

TEST(RacerNitro, ABoostOf12LastsExactly361OneTickUpdates) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 1);
        racer.boost = 1.2f;
        racer.pendingTicks = 1;
        int updates = 0;
        // On paper 1.2 at 1/300 a tick is gone after 360 ticks. The exact 361 pins down the
        // single-precision steps, so a change in how the decay is computed shows up here. The
        // limit of 1000 stops a boost that never ends.
        while (racer.boost > 0.0f && updates < 1000) {
            NitroStep(racer);
            ++updates;
        }
        CHILD_CHECK_EQ(check, updates, 361);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerNitro, ABikeOf10OrMoreKeepsItsSlotsWhenCleanAndLosesThemWhenHit) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (bool hit : {false, true}) {
            check.Case(hit ? "hit" : "clean");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            // The model number decides the rule: from 10 up a clean ride holds the boost, while
            // below 10 it always decays.
            ProfileOf(0)->model = 10;
            racer.boost = 1.0f;
            racer.pendingTicks = 1;
            racer.nitroSlots = 3;
            // Three kinds of slot: -1 is free to use, 200 is counting down, and -5 is a negative
            // that must start again from 360, which reads 359 after this tick.
            racer.nitroSlot[0] = -1, racer.nitroSlot[1] = -5, racer.nitroSlot[2] = 200;
            racer.frontHit.kind = racer.rearHit.kind = 0;
            // With the flag set the boost is gone at once and the slots that were counting are
            // dropped, leaving only the first with its -1.
            racer.hitFlag = hit ? 1 : 0;
            NitroStep(racer);
            if (!hit) {
                CHECK_NEAR(check, racer.boost, 1.0f, 0.0f);
                CHILD_CHECK_EQ(check, racer.nitroSlots, 3);
                CHILD_CHECK_EQ(check, racer.nitroSlot[1], 359);
                CHILD_CHECK_EQ(check, racer.nitroSlot[2], 199);
            } else {
                CHECK_NEAR(check, racer.boost, 0.0f, 0.0f);
                CHILD_CHECK_EQ(check, racer.nitroSlots, 1);
                CHILD_CHECK_EQ(check, racer.nitroSlot[0], -1);
            }
        }
        // A bike below 10 just decays; a slot reaching 0 takes its place.
        check.Case("bike 3");
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        ProfileOf(0)->model = 3;
        racer.boost = 1.0f;
        racer.pendingTicks = 1;
        racer.nitroSlots = 3;
        // The third slot reaches 0 in this tick and is taken off the list, so the count falls from
        // 3 to 2 while the boost loses its usual 1/300.
        racer.nitroSlot[0] = -1, racer.nitroSlot[1] = -1, racer.nitroSlot[2] = 1;
        D_80091E74 = 999;
        NitroStep(racer);
        CHECK_NEAR(check, racer.boost, 1.0f - 1.0f / 300.0f, 1e-6f);
        CHILD_CHECK_EQ(check, racer.nitroSlots, 2);
        CHILD_CHECK_EQ(check, racekit::Rumble().size(), 1u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// The body step, g = 1, up (0, 1, 0), wheels at the origin.

RacerState& Sprung(float rearBody, float frontBody) {
    // Always the same record, wiped on every call. Results have to be read before Sprung is called
    // again, since references from earlier calls see the new values.
    RacerState& r = D_80170880[0];
    std::memset(&r, 0, sizeof r);
    Store(r.up, {0, 1, 0});
    // The previous up vectors equal the current one, so the body step sees no turn unless a test
    // changes them afterwards.
    Store(r.prevUpFront, {0, 1, 0});
    Store(r.prevUpRear, {0, 1, 0});
    Store(r.gravity, {0, -1, 0});
    Store(r.rearPoint2, {0, rearBody, 0});
    Store(r.frontPoint2, {0, frontBody, 0});
    return r;
}

TEST(RacerBodyStep, TheSpringPushesBodyAndWheelApartBelowRest15) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The rear body sits 5 below its rest height of 15. The spring gives 8 x 5 = 40, so the
        // body gains 40 / 120 = 0.333 and the wheel loses 40 x 0.05 = 2. The front is at rest
        // height and must not move at all.
        RacerState& r = Sprung(10.0f, 15.0f);
        func_801310A8(GameWord(&r));
        CHECK_NEAR(check, r.rearVel2[1], 0.33333f, 1e-4f);
        CHECK_NEAR(check, r.rearVel[1], -2.0f, 1e-5f);
        CHECK_NEAR(check, r.rearPoint2[1], 10.0f, 1e-5f);
        CHECK_NEAR(check, r.frontVel2[1], 0.0f, 1e-6f);
        CHECK_NEAR(check, r.frontVel[1], 0.0f, 1e-6f);
        // The limits: the front body at most 55 above its wheel.
        RacerState& s = Sprung(15.0f, 60.0f);
        func_801310A8(GameWord(&s));
        CHECK_NEAR(check, s.frontPoint2[1], 55.0f, 1e-5f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerBodyStep, BelowTheStopASquareContactTakesTheSpeedIntoIt) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (bool contact : {true, false}) {
            check.Case(contact ? "square contact" : "no contact");
            // From -24 at a speed of -5 the body would reach -29 but stops at -25. That is 40
            // below rest, so the spring gives 320.
            RacerState& r = Sprung(15.0f, -24.0f);
            Store(r.frontVel2, {0, -5, 0});
            Store(r.frontVel, {0, -1, 0});
            // The push points along the up vector, which makes the contact square. With no push
            // stored the body keeps its speed into the stop.
            if (contact) Store(r.frontHit.push, {0, 2, 0});
            func_801310A8(GameWord(&r));
            CHECK_NEAR(check, r.frontPoint2[1], -25.0f, 1e-5f);
            // Square: v = -1 = the wheel's, no damping; the spring 8 x 40 / 120.
            // Without contact the speed stays and the damper works on -4.
            CHECK_NEAR(check, r.frontVel2[1], contact ? -1.0f + 320.0f / 120.0f : -5.0f + 376.0f / 120.0f, 1e-4f);
            CHECK_NEAR(check, r.frontVel[1], contact ? -1.0f - 16.0f : -1.0f - 376.0f * 0.05f, 1e-4f);
            CHILD_CHECK(check, Finite(r));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerBodyStep, TheMultiTickStepSettlesTheBodyOnTheWheels) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        RacerState& r = Sprung(30.0f, 30.0f);
        Store(r.frontPoint, {1, 2, 3});
        Store(r.rearPoint, {4, 5, 6});
        Store(r.frontVel, {7, 0, 0});
        Store(r.rearVel, {7, 0, 7});
        Store(r.rearHit.push, {0, 0, 3});
        func_80131BF0(GameWord(&r));
        // The body starts at rest, so the difference to the wheel is 7. A seventh of it is left,
        // and wheel and body both end at 1.
        for (const f32* v : {r.frontVel, r.frontVel2}) CHECK_NEAR(check, v[0], 1.0f, 1e-5f);
        // Along a push the difference stays.
        for (const f32* v : {r.rearVel, r.rearVel2}) {
            CHECK_NEAR(check, v[0], 1.0f, 1e-5f);
            CHECK_NEAR(check, v[2], 7.0f, 1e-5f);
        }
        // The body points started 30 above the origin and must now lie exactly on their wheels,
        // hence no tolerance.
        CHECK_NEAR(check, r.frontPoint2[2], 3.0f, 0.0f);
        CHECK_NEAR(check, r.rearPoint2[1], 5.0f, 0.0f);
        // Parallel vectors give 1 in the first output. For a quarter turn from x to z the cross
        // product is (0, -2, 0), which divided by the length 2 gives the -1 in the second.
        f32 a[3] = {1, 0, 0}, b[3] = {2, 0, 0}, out[3];
        func_80131008(GameWord(a), GameWord(b), GameWord(out));
        CHECK_NEAR(check, out[0], 1.0f, 0.0f);
        f32 c[3] = {0, 0, 2};
        func_80131008(GameWord(a), GameWord(c), GameWord(out));
        CHECK_NEAR(check, out[1], -1.0f, 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// The mends.

TEST(RacerUpdateMends, DegenerateInputsLeaveTheRecordFinite) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        {
            check.Case("zero route vector");
            const Ring ring = Start();
            // A route without pull has no direction to normalise, so the gravity must come out as
            // a plain zero vector.
            racekit::Fakes().downStrength = 0.0f;
            RacerState& racer = Bike(ring, 0);
            Update(0, B(kControlAccelerate), 40);
            CHILD_CHECK(check, IsZero(Load(racer.gravity)));
            CHILD_CHECK(check, Finite(racer));
        }
        {
            check.Case("coinciding poles");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            racer.inMagnet = 1;
            Store(racer.magnetPole1, Load(racer.frontPoint));
            // Both poles on the front wheel leave no distance between them and none to the wheel,
            // two places where a division by zero could arise. In this case the shake must stay 0.
            Store(racer.magnetPole2, Load(racer.frontPoint));
            Store(racer.magnetAxis, {1, 0, 0});
            Update(0, 0, 30);
            CHILD_CHECK_EQ(check, racer.hitShake, 0);
            CHILD_CHECK(check, Finite(racer));
        }
        {
            check.Case("magnet");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            racer.inMagnet = 1;
            const Vec3 front = Load(racer.frontPoint);
            // The front wheel lies on the axis, 10 outside the nearer pole, and here the magnet
            // does shake the racer.
            Store(racer.magnetPole1, front + Vec3{10, 0, 0});
            Store(racer.magnetPole2, front + Vec3{90, 0, 0});
            Store(racer.magnetAxis, {1, 0, 0});
            Update(0);
            CHILD_CHECK_EQ(check, racer.hitShake, 1);
        }
        for (s32 raceClass : {-3, 9}) {
            check.Case("class " + std::to_string(raceClass));
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 1);
            D_80182EA8.raceClass = raceClass;
            // Different values in the first and fourth entries, so that a class outside the table
            // meets uneven numbers whichever way it is brought back into range.
            D_8014D6D4[0] = 0.5f, D_8014D6D4[3] = 2.0f;
            Update(1, B(kControlAccelerate));
            CHILD_CHECK(check, Finite(racer));
            // The class is put back by hand so that the cases after this loop run as class 0.
            D_80182EA8.raceClass = 0;
        }
        {
            check.Case("nitro count past the queue");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            // An ordinary press uses the slot at count minus one, which for 40 would lie far
            // outside the array. The sixth slot is used in its place, while the count itself still
            // goes down by one.
            racer.nitroCount = 40;
            // Kept so that the check can show the write for the oversized count did not land in
            // this field.
            const s32 guard = racer.hitShake;
            Update(0, B(kControlNitro));
            CHILD_CHECK_EQ(check, racer.nitroCount, 39);
            CHILD_CHECK_EQ(check, racer.nitroSlot[5], 360);
            CHILD_CHECK_EQ(check, racer.hitShake, guard);
        }
        {
            check.Case("negative rider byte");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            // A negative number must not be used to look up data for the rider. The nitro sound
            // still has to be played once.
            ProfileOf(0)->model = -40;
            Update(0, B(kControlNitro));
            CHILD_CHECK_EQ(check, Calls("func_8005E004").size(), 1u);
            CHILD_CHECK(check, Finite(racer));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateDispatch, ArenaVehiclesAndShipsTakeTheirOwnUpdates) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start({2, 1, 0x400});
        RacerState& racer = Bike(ring, 0);
        const Vec3 front = Load(racer.frontPoint);
        // The ship update runs only if this block is present, the ships cheat 0x400 is on and the
        // racer has no rider. The steps below take these away and give them back one at a time.
        D_8016C1C0 = zp2test::TestWord(0x8000);  // the ship block
        Update(0);  // a bike with a rider: its own update even under Ships
        CHILD_CHECK(check, Calls("func_8014B768").empty());
        // Changes the model to one without a rider, which is what turns the racer into a ship
        // here.
        racer.model = racekit::Model(1);
        Update(0);
        CHILD_CHECK_EQ(check, Calls("func_8014B768").size(), 1u);
        // Without the ship block the ship is flown as a bike.
        D_8016C1C0 = 0;
        Update(0);
        // The counts are not cleared between the steps, so an unchanged 1 means that this update
        // did not go to the ship code.
        CHILD_CHECK_EQ(check, Calls("func_8014B768").size(), 1u);
        D_8016C1C0 = zp2test::TestWord(0x8000);
        Update(0);
        CHILD_CHECK_EQ(check, Calls("func_8014B768").size(), 2u);
        // The vehicle kind is looked at before the ship rule: the arena update runs and the ship
        // count stays at 2.
        racer.vehicleKind = 1;
        Update(0);
        CHILD_CHECK_EQ(check, Calls("func_801415E0").size(), 1u);
        CHILD_CHECK_EQ(check, Calls("func_8014B768").size(), 2u);
        racer.vehicleKind = 0;
        // With this set the ship update is not taken, even though the block, the cheat and the
        // riderless model are all still in place.
        D_8017C958 = 1;
        zp2test::ClearWatchedCalls();
        Update(0);
        CHILD_CHECK(check, Calls("func_8014B768").empty());
        (void)front;
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// The smaller rules of the update.

TEST(RacerUpdateSweeps, FullSweepsRunOnFullFramesForViewsAndEveryFourthFrameOtherwise) {
    struct Case {
        const char* name;
        int racer;
        bool view;
        s32 full, frames;
        bool sweep;  // else the cached one
    };
    // A racer without a view gets its full sweep when the frame count and its index leave the same
    // remainder by 4, so racer 1 has 1 and 5 but not 2. Racer 0 has one on frame 5 only because of
    // its view, and on frame 4 the partial frame still rules it out.
    static const Case kCases[] = {
        {"view, full frame", 0, true, 1, 5, true},      {"view, partial frame", 0, true, 0, 4, false},
        {"no view, its fourth", 1, false, 1, 1, true},  {"no view, not its fourth", 1, false, 1, 2, false},
        {"no view, its fourth again", 1, false, 1, 5, true},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        static ViewRecord view;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const Ring ring = Start();
            RacerState& racer = Bike(ring, c.racer);
            racer.view = c.view ? GameWord(&view) : 0;
            D_80091E78 = c.frames;
            zp2test::ClearWatchedCalls();
            Update(c.racer, 0, 0, 0, c.full);
            // One sweep for each wheel, so the expected number is 2 for the kind that ran and 0
            // for the other.
            CHILD_CHECK_EQ(check, Calls("func_800FDA98").size(), c.sweep ? 2u : 0u);
            CHILD_CHECK_EQ(check, Calls("func_800FDBFC").size(), c.sweep ? 0u : 2u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateSweeps, TheSweepStartMovesOnlyWhenAFullSweepRan) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 1);
        D_80091E78 = 2;  // not racer 1's fourth: the cached sweep
        const Vec3 f = Load(racer.forward);
        for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, f * 5.0f);
        // No hit kept: the cached sweep runs a full one and the start moves.
        Update(1);
        CHECK_NEAR(check, Length(Load(racer.frontSweepFrom) - Load(racer.frontPoint)), 0.0f, 1e-4f);
        // Kept to compare after the second update, in which the racer moves on but the start of
        // the sweep should not.
        const Vec3 from = Load(racer.frontSweepFrom);
        // Its hit kept (the road): the re-test settles it, the start stays.
        Update(1);
        CHILD_CHECK(check, Length(Load(racer.frontSweepFrom) - from) == 0.0f);
        CHECK_NEAR(check, Length(Load(racer.frontLastSweep) - Load(racer.frontPoint)), 0.0f, 1e-4f);
        // Makes sure the racer did move, by about 5 in a tick; a racer standing still would pass
        // the check on the sweep start without proving anything.
        CHILD_CHECK(check, Length(Load(racer.frontPoint) - from) > 1.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateSweeps, ADamagedRacerDarkensTheGroundUnderItsFrontFace) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (float energy : {50.0f, 100.0f}) {
            check.Case(std::to_string(energy));
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            racer.energy = energy;
            // A made-up face, so the front hit names something to darken. It is set only around
            // the one update, since the wrapper would report it in every later sweep.
            gFace = zp2test::TestWord(0x6000);
            Update(0);
            gFace = 0;
            const auto calls = Calls("func_800F2C30");
            // Full energy is 100 and leaves the ground alone. Below it there is one call, for the
            // front wheel only, although the rear's sweep reports the same face.
            CHILD_CHECK_EQ(check, calls.size(), energy < 100.0f ? 1u : 0u);
            if (!calls.empty()) {
                CHILD_CHECK_EQ(check, calls[0].args[0], zp2test::TestWord(0x6000));
                CHILD_CHECK_EQ(check, calls[0].args[1], zp2test::TestWord(0x6000) + 0x100);
                CHILD_CHECK_EQ(check, calls[0].args[2], GameWord(racer.frontPoint));
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateDetails, CountdownsWheelTurnAndForwardSpeed) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        racer.jamTicks = 5.0f;
        racer.hitShake = 5;
        const Vec3 f = Load(racer.forward);
        Store(racer.velocity, f * 10.0f);
        // The turn grows by the forward speed and wraps at 65536: 65530 + 10 = 65540, which leaves
        // 4.
        racer.wheelTurn = 65530.0f;
        Update(0);
        CHECK_NEAR(check, racer.jamTicks, 4.0f, 0.0f);
        CHILD_CHECK_EQ(check, racer.hitShake, 4);
        CHECK_NEAR(check, racer.forwardSpeed, 10.0f, 1e-4f);
        CHECK_NEAR(check, racer.wheelTurn, 4.0f, 1e-2f);
        // A culled computer's hit shake falls by all its ticks.
        RacerState& other = Bike(ring, 1);
        // Two culled updates take nothing off at the time. The third steps with three ticks, and 5
        // - 3 = 2.
        other.hitShake = 5;
        Update(1, 0, 0, 0, 0);
        Update(1, 0, 0, 0, 0);
        Update(1, 0, 0, 0, 1);
        CHILD_CHECK_EQ(check, other.hitShake, 2);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateDetails, TheAimLevelsTheWheelsGroundPoints) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        RacerState& racer = Bike(ring, 0);
        // The rear sphere becomes 10 larger than the front's 16, so on level road the line between
        // the wheel centres tilts while the line between their ground points stays level.
        GamePtr<VehicleModel>(racer.model)->rearRadius = 26.0f;
        // Starts the aim far off, pointing straight up, so that a value near 0 afterwards must
        // come from the updates.
        Store(racer.aim, {0, 1, 0});
        for (int i = 0; i < 3; ++i) Update(0);
        // The rear rides 10 higher on its larger sphere; its ground point does not.
        CHILD_CHECK(check, racer.heading[1] < -0.1f);
        CHECK_NEAR(check, racer.aim[1], 0.0f, 0.02f);
        GamePtr<VehicleModel>(racer.model)->rearRadius = 16.0f;
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// In the air, the stick's lift pulls the front down more than the rear; the
// pitch limit holds a human's body to 0.3 of its length across the route, a
// computer's to 0.1.
TEST(RacerUpdateDetails, LiftAndTheAirbornePitchLimit) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // Lifts the whole racer 1000 off the road, sweep starts included, so neither wheel touches
        // during the update.
        auto airborne = [](const Ring& ring, int n) -> RacerState& {
            RacerState& racer = Bike(ring, n);
            for (f32* p : {racer.frontPoint, racer.rearPoint, racer.frontPoint2, racer.rearPoint2,
                           racer.frontSweepFrom, racer.rearSweepFrom, racer.frontLastSweep, racer.rearLastSweep})
                p[1] += 1000.0f;
            return racer;
        };
        {
            check.Case("lift");
            const Ring ring = Start();
            RacerState& racer = airborne(ring, 0);
            Update(0, 0, 0, 70);
            CHILD_CHECK(check, racer.heading[1] < -1e-4f);
            // The same flight without the stick. It stays level, which shows that the tilt of the
            // first run comes from the lift.
            const Ring again = Start();
            RacerState& level = airborne(again, 0);
            Update(0);
            CHECK_NEAR(check, level.heading[1], 0.0f, 1e-5f);
        }
        for (int n : {0, 1}) {
            check.Case(n == 0 ? "human" : "computer");
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& racer = airborne(ring, n);
            // The front 0.2 of the body above the rear.
            const float length = racer.bodyLength;
            // Tilts the body by about 0.2, which lies between the two limits: the human at 0.3
            // keeps it and the computer is brought down to 0.1.
            for (f32* p : {racer.frontPoint, racer.frontPoint2}) p[1] += 0.2f * length;
            // The height difference over the length as it really is after lifting, since raising
            // the front has also made the body longer.
            const float tilt = (racer.frontPoint[1] - racer.rearPoint[1]) /
                               Length(Load(racer.frontPoint) - Load(racer.rearPoint));
            Update(n);
            const Vec3 body = Load(racer.frontPoint) - Load(racer.rearPoint);
            CHECK_NEAR(check, std::fabs(body.y) / Length(body), n == 0 ? tilt : 0.1f, 2e-3f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateDetails, AirDragNeedsBothWheelsInTheAir) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        racekit::Fakes().downStrength = 0.0f;
        RacerState& racer = Bike(ring, 0);
        // The rear into the road (the length keeping lifts it 1), the front 24 above it.
        racer.rearPoint[1] -= 3.0f;
        for (f32* p : {racer.frontPoint, racer.frontPoint2}) p[1] += 24.0f;
        const Vec3 f = Load(racer.forward);
        for (f32* v : {racer.frontVel, racer.rearVel, racer.frontVel2, racer.rearVel2}) Store(v, f * 138.0f);
        Update(0);
        CHILD_CHECK_EQ(check, racer.rearHit.kind, 0);
        // If the drag applied it would take 138 / 35, or 3.9, off the speed. A tolerance of 0.5
        // leaves room for small contact effects and still shows that it did not.
        CHECK_NEAR(check, Dot(Load(racer.frontVel2), f), 138.0f, 0.5f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateDetails, DamagingSurfacesRumbleAHuman) {
    struct Case {
        s32 kind;
        s32 strength, length;
    };
    // Kind 14 alone leaves no normal (its push is apart): the front counts as in the air.
    static const Case kCases[] = {{1, 2, 4}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.kind));
            const Ring ring = Start();
            racekit::SurfaceRegion region;
            region.first = 0, region.last = 40, region.kind = c.kind;
            racekit::Fakes().regions.push_back(region);
            Bike(ring, 0);
            Update(0);
            bool found = false;
            // Other rumbles may be queued in the same update, so one entry with the wanted
            // strength and length is enough.
            for (const auto& q : racekit::Rumble())
                found = found || (s32(q.args[1]) == c.strength && s32(q.args[2]) == c.length);
            CHILD_CHECK(check, found);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateDetails, RevsFollowTheRoadSpeedOrTheThrottle) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // On the road: a tenth of the way to the front speed, or the speed within 1.
        check.Case("on the road");
        float speed = 0.0f;
        // The order matters: the first pass finds the speed the bike has after one update, and the
        // other two place their revs relative to it. At 0.5 above, the revs jump to the speed; at
        // 1.5 above, they close a tenth and stay 1.35 above.
        for (float offset : {50.0f, 0.5f, 1.5f}) {
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            const float before = offset == 50.0f ? 50.0f : speed + offset;
            racer.rev = before;
            Update(0);
            const float s = Length(Load(racer.frontVel));
            if (offset == 50.0f) speed = s;
            CHECK_NEAR(check, s, speed, 1e-5f);
            CHECK_NEAR(check, racer.rev, offset <= 1.0f ? s : before + (s - before) * 0.1f, 1e-4f);
        }
        for (bool throttle : {true, false}) {
            check.Case(throttle ? "in the air, throttle" : "in the air, no throttle");
            const Ring ring = Start();
            racekit::Fakes().downStrength = 0.0f;
            RacerState& racer = Bike(ring, 0);
            for (f32* p : {racer.frontPoint, racer.rearPoint, racer.frontPoint2, racer.rearPoint2, racer.frontSweepFrom,
                           racer.rearSweepFrom, racer.frontLastSweep, racer.rearLastSweep})
                p[1] += 1000.0f;
            racer.rev = 10.0f;
            Update(0, throttle ? B(kControlAccelerate) : 0);
            // Off the ground the road no longer sets the revs: the throttle adds 1 an update, and
            // without it 10 falls to 9.9.
            CHECK_NEAR(check, racer.rev, throttle ? 11.0f : 9.9f, 1e-5f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerUpdateDetails, TheSpeedEffectDecaysToZeroAndTheRiderAndContactsAreHeard) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        static ViewRecord view;
        for (bool rider : {true, false}) {
            check.Case(rider ? "rider, view" : "no rider, no view");
            const Ring ring = Start();
            RacerState& racer = Bike(ring, 0);
            if (!rider) racer.model = racekit::Model(1);
            racer.view = rider ? GameWord(&view) : 0;
            // Less than one update's fall, so the effect must stop at exactly 0 and not go
            // negative.
            racer.speedEffect = 0.005f;
            Update(0);
            CHECK_NEAR(check, racer.speedEffect, 0.0f, 0.0f);
            CHILD_CHECK_EQ(check, Calls("func_800AEDFC").size(), rider ? 1u : 0u);
            CHILD_CHECK_EQ(check, Calls("func_800F30A8").size(), rider ? 1u : 0u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The rear set back to the body's length shares its move with the front:
// seen after a two-tick settle, which keeps a seventh of each wheel's lead.
TEST(RacerUpdateDetails, KeepingTheLengthSharesTheRearsMoveWithTheFront) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = Start();
        racekit::Fakes().downStrength = 0.0f;
        RacerState& racer = Bike(ring, 1);
        for (f32* p : {racer.frontPoint, racer.rearPoint, racer.frontPoint2, racer.rearPoint2, racer.frontSweepFrom,
                       racer.rearSweepFrom, racer.frontLastSweep, racer.rearLastSweep})
            p[1] += 1000.0f;
        // The wheels now stand 10 farther apart than the body allows, so the next step has to pull
        // them together along the heading.
        racer.bodyLength -= 10.0f;
        const Vec3 f = Load(racer.forward);
        Update(1, 0, 0, 0, 0);  // no view sees it: two ticks at the next step
        Update(1, 0, 0, 0, 1);
        // The 5 is half of the 10 taken off the length, and the settle leaves a seventh of it,
        // about 0.714, as the rear's lead over the front.
        CHECK_NEAR(check, Dot(Load(racer.rearVel), f) - Dot(Load(racer.frontVel), f), 5.0f / 7.0f, 1e-3f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerBodyStep, TheSpringFollowsTheUpVectorsTurnAndTheRearStopsAt35) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        RacerState& r = Sprung(10.0f, 15.0f);
        // The up vector's y rises from 0.8 to 1 in this step. At a height of 10 that carries the
        // body up by 10 x 0.2 = 2, to 12.
        Store(r.prevUpRear, {0.6f, 0.8f, 0.0f});
        func_801310A8(GameWord(&r));
        CHECK_NEAR(check, r.rearPoint2[1], 12.0f, 1e-4f);
        // The rear body's limit is 35 above its wheel, well short of the front's 55, so 40 is cut
        // back here where the front would keep it.
        RacerState& s = Sprung(40.0f, 15.0f);
        func_801310A8(GameWord(&s));
        CHECK_NEAR(check, s.rearPoint2[1], 35.0f, 1e-5f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
