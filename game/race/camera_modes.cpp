// The camera modes other than the chase camera: first person at the rider's
// head, hold, the intro and trackside hand-overs, overhead, the free camera
// on the fourth controller, look back, and the event views that follow a
// fired weapon or show a laid mine.
#include <algorithm>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/race/camera.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace camera {

namespace {

constexpr u32 kOverheadLook = 0x08;
constexpr f32 kPi = 3.14159265358979f;

void Fog(ViewRecord& v) { func_800F1D3C(GameWord(&v), GameWord(&v.tracker)); }

// The sine term of the head's bob: one period per loop of the rider's
// animation. An animation without frames (game data) bobs not at all.
f32 Bob(const RacerState& r, f32 scale) {
    const s32 frames = func_800AE614(r.riderAnim);
    if (frames == 0) return 100.0f;
    // The phase reaches 2 pi at riderAnimTime = 256 * frames, so with 20 frames a time of 1280 is
    // a quarter period. At forwardSpeed 40 and scale 0.05 the height swings between 98 and 102.
    return 100.0f + r.forwardSpeed * scale * func_8007B5A8(f32(r.riderAnimTime) * kPi / f32(frames) / 128.0f);
}

// Works out an ideal eye and target from the body points, then eases the stored position and look
// point toward them, differently in an arena. Returns false, with the view untouched, while paused
// unless changedWhilePaused is set.
bool FirstPerson(ViewRecord& v, RacerState& r, bool snap) {
    if (Paused() && v.changedWhilePaused == 0) return false;
    const Body k = BodyOf(r);
    const bool ship = ModelKind(r) != 0;
    const Vec3 eyeBase = (k.a * 2.0f + k.b) * (1.0f / 3.0f);
    Vec3 pos = Load(v.pos), lookAt = Load(v.lookAt);
    Vec3 eye, target;
    if (!Arena()) {
        const Vec3 d1 = Load(r.frontPoint) - Load(r.rearPoint);
        const Vec3 up = Load(v.up);
        const Vec3 u = Normalised(Cross(Cross(d1, Load(r.up)), lookAt - pos), Normalised(up, {0, 1, 0}));
        Store(v.up, up + (u - up) * 0.6f);
        if (!ship) {
            const f32 bob = Bob(r, 0.05f);
            eye = eyeBase + u * bob;
            // The bob cancels out here: the target stays 90 above eyeBase plus d1, so the head
            // moves while the point it looks at does not bob.
            target = eye + d1 + u * (90.0f - bob);
        } else {
            eye = eyeBase + u * 60.0f;
            target = eye + d1 - u * 10.0f;
        }
        const Vec3 g = Load(r.rearHit.normal) + Load(r.frontHit.normal);
        const bool contact = g.x != 0.0f || g.y != 0.0f || g.z != 0.0f;
        const Vec3 gh = Normalised(g, {0, 0, 0});
        Vec3 look = target - lookAt;
        if (!contact) {
            pos = pos + (eye - pos) * 0.4f;
            look = look * 0.3f;
        } else {
            const Vec3 toEye = eye - pos;
            // Along the ground the eye follows at once, but along the contact normal only in part,
            // which softens bumps: a jolt of 10 along the normal moves the eye by 4 and the look
            // point by 3. In the air both lag in all directions instead.
            pos = pos + toEye - gh * (0.6f * Dot(gh, toEye));
            look = look - gh * (0.7f * Dot(gh, look));
        }
        lookAt = lookAt + look;
    } else {
        // Leans the up vector toward the world's. For a racer on its side, up = (1, 0, 0), the
        // result is tilted only about 34 degrees from vertical; for one upside down it still
        // points up.
        const Vec3 w = Normalised(Load(r.up) + Vec3{0, 1.5f, 0}, {0, 0, 0});
        const Vec3 up = Load(v.up);
        Store(v.up, up + (w - up) * 0.25f);
        if (!ship) {
            const f32 bob = Bob(r, 0.0125f);
            eye = eyeBase + w * bob;
            target = eye + k.d + w * (100.0f - bob);
        } else {
            eye = eyeBase + w * 60.0f;
            target = eye + k.d - w * 10.0f;
        }
        if (!snap) {
            const Vec3 old = pos;
            const Vec3 toEye = eye - pos;
            const f32 rr = Dot(toEye, w);
            pos = pos + w * (0.1f * rr) + (toEye - w * rr) * 0.5f;
            const Vec3 d = (target - eye) - (lookAt - old);
            const f32 r2 = Dot(d, w);
            // Eases the view direction, not the look point, so it needs the position from before
            // this step's move. The part along w closes by 5% and the rest by 25%.
            lookAt = pos + (lookAt - old) + w * (0.05f * r2) + (d - w * r2) * 0.25f;
        }
    }
    // A snap overrides the easing of position and look point; the up vector is still eased.
    if (snap) {
        pos = eye;
        lookAt = target;
    }
    Store(v.pos, pos);
    Store(v.lookAt, lookAt);
    MoveTracker(v.tracker, eye);
    Fog(v);
    return true;
}

void Overhead(ViewRecord& v, RacerState& r) {
    f32 back = 768.0f, up = 2048.0f;
    if ((LookBits() & kOverheadLook) == 0) {
        // A racer without a pad of its own, player outside 0 to 3, reads no buttons. The distances
        // live in globals, so adjustments persist between steps, and scaling by ticks keeps their
        // rate the same for long and short updates.
        const u16 buttons = r.player >= 0 && r.player < 4 ? D_8017CA08[r.player].button : 0;
        const f32 ticks = f32(Ticks());
        if (buttons & 0x200) D_800B2A4C += 5.0f * ticks;
        if (buttons & 0x100) D_800B2A4C -= 5.0f * ticks;
        if (buttons & 0x800) D_800B2A50 += 4.0f * ticks;
        if (buttons & 0x400) D_800B2A50 -= 4.0f * ticks;
        back = D_800B2A4C;
        up = D_800B2A50;
    }
    const Body k = BodyOf(r);
    const s32 side = Side(r.tracker);
    const Vec3 rv = Normalised(Load(r.tracker.down[side]), {0, -1, 0}) * -1.0f;
    const Vec3 b = Normalised(k.b - k.a, {0, 0, 0});
    Store(v.lookAt, k.m + rv * 64.0f);
    Store(v.pos, k.m + rv * up + b * back);
    Store(v.up, rv);
    MoveTracker(v.tracker, Load(v.pos));
    Fog(v);
}

// Turns a and b about the axis by the angle in degrees.
void Turn(Vec3& a, Vec3& b, Vec3 axis, f32 degrees) {
    f32 m[4][4];
    func_8007B178(m, degrees, axis.x, axis.y, axis.z);
    // One matrix turns both vectors, so the angle between them is kept.
    for (Vec3* p : {&a, &b}) {
        Vec3 out;
        func_8007A9C8(m, p->x, p->y, p->z, &out.x, &out.y, &out.z);
        *p = out;
    }
}

void Free(ViewRecord& v) {
    const OSContPad& pad = D_80192840[3];
    const f32 ticks = f32(Ticks());
    // Rebuilds three perpendicular unit axes from the stored view at each step, so rounding in the
    // turns does not pile up. The fallbacks cover a look point equal to the position and an up
    // vector along the view.
    Vec3 f = Normalised(Load(v.lookAt) - Load(v.pos), Load(v.forward));
    Vec3 u = Normalised(Load(v.up), {0, 1, 0});
    Vec3 s = Normalised(Cross(f, u), {1, 0, 0});
    u = Normalised(Cross(s, f), u);
    Vec3 pos = Load(v.pos);
    const f32 y = f32(pad.stick_y), x = f32(pad.stick_x);
    // Squaring gives fine control near the centre but loses the sign, which is put back below. A
    // stick y of 40 moves 12.5 units a tick and 11 does nothing (0.95); a stick x of 64 turns 2
    // degrees a tick and 14 does nothing.
    const f32 my = y * y / 128.0f;
    if (my > 1.0f) pos = pos + f * (ticks * my * (y < 0.0f ? -1.0f : 1.0f));
    const f32 mx = x * x / 2048.0f;
    if (mx > 0.1f) Turn(f, s, u, ticks * mx * (x > 0.0f ? -1.0f : 1.0f));
    if (pad.button & 0x200) Turn(s, u, f, ticks);
    if (pad.button & 0x100) Turn(s, u, f, -ticks);
    if (pad.button & 0x800) Turn(f, u, s, -ticks);
    if (pad.button & 0x400) Turn(f, u, s, ticks);
    if (pad.button & 0x02) pos = pos - s * 16.0f;
    if (pad.button & 0x01) pos = pos + s * 16.0f;
    if (pad.button & 0x08) pos = pos + u * 16.0f;
    if (pad.button & 0x04) pos = pos - u * 16.0f;
    Store(v.pos, pos);
    // The look point sits one unit ahead; the next step recovers the direction from the
    // difference.
    Store(v.lookAt, pos + f);
    Store(v.up, u);
    MoveTracker(v.tracker, pos);
    Fog(v);
}

void LookBack(ViewRecord& v, RacerState& r) {
    v.altSetup = 1;
    const Body k = BodyOf(r);
    // Extends the line from rear to front beyond the front middle: by one body length, or by six
    // in an arena.
    const Vec3 eye = Arena() ? k.a * 7.0f - k.b * 6.0f : k.a * 2.0f - k.b;
    const Vec3 nr = Normalised(MoveTracker(v.tracker, eye), {0, -1, 0});
    // Subtracting twice the route's down vector counts the route's up double against the racer's,
    // which damps the racer's own tilt in the picture.
    const Vec3 up = Normalised(Normalised(Load(r.up), {0, 1, 0}) - nr * 2.0f, Load(v.up));
    Store(v.up, up);
    const f32 h1 = Arena() ? 96.0f : 112.0f, h2 = Arena() ? 92.0f : 88.0f;
    Store(v.pos, eye + up * h1);
    // Taking k.d away aims one body length back toward the racer, with the look point 24 lower
    // than the camera, or 4 lower in an arena.
    Store(v.lookAt, eye + up * h2 - k.d);
    Fog(v);
}

void WatchEffect(ViewRecord& v) {
    // When an effect ends, func_8009B7FC clears its event's watched field and the runner passes on
    // 0, so the view stays where it last stood for the rest of the hold.
    if (D_8018D330 == 0) return;
    const EffectSlot& e = *GamePtr<EffectSlot>(D_8018D330);
    const Vec3 at = Load(e.pos);
    const Vec3 up = Normalised(MoveTracker(v.tracker, at), {0, -1, 0}) * -1.0f;
    Store(v.up, up);
    const s32 side = Side(v.tracker);
    if (e.type == 12 || e.type == 13) {
        const Vec3 p = Load(v.tracker.point[side]), d = Load(v.tracker.forward[side]);
        Store(v.pos, p + up * 200.0f + d * 1536.0f);
        // The look point only sets a direction, about one unit from the camera: here back along
        // the route and slightly down. The pulse view looks back and down at 45 degrees, while the
        // missile view sits 200 behind and looks ahead.
        Store(v.lookAt, p + up * 199.9f + d * 1535.0f);
    } else if (e.type == 17) {
        const Vec3 d = Normalised(Load(RouteWork(e).pulseDir), Load(v.forward));
        Store(v.pos, at + up * 1536.0f + d * 1024.0f);
        Store(v.lookAt, at + up * 1535.0f + d * 1023.0f);
    } else if (e.type == 23) {
        const Vec3 d = Normalised(Load(RouteWork(e).missileDir), Load(v.forward));
        Store(v.pos, at + up * 70.0f - d * 200.0f);
        Store(v.lookAt, at + up * 69.9f - d * 199.0f);
    }
    Fog(v);
}

void MineView(ViewRecord& v, s32 mode, bool snap) {
    v.altSetup = 1;
    // The view is placed only on a snap step and then stands still, even if the effect moves or
    // ends.
    if (!snap || D_8018D330 == 0) return;
    const EffectSlot& e = *GamePtr<EffectSlot>(D_8018D330);
    const Vec3 at = Load(e.pos);
    const Vec3 n = Normalised(MoveTracker(v.tracker, at), {0, -1, 0});
    Store(v.up, n * -1.0f);
    const s32 side = Side(v.tracker);
    const Vec3 d = Load(v.tracker.forward[side]), p = Load(v.tracker.point[side]);
    if (mode == 11) {
        Store(v.pos, p + d * 3072.0f - n * 512.0f);
        Store(v.lookAt, p + d * 1024.0f + n * 128.0f);
    } else if (mode == 12) {
        Store(v.pos, at + d * 1024.0f - n * 256.0f);
        Store(v.lookAt, at - n * 200.0f);
    } else {
        Store(v.pos, p + d * 2048.0f - n * 1024.0f);
        Store(v.lookAt, p + n * 64.0f);
    }
    // Needs both the position and the look point stored above, since it tests the line between
    // them.
    func_80097AC0(GameWord(&v));
    Fog(v);
}

}  // namespace

