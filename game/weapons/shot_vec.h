// The small vector arithmetic the shot pool's step and draw share, over the
// f32[3] fields of its records.
#pragma once

#include <cmath>

#include "game/core/types.h"

namespace shotvec {

constexpr f32 kTiny = 0.001f;  // below this a direction has no usable length

struct V3 {
    f32 x, y, z;
};
inline V3 Load(const f32* p) { return {p[0], p[1], p[2]}; }
inline void Store(f32* p, V3 v) { p[0] = v.x, p[1] = v.y, p[2] = v.z; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
inline f32 Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline f32 Length(V3 a) { return std::sqrt(Dot(a, a)); }
// False (v untouched) when v is too short to give a direction.
inline bool Normalise(V3& v) {
    const f32 l = Length(v);
    if (!(l >= kTiny)) return false;
    v = v * (1.0f / l);
    return true;
}

}  // namespace shotvec
