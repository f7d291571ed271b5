// The view background: the sky band wrapped round the horizon or a plain
// fill of the view colour, and the second sky layer of cloud quads above the
// camera.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/track/track.h"
#include "port/interp/interp.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// Looks up each track's sky textures once, then writes the display-list commands that draw them
// for a view. func_800A9AE8 fills the tables D_8018D7E0 and D_8018D7F0, and the draw functions
// take their textures from there, so it has to run first. func_800AAEFC then draws a textured quad
// or a fill and notes which in D_8018D820. func_800AAFD0 reads that note to pick its height and
// blending, so within a view the background must come before the layers.
struct Vtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 r, g, b, a;
};
// The vertex commands step through this data 16 bytes at a time, and func_800AAFD0 moves on 256
// bytes for each batch of 16.
static_assert(sizeof(Vtx) == 16);

// Resource ids per track: bands 0 to 3, then layers 0 and 1; 0 none, 1 the
// table's first band or layer again.
constexpr u32 kSame = 1;
constexpr u32 kTextures[13][6] = {
    {0x20001, 0x20002, 0x20003, 0, 0x20005, 0},
    {0x30001, 0, 0, 0, 0x30005, 0},
    {0x40001, kSame, 0, 0, 0x40005, kSame},
    {0x50001, 0x50002, 0, 0, 0x50005, 0},
    {0x60001, 0, 0, 0, 0x60005, 0},
    {0x70001, 0, 0, 0, 0x70005, 0},
    {0x80001, 0, 0x80003, 0, 0x80005, 0},
    {0x90001, 0, 0, 0, 0x90005, kSame},
    {0, 0xA0002, 0, 0, 0xA0005, 0xA0006},
    {0xB0001, 0xB0002, 0xB0003, 0, 0xB0005, 0},
    {0xC0001, kSame, 0, 0, 0xC0005, kSame},
    {0xD0001, 0, 0, 0, 0xD0005, 0},
    {0xE0001, 0xE0002, 0xE0003, 0xE0004, 0xE0005, 0xE0006},
};
// Used when the flag is set or the track number lies outside the tables; same column order as
// kTextures.
constexpr u32 kCommon[6] = {0x10009, 0x1000A, 0x1000B, 0x1000C, 0x1000D, 0x1000E};

// Id 0 stays 0, which the draw functions take as no texture.
u32 Load(u32 id) { return id != 0 ? func_800ABD7C(id) : 0; }

struct V3 {
    f32 x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged instead of being divided by zero.
V3 Unit(V3 a) {
    const f32 l = std::sqrt(Dot(a, a));
    return l > 0.0f ? V3{a.x / l, a.y / l, a.z / l} : a;
}
// a with its part along the unit vector h removed, normalised.
V3 Across(V3 a, V3 h) {
    // The projection is only right if h has unit length.
    const f32 d = Dot(a, h);
    return Unit({a.x - h.x * d, a.y - h.y * d, a.z - h.z * d});
}
V3 Load3(const f32* p) { return {p[0], p[1], p[2]}; }

// Texture coordinates count 1/32 texel, so 20.0 becomes 640. The clamp keeps large values from
// wrapping round in 16 bits.
s16 Coord(f32 v) { return s16(std::clamp(s32(v * 32.0f), -32767, 32767)); }

// Fades an alpha as the field of view nears a half turn, then by whiteness.
s32 Faded(s32 alpha, s32 whiteness, f32 fov) {
    // With alpha 255 and a field of view of 212, off is 32 and alpha drops to 127; whiteness 51
    // then takes 25 more and leaves 102. At exactly 180 the result is 0.
    const f32 off = std::fabs(fov - 180.0f);
    if (off < 64.0f) alpha = s32(f32(alpha) * off / 64.0f);
    return alpha - alpha * whiteness / 255;
}

// Channels are masked, not clamped: 256 would turn into 0.
u32 Rgba(s32 r, s32 g, s32 b, s32 a) { return u32(r & 0xFF) << 24 | u32(g & 0xFF) << 16 | u32(b & 0xFF) << 8 | u32(a & 0xFF); }

// The list must hold an even number of words, since each step reads a pair.
void Emit(std::initializer_list<u32> words) {
    for (auto w = words.begin(); w != words.end(); w += 2) EmitCommand(w[0], w[1]);
}

}  // namespace