// Only modes 1 and 4 can return false, both while paused. Any mode without a case ends up in
// MineView, so callers must keep to 1 to 13.
bool ModeStep(ViewRecord& v, RacerState& r, s32 mode, bool snap) {
    switch (mode) {
    case 1:
        return FirstPerson(v, r, snap);
    case 2:
        // Moves the tracker to its own route point and leaves the camera's position and look point
        // as they are.
        MoveTracker(v.tracker, Load(v.tracker.point[Side(v.tracker)]));
        Fog(v);
        return true;
    case 3:
        func_80137228(GameWord(&v));
        MoveTracker(v.tracker, Load(v.pos));
        Fog(v);
        return true;
    case 4:
        if (Paused()) return false;
        func_80132C60(GameWord(&v), snap ? 1 : 0, 0);
        Fog(v);
        return true;
    case 5:
        Overhead(v, r);
        return true;
    case 6:
        Free(v);
        return true;
    case 7:
        LookBack(v, r);
        return true;
    case 8:
    case 9:
    case 10:
        WatchEffect(v);
        return true;
    default:
        MineView(v, mode, snap);
        return true;
    }
}

}  // namespace camera

// Runs the collision query from the look point out to the camera and takes `to` back as the new
// position, so whatever the query changes in `to` moves the camera. The hit record is not read.
extern "C" void func_80097AC0(u32 viewRecord) {
    ViewRecord& v = *GamePtr<ViewRecord>(viewRecord);
    f32 from[3], to[3];
    camera::Store(from, camera::Load(v.lookAt));
    camera::Store(to, camera::Load(v.pos));
    CollisionHit hit;
    func_800FDA98(GameWord(from), GameWord(to), 10, GameWord(&hit));
    camera::Store(v.pos, camera::Load(to));
}
