// One racer's update from its pad: the start hold, the wheels swept through
// the track, bumps, the body kept together and on its springs, the driving
// forces, nitro, warp resets, sounds and the speed effect.
#include <algorithm>
#include <cmath>

#include "game/draw/draw.h"
#include "game/pak/pak.h"
#include "game/race/bike_physics.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

using namespace bike;

// Both bits are tested in D_80092B88: the first leaves the nitro count alone in Nitro, the second
// hands riderless models to func_8014B768.
constexpr u32 kUnlimitedNitros = 0x20, kShips = 0x400;
// Masks for the kinds word of a wheel's hit. Either bit of the first one under the rear wheel
// refills the boost; the second one under either wheel starts a warp.
constexpr u32 kBoostPad = 0x3000, kResetSurface = 0x8000;
constexpr s32 kMass = 9;  // handling record word
constexpr s32 kRaceClasses = 4;
constexpr f32 kCullRange = 800.0f, kLostRange = 6000.0f;
constexpr s32 kFlyInSkipFrame = 419;

// The working state of one update, handed from step to step. Gravity fills upFromTrack,
// SteeringInput fills steer and lift, Racers adds to thrust, and Drive passes them all to
// DrivingForces, so those steps must come before it.
struct Update {
    RacerState& r;
    u32 word;
    s32 index;
    OSContPad* pad;  // as the update drives with it: the masked copy in the hold
    const ButtonMap& map;
    // The buttons of the update before, needed to tell a new press from a held button.
    u32 previous;
    bool full;
    s32 message;
    // Steps this update has to cover: the skipped ones plus the present one, never below 1, so it
    // can be divided by.
    s32 ticks = 1;
    bool hold = false;
    // Steer and lift run from -1 to 1; thrust is a factor that starts at 1.
    f32 steer = 0, lift = 0, thrust = 1.0f;
    Vec3 upFromTrack;
    bool Held(ButtonControl c) const { return (pad->button & map.mask[c]) != 0; }
};

// Buffers the track and sound calls are handed by address.
OSContPad sMasked;
f32 sDown[3], sRayFrom[3], sRayTo[3], sRayPush[3], sDirection[3];
f32 sWorldToLocal[16], sLocalToWorld[16], sRotation[16];

s32 Frame() { return s32(D_80091E74); }
bool Arena() { return D_8017C958 != 0; }
const VehicleModel* ModelOf(const RacerState& r) { return r.model != 0 ? GamePtr<VehicleModel>(r.model) : nullptr; }
f32 FrontRadius(const RacerState& r) { return ModelOf(r) != nullptr ? ModelOf(r)->frontRadius : 0.0f; }
f32 RearRadius(const RacerState& r) { return ModelOf(r) != nullptr ? ModelOf(r)->rearRadius : 0.0f; }

// The cleared handle marks that no loop is running, so repeated calls do nothing more.
void StopLoop(RacerState& r) {
    if (r.loopSound != 0) func_8005CE14(r.loopSound);
    r.loopSound = 0;
}

// Callers check that warpState is 0 first, so a warp under way is not started again.
void StartWarp(RacerState& r) {
    r.warping = 1;
    r.warpState = 1;
    func_80127154(GameWord(&r));
}

// The nitro's voice: the rider's, or the plain one of a vehicle without a rider.
void NitroSound(RacerState& r) {
    s32 sound = 50;
    if (ModelKind(r) == 0) {
        const ProfileRecord* p = ProfileOf(r.player);
        sound = D_80092B38[BikeIndex(p != nullptr ? p->model : 0)] == 0 ? 49 : 48;
    }
    func_8005E004(GameWord(&r), sound);
}

// A viewless racer off every camera's near front is left for a later step.
bool Seen(const RacerState& r) {
    // The clamp keeps the index within four view records, whatever the count says.
    const s32 views = std::clamp<s32>(D_8017C950, 0, 4);
    for (s32 v = 0; v < views; ++v) {
        const ViewRecord& view = D_80090EA0[v];
        const Vec3 d = Load(r.position) - Load(view.pos);
        // Squared lengths spare a root, and the positive dot product drops racers behind the
        // camera. With no views the answer is false.
        if (Dot(d, d) <= kCullRange * kCullRange && Dot(d, Load(view.forward)) > 0.0f) return true;
    }
    return false;
}