extern "C" {

// Horner's scheme with the highest power first; it reads n + 1 coefficients.
f64 func_800ABF10(u32 c, s32 n, f64 z) {
    const f64* k = GamePtr<f64>(c);
    f64 v = k[0];
    for (s32 i = 1; i <= n; ++i) v = v * z + k[i];
    return v;
}

// As func_800ABF10, but the highest power has an implied coefficient of 1, so degree n needs only
// n coefficients.
f64 func_800ABF38(u32 c, s32 n, f64 z) {
    const f64* k = GamePtr<f64>(c);
    f64 v = z + k[0];
    for (s32 i = 1; i < n; ++i) v = v * z + k[i];
    return v;
}

// Arctangent by range reduction: large and middling values are swapped for a smaller z, and offset
// adds back the angle this takes away. A ratio of two polynomials in z squared supplies the
// correction. The work is done on the absolute value and the sign is put back at the end.
f64 func_800ABF68(f64 v) {
    const f64 a = std::fabs(v);
    f64 z, offset;
    if (a > D_800B3A10) {
        z = -1.0 / a;
        offset = D_800B39C0;
    } else if (a > D_800B3A18) {
        z = (a - 1.0) / (a + 1.0);
        offset = D_800B39C8;
    } else {
        z = a;
        offset = 0.0;
    }
    const f64 g = z * z;
    const f64 r = offset + z + z * g * func_800ABF10(GameWord(D_800B39D0), 3, g) / func_800ABF38(GameWord(D_800B39F0), 4, g);
    return v < 0.0 ? -r : r;
}

f64 func_800AC088(f64 y, f64 x) {
    // The tests truncate, so anything between -1 and 1 counts as zero and y / x never divides by
    // zero. The caller scales its unit vector by 65536 so that small components still survive.
    if (s32(x) == 0) return y < 0.0 ? D_800B39B8 : 0.0;
    if (s32(y) == 0) return x < 0.0 ? D_800B39C0 : 3.0 * D_800B39C0;
    f64 c = 0.0;
    if (x < 0.0 && y < 0.0)
        c = -D_800B39B8;
    else if (x < 0.0)
        c = D_800B39B8;
    return func_800ABF68(y / x) + c + 3.0 * D_800B39C0;
}

void func_800A9AE8(s32 flag) {
    for (int i = 0; i < 4; ++i) {
        D_8018D7E0[i] = D_8018D7F0[i] = 0;
        D_8018D810[i] = 0.0f;
        D_8018D800[i] = 2;
    }
    const s32 track = D_80091E68;
    // These tracks have one layer and no band, so func_800AAEFC falls back to the fill. Track 15
    // loads 0xF0005 + 0x20000 = 0x110005.
    if (flag == 0 && track >= 13 && track <= 18) {
        D_8018D7F0[0] = Load(0xF0005 + 0x10000u * u32(track - 13));
        return;
    }
    const u32* ids = flag == 0 && track >= 0 && track < 13 ? kTextures[track] : kCommon;
    // Entry 0 is resolved first, so a later kSame can copy its finished handle without a second
    // load.
    for (int i = 0; i < 4; ++i) D_8018D7E0[i] = ids[i] == kSame ? D_8018D7E0[0] : Load(ids[i]);
    for (int i = 0; i < 2; ++i) D_8018D7F0[i] = ids[4 + i] == kSame ? D_8018D7F0[0] : Load(ids[4 + i]);
}

void func_800A9EE8(u32 viewport, s32 red, s32 green, s32 blue, s32 flag) {
    if (flag == 0) return;
    const ViewportRecord& p = *GamePtr<ViewportRecord>(viewport);
    const f32 sx = D_80178694, sy = D_8017869C;
    // Only the D_8017C9E8 viewport has an image as wide as itself; the others are parts of a
    // 320-wide image.
    const s32 width = viewport == GameWord(&D_8017C9E8) ? p.width : 320;
    const u32 w = u32(s32(f32(width) * sx));
    // Packs 5 bits each of red, green and blue plus a set last bit: 255, 128, 0 gives 0xFC01. The
    // fill colour holds two pixels, hence the doubling further down.
    const u32 c16 = u32(red >> 3) << 11 | u32(green >> 3) << 6 | u32(blue >> 3) << 1 | 1;
    const u32 ulx = u32(s32(f32(p.x) * sx)), uly = u32(s32(f32(p.y) * sy));
    // The far corner is inclusive, hence the -1: x 0 and width 320 at scale 1 end at 319.
    const u32 lrx = u32(s32(f32(p.x + p.width) * sx - 1.0f)), lry = u32(s32(f32(p.y + p.height) * sy - 1.0f));
    const u32 rect0 = 0xF6000000u | (lrx & 0x3FF) << 14 | (lry & 0x3FF) << 2;
    const u32 rect1 = (ulx & 0x3FF) << 14 | (uly & 0x3FF) << 2;
    // The same rectangle is filled twice, first in image D_8017C930 and then, with the view
    // colour, in D_80170870. This order leaves D_80170870 selected for the drawing that follows.
    Emit({0xE7000000, 0, 0xE200001C, 0, 0xE3000A01, 0x00300000, 0xFF100000 | (w - 1), D_8017C930,
          0xF7000000, 0xFFFCFFFC, rect0, rect1, 0xE7000000, 0, 0xFF100000 | (w - 1), D_80170870,
          0xF7000000, c16 << 16 | c16, rect0, rect1, 0xE7000000, 0});
}

void func_800AA3C8(u32 texture, s32 alpha, u32 viewport, u32 view, s32 red, s32 green, s32 blue, s32 whiteness,
                   s32 flag, f32 fov) {
    (void)viewport;
    const u32 at = EmitData(4 * sizeof(Vtx));
    if (at == 0) return;
    Vtx* v = GamePtr<Vtx>(at);
    const ViewRecord& r = *GamePtr<ViewRecord>(view);
    const s16 xs[4] = {0, 320, 320, 0}, ys[4] = {0, 0, 240, 240};
    for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};

    const V3 f = Unit(Sub(Load3(r.lookAt), Load3(r.pos)));
    // Close to straight down the heading is ill-defined, so every corner takes row 32; the tile
    // clamps vertically and shows its last row. Close to straight up the coordinates stay 0, the
    // first row.
    if (f.y < -0.9f) {
        for (int i = 0; i < 4; ++i) v[i].t = 1024;
    } else if (f.y <= 0.9f) {
        // The tile repeats every 64 texels across, so wrapping the heading changes nothing on
        // screen and keeps it clear of Coord's clamp: 70 becomes 6, -10 becomes 54.
        f32 h = f32(func_800AC088(65536.0 * f64(f.z), 65536.0 * f64(f.x)) * 40.7436637878418);
        while (h < 0.0f) h += 64.0f;
        while (h > 64.0f) h -= 64.0f;
        const f32 pitch = 20.0f - 32.0f * f.y;
        V3 u = Unit(Load3(r.up));
        V3 s = Cross(f, u);
        const V3 flat = Unit({f.x, 0.0f, f.z});
        // Taking out the part along the flat heading leaves only the camera's roll in the y
        // components of u and s.
        u = Across(u, flat);
        s = Across(s, flat);
        // Past a half turn q goes negative and the picture flips both ways: 240 gives -2.
        const f32 q = (fov > 180.0f ? fov - 360.0f : fov) / 60.0f;
        // For a level camera s.y is 0 and u.y is 1, so at a field of view of 60 both a and b are
        // 1. The corners are then h - 32 and h + 32 across, and rows 4 and 36 down around pitch
        // 20.
        const f32 a = q * (s.y + u.y), b = q * (u.y - s.y);
        const f32 st[4][2] = {{h - 32.0f * a, pitch - 16.0f * b},
                              {h + 32.0f * b, pitch - 16.0f * a},
                              {h + 32.0f * a, pitch + 16.0f * b},
                              {h - 32.0f * b, pitch + 16.0f * a}};
        for (int i = 0; i < 4; ++i) {
            v[i].s = Coord(st[i][0]);
            v[i].t = Coord(st[i][1]);
        }
    }
    const s32 shown = Faded(alpha, whiteness, fov);

    const f32 wide = zp2_wide_factor();
    if (wide > 1.001f) {
        // A factor of 1.5 gives 81, so the quad runs from -81 to 401; the added 1 covers the
        // fraction lost in truncation.
        const s32 in = s32((wide - 1.0f) * 160.0f + 1.0f);
        for (int i = 0; i < 4; ++i) v[i].x = s16(xs[i] == 0 ? -in : 320 + in);
        // Each edge's texture runs on past the old corners at the same rate.
        for (const auto& [l, rr] : {std::pair{0, 1}, std::pair{3, 2}}) {
            // Both steps are taken before either corner changes. A span of 2048 widened by 81
            // grows by 2048 * 81 / 320 = 518 at each end.
            const s32 ds = (v[rr].s - v[l].s) * in / 320, dt = (v[rr].t - v[l].t) * in / 320;
            v[l].s = s16(v[l].s - ds);
            v[rr].s = s16(v[rr].s + ds);
            v[l].t = s16(v[l].t - dt);
            v[rr].t = s16(v[rr].t + dt);
        }
    }
    zp2_vtx_tag(v, 4, 0x800AA3C8);

    // This loads a projection matrix and does not restore the former one. func_800AAFD0 loads only
    // a modelview matrix and so draws with whatever projection is current by then.
    Emit({0xE7000000, 0, 0xDA380006, GameWord(D_80182078), 0xDA380003, GameWord(D_80181EB0), 0xD9C0F9FA, 0,
          0xD9FFFFFF, 5});
    // With the flag set the quad also writes the farthest depth, 0xFFFF, as it draws, which serves
    // where the fill's depth rectangle would. Otherwise D_800B3228 decides whether the quad is
    // tested against existing depth.
    if (flag != 0)
        Emit({0xE200001C, 0x0F0A2220, 0xEE000000, 0xFFFF0000});
    else if (D_800B3228 != 0)
        Emit({0xE200001C, 0x00552210, 0xEE000000, 0xFFF00000});
    else
        Emit({0xE200001C, 0x0F0A4000});
    Emit({0xE3000A01, 0, 0xFC157E2A, 0x33FDFCFE, 0xE2001D00, 4, 0xFA000000, Rgba(red, green, blue, shown),
          0xF9000000, 0, 0xE3001001, 0, 0xE3001402, 0x00000C00, 0xE3001201, 0x00002000, 0xE3000C00, 0x00080000,
          0xD7000002, 0xFFFFFFFF, 0xFD100000, texture, 0xF5100000, 0x07094060, 0xE6000000, 0, 0xF3000000,
          0x077FF080, 0xE7000000, 0, 0xF5102000, 0x00094060, 0xF2000000, 0x000FC07C, 0x01004008, at,
          0x06000204, 0x00000406, 0xE7000000, 0, 0xD9FFFFFF, 0x00200400, 0xD7000002, 0x80008000, 0xE2001D00, 0});
}

