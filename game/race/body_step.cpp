// The body points on their springs above the wheels: the suspension step of
// a one-tick update, and the blend that settles the body on the wheels after
// a longer one.
#include <algorithm>

#include "game/race/bike_physics.h"

namespace {

using namespace bike;

// One wheel's share of the racer record, held as pointers, so a step writes straight into the
// record; highest and lowest bound the body's height above the wheel along up.
struct Wheel {
    f32* point;
    f32* vel;
    f32* body;
    f32* bodyVel;
    const f32* push;
    f32* prevUp;
    f32 highest, lowest;
};
// Height at which the spring force is zero, the middle of both ranges passed by func_801310A8: -5
// to 35 and -25 to 55.
constexpr f32 kRest = 15.0f;

void Suspension(const Wheel& w, Vec3 u, f32 g) {
    Vec3 v = Load(w.bodyVel);
    const Vec3 q = Load(w.push);
    const f32 ql = Length(q);
    if (ql > 0.0f) {
        const Vec3 qn = q * (1.0f / ql);
        const Vec3 c = qn * Dot(v, qn);
        v = v - (c - u * Dot(c, u));
    }
    Vec3 x = Load(w.body) + v - Load(w.point);
    // Needs the last step's prevUp, so it comes before the store below. With unit vectors a height
    // h becomes h * (2 - prevUp·u): 10 becomes 11 when the dot product is 0.9.
    x = x - (Load(w.prevUp) - u) * Dot(x, u);
    f32 l = std::min(Dot(x, u), w.highest);
    if (l < w.lowest) {
        // The console divided by |q| here with no contact as well.
        if (ql > 0.0f) v = v - u * ((l - w.lowest) * (Dot(q, u) / ql));
        l = w.lowest;
    }
    Store(w.body, Load(w.point) + u * l);
    Store(w.prevUp, u);
    const Vec3 dv = (v - Load(w.vel)) * 20.0f;
    const f32 s = Dot(dv, u);
    const Vec3 across = dv - u * s;
    // Body and wheel act as masses of 6 to 1, since the force is scaled by 1/120 for one and 0.05
    // for the other. At l = 5 and g = 1 the spring term is 80: the body gains 0.67 upward and the
    // wheel loses 4.
    const Vec3 force = u * (-0.7f * s) + u * (8.0f * g * (kRest - l));
    Store(w.bodyVel, v - across * (1.0f / 120.0f) + force * (1.0f / 120.0f));
    Store(w.vel, Load(w.vel) + across * 0.05f - force * 0.05f);
}

// Gives both points the 6 to 1 weighted mean, bodyVel * 6/7 + vel / 7, but keeps the wheel's own
// speed along push.
void Settle(f32* vel, f32* bodyVel, const f32* push) {
    Vec3 d = (Load(vel) - Load(bodyVel)) * 0.85714287f;
    const Vec3 q = Normalised(Load(push), {});
    if (!IsZero(q)) d = d - q * Dot(d, q);
    const Vec3 both = Load(vel) - d;
    Store(vel, both);
    Store(bodyVel, both);
}

}  // namespace

extern "C" {

void func_801310A8(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    const Vec3 u = Normalised(Load(r.up), {0.0f, 1.0f, 0.0f});
    const f32 g = Length(Load(r.gravity));
    Suspension({r.rearPoint, r.rearVel, r.rearPoint2, r.rearVel2, r.rearHit.push, r.prevUpRear, 35.0f, -5.0f}, u, g);
    Suspension({r.frontPoint, r.frontVel, r.frontPoint2, r.frontVel2, r.frontHit.push, r.prevUpFront, 55.0f, -25.0f}, u,
               g);
}

void func_80131BF0(u32 racer) {
    RacerState& r = *GamePtr<RacerState>(racer);
    Settle(r.frontVel, r.frontVel2, r.frontHit.push);
    Settle(r.rearVel, r.rearVel2, r.rearHit.push);
    Store(r.frontPoint2, Load(r.frontPoint));
    Store(r.rearPoint2, Load(r.rearPoint));
}

// Both inputs are read before out is written, so out may be the same triple as a or b.
void func_80131008(u32 a, u32 b, u32 out) {
    const Vec3 c = Normalised(Cross(Load(GamePtr<f32>(a)), Load(GamePtr<f32>(b))), {1.0f, 0.0f, 0.0f}, 1e-30f);
    Store(GamePtr<f32>(out), c);
}

}  // extern "C"