// Builds the revs from the real pad, then swaps in the masked one. The order matters: after the
// swap the accelerate button can no longer be read.
void StartHold(Update& u) {
    RacerState& r = u.r;
    const f32 t = f32(u.ticks);
    if (u.Held(kControlAccelerate)) {
        // Two per tick until the gap to 110 is 2 or less, then a tenth of the gap: in single ticks
        // 107 goes to 109, then to 109.1.
        const f32 step = 110.0f - r.rev > 2.0f ? 2.0f : (110.0f - r.rev) * 0.1f;
        r.rev += t * step;
    } else {
        const f32 step = r.rev > 1.0f ? 1.0f : r.rev * 0.1f;
        r.rev = std::max(0.0f, r.rev - t * step);
    }
    if (u.Held(kControlMainGun) && Frame() <= kFlyInSkipFrame && D_8017C888 == 0) D_8017C888 = 4;
    sMasked = {};
    // Only the view buttons pass through, the brake is forced on, and the cleared sticks give no
    // steering or lift.
    sMasked.button = u16((u.pad->button & (u.map.mask[kControlRearView] | u.map.mask[kControlLookBack] |
                                          u.map.mask[kControlZoomOut] | u.map.mask[kControlZoomIn])) |
                         u.map.mask[kControlBrake]);
    u.pad = &sMasked;
}

// Runs once, on the first update without the hold. Revs under 100 become a push along the body, 90
// giving a speed of 30 to both wheels; revs of 100 or more give none.
void FirstAfterHold(RacerState& r) {
    if (r.state == kRacerComputer) r.rev = f32(50 + func_80058940(70));
    if (r.rev < 100.0f) {
        const Vec3 boost = Load(r.forward) * (r.rev / 3.0f);
        Store(r.frontVel, boost);
        Store(r.rearVel, boost);
    }
    r.started = 1;
}

// The pull toward the track: the route's own below front speed 20 held at
// 0.7, eased up to it by speed 50.
void Gravity(Update& u) {
    RacerState& r = u.r;
    func_800F3938(u.word, GameWord(sDown));
    const Vec3 d = Load(sDown);
    const f32 length = Length(d);
    if (length == 0.0f) {
        // The console divided by the zero length here.
        Store(r.gravity, {});
        // With no direction to the track, the body's own up stands in, so the later steps still
        // get a usable vector.
        u.upFromTrack = Load(r.up);
        return;
    }
    f32 g = length;
    // A pull of 0.7 or less is kept at any speed. A stronger one is eased: length 1.0 at speed 35
    // gives 0.7 + 0.3 * 15 / 30 = 0.85.
    if (length > 0.7f) {
        const f32 speed = Length(Load(r.frontVel));
        if (speed < 20.0f)
            g = 0.7f;
        else if (speed <= 50.0f)
            g = 0.7f + (length - 0.7f) * (speed - 20.0f) / 30.0f;
    }
    Store(r.gravity, d * (g / length));
    u.upFromTrack = d * (-1.0f / length);
}

void SteeringInput(Update& u) {
    RacerState& r = u.r;
    f32 x = f32(u.pad->stick_x);
    // Jamming weakens the stick in proportion to the ticks left, so 60 ticks leave half of it. The
    // added func_80058940 term does not fade with them.
    if (r.jamTicks != 0.0f) x = x * (1.0f - r.jamTicks / 120.0f) + f32(func_80058940(100)) - 50.0f;
    f32 s = std::clamp(x, -70.0f, 70.0f) / 70.0f;
    // The cubic mix softens small movements for a human and keeps the ends at -1 and 1: half
    // stick, 0.5, becomes 0.25 + 0.0625 = 0.3125.
    if (r.state == kRacerHuman) s = 0.5f * s + 0.5f * s * s * s;
    u.steer = s;
    u.lift = std::clamp(f32(u.pad->stick_y), -70.0f, 70.0f) / 70.0f;
    if (r.hitShake != 0) r.hitShake = std::max(0, r.hitShake - u.ticks);
    func_800F2958(u.word, GameWord(u.pad), u.previous, GameWord(&u.map));
}

