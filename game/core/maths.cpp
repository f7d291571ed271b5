// The game's maths library: vectors, 4 x 4 float matrices used with row
// vectors, the fixed-point conversions, random numbers and 1/4096 blends.
// Everything is single precision, as on the console.
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/interp/interp.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

namespace {

// One unit in the last place beyond the float nearest -pi/180: the console's
// own factor, kept so the angles give the same bits.
constexpr f32 kDegrees = -0.017453294f;

f32* Floats(u32 word) { return GamePtr<f32>(word); }

struct Vec {
    f32 x, y, z;
};

Vec Load(u32 word) {
    const f32* v = Floats(word);
    return {v[0], v[1], v[2]};
}

void Put(u32 word, Vec v) {
    f32* out = Floats(word);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vec Negated(Vec v) { return {-v.x, -v.y, -v.z}; }

Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// No zero check: callers never pass a zero vector. One division, not three.
Vec Unit(Vec v) {
    const f32 inverse = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}

void Identity(f32* m) {
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// The identity with three elements set: the diagonal or the translation.
void IdentityWith(f32* m, const int (&at)[3], f32 x, f32 y, f32 z) {
    Identity(m);
    m[at[0]] = x;
    m[at[1]] = y;
    m[at[2]] = z;
}
constexpr int kDiagonal[3] = {0, 5, 10}, kTranslation[3] = {12, 13, 14};

// The rotation rows for one axis; s and c of the negated angle.
void Rotation(f32* o, f32 degrees, int axis) {
    const f32 r = degrees * kDegrees;
    const f32 s = func_8007B5A8(r), c = func_80079DB8(r);
    Identity(o);
    const int i = axis == 0 ? 1 : 0, j = axis == 2 ? 1 : 2;
    o[4 * i + i] = c;
    o[4 * i + j] = -s;
    o[4 * j + i] = s;
    o[4 * j + j] = c;
}

// out may be a or b.
void Product(const f32* a, const f32* b, f32* out) {
    f32 p[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c] + a[4 * r + 3] * b[12 + c];
    std::memcpy(out, p, sizeof p);
}

Vec CrossOrX(Vec a, Vec b) {
    const Vec v = Cross(a, b);
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f ? Vec{1.0f, 0.0f, 0.0f} : v;
}

Vec Transformed(const f32* m, Vec p) {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Through the port's layout and its one rule for values out of range,
// straight into game memory.
void StoreFixed(const f32* mf, u32 fixed) { Zp2MtxF2L(reinterpret_cast<const f32(*)[4]>(mf), GamePtr<u32>(fixed)); }

}  // namespace

// The call site is the interpolation key, so these must stay real calls.
#define ZP2_CONVERSION extern "C" __attribute__((noinline))
#define ZP2_CALL_SITE u32(uintptr_t(__builtin_return_address(0)))

extern "C" {

f32 func_80056788(u32 x, u32 y, u32 z) {
    f32 &vx = *Floats(x), &vy = *Floats(y), &vz = *Floats(z);
    const f32 length = std::sqrt(vx * vx + vy * vy + vz * vz);
    const f32 inverse = 1.0f / length;
    vx *= inverse;
    vy *= inverse;
    vz *= inverse;
    return length;
}

void func_800567DC(u32 x, u32 y, u32 z) {
    f32 &vx = *Floats(x), &vy = *Floats(y), &vz = *Floats(z);
    const f32 length = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (length < 0.001f) {
        vx = vy = vz = 0.0f;
        return;
    }
    const f32 inverse = 1.0f / length;
    vx *= inverse;
    vy *= inverse;
    vz *= inverse;
}

void func_80057B74(u32 a, u32 b, u32 out) { Put(out, CrossOrX(Load(a), Load(b))); }

s32 func_80057C20(u32 a, u32 b, u32 c, u32 out) {
    const s16* pa = GamePtr<s16>(a);
    const s16* pb = GamePtr<s16>(b);
    const s16* pc = GamePtr<s16>(c);
    const Vec ab{f32(pb[0] - pa[0]), f32(pb[1] - pa[1]), f32(pb[2] - pa[2])};
    const Vec ac{f32(pc[0] - pa[0]), f32(pc[1] - pa[1]), f32(pc[2] - pa[2])};
    const Vec n = Cross(ab, ac);
    // Two points on one another, or three in a line, have no normal: out
    // stays as it was. The differences are exact, so so is this test.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return 0;
    Put(out, Unit(n));
    return 1;
}

void func_80056850(u32 m, f32 degrees) { Rotation(Floats(m), degrees, 0); }
void func_800568E8(u32 m, f32 degrees) { Rotation(Floats(m), degrees, 1); }
void func_80056980(u32 m, f32 degrees) { Rotation(Floats(m), degrees, 2); }

void func_80056A18(u32 m, f32 x, f32 y, f32 z) {
    f32* o = Floats(m);
    f32 step[16];
    Rotation(o, z, 2);
    Rotation(step, y, 1);
    Product(step, o, o);
    Rotation(step, x, 0);
    Product(step, o, o);
}

void func_80056A90(u32 m, f32 x, f32 y, f32 z) { IdentityWith(Floats(m), kTranslation, x, y, z); }

void func_80056ADC(u32 source, u32 destination, f32 dx, f32 dy, f32 dz) {
    f32* o = Floats(destination);
    if (source != destination) std::memcpy(o, Floats(source), 16 * sizeof(f32));
    o[12] += dx;
    o[13] += dy;
    o[14] += dz;
}

void func_80056E5C(u32 m, f32 sx, f32 sy, f32 sz) { IdentityWith(Floats(m), kDiagonal, sx, sy, sz); }

void func_80056EA8(u32 a, u32 b, u32 out) { Product(Floats(a), Floats(b), Floats(out)); }

void func_800576FC(u32 m, u32 point, u32 out) { Put(out, Transformed(Floats(m), Load(point))); }

void func_800577A8(u32 m, u32 point, u32 out) {
    const f32* o = Floats(m);
    const Vec p = Load(point);
    const f32 w = p.x * o[3] + p.y * o[7] + p.z * o[11] + o[15];
    if (Zp2FloatToS32(w) == 0) {
        Put(out, {0.0f, 0.0f, -100.0f});
        return;
    }
    const Vec t = Transformed(o, p);
    Put(out, {t.x / w, t.y / w, t.z / w});
}

void func_80058138(u32 m, u32 axis, f32 radians) {
    func_80056788(axis, axis + 4, axis + 8);
    const Vec a = Load(axis);
    const f32 x = a.x, y = a.y, z = a.z;
    const f32 s = func_8007B5A8(radians), c = func_80079DB8(radians), t = 1.0f - c;
    f32* o = Floats(m);
    o[0] = (1.0f - x * x) * c + x * x;
    o[1] = z * s + x * y * t;
    o[2] = z * x * t - y * s;
    o[3] = 0.0f;
    o[4] = x * y * t - z * s;
    o[5] = (1.0f - y * y) * c + y * y;
    o[6] = x * s + y * z * t;
    o[7] = 0.0f;
    o[8] = y * s + z * x * t;
    o[9] = y * z * t - x * s;
    o[10] = (1.0f - z * z) * c + z * z;
    o[11] = 0.0f;
    o[12] = o[13] = o[14] = 0.0f;
    o[15] = 1.0f;
}

void func_80058294(u32 m, f32 dx, f32 dy, f32 dz, f32 ux, f32 uy, f32 uz) {
    Vec f = Negated({dx, dy, dz});
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f) f.z = 1.0f;
    Vec v = Negated({ux, uy, uz});
    if (ux == 0.0f && uy == 0.0f && uz == 0.0f) v.y = 1.0f;
    const Vec r = Unit(CrossOrX(f, v));
    const Vec w = Unit(Cross(f, r));
    f = Unit(f);
    f32* o = Floats(m);
    const Vec rows[3] = {r, w, f};
    for (int i = 0; i < 3; ++i) {
        o[4 * i] = rows[i].x;
        o[4 * i + 1] = rows[i].y;
        o[4 * i + 2] = rows[i].z;
        o[4 * i + 3] = 0.0f;
    }
    o[12] = o[13] = o[14] = 0.0f;
    o[15] = 1.0f;
}

void func_80058584(u32 m, u32 a, u32 b) {
    const Vec na = Negated(Load(a));
    const Vec x0 = Cross(na, Negated(Load(b)));
    const Vec y = Unit(Cross(na, x0));
    const Vec x = Unit(x0), z = Unit(na);
    f32* o = Floats(m);
    Identity(o);
    const Vec cols[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        o[c] = cols[c].x;
        o[4 + c] = cols[c].y;
        o[8 + c] = cols[c].z;
    }
}

void func_80057A94(u32 fixed, u32 destination) {
    // The console routine takes its arguments the other way round.
    func_8007A910(GamePtr<f32[4]>(destination), GamePtr<const void>(fixed));
}

s32 func_80058940(s32 n) {
    const u16 a = D_80091F7C, b = D_80091F7E;
    const u16 x = u16((a ^ b) + 7);
    const u16 y = u16(u16(b - 0x5347) ^ 0x7C9F);
    D_80091F7C = u16(x << 1 | x >> 15);
    D_80091F7E = u16(y >> 1 | y << 15);
    return (D_80091F7C & 0x7FFF) % s16(n);
}

s32 func_800589DC(s32 a, s32 b, s32 t) {
    // 32-bit wrap-around as on the console, then an arithmetic shift.
    return s32(u32(a) * (4096u - u32(t)) + u32(b) * u32(t)) >> 12;
}

f32 func_80058A00(f32 a, f32 b, f32 t) { return (a * (4096.0f - t) + b * t) * 0.000244140625f; }

}  // extern "C"

ZP2_CONVERSION void func_80056B80(u32 fixed, f32 x, f32 y, f32 z) {
    zp2_mtx_tag(GamePtr<void>(fixed), ZP2_CALL_SITE);
    f32 mf[16];
    IdentityWith(mf, kTranslation, x, y, z);
    StoreFixed(mf, fixed);
}

ZP2_CONVERSION void func_80057884(u32 source, u32 fixed) {
    zp2_mtx_tag(GamePtr<void>(fixed), ZP2_CALL_SITE);
    StoreFixed(Floats(source), fixed);
}

ZP2_CONVERSION void func_80056C2C(u32 source, u32 fixed, f32 dx, f32 dy, f32 dz) {
    zp2_mtx_tag_src(GamePtr<void>(fixed), ZP2_CALL_SITE, Floats(source));
    f32 mf[16];
    std::memcpy(mf, Floats(source), sizeof mf);
    mf[12] += dx;
    mf[13] += dy;
    mf[14] += dz;
    StoreFixed(mf, fixed);
}