void func_800AAEFC(s32 band, s32 alpha, u32 viewport, u32 view, s32 red, s32 green, s32 blue, s32 whiteness,
                   s32 flag, f32 fov) {
    // A negative alpha asks for full opacity.
    if (alpha < 0) alpha = 255;
    // Scene views pass numbers of their own; past the table there is no band.
    const s32 i = std::max(band, 0);
    const u32 texture = i < 4 ? D_8018D7E0[i] : 0;
    // Alpha 0 also ends in the fill, which itself draws nothing when flag is 0.
    if (alpha != 0 && D_80173C28 <= 2 && texture != 0 && !(D_80092B88 & 0x4)) {
        func_800AA3C8(texture, alpha, viewport, view, red, green, blue, whiteness, flag, fov);
        D_8018D820 = 1;
    } else {
        func_800A9EE8(viewport, red, green, blue, flag);
        D_8018D820 = 0;
    }
}

void func_800AAFD0(s32 layer, s32 alpha, u32 view, s32 red, s32 green, s32 blue, s32 whiteness, s32 flag, f32 fov) {
    if (alpha < 0) alpha = 255;
    const s32 l = std::max(layer, 0);
    if (alpha == 0 || l > 3 || D_8018D7F0[l] == 0) return;
    const u32 texture = D_8018D7F0[l];
    const s32 shown = Faded(alpha, whiteness, fov);
    const u32 at = EmitData(64 * sizeof(Vtx));
    if (at == 0) return;
    Vtx* v = GamePtr<Vtx>(at);
    const s16 y = D_8018D820 != 0 ? 512 : 256;
    auto fade = [](s32 x, s32 z) {
        // The grid's corners give m of 0, 1024 or 2048, so alpha is 255 inside and 0 on the rim.
        // Without the test, 2048 would give -1, which is 255 as a byte.
        const s32 m = std::max(std::abs(x), std::abs(z));
        return u8(m > 2043 ? 0 : std::min(511 - (m >> 2), 255));
    };
    for (int i = 0; i < 4; ++i) {
        // Each quad starts at the coordinate where its neighbour ends, so the texture runs on
        // without a seam.
        const s32 x0 = -2048 + 1024 * i, x1 = x0 + 1024, s0 = 4096 * i, s1 = s0 + 4096;
        for (int j = 0; j < 4; ++j) {
            const s32 z0 = -2048 + 1024 * j, z1 = z0 + 1024, t0 = 4096 * j, t1 = t0 + 4096;
            const s32 corner[4][4] = {{x0, z0, s0, t0}, {x0, z1, s0, t1}, {x1, z1, s1, t1}, {x1, z0, s1, t0}};
            for (int k = 0; k < 4; ++k) {
                const s32* c = corner[k];
                v[16 * i + 4 * j + k] = {s16(c[0]), y, s16(c[1]), 0, s16(c[2]), s16(c[3]), 0xFF, 0xFF, 0xFF,
                                         fade(c[0], c[1])};
            }
        }
    }
    Emit({0xE7000000, 0, 0xE3000A01, 0x00100000, 0xD9C0F9FA, 0, 0xD9FFFFFF, 0x00200005, 0xDB040004, 1, 0xDB04000C, 1,
          0xDB040014, 0xFFFF, 0xDB04001C, 0xFFFF, 0xE3001001, 0, 0xE3001402, 0x00000C00, 0xE3001201, 0x00002000,
          0xE3000C00, 0x00080000, 0xD7000002, 0x80008000, 0xE3001801, 0x00000080, 0xF9000000, 0, 0xFA000000,
          Rgba(red, green, blue, shown), 0xDA380003, GameWord(D_80181EB0), 0xE2001D00, 4, 0xEE000000, 0xFFF00000});
    const bool depthTested = flag == 0 && D_800B3228 != 0;
    if (D_8018D820 != 0)
        Emit({0xE200001C, depthTested ? 0x0C184A50u : 0x0C184240u, 0xFC1147FF, 0xFFFFFE38});
    else
        Emit({0xE200001C, depthTested ? 0x0C192210u : 0x0F0A4000u, 0xFC114607, 0xF3FFFEFE});
    // The texture holds two images, the second 2048 bytes after the first; each gets a tile of its
    // own.
    Emit({0xFD100000, texture, 0xF5100000, 0x07014C53, 0xE6000000, 0, 0xF3000000, 0x073FF100, 0xE7000000, 0,
          0xF5101000, 0x00014C53, 0xF2000000, 0x0007C07C, 0xFD100000, texture + 2048, 0xF5100100, 0x07014451,
          0xE6000000, 0, 0xF3000000, 0x073FF100, 0xE7000000, 0, 0xF5101100, 0x01014451, 0xF2000000, 0x0107C07C});
    const ViewRecord& r = *GamePtr<ViewRecord>(view);
    s32 s = s32(-r.pos[0] * D_8018D810[l]);
    // The test keeps a zero divisor out; func_800A9AE8 starts it at 2, one step for every two
    // counts.
    if (D_8018D800[l] > 0) s += s32(D_80091E74) / D_8018D800[l];
    const s32 t = s32(-r.pos[2] * D_8018D810[l]);
    // Only tile 1 is moved, so the second image slides over the first. Seven bits of quarter
    // texels make 32 texels, the tile's width, so the wrap does not show: -5 becomes 123.
    EmitCommand(0xF2000000u | u32(s & 0x7F) << 12 | u32(t & 0x7F), 0x01000000);
    // The vertex buffer cannot hold all 64 vertices, so each strip of 16 is loaded and drawn by
    // itself.
    for (int i = 0; i < 4; ++i)
        Emit({0x01010020, at + 256u * u32(i), 0x06000204, 0x00000406, 0x06080A0C, 0x00080C0E, 0x06101214, 0x00101416,
              0x06181A1C, 0x00181C1E});
    // Clip ratios and modes are set to fixed values, not to those found on entry.
    Emit({0xE7000000, 0, 0xDB040004, 6, 0xDB04000C, 6, 0xDB040014, 0xFFFA, 0xDB04001C, 0xFFFA, 0xE2001D00, 0,
          0xE3001801, 0x00000040, 0xD9FFFFFF, 0x00000400});
}

}  // extern "C"