void Integrate(Update& u) {
    RacerState& r = u.r;
    // The hold pins the wheels: their speeds are cleared and the points are not moved.
    if (u.hold) {
        Store(r.frontVel, {});
        Store(r.rearVel, {});
        return;
    }
    const Vec3 g = Load(r.gravity);
    // Ticks are stepped singly because each one moves the points by the velocity just changed.
    // Lift weighs more on the front than on the rear (1.4 against 1.3 at full lift, 0.6 against
    // 0.7 at the opposite end), which tips the body.
    for (s32 t = 0; t < u.ticks; ++t) {
        Add(r.frontVel, g * (1.0f + 0.4f * u.lift));
        Add(r.rearVel, g * (1.0f + 0.3f * u.lift));
        Add(r.frontPoint, Load(r.frontVel));
        Add(r.rearPoint, Load(r.rearVel));
    }
}

f32 Mass(const RacerState& r) { return r.bikeData != 0 ? GamePtr<f32>(r.bikeData)[kMass] : 0.0f; }

// Adds the same change to all four velocities, so the body is moved as a whole and not turned.
void Shove(RacerState& r, Vec3 dv) {
    for (f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2}) Add(v, dv);
}

void Impact(RacerState& r, Vec3 direction) {
    Store(sDirection, direction);
    func_800FE714(GameWord(&r), GameWord(sDirection), 0.0f);
}

// Two touching racers closing on each other share the closing motion by mass.
void Bump(RacerState& a, RacerState& b, Vec3 closing, f32 distance, f32 radius) {
    const f32 sum = Mass(a) + Mass(b);
    // The two shares add up to 2, which reverses the closing speed when neither racer is shielded.
    // Masses 3 and 1 give a share of 1.5: the heavy racer changes by 0.5 of the closing motion,
    // the light one by 1.5. Without any mass both take 1.
    const f32 share = sum != 0.0f ? 2.0f * Mass(a) / sum : 1.0f;
    const bool aShield = Shielded(a), bShield = Shielded(b);
    if (!aShield) Shove(a, closing * -(2.0f - share));
    if (!bShield) Shove(b, closing * share);
    a.hitShake = Zp2FloatToS32((2.0f - share) * 20.0f);
    b.hitShake = Zp2FloatToS32(share * 20.0f);
    if (!aShield) Impact(a, closing);
    if (!bShield) Impact(b, closing * -1.0f);
    if (a.soundFrame < Frame() - 15) {
        // Volume grows with the overlap and reaches its limit of 65536 at 16 units.
        const s32 volume = std::min(65536, Zp2FloatToS32((radius - distance) * 4096.0f));
        func_8005E04C(GameWord(&a), 29, volume, 1.0f);
        a.soundFrame = Frame();
    }
}

void Racers(Update& u) {
    RacerState& a = u.r;
    const s32 count = std::clamp<s32>(D_80091968, 0, 8);
    // Starting after this racer's own index handles a pair once, in the update of the lower index;
    // otherwise a bump would be applied twice.
    for (s32 j = u.index + 1; j < count; ++j) {
        RacerState& b = D_80170880[j];
        if (a.bumpLock != 0 || b.bumpLock != 0) continue;
        const Vec3 centre = Load(a.position) - Load(b.position);  // from the other to this one
        const f32 distance = Length(centre);
        // Two bodies of length 50 touch when their centres are less than 40 apart.
        const f32 radius = 0.4f * (a.bodyLength + b.bodyLength);
        // Racers on one point have no line between them to push or draft along.
        if (distance == 0.0f) {
            if (radius > 0.0f) a.bumped = b.bumped = 1;
            continue;
        }
        const Vec3 n = centre * (1.0f / distance);
        if (distance < radius) {
            a.bumped = b.bumped = 1;
            const f32 closing = Dot(Load(a.frontVel) - Load(b.frontVel), n);
            if (closing < 0.0f) Bump(a, b, n * closing, distance, radius);
        } else if (!IsZero(Load(b.velocity))) {
            // The normal points from the other racer to this one, so a negative cosine means this
            // one is behind it. Straight behind at distance 100, the thrust gains 0.3.
            const f32 c = Dot(n, Normalised(Load(b.velocity), {}));
            if (c < 0.0f) u.thrust += -30.0f * c / distance;
        }
    }
}

