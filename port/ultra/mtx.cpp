// The game's matrix builders. They compute in float, as the console library
// did, and store 16.16 values truncated toward zero.
#include "port/ultra/mtx.h"

#include <cmath>
#include <cstring>

#include "port/interp/interp.h"
#include "port/interp/screen.h"
#include "port/ultra/trig.h"

// The key is the call site in the game, so nothing here may be inlined into
// a caller or share a frame with another builder.
#define ZP2_BUILDER extern "C" __attribute__((noinline))
// Gives the return address of the function it is expanded in, so it must stand in the builder
// itself; in a shared helper it would name the builder and give its callers' matrices one key.
#define ZP2_CALLER uint32_t(uintptr_t(__builtin_return_address(0)))

namespace {

using Mf = float[4][4];

void Identity(Mf mf) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mf[r][c] = r == c ? 1.0f : 0.0f;
}

// Converts into a local array and copies the 64 bytes, so m needs no particular alignment.
void Store(const Mf mf, void* m) {
    uint32_t w[16];
    Zp2MtxF2L(mf, w);
    std::memcpy(m, w, sizeof w);
}

void Load(const void* m, Mf mf) {
    uint32_t w[16];
    std::memcpy(w, m, sizeof w);
    Zp2MtxL2F(w, mf);
}

// Vectors are rows, so a is applied first and then b. out must be neither a nor b, since it is
// written while both are still being read.
void Product(const Mf a, const Mf b, Mf out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
            out[i][j] = s;
        }
}

// The axis may have any length but zero, as it is divided by that length. A turn of 90 degrees
// about z gives s = 1 and c = 0, so row 0 is (0, 1, 0) and x turns into y.
void Rotate(Mf mf, float degrees, float x, float y, float z) {
    float l = 1.0f / std::sqrt(x * x + y * y + z * z);
    x *= l;
    y *= l;
    z *= l;
    float a = degrees * kZp2DegToRad;
    float s = func_8007B5A8(a), c = func_80079DB8(a), t = 1.0f - c;
    // Sets the fourth row and column; the nine elements below are then written over.
    Identity(mf);
    mf[0][0] = x * x + (1.0f - x * x) * c;
    mf[0][1] = x * y * t + z * s;
    mf[0][2] = z * x * t - y * s;
    mf[1][0] = x * y * t - z * s;
    mf[1][1] = y * y + (1.0f - y * y) * c;
    mf[1][2] = y * z * t + x * s;
    mf[2][0] = z * x * t + y * s;
    mf[2][1] = y * z * t - x * s;
    mf[2][2] = z * z + (1.0f - z * z) * c;
}

// Equals roll about x, then pitch about y, then heading about z, for row vectors. k scales the
// upper 3x3 part alone: heading 90 with k = 2 takes (1, 0, 0) to about (0, 2, 0).
void Rpy(Mf mf, float roll, float pitch, float heading, float k) {
    float r = roll * kZp2DegToRad, p = pitch * kZp2DegToRad, h = heading * kZp2DegToRad;
    float sr = func_8007B5A8(r), cr = func_80079DB8(r);
    float sp = func_8007B5A8(p), cp = func_80079DB8(p);
    float sh = func_8007B5A8(h), ch = func_80079DB8(h);
    Identity(mf);
    mf[0][0] = ch * cp * k;
    mf[0][1] = sh * cp * k;
    mf[0][2] = -sp * k;
    mf[1][0] = (sr * sp * ch - cr * sh) * k;
    mf[1][1] = (cr * ch + sr * sp * sh) * k;
    mf[1][2] = sr * cp * k;
    mf[2][0] = (sr * sh + cr * sp * ch) * k;
    mf[2][1] = (cr * sp * sh - sr * ch) * k;
    mf[2][2] = cr * cp * k;
}

void RpyMoved(Mf mf, float roll, float pitch, float heading, float k, float x, float y, float z) {
    Rpy(mf, roll, pitch, heading, k);
    // Written after the scaling, so k does not touch the move: with zero angles, k = 2 and x = 10,
    // the point (1, 0, 0) lands at x = 12.
    mf[3][0] = x;
    mf[3][1] = y;
    mf[3][2] = z;
}

