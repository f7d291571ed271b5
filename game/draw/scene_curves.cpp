// The scene player's geometry: cubic Bezier curves by de Casteljau, smooth
// segments through a run of points, and the vector helpers its orientation
// uses. Single precision throughout, as the console computed it.
#include "game/draw/draw.h"

namespace {

void Sub(const f32* a, const f32* b, f32* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

// Direction of a - b, or zero when the two points coincide.
void UnitFrom(const f32* a, const f32* b, f32* out) {
    Sub(a, b, out);
    const f32 length = func_8009EF78(out);
    for (int i = 0; i < 3; ++i) out[i] = length > 0.0f ? out[i] / length : 0.0f;
}

// The control point `sign` x tension x |next - cur| along the blend of the
// two unit directions, from `from`.
void ControlPoint(const f32* from, const f32* in, const f32* out, f32 weight, f32 tension, f32 span, f32 sign,
                  f32* result) {
    f32 d[3];
    for (int i = 0; i < 3; ++i) d[i] = (1.0f - weight) * in[i] + weight * out[i];
    const f32 length = func_8009EF78(d);
    const f32 k = length > 0.0f ? sign * tension * span / length : 0.0f;
    for (int i = 0; i < 3; ++i) result[i] = from[i] + d[i] * k;
}

}  // namespace

extern "C" {

f32 func_8009F07C(f32 t, const f32* v) {
    const f32 u = 1.0f - t;
    const f32 a = u * v[0] + t * v[3];
    const f32 b = u * v[3] + t * v[6];
    const f32 c = u * v[6] + t * v[9];
    const f32 d = u * a + t * b;
    const f32 e = u * b + t * c;
    return u * d + t * e;
}

void func_8009F11C(f32 t, const f32* points, f32* out) {
    for (int i = 0; i < 3; ++i) out[i] = func_8009F07C(t, points + i);
}

void func_8009F184(const f32* points, s32 n, f32* out) {
    // The console divided by n - 1; a single sample is the curve's start.
    if (n == 1) {
        func_8009F11C(0.0f, points, out);
        return;
    }
    for (s32 i = 0; i < n; ++i) func_8009F11C(f32(i) / f32(n - 1), points, out + 3 * i);
}

void func_8009F20C(const f32* prev, const f32* cur, const f32* next, f32 weight, f32 tension, f32* out) {
    if (prev == nullptr) {
        for (int i = 0; i < 3; ++i) out[i] = cur[i];
        return;
    }
    f32 in[3], ahead[3], span[3];
    UnitFrom(cur, prev, in);
    UnitFrom(next, cur, ahead);
    Sub(next, cur, span);
    ControlPoint(cur, in, ahead, weight, tension, func_8009EF78(span), 1.0f, out);
}

void func_8009F3DC(const f32* cur, const f32* next, const f32* after, f32 weight, f32 tension, f32* out) {
    if (after == nullptr) {
        for (int i = 0; i < 3; ++i) out[i] = next[i];
        return;
    }
    f32 in[3], ahead[3], span[3];
    UnitFrom(next, cur, in);
    UnitFrom(after, next, ahead);
    Sub(next, cur, span);
    ControlPoint(next, in, ahead, weight, tension, func_8009EF78(span), -1.0f, out);
}

void func_8009F4B4(const f32* prev, const f32* cur, const f32* next, const f32* after, f32 weight, f32 tension,
                   s32 n, f32* out) {
    f32 points[12];
    for (int i = 0; i < 3; ++i) points[i] = cur[i];
    func_8009F20C(prev, cur, next, weight, tension, points + 3);
    func_8009F3DC(cur, next, after, weight, tension, points + 6);
    for (int i = 0; i < 3; ++i) points[9 + i] = next[i];
    func_8009F184(points, n, out);
}

f32 func_8009EF78(const f32* v) { return __builtin_sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void func_8009EFA0(f32* v) {
    const f32 length = func_8009EF78(v);
    if (!(length > 0.001f)) {
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = 1.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void func_8009F020(const f32* a, const f32* b, f32* x, f32* y, f32* z) {
    const f32 rx = a[1] * b[2] - a[2] * b[1];
    const f32 ry = a[2] * b[0] - a[0] * b[2];
    const f32 rz = a[0] * b[1] - a[1] * b[0];
    *x = rx;
    *y = ry;
    *z = rz;
}

s32 func_8009DB60(f32* out, const f32* reference, const f32* direction) {
    f32 r[3];
    func_8009F020(reference, direction, &r[0], &r[1], &r[2]);
    if (r[0] * r[0] + r[1] * r[1] + r[2] * r[2] < 0.001f) return 0;
    f32 up[3];
    func_8009F020(direction, r, &up[0], &up[1], &up[2]);
    func_8009EFA0(up);
    for (int i = 0; i < 3; ++i) out[i] = up[i];
    return 1;
}

s32 func_8009DC4C() { return 0; }

}  // extern "C"