void Magnet(Update& u) {
    RacerState& r = u.r;
    if (r.inMagnet == 0) return;
    const Vec3 front = Load(r.frontPoint), axis = Load(r.magnetAxis);
    // Half the distance between the poles is the reach of each, so the two ranges just meet at the
    // midpoint.
    const f32 h = Length(Load(r.magnetPole1) - Load(r.magnetPole2)) * 0.5f;
    // Poles on one point pull nowhere (the console divided by h = 0).
    if (h == 0.0f) return;
    f32 pull = 0.0f;
    bool any = false;  // two pulls that cancel still hold the racer
    for (const f32* pole : {r.magnetPole1, r.magnetPole2}) {
        const Vec3 d = front - Load(pole);
        const f32 distance = Length(d);
        if (distance >= h) continue;
        // The pull falls from 1 at the pole to 0 at the edge of its reach. Its sign tells which
        // side of the pole the front wheel is on along the axis, and the subtractions below turn
        // it into a motion back toward the pole.
        const f32 p = 1.0f - distance / h;
        pull += Dot(d, axis) < 0.0f ? -p : p;
        any = true;
    }
    if (!any) return;
    r.hitShake = 1;
    const f32 speed = Length(Load(r.velocity));
    // The effect grows with the square of the speed above 10: a speed of 20 gives 4. Steering is
    // clamped back to its range afterwards.
    const f32 k = std::max(1.0f, 0.01f * speed * speed);
    u.steer = std::clamp(u.steer - pull * k, -1.0f, 1.0f);
    Store(r.frontVel2, Load(r.frontVel2) - axis * (pull * k));
    // The rear gets half of the front's change, so the body turns as well as shifts.
    Store(r.rearVel2, Load(r.rearVel2) - axis * (pull * k / 2.0f));
}

// Keeps a body with a wheel off the ground from pitching too far out of the track's plane. It runs
// before Sweeps, so the hit kinds it reads come from the previous update.
void PitchLimit(RacerState& r) {
    if (!(r.frontHit.kind == -1 || r.rearHit.kind == -1) || Arena()) return;
    const s32 s = Side(r.tracker);
    const Vec3 n = Normalised(Cross(Load(r.tracker.forward[s]), Load(r.tracker.sideAxis[s])), {});
    if (IsZero(n)) return;
    const Vec3 body = Load(r.frontPoint) - Load(r.rearPoint);
    const f32 along = Dot(body, n);
    const f32 limit = (r.state == kRacerHuman ? 0.3f : 0.1f) * Length(body);
    // Only the part beyond the limit is taken off. A human's body of length 100 may rise 30 along
    // the normal; at 45 the front is moved back by 15.
    const f32 excess = along > limit ? along - limit : along < -limit ? along + limit : 0.0f;
    if (excess == 0.0f) return;
    Store(r.frontPoint, Load(r.frontPoint) - n * excess);
    Store(r.frontPoint2, Load(r.frontPoint2) - n * excess);
}

// Pointers into the racer for one wheel, so that Sweep and Respond serve front and rear alike and
// write straight into its state.
struct Wheel {
    f32* point;
    f32* vel;
    f32* body;
    f32* from;
    f32* last;
    CollisionHit& hit;
    f32 radius;
};

void Sweep(const Update& u, const Wheel& w) {
    const s32 radius = Zp2FloatToS32(w.radius);
    // Viewless racers take this branch in one step of four. The exclusive or with the index
    // spreads them over different steps.
    if (u.full && (u.r.view != 0 || ((D_80091E78 ^ u.index) & 3) == 0)) {
        D_8014D6E4 = 1;
        func_800FDA98(GameWord(w.from), GameWord(w.point), radius, GameWord(&w.hit));
        D_8014D6E4 = 0;
        Store(w.from, Load(w.point));
    } else {
        D_801603F8 = 1;
        const s32 swept = func_800FDBFC(GameWord(w.last), GameWord(w.point), radius, GameWord(&w.hit));
        D_801603F8 = 0;
        // The start point stays behind unless the call returns 1, so the next sweep of the first
        // branch still covers the path since then.
        if (swept == 1) Store(w.from, Load(w.point));
    }
    // Stored after the sweep, so that a point it corrected is the one the next sweep starts from.
    Store(w.last, Load(w.point));
}

// The wheel stops going into the surface; the body follows the rest of the push.
void Respond(const Wheel& w) {
    const Vec3 p = Load(w.hit.push);
    if (IsZero(p)) return;
    const Vec3 pn = Normalised(p, {});
    // The velocity's part along the push. With a push of 10 up and a wheel falling at 4, the
    // wheel's vertical speed becomes 0, the body point rises by 14 and the stored push becomes 4
    // down.
    const Vec3 c = pn * Dot(Load(w.vel), pn);
    Store(w.vel, Load(w.vel) - c);
    Add(w.body, p - c);
    // From here on the push holds the speed along the surface normal, which func_800F30A8 measures
    // for its sounds and Remember tests for zero.
    Store(w.hit.push, c);
}

