// Trackside camera points tracking the first racers, and the camera's styles,
// cuts and demo hop over the route fixture with the real trackers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_objects.h"
#include "tests/support/object_list.h"
#include "tests/support/route_fixture.h"
#include "zp2_data.h"

namespace {

using zp2test::Route;
using zp2test::TestWord;

// Checks how trackside points are matched to racers and how the matched point places view 0's
// camera. Rig puts the racers on the route and spawns points from rows; Frame then refreshes four
// parallel tables holding each racer's nearest point, squared distance, change flag and age.
// func_80132C60 reads those tables and writes the view. Two frames must run after spawning before
// the tables are filled, and the change flag they leave set makes the next camera call a cut.
constexpr u32 kRows = 0x40000;

Vec3 At(const f32* p) { return {p[0], p[1], p[2]}; }
void Put(f32* p, Vec3 v) { p[0] = v.x, p[1] = v.y, p[2] = v.z; }

// Resets the shared globals on construction, so each case builds its own. Rows are numbered from 0
// again, and a later Rig writes over the rows of an earlier one.
struct Rig {
    Route route = zp2test::RouteFixture();
    s32 rows = 0;
    Rig(s32 racers = 4) {
        zp2test::NewObjectList();
        D_80091FCC = 0;
        D_8017CC58 = 1;
        D_80091968 = racers;
        D_8017C950 = 1;
        D_80182EA8.setup.mode = 0;
        D_80091E74 = 0;
        // All eight records are filled whatever the racer count, since some cases follow a racer
        // past the fourth.
        for (s32 i = 0; i < 8; ++i) {
            RacerState& r = D_80170880[i];
            std::memset(&r, 0, sizeof r);
            r.player = i;
            const Vec3 c = route.Centre(Route::Ring(1));
            Put(r.position, c);
            // Front and rear lie 10 either side along z and 20 up, so their midpoint is the point
            // T() returns and the line through them runs along +z.
            Put(r.frontPoint2, {c.x, c.y + 20.0f, c.z + 10.0f});
            Put(r.rearPoint2, {c.x, c.y + 20.0f, c.z - 10.0f});
            r.tracker.side = 0;
            Put(r.tracker.point[0], c);
            // Twice unit length, while the expected cameras are measured along a unit up vector,
            // so an offset taken from it unscaled would miss.
            Put(r.tracker.down[0], {0.0f, -2.0f, 0.0f});
            Put(r.tracker.forward[0], {0.0f, 0.0f, 1.0f});
            Put(r.tracker.sideAxis[0], {1.0f, 0.0f, 0.0f});
        }
        ViewRecord& v = D_80090EA0[0];
        // The clear must come before Follow, which stores the racer's address in this record.
        std::memset(&v, 0, sizeof v);
        Follow(0);
    }
    // Links both ways, view to racer and racer to view; the demo hop has to keep the two in step.
    static void Follow(s32 racer) {
        D_80090EA0[0].racer = GameWord(&D_80170880[racer]);
        D_80170880[racer].view = GameWord(&D_80090EA0[0]);
    }
    // A point spawned; its object.
    TracksideCameraPoint* Point(Vec3 at, s16 style, s16 zoom = 0, Vec3 axis = {0, 0, 1}) {
        CameraPointRow& row = GamePtr<CameraPointRow>(TestWord(kRows))[rows++];
        // The row holds integers, so fractions of the position and axis are cut off.
        row = CameraPointRow{22, 1, {s16(axis.x), s16(axis.y), s16(axis.z)}, {s32(at.x), s32(at.y), s32(at.z)}, style, zoom};
        EXPECT_EQ(func_801329C0(GameWord(&row)), 24);
        // Takes the last object in the list as the one just spawned, and returns null if the list
        // is empty.
        u32 o = GamePtr<GameObject>(D_8018D328)->next;
        while (o != 0 && GamePtr<GameObject>(o)->next != 0) o = GamePtr<GameObject>(o)->next;
        return o == 0 ? nullptr : GamePtr<TracksideCameraPoint>(o);
    }
    static void Frame() { func_80097430(); }
    Vec3 T() const { return {At(D_80170880[0].position).x, At(D_80170880[0].position).y + 20.0f, At(D_80170880[0].position).z}; }
};

void ExpectNear(Vec3 a, Vec3 b, f32 tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST(TracksideCamera, TrackingStartsOnTheSecondFrameKeepsTheFirstOfEqualPointsAndOnlyFourRacers) {
    Rig rig(6);
    const Vec3 c = rig.route.Centre(Route::Ring(1));
    // Both points are 100 from the racers, one on each side, so only the order of spawning can
    // separate them.
    TracksideCameraPoint* a = rig.Point({c.x + 100.0f, c.y, c.z}, 0);
    TracksideCameraPoint* b = rig.Point({c.x - 100.0f, c.y, c.z}, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->h.flags & OBJ_HIDDEN, 0);
    Rig::Frame();
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(D_8016B6B0[i], 0u) << i;
    Rig::Frame();
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(D_8016B6B0[i], GameWord(a)) << i;
        // The square of 100, measured from the racer's position; from the point 20 above it the
        // result would be 10400.
        EXPECT_FLOAT_EQ(D_8016B6C0[i], 10000.0f) << i;
        EXPECT_EQ(D_8016B6D0[i], 1u) << i;
        EXPECT_EQ(D_8016B6E0[i], 0) << i;
    }
    // The nearest point has not changed, so the age goes from 0 to 1.
    Rig::Frame();
    EXPECT_EQ(D_8016B6B0[0], GameWord(a));
    EXPECT_EQ(D_8016B6E0[0], 1);
    // Racer 4's entry would lie past the table: the symbol after it is untouched.
    D_8016B6F0[0] = 7.0f;
    Rig::Frame();
    EXPECT_EQ(D_8016B6F0[0], 7.0f);
    // A point spawned later clears the table.
    rig.Point({c.x, c.y, c.z}, 0);
    EXPECT_EQ(D_8016B6B0[0], 0u);
}

TEST(TracksideCamera, LeavesTheViewUnchangedWithoutAPointAboveStyleSixOrPastRacerThree) {
    const struct {
        const char* name;
        bool point;
        s16 style;
        s32 racer;
    } kCases[] = {{"no points", false, 0, 0}, {"style 7", true, 7, 0}, {"racer 4", true, 3, 4}};
    for (const auto& k : kCases) {
        Rig rig(8);
        const Vec3 c = rig.route.Centre(Route::Ring(1));
        if (k.point) rig.Point({c.x + 100.0f, c.y, c.z}, k.style);
        Rig::Frame();
        Rig::Frame();
        Rig::Follow(k.racer);
        // Racer 4's number would index past the table into D_8016B6C0.
        D_8016B6B0[3] = k.point ? D_8016B6B0[0] : 0;
        ViewRecord& v = D_80090EA0[0];
        // Recognisable values, so that a write to the view shows up in the comparison with the
        // copy.
        Put(v.pos, {1, 2, 3});
        v.boostBlend = 9.0f;
        const ViewRecord before = v;
        func_80132C60(GameWord(&v), 1, 0);
        EXPECT_EQ(std::memcmp(&before, &v, sizeof v), 0) << k.name;
        EXPECT_EQ(D_8014D650, 0) << k.name;
    }
}

TEST(TracksideCamera, StylesPlaceTheCameraCutAndEased) {
    Rig probe;
    // The probe only supplies the centre; each case below builds a Rig of its own.
    const Vec3 c = probe.route.Centre(Route::Ring(1));
    const Vec3 T = {c.x, c.y + 20.0f, c.z}, u = {0, 1, 0}, F = {0, 0, 1}, S = {1, 0, 0};
    const Vec3 P = {c.x + 300.0f, c.y + 50.0f, c.z};
    auto add = [](Vec3 a, Vec3 b, f32 k) { return Vec3{a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; };
    const struct {
        const char* name;
        s16 style;
        // Applied only when cut is false; a cut case keeps the timer its new point has.
        s32 timer;
        bool cut;
        s32 ticks;
        // For style 6 at timer 60, three quarters of the offset (-160 forward, 128 up) joins a
        // quarter of P - T = (300, 30, 0), giving T + (75, 103.5, -120). Style 5 starts 4096 up
        // and 2048 back, and by timer 20 is down to 2064 up and 1490.3 back.
        Vec3 camera;
    } kCases[] = {
        {"3 at frame 0, cut", 3, 0, true, 1, add(add(T, u, 96.0f), S, 256.0f)},
        {"3 eased, snapping at 3 ticks", 3, 0, false, 3, add(add(T, u, 96.0f), S, 256.0f)},
        {"4 cut", 4, 0, true, 1, add(add(T, F, 600.0f), u, 120.0f)},
        {"5 at timer 0", 5, 0, true, 1, add(add(T, u, 4096.0f), F, -2048.0f)},
        {"5 at timer 20", 5, 20, false, 5, add(add(T, u, 2064.0f), F, -1490.2857f)},
        {"6 cut: at the point", 6, 0, true, 1, P},
        {"6 at timer 60: k = 0.75", 6, 60, false, 5,
         add(add(add(T, F, -160.0f * 0.75f), u, 128.0f * 0.75f), add(P, T, -1.0f), 0.25f)},
        {"0: at the point", 0, 0, true, 1, P},
        {"1: at the point", 1, 0, false, 1, P},
    };
    for (const auto& k : kCases) {
        Rig rig;
        // The zoom of 77 is expected back unchanged as the view's boostBlend.
        TracksideCameraPoint* p = rig.Point(P, k.style, 77, {0, 0, 10});
        Rig::Frame();
        Rig::Frame();
        ViewRecord& v = D_80090EA0[0];
        Put(v.pos, {0, 0, 0});
        Put(v.lookAt, T);
        Put(v.up, u);
        if (!k.cut) {
            // The two frames left the change flag set, which would force a cut even with a second
            // argument of 0.
            D_8016B6D0[0] = 0;
            p->timer = k.timer;
        }
        // Set after the frames, so it affects only the camera call. Several ticks let an eased
        // camera arrive in one step: three ticks at 0.4 each already exceed the whole way.
        D_8017CC58 = k.ticks;
        func_80132C60(GameWord(&v), k.cut ? 1 : 0, 0);
        ExpectNear(At(v.pos), k.camera, 0.05f, k.name);
        EXPECT_EQ(v.boostBlend, 77.0f) << k.name;
        EXPECT_EQ(D_8016B6D0[0], 0u) << k.name;
        EXPECT_EQ(D_8014D650, 0) << k.name;
    }
    // An eased step at 1 tick moves 0.4 of the way.
    Rig rig;
    rig.Point(P, 3);
    Rig::Frame();
    Rig::Frame();
    ViewRecord& v = D_80090EA0[0];
    D_8016B6D0[0] = 0;
    // Starting from T makes the distance moved equal to 0.4 of the style's offset: 102.4 sideways
    // and 38.4 up.
    Put(v.pos, T);
    Put(v.lookAt, T);
    func_80132C60(GameWord(&v), 0, 0);
    ExpectNear(At(v.pos), {T.x + 0.4f * 256.0f, T.y + 0.4f * 96.0f, T.z}, 0.05f, "eased 0.4");
}

TEST(TracksideCamera, ACutRestartsTheViewTrackerAtTheCamera) {
    Rig rig;
    const Vec3 far = rig.route.Centre(Route::Ring(6));
    rig.Point({far.x, far.y + 50.0f, far.z}, 0);
    Rig::Frame();
    // Far from the racer, the point is still its nearest.
    Rig::Frame();
    ViewRecord& v = D_80090EA0[0];
    // Starts the tracker at the racers' ring, so finding ring 6 afterwards shows that it was
    // restarted at the camera.
    v.tracker.section[0] = s16(Route::Ring(1));
    // The second argument asks for no cut; the change flag from the second frame causes it.
    func_80132C60(GameWord(&v), 0, 0);
    EXPECT_EQ(v.tracker.section[0], Route::Ring(6));
}

TEST(TracksideCamera, StyleSixTimerGrowsOnlyWhileThePassTestHolds) {
    // Only the sign of the point's axis differs between the two passes.
    for (const f32 axisZ : {10.0f, -10.0f}) {
        Rig rig;
        const Vec3 c = rig.route.Centre(Route::Ring(1));
        // The point lies ahead of T along +z.
        TracksideCameraPoint* p = rig.Point({c.x, c.y + 20.0f, c.z + 500.0f}, 6, 0, {0, 0, axisZ});
        Rig::Frame();
        Rig::Frame();
        ViewRecord& v = D_80090EA0[0];
        func_80132C60(GameWord(&v), 0, 0);  // the cut
        D_8017CC58 = 2;
        func_80132C60(GameWord(&v), 0, 0);
        // The cut call adds its 1 tick and the next call its 2, which makes 3; with the axis
        // reversed neither adds anything.
        EXPECT_EQ(p->timer, axisZ > 0 ? 3 : 0) << axisZ;
    }
}

TEST(TracksideCamera, TheDemoHopPicksARacerWhosePointJustChanged) {
    const struct {
        const char* name;
        // Ages of the four racers' points. An age of 1 is recent enough to be chosen and 3 is not,
        // so the second case stays with racer 0, already in view.
        s32 counts[4];
        s32 expect;
    } kCases[] = {{"only racer 2", {0, 5, 1, 7}, 2}, {"none", {0, 5, 3, 7}, 0}};
    for (const auto& k : kCases) {
        Rig rig(8);
        // This mode turns the hop on; the other tests leave it at 0 and keep their racer.
        D_80182EA8.setup.mode = 14;
        const Vec3 c = rig.route.Centre(Route::Ring(1));
        TracksideCameraPoint* p = rig.Point({c.x + 100.0f, c.y, c.z}, 4);
        Rig::Frame();
        Rig::Frame();
        for (s32 i = 0; i < 4; ++i) D_8016B6E0[i] = k.counts[i];
        // Racers 4 to 7 are never candidates, however recent.
        ViewRecord& v = D_80090EA0[0];
        func_80132C60(GameWord(&v), 0, 0);
        EXPECT_EQ(v.racer, GameWord(&D_80170880[k.expect])) << k.name;
        EXPECT_EQ(D_80170880[k.expect].view, GameWord(&v)) << k.name;
        // After a hop the old racer must no longer point at the view. Without one, racer 0 rightly
        // keeps it.
        if (k.expect != 0) {
            EXPECT_EQ(D_80170880[0].view, 0u) << k.name;
        }
        EXPECT_EQ(D_8016B6D0[k.expect], 0u) << k.name;
        // Placed at once: the cut of style 4.
        ExpectNear(At(v.pos), {c.x, c.y + 20.0f + 120.0f, c.z + 600.0f}, 0.05f, k.name);
        (void)p;
    }
}

}  // namespace
