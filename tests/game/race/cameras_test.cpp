// The race cameras on the race kit's ring: the chase camera's ideal point,
// spring, minimum distance, pause, look-ahead, ceiling, re-placing, labels
// and final step; the other modes; and the one-player event inset.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

// The camera options, as the test sets them.
struct CameraOptions {
    // The defaults are neutral: improved camera off, no extra zoom, every tuning factor 1, no look
    // bits. Set() puts them back for each scene, so a case has to write its own options after
    // calling Set(), never before.
    int improved = 0;
    float extra = 0.0f;
    float tune[3] = {1.0f, 1.0f, 1.0f};
    uint32_t look = 0;
};
static CameraOptions sOptions;
// The __wrap_ prefix is the linker's --wrap convention: a call to zp2_improved_camera made
// elsewhere in the program lands here, so the camera code reads whatever sOptions holds at the
// moment of the step.
extern "C" int __wrap_zp2_improved_camera() { return sOptions.improved; }
extern "C" float __wrap_zp2_cam_extra(int) { return sOptions.extra; }
// An index outside 0 to 2 answers 1, the neutral factor, and does not read past the array.
extern "C" float __wrap_zp2_cam_tune(int i) { return i >= 0 && i < 3 ? sOptions.tune[i] : 1.0f; }
extern "C" uint32_t __wrap_zp2_look_bits() { return sOptions.look; }

// The fake of func_800AE614 stands for a frame count: the first-person test makes it answer 0
// through SetAnswers to reach the case of an animation without frames.
ZP2_FAKE(void, func_80137228, (u32 view), (view))
ZP2_FAKE(void, func_80132C60, (u32 view, s32 snap, s32 unused), (view, snap, unused))
ZP2_FAKE(u16, func_800AE614, (s32 animation), (animation))