// Restores the distance between the wheels after the front sweep. The rear follows the front's
// correction along the body, then is set at body length behind it; the front point itself stays
// where the sweep left it.
void KeepLength(const Update& u, Vec3 frontBefore, Vec3 direction) {
    RacerState& r = u.r;
    Add(r.rearPoint, direction * Dot(Load(r.frontPoint) - frontBefore, direction));
    const Vec3 rear = Load(r.rearPoint), front = Load(r.frontPoint);
    // When both points coincide, the old heading gives the line.
    const Vec3 line = Normalised(rear - front, Load(r.heading) * -1.0f);
    const Vec3 placed = front + line * r.bodyLength;
    // Half the correction per tick goes into each wheel's velocity with opposite signs, so the sum
    // of the two velocities is unchanged.
    const Vec3 share = (placed - rear) * (0.5f / f32(u.ticks));
    Store(r.rearPoint, placed);
    Store(r.frontVel, Load(r.frontVel) - share);
    Add(r.rearVel, share);
}

// The front goes first because KeepLength moves the rear point, which must be in place before its
// own sweep.
void Sweeps(Update& u) {
    RacerState& r = u.r;
    const Vec3 frontBefore = Load(r.frontPoint);
    const Vec3 direction = Normalised(frontBefore - Load(r.rearPoint), {});
    const Wheel front{r.frontPoint, r.frontVel, r.frontPoint2, r.frontSweepFrom, r.frontLastSweep, r.frontHit,
                      FrontRadius(r)};
    Sweep(u, front);
    if (r.energy < 100.0f && r.frontHit.face != 0)
        func_800F2C30(r.frontHit.face, r.frontHit.faceGroup, GameWord(r.frontPoint));
    Respond(front);
    KeepLength(u, frontBefore, direction);

    const Vec3 rearBefore = Load(r.rearPoint);
    const Wheel rear{r.rearPoint, r.rearVel, r.rearPoint2, r.rearSweepFrom, r.rearLastSweep, r.rearHit, RearRadius(r)};
    Sweep(u, rear);
    // A rear wheel carried over three body lengths by its sweep is put back behind the front,
    // along the tracker's forward direction.
    if (Length(Load(r.rearPoint) - rearBefore) > 3.0f * r.bodyLength)
        Store(r.rearPoint, Load(r.frontPoint) - Load(r.tracker.forward[Side(r.tracker)]) * r.bodyLength);
    Respond(rear);
}

void BodyRay(Update& u) {
    RacerState& r = u.r;
    // A racer is tested on one frame in four, but on each update while wedgeTicks runs.
    if (((u.index ^ Frame()) & 3) != 0 && r.wedgeTicks == 0) return;
    Store(sRayFrom, Load(r.frontPoint));
    Store(sRayTo, Load(r.rearPoint));
    const s32 hit = func_800FD824(GameWord(sRayFrom), GameWord(sRayTo), GameWord(sRayPush));
    Vec3 p = Load(sRayPush);
    if (hit != 0 && !IsZero(p)) {
        // A push almost square to the body's forward direction, with a cosine of 0.001 or less, is
        // replaced by 8 units along the body's up.
        if (std::fabs(Dot(p, Load(r.forward))) / Length(p) <= 0.001f) p = Load(r.up) * 8.0f;
        Shove(r, p);
        r.wedgeTicks = 10;
        r.wedgeCount += 1;
        // More than 360 hits in a row, with no clear ray between them, start a warp.
        if (r.wedgeCount > 360 && r.warpState == 0) StartWarp(r);
    } else {
        if (r.wedgeTicks != 0) r.wedgeTicks -= 1;
        r.wedgeCount = 0;
    }
}

void AirDrag(RacerState& r) {
    if (r.frontHit.kind != -1 || r.rearHit.kind != -1) return;
    const f32 s = 7.0f * Length(Load(r.frontVel));
    if (s <= 690.0f) return;
    // Takes a tenth off the part above 690: a scaled speed of 1380 gets the factor 0.95 and drops
    // to 1311.
    const f32 k = 0.9f + 0.1f * 690.0f / s;
    for (f32* v : {r.frontVel, r.rearVel, r.frontVel2, r.rearVel2}) Store(v, Load(v) * k);
}

