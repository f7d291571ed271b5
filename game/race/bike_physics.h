// Private to the racers' updates: vector arithmetic on the record's float
// triples, and the bike's driving forces and nitro rules.
#pragma once

#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace bike {

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
inline f32 Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline f32 Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline bool IsZero(Vec3 a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
inline Vec3 Load(const f32* p) { return {p[0], p[1], p[2]}; }
inline void Store(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}
inline void Add(f32* p, Vec3 v) { Store(p, Load(p) + v); }

// The model's first word: 0 a bike with a rider.
inline u32 ModelKind(const RacerState& r) { return r.model != 0 ? GameLoad32(r.model) : 0; }
inline bool Human(const RacerState& r) { return r.player >= 0 && r.player < D_80173C28; }
inline s32 Side(const PositionTracker& t) { return t.side == 1 ? 1 : 0; }
// The Power Shield is up; a holder that could not be made holds none.
inline bool Shielded(const RacerState& r) {
    return r.heldCode == 14 && r.holder != 0 && GamePtr<WeaponHolder>(r.holder)->shield.step == 2;
}

// What one update hands the driving forces.
struct DriveInput {
    u32 buttons;  // the pad as the update drives with it
    const ButtonMap* map;
    f32 steer;  // -1 to 1
    f32 lift;  // stick y / 70
    f32 thrust;  // 1.0 with slipstream, times the class factor for the computer
    Vec3 upFromTrack;  // unit, the route's up at the racer
    Vec3 frontGround, rearGround;  // per tick, of an animated block under each wheel
    bool Held(ButtonControl c) const { return (buttons & map->mask[c]) != 0; }
};

// The steering, drag and thrust of each tick, then the lateral grip and the
// lean; only while the front wheel touches.
void DrivingForces(RacerState& r, const DriveInput& in);
// The boost's decay and the nitro queue, once per update.
void NitroStep(RacerState& r);

// The steering's turn at speed s, and the gear factor at speed v.
f32 SteeringTurn(const f32* handling, f32 s);
f32 GearFactor(const f32* handling, f32 v);

}  // namespace bike
