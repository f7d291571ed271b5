// The bike's driving forces: the surface frame, steering, drag and thrust of
// each tick, the lateral grip and lean after them; and the nitro queue.
#include <algorithm>
#include <cmath>

#include "game/pak/pak.h"
#include "game/race/bike_physics.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace bike {

namespace {

enum Handling : int { kThrust = 0, kGrip = 1, kCurveB = 2, kCurveC = 3, kSteerLimit = 4, kSideGrip = 5,
                      kGear0 = 10, kGear1 = 11, kGear2 = 12 };
constexpr u32 kTurbo = 0x800;
constexpr s32 kSurfaceKinds = 16;  // the grip row's length; kinds run to 31
constexpr u32 kNoSideGrip = 0x4000;

const f32* HandlingOf(const RacerState& r) { return GamePtr<f32>(r.bikeData); }

// A zero divisor (handling data) zeroes its term instead of making one.
f32 Ratio(f32 a, f32 b) { return b != 0.0f ? a / b : 0.0f; }

// A negative kind means no contact, and kinds 16 and up have no entry in the row; both get a
// neutral 1.0 instead of a read outside the table.
f32 SurfaceGrip(s32 kind) { return kind >= 0 && kind < kSurfaceKinds ? D_8014D694[kind] : 1.0f; }

bool Touches(const CollisionHit& h) { return h.kind >= 0; }

// The surface frame of one tick: side and forward across and along the body
// on the ground. False when the body lies along the normal.
bool SurfaceFrame(const RacerState& r, Vec3 n, Vec3& side, Vec3& f) {
    // The wheel axis crossed with the normal gives the side, and the normal crossed with that
    // gives the axis laid flat on the ground. On the early return side and f keep the caller's
    // values.
    const Vec3 a = Load(r.frontPoint) - Load(r.rearPoint);
    const Vec3 s = Normalised(Cross(a, n), {});
    if (IsZero(s)) return false;
    side = s;
    f = Normalised(Cross(n, s), {});
    return !IsZero(f);
}

void Steer(RacerState& r, const f32* h, Vec3 n, Vec3 f, Vec3 side, f32 steer) {
    const f32 s = std::min(Length(Load(r.frontVel)), h[kSteerLimit]);
    const f32 turn = SteeringTurn(h, s);
    const f32 angle = 2.0f * turn * steer;
    const Vec3 turned = Normalised(f * func_80079DB8(angle) + side * func_8007B5A8(angle), {});
    if (IsZero(turned)) return;
    const Vec3 across = Normalised(Cross(turned, n), {});
    if (IsZero(across)) return;
    Store(r.forward, turned);
    Store(r.side, across);
}

void Drag(RacerState& r, const f32* h, const DriveInput& in, Vec3 f) {
    const Vec3 forward = Load(r.forward);
    const Vec3 front = Load(r.frontVel);
    const f32 speed = Length(front);
    f32 g = SurfaceGrip(r.frontHit.kind) * h[kGrip];
    if (in.Held(kControlBrake)) {
        // Braking is stronger at low speed: a flat factor of 9 above 20, but 18 at exactly 20 and
        // 28 at a standstill.
        g *= speed > 20.0f ? 9.0f : (50.0f - speed) * 0.5f + 3.0f;
    } else if (Dot(front, forward) < 0.0f) {
        g *= 9.0f;
    }
    // The same vector is taken from both wheels, so this step slows the bike without changing one
    // wheel's velocity relative to the other.
    const Vec3 along = forward * (Dot(front, forward) * 0.225f * g);
    Store(r.frontVel, Load(r.frontVel) - along);
    Store(r.rearVel, Load(r.rearVel) - along);
    if (Touches(r.rearHit)) {
        const Vec3 rear = f * (Dot(Load(r.rearVel), f) * 0.225f * g);
        Store(r.frontVel, Load(r.frontVel) - rear);
        Store(r.rearVel, Load(r.rearVel) - rear);
    }
}

void Thrust(RacerState& r, const f32* h, const DriveInput& in, Vec3 f) {
    if (!in.Held(kControlAccelerate) || r.warpState == 1) return;
    f32 t = in.thrust * D_80182EA8.raceFactor;
    if (D_80092B88 & kTurbo) t *= 2.0f;
    const f32 speed = Length(Load(r.frontVel));
    f32 force = (r.boost + 1.0f) * h[kThrust] * 0.7f * t * GearFactor(h, std::max(1.0f, speed));
    // When rev runs 30 or more ahead of the actual speed, half the force is lost.
    if (r.rev - speed >= 30.0f) force *= 0.5f;
    Add(r.frontVel, Load(r.forward) * force);
    Add(r.rearVel, f * force);
}

// Takes the fraction k of the wheel's sideways slip over the ground under it.
void Grip(f32* vel, Vec3 ground, Vec3 side, f32 k) {
    const Vec3 v = Load(vel);
    Store(vel, v - side * (Dot(v - ground, side) * k));
}

}  // namespace

f32 SteeringTurn(const f32* h, f32 s) {
    // The fraction reduces to C / (C / B + s), so it starts at B and falls with speed. With B = 2
    // and C = 10 it is 2 at s = 0 and 1 at s = 5. The low-speed gain is 3.16 up to 3, then falls
    // linearly to 1 at 30, with no jump at either end.
    const f32 k = Ratio(h[kCurveC], h[kCurveB]);
    f32 turn = k + s != 0.0f ? (h[kCurveC] + s + k) / (k + s) - 1.0f : 0.0f;
    if (s <= 3.0f) return turn * 3.16f;
    if (s < 30.0f) return turn * (1.0f + (30.0f - s) * 0.08f);
    return turn;
}