void BodyStep(Update& u) {
    RacerState& r = u.r;
    if (u.hold) return;
    // Integrate has given the wheel velocities their gravity tick by tick; the second pair gets
    // its share here in one sum, before the body step uses it.
    const Vec3 g = Load(r.gravity) * f32(u.ticks);
    Add(r.frontVel2, g * (1.0f + 0.4f * u.lift));
    Add(r.rearVel2, g * (1.0f + 0.3f * u.lift));
    if (u.ticks == 1)
        func_801310A8(u.word);
    else
        func_80131BF0(u.word);
}

void Nitro(Update& u) {
    RacerState& r = u.r;
    const u32 mask = u.map.mask[kControlNitro];
    // Needs a new press, a nitro in stock, an almost spent boost and an unfinished race, so
    // holding the button does not use up a second one.
    if ((u.pad->button & ~u.previous & mask) == 0 || r.nitroCount <= 0 || r.boost >= 0.1f || r.finished != 0) return;
    r.boost += 1.2f;
    if ((D_80092B88 & kUnlimitedNitros) == 0) {
        r.nitroCount -= 1;
        // The count is lowered first and so names the slot just emptied: with three nitros, slot 2
        // is set to 360.
        r.nitroSlot[std::clamp(r.nitroCount, 0, 5)] = 360;
    }
    r.eventFlags |= 1;
    NitroSound(r);
}

// Bridges short gaps in a contact. A push refreshes the memo for 20 ticks; without one the
// remembered hit stands in until the ticks run out, and then the memo takes over the present hit.
// Drive and Surfaces thus see steady ground.
void Remember(CollisionHit& hit, CollisionHit& memo, s32& memoTicks, s32 ticks) {
    if (!IsZero(Load(hit.push))) {
        memo = hit;
        memoTicks = 20;
    } else if (memoTicks == 0) {
        memo = hit;
    } else {
        hit = memo;
        memoTicks = std::max(0, memoTicks - ticks);
    }
}

