// The computer driver on the race kit's ring: the pad it fills for turning
// round, steering and pedals, lanes and nitro, the main gun and the held
// item, and its look-ahead walk over routes that end, loop or mislead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/race/driver_walk.h"
#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

// Test records are in host order already.
extern "C" void* __wrap_zp2_stray_view(void* address, uint32_t) { return address; }

namespace {

using racekit::ButtonOf;
using racekit::Ring;
using zp2test::ChildChecks;

// The masks are looked up per control, so the expected values below name controls and not raw pad
// bits.
constexpr u16 kAccelerate = ButtonOf(kControlAccelerate), kBrake = ButtonOf(kControlBrake),
              kSlide = ButtonOf(kControlSlide), kNitro = ButtonOf(kControlNitro),
              kGun = ButtonOf(kControlMainGun), kFire = ButtonOf(kControlFire);

// Only b is scaled, giving a + k * b. Starting from {0, 0, 0} therefore gives b times k, which is
// how directions and velocities are built below.
Vec3 Plus(Vec3 a, Vec3 b, float k) { return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k}; }
void Put(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}
Vec3 Get(const f32* p) { return {p[0], p[1], p[2]}; }

// The class record the hold chance comes from.
s32 sClass[4];

// Racer 1 is the driven one, on the ring's last section: two sections on is
// past the array, so its look-ahead is its own side vector alone and the
// heading error is the body's sideways share. Racers 0 and 2 stand behind
// and ahead in the circuit order.
struct Scene {
    Ring ring;
    RacerState* self = nullptr;
    Vec3 f, s;  // the driven racer's route forward and side
};

constexpr int kLast = 31;

// Builds a fresh race with every racer on the ring's last section. The tests then overwrite just
// the fields their cases depend on, so a field set by one case stays set for the next unless it is
// written again.
Scene Drive(int racers = 1, int humans = 0, racekit::RingOptions ring = {}) {
    racekit::ResetFakes();
    Scene sc;
    sc.ring = racekit::BuildRing(ring);
    racekit::RaceOptions o;
    o.racers = racers;
    o.humans = humans;
    racekit::SetUpRace(o);
    const int section = ring.sections - 1;
    for (int i = 0; i < racers; ++i) racekit::PlaceRacer(sc.ring, i, section, 0.0f, kRacerComputer);
    // With a single racer the driven one is racer 0; racer 1 is driven only when there are others
    // to stand behind and ahead of it.
    RacerState& r = D_80170880[racers > 1 ? 1 : 0];
    sc.self = &r;
    const s32 side = r.tracker.side & 1;
    // The tracker keeps one forward and one side axis per route side, so the low bit of side picks
    // the pair the racer is on. The same index must be used for lateral.
    sc.f = Get(r.tracker.forward[side]);
    sc.s = Get(r.tracker.sideAxis[side]);
    r.tracker.extentPos = r.tracker.extentNeg = 500.0f;  // bounds +-300
    // The order table and each racer's circuitIndex must be inverses of each other. The identity
    // in both puts racer 0 directly behind racer 1 and racer 2 directly ahead.
    for (int i = 0; i < 8; ++i) D_80173CC8[i] = i;
    for (int i = 0; i < racers; ++i) D_80170880[i].circuitIndex = i;
    // Frame 100 is well before frame 1261, so the main gun stays out of the way of tests that do
    // not set the frame themselves.
    D_80091E74 = 100;
    D_8017CC58 = 2;
    D_80173BC8 = 0;
    D_8016B66E = 0;
    // A hold chance of 0 lets held items fire at once. The 45 in the next entry is the delay the
    // driver takes on when a shot is held back, and it shows up again in the hold test.
    sClass[1] = 0;
    sClass[2] = 45;
    D_80174550 = GameWord(sClass);
    return sc;
}

// The body turned so its alignment with the route is `along` and its
// sideways share `sideways` (the heading error on the last section).
void Aim(Scene& sc, float along, float sideways, float speed) {
    // The two shares should form a unit vector, as -0.5 and sqrt(0.75) do. Front and rear points
    // lie 40 either side of the position. The velocity follows the route and not the body, so a
    // racer aimed across or backwards still has its full speed along the route.
    RacerState& r = *sc.self;
    const Vec3 dir = Plus(Plus({0, 0, 0}, sc.f, along), sc.s, sideways);
    const Vec3 m = Get(r.position);
    Put(r.frontPoint, Plus(m, dir, 40.0f));
    Put(r.rearPoint, Plus(m, dir, -40.0f));
    Put(r.heading, dir);
    Put(r.velocity, Plus({0, 0, 0}, sc.f, speed));
}

OSContPad& Pad() { return D_80173BD0[1]; }

// Each call starts from an empty pad, so every button in the result was pressed by this one drive.
// The 9 in stick_y is a marker that shows whether the driver writes that axis. The racer's own
// state is not reset and carries over between calls.
OSContPad DriveOnce(const Scene& sc) {
    Pad() = {};
    Pad().stick_y = 9;
    func_800F8088(GameWord(&Pad()), GameWord(sc.self), GameWord(&D_80091F50));
    return Pad();
}