f32 GearFactor(const f32* h, f32 v) {
    const f32 g0 = h[kGear0], g1 = h[kGear1], g2 = h[kGear2];
    // rest shifts the curve so that it passes through 1 at v = g2. With gears 100, 10 and 90, rest
    // is 0.9: at v = 90 the result is 1.9 - 0.9 = 1, and at v = 10 it would be 4.6 and is capped
    // at 4.
    const f32 rest = g1 + g2 != 0.0f ? (g0 + g2) / (g1 + g2) - 1.0f : 0.0f;
    return std::min(4.0f, Ratio(g0 + v, v + g1) - rest);
}

void DrivingForces(RacerState& r, const DriveInput& in) {
    const f32* h = HandlingOf(r);
    const Vec3 n = Normalised(Load(r.frontHit.normal), Load(r.up));
    // At least one tick runs even when none is pending. The side grip and the lean after the loop
    // run once per call, whatever the tick count.
    const s32 ticks = std::max(r.pendingTicks, 1);
    Vec3 side = Load(r.side), f = Load(r.forward);
    for (s32 t = 0; t < ticks; ++t) {
        // A body along the normal keeps the previous frame, as a turned heading of no length does.
        if (SurfaceFrame(r, n, side, f)) {
            Store(r.forward, f);
            Store(r.side, side);
            // Steer turns r.forward but leaves f alone. Drag and Thrust then use the steered
            // heading for the front wheel and the body axis f for the rear, and that difference is
            // what turns the bike. The wheel points do not move in this loop, so the turn restarts
            // from the same axis each tick.
            if (Touches(r.rearHit) && r.hitShake == 0) Steer(r, h, n, f, side, in.steer);
        }
        Drag(r, h, in, f);
        Thrust(r, h, in, f);
    }

    const bool slide = in.Held(kControlSlide);
    const bool gripOff = r.hitShake != 0 || r.frontHit.kinds == kNoSideGrip || r.rearHit.kinds == kNoSideGrip;
    const Vec3 across = Load(r.side);
    if (!gripOff && Touches(r.rearHit)) Grip(r.frontVel, in.frontGround, across, h[kSideGrip] * (slide ? 0.7f : 1.0f));
    if (!gripOff) {
        f32 k = h[kSideGrip] * (slide ? 0.5f : 1.0f);
        // Negative lift weakens the rear grip by a tenth per unit, so -2 gives a factor of 0.8;
        // positive lift changes nothing.
        if (in.lift < 0.0f) k *= 1.0f + 0.1f * in.lift;
        Grip(r.rearVel, in.rearGround, across, k);
    }

    f32 steer = in.steer * (slide ? 2.0f : 1.0f);
    if (ModelKind(r) == 0) steer *= 0.25f;
    const Vec3 target = Normalised(n + across * steer, n);
    const Vec3 lean = Load(r.lean);
    // lean is held relative to the track's up vector and covers a tenth of the remaining gap per
    // call. The track's up is added back below, so a change in the track shows at once while the
    // steering lean builds slowly.
    Store(r.lean, lean + (target - in.upFromTrack - lean) * 0.1f);
    Store(r.up, Normalised(Load(r.lean) + in.upFromTrack, Load(r.up)));
}

void NitroStep(RacerState& r) {
    const s32 ticks = r.pendingTicks;
    const s32 slots = std::clamp(r.nitroSlots, 0, 6);
    const ProfileRecord* p = ProfileOf(r.player);
    if (r.boost > 0.0f) {
        // For a human on model 10 or above whose last slot is in use, boost does not decay with
        // time: it holds until a hit or a surface kind above 0 ends it. Other racers take the
        // timed branch below.
        if (Human(r) && p != nullptr && p->model >= 10 && slots > 0 && r.nitroSlot[slots - 1] != -1) {
            if (r.hitFlag == 0 && r.frontHit.kind <= 0 && r.rearHit.kind <= 0) {
                for (s32 i = 0; i < slots; ++i)
                    if (r.nitroSlot[i] < -1) r.nitroSlot[i] = 360;
            } else {
                r.boost = 0.0f;
                // The loop runs on the copy in slots, so lowering nitroSlots inside it does not
                // cut the loop short.
                for (s32 i = 0; i < slots; ++i)
                    if (r.nitroSlot[i] != -1) {
                        r.nitroSlot[i] = 0;
                        r.nitroSlots -= 1;
                    }
            }
        } else {
            // A boost of 1 lasts 300 ticks, and a call with no pending ticks leaves it as it is.
            r.boost -= f32(ticks) / 300.0f;
            if (r.boost <= 0.0f) r.boost = 0.0f;
        }
    }
    if (Human(r) && r.boost > 0.0f && D_80091E74 % 3 == 0) func_800732D8(GameWord(&r), 1, 2);
    const s32 left = std::clamp(r.nitroSlots, 0, 6);
    for (s32 i = 0; i < left; ++i) {
        if (r.nitroSlot[i] == -1) continue;
        r.nitroSlot[i] -= 1;
        if (r.nitroSlot[i] == 0) r.nitroSlots = std::max(0, r.nitroSlots - ticks);
    }
}

}  // namespace bike