// The point is a row vector, so the translation lies in elements 12 to 14.
Vec3 Transform(const f32* m, Vec3 p) {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// How far the animated block under a wheel carried its point since the last tick.
Vec3 GroundMotion(const CollisionHit& hit, const f32* point, s32 message) {
    if (hit.block == 0) return {};
    for (f32* m : {sWorldToLocal, sLocalToWorld, sRotation})
        for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // Asks for the block's matrices one step back. Taking the point into the block by that older
    // pose and out again by the present one gives the carry: a block moved 3 along x yields 3
    // along x.
    func_8013B354(hit.block, GameWord(sWorldToLocal), GameWord(sLocalToWorld), GameWord(sRotation), message - 1);
    const TrackBlockData& data = *GamePtr<TrackBlockData>(hit.block);
    const Vec3 p = Load(point);
    return Transform(data.localToWorld, Transform(sWorldToLocal, p)) - p;
}

void Drive(Update& u) {
    RacerState& r = u.r;
    // A zero normal means the front wheel has no ground, even a remembered one. No driving forces
    // apply then, and the kind of -1 is what PitchLimit finds in the next update.
    if (IsZero(Load(r.frontHit.normal))) {
        r.frontHit.kind = -1;
        StopLoop(r);
        return;
    }
    DriveInput in{u.pad->button, &u.map, u.steer, u.lift, u.thrust, u.upFromTrack, {}, {}};
    in.frontGround = GroundMotion(r.frontHit, r.frontPoint, u.message);
    in.rearGround = GroundMotion(r.rearHit, r.rearPoint, u.message);
    DrivingForces(r, in);
}

void Surfaces(Update& u) {
    RacerState& r = u.r;
    if (Human(r)) {
        if (r.frontHit.kind == 1)
            func_800732D8(u.word, 2, 4);
        else if (r.frontHit.kind == 14)
            func_800732D8(u.word, 2, 2);
    }
    // The hum follows the sideways speed of the front wheel. A racer that does not qualify has its
    // loop stopped here.
    if (r.view != 0 && r.state <= 3 && ModelKind(r) != 0)
        func_800F36D8(Dot(Load(r.frontVel), Load(r.side)), u.word);
    else
        StopLoop(r);
}

void Revs(Update& u) {
    RacerState& r = u.r;
    // Remember leaves exactly 20 only when the rear wheel was pushed in this update. The revs then
    // close a tenth of the gap to the speed, 60 going to 64 at speed 100. Otherwise they drift
    // toward 110 under acceleration or fade by a hundredth.
    if (r.rearMemoTicks == 20) {
        const f32 speed = Length(Load(r.frontVel));
        r.rev = std::fabs(speed - r.rev) <= 1.0f ? speed : r.rev + (speed - r.rev) * 0.1f;
    } else if (r.accelerateHeld != 0 && r.warpState != 1) {
        r.rev += std::max(0.0f, 110.0f - r.rev) * 0.01f;
    } else {
        r.rev *= 0.99f;
    }
}

void Bookkeeping(RacerState& r) {
    // Measure runs later, so this is the velocity found by the previous update.
    r.forwardSpeed = Dot(Load(r.velocity), Load(r.forward));
    r.wheelTurn += r.forwardSpeed;
    if (r.wheelTurn > 65536.0f) r.wheelTurn -= 65536.0f;
    const Vec3 front = Load(r.frontPoint), rear = Load(r.rearPoint), up = Load(r.up);
    Store(r.position, (front + rear) * 0.5f);
    const Vec3 heading = Normalised(front - rear, Load(r.heading));
    Store(r.heading, heading);
    // The line between the wheels' lowest points, which differs from the heading when the radii
    // differ.
    Store(r.aim, Normalised((front - up * FrontRadius(r)) - (rear - up * RearRadius(r)), heading));
    Store(r.side, Normalised(Cross(heading, up), Load(r.side)));
    if (r.jamTicks != 0.0f) r.jamTicks -= 1.0f;
}

// Takes the velocities from the distance really covered, sweeps and corrections included, divided
// by the ticks. While warpState is 1 the old velocity is kept, so the jump of the warp does not
// count as speed.
void Measure(Update& u, Vec3 oldFront, Vec3 oldRear2) {
    RacerState& r = u.r;
    if (r.warpState == 1) {
        Store(r.velocity2, Load(r.velocity));
        r.accelerateHeld = 0;
        return;
    }
    const f32 k = 1.0f / f32(u.ticks);
    Store(r.velocity, (Load(r.frontPoint) - oldFront) * k);
    Store(r.velocity2, (Load(r.rearPoint2) - oldRear2) * k);
    if (r.warpState == 2) {
        r.warping = r.warpState = 0;
    } else if (r.warpState == 0 && ((r.frontHit.kinds | r.rearHit.kinds) & kResetSurface) != 0) {
        StartWarp(r);
        if (r.view != 0) func_8005E04C(u.word, 65, 60000, 1.0f);
    }
}

void Whoosh(f32 pitch, s32 sound = 77) { func_8005CCE0(sound, 65536, 64, 0, pitch); }

void SpeedEffect(Update& u) {
    RacerState& r = u.r;
    if (Human(r) && r.finished == 0) {
        const f32 s = 7.0f * Length(Load(r.velocity));
        // Two thresholds keep the effect from flickering: it starts above 740 and, once begun,
        // holds above 600.
        if (s > (r.speedEffect == 0.0f ? 740.0f : 600.0f)) {
            const f32 before = r.speedEffect;
            r.speedEffect = std::min(1.0f, r.speedEffect * 1.02f + 0.01f);
            // Comparing the values before and after plays the sounds once, on the update that
            // crosses 0.2.
            if (before < 0.2f && r.speedEffect >= 0.2f) {
                Whoosh(1.2f);
                Whoosh(0.9f);
                Whoosh(1.5f, 11);
                r.eventFlags |= 0x80;
            }
            return;
        }
        if (r.speedEffect == 1.0f) {
            Whoosh(1.0f);
            Whoosh(2.0f, 11);
        }
    }
    r.speedEffect = r.speedEffect * 0.99f - 0.01f;
    if (r.speedEffect < 0.001f) r.speedEffect = 0.0f;
}

}  // namespace

