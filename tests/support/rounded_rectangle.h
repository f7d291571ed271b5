// The centre line of a flat rounded rectangle round the origin, for the
// builders of ring routes and whole tracks.
#pragma once

#include <algorithm>
#include <cmath>

namespace zp2test {

struct RoundedRectanglePoint {
    float x, z;    // the point
    float fx, fz;  // unit tangent
};

// The point at arc length s of the rounded rectangle that runs
// counter-clockwise (from +x toward +z) from the start of its right straight:
// four straights of the given length joined by quarter circles of radius.
inline RoundedRectanglePoint RoundedRectangleAt(float radius, float straight, float s) {
    constexpr float kPi = 3.14159265358979f;
    const float h = straight * 0.5f;
    const float quarter = straight + radius * kPi * 0.5f;
    const float perimeter = 4.0f * quarter;
    s = std::fmod(s, perimeter);
    if (s < 0) s += perimeter;
    const int side = std::min(3, int(s / quarter));
    const float into = s - float(side) * quarter;
    // Each quarter: a straight, then the corner round its centre.
    const float base = float(side) * kPi * 0.5f;
    const float ca = std::cos(base), sa = std::sin(base);
    float lx, lz, fx, fz;
    if (into < straight) {
        lx = h + radius;
        lz = -h + into;
        fx = 0.0f;
        fz = 1.0f;
    } else {
        const float a = (into - straight) / radius;
        lx = h + radius * std::cos(a);
        lz = h + radius * std::sin(a);
        fx = -std::sin(a);
        fz = std::cos(a);
    }
    // Rotate the first quarter's shape by side quarter turns.
    return {lx * ca - lz * sa, lx * sa + lz * ca, fx * ca - fz * sa, fx * sa + fz * ca};
}

inline float RoundedRectanglePerimeter(float radius, float straight) {
    return 4.0f * (straight + radius * 3.14159265358979f * 0.5f);
}

}  // namespace zp2test
