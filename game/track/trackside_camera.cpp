// Trackside camera points and the camera that films a racer from the point
// nearest to it, in the style the point chooses; in a one-view demo it also
// hops between racers.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/track/object_vectors.h"
#include "game/track/track_objects.h"
#include "zp2_data.h"

namespace {

constexpr s32 kRowLength = 24;
constexpr s32 kTracked = 4;  // the nearest-point table's entries

using namespace objvec;
// Track data keeps axes non-zero and cameras off their targets.
Vec3 Unit(Vec3 v) { return (1.0f / Length(v)) * v; }

// Blends x towards y by ticks * rate, capped at 1 so that a long frame lands on y instead of
// overshooting. With 2 ticks and a rate of 0.2, f is 0.4.
struct Easer {
    f32 ticks;
    Vec3 operator()(Vec3 x, Vec3 y, f32 rate) const {
        const f32 f = std::fmin(1.0f, ticks * rate);
        return f * y + (1.0f - f) * x;
    }
};

// Game memory for the tracker's answer (the logic thread's alone).
f32 sPoint[3], sDown[3];

// The answer is copied out of sDown at once, because the next call writes to the same scratch
// memory.
Vec3 StepTracker(ViewRecord& v, Vec3 at) {
    S(sPoint, at);
    func_800F1604(GameWord(&v.tracker), GameWord(sPoint), GameWord(sDown));
    return L(sDown);
}

// i is a reference, so after a hop the caller goes on with the new racer's table entries. Without
// a candidate the view, its racer and i stay as they were.
void DemoHop(ViewRecord& v, s32& i) {
    if (D_8017C950 != 1 || D_80182EA8.setup.mode != 14 || D_80091968 < 1) return;
    s32 list[kTracked];
    s32 count = 0;
    for (s32 j = 0; j < D_80091968 && j < kTracked; ++j) {
        // D_8016B6E0 counts the updates since a racer's point last changed, so 2 or less picks
        // racers whose shot has just begun.
        if (j != i && D_8016B6E0[j] <= 2) list[count++] = j;
    }
    // An empty list has to leave here, as count is the divisor below.
    if (count == 0) return;
    // This clears the old racer's flag while i still names it; the caller clears the new one's.
    // The links between view and racer are then moved on both sides.
    D_8016B6D0[i] = 0;
    GamePtr<RacerState>(v.racer)->view = 0;
    const s32 j = list[u32(func_80061924()) % u32(count)];
    RacerState* next = RacerAt(j);
    v.racer = GameWord(next);
    next->view = GameWord(&v);
    i = j;
}

}  // namespace

