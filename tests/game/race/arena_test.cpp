// The arena vehicle on the race kit's ring (the arena flag set): its body
// as placed, the box kept in shape, contacts, steering and lean curves, grip,
// drive and brake, the wheel springs, the copy into the racer, corner
// sounds, and the mends for bodies past the array and collapsed corners.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/race/arena.h"
#include "game/race/bike_physics.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

// The tests look these calls up by name and read the arguments in the order listed here. For
// func_8005E04C, args[1] is the sound, args[2] the volume and args[3] the pitch as raw float bits.
ZP2_FAKE(void, func_80097F10, (u32 view, s32 snap), (view, snap))
ZP2_FAKE(void, func_8012A290, (u32 racer, s32 colour, f32 intensity, f32 hold), (racer, colour, intensity, hold))
ZP2_FAKE(void, func_801114B0, (u32 racer, s32 code), (racer, code))
ZP2_FAKE(void, func_800F2958, (u32 racer, u32 pad, u32 previous, u32 map), (racer, pad, previous, map))
ZP2_FAKE(void, func_800F30A8, (u32 racer), (racer))
ZP2_FAKE(void, func_800F36D8, (f32 slip, u32 racer), (slip, racer))
ZP2_FAKE(void, func_800F2C30, (u32 face, u32 group, u32 point), (face, group, point))
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(void, func_8005E09C, (u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch),
         (racer, sound, volume, handle, pitch))
ZP2_FAKE(void, func_800FE714, (u32 racer, u32 direction, f32 force), (racer, direction, force))
ZP2_FAKE(void, func_80127154, (u32 racer), (racer))
ZP2_FAKE(s32, func_800AEDFC, (u32 racer), (racer))
ZP2_FAKE(void, func_8013B354, (u32 data, u32 a, u32 b, u32 c, s32 t), (data, a, b, c, t))
ZP2_WATCH(void, func_800FDD50, (u32 from, u32 to, s32 margin, u32 hit), (from, to, margin, hit))
ZP2_WATCH(void, func_800F24FC, (u32 racer), (racer))
extern "C" void* __wrap_zp2_stray_view(void* address, uint32_t) { return address; }

// The ship block comes from the test: room, or none.
bool gNoRoom = false;
// Each successful call hands out the same block of test memory, so two blocks taken in one run
// would share their bytes. The size is recorded but not checked against the room there.
extern "C" u32 func_8004D4A8(s32 size) {
    zp2test::RecordCall("func_8004D4A8", zp2test::CallArgs(size));
    return gNoRoom ? 0u : zp2test::TestWord(0x8000);
}

