// The vector helpers the track's level objects share, over the race cameras':
// three floats of a record as a vector and back, and the code word of an
// update or draw.
#pragma once

#include "game/core/address.h"
#include "game/race/camera.h"

namespace objvec {

using camera::Cross;
using camera::Dot;
using camera::Length;
using camera::operator+;
using camera::operator-;
inline Vec3 L(const f32* p) { return camera::Load(p); }
inline void S(f32* p, Vec3 v) { camera::Store(p, v); }
inline Vec3 operator*(f32 k, Vec3 a) { return camera::operator*(a, k); }
// Below length 0.001: the zero vector.
inline Vec3 SafeUnit(Vec3 v) {
    const f32 n = Length(v);
    return n < 0.001f ? Vec3{0.0f, 0.0f, 0.0f} : (1.0f / n) * v;
}

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

}  // namespace objvec