// Covers three ways the turning side is settled: by lateral when clearly backwards, by the side
// vector when only slightly backwards, and by the stored reverseSteer while a turn is being kept.
TEST(ComputerDriver, FacingBackwardsItTurnsAtFullLockUntilItFacesTheRoute) {
    // The checks are collected in ChildChecks, and their count is returned as the exit code, which
    // is why the outer test compares exitCode with 0 and prints err.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene sc = Drive();
        RacerState& self = *sc.self;
        struct Case {
            const char* name;
            float along, sideways, speed, lateral;
            float sideAlong;  // the route direction . the racer's side vector
            s32 reverse, wantReverse;
            s8 stick;
            u16 pedal;
        };
        const float h = std::sqrt(0.75f);
        // In the first row lateral 100 gives +1 although sideAlong is -1. In the last row the same
        // two values give -1, because at an alignment of -0.15 the side vector decides instead.
        // The third row keeps +1 although its lateral of -100 would choose -1, as the second row
        // shows.
        static const Case kCases[] = {
            {"backwards, to the outside, fast", -0.5f, h, 10.0f, 100.0f, -1.0f, 0, 1, 70, kBrake},
            {"backwards, to the inside, slow", -0.5f, h, 3.0f, -100.0f, 1.0f, 0, -1, -70, kAccelerate},
            {"a turn kept while it faces across", 0.05f, 0.99875f, 10.0f, -100.0f, -1.0f, 1, 1, 70, kBrake},
            {"the kept turn ends past 0.1", 0.2f, 0.9798f, 10.0f, -100.0f, 1.0f, -1, 0, -70, kBrake},
            {"slightly back: the side vector chooses", -0.15f, 0.9887f, 3.0f, 100.0f, -1.0f, 0, -1, -70, kAccelerate},
        };
        for (const Case& c : kCases) {
            check.Case(c.name);
            Aim(sc, c.along, c.sideways, c.speed);
            // Lateral is indexed by the current route side; writing the other entry would leave
            // the driver reading the old offset.
            self.tracker.lateral[self.tracker.side & 1] = c.lateral;
            self.reverseSteer = c.reverse;
            // A kind of -1 on both hits means no wheel touches the ground. That is what lets a
            // turn already under way keep its side.
            self.frontHit.kind = self.rearHit.kind = -1;
            Put(self.side, Plus({0, 0, 0}, sc.f, c.sideAlong));
            self.podCount = 2;
            const OSContPad p = DriveOnce(sc);
            CHILD_CHECK_EQ(check, p.stick_x, c.stick);
            CHILD_CHECK_EQ(check, p.button, c.pedal);
            CHILD_CHECK_EQ(check, p.stick_y, 9);
            CHILD_CHECK_EQ(check, self.reverseSteer, c.wantReverse);
            // The pod list is emptied by the drive even while turning round, so pods noted for one
            // frame do not linger into the next.
            CHILD_CHECK_EQ(check, self.podCount, 0);
        }
        // A wheel on the ground lets the turn choose its side again.
        check.Case("grounded: chosen anew");
        // The same state as a kept turn to +1, except that the front wheel now has a hit. With
        // lateral at -100 a fresh choice gives -1, so the sign flips.
        Aim(sc, -0.5f, h, 10.0f);
        self.tracker.lateral[self.tracker.side & 1] = -100.0f;
        self.reverseSteer = 1;
        self.frontHit.kind = 1;
        CHILD_CHECK_EQ(check, DriveOnce(sc).stick_x, -70);
        CHILD_CHECK_EQ(check, self.reverseSteer, -1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The stick is -70 times s, with s limited to 1 either way. For e = 0.05 in the middle, s = 4 *
// 0.05 = 0.2 and the stick is -14. At lateral 400, s = 0.5 + 2.667 = 3.167, which is cut to full
// lock.
TEST(ComputerDriver, SteeringAndPedalsFollowTheHeadingErrorAndTheLane) {
    struct Case {
        const char* name;
        float e, lateral, speed;
        s32 hold;
        bool blind;
        s8 stick;  // within 1
        u16 buttons;
    };
    // Bounds +-300: inside s = 4e + 0.0002 x, outside 10e + x / 150.
    static const Case kCases[] = {
        {"inside: s = 0.2", 0.05f, 0.0f, 70.0f, 0, false, -14, kAccelerate},
        {"the other way", -0.05f, 0.0f, 70.0f, 0, false, 14, kAccelerate},
        {"outside: s = 3.167 brakes from 50", 0.05f, 400.0f, 51.0f, 0, false, -70, kBrake},
        {"outside: s = 3.167 accelerates below 50", 0.05f, 400.0f, 49.0f, 0, false, -70, kAccelerate},
        {"outside the lower bound", 0.0f, -400.0f, 70.0f, 0, false, 70, kAccelerate},
        {"inside off the middle", 0.0f, 250.0f, 70.0f, 0, false, -3, kAccelerate},
        {"below 20: x 0.3", 0.05f, 0.0f, 10.0f, 0, false, -4, kAccelerate},
        {"at 40: x 0.65", 0.05f, 0.0f, 40.0f, 0, false, -9, kAccelerate},
        {"blinded: no stick, pedals kept", 0.05f, 400.0f, 60.0f, 0, true, 0, kBrake},
        {"the start hold: no pedal", 0.05f, 0.0f, 70.0f, 1, false, -14, 0},
    };
    // The lambda captures nothing and can still read kCases because the table has static storage.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene sc = Drive();
        RacerState& self = *sc.self;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // The forward share is worked out from the error so that the body direction keeps
            // length 1: for e = 0.05 it is about 0.99875.
            Aim(sc, std::sqrt(1.0f - c.e * c.e), c.e, c.speed);
            self.tracker.lateral[self.tracker.side & 1] = c.lateral;
            self.reverseSteer = 0;
            // The two values sit on either side of the blinding limit: a white tint of 0.4 blinds
            // and 0.39 does not. The colour's fourth byte is 0 in both, so it plays no part in
            // counting as white.
            self.tint = c.blind ? 0.4f : 0.39f;
            self.tintColour[0] = self.tintColour[1] = self.tintColour[2] = 255;
            self.tintColour[3] = 0;
            D_80173BC8 = c.hold;
            self.podCount = 3;  // addresses 0: nothing to steer round
            Pad().button = kSlide;
            const OSContPad p = DriveOnce(sc);
            // One step of slack absorbs rounding: at lateral 250, s = 250 * 0.0002 = 0.05 and the
            // stick value is -3.5 before it becomes a whole number.
            CHILD_CHECK(check, std::abs(p.stick_x - c.stick) <= 1);
            CHILD_CHECK_EQ(check, p.button, c.buttons);
            CHILD_CHECK_EQ(check, p.button & kSlide, 0);
            CHILD_CHECK_EQ(check, self.podCount, 0);
        }
        // A tint short of white does not blind.
        check.Case("red tint");
        // The last case left the start hold on, so it is cleared here. The error is again 0.05,
        // since 0.0025 is its square, and the stick should be the unblinded -14 even at full tint.
        D_80173BC8 = 0;
        Aim(sc, std::sqrt(1.0f - 0.0025f), 0.05f, 70.0f);
        self.tint = 1.0f;
        self.tintColour[1] = 254;
        CHILD_CHECK(check, std::abs(DriveOnce(sc).stick_x + 14) <= 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Three racers: 0 behind, 1 driven, 2 ahead, set where each case puts them.
struct Geometry {
    // The default of 20,000 is beyond every range used here, so a case that leaves a racer at its
    // default takes it out of the decision.
    float d = 20000.0f;  // ahead, along the route (or beside it)
    bool aheadBeside = false;
    float lined = 1.0f;  // the ahead racer's route direction . own
    float e = 20000.0f;  // behind
    bool behindBeside = false;
};

// Sets the driven racer straight on its route at speed 70 and then places the other two relative
// to it. Nobody has any front point velocity afterwards, so a test that needs a closing speed must
// set it after this call.
void Arrange(Scene& sc, const Geometry& g) {
    RacerState& self = *sc.self;
    Aim(sc, 1.0f, 0.0f, 70.0f);
    const Vec3 front = Get(self.frontPoint), mid = Get(self.position);
    // Front point and position move by the same offset, keeping the distance equal whichever is
    // measured. The sign applies only along the route; a racer placed beside goes to the positive
    // side whether it is the one ahead or behind.
    auto place = [&](RacerState& o, float dist, bool beside, float sign, float lined) {
        const Vec3 way = beside ? sc.s : Plus({0, 0, 0}, sc.f, sign);
        Put(o.frontPoint, Plus(front, way, dist));
        Put(o.position, Plus(mid, way, dist));
        Put(o.frontVel, {0, 0, 0});
        const s32 side = o.tracker.side & 1;
        // The sideways share sqrt(1 - lined^2) keeps the direction at length 1, so its product
        // with the driven racer's forward is exactly lined. The max guards the root against a
        // value just below 0 from rounding.
        Put(o.tracker.forward[side], Plus(Plus({0, 0, 0}, sc.f, lined), sc.s, std::sqrt(std::max(0.0f, 1.0f - lined * lined))));
        // Both are cleared so that the other racers count as still racing and not wrecked,
        // whatever an earlier drive left.
        o.raceDone = o.wreckCount = 0;
    };
    place(D_80170880[2], g.d, g.aheadBeside, 1.0f, g.lined);
    place(D_80170880[0], g.e, g.behindBeside, -1.0f, 1.0f);
    Put(self.frontVel, {0, 0, 0});
}

// Each row pairs an item code with a placement, mostly on both sides of a limit. Several codes can
// share one rule, as 0 and 3 do for the mortar, and the rows use different codes of a group to
// cover that.
TEST(ComputerDriver, TheHeldItemFiresByItsCodeAndTheOthersPlaces) {
    struct Case {
        const char* name;
        s32 code;
        Geometry g;
        bool fire;
        // The wait going in and the wait expected after one drive. Firing a homing item raises it
        // from 0 to 120, a wait of 5 drops to 4 without firing, and a homing item that is too near
        // leaves it at 0.
        s32 wait = 0, wantWait = 0;
        s32 frame = 100;
    };
    // The inner braces fill Geometry in order: distance ahead, ahead beside, lined, distance
    // behind, behind beside. A test of the racer behind therefore spells out the first three
    // defaults, and an empty pair leaves both racers out of range.
    static const Case kCases[] = {
        {"mortar in range, lined up", 0, {700.0f}, true},
        {"mortar too far", 3, {1200.0f}, false},
        {"mortar not lined up enough", 0, {700.0f, false, 0.998f}, false},
        {"missiles lined up above 0.9", 5, {1500.0f, false, 0.95f}, true},
        {"missiles across", 4, {1500.0f, false, 0.85f}, false},
        {"homing: fires and waits 120", 7, {2000.0f}, true, 0, 120},
        {"homing: waiting", 11, {2000.0f}, false, 5, 4},
        {"homing: too near", 9, {500.0f}, false, 0, 0},
        {"rear rocket behind in line", 12, {20000.0f, false, 1.0f, 1000.0f}, true},
        {"rear rocket, the racer behind beside", 13, {20000.0f, false, 1.0f, 1000.0f, true}, false},
        {"rear rocket too far", 12, {20000.0f, false, 1.0f, 6000.0f}, false},
        {"shield: the racer ahead beside", 14, {800.0f, true}, true},
        {"shield: the racer behind beside within 500", 14, {20000.0f, false, 1.0f, 400.0f, true}, true},
        {"shield: the racer behind beside at 700", 14, {20000.0f, false, 1.0f, 700.0f, true}, false},
        {"sidecannon: the racer behind beside at 700", 19, {20000.0f, false, 1.0f, 700.0f, true}, true},
        {"sidecannon: the racer ahead in line", 19, {800.0f}, false},
        {"mine between 1,000 and 5,000", 18, {20000.0f, false, 1.0f, 2000.0f}, true},
        {"mine too near", 18, {20000.0f, false, 1.0f, 800.0f}, false},
        {"flame behind in line", 20, {20000.0f, false, 1.0f, 800.0f}, true},
        {"flame too far", 20, {20000.0f, false, 1.0f, 1000.0f}, false},
        {"flare within 2,000", 27, {20000.0f, false, 1.0f, 1500.0f}, true},
        {"flare too far", 27, {20000.0f, false, 1.0f, 2500.0f}, false},
        {"none: the wait cleared", 60, {700.0f}, false, 7, 0},
        {"another code on frame 1,280", 40, {}, true, 0, 0, 1280},
        {"another code on frame 1,281", 40, {}, false, 0, 0, 1281},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene sc = Drive(3, 0);
        RacerState& self = *sc.self;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Arrange(sc, c.g);
            self.heldCode = c.code;
            self.aiFireWait = c.wait;
            self.aiFireDelay = 0;
            // A timer of 1000 cannot run out within one drive, so no new gun mode is drawn and the
            // row's result depends on the item alone.
            self.aiGunTimer = 1000;
            self.aiGunMode = 0;
            D_80091E74 = u32(c.frame);
            CHILD_CHECK_EQ(check, (DriveOnce(sc).button & kFire) != 0, c.fire);
            CHILD_CHECK_EQ(check, self.aiFireWait, c.wantWait);
        }
        // The last row left the frame at 1281, so it is put back before the separate checks.
        D_80091E74 = 100;
        check.Case("a delay counts down instead");
        // The first row's placement, in which the mortar fires. Only the delay of 3 stops it here,
        // and it drops to 2.
        Arrange(sc, {700.0f});
        self.heldCode = 0;
        self.aiFireDelay = 3;
        CHILD_CHECK_EQ(check, DriveOnce(sc).button & kFire, 0);
        CHILD_CHECK_EQ(check, self.aiFireDelay, 2);
        // The hold chance of 256 always holds at a human, never at a computer.
        sClass[1] = 256;
        // The flare's target is the racer behind, which is racer 0. Raising the human count from 0
        // to 1 turns exactly that racer into a human while the driven racer 1 stays a computer.
        for (int humans : {0, 1}) {
            check.Case(humans ? "human target: held" : "computer target: fired");
            D_80173C28 = humans;
            Arrange(sc, {20000.0f, false, 1.0f, 1500.0f});
            self.heldCode = 27;
            self.aiFireDelay = 0;
            CHILD_CHECK_EQ(check, (DriveOnce(sc).button & kFire) != 0, humans == 0);
            // A held shot loads the delay with 45 from the class record. A shot that is fired
            // leaves it at 0.
            CHILD_CHECK_EQ(check, self.aiFireDelay, humans ? 45 : 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The gun fires on letting go of the button, so the driver normally holds it down and a missing
// kGun means either a release or no gun use at all.
TEST(ComputerDriver, TheMainGunWaitsForFrame1261AndReleasesOnlyWhenLinedUp) {
    struct Case {
        const char* name;
        s32 frame;
        float d;
        float off;  // sideways share of the way to the racer ahead
        s16 shots;
        s32 mode;
        float energy;
        bool held;
    };
    // The rows starting at frame 1261 change one condition at a time from the released row. The
    // shot limit lies between 19 and 20, and mode 1 is needed for a release.
    static const Case kCases[] = {
        {"frame 1,260: nothing", 1260, 1000.0f, 0.0f, 0, 1, 10.0f, false},
        {"lined up in range: released", 1261, 1000.0f, 0.0f, 0, 1, 10.0f, false},
        {"20 shots out: held", 1261, 1000.0f, 0.0f, 20, 1, 10.0f, true},
        {"19 shots out: released", 1261, 1000.0f, 0.0f, 19, 1, 10.0f, false},
        {"past 2,000: held", 1261, 2500.0f, 0.0f, 0, 1, 10.0f, true},
        {"within 50: held", 1261, 40.0f, 0.0f, 0, 1, 10.0f, true},
        {"not lined up: held", 1261, 1000.0f, 0.02f, 0, 1, 10.0f, true},
        {"mode 0: held", 1261, 1000.0f, 0.0f, 0, 0, 10.0f, true},
        {"no gun energy: held", 1261, 1000.0f, 0.0f, 0, 1, 0.0f, true},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene sc = Drive(3, 0);
        RacerState& self = *sc.self;
        D_8017CC58 = 21;  // 20 / 21 = 0: every draw allows the release
        for (const Case& c : kCases) {
            check.Case(c.name);
            Arrange(sc, {});
            RacerState& ahead = D_80170880[2];
            const Vec3 way = Plus(Plus({0, 0, 0}, sc.f, 1.0f), sc.s, c.off);
            // The way has length sqrt(1 + off^2), so dividing by it keeps the distance at exactly
            // d. With off = 0.02 the alignment is 1 / sqrt(1.0004), about 0.9998, and that is
            // already too far out of line to release.
            Put(ahead.frontPoint, Plus(Get(self.frontPoint), way, c.d / std::sqrt(1.0f + c.off * c.off)));
            self.heldCode = 60;
            self.aiGunTimer = 1000;
            // Set together with the long timer, the mode stays what the row asks for; an expired
            // timer would draw another one.
            self.aiGunMode = c.mode;
            self.aiGunHeld = 0;
            self.gunEnergy = c.energy;
            D_8016B66E = c.shots;
            D_80091E74 = u32(c.frame);
            CHILD_CHECK_EQ(check, (DriveOnce(sc).button & kGun) != 0, c.held);
            CHILD_CHECK_EQ(check, self.aiGunHeld, c.held ? 1 : 0);
        }
        check.Case("beyond 3,000: no gun");
        Arrange(sc, {3500.0f});
        // Mode 0 held the button at a distance of 1,000, so a free button at 3,500 comes from the
        // range and not from a release.
        self.aiGunMode = 0;
        D_80091E74 = 2000;
        CHILD_CHECK_EQ(check, DriveOnce(sc).button & kGun, 0);
        // The timer's reset draws a new mode, never 1 before frame 1261.
        check.Case("the timer's reset");
        // The reset is drawn at random, so it is repeated 32 times to check the range 20 to 59 and
        // the mode over many draws.
        for (int i = 0; i < 32; ++i) {
            D_80091E74 = 1200;
            self.aiGunTimer = 0;
            DriveOnce(sc);
            CHILD_CHECK(check, self.aiGunTimer >= 20 && self.aiGunTimer < 60);
            CHILD_CHECK_EQ(check, self.aiGunMode, 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ComputerDriver, LanesFollowTheRoadPodsAndTheRacerAhead) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene sc = Drive(3, 0);
        RacerState& self = *sc.self;
        RacerState& ahead = D_80170880[2];
        const s32 side = self.tracker.side & 1;
        // Stands in for a pod record, from which the driver reads a lateral offset as a float at
        // byte 56.
        alignas(4) static u8 pod[64];
        // Bounds 0.6 x the half-widths: +300 and -150, middle 75.
        struct Bound {
            const char* name;
            float lateral;
            float pod;  // 0: none registered
            s8 stick;
        };
        // Aimed straight, only the offset from the lane matters. At 200 without a pod, (200 - 75)
        // * 0.0002 * 70 = 1.75, giving -1. With a pod at 100 the steeper gain applies: (200 - 100)
        // / 150 * 70 = 46.7, giving -46. The lane must lie strictly between the bounds, so a pod
        // at 300 changes nothing.
        static const Bound kBounds[] = {
            {"inside", 200.0f, 0.0f, -1},
            {"past the upper bound", 320.0f, 0.0f, -70},
            {"past the lower bound", -160.0f, 0.0f, 70},
            {"inside near the lower bound", -140.0f, 0.0f, 3},
            {"a pod between the bounds is the lane", 200.0f, 100.0f, -46},
            {"a pod outside them is not", 200.0f, 400.0f, -1},
            {"a pod on the bound is not", 200.0f, 300.0f, -1},
        };
        for (const Bound& b : kBounds) {
            check.Case(b.name);
            Arrange(sc, {});
            self.tracker.extentPos = 500.0f;
            self.tracker.extentNeg = 250.0f;
            self.tracker.lateral[side] = b.lateral;
            self.laneState = 0;
            self.heldCode = 60;
            // Copying the bytes puts the float into the byte buffer without reading it through a
            // pointer of another type.
            std::memcpy(pod + 56, &b.pod, 4);
            self.podCount = b.pod != 0.0f ? 1 : 0;
            self.podAddress[0] = b.pod != 0.0f ? GameWord(pod) : 0;
            CHILD_CHECK(check, std::abs(DriveOnce(sc).stick_x - b.stick) <= 1);
        }
        // Overtaking: which side of the racer ahead, kept while closing fast.
        struct Lane {
            const char* name;
            float closing, own, other;
            s32 from, want;
        };
        // Lane 1 passes below the racer ahead and -1 above it. With no lane chosen, the own offset
        // decides: 0 is below 50 and gives 1, while 100 is above it and gives -1. A chosen lane is
        // kept until the other racer has moved far enough to that side, as at 160 or -80, but not
        // yet at 100 or -50.
        static const Lane kLanes[] = {
            {"not closing: no lane", 0.0f, 0.0f, 50.0f, 1, 0},
            {"closing slowly: no lane", 11.0f, 0.0f, 50.0f, -1, 0},
            {"from the lower side: pass below it", 20.0f, 0.0f, 50.0f, 0, 1},
            {"from the upper side: pass above it", 20.0f, 100.0f, 50.0f, 0, -1},
            {"above it while it moves up: switch", 20.0f, 0.0f, 160.0f, -1, 1},
            {"above it: kept", 20.0f, 0.0f, 100.0f, -1, -1},
            {"below it while it moves down: switch", 20.0f, 0.0f, -80.0f, 1, -1},
            {"below it: kept", 20.0f, 0.0f, -50.0f, 1, 1},
        };
        for (const Lane& l : kLanes) {
            check.Case(l.name);
            Arrange(sc, {3000.0f});
            self.podCount = 0;
            self.tracker.extentPos = 500.0f;
            self.tracker.extentNeg = 250.0f;
            Put(self.forward, sc.f);
            // Arrange left the racer ahead with no front point velocity, so this speed along
            // forward is the whole closing speed. At 11 no lane is taken and an old one is
            // dropped; at 20 one is.
            Put(self.frontVel, Plus({0, 0, 0}, sc.f, l.closing));
            self.tracker.lateral[side] = l.own;
            ahead.tracker.lateral[ahead.tracker.side & 1] = l.other;
            self.laneState = l.from;
            DriveOnce(sc);
            CHILD_CHECK_EQ(check, self.laneState, l.want);
        }
        // Nitro: behind the leader, the racer ahead well up the lap, on line.
        struct NitroCase {
            const char* name;
            s32 place;
            u32 own, other;
            float e;
            s32 count;
            float boost;
            s32 hold;
            bool want;
        };
        static const NitroCase kNitros[] = {
            {"second, 3,000 behind", 2, 0x11000, 0x11BB8, 0.0f, 1, 0.0f, 0, true},
            {"the leader", 1, 0x11000, 0x11BB8, 0.0f, 1, 0.0f, 0, false},
            {"1,500 behind", 2, 0x11000, 0x115DC, 0.0f, 1, 0.0f, 0, false},
            {"2,000 behind", 2, 0x11000, 0x117D0, 0.0f, 1, 0.0f, 0, false},
            {"across the line", 2, 0x1FF00, 0x20C00, 0.0f, 1, 0.0f, 0, true},
            {"off line", 2, 0x11000, 0x11BB8, 0.15f, 1, 0.0f, 0, false},
            {"no nitro left", 2, 0x11000, 0x11BB8, 0.0f, 0, 0.0f, 0, false},
            {"still boosting", 2, 0x11000, 0x11BB8, 0.0f, 1, 0.2f, 0, false},
            {"in the start hold", 2, 0x11000, 0x11BB8, 0.0f, 1, 0.0f, 1, false},
        };
        for (const NitroCase& n : kNitros) {
            check.Case(n.name);
            Arrange(sc, {});
            // Aims again after Arrange, which always sets the racer straight and would lose the
            // row's heading error.
            Aim(sc, std::sqrt(1.0f - n.e * n.e), n.e, 70.0f);
            self.tracker.lateral[side] = 0.0f;
            self.racePlace = n.place;
            self.tracker.lapProgress = n.own;
            ahead.tracker.lapProgress = n.other;
            self.nitroCount = n.count;
            self.boost = n.boost;
            D_80173BC8 = n.hold;
            CHILD_CHECK_EQ(check, (DriveOnce(sc).button & kNitro) != 0, n.want);
        }
        // The last row left the start hold on; clearing it keeps it from reaching anything run
        // afterwards.
        D_80173BC8 = 0;
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A plain route for the walk: next[i] the natural successor, a branch link
// where given, frame points along x at 100 per section unless all at 0.
struct PlainRoute {
    std::vector<TrackSection> sections;
    std::vector<s32> next;
    bool flat = false;  // every frame point at the racer's
    bool take = true;
    std::vector<s32> framed;  // the `next` each frame was given
};

// The walk sees the route only through these callbacks and the context pointer. The PlainRoute
// must therefore outlive the returned WalkRoute and must not be moved while it is in use.
driver::WalkRoute Plain(PlainRoute& p) {
    driver::WalkRoute w{};
    w.context = &p;
    w.count = s32(p.sections.size());
    w.at = [](s32 i, const void* c) -> const TrackSection* {
        auto& r = *static_cast<const PlainRoute*>(c);
        // A null section is how the walk learns that an index is outside the array. The next
        // callback does not check its index, so the walk must ask here first.
        return i >= 0 && i < s32(r.sections.size()) ? &r.sections[size_t(i)] : nullptr;
    };
    w.next = [](s32 i, const void* c) { return static_cast<const PlainRoute*>(c)->next[size_t(i)]; };
    w.takeBranch = [](s32, s32, const void* c) { return static_cast<const PlainRoute*>(c)->take; };
    w.frame = [](s32, s32 at, s32 next, Vec3& point, Vec3& side, const void* c) {
        // The context arrives as const, but the frame calls are recorded in it. Casting the const
        // away is allowed because Plain was given a route that is not const.
        auto& r = *const_cast<PlainRoute*>(static_cast<const PlainRoute*>(c));
        r.framed.push_back(next);
        point = {r.flat ? 0.0f : 100.0f * f32(at), 0.0f, 0.0f};
        side = {0.0f, 0.0f, 1.0f};
    };
    return w;
}

PlainRoute Line(int n, std::vector<s32> next) {
    PlainRoute p;
    p.sections.resize(size_t(n));
    // A section linked to its own index has no second way, which is why the plain routes never
    // branch although take is true.
    for (int i = 0; i < n; ++i) p.sections[size_t(i)].link = u16(i);
    p.next = std::move(next);
    return p;
}

TEST(ComputerDriverWalk, TheWalkEndsAtDeadEndsArrayEdgesAndAfterOneRound) {
    struct Case {
        const char* name;
        PlainRoute route;
        s32 start;
        f32 length;
        std::vector<s32> framed;
    };
    // With every frame point at the racer the walked distance never grows, so the length cannot
    // end this walk. Only the limit of one round, four frames for four sections, does.
    PlainRoute ring = Line(4, {1, 2, 3, 0});
    ring.flat = true;
    PlainRoute branch = Line(8, {1, 2, 3, 4, 5, 6, 7, -1});
    branch.sections[1].link = 6;
    // The copies are taken after the link to 6 is set. Each variant then changes one thing: the
    // choice, or the link itself.
    PlainRoute held = branch;
    held.take = false;
    PlainRoute wild = branch;
    wild.sections[1].link = 0x7FF0;
    PlainRoute jump = branch;
    jump.sections[1].link = 0x8005;  // a jump marker, not a second way
    // The expected list holds the next index passed to each frame call. In the branch case section
    // 0 leads to 1, section 1 to 6 by its link, section 6 to 7, and 7 ends the route: 1, 6, 7. The
    // walk starts at 10 walked, so a length of 10 is used up before the first frame.
    std::vector<Case> cases = {
        {"a dead end", Line(3, {1, 2, -1}), 0, 1e9f, {1, 2}},
        {"a next section past the array", Line(4, {1, 2, 3, 4}), 0, 1e9f, {1, 2, 3}},
        {"a start past the array", Line(4, {1, 2, 3, 0}), 5, 1e9f, {}},
        {"a four-section ring: one round", ring, 0, 1e9f, {1, 2, 3, 0}},
        {"the length reached", Line(8, {1, 2, 3, 4, 5, 6, 7, -1}), 0, 500.0f, {1, 2, 3, 4}},
        {"a branch taken", branch, 0, 1e9f, {1, 6, 7}},
        {"a branch not taken", held, 0, 1e9f, {1, 2, 3, 4, 5, 6, 7}},
        {"a branch outside the array", wild, 0, 1e9f, {1, 2, 3, 4, 5, 6, 7}},
        {"a jump marker", jump, 0, 1e9f, {1, 2, 3, 4, 5, 6, 7}},
        {"nothing to walk at length 10", Line(4, {1, 2, 3, -1}), 0, 10.0f, {}},
    };
    // Taken by reference and not const, since walking writes the frame record into the case's own
    // route.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const driver::WalkRoute w = Plain(c.route);
        const driver::Ahead a = driver::WalkAhead(w, c.start - 1, c.start, {0, 0, 0}, {0, 0, 1}, c.length);
        EXPECT_EQ(c.route.framed, c.framed);
        EXPECT_EQ(a.sections, s32(c.framed.size()));
    }
    // Each side vector weighs walked / length as it was before the frame:
    // walked 10, 10, 110, 310, then 610 ends the walk.
    PlainRoute p = Line(8, {1, 2, 3, 4, 5, 6, 7, -1});
    // Each frame adds its point's distance from the racer, not from the point before. The points
    // lie at 0, 100, 200 and 300, so 10 grows to 10, 110, 310 and 610, and 610 passes the length
    // of 500.
    const driver::Ahead a = driver::WalkAhead(Plain(p), -1, 0, {0, 0, 0}, {0, 0, 1}, 500.0f);
    // The leading 1 is the racer's own side vector at full weight. The four frames add 440 / 500 =
    // 0.88, for a total of 1.88.
    EXPECT_NEAR(a.target.z, 1.0f + (10.0f + 10.0f + 110.0f + 310.0f) / 500.0f, 1e-5f);
    EXPECT_NEAR(a.walked, 610.0f, 1e-3f);
}

TEST(ComputerDriver, BadCircuitEntriesShortRoutesAndAMissingHolderAreSurvived) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        {
            check.Case("circuit entries outside the roster");
            Scene sc = Drive(3, 0);
            RacerState& self = *sc.self;
            Arrange(sc, {700.0f});
            // Entries 0 and 2 name the racers behind and ahead of the driven one. With three
            // racers, 9 and -4 are both outside the roster. The mortar would fire at this
            // placement otherwise, and the old lane has to be dropped as well.
            D_80173CC8[0] = 9;
            D_80173CC8[2] = -4;
            self.heldCode = 0;
            self.laneState = 1;
            CHILD_CHECK_EQ(check, DriveOnce(sc).button & kFire, 0);
            CHILD_CHECK_EQ(check, self.laneState, 0);
            // Alone on the road: behind is the racer itself, never in line.
            self.heldCode = 20;
            CHILD_CHECK_EQ(check, DriveOnce(sc).button & kFire, 0);
        }
        // The four sections form a closed ring and the six a route with a dead end, so the two
        // walks must stop for different reasons.
        for (int sections : {4, 6}) {
            check.Case(sections == 4 ? "a four-section ring at speed" : "a dead-end route at speed");
            racekit::RingOptions o;
            o.sections = sections;
            o.radius = 20.0f;
            o.deadEnd = sections == 6;
            Scene sc = Drive(1, 0, o);
            RacerState& self = *sc.self;
            // Drive leaves the racer on the last section, where the look-ahead has nothing to
            // walk. Starting from section 0 gives it a route to follow.
            self.tracker.section[self.tracker.side & 1] = s16(Ring::Index(0));
            // At this speed the length is far beyond what such a small ring offers, so the walk
            // must end by its round limit or the dead end. A pedal on the pad shows that the drive
            // ran to its end.
            Aim(sc, 1.0f, 0.0f, 1e6f);
            CHILD_CHECK(check, (DriveOnce(sc).button & (kAccelerate | kBrake)) != 0);
        }
        {
            // The flame tactic steers into the follower's lane only with a holder burning.
            Scene sc = Drive(3, 0);
            RacerState& self = *sc.self;
            static WeaponHolder holder;
            holder.state = HOLDER_FIRING;
            holder.code = WEAPON_FLAME_EXHAUST;
            for (bool withHolder : {true, false}) {
                check.Case(withHolder ? "flame burning: the follower's lane" : "no holder: no tactic");
                // At 3,000 behind and with no item held, the follower can only affect the
                // steering.
                Arrange(sc, {20000.0f, false, 1.0f, 3000.0f});
                self.heldCode = 60;
                self.holder = withHolder ? GameWord(&holder) : 0;
                self.tracker.lateral[self.tracker.side & 1] = 0.0f;
                RacerState& behind = D_80170880[0];
                behind.tracker.lateral[behind.tracker.side & 1] = 50.0f;
                // With the tactic the lane is the follower's 50, so the stick is (50 - 0) / 150 *
                // 70 = 23.3. Without a holder the lane is the middle, where the racer already is,
                // and the stick stays at 0.
                CHILD_CHECK(check, std::abs(DriveOnce(sc).stick_x - (withHolder ? 23 : 0)) <= 1);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The route frames the walk asks for, by the middle section's array index.
std::vector<int> sFramed;
extern "C" void __real_func_800F1024(u32 tracker, u32 a, u32 b, u32 c, s32 side);
// Linked in place of func_800F1024 in the manner of the linker's wrap option. It notes the middle
// section and passes the call on unchanged, so the drive behaves as it would without it.
extern "C" void __wrap_func_800F1024(u32 tracker, u32 a, u32 b, u32 c, s32 side) {
    if (D_8017CCB8 != 0) {
        const u32 sections = TrackStaticSections();
        // The argument is an address, so its byte distance from the first section divided by the
        // record size gives the array index.
        sFramed.push_back(int((b - sections) / sizeof(TrackSection)));
    }
    __real_func_800F1024(tracker, a, b, c, side);
}

// The driven racer placed again at ring section `section`.
void MoveTo(Scene& sc, int section) {
    RacerState& r = racekit::PlaceRacer(sc.ring, 0, section, 0.0f, kRacerComputer);
    const s32 side = r.tracker.side & 1;
    sc.f = Get(r.tracker.forward[side]);
    sc.s = Get(r.tracker.sideAxis[side]);
    r.tracker.extentPos = r.tracker.extentNeg = 500.0f;
}

TEST(ComputerDriver, TheLookAheadWalksAsFarAsTheSpeedAndTakesTheBetterWay) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // Section chords of about 803: frames 1, 2 and 3 sections on from the
        // racer's route point end walks of 610, 2,010 and 4,010.
        struct Length {
            const char* name;
            float speed;
            size_t frames;
        };
        // The frame count rises by one each time the length passes another of those walk totals.
        // At rest the length does not exceed the starting distance, so no frame is asked for.
        static const Length kLengths[] = {
            {"at rest: nothing", 0.0f, 0}, {"speed 30", 30.0f, 1}, {"speed 100", 100.0f, 2}, {"speed 200", 200.0f, 3}};
        for (const Length& l : kLengths) {
            check.Case(l.name);
            Scene sc = Drive();
            MoveTo(sc, 7);
            Aim(sc, 1.0f, 0.0f, l.speed);
            // Drops whatever was recorded while the scene was set up, so the list holds this
            // drive's frames alone.
            sFramed.clear();
            DriveOnce(sc);
            CHILD_CHECK_EQ(check, sFramed.size(), l.frames);
            // From section 7 the first frame is centred two sections on, at 9.
            if (!sFramed.empty()) CHILD_CHECK_EQ(check, sFramed[0], Ring::Index(9));
        }
        // A fork at ring section 10: its way is taken when its record scores
        // better, and never through a record index no track holds.
        struct Fork {
            const char* name;
            int32_t ring, fork;  // c of each way's record
            bool badIndex;
            bool taken;
        };
        // The higher c wins: 90 on the fork's way takes it, and 90 on the ring's way keeps the
        // racer on the ring. The last row has the winning fork values of the first, so only the
        // bad index can keep it from being taken.
        static const Fork kForks[] = {
            {"the fork's way scores better", 10, 90, false, true},
            {"the ring's way scores better", 90, 10, false, false},
            {"a record index past the records", 10, 90, true, false},
        };
        for (const Fork& f : kForks) {
            check.Case(f.name);
            racekit::RingOptions o;
            o.forkFrom = 10;
            o.forkTo = 16;
            o.choiceRing[2] = f.ring;
            o.choiceFork[2] = f.fork;
            Scene sc = Drive(1, 0, o);
            MoveTo(sc, 7);
            // Written after the ring is built, since it replaces the record index of the fork's
            // first section.
            if (f.badIndex) GamePtr<TrackSection>(sc.ring.sections)[sc.ring.ForkIndex(0)].choice = 60000;
            Aim(sc, 1.0f, 0.0f, 400.0f);
            sFramed.clear();
            DriveOnce(sc);
            bool forked = false;
            // The fork's sections are stored after the ring's, so any index from the fork's first
            // one on means the walk went that way.
            for (int i : sFramed) forked = forked || i >= sc.ring.ForkIndex(0);
            CHILD_CHECK_EQ(check, forked, f.taken);
            // Without this, a walk that stopped before the fork would pass as one that declined
            // it. Speed 400 is enough for the frames at 9 and 10 and at least one beyond.
            CHILD_CHECK(check, sFramed.size() >= 3);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