// Picks the kind of vehicle, decides whether the step is run or deferred, and then calls the steps
// in a fixed order: inputs and forces, sweeps, body, contacts, driving, and last the measured
// speeds. A missing racer, pad or button map ends it at once.
extern "C" void func_800F3F74(u32 inputRecord, s32 n, s32 /*n2*/, u32 previousButtons, u32 controlRecord,
                              s32 renderFlag, s32 stepCounter) {
    RacerState* racer = RacerAt(n);
    if (racer == nullptr || inputRecord == 0 || controlRecord == 0) return;
    RacerState& r = *racer;
    if (r.vehicleKind == 1) {
        func_801415E0(inputRecord, n, n, previousButtons, controlRecord, renderFlag, stepCounter);
        return;
    }
    // Without the ship block (its allocation failed) the ship runs as a bike.
    if ((D_80092B88 & kShips) != 0 && ModelKind(r) != 0 && !Arena() && D_8016C1C0 != 0) {
        func_8014B768(inputRecord, n, n, previousButtons, controlRecord, renderFlag, stepCounter);
        return;
    }

    // A deferred step is only counted. After two of them the next update runs with 3 ticks and
    // makes up the time.
    if (renderFlag == 0 && r.view == 0 && !Seen(r)) {
        r.pendingTicks += 1;
        return;
    }
    r.pendingTicks += 1;
    Update up{r, GameWord(&r), n, GamePtr<OSContPad>(inputRecord), *GamePtr<ButtonMap>(controlRecord),
              previousButtons, renderFlag != 0, stepCounter, 1, false, 0.0f, 0.0f, 1.0f, {}};
    up.ticks = std::max(1, r.pendingTicks);

    // A wrecked racer keeps half its stick and has its buttons replaced by accelerate and slide.
    // This writes into the caller's pad.
    if (r.state == kRacerWrecked) {
        up.pad->stick_x = s8(up.pad->stick_x / 2);
        up.pad->stick_y = s8(up.pad->stick_y / 2);
        up.pad->button = u16(up.map.mask[kControlAccelerate] | up.map.mask[kControlSlide]);
    }
    // Read before StartHold swaps in the masked pad, which has no accelerate button.
    r.accelerateHeld = up.Held(kControlAccelerate) ? 1 : 0;
    up.hold = D_80173BC8 != 0;
    if (up.hold) StartHold(up);

    if (!up.hold && r.started == 0) FirstAfterHold(r);
    if (r.finished != 0) r.raceDone = 1;
    // Taken before anything moves the points, since Measure subtracts them at the end. Until then
    // velocity2 holds a position, not a speed.
    const Vec3 oldFront = Load(r.frontPoint), oldRear2 = Load(r.rearPoint2);
    Store(r.velocity2, oldRear2);

    Gravity(up);
    SteeringInput(up);
    Integrate(up);
    Racers(up);
    Magnet(up);
    // Comes after Racers, so the class factor scales the slipstream's gain too.
    if (r.state == kRacerComputer) up.thrust *= D_8014D6D4[std::clamp(D_80182EA8.raceClass, 0, kRaceClasses - 1)];
    PitchLimit(r);
    Sweeps(up);
    BodyRay(up);
    AirDrag(r);
    BodyStep(up);
    Nitro(up);
    // Must come before the two Remember calls: they overwrite the memos by which a new contact is
    // recognised.
    if (r.view != 0) func_800F30A8(up.word);
    Remember(r.rearHit, r.rearHitMemo, r.rearMemoTicks, up.ticks);
    Remember(r.frontHit, r.frontHitMemo, r.frontMemoTicks, up.ticks);
    NitroStep(r);
    if ((r.rearHit.kinds & kBoostPad) != 0 && r.boost < 1.2f) {
        // The sound needs a boost under 0.8, so a pad that merely tops up a fresh boost stays
        // silent.
        const bool low = r.boost < 0.8f;
        r.boost = 1.2f;
        if (low) NitroSound(r);
    }
    Drive(up);
    Surfaces(up);
    // The revs of the hold are the start's own.
    if (!up.hold) Revs(up);
    Bookkeeping(r);
    // Too far from the tracker's point on its current side, the racer counts as lost and is
    // warped, except in an arena.
    if (!Arena() && r.warpState == 0 &&
        Length(Load(r.frontPoint) - Load(r.tracker.point[Side(r.tracker)])) > kLostRange)
        StartWarp(r);
    Measure(up, oldFront, oldRear2);
    if (ModelKind(r) == 0) func_800AEDFC(up.word);
    SpeedEffect(up);
    // With a single player the value falls from 256 without the effect to 0 at its full strength;
    // 0.5 gives 128.
    if (D_80173C28 == 1 && n == 0)
        D_80092808 = std::clamp(Zp2FloatToS32(256.0f - 256.0f * r.speedEffect), 0, 256);
    // Cleared only after a full run, so that deferred steps keep adding up until then.
    r.pendingTicks = 0;
}