namespace {

using racekit::Ring;
using zp2test::ChildChecks;

// A tolerance of 0.0f in the checks below asks for the exact value. It is used where the camera
// has to be left untouched, so that even a tiny drift fails.
#define CHECK_NEAR CHILD_CHECK_NEAR

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Nothing here guards against a zero vector. The tests normalise by multiplying with 1 / Length,
// so they may do that only where the two points are known to differ.
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// Returns a copy of three consecutive floats. A position loaded before StepCamera therefore keeps
// its old value and can be compared with the record afterwards.
Vec3 Load(const f32* p) { return {p[0], p[1], p[2]}; }
void Put(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// What Set() hands to a test. The racer and view pointers are borrowed: they point at the records
// that PlaceRacer and PlaceView returned, so the camera code and the test see the same memory and
// nothing here frees it.
struct Scene {
    Ring ring;
    RacerState* racer = nullptr;
    ViewRecord* view = nullptr;
    // It points from the rear wheel point to the front one, so a positive distance along it is
    // ahead of the bike and a negative one behind.
    Vec3 axis;  // the bike's, unit
};

// What has to be known before the ring and race are built. Anything the camera reads only at the
// step, such as the ceiling or the view shape, is written by the test after Set() returns.
struct SceneOptions {
    int section = 3;
    bool fork = true;  // a fork at the racer's section: no look-ahead
    // Goes both into the race options and into the view's own followFactor, so the two agree from
    // the first step.
    float follow = 0.0f;
    s32 mode = 0;
    u32 model = 0;
    u32 cheats = 0;
    s32 gameMode = 0;
    bool wide = false;  // walls far away: nothing in the way of a sweep
};

// One human racer, level on the ring, with view 0 looking along the bike
// from behind, at rest.
Scene Set(const SceneOptions& o = {}) {
    racekit::ResetFakes();
    // Options of the previous case end here. Without this an improved camera or a look bit would
    // carry over into the next scene.
    sOptions = {};
    Scene s;
    racekit::RingOptions ro;
    // The fork starts at the racer's own section and rejoins six further on, so with the default
    // section 3 it runs from 3 to 9.
    if (o.fork) {
        ro.forkFrom = o.section;
        ro.forkTo = o.section + 6;
    }
    if (o.wide) ro.extentNeg = ro.extentPos = 255;
    s.ring = racekit::BuildRing(ro);
    racekit::RaceOptions race;
    race.racers = 2;
    race.humans = 1;
    race.follow = o.follow;
    race.cheats = o.cheats;
    race.mode = o.gameMode;
    racekit::SetUpRace(race);
    // These globals outlive a scene, so each is set again here. Later tests switch some of them on
    // for one case: D_80174C10 pauses, D_80173BC8 holds the labels at the start, D_8017C958 marks
    // an arena and D_800B2A30 holds the view shape.
    D_80091E5C = 0;
    std::memset(D_800B2A30, 0, sizeof D_800B2A30);
    D_80174C10 = 0;
    D_80173BC8 = 0;
    D_8017C958 = 0;
    D_8017CC58 = 2;
    s.racer = &racekit::PlaceRacer(s.ring, 0, o.section, 0.0f, kRacerHuman);
    RacerState& r = *s.racer;
    r.model = racekit::Model(o.model);
    Put(r.gravity, {0, 0, 0});
    Put(r.up, {0, 1, 0});
    Put(r.frontVel2, {0, 0, 0});
    // The second pair of wheel points is made equal to the first (12 bytes, three floats), which
    // together with the zero velocity describes a bike at rest.
    std::memcpy(r.frontPoint2, r.frontPoint, 12);
    std::memcpy(r.rearPoint2, r.rearPoint, 12);
    // The wheel points must be apart, since the next line divides by their distance.
    s.axis = Load(r.frontPoint) - Load(r.rearPoint);
    s.axis = s.axis * (1.0f / Length(s.axis));
    s.view = &racekit::PlaceView(0, 0);
    ViewRecord& v = *s.view;
    v.mode = o.mode;
    v.followFactor = o.follow;
    // Look-at point and camera are both 70 above the middle of the bike, with the camera 400
    // behind, so the starting line of sight is level and longer than the 300 below which the
    // minimum distance rule acts.
    const Vec3 mid = (Load(r.frontPoint) + Load(r.rearPoint)) * 0.5f;
    Put(v.lookAt, mid + Vec3{0, 70, 0});
    Put(v.pos, mid - s.axis * 400.0f + Vec3{0, 70, 0});
    Put(v.up, {0, 1, 0});
    Put(v.camVel, {0, 0, 0});
    // High enough not to touch the ideal points used here. The ceiling starts to bind when it is
    // less than 180 above the wanted rise over the look-at point: 250 leaves 250 - 180 = 70, and
    // 180 leaves 0, a level camera.
    v.ceiling = 500.0f;
    v.eventView = 0;
    // Done last, so that calls made while the scene was being built are not counted as calls of
    // the step under test.
    zp2test::ClearWatchedCalls();
    return s;
}

// One camera step for one view. The game function takes the view as a 32-bit game word, hence
// GameWord. With snap set the chase camera is put at its ideal point at once; without it the
// spring moves it there over many steps.
void StepCamera(ViewRecord& v, bool snap) { func_80097F10(GameWord(&v), snap ? 1 : 0); }

// Where the camera stands from its look-at point: back along the bike's axis
// and up.
struct Offset {
    float back, up;
};
// The dot product is negated so that a camera behind the bike gives a positive back. The bike is
// level, so back and up are independent parts. An offset to the side shows in neither of them.
Offset OffsetOf(const Scene& s) {
    const Vec3 o = Load(s.view->pos) - Load(s.view->lookAt);
    return {-Dot(o, s.axis), o.y};
}

// Each case takes one snap step, so the offset read afterwards is the ideal point itself with no
// spring in it. The whole path from options to position is checked through the two numbers back
// and up.
TEST(RaceChaseCamera, TheIdealPointStandsBehindAndAboveTheLookAt) {
    struct Case {
        const char* name;
        float follow;
        int improved;
        float extra;
        bool ships;
        int shape;
        float ceiling;
        float back, up;
    };
    // The first row works out as 280 back and 14 up, a distance of 280.35. Being under 300 it
    // gains 256 x ((300 - 280.35) / 300)^2 = 1.10, and both parts grow by the same ratio to 281.10
    // and 14.05. The Ships and shape rows fit the same base: 280 x 1.4 = 392 and 14 x 1.1 = 15.4,
    // 280 x 1.33 = 372.4 and 14 x 0.25 = 3.5. They lie beyond 300, so nothing is added.
    static const Case kCases[] = {
        {"follow 0, pushed out to 300's rule", 0.0f, 0, 0.0f, false, 0, 500.0f, 281.10f, 14.05f},
        {"follow 1", 1.0f, 0, 0.0f, false, 0, 500.0f, 440.0f, 134.0f},
        {"improved camera, extra zoom 0.5", 1.0f, 1, 0.5f, false, 0, 500.0f, 600.0f, 189.0f},
        {"the Ships look on a ship", 0.0f, 0, 0.0f, true, 0, 500.0f, 392.0f, 15.4f},
        {"view shape 1", 0.0f, 0, 0.0f, false, 1, 500.0f, 372.4f, 3.5f},
        {"view shape 3", 0.0f, 0, 0.0f, false, 3, 500.0f, 372.4f, 3.5f},
        {"view shape 2", 0.0f, 0, 0.0f, false, 2, 500.0f, 372.4f, 14.0f},
        {"a ceiling of 250", 1.0f, 0, 0.0f, false, 0, 250.0f, 440.0f, 70.0f},
    };
    // The body runs through RunGameThread and uses ChildChecks instead of gtest macros. What
    // check.Failures() returns becomes the exit code, and the one EXPECT after the call turns that
    // into the test result, with r.err as its message. check.Case names the case that later
    // failures belong to.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneOptions o;
            o.follow = c.follow;
            // Model and cheat bits must go in through the options, because Set() hands them to the
            // race set-up. The Ships look needs both: the cheat bit and a ship as the model.
            o.model = c.ships ? 1 : 0;
            o.cheats = c.ships ? 0x400 : 0;
            Scene s = Set(o);
            // These four are written after Set() because Set() itself resets them all.
            sOptions.improved = c.improved;
            sOptions.extra = c.extra;
            D_800B2A30[0] = u8(c.shape);
            s.view->ceiling = c.ceiling;
            StepCamera(*s.view, true);
            const Offset off = OffsetOf(s);
            CHECK_NEAR(check, off.back, c.back, 0.05f);
            CHECK_NEAR(check, off.up, c.up, 0.05f);
            // The fork at the racer's section keeps the look-ahead out, so the offsets above are
            // not shifted by it.
            CHECK_NEAR(check, s.view->lookAheadWeight, 0.0f, 0.0f);
            // The camera velocity takes the body's on a snap step.
            CHECK_NEAR(check, Length(Load(s.view->camVel)), 0.0f, 0.0f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// First one spring step from a known displacement, then the rule that keeps the camera from coming
// too near its look-at point.
TEST(RaceChaseCamera, TheSpringAndTheMinimumDistance) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        check.Case("spring from rest");
        {
            SceneOptions o;
            o.follow = 1.0f;
            Scene s = Set(o);
            // Level with the look-at point, so the view's up stays the world's.
            s.view->ceiling = 180.0f;
            StepCamera(*s.view, true);
            const Vec3 ideal = Load(s.view->pos), lookAt = Load(s.view->lookAt);
            // The unit direction from the look-at point to the ideal point. Moving the camera
            // along it changes its distance and leaves its bearing alone, so every expected value
            // becomes a single number on this line.
            const Vec3 line = (ideal - lookAt) * (1.0f / Length(ideal - lookAt));
            CHECK_NEAR(check, line.y, 0.0f, 1e-6f);
            // The camera is put 100 beyond the ideal point and at rest, so whatever it does next
            // comes from the spring alone.
            Put(s.view->pos, ideal + line * 100.0f);
            Put(s.view->camVel, {0, 0, 0});
            StepCamera(*s.view, false);
            // The step covers 4.3 of the 100. The velocity kept for the next step is that move
            // times 0.5008, so 4.3 x 0.5008 = 2.15344, and the offset still left is 100 - 4.3 =
            // 95.7.
            CHECK_NEAR(check, Length(Load(s.view->pos) - (ideal + line * 100.0f)), 4.3f, 1e-3f);
            CHECK_NEAR(check, Length(Load(s.view->camVel)), 2.15344f, 1e-4f);
            // The sign matters as much as the size: negative along the line means towards the
            // ideal point.
            CHECK_NEAR(check, Dot(Load(s.view->camVel), line), -2.15344f, 1e-4f);
            CHECK_NEAR(check, Length(Load(s.view->springOffset)), 95.7f, 1e-3f);
        }
        struct Case {
            const char* name;
            float distance, want;
        };
        // A distance d under 300 grows by 256 x ((300 - d) / 300)^2. For 150 that is 256 x 0.25 =
        // 64, giving 214; for 1 it is 254.30, giving 255.30; at 300 it is 0. At distance 0 the
        // same formula gives 256, but there is no direction to push in, so the bike's axis
        // supplies one.
        static const Case kCases[] = {
            {"150 out to 214", 150.0f, 214.0f},
            {"1 out to 255.30", 1.0f, 255.30f},
            {"300 stays", 300.0f, 300.0f},
            {"on the look-at point: 256 back along the bike", 0.0f, 256.0f},
        };
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneOptions o;
            o.follow = 1.0f;
            Scene s = Set(o);
            s.view->ceiling = 180.0f;
            StepCamera(*s.view, true);
            const Vec3 ideal = Load(s.view->pos), lookAt = Load(s.view->lookAt);
            const Vec3 line = (ideal - lookAt) * (1.0f / Length(ideal - lookAt));
            // The spring lands the camera at the chosen distance.
            Put(s.view->camVel, lookAt + line * c.distance - ideal);
            // The camera starts at the ideal point, where the spring has nothing to pull, so the
            // stored velocity is the whole move and the distance rule then sees exactly
            // c.distance.
            StepCamera(*s.view, false);
            const Vec3 pos = Load(s.view->pos);
            // With the camera on its look-at point, normalising the difference would divide 0 by
            // 0. The finite checks, here and on the view's forward below, show that no NaN gets
            // into the record.
            CHILD_CHECK(check, std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z));
            CHECK_NEAR(check, Length(pos - lookAt), c.want, 0.01f);
            // The direction is checked too, since the length alone would accept a push to the
            // wrong side. In the zero case the line has no meaning, so the distance is measured
            // backwards along the bike instead.
            if (c.distance > 0.0f)
                CHECK_NEAR(check, Dot(pos - lookAt, line), c.want, 0.01f);
            else
                CHECK_NEAR(check, -Dot(pos - lookAt, s.axis), 256.0f, 0.01f);
            CHILD_CHECK(check, std::isfinite(s.view->forward[0]));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The improved camera shortens the offset that the plain spring leaves, and does so differently
// across the bike and behind it. Each case displaces the camera by 100 in one of these directions
// and takes one step.
TEST(RaceChaseCamera, TheImprovedCameraPullsTheSpringIn) {
    struct Case {
        const char* name;
        int improved;
        float sidePull, follow;  // zp2_cam_tune(0) and (1)
        bool sideways;           // offset across the bike, else behind it
        float wantOffset, wantVel;
    };
    // The plain spring leaves 95.7. Across the bike the improved camera takes off a fifth, 95.7 x
    // 0.8 = 76.56, and with side pull 2 two fifths, 95.7 x 0.6 = 57.42; the velocity shrinks by
    // the same share. Behind the bike the offset loses 4 percent, 95.7 x 0.96 = 91.872, while the
    // velocity stays as it was.
    static const Case kCases[] = {
        {"off, across", 0, 1.0f, 1.0f, true, 95.7f, -2.15344f},
        {"on, across", 1, 1.0f, 1.0f, true, 76.56f, -1.722752f},
        {"on, across, side pull 2", 1, 2.0f, 1.0f, true, 57.42f, -1.292064f},
        {"off, behind", 0, 1.0f, 1.0f, false, 95.7f, -2.15344f},
        {"on, behind", 1, 1.0f, 1.0f, false, 91.872f, -2.15344f},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneOptions o;
            o.follow = 1.0f;
            Scene s = Set(o);
            // The tuning is in place before the snap step as well, so the ideal point and the
            // spring step are taken under the same options.
            sOptions.improved = c.improved;
            sOptions.tune[0] = c.sidePull;
            sOptions.tune[1] = c.follow;
            s.view->ceiling = 180.0f;  // level with the look-at point
            StepCamera(*s.view, true);
            const Vec3 ideal = Load(s.view->pos);
            const Vec3 up = {0, 1, 0};
            // The cross product of up and the bike's axis: level, and at right angles to the bike,
            // so a displacement along it has no part in the behind direction and the two pulls can
            // be measured apart.
            const Vec3 across = Vec3{up.y * s.axis.z - up.z * s.axis.y, up.z * s.axis.x - up.x * s.axis.z,
                                     up.x * s.axis.y - up.y * s.axis.x};
            const Vec3 dir = c.sideways ? across * (1.0f / Length(across)) : s.axis * -1.0f;
            Put(s.view->pos, ideal + dir * 100.0f);
            Put(s.view->camVel, {0, 0, 0});
            StepCamera(*s.view, false);
            // Both results are measured along the direction of the displacement: the offset left
            // is positive, and the velocity is negative because it leads back to the ideal point.
            CHECK_NEAR(check, Dot(Load(s.view->pos) - ideal, dir), c.wantOffset, 0.01f);
            CHECK_NEAR(check, Dot(Load(s.view->camVel), dir), c.wantVel, 1e-4f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// While paused the step leaves the camera alone, unless changedWhilePaused says that the view
// buttons altered it. Then the camera glides towards its new place even though the race stands
// still.
TEST(RaceChaseCamera, PausedTheCameraWaitsUnlessTheButtonsChangedIt) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        SceneOptions o;
        o.follow = 1.0f;
        Scene s = Set(o);
        s.view->ceiling = 180.0f;
        StepCamera(*s.view, true);
        const Vec3 ideal = Load(s.view->pos);
        const Vec3 line = (ideal - Load(s.view->lookAt)) * (1.0f / Length(ideal - Load(s.view->lookAt)));
        const Vec3 away = ideal + line * 100.0f;
        Put(s.view->pos, away);
        // Odd values planted as markers. The motion of 7 shows whether the step wrote that field
        // at all, and the spring offset of 10 shows up in the target of the second case.
        Put(s.view->springOffset, {10, 0, 0});
        Put(s.view->motion, {7, 7, 7});
        const float travel = s.view->forwardTravel;
        // Pausing comes after the snap step, so that the camera has a proper ideal point before it
        // is frozen.
        D_80174C10 = 1;
        check.Case("nothing changed");
        s.view->changedWhilePaused = 0;
        StepCamera(*s.view, false);
        CHECK_NEAR(check, Length(Load(s.view->pos) - away), 0.0f, 0.0f);
        // Motion keeps its old value: a paused step does not even clear it to zero.
        CHECK_NEAR(check, s.view->motion[0], 7.0f, 0.0f);
        CHECK_NEAR(check, s.view->forwardTravel, travel, 0.0f);
        check.Case("changed by the view buttons");
        s.view->changedWhilePaused = 1;
        StepCamera(*s.view, false);
        // The camera goes a tenth of the way from where it stands to the ideal point plus the
        // stored spring offset. From 100 away that leaves about 90 of the distance, and further
        // paused steps would go on closing it.
        const Vec3 want = (ideal + Vec3{10, 0, 0}) * 0.1f + away * 0.9f;
        CHECK_NEAR(check, Length(Load(s.view->pos) - want), 0.0f, 0.01f);
        // The step only reads the flag. It stays 1 afterwards, so the glide can continue on the
        // next paused step.
        CHILD_CHECK_EQ(check, s.view->changedWhilePaused, 1);
        // Here motion is written, as the difference between the new and the old position.
        CHECK_NEAR(check, s.view->motion[0], want.x - away.x, 0.01f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The weight rises by 0.01 a step and stops at a share that depends on the follow factor and the
// game mode. An open fork ahead leaves no weight at all.
TEST(RaceChaseCamera, TheLookAheadWeightClimbsToItsShare) {
    struct Case {
        const char* name;
        bool fork;
        s32 gameMode;
        float want;
        int steps;  // to reach it
    };
    // With follow 0.5 the share is 0.5 x 24 / 64 = 0.1875. Eighteen steps of 0.01 make 0.18, and
    // the nineteenth would make 0.19 and is cut to 0.1875. In the demo race the divisor is 32, so
    // the share is 0.375 and takes 38 steps.
    static const Case kCases[] = {
        {"a straight: 0.5 x 24 / 64", false, 0, 0.1875f, 19},
        {"demo race: / 32", false, 14, 0.375f, 38},
        {"an open fork at once", true, 0, 0.0f, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneOptions o;
            o.fork = c.fork;
            o.follow = 0.5f;
            o.gameMode = c.gameMode;
            Scene s = Set(o);
            // The fork case starts with a weight and a direction that are not zero, so finding
            // both at zero later is the work of the step and not of the set-up.
            s.view->lookAheadWeight = c.fork ? 0.3f : 0.0f;
            Put(s.view->lookAheadDir, {0.5f, 0, 0});
            std::vector<float> weights;
            // Forty steps go past the slowest climb of 38, so the last entry also shows that the
            // weight stays at its share once there.
            for (int i = 0; i < 40; ++i) {
                StepCamera(*s.view, false);
                weights.push_back(s.view->lookAheadWeight);
            }
            CHECK_NEAR(check, weights.back(), c.want, 1e-5f);
            // weights[0] is the value after the first step, so the value after step n is at n - 1.
            // The entry before it must still be short of the share, which pins the climb to
            // exactly that many steps.
            if (c.steps > 0) {
                CHECK_NEAR(check, weights[size_t(c.steps) - 1], c.want, 1e-5f);
                CHILD_CHECK(check, weights[size_t(c.steps) - 2] < c.want - 1e-5f);
                CHECK_NEAR(check, weights[0], 0.01f, 1e-6f);
            } else {
                CHECK_NEAR(check, Length(Load(s.view->lookAheadDir)), 0.0f, 0.0f);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Calls func_80097DF4 directly with nothing but a tracker and a forward direction. It walks up to
// twenty sections on from the camera's own, also into a fork's branch, and returns the lowest
// ceiling met. The walk's direction follows where the camera looks.
TEST(RaceChaseCamera, TheCeilingIsTheLowestOfTheSectionsAhead) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, s16>> low;  // ring sections ahead of the camera's, their +50
        int forkZone;                          // -1: no fork; else the fork's zone
        s16 forkCeiling;
        bool backward;
        bool lost;
        s32 want;
    };
    // Where nothing lower is in reach the answer is 500. The same branch ceiling of 200 counts
    // when the branch lies in zone 7 but is passed over in zone 0, where the 300 on the ring wins.
    const std::vector<Case> kCases = {
        {"none lower", {}, -1, 0, false, false, 500},
        {"the lowest of twenty", {{5, 300}, {12, 260}, {19, 400}}, -1, 0, false, false, 260},
        {"past the twentieth", {{21, 100}}, -1, 0, false, false, 500},
        {"a branch into a zone not visited", {{5, 300}}, 7, 200, false, false, 200},
        {"a branch into the same zone", {{5, 300}}, 0, 200, false, false, 300},
        {"looking back walks back", {{-3, 220}, {4, 100}}, -1, 0, true, false, 220},
        {"a tracker without a section", {{5, 300}}, -1, 0, false, true, 500},
    };
    auto r = zp2test::RunGameThread([&kCases] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            racekit::ResetFakes();
            racekit::RingOptions ro;
            // The camera's section is 8, so a fork at 10 opens two sections ahead, well inside the
            // twenty that are walked.
            if (c.forkZone >= 0) {
                ro.forkFrom = 10;
                ro.forkTo = 16;
            }
            const Ring ring = racekit::BuildRing(ro);
            const int from = 8;
            // Adding 32 before the remainder keeps the index from going negative for sections
            // behind the camera and wraps it on the ring of 32: -3 gives (8 - 3 + 32) % 32 = 5.
            for (const auto& [ahead, ceiling] : c.low) ring.At((from + ahead + 32) % 32).clearance = ceiling;
            if (c.forkZone >= 0)
                for (int j = 0; j < ring.forkCount; ++j) {
                    TrackSection& t = GamePtr<TrackSection>(ring.sections)[ring.ForkIndex(j)];
                    // The zone number sits above the low 11 bits of the flags. Those bits are kept
                    // and the zone is put in over the old one.
                    t.flags = s16((t.flags & 0x7FF) | (c.forkZone << 11));
                    // Only the third section of the branch is low, so the walk has to go on inside
                    // the branch to find it, not just look at its first section.
                    if (j == 2) t.clearance = c.forkCeiling;
                }
            ViewRecord& v = D_80090EA0[0];
            std::memset(&v.tracker, 0, sizeof v.tracker);
            // Section -1 means that the tracker has no place on the track. The walk then cannot
            // start, and the low section five ahead goes unnoticed.
            v.tracker.section[0] = s16(c.lost ? -1 : Ring::Index(from));
            v.tracker.section[1] = -1;
            const Vec3 f = ring.Forward(from);
            Put(v.tracker.forward[0], f);
            // The tracker's forward stays the way of the road; only the view is turned round.
            // Opposite directions make the walk go backwards, which finds the 220 three behind and
            // not the 100 four ahead.
            Put(v.forward, c.backward ? f * -1.0f : f);
            CHILD_CHECK_EQ(check, func_80097DF4(GameWord(&v)), c.want);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// One label slot is driven through its life by its counters: labelShown times it, labelNear and
// labelInView say whether it is seen, labelUnseen counts while it is not, and labelAlpha is the
// result.
TEST(RaceChaseCamera, LabelsFadeInHoldAndFadeOut) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene s = Set();
        ViewRecord& v = *s.view;
        check.Case("kept near from 0");
        // Starting at 0 means ready to fade in. The near mark stays on for the whole loop, so the
        // fall at the end is a matter of time and not of distance.
        v.labelShown[1] = 0;
        v.labelNear[1] = 1;
        std::vector<int> alpha;
        for (int i = 0; i < 170; ++i) {
            StepCamera(v, false);
            alpha.push_back(v.labelAlpha[1]);
        }
        // alpha[i] is the value after i + 1 steps. It gains 16 a step, 11 x 16 = 176 at index 10,
        // and stops at 192. The 150th step begins the fall by 16, and the twelfth step of that
        // fall, index 160, reaches 0.
        CHILD_CHECK_EQ(check, alpha[0], 16);
        CHILD_CHECK_EQ(check, alpha[10], 176);
        CHILD_CHECK_EQ(check, alpha[11], 192);
        CHILD_CHECK_EQ(check, alpha[148], 192);
        CHILD_CHECK_EQ(check, alpha[149], 176);
        CHILD_CHECK_EQ(check, alpha[160], 0);
        check.Case("after set-up nothing shows for 300 unseen steps");
        // The value 0xFFFF keeps a label back. It is cleared to 0 only after 300 steps unseen, on
        // step 301, and from then on the label can fade in as usual.
        v.labelShown[1] = 0xFFFF;
        v.labelAlpha[1] = 0;
        v.labelUnseen[1] = 0;
        // Both marks have to be off, so that the steps count as unseen.
        v.labelNear[1] = 0;
        v.labelInView[1] = 0;
        for (int i = 0; i < 300; ++i) StepCamera(v, false);
        CHILD_CHECK_EQ(check, v.labelShown[1], 0xFFFF);
        StepCamera(v, false);
        CHILD_CHECK_EQ(check, v.labelShown[1], 0);
        v.labelNear[1] = 1;
        StepCamera(v, false);
        CHILD_CHECK_EQ(check, v.labelAlpha[1], 16);
        check.Case("in an arena it never falls while seen");
        D_8017C958 = 1;
        // 200 steps are more than the 150 after which the fall began above, so an alpha still at
        // 192 shows that the time limit does not apply in an arena.
        v.labelShown[1] = 0;
        for (int i = 0; i < 200; ++i) StepCamera(v, false);
        CHILD_CHECK_EQ(check, v.labelAlpha[1], 192);
        // Switched off again, so that the next case differs from ordinary racing in the start hold
        // alone.
        D_8017C958 = 0;
        check.Case("held at the start");
        D_80173BC8 = 1;
        // 50 is not a multiple of 16 and the label is still marked near, so any fade step, up or
        // down, would show.
        v.labelAlpha[1] = 50;
        StepCamera(v, false);
        CHILD_CHECK_EQ(check, v.labelAlpha[1], 50);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Checks what is done at the end of a step, the boost blend and the unit forward vector, and then
// that a finished racer whose finishTicks is 0 gets none of it.
TEST(RaceChaseCamera, TheFinalStepAndAFinishedRacer) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Scene s = Set();
        check.Case("boost blend");
        s.racer->boost = 1.2f;
        s.view->boostBlend = 0.0f;
        StepCamera(*s.view, true);
        // The blend takes 0.08 of the way to the racer's boost, 1.2 x 0.08 = 0.096. It does so
        // even on a snap step, which therefore does not jump it to 1.2.
        CHECK_NEAR(check, s.view->boostBlend, 0.096f, 1e-6f);
        const Vec3 f = Load(s.view->forward);
        CHECK_NEAR(check, Length(f), 1.0f, 1e-5f);
        check.Case("a finished racer without its hold");
        s.racer->finished = 1;
        s.racer->finishTicks = 0;
        // Motion is planted so that the zero found later is known to have been written. Unlike the
        // pause, this stop clears motion while it leaves the position where it was.
        Put(s.view->motion, {3, 4, 5});
        const Vec3 pos = Load(s.view->pos);
        StepCamera(*s.view, false);
        CHECK_NEAR(check, Length(Load(s.view->motion)), 0.0f, 0.0f);
        CHECK_NEAR(check, Length(Load(s.view->pos) - pos), 0.0f, 0.0f);
        // The boost is still 1.2, so another blend step would have raised this value. That it has
        // not changed shows that the step ended before the blend.
        CHECK_NEAR(check, s.view->boostBlend, 0.096f, 1e-6f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Two limits on where a chase camera may be: not in a block apart from its racer's, and not
// through a wall.
TEST(RaceChaseCamera, ACameraInAnotherBlockIsReplacedAndWallsStopIt) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (bool apart : {false, true}) {
            check.Case(apart ? "in a block of its own" : "in the racer's block");
            racekit::ResetFakes();
            racekit::RingOptions ro;
            ro.forkFrom = 3;
            ro.forkTo = 9;
            // Either all 32 sections share zone 1, or section 3, where the racer is, has zone 1 to
            // itself and the rest are zone 2.
            for (int i = 0; i < 32; ++i) ro.zones.push_back(uint8_t(apart && i != 3 ? 2 : 1));
            Scene s;
            s.ring = racekit::BuildRing(ro);
            racekit::RaceOptions race;
            race.racers = 2;
            race.humans = 1;
            race.follow = 1.0f;
            racekit::SetUpRace(race);
            // This scene is built by hand because SceneOptions has no zones, so the globals that
            // Set() would clear are cleared here.
            D_80174C10 = D_80173BC8 = D_8017C958 = 0;
            s.racer = &racekit::PlaceRacer(s.ring, 0, 3, 0.0f, kRacerHuman);
            s.view = &racekit::PlaceView(0, 0);
            s.view->followFactor = 1.0f;
            StepCamera(*s.view, true);
            // The camera's place behind the racer falls in section 2. In a shared block its
            // tracker stays there; with a block between them the camera is put back into the
            // racer's own section 3.
            CHILD_CHECK_EQ(check, s.view->tracker.section[0], apart ? Ring::Index(3) : Ring::Index(2));
        }
        check.Case("the wall sweep");
        SceneOptions o;
        o.follow = 1.0f;
        Scene s = Set(o);
        StepCamera(*s.view, true);
        const Vec3 ideal = Load(s.view->pos);
        const Vec3 side = s.ring.Side(3);
        // Far enough sideways to cross the wall. As in the minimum distance cases, a velocity set
        // at the ideal point carries the camera straight to the target.
        const Vec3 target = ideal + side * 286.0f;
        Put(s.view->camVel, target - ideal);
        StepCamera(*s.view, false);
        // Pushed back inside the wall, by less than the 100 the rule allows.
        const Vec3 moved = Load(s.view->pos) - target;
        CHILD_CHECK(check, Dot(moved, side) < -30.0f && Length(moved) < 100.0f);
        // The velocity left over is the spring's share, 0.5008 of the intended move, plus the
        // wall's whole correction. The correction is not damped, so the sum must include all of
        // moved.
        const Vec3 spring = (target - ideal) * 0.5008f;
        CHECK_NEAR(check, Length(Load(s.view->camVel) - spring - moved), 0.0f, 0.05f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Other modes.

u32 Effect(s16 code, Vec3 at) {
    // Every call uses the same test word, so only one effect made this way exists at a time and a
    // second call replaces the first. Clearing it first leaves zero in all that the caller does
    // not set.
    const u32 w = zp2test::TestWord(0x4000);
    EffectSlot& e = *GamePtr<EffectSlot>(w);
    std::memset(&e, 0, sizeof e);
    e.type = s16(code);
    Put(e.pos, at);
    return w;
}

// Three modes computed from the wheel points alone, then the two ways in which a camera is left
// where it is. altSetup separates them: look back sets it to 1, hold leaves it 0.
TEST(RaceCameraModes, OverheadLookBackAndHold) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        check.Case("overhead with the look bit");
        {
            SceneOptions o;
            o.mode = 5;
            Scene s = Set(o);
            // Set after Set(), which clears the look bits.
            sOptions.look = 0x08;
            StepCamera(*s.view, false);
            const Vec3 m = (Load(s.racer->frontPoint) + Load(s.racer->rearPoint)) * 0.5f;
            CHECK_NEAR(check, Length(Load(s.view->lookAt) - (m + Vec3{0, 64, 0})), 0.0f, 0.01f);
            // 2048 above the middle of the bike and 768 behind it, while the look-at point is only
            // 64 up, so the view is steep but not straight down and still has a clear up
            // direction.
            CHECK_NEAR(check, Length(Load(s.view->pos) - (m + Vec3{0, 2048, 0} - s.axis * 768.0f)), 0.0f, 0.05f);
            CHECK_NEAR(check, s.view->up[1], 1.0f, 1e-5f);
        }
        check.Case("overhead, D-pad up over two ticks");
        {
            SceneOptions o;
            o.mode = 5;
            Scene s = Set(o);
            D_800B2A4C = 300.0f;
            D_800B2A50 = 500.0f;
            // The button is held, not pressed anew, and each of the two steps adds 8: 500 + 2 x 8
            // = 516. The other value must not move, and the 0x100 button below takes 10 from that
            // one alone.
            racekit::Hold(0, 0x800);
            StepCamera(*s.view, false);
            StepCamera(*s.view, false);
            CHECK_NEAR(check, D_800B2A50, 516.0f, 0.0f);
            CHECK_NEAR(check, D_800B2A4C, 300.0f, 0.0f);
            racekit::Hold(0, 0x100);
            StepCamera(*s.view, false);
            CHECK_NEAR(check, D_800B2A4C, 290.0f, 0.0f);
        }
        for (bool arena : {false, true}) {
            check.Case(arena ? "look back in an arena" : "look back");
            SceneOptions o;
            o.mode = 7;
            Scene s = Set(o);
            D_8017C958 = arena ? 1 : 0;
            StepCamera(*s.view, false);
            const Vec3 a = Load(s.racer->frontPoint), b = Load(s.racer->rearPoint);
            // a is the front and b the rear point, so a x 2 - b is one wheelbase ahead of the
            // front wheel and a x 7 - b x 6 is six ahead. The look-at point is one wheelbase
            // nearer to the bike, and lower by 112 - 88 = 24, or by 96 - 92 = 4 in an arena.
            const Vec3 e0 = arena ? a * 7.0f - b * 6.0f : a * 2.0f - b;
            CHECK_NEAR(check, Length(Load(s.view->pos) - (e0 + Vec3{0, arena ? 96.0f : 112.0f, 0})), 0.0f, 0.01f);
            CHECK_NEAR(check, Length(Load(s.view->lookAt) - (e0 + Vec3{0, arena ? 92.0f : 88.0f, 0} - (a - b))), 0.0f,
                       0.01f);
            CHILD_CHECK_EQ(check, s.view->altSetup, 1);
        }
        check.Case("hold");
        {
            SceneOptions o;
            o.mode = 2;
            Scene s = Set(o);
            const Vec3 pos = Load(s.view->pos), lookAt = Load(s.view->lookAt);
            StepCamera(*s.view, false);
            CHECK_NEAR(check, Length(Load(s.view->pos) - pos), 0.0f, 0.0f);
            CHECK_NEAR(check, Length(Load(s.view->lookAt) - lookAt), 0.0f, 0.0f);
            CHILD_CHECK_EQ(check, s.view->altSetup, 0);
        }
        check.Case("warping holds whatever the mode");
        {
            Scene s = Set();
            // The mode is still the chase camera of the default options, whose spring would move
            // the view. Warping is tested before the mode takes effect.
            s.racer->warping = 1;
            const Vec3 pos = Load(s.view->pos);
            StepCamera(*s.view, false);
            CHECK_NEAR(check, Length(Load(s.view->pos) - pos), 0.0f, 0.0f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Without contact the eye is approached by 0.4 of the distance a step; a snap step puts the camera
// right on it. The ship has no bob, so both can be checked without the rider's animation.
TEST(RaceCameraModes, FirstPersonWithoutContactMovesFortyPercent) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        SceneOptions o;
        o.mode = 1;
        o.model = 1;  // a ship: no bob
        Scene s = Set(o);
        // Zero normals on both wheels are what stands for no contact.
        std::memset(s.racer->frontHit.normal, 0, 12);
        std::memset(s.racer->rearHit.normal, 0, 12);
        const Vec3 a = Load(s.racer->frontPoint), b = Load(s.racer->rearPoint);
        const Vec3 before = Load(s.view->pos);
        StepCamera(*s.view, false);
        // Level: the view's up blends towards the world's.
        const Vec3 eye = (a * 2.0f + b) * (1.0f / 3.0f) + Vec3{0, 60, 0};
        const Vec3 moved = Load(s.view->pos) - before;
        CHECK_NEAR(check, Length(moved - (eye - before) * 0.4f), 0.0f, 0.05f);
        check.Case("snap: at the eye, looking ahead along the bike");
        const Vec3 mid = (a + b) * 0.5f;
        // The first step moved both points, so they are put back to the starting view before the
        // snap step is judged.
        Put(s.view->lookAt, mid + Vec3{0, 70, 0});
        Put(s.view->pos, mid - s.axis * 400.0f + Vec3{0, 70, 0});
        StepCamera(*s.view, true);
        CHECK_NEAR(check, Length(Load(s.view->pos) - eye), 0.0f, 0.05f);
        CHECK_NEAR(check, Length(Load(s.view->lookAt) - (eye + (a - b) - Vec3{0, 10, 0})), 0.0f, 0.05f);
        check.Case("an animation without frames: no bob, no division");
        Put(s.view->lookAt, mid + Vec3{0, 70, 0});
        Put(s.view->pos, mid - s.axis * 400.0f + Vec3{0, 70, 0});
        // A model with a rider, moving and some way into its animation, would normally bob. The
        // frame count of 0 answered below would be a zero divisor, so the wanted result is the
        // plain eye height with no bob added.
        s.racer->model = racekit::Model(0);
        s.racer->forwardSpeed = 50.0f;
        s.racer->riderAnimTime = 300;
        zp2test::SetAnswers("func_800AE614", {0});
        StepCamera(*s.view, true);
        CHILD_CHECK(check, std::isfinite(s.view->pos[1]));
        const Vec3 riderEye = (a * 2.0f + b) * (1.0f / 3.0f) + Vec3{0, 100, 0};
        CHECK_NEAR(check, Length(Load(s.view->pos) - riderEye), 0.0f, 0.05f);
        CHECK_NEAR(check, Length(Load(s.view->lookAt) - (riderEye + (a - b) - Vec3{0, 10, 0})), 0.0f, 0.05f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A snap step places a mine view far from the road, and later steps do not move it. The expected
// place is built from the tracker as the step left it.
TEST(RaceCameraModes, MineViewsArePlacedOnTheSnapStepOnly) {
    struct Case {
        const char* name;
        s32 mode;
        float along, down;  // pos = base + along D + down n (n the route's down)
        bool atEffect;      // base the effect's position, else the route point
    };
    static const Case kCases[] = {
        {"Proximity Mine", 11, 3072.0f, -512.0f, false},
        {"Laser Mine", 12, 1024.0f, -256.0f, true},
        {"Magnetic Mine", 13, 2048.0f, -1024.0f, false},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneOptions o;
            o.mode = c.mode;
            // These cameras stand up to 3072 along the road direction, so the walls are moved out
            // or the sweep would stop them on the way.
            o.wide = true;
            Scene s = Set(o);
            const Vec3 at = s.ring.OnRoad(6, 0.5f, 40.0f) + Vec3{0, 20, 0};
            D_8018D330 = Effect(24, at);
            StepCamera(*s.view, true);
            // Only 1 selects the second side; any other value reads the first, so the index always
            // stays within the two entries.
            const s32 side = s.view->tracker.side == 1 ? 1 : 0;
            const Vec3 d = Load(s.view->tracker.forward[side]);
            const Vec3 base = c.atEffect ? at : Load(s.view->tracker.point[side]);
            // Down is counted along the road's downward direction, which is minus y on this level
            // ring. A table value of -512 therefore lifts the camera by 512.
            const Vec3 want = base + d * c.along + Vec3{0, -c.down, 0};
            CHECK_NEAR(check, Length(Load(s.view->pos) - want), 0.0f, 0.5f);
            CHILD_CHECK_EQ(check, s.view->altSetup, 1);
            const Vec3 placed = Load(s.view->pos);
            StepCamera(*s.view, false);
            CHECK_NEAR(check, Length(Load(s.view->pos) - placed), 0.0f, 0.0f);
            D_8018D330 = 0;
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// These views are placed afresh from the effect on an ordinary step, without a snap. Rockets are
// followed by the route point of the tracker, the pulse and the missile by the position and
// direction of the effect itself.
TEST(RaceCameraModes, WatchViewsFollowTheEffect) {
    struct Case {
        const char* name;
        s16 code;
        float up, along;  // pos = base + up x up + along x D
    };
    static const Case kCases[] = {
        {"Rear-Fire Rocket", 12, 200.0f, 1536.0f},
        {"Rear-Fire Rocket, second code", 13, 200.0f, 1536.0f},
        {"Static Pulse", 17, 1536.0f, 1024.0f},
        {"Leader Missile", 23, 70.0f, -200.0f},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            SceneOptions o;
            o.mode = 8;
            Scene s = Set(o);
            const Vec3 at = s.ring.OnRoad(6, 0.5f) + Vec3{0, 30, 0};
            const u32 w = Effect(c.code, at);
            EffectSlot& e = *GamePtr<EffectSlot>(w);
            // The directions are deliberately not unit vectors. {3, 0, 4} has length 5 and must be
            // used as {0.6, 0, 0.8}, and {0, 0, -2} as {0, 0, -1}; without that scaling the
            // distances would be 5 times and twice too long.
            Put(RouteWork(e).pulseDir, {3, 0, 4});
            Put(RouteWork(e).missileDir, {0, 0, -2});
            D_8018D330 = w;
            StepCamera(*s.view, false);
            const s32 side = s.view->tracker.side == 1 ? 1 : 0;
            Vec3 base = at, d = {0.6f, 0, 0.8f};
            if (c.code == 12 || c.code == 13) base = Load(s.view->tracker.point[side]), d = Load(s.view->tracker.forward[side]);
            if (c.code == 23) d = {0, 0, -1};
            // The missile's -200 along its direction puts the camera behind it, 70 above, while
            // the other rows look from ahead.
            const Vec3 want = base + Vec3{0, c.up, 0} + d * c.along;
            CHECK_NEAR(check, Length(Load(s.view->pos) - want), 0.0f, 0.01f);
            // Cleared by hand, as Set() does not itself write this word and the case below depends
            // on nothing being watched.
            D_8018D330 = 0;
        }
        check.Case("nothing watched: the camera stays");
        SceneOptions o;
        o.mode = 9;
        Scene s = Set(o);
        const Vec3 pos = Load(s.view->pos);
        StepCamera(*s.view, false);
        CHECK_NEAR(check, Length(Load(s.view->pos) - pos), 0.0f, 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The view is flown by the pad at index 3, independent of the racer's own. One unit of stick moves
// the camera one unit along its line of sight.
TEST(RaceCameraModes, TheFreeCameraFliesOnTheFourthPad) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        SceneOptions o;
        o.mode = 6;
        Scene s = Set(o);
        D_8017CC58 = 2;
        // All pads are cleared first, so that only the stick set on the next line can cause a
        // move.
        std::memset(D_80192840, 0, sizeof D_80192840);
        D_80192840[3].stick_y = 64;
        const Vec3 pos = Load(s.view->pos);
        const Vec3 f = (Load(s.view->lookAt) - pos) * (1.0f / Length(Load(s.view->lookAt) - pos));
        StepCamera(*s.view, false);
        CHECK_NEAR(check, Length(Load(s.view->pos) - (pos + f * 64.0f)), 0.0f, 0.01f);
        // The look-at point is brought to one unit ahead of the camera, so only its direction
        // carries meaning from step to step.
        CHECK_NEAR(check, Length(Load(s.view->lookAt) - Load(s.view->pos)), 1.0f, 1e-4f);
        check.Case("a small stick does not move it");
        // 11 lies inside the dead zone. The camera must stay exactly where it is, not creep.
        D_80192840[3].stick_y = 11;
        const Vec3 p2 = Load(s.view->pos);
        StepCamera(*s.view, false);
        CHECK_NEAR(check, Length(Load(s.view->pos) - p2), 0.0f, 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// The one-player event inset.

struct Inset {
    // The scene's own view is the main one; second is the view in which the event inset is drawn.
    Scene s;
    ViewRecord* second = nullptr;
};

// Builds the one-player race, adds the second view for the same racer, then lets func_8009B230
// reset the event table. D_80174C14 is the number of views in use: 1 here, 2 while the inset is
// open. From here func_8009B718 and func_8009B86C ask for events, and func_8009B2BC runs one step
// of the inset.
Inset OnePlayer() {
    Inset in;
    in.s = Set();
    in.second = &racekit::PlaceView(1, 0);
    func_8009B230();
    D_80174C14 = 1;
    zp2test::ClearWatchedCalls();
    return in;
}

// Slots are 0x300 apart, so several effects can exist together, unlike those of Effect(). Calling
// it again for the same slot gives the same word, which lets a check name an effect by slot, but
// it also clears the record.
u32 EffectAt(int slot, s16 code) {
    const u32 w = zp2test::TestWord(0x5000 + 0x300u * u32(slot));
    std::memset(GamePtr<EffectSlot>(w), 0, sizeof(EffectSlot));
    GamePtr<EffectSlot>(w)->type = s16(code);
    return w;
}

// The event table, which holds six entries.
CameraEvent* Slots() { return GamePtr<CameraEvent>(GameWord(D_8018D340)); }
u32 Racer0() { return GameWord(&D_80170880[0]); }

// A step picks one entry: the higher priority first, then the later start. D_8018D3D0 tells which
// slot was picked, and the second view takes its mode, its tracker and the watched effect from it.
TEST(RaceCameraEvents, TheMostImportantEventIsShown) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        check.Case("priority 2 beats an older rocket");
        {
            Inset in = OnePlayer();
            // D_80091E74 is the clock that stamps an event's start. The rocket gets the later
            // stamp, so it would win on time, and only the missile's priority of 2 against 1 can
            // explain slot 1.
            D_80091E74 = 1000;
            func_8009B718(Racer0(), EffectAt(0, 12), 0);
            D_80091E74 = 900;
            func_8009B718(Racer0(), EffectAt(1, 23), 0);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, 1);
            CHILD_CHECK_EQ(check, in.second->mode, 8);
            CHILD_CHECK_EQ(check, D_8018D330, EffectAt(1, 23));
            CHILD_CHECK_EQ(check, D_80174C14, 2);
            CHILD_CHECK_EQ(check, in.second->eventView, 1);
            // The inset opens by 0.1 a step, so one step after the start it is at a tenth.
            CHECK_NEAR(check, D_8018D3D4, 0.1f, 1e-6f);
        }
        check.Case("of equal priority the later start wins");
        {
            OnePlayer();
            D_80091E74 = 1000;
            func_8009B718(Racer0(), EffectAt(0, 24), 0);
            D_80091E74 = 1001;
            func_8009B718(Racer0(), EffectAt(1, 12), 0);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, 1);
        }
        check.Case("the later start wins from an earlier slot");
        {
            OnePlayer();
            // The stamps are the other way round from the case above. Together the two cases show
            // that the time decides and not the slot number.
            D_80091E74 = 1001;
            func_8009B718(Racer0(), EffectAt(0, 24), 0);
            D_80091E74 = 1000;
            func_8009B718(Racer0(), EffectAt(1, 12), 0);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, 0);
        }
        check.Case("a new event copies its start tracker and runs one snap step");
        {
            Inset in = OnePlayer();
            PositionTracker& start = *GamePtr<PositionTracker>(zp2test::TestWord(0x6000));
            start = in.s.racer->tracker;
            // The lap count is the part above the low 16 bits, here 1. The snap step may change
            // the low part when it moves the tracker, so only the upper part is compared.
            start.lapProgress = 0x12345;
            func_8009B86C(Racer0(), 55, GameWord(&start), 7);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, in.second->mode, 7);
            // The snap step moved the copied tracker (its lap count kept) and
            // looked back from it.
            CHILD_CHECK_EQ(check, in.second->tracker.lapProgress >> 16, 1u);
            CHILD_CHECK_EQ(check, in.second->altSetup, 1);
            CHILD_CHECK_EQ(check, D_8018D3D0, 0);
            // altSetup is cleared as a marker. The snap step of a new event sets it to 1, so a 0
            // after the next call shows that the event was not started a second time.
            in.second->altSetup = 0;
            func_8009B2BC();  // the same view again: no new start
            CHILD_CHECK_EQ(check, in.second->altSetup, 0);
            func_8009B8DC(55);
            // Ending an event by its id does not close it at once: the id is freed and a hold of 1
            // leaves it a single step.
            CHILD_CHECK_EQ(check, Slots()[0].hold, 1);
            CHILD_CHECK_EQ(check, Slots()[0].id, 0);
        }
        // The effect lies off the road, so the snap step leaves the words as copied.
        const struct {
            s16 code;
            s32 mode;
            bool copied;
        } kRoutes[] = {{24, 12, true}, {12, 9, true}, {17, 10, true}, {29, 13, true}, {18, 11, false}};
        for (const auto& k : kRoutes) {
            check.Case("route words of code " + std::to_string(k.code));
            Inset in = OnePlayer();
            const u32 w = EffectAt(0, k.code);
            EffectSlot& e = *GamePtr<EffectSlot>(w);
            // In order these are the side, the first section and the second section. Side 1 and
            // sections 7 and 9 differ from what the second view's tracker holds, so a copy can be
            // told from a tracker left alone.
            const s16 words[3] = {1, 7, 9};
            for (int i = 0; i < 3; ++i) {
                // The laser's route has its words in every second element, the others have them
                // side by side. All four are filled, so the weapon code alone decides which one is
                // read.
                RouteWork(e).laserRoute[2 * i] = words[i];
                RouteWork(e).rocketRoute[i] = RouteWork(e).pulseRoute[i] = RouteWork(e).magnetRoute[i] = words[i];
            }
            // Taken before the event, as the mine with code 18 brings no route and must leave
            // these fields as they were.
            const PositionTracker before = in.second->tracker;
            func_8009B718(Racer0(), w, 0);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, in.second->mode, k.mode);
            CHILD_CHECK_EQ(check, in.second->tracker.side, k.copied ? 1 : before.side);
            CHILD_CHECK_EQ(check, in.second->tracker.section[0], k.copied ? 7 : before.section[0]);
            CHILD_CHECK_EQ(check, in.second->tracker.section[1], k.copied ? 9 : before.section[1]);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The inset's full course: it opens over ten steps, stays on the last view for a while after the
// missile is gone, then shrinks and closes.
TEST(RaceCameraEvents, AnEndedMissileLingersThenTheInsetCloses) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Inset in = OnePlayer();
        const u32 missile = EffectAt(0, 23);
        func_8009B718(Racer0(), missile, 0);
        // Ten steps of 0.1 are enough to open it. The two extra ones show that the size stops at
        // exactly 1.
        for (int i = 0; i < 12; ++i) func_8009B2BC();
        CHECK_NEAR(check, D_8018D3D4, 1.0f, 0.0f);
        func_8009B7FC(missile);
        CHILD_CHECK_EQ(check, Slots()[0].hold, 90);
        // The effect's word is dropped at once, because the record may be used again while the
        // view lingers.
        CHILD_CHECK_EQ(check, Slots()[0].watched, 0u);
        int shown = 0;
        // A hold of 90 is counted down once a step, so the event is still shown after 89 steps and
        // gone on the ninetieth. The limit of 200 only keeps a failure from looping for ever.
        while (D_8018D3D0 == 0 && shown < 200) {
            func_8009B2BC();
            if (D_8018D3D0 == 0) ++shown;
        }
        CHILD_CHECK_EQ(check, shown, 89);
        int steps = 1;  // the step at which the hold reached 0 shrank it once
        while (D_80174C14 == 2 && steps < 100) {
            func_8009B2BC();
            ++steps;
        }
        // Closing takes 20 steps from 1 to 0, or 0.05 a step, half the speed of opening. Only when
        // the size is 0 does the view count drop from 2.
        CHILD_CHECK_EQ(check, steps, 20);
        CHECK_NEAR(check, D_8018D3D4, 0.0f, 0.0f);
        CHILD_CHECK_EQ(check, D_8018D330, 0u);
        (void)in;
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The requests that leave the table as it was, the views that need no entry in it, and the tables
// of types, holds and priorities.
TEST(RaceCameraEvents, RequestsTheRunnerIgnoresAndViewsThatOverride) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        check.Case("a Proximity Mine lapses after 600 frames");
        {
            OnePlayer();
            func_8009B718(Racer0(), EffectAt(0, 18), 0);
            CHILD_CHECK_EQ(check, Slots()[0].hold, 600);
            // After 599 steps one frame of the hold is left and the event still shows. The next
            // step uses it up, and -1 means that no event is shown.
            for (int i = 0; i < 599; ++i) func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, 0);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, -1);
        }
        check.Case("two humans register nothing");
        {
            OnePlayer();
            D_80173C28 = 2;
            func_8009B718(Racer0(), EffectAt(0, 23), 0);
            func_8009B86C(Racer0(), 5, 0, 7);
            // Set back to one human before the slots are read and before the next case.
            D_80173C28 = 1;
            for (int i = 0; i < 6; ++i) CHILD_CHECK_EQ(check, Slots()[i].hold, 0);
        }
        check.Case("another racer's request");
        {
            OnePlayer();
            func_8009B718(GameWord(&D_80170880[1]), EffectAt(0, 23), 0);
            CHILD_CHECK_EQ(check, Slots()[0].hold, 0);
        }
        check.Case("a full table");
        {
            OnePlayer();
            for (int i = 0; i < 6; ++i) func_8009B86C(Racer0(), 10 + i, 0, 7);
            // The seventh request is dropped. It does not push out an older entry, which the
            // unchanged ids 10 to 15 show.
            func_8009B86C(Racer0(), 99, 0, 8);
            for (int i = 0; i < 6; ++i) CHILD_CHECK_EQ(check, Slots()[i].id, 10 + i);
        }
        check.Case("a code without an event");
        {
            OnePlayer();
            func_8009B718(Racer0(), EffectAt(0, 3), 0);
            CHILD_CHECK_EQ(check, Slots()[0].hold, 0);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, -1);
        }
        check.Case("the rear view over every event");
        {
            Inset in = OnePlayer();
            // This profile setting asks for the rear view at all times. It is shown as -3 in mode
            // 7 and beats even the missile, the event of highest priority, and the effect is not
            // watched meanwhile.
            ProfileOf(0)->w88 = 1;
            func_8009B718(Racer0(), EffectAt(0, 23), 0);
            func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, -3);
            CHILD_CHECK_EQ(check, in.second->mode, 7);
            CHILD_CHECK_EQ(check, D_8018D330, 0u);
            check.Case("without a profile the rear view is off");
            D_80182EA8.setup.players[0] = 0;
            func_8009B2BC();
            // The missile's entry had been waiting in its slot, so it is shown as soon as the rear
            // view gives way.
            CHILD_CHECK_EQ(check, D_8018D3D0, 0);
        }
        check.Case("looking back shows the forward view at once");
        {
            Inset in = OnePlayer();
            // When the main view looks back, the inset takes the forward view, marked -2, with the
            // main view's follow factor. It opens at full size without the growth of 0.1 a step.
            in.s.view->mode = 7;
            in.s.view->followFactor = -1.0f;
            func_8009B2BC();
            CHILD_CHECK_EQ(check, D_8018D3D0, -2);
            CHILD_CHECK_EQ(check, in.second->mode, 1);
            CHECK_NEAR(check, in.second->followFactor, -1.0f, 0.0f);
            CHECK_NEAR(check, D_8018D3D4, 1.0f, 0.0f);
        }
        check.Case("types and holds by weapon code");
        {
            // A hold of -1 sets no number of frames: such an event stays until it is ended, as the
            // missile's does above. Only code 18 starts with a count. Codes 3 and 26 have no
            // event, so their slot must stay empty.
            const struct {
                s16 code;
                s32 type, hold;
            } kCodes[] = {{12, 9, -1}, {13, 9, -1}, {17, 10, -1}, {18, 11, 600}, {20, 7, -1}, {22, 7, -1},
                          {23, 8, -1}, {24, 12, -1}, {25, 7, -1}, {29, 13, -1}, {3, 0, 0}, {26, 0, 0}};
            for (const auto& k : kCodes) {
                OnePlayer();
                // The types are cleared by hand, so that a 0 found afterwards can only mean that
                // nothing was registered.
                for (CameraEvent* e = Slots(); e < Slots() + 6; ++e) e->type = 0;
                func_8009B718(Racer0(), EffectAt(0, k.code), 0);
                CHILD_CHECK_EQ(check, Slots()[0].type, k.type);
                CHILD_CHECK_EQ(check, Slots()[0].hold, k.hold);
            }
        }
        check.Case("priorities");
        {
            // Indexed by event type: 8 alone has priority 2, type 7 and types 9 to 13 have 1, and
            // the rest, including 14, have 0.
            const s32 want[] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 1, 1, 1, 1, 0};
            for (s32 t = 0; t < 15; ++t) CHILD_CHECK_EQ(check, func_8009B27C(t), want[t]);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