namespace {

using namespace bike;
using racekit::Ring;
using zp2test::ChildChecks;

#define CHECK_NEAR CHILD_CHECK_NEAR

// Recorded arguments are 64 bits wide, and a float sits in the low 32 as its bit pattern. A
// numeric cast would give the pattern's integer value instead of the float.
float FloatOf(uint64_t arg) { return std::bit_cast<float>(uint32_t(arg)); }

// The frame number StartArena sets. It differs from the soundFrame of 0 that Vehicle gives, so a
// first corner sound is not held back as a repeat within one frame.
constexpr s32 kFrame = 1000;

u32 ModuleWord() { return zp2test::TestWord(0x4000); }

// The test module: corners (20, 5, 0) and (-20, 5, 0), length 100, radii
// 12 (rear) and 16 (front), width 40. The box's restoration takes its up as
// -(B - A) x F: with side A at -S (the first offset positive) the restored
// box turns over, so the handling runs with the sides the other way round.
ArenaVehicleModule& Module(bool handling = true) {
    // The module is cleared and filled again on each call, at one fixed address. A test that wants
    // the other side order calls this after StartArena and before Vehicle, because the body's
    // corners are placed from it.
    ArenaVehicleModule& m = *GamePtr<ArenaVehicleModule>(ModuleWord());
    std::memset(&m, 0, sizeof m);
    const f32 a[3] = {handling ? -20.0f : 20.0f, 5, 0}, b[3] = {handling ? 20.0f : -20.0f, 5, 0};
    std::memcpy(m.rearA, a, sizeof a);
    std::memcpy(m.rearB, b, sizeof b);
    m.length = 100.0f;
    m.rearRadius = 12.0f;
    m.frontRadius = 16.0f;
    m.width = 40.0f;
    return m;
}

// Gives each case the same start: fakes reset, ring and race built, then the arena's own globals,
// bodies and module. The globals are written after SetUpRace so that these values are the ones
// that stand.
Ring StartArena(s32 racers = 1, s32 humans = 1) {
    racekit::ResetFakes();
    Ring ring = racekit::BuildRing();
    racekit::RaceOptions ro;
    ro.racers = racers;
    ro.humans = humans;
    racekit::SetUpRace(ro);
    D_8017C958 = 1;
    D_80173BC8 = 0;
    D_8017C888 = 0;
    D_80091E74 = kFrame;
    D_80091E58 = 3;
    D_80093350 = 0;
    D_8017C950 = 0;
    // This also clears each body's module word. A body has no module until Vehicle gives it one,
    // and without a module the racer is not driven.
    std::memset(D_8016BE58, 0, sizeof D_8016BE58);
    // Every entry gets the same value, so no result can depend on which entry is read.
    for (f32& t : D_80160390) t = 1.0f;
    for (f32& t : D_801603C4) t = 100.0f;
    Module();
    // Calls made while setting up are dropped, so the counts checked later start from zero.
    zp2test::ClearWatchedCalls();
    return ring;
}

// Racer n placed mid-section as an arena vehicle, its body built there.
RacerState& Vehicle(const Ring& ring, int n, int section = 2, float lateral = 0.0f) {
    RacerState& r = racekit::PlaceRacer(ring, n, section, lateral, n < D_80173C28 ? kRacerHuman : kRacerComputer);
    // Model 1 is the plain vehicle in these tests. Cases that want a rider put Model(0) in after
    // this call, since it would be overwritten here.
    r.model = racekit::Model(1);
    r.soundFrame = 0;
    // There are four bodies, so racers 4 and 5 get null here and are placed without one. The
    // module word must be in before func_80144840, which lays out the corners from it.
    if (ArenaBody* b = ArenaBodyOf(n)) b->module = ModuleWord();
    func_80144840(n, GameWord(&r));
    return r;
}

// Only for n from 0 to 3: past that ArenaBodyOf gives null, which is dereferenced here.
ArenaBody& BodyOf(int n) { return *ArenaBodyOf(n); }

// Shifts the seven points together, so the shape stays as it was. The velocities and the up vector
// are left alone.
void Move(ArenaBody& b, Vec3 by) {
    for (f32* p : {b.frontA, b.rearA, b.frontB, b.rearB, b.frontWheel, b.rearWheel, b.roof}) Add(p, by);
}

// Corners resting on the road (front pushed 0.5, rear 0.5), wheels at their
// rest offsets, every point moving at v.
void OnGround(ArenaBody& b, Vec3 v = {}) {
    // The radii are 16 in front and 12 behind, and each height is 0.5 less, which is how far the
    // corners are pushed into a road at height 0.
    const f32 frontY = 15.5f, rearY = 11.5f;
    b.frontA[1] = b.frontB[1] = frontY;
    b.rearA[1] = b.rearB[1] = rearY;
    const Vec3 fm = (Load(b.frontA) + Load(b.frontB)) * 0.5f, rm = (Load(b.rearA) + Load(b.rearB)) * 0.5f;
    const Vec3 d = fm - rm;
    // Cross(d, Cross(up, d)) is the part of up at right angles to d. It is needed because the
    // front corners sit 4 higher than the rear, so the stored up no longer stands square on the
    // box.
    const Vec3 u = Normalised(Cross(d, Cross(Load(b.up), d)), {0, 1, 0});
    // 15 is the rest offset of both wheels when the steering value is 0, so the springs start
    // without a push.
    Store(b.frontWheel, fm + u * 15.0f);
    Store(b.rearWheel, rm + u * 15.0f);
    Store(b.roof, (fm + rm) * 0.5f + Vec3{0, 40, 0});
    for (auto& vel : b.vel) Store(vel, v);
}

// Racers below the human count read their pad from one array and the rest from another. MapOf
// splits the same way, but all computers share a single map.
u32 PadOf(int n) { return n < D_80173C28 ? GameWord(&D_8017CA08[n]) : GameWord(&D_80173BD0[n]); }
u32 MapOf(int n) { return n < D_80173C28 ? GameWord(&D_80091EA0[n]) : GameWord(&D_80091F50); }

// Runs one racer for one step with this pad. With previous left at 0, a button counts as newly
// pressed; passing the same button in previous makes it held, which matters for the grip and for
// nitro.
void Tick(int n, u16 buttons = 0, s8 x = 0, s8 y = 0, u32 previous = 0) {
    OSContPad& pad = *GamePtr<OSContPad>(PadOf(n));
    pad.button = buttons;
    pad.stick_x = x;
    pad.stick_y = y;
    func_800F3F74(PadOf(n), n, n, previous, MapOf(n), 1, 40);
}

u16 B(ButtonControl c) { return racekit::ButtonOf(c); }

// Axes taken from the corners themselves: from side A to side B, and from rear to front. In the
// handling setup A and B have changed sides, so this one runs against the racer's own side vector.
Vec3 S0(const ArenaBody& b) { return Normalised(Load(b.frontB) - Load(b.frontA), {}); }
Vec3 F0(const ArenaBody& b) { return Normalised(Load(b.frontA) - Load(b.rearA), {}); }

bool Finite(const ArenaBody& b) {
    const f32* f = reinterpret_cast<const f32*>(&b);
    // Word 27, at byte 108, is an address and not a float. Its bits could happen to read as
    // infinite or NaN, so it is passed over.
    for (size_t i = 0; i < sizeof b / 4; ++i)
        if (i != 27 && !std::isfinite(f[i])) return false;  // +108 the module word
    return true;
}

std::vector<zp2test::WatchedCall> Calls(const char* name) { return zp2test::WatchedCalls(name); }

// ---------------------------------------------------------------------------
// The body as placed.

TEST(ArenaBody, AFreshRecordSitsOnThePlacedRacer) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = StartArena();
        // With the first offset positive, side A lies at -S and B at +S, which is what the
        // expected corners below assume.
        Module(false);
        RacerState& racer = Vehicle(ring, 0);
        const ArenaBody& b = BodyOf(0);
        const Vec3 rear = Load(racer.rearPoint), u = Load(racer.up), s = Load(racer.side), f = Load(racer.aim);
        // The rear corners come from the module's (20, 5, 0) and (-20, 5, 0): 5 up and 20 to
        // either side of the racer's rear point. The front pair is the same, moved 100 along the
        // aim, the module's length.
        const Vec3 rearA = rear + u * 5.0f - s * 20.0f, rearB = rear + u * 5.0f + s * 20.0f;
        for (int i = 0; i < 3; ++i) {
            CHECK_NEAR(check, b.rearA[i], (&rearA.x)[i], 1e-3f);
            CHECK_NEAR(check, b.rearB[i], (&rearB.x)[i], 1e-3f);
            CHECK_NEAR(check, b.frontA[i], (&rearA.x)[i] + (&f.x)[i] * 100.0f, 1e-3f);
            CHECK_NEAR(check, b.frontB[i], (&rearB.x)[i] + (&f.x)[i] * 100.0f, 1e-3f);
            CHECK_NEAR(check, b.frontWheel[i], (b.frontA[i] + b.frontB[i]) * 0.5f, 1e-4f);
            CHECK_NEAR(check, b.rearWheel[i], (b.rearA[i] + b.rearB[i]) * 0.5f, 1e-4f);
            // The roof stands 40 above the average of the four corners, along the racer's up and
            // not the world's.
            const f32 centroid = (b.frontA[i] + b.rearA[i] + b.frontB[i] + b.rearB[i]) * 0.25f;
            CHECK_NEAR(check, b.roof[i], centroid + (&u.x)[i] * 40.0f, 1e-3f);
            CHILD_CHECK_EQ(check, b.up[i], (&u.x)[i]);
        }
        for (const auto& v : b.vel) CHILD_CHECK(check, IsZero(Load(v)));
        CHILD_CHECK_EQ(check, racer.vehicleKind, 1);
        // The number of failed checks is handed back as the result, so the parent's test of
        // exitCode sees them, with the text in r.err.
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Six racers share four bodies. Racers 4 and 5 must stay where they were placed and be reported
// once each, however often they are ticked, and memory after the array must not change.
TEST(ArenaBody, RacersPastTheFourBodiesAreNotDrivenAndNothingPastTheArrayIsWritten) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        zp2test::LogCapture log;
        const Ring ring = StartArena(6, 1);
        // What follows the array, as it was.
        const u8* after = reinterpret_cast<const u8*>(D_8016BE58) + sizeof D_8016BE58;
        // The snapshot is taken before the vehicles are placed, so a write past the array during
        // placing is caught as well as one during the ticks.
        std::vector<u8> before(after, after + 1024);
        std::vector<Vec3> fronts;
        // Racers stand three sections apart, at 2, 5, 8 and so on. The front points are kept only
        // after placing, since placing is what sets them.
        for (int n = 0; n < 6; ++n) fronts.push_back(Load(Vehicle(ring, n, 2 + 3 * n).frontPoint));
        for (int t = 0; t < 3; ++t)
            for (int n = 0; n < 6; ++n) Tick(n, B(kControlAccelerate));
        CHILD_CHECK(check, std::memcmp(after, before.data(), before.size()) == 0);
        for (int n : {4, 5}) {
            const std::string line = "[zp2] arena: racer " + std::to_string(n) + " has no vehicle body; it is not driven\n";
            size_t count = 0;
            for (size_t at = log.Text().find(line); at != std::string::npos; at = log.Text().find(line, at + 1)) ++count;
            check.Case("racer " + std::to_string(n));
            // Three ticks must give one line, so the report is made once per racer and not once
            // per tick.
            CHILD_CHECK_EQ(check, count, 1u);
            // Compared with exactly 0: even a small drift would mean the racer had been driven.
            CHILD_CHECK(check, Length(Load(D_80170880[n].frontPoint) - fronts[size_t(n)]) == 0.0f);
        }
        CHILD_CHECK(check, log.Text().find("racer 3 has") == std::string::npos);
        // A body whose module did not load: the same rule and line.
        check.Case("module 0");
        // The word is cleared only now, after racer 2 has been driven normally for three ticks.
        // Its front point is therefore read afresh below and not taken from fronts.
        BodyOf(2).module = 0;
        const Vec3 front = Load(D_80170880[2].frontPoint);
        Tick(2);
        Tick(2);
        CHILD_CHECK(check, Length(Load(D_80170880[2].frontPoint) - front) == 0.0f);
        size_t count = 0;
        const std::string line = "[zp2] arena: racer 2 has no vehicle body; it is not driven\n";
        for (size_t at = log.Text().find(line); at != std::string::npos; at = log.Text().find(line, at + 1)) ++count;
        CHILD_CHECK_EQ(check, count, 1u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Handling.

TEST(ArenaHandling, TheBoxKeepsItsShapeWhateverItsCornersDo) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = StartArena();
        Vehicle(ring, 0);
        ArenaBody& b = BodyOf(0);
        // 300 up is clear of the road, so no contact helps to restore or disturb the shape.
        Move(b, {0, 300, 0});
        // Four different corner velocities pull the box out of shape at each step. Unless the
        // lengths and right angles were restored, the sides would change in the first tick.
        const f32 uneven[4][3] = {{3, -1, 2}, {-4, 0.5f, 1}, {0, 2, -3}, {1.5f, -2, 0}};
        for (int i = 0; i < 4; ++i) std::memcpy(b.vel[i], uneven[i], 12);
        for (int t = 0; t < 3; ++t) {
            Tick(0, 0, 50, -30);
            CHECK_NEAR(check, Length(Load(b.frontA) - Load(b.rearA)), 100.0f, 1e-3f);
            CHECK_NEAR(check, Length(Load(b.frontB) - Load(b.rearB)), 100.0f, 1e-3f);
            CHECK_NEAR(check, Length(Load(b.frontA) - Load(b.frontB)), 40.0f, 1e-3f);
            // The product of a 100 and a 40 long edge would be 4000 if they were parallel, so 0.1
            // allows only a very slight lean from a right angle.
            CHECK_NEAR(check, Dot(Load(b.frontA) - Load(b.rearA), Load(b.frontA) - Load(b.frontB)), 0.0f, 0.1f);
            // The roof must stay on the side that up points to; a box that had turned over would
            // pass the length checks but fail this one.
            CHILD_CHECK(check, Dot(Load(b.roof) - Load(b.frontA), Load(b.up)) > 0.0f);
        }
        CHILD_CHECK(check, Finite(b));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, TheStickHasADeadZoneOf14) {
    struct Case {
        s8 raw;
        float want;
    };
    // The curve is (raw - 14) / 70, mirrored for negative values and held at 0.8: 35 gives 21 / 70
    // = 0.3, 70 gives 56 / 70 = 0.8, and 127 would give 1.61 but is cut. The table is static
    // because the lambda captures nothing.
    static const Case kCases[] = {{0, 0}, {14, 0}, {-14, 0}, {15, 0.0142857f}, {35, 0.3f}, {-35, -0.3f}, {70, 0.8f},
                                  {127, 0.8f}, {-128, -0.8f}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.raw));
            CHECK_NEAR(check, arena::Stick(c.raw), c.want, 1e-5f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, BodiesCloserThan100ArePushedApartWithAStrengthFromTheOverlap) {
    struct Case {
        float distance;
        float moved, force;
        s32 rumble;
    };
    // Each body takes half the overlap: at 90 the overlap is 10 and body 1 moves 5, at 98.5 it
    // moves 0.75. That small overlap still counts as an impact, with force and rumble 0, while at
    // exactly 100 there is none. A force of -1 marks that last case.
    static const Case kCases[] = {{90.0f, 5.0f, 0.16f, 32}, {98.5f, 0.75f, 0.0f, 0}, {100.0f, 0.0f, -1, -1}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(std::to_string(c.distance));
            const Ring ring = StartArena(2);
            RacerState& a = Vehicle(ring, 0);
            Vehicle(ring, 1);
            ArenaBody& b0 = BodyOf(0);
            ArenaBody& b1 = BodyOf(1);
            // Body 1 straight across body 0's side, centroids c.distance apart.
            const Vec3 c0 = (Load(b0.frontA) + Load(b0.rearA) + Load(b0.frontB) + Load(b0.rearB)) * 0.25f;
            const Vec3 c1 = (Load(b1.frontA) + Load(b1.rearA) + Load(b1.frontB) + Load(b1.rearB)) * 0.25f;
            const Vec3 s = Load(a.side);
            // Adding the wanted centroid and taking away the present one puts body 1 exactly
            // c.distance along body 0's side, wherever it was first placed.
            Move(b1, c0 + s * c.distance - c1);
            const Vec3 frontA = Load(b1.frontA);
            zp2test::ClearWatchedCalls();
            // Only racer 0 is ticked, so whatever happens to body 1 comes from the push and not
            // from its own step.
            Tick(0);
            CHECK_NEAR(check, Dot(Load(b1.frontA) - frontA, s), c.moved, 1e-3f);
            // The velocity gains the same amount as the position, 5 at a distance of 90.
            CHECK_NEAR(check, Dot(Load(b1.vel[0]), s), c.moved, 1e-3f);
            const auto impacts = Calls("func_800FE714");
            const auto rumble = racekit::Rumble();
            if (c.force < 0) {
                CHILD_CHECK(check, impacts.empty());
                continue;
            }
            CHILD_CHECK_EQ(check, impacts.size(), 2u);
            for (const auto& i : impacts) CHECK_NEAR(check, FloatOf(i.args[2]), c.force, 1e-6f);
            int strengths = 0;
            // Other rumble calls may be in the list, so only those with the expected strength and
            // a zero third argument are counted. There must be two.
            for (const auto& q : rumble) strengths += s32(q.args[1]) == c.rumble && q.args[2] == 0u ? 1 : 0;
            CHILD_CHECK_EQ(check, strengths, 2);
            const auto sounds = Calls("func_8005E04C");
            CHILD_CHECK_EQ(check, sounds.size(), 1u);
            if (!sounds.empty()) {
                CHILD_CHECK_EQ(check, sounds[0].args[1], 29u);
                // One sound is played for the pair. Its volume follows the rumble strength: 2048 *
                // 32 = 65536 at a distance of 90, and 0 at 98.5.
                CHILD_CHECK_EQ(check, s32(sounds[0].args[2]), s32(2048 * c.rumble));
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, TheDriveAndReverseTermsFollowTheirCurves) {
    struct Case {
        float v, boost, want;
    };
    // The curve has a break between 29 and 30, where the term rises from 0.0712 to 0.3464. Past
    // the third argument, 100, it is 0 unless there is boost: at 101 a boost of 0.5 still gives
    // 0.1154.
    static const Case kDrive[] = {{0, 0, 11.1129f},  {29, 0, 0.0712f}, {30, 0, 0.3464f},
                                  {100, 0, 0.1165f}, {101, 0, 0.0f},   {101, 0.5f, 0.1154f}};
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kDrive) {
            check.Case("drive at " + std::to_string(c.v));
            CHECK_NEAR(check, arena::DriveTerm(c.v, c.boost, 100.0f), c.want, 1e-3f);
        }
        check.Case("reverse");
        // The term changes sign between 592 and 594. Testing on either side avoids depending on
        // rounding right at the crossing.
        CHILD_CHECK(check, arena::ReverseTerm(592.0f) >= 0.0f);
        CHILD_CHECK(check, arena::ReverseTerm(594.0f) < 0.0f);
        CHECK_NEAR(check, arena::ReverseTerm(0.0f), 2.54143f, 1e-4f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, DriveBrakeAndGripThroughTheCornersOnTheGround) {
    struct Case {
        const char* name;
        u16 buttons;
        u32 previous;
        float along, across;  // every point's velocity along F and S
        float wantAlong, wantAcross;
    };
    // From rest the wanted speeds are the bare drive and reverse terms of the test above, 11.1129
    // and 2.54143. Held at 29, the speed is first cut by 0.998 and then driven: 28.942 + 0.0712 =
    // 29.0132. Side grip keeps 0.4 of a slip of 10, and sliding keeps 0.8: 3.992 against 7.984
    // after the 0.998.
    static const Case kCases[] = {
        {"accelerate from rest", B(kControlAccelerate), 0, 0, 0, 11.1129f, 0},
        {"accelerate at 29", B(kControlAccelerate), B(kControlAccelerate), 29, 0, 29 * 0.998f + 0.0712f, 0},
        {"brake from rest", B(kControlBrake), 0, 0, 0, -2.54143f, 0},
        // The brake's drag, the grip's 0.998, then 0.2 + 0.08 x 5 of what is left.
        {"both at 5", u16(B(kControlAccelerate) | B(kControlBrake)), u32(B(kControlAccelerate)), 5, 0,
         5 * 0.94f * 0.998f * 0.4f, 0},
        {"side grip", 0, 0, 0, 10, 0, 10 * 0.4f * 0.998f},
        {"side grip sliding", B(kControlSlide), 0, 0, 10, 0, 10 * 0.8f * 0.998f},
        // Pressed: the whole slip is gripped; the drive at speed 10.
        {"accelerate pressed", B(kControlAccelerate), 0, 0, 10, 3.03882f, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const Ring ring = StartArena();
            Vehicle(ring, 0);
            ArenaBody& b = BodyOf(0);
            // The axes are read before OnGround sets the front corners 4 higher than the rear, and
            // the same axes serve for the start velocity and for the checks.
            const Vec3 f = F0(b), s = S0(b);
            OnGround(b, f * c.along + s * c.across);
            Tick(0, c.buttons, 0, 0, c.previous);
            // The road's push on the corners (0.5 up) has a little along the tilted F.
            for (int i = 0; i < 4; ++i) {
                CHECK_NEAR(check, Dot(Load(b.vel[i]), f), c.wantAlong, 0.05f);
                CHECK_NEAR(check, Dot(Load(b.vel[i]), s), c.wantAcross, 2e-3f);
            }
            // A contact gives kind 0 and sets the memo to 10 ticks; in the air the kind is -1 and
            // the memo counts down by one.
            CHILD_CHECK_EQ(check, D_80170880[0].frontHit.kind, 0);
            CHILD_CHECK_EQ(check, D_80170880[0].frontMemoTicks, 10);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, InTheAirOnlyGravityAndTheSpringsAct) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = StartArena();
        RacerState& racer = Vehicle(ring, 0);
        ArenaBody& b = BodyOf(0);
        OnGround(b);
        Move(b, {0, 400, 0});
        // Set to 3 so that the countdown shows: one tick without contact must leave 2, neither 10
        // nor 0.
        racer.frontMemoTicks = 3;
        racer.loopVolume = 0;
        // Accelerate is pressed, yet the corner velocities below hold only the 0.7 of gravity. The
        // drive acts through corners on the ground.
        Tick(0, B(kControlAccelerate));
        CHILD_CHECK_EQ(check, racer.frontHit.kind, -1);
        CHILD_CHECK_EQ(check, racer.frontMemoTicks, 2);
        CHILD_CHECK_EQ(check, racer.loopVolume, 0);
        CHILD_CHECK(check, Calls("func_8005E09C").empty());
        // The restored box's up leans a little (the corners' heights differ): the
        // wheels sit a hair off their rest.
        for (const auto& v : b.vel) {
            CHECK_NEAR(check, v[1], -0.7f, 0.01f);
            CHECK_NEAR(check, v[0], 0.0f, 0.01f);
            CHECK_NEAR(check, v[2], 0.0f, 0.01f);
        }
        // Off its rest offsets the springs act.
        OnGround(b);
        Move(b, {0, 400, 0});
        // The front wheel is put 3 above its rest offset. The spring pulls it down faster than
        // gravity alone, and the corners below it are drawn up in return, hence the two opposite
        // checks against -0.7.
        Add(b.frontWheel, {0, 3, 0});
        Tick(0);
        CHILD_CHECK(check, b.vel[4][1] < -0.7f);
        CHILD_CHECK(check, b.vel[0][1] > -0.7f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, TheWheelSpringsRestAt15Plus5AFrontAndMinus5ARear) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // The value moves the two rest offsets in opposite directions: -0.8 gives 15 - 4 = 11 in
        // front and 15 + 4 = 19 behind.
        for (float a : {0.0f, 1.0f, -0.8f}) {
            check.Case(std::to_string(a));
            const Ring ring = StartArena();
            Vehicle(ring, 0);
            ArenaBody& b = BodyOf(0);
            OnGround(b);
            const Vec3 fm = (Load(b.frontA) + Load(b.frontB)) * 0.5f, rm = (Load(b.rearA) + Load(b.rearB)) * 0.5f;
            const Vec3 u = Normalised(Cross(fm - rm, Cross(Load(b.up), fm - rm)), {});
            Store(b.frontWheel, fm + u * (15.0f + 5.0f * a));
            Store(b.rearWheel, rm + u * (15.0f - 5.0f * a));
            func_80131E08(a, GameWord(&b));
            // With both wheels at their rest offsets no point may gain any velocity, and the next
            // check shows that the front wheel stays where it was.
            for (const auto& v : b.vel) CHECK_NEAR(check, Length(Load(v)), 0.0f, 1e-5f);
            CHECK_NEAR(check, Dot(Load(b.frontWheel) - fm, u), 15.0f + 5.0f * a, 1e-4f);
            // Off its rest the wheel is pushed back and the corners the other way.
            Store(b.rearWheel, rm + u * (12.0f - 5.0f * a));
            func_80131E08(a, GameWord(&b));
            // The wheel is 3 short of its rest, which gives 8 * 0.7 * 3 = 16.8. The wheel takes
            // that over 120, a velocity of 0.14 outwards; the corner takes -0.05 of it, which is
            // -0.84.
            CHECK_NEAR(check, Dot(Load(b.vel[5]), u) * 120.0f, 8.0f * 0.7f * 3.0f, 1e-3f);
            CHECK_NEAR(check, Dot(Load(b.vel[2]), u), -0.05f * 8.0f * 0.7f * 3.0f, 1e-4f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, TheCopyGivesTheRacerItsPointsAndContactWord) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = StartArena();
        RacerState& racer = Vehicle(ring, 0);
        ArenaBody& b = BodyOf(0);
        Store(racer.velocity, {3, 0, 4});
        // Deliberately not the box's direction, so the check below shows that the aim is worked
        // out again from the two wheels.
        Store(racer.aim, {0, 1, 0});
        racer.frontMemoTicks = 5;
        // A mask of 0 means that no corner touched: the kind becomes -1 and the memo goes from 5
        // to 4.
        func_801412E8(GameWord(&b), GameWord(&racer), 0);
        const Vec3 aim = Normalised(Load(b.frontWheel) - Load(b.rearWheel), {});
        CHECK_NEAR(check, Dot(Load(racer.aim), aim), 1.0f, 1e-5f);
        CHILD_CHECK_EQ(check, racer.frontHit.kind, -1);
        CHILD_CHECK_EQ(check, racer.frontMemoTicks, 4);
        const Vec3 front = (Load(b.frontA) + Load(b.frontB)) * 0.5f, rear = (Load(b.rearA) + Load(b.rearB)) * 0.5f;
        CHECK_NEAR(check, Length(Load(racer.frontPoint) - front), 0.0f, 1e-4f);
        CHECK_NEAR(check, Length(Load(racer.position) - (front + rear) * 0.5f), 0.0f, 1e-4f);
        const Vec3 heading = Normalised(front - rear, {});
        // The forward speed is 1.5 times the velocity along the line from the rear corners to the
        // front ones, while rev takes 5, the full length of (3, 0, 4).
        CHECK_NEAR(check, racer.forwardSpeed, 1.5f * Dot({3, 0, 4}, heading), 1e-4f);
        CHECK_NEAR(check, racer.rev, 5.0f, 1e-5f);
        CHILD_CHECK_EQ(check, racer.velocity2[2], 4.0f);
        CHECK_NEAR(check, Dot(Load(racer.side), Cross(Load(racer.aim), Load(racer.up))), 1.0f, 1e-4f);
        // Either of these single bits is enough for a contact. The memo is cleared first, so the
        // 10 must come from the call.
        for (u32 mask : {1u, 8u}) {
            racer.frontMemoTicks = 0;
            func_801412E8(GameWord(&b), GameWord(&racer), mask);
            CHILD_CHECK_EQ(check, racer.frontHit.kind, 0);
            CHILD_CHECK_EQ(check, racer.frontMemoTicks, 10);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, CornerSoundsByPushKindAndRider) {
    struct Case {
        const char* name;
        float push;
        s32 kind;
        bool rider;
        u8 voiceByte;
        s32 sound;  // 0 none
    };
    // On plain ground a push of 32.5 already gives the hard sound 12, while 20 gives 13 and 6
    // none. Kinds 1 and 14 both use the damaging pair, 29 and 30. A rider has sounds of its own,
    // and on plain ground the voice byte chooses between 46 and 47.
    static const Case kCases[] = {
        {"ground hard", 36, 0, false, 1, 12}, {"ground, just hard", 32.5f, 0, false, 1, 12}, {"ground", 20, 0, false, 1, 13},  {"ground soft", 6, 0, false, 1, 0},
        {"damaging hard", 45, 1, false, 1, 29}, {"damaging", 20, 14, false, 1, 30},
        {"rider ground", 20, 0, true, 1, 46}, {"rider ground, byte 0", 20, 0, true, 0, 47},
        {"rider damaging", 20, 1, true, 1, 42}, {"rider soft", 12, 0, true, 1, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const Ring ring = StartArena();
            // Kind 0 needs no region, as it is what the ring has by itself. The region is added
            // after StartArena because that call resets the fakes.
            if (c.kind != 0) {
                racekit::SurfaceRegion region;
                region.first = 0, region.last = 40, region.kind = c.kind;
                racekit::Fakes().regions.push_back(region);
            }
            RacerState& racer = Vehicle(ring, 0);
            // Changed after Vehicle, which sets Model(1), and before the tick that picks the
            // sound.
            if (c.rider) racer.model = racekit::Model(0);
            D_80092B38[0] = c.voiceByte;
            ArenaBody& b = BodyOf(0);
            OnGround(b, {0, -c.push, 0});
            b.frontA[1] = b.frontB[1] = 16.0f;  // the push is the fall: M = c.push
            b.rearA[1] = b.rearB[1] = 12.0f;
            Tick(0);
            std::vector<zp2test::WatchedCall> sounds;
            for (const auto& s : Calls("func_8005E04C")) sounds.push_back(s);
            // Four corners strike in the same tick, yet at most one sound may come of it.
            CHILD_CHECK_EQ(check, sounds.size(), c.sound != 0 ? 1u : 0u);
            if (!sounds.empty()) {
                CHILD_CHECK_EQ(check, s32(sounds[0].args[1]), c.sound);
                const float m = std::min(c.push, 64.0f);
                // The volume is (push - 8) * 8192, held between 0 and 65536. A push of 20 would
                // give 98304 and is cut to 65536, so each row that sounds here is at full volume.
                CHILD_CHECK_EQ(check, s32(sounds[0].args[2]), std::clamp(s32((m - 8.0f) * 8192.0f), 0, 65536));
                const float pitch = FloatOf(sounds[0].args[3]);
                // The pitch is tested as a range, from 0.9 up to but not including 1.1, because
                // its exact value is not fixed by the case.
                CHILD_CHECK(check, pitch >= 0.9f && pitch < 0.9f + 256.0f / 1280.0f);
                CHILD_CHECK_EQ(check, racer.soundFrame, kFrame);
            }
            bool rumbled = false;
            for (const auto& q : racekit::Rumble())
                rumbled = rumbled || (s32(q.args[1]) == std::clamp(s32(c.push / 2), 1, 32) && q.args[2] == 0u);
            CHILD_CHECK_EQ(check, rumbled, c.push > 16.0f);
            // The same frame again: no second sound.
            zp2test::ClearWatchedCalls();
            // The same fall is set up again, so the contact is as hard as before and only the
            // remembered frame can keep it silent.
            OnGround(b, {0, -c.push, 0});
            b.frontA[1] = b.frontB[1] = 16.0f;
            b.rearA[1] = b.rearB[1] = 12.0f;
            Tick(0);
            CHILD_CHECK(check, Calls("func_8005E04C").empty());
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, CollapsedCornersStayFinite) {
    struct Case {
        const char* name;
        Vec3 frontA, rearA, frontB, rearB;
    };
    // Each row removes something the box's axes are built from. One point leaves no direction at
    // all; a line leaves no side to cross with the forward direction; the last has a proper length
    // but no width between the sides.
    static const Case kCases[] = {
        {"one point", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"a line", {0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}},
        {"sides on one point", {0, 0, 0}, {0, 0, 100}, {0, 0, 0}, {0, 0, 100}},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const Ring ring = StartArena();
            RacerState& racer = Vehicle(ring, 0);
            ArenaBody& b = BodyOf(0);
            // The corners are put 300 above the racer, so the box must recover by its own
            // restoration, with no road contact to spread the corners.
            const Vec3 at = Load(racer.position) + Vec3{0, 300, 0};
            Store(b.frontA, at + c.frontA);
            Store(b.rearA, at + c.rearA);
            Store(b.frontB, at + c.frontB);
            Store(b.rearB, at + c.rearB);
            // Several ticks are run because a NaN from the first would spread through the
            // velocities into each later one. Drive and stick are on so that those terms meet the
            // collapsed axes too.
            for (int t = 0; t < 4; ++t) Tick(0, B(kControlAccelerate), 40, 20);
            CHILD_CHECK(check, Finite(b));
            CHILD_CHECK(check, std::isfinite(racer.position[0]) && std::isfinite(racer.up[1]));
            // The width is back at the module's 40 even where both sides began on the same point.
            CHECK_NEAR(check, Length(Load(b.frontA) - Load(b.frontB)), 40.0f, 1e-3f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ArenaHandling, TheTurningCoupleSlidesHarderAndNitroAndSkidAndTravel) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        float turn[2] = {};
        for (int slide = 0; slide < 2; ++slide) {
            check.Case(slide ? "slide" : "plain");
            const Ring ring = StartArena();
            Vehicle(ring, 0);
            ArenaBody& b = BodyOf(0);
            // In the air there is no grip on the corners, so the turn comes from the steering
            // alone.
            Move(b, {0, 300, 0});
            const Vec3 f0 = F0(b), s0 = S0(b);
            Tick(0, slide ? B(kControlSlide) : 0, 70);
            const Vec3 f = F0(b);
            // The angle of the new forward axis, measured against the axes from before the tick.
            // It is negative when the box turns away from S0, as a stick to the positive side
            // makes it do here.
            turn[slide] = std::atan2(Dot(f, s0), Dot(f, f0));
            // The front pair moves the same way across: the box turns, it does not shear.
            CHECK_NEAR(check, Length(Load(b.frontA) - Load(b.frontB)), 40.0f, 1e-3f);
        }
        CHILD_CHECK(check, turn[0] < -1e-3f);
        // With slide held the same stick turns the box 1.6 times as far in one tick.
        CHECK_NEAR(check, turn[1] / turn[0], 1.6f, 0.02f);

        check.Case("nitro");
        const Ring ring = StartArena();
        RacerState& racer = Vehicle(ring, 0);
        Tick(0, B(kControlNitro));
        // Boost starts at 1.2 and already loses 1/300 in the tick that fires it.
        CHECK_NEAR(check, racer.boost, 1.2f - 1.0f / 300.0f, 1e-6f);
        CHILD_CHECK_EQ(check, racer.nitroCount, 2);
        CHILD_CHECK_EQ(check, racer.nitroSlot[2], 360);
        CHILD_CHECK_EQ(check, Calls("func_8005E004").size(), 1u);
        if (!Calls("func_8005E004").empty()) CHILD_CHECK_EQ(check, Calls("func_8005E004")[0].args[1], 50u);
        // The button is also in previous, so it is held and not pressed: no second nitro is spent,
        // and the boost simply falls by another 1/300.
        Tick(0, B(kControlNitro), 0, 0, B(kControlNitro));
        CHILD_CHECK_EQ(check, racer.nitroCount, 2);
        CHECK_NEAR(check, racer.boost, 1.2f - 2.0f / 300.0f, 1e-6f);

        check.Case("skid and travel");
        const Ring again = StartArena();
        RacerState& skid = Vehicle(again, 0);
        ArenaBody& b = BodyOf(0);
        // Both axes are read before OnGround moves the corners, since the arguments are worked out
        // before the call.
        OnGround(b, S0(b) * 10.0f + F0(b) * 5.0f);
        skid.loopVolume = 0;
        Tick(0, B(kControlAccelerate), 0, 0, B(kControlAccelerate));
        // Four corners slipping 10 across: (40 - 24) x 2048, at most 4096 a tick.
        CHILD_CHECK_EQ(check, skid.loopVolume, 4096);
        CHILD_CHECK_EQ(check, Calls("func_8005E09C").size(), 1u);
        CHILD_CHECK_EQ(check, skid.accelerateHeld, 1);
        CHECK_NEAR(check, b.travelA, 5.0f, 0.1f);
        // Kept because the total runs on: the next tick must add its own travel to it, not start
        // again or add the first tick's a second time.
        const float first = b.totalA;
        Tick(0);
        CHECK_NEAR(check, b.totalA, first + b.travelA, 1e-4f);
        CHILD_CHECK_EQ(check, skid.accelerateHeld, 0);
        CHILD_CHECK(check, Calls("func_800AEDFC").empty());
        // Up to here the model was 1 and func_800AEDFC was not called. With the rider's model the
        // next tick must call it once.
        skid.model = racekit::Model(0);
        Tick(0);
        CHILD_CHECK_EQ(check, Calls("func_800AEDFC").size(), 1u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// With side A at -S the restored box turns over: its roof is driven into the
// road, which pushes the corners back out.
TEST(ArenaHandling, ARoofInTheRoadPushesTheCornersOut) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Ring ring = StartArena();
        // Called after StartArena, which puts in the handling module, and before Vehicle builds
        // the body from it.
        Module(false);
        Vehicle(ring, 0);
        ArenaBody& b = BodyOf(0);
        Tick(0);
        float up = 0.0f;
        // The average upward velocity of the four corners, so a tilt that lifts one end and lowers
        // the other does not count as a push.
        for (int i = 0; i < 4; ++i) up += b.vel[i][1] * 0.25f;
        // The roof ends its sweep on the road, its radius above it; the corners
        // gain the roof's push along their lines from it (3.5 up from the corner
        // sweeps alone).
        CHECK_NEAR(check, b.roof[1], 12.0f, 1e-3f);
        // The corner sweeps alone would give about 3.5, so passing 6 shows that the roof's push
        // reached the corners.
        CHILD_CHECK(check, up > 6.0f);
        CHILD_CHECK(check, Finite(b));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