// Reads no fourth column and does no divide by w, so it fits rotations, scales and moves but not
// projections. The coordinates come by value, so the results may go back into the caller's own
// variables.
void Transform(const Mf mf, float x, float y, float z, float* ox, float* oy, float* oz) {
    *ox = x * mf[0][0] + y * mf[1][0] + z * mf[2][0] + mf[3][0];
    *oy = x * mf[0][1] + y * mf[1][1] + z * mf[2][1] + mf[3][1];
    *oz = x * mf[0][2] + y * mf[1][2] + z * mf[2][2] + mf[3][2];
}

struct Vec {
    float x, y, z;
};

Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec Unit(Vec v) {
    float l = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * l, v.y * l, v.z * l};
}

float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// s, u and f come back for the lighting record.
void LookAt(Mf mf, Vec eye, Vec target, Vec up, Vec* sOut, Vec* uOut) {
    Vec d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    // The minus sign turns f from the target back towards the eye, so the view looks along
    // negative z. Eye (0, 0, 10) and target (0, 0, 0) give f = (0, 0, 1), and the target lands at
    // z = -10. Eye and target must differ.
    float l = -1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    Vec f{d.x * l, d.y * l, d.z * l};
    Vec s = Unit(Cross(up, f));
    // Rebuilt from f and s, so the three axes are perpendicular even when up is not. An up vector
    // parallel to the view leaves no s to build on.
    Vec u = Unit(Cross(f, s));
    const Vec cols[3] = {s, u, f};
    for (int c = 0; c < 3; ++c) {
        mf[0][c] = cols[c].x;
        mf[1][c] = cols[c].y;
        mf[2][c] = cols[c].z;
        // Moves the eye to the origin of the view.
        mf[3][c] = -Dot(eye, cols[c]);
    }
    mf[0][3] = mf[1][3] = mf[2][3] = 0.0f;
    mf[3][3] = 1.0f;
    if (sOut) *sOut = s;
    if (uOut) *uOut = u;
}

}  // namespace

extern "C" {

void func_8007A910(float mf[4][4], const void* m) { Load(m, mf); }

void func_8007AC98(float* x, float* y, float* z) {
    float l = 1.0f / std::sqrt(*x * *x + *y * *y + *z * *z);
    *x *= l;
    *y *= l;
    *z *= l;
}

void func_8007A9C8(float mf[4][4], float x, float y, float z, float* ox, float* oy, float* oz) {
    Transform(mf, x, y, z, ox, oy, oz);
}

// Decodes the matrix on each call; for many points, func_8007A910 once and then func_8007A9C8 per
// point give the same result.
void func_8007ABD8(const void* m, float x, float y, float z, float* ox, float* oy, float* oz) {
    Mf mf;
    Load(m, mf);
    Transform(mf, x, y, z, ox, oy, oz);
}

// This one and the next leave a float matrix for the caller, so there is nothing to tag until
// func_8007A758 stores it.
void func_8007B178(float mf[4][4], float degrees, float x, float y, float z) { Rotate(mf, degrees, x, y, z); }

void func_8007B878(float mf[4][4], float roll, float pitch, float heading, float scale, float x, float y, float z) {
    RpyMoved(mf, roll, pitch, heading, scale, x, y, z);
}

}  // extern "C"