extern "C" {

// Turns one row into a hidden object. The row length comes back on every path, also when the
// layout bits do not match or no object is available.
s32 func_801329C0(u32 rowWord) {
    CameraPointRow& row = *GamePtr<CameraPointRow>(rowWord);
    if ((row.layouts & D_80091FD0) == 0) return kRowLength;
    const u32 object = func_800978BC(s32(sizeof(TracksideCameraPoint)));
    if (object == 0) return kRowLength;
    TracksideCameraPoint& p = *GamePtr<TracksideCameraPoint>(object);
    p.h.update = CodeWord(&func_80132B34);
    p.h.draw = CodeWord(&func_80132C58);
    p.h.flags |= OBJ_HIDDEN;
    // The x components are negated in the row itself, before they are copied to the object.
    if (D_80091FCC != 0) {
        row.pos[0] = -row.pos[0];
        row.axis[0] = s16(-row.axis[0]);
    }
    for (int c = 0; c < 3; ++c) {
        p.h.pos[c] = f32(row.pos[c]);
        p.axis[c] = f32(row.axis[c]);
    }
    p.style = row.style;
    p.zoom = row.zoom;
    // A 0 in D_8016B6B0 means that the racer has no point yet, so the first point to measure it
    // takes it whatever the distance.
    for (s32 i = 0; i < kTracked; ++i) {
        D_8016B6B0[i] = 0;
        D_8016B6C0[i] = 0.0f;
        D_8016B6D0[i] = 0;
        D_8016B6E0[i] = 0;
    }
    return kRowLength;
}

void func_80132B34(u32 self, u32 /*previous*/) {
    GamePtr<GameObject>(self)->update = CodeWord(&func_80132B44);
}

// Each point runs this and competes for the racers through the shared table. Distances stay
// squared: an owner 500 away stores 250000, and a point 400 away takes over with 160000. A tie
// keeps the present owner.
void func_80132B44(u32 self, u32 /*previous*/) {
    const Vec3 at = L(GamePtr<GameObject>(self)->pos);
    for (s32 i = 0; i < D_80091968 && i < kTracked; ++i) {
        const Vec3 r = L(D_80170880[i].position) - at;
        const f32 d = Dot(r, r);
        // The owner stores its distance even when it grows. Otherwise the smallest value ever
        // reached would stay, and later points could not beat it.
        if (D_8016B6B0[i] == self) {
            D_8016B6E0[i] += 1;
            D_8016B6C0[i] = d;
        } else if (D_8016B6B0[i] == 0 || d < D_8016B6C0[i]) {
            D_8016B6B0[i] = self;
            D_8016B6C0[i] = d;
            D_8016B6D0[i] = 1;
            D_8016B6E0[i] = 0;
        }
    }
}

void func_80132C58(u32 /*viewRecord*/, u32 /*self*/, s32 /*parity*/) {}

// Finds the racer's nearest point, works out camera, look-at and up for its style, steps the
// view's tracker and writes the view back. A cut comes from the caller or from a change of point,
// and makes the eased values jump.
void func_80132C60(u32 viewWord, s32 cutFlag, s32 /*unused*/) {
    ViewRecord& v = *GamePtr<ViewRecord>(viewWord);
    if (v.racer == 0) return;
    s32 i = GamePtr<RacerState>(v.racer)->player;
    // The table tracks racers 0 to 3 only.
    if (i < 0 || i >= kTracked || D_8016B6B0[i] == 0) return;
    bool cut = cutFlag != 0;
    if (D_8016B6D0[i] != 0) {
        DemoHop(v, i);
        D_8016B6D0[i] = 0;
        cut = true;
    }
    // Tested again because DemoHop may have changed i to a racer that has no point.
    if (D_8016B6B0[i] == 0) return;
    TracksideCameraPoint& p = *GamePtr<TracksideCameraPoint>(D_8016B6B0[i]);
    D_8014D650 = 1;
    // After this test the default case below stands for style 6 alone.
    if (p.style > 6 || p.style < 0) {
        D_8014D650 = 0;
        return;
    }
    // Read after DemoHop, so that this is the racer the view now follows.
    const RacerState& racer = *GamePtr<RacerState>(v.racer);
    const f32 ticks = f32(D_8017CC58);
    const Easer ease{ticks};
    const Vec3 T = 0.5f * (L(racer.frontPoint2) + L(racer.rearPoint2));
    const PositionTracker& rt = racer.tracker;
    const s32 side = rt.side == 1 ? 1 : 0;
    const Vec3 Q = L(rt.point[side]), D = L(rt.down[side]), F = L(rt.forward[side]), Sd = L(rt.sideAxis[side]);
    const Vec3 u = Unit(-1.0f * D);
    const Vec3 P = L(p.h.pos);
    // A cut re-starts the view's tracker at the camera's new place.
    auto restart = [&](Vec3 camera) {
        if (!cut) return;
        S(sPoint, camera);
        func_8004EF78(GameWord(sPoint), GameWord(&v.tracker), 1);
    };
    Vec3 camera = L(v.pos), look = L(v.lookAt), up = L(v.up);
    bool stepped = false;
    // Camera, look-at and up towards g, l and u: at once on a cut.
    auto settle = [&](Vec3 g, Vec3 l, f32 rc, f32 rl, f32 ru) {
        camera = cut ? g : ease(camera, g, rc);
        look = cut ? l : ease(look, l, rl);
        up = cut ? u : ease(up, u, ru);
    };
    switch (p.style) {
    case 0: {
        camera = P;
        restart(camera);
        const Vec3 n = Unit(StepTracker(v, camera));
        stepped = true;
        if (cut) {
            look = T;
            up = -1.0f * n;
        } else {
            // up is eased before look, as it leans by how far the old look-at lags behind T. A
            // sideways lag of 128 adds 0.5 sideways to the unit up vector.
            up = ease(up, SafeUnit((-1.0f / 256.0f) * (look - T) - n), 0.01f);
            look = ease(look, T, 0.2f);
        }
        break;
    }
    case 1: {
        camera = P;
        const Vec3 a = Unit(L(p.axis)), d = Unit(camera - T);
        const Vec3 x = Cross(d, a);
        // With the racer on the axis line the cross product has no usable length, so the world x
        // axis stands in.
        Vec3 c = Length(x) < 0.001f ? Vec3{1.0f, 0.0f, 0.0f} : SafeUnit(x);
        if (!cut) c = ease(up, c, 0.4f);
        up = c;
        // Cross(c, a) is the direction to the racer with its part along the axis removed, so the
        // view pans round the axis.
        look = camera + Cross(c, a);
        break;
    }
    case 2: {
        const Vec3 f = Unit(F);
        Vec3 g = Q - 512.0f * f;
        // Backs off another 384 along the line from T, starting 512 behind the road point. The
        // track's forward direction serves as up.
        g = g - 384.0f * Unit(T - g);
        camera = g;
        look = T;
        up = f;
        break;
    }
    case 3: {
        // The factor is 1/48 radian per count, so the circle of radius 256 closes after about 302
        // counts.
        const f32 angle = f32(D_80091E74) * 0.020833334f;
        const Vec3 g = T + 96.0f * u + (256.0f * std::sin(angle)) * F + (256.0f * std::cos(angle)) * Sd;
        settle(g, T, 0.4f, 0.4f, 0.2f);
        break;
    }
    case 4: {
        const Vec3 l = T + 48.0f * u, g = T + 600.0f * F + 120.0f * u;
        settle(g, l, 0.2f, 0.2f, 0.1f);
        break;
    }
    case 5: {
        if (cut) p.timer = 0;
        const f32 w = f32(p.timer);
        // Both factors fall from 1 towards 0 as the timer grows, bringing the camera down and in.
        // At 20 ticks a is 0.5 and the height 2064; at 50 ticks b is 0.5 and the distance behind
        // 1072.
        const f32 a = 1.0f / (w * 0.05f + 1.0f), b = 1.0f / (w * 0.02f + 1.0f);
        const f32 h = 4096.0f * a + 32.0f * (1.0f - a), e = 2048.0f * b + 96.0f * (1.0f - b);
        const Vec3 g = T + h * u - e * F, l = T + 48.0f * u;
        settle(g, l, 0.2f, 0.3f, 0.1f);
        p.timer += D_8017CC58;
        break;
    }
    default: {
        f32 g = 0.0f;
        if (cut) {
            p.timer = 0;
        } else {
            g = f32(p.timer) * 0.008333334f;
        }
        g = std::fmin(1.0f, std::fmax(0.0f, g));
        // Eases out from the point to a place behind and above the racer: after 60 ticks g is 0.5
        // and k is 0.75. On a cut g is 0, so the camera starts at P.
        const f32 k = 1.0f - (1.0f - g) * (1.0f - g);
        const Vec3 b = T - 160.0f * F - 64.0f * D;
        const Vec3 target = k * b + (1.0f - k) * P;
        camera = cut ? target : ease(camera, target, 0.2f);
        restart(camera);
        const Vec3 n = Unit(StepTracker(v, camera));
        stepped = true;
        if (cut) {
            look = T;
            up = -1.0f * n;
        } else {
            look = ease(look, T, 0.3f);
            up = ease(up, SafeUnit((-1.0f / 128.0f) * (look - T) - n), 0.01f);
        }
        // The timer runs only while the direction from racer to point lies within 90 degrees of
        // the axis; until then k holds still.
        if (Dot(Unit(P - T), Unit(L(p.axis))) >= 0.0f) p.timer += D_8017CC58;
        break;
    }
    }
    // Styles 0 and 6 have stepped the tracker already to get their down vector. The others do it
    // here, so it moves once a call.
    if (!stepped) {
        restart(camera);
        StepTracker(v, camera);
    }
    S(v.pos, camera);
    S(v.lookAt, look);
    S(v.up, up);
    v.boostBlend = f32(p.zoom);
    D_8014D650 = 0;
}

}  // extern "C"
