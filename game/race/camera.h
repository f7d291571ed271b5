// Private to the race cameras: vector arithmetic on the records' float
// triples, the walks along the route the chase camera makes, and the modes'
// step the chase camera dispatches to.
#pragma once

#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "game/track/track.h"

namespace camera {

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
inline f32 Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline f32 Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Load(const f32* p) { return {p[0], p[1], p[2]}; }
inline void Store(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// The racer's body: A and B the front and rear middles (wheel and body
// points), d = A - B, M their middle.
struct Body {
    Vec3 a, b, d, m;
};
inline Body BodyOf(const RacerState& r) {
    Body k;
    k.a = (Load(r.frontPoint) + Load(r.frontPoint2)) * 0.5f;
    k.b = (Load(r.rearPoint) + Load(r.rearPoint2)) * 0.5f;
    k.d = k.a - k.b;
    k.m = (k.a + k.b) * 0.5f;
    return k;
}
// The model's first word: 0 a bike with a rider.
inline u32 ModelKind(const RacerState& r) { return r.model != 0 ? *GamePtr<u32>(r.model) : 0; }
inline s32 Side(const PositionTracker& t) { return t.side == 1 ? 1 : 0; }

// The sections a walk reads, and how many there are: SectionAt in the game,
// a plain array for the fuzz target.
struct Route {
    const TrackSection* (*at)(s32 index, const void* context);
    const void* context;
    const TrackSection* operator()(s32 i) const { return at(i, context); }
};
Route GameRoute();

// The look-ahead: from section `start`, up to 24 sections along the way the
// layout bit takes, summing their positions; stops at an open fork.
struct LookAhead {
    s64 sum[3] = {};
    s32 count = 0;
};
LookAhead WalkAhead(const Route& route, s32 start, s32 layoutBit);

// The lowest ceiling (+50) of `count` sections from `start`, forward (step 1)
// or backward (-1), with branches into zones not yet visited walked too.
void WalkCeiling(const Route& route, s32 start, s32 count, s32 step, u8 (&visited)[32], s32& minimum);

// The camera of mode 1 to 13 for one step; false when the mode stops the step
// before the final one.
bool ModeStep(ViewRecord& v, RacerState& r, s32 mode, bool snap);

// Moves a tracker to a point; the route's down vector at it.
Vec3 MoveTracker(PositionTracker& tracker, Vec3 point);

bool Paused();
s32 Ticks();
bool Arena();
u32 LookBits();  // the look options with the cheat word

}  // namespace camera