ZP2_BUILDER void func_8007A758(float mf[4][4], void* m) {
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

ZP2_BUILDER void func_8007A8E0(void* m) {
    Mf mf;
    Identity(mf);
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

// Both inputs are decoded into locals before the store, so out may be a or b.
ZP2_BUILDER void func_8007AC38(const void* a, const void* b, void* out) {
    Mf fa, fb, fo;
    Load(a, fa);
    Load(b, fb);
    Product(fa, fb, fo);
    Store(fo, out);
    zp2_mtx_tag(out, ZP2_CALLER);
}

// Maps the box to -1..1: l = 0 and r = 320 give a scale of 0.00625 and a move of -1, so x = 320
// lands at 1. k multiplies w as well and cancels in the divide. The two bounds of each pair must
// differ.
ZP2_BUILDER void func_8007AE7C(void* m, float l, float r, float b, float t, float n, float f, float k) {
    Mf mf = {};
    mf[0][0] = 2.0f / (r - l) * k;
    mf[1][1] = 2.0f / (t - b) * k;
    mf[2][2] = -2.0f / (f - n) * k;
    mf[3][0] = -(l + r) / (r - l) * k;
    mf[3][1] = -(b + t) / (t - b) * k;
    mf[3][2] = -(n + f) / (f - n) * k;
    mf[3][3] = k;
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

ZP2_BUILDER void func_8007B118(void* m, uint16_t* norm, float fovy, float aspect, float n, float f, float k) {
    // The game's projections assume 4:3; widening keeps its view in any window.
    if (Fast::gZp2WidePerspective) aspect *= Fast::gZp2ScreenAspect.load() / 1.3333334f;
    float h = fovy * kZp2DegToRad * 0.5f;
    // The cotangent of half the vertical angle: 90 degrees gives 1, and an aspect of 4:3 then
    // makes the x scale 0.75.
    float cot = func_80079DB8(h) / func_8007B5A8(h);
    Mf mf = {};
    mf[0][0] = cot / aspect * k;
    mf[1][1] = cot * k;
    mf[2][2] = (n + f) / (n - f) * k;
    // Makes w the distance in front of the eye times k, so after the divide n lands at -1 and f at
    // 1.
    mf[2][3] = -k;
    mf[3][2] = 2.0f * n * f / (n - f) * k;
    Store(mf, m);
    if (norm) {
        // At a sum of 2 the quotient would be 65,536, one more than 16 bits hold. n = 24 and f =
        // 1000 give 128; a quotient of 0 is raised to 1.
        if (n + f <= 2.0f) {
            *norm = 0xFFFF;
        } else {
            uint16_t v = uint16_t(Zp2FloatToS32(131072.0f / (n + f)));
            *norm = v ? v : 1;
        }
    }
    zp2_mtx_tag(m, ZP2_CALLER);
}

ZP2_BUILDER void func_8007A210(void* m, float ex, float ey, float ez, float tx, float ty, float tz, float ux,
                               float uy, float uz) {
    Mf mf;
    LookAt(mf, {ex, ey, ez}, {tx, ty, tz}, {ux, uy, uz}, nullptr, nullptr);
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

ZP2_BUILDER void func_8007A6D8(void* m, void* lookat, float ex, float ey, float ez, float tx, float ty, float tz,
                               float ux, float uy, float uz) {
    // One key serves both tags, so the matrix and its lighting record are known by the same call
    // site.
    const uint32_t key = ZP2_CALLER;
    Mf mf;
    Vec s, u;
    LookAt(mf, {ex, ey, ez}, {tx, ty, tz}, {ux, uy, uz}, &s, &u);
    Store(mf, m);
    uint8_t rec[32] = {};
    rec[17] = rec[21] = 0x80;
    const float dirs[6] = {s.x, s.y, s.z, u.x, u.y, u.z};
    // s goes to bytes 8 to 10 and u to 24 to 26, since i is already 3 for the second. A factor of
    // 120 keeps a unit component inside a signed byte: -1 becomes -120, stored as 0x88.
    for (int i = 0; i < 6; ++i) rec[(i < 3 ? 8 : 21) + i] = uint8_t(Zp2FloatToS32(dirs[i] * 120.0f));
    std::memcpy(lookat, rec, sizeof rec);
    zp2_mtx_tag(m, key);
    zp2_lookat_tag(lookat, key);
}

ZP2_BUILDER void func_8007B30C(void* m, float degrees, float x, float y, float z) {
    Mf mf;
    Rotate(mf, degrees, x, y, z);
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

ZP2_BUILDER void func_8007B4B4(void* m, float roll, float pitch, float heading) {
    Mf mf;
    Rpy(mf, roll, pitch, heading, 1.0f);
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

ZP2_BUILDER void func_8007B55C(void* m, float x, float y, float z) {
    Mf mf;
    Identity(mf);
    mf[0][0] = x;
    mf[1][1] = y;
    mf[2][2] = z;
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

// The move sits in the fourth row, where Transform and Product expect it for row vectors.
ZP2_BUILDER void func_8007B820(void* m, float x, float y, float z) {
    Mf mf;
    Identity(mf);
    mf[3][0] = x;
    mf[3][1] = y;
    mf[3][2] = z;
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}

ZP2_BUILDER void func_8007BA28(void* m, float roll, float pitch, float heading, float k, float x, float y, float z) {
    Mf mf;
    RpyMoved(mf, roll, pitch, heading, k, x, y, z);
    Store(mf, m);
    zp2_mtx_tag(m, ZP2_CALLER);
}
