// Lens flares for the track's lamps and the sun: each glow is projected into
// every view, fades in while it is seen and out when it leaves the view or
// the finished frame's depth covers it; the view draw lays a chain of flare
// quads through the view's centre, and a sun also draws its disc.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/texrect.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr s32 kRowLength = 32;
constexpr s32 kMaxGlows = 32;
constexpr s32 kGlowViews = 4;
constexpr u32 kFlareTexture = 0x10000, kSunTexture = 0x10001;
// At 4 bits a texel the four flare images of 16 x 8, 32 x 20, 16 x 17 and 32 x 25 take 64, 320,
// 136 and 400 bytes. The palette follows them at 920, so it moves if an image changes size.
constexpr u32 kFlarePalette = 920;
constexpr s32 kDepthWidth = 320, kDepthHeight = 240;
constexpr f32 kLampDepthScale = 259521.578125f, kSunDepth = 261120.0f;
constexpr u32 kPipeSync = 0xE7000000;

// func_800A87EC casts GlowPool::object to a GameObject, so the two must be the same size. A glow
// is also an object, so its pos and flags must sit at GameObject's offsets.
static_assert(sizeof(GameObject) == sizeof(GlowPool::object));
static_assert(offsetof(LightGlow, pos) == offsetof(GameObject, pos));
static_assert(offsetof(LightGlow, flags) == offsetof(GameObject, flags));

template <typename F>
u32 CodeWord(F* f) {
    return GameWord(reinterpret_cast<const void*>(f));
}

LightGlow& Glow(u32 w) { return *GamePtr<LightGlow>(w); }

// Each glow has four view records, so the count is held to 0..4 before it bounds a loop over them:
// 6 gives 4 and -1 gives 0.
s32 Views() {
    const s32 n = D_8017C950;
    return n < 0 ? 0 : n > kGlowViews ? kGlowViews : n;
}

s32 Glows() {
    const s32 n = D_8018D748;
    return n < 0 ? 0 : n > kMaxGlows ? kMaxGlows : n;
}

struct V3 {
    f32 x, y, z;
};
f32 Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Matrices and points the maths library works on, in game memory (the logic
// thread's alone).
f32 sView[16], sDisc[16];
// Project overwrites both on each call, and the sun's path reuses sIn for its up vector, so a
// result has to be copied out before the next call.
f32 sIn[3], sOut[3];
s32 sSetUp;  // the flare pass's set-up written

// Uses sView as it stands: func_800A6F58 must fill it from the current view's matrix first, or the
// point is placed by the matrix of an earlier view.
V3 Project(V3 p) {
    sIn[0] = p.x;
    sIn[1] = p.y;
    sIn[2] = p.z;
    func_800577A8(GameWord(sView), GameWord(sIn), GameWord(sOut));
    return {sOut[0], sOut[1], sOut[2]};
}

// Projects a camera-relative point into the record; false (the record left
// invisible) when it falls outside the view.
bool Place(LightGlow::View& r, V3 d) {
    const V3 s = Project(d);
    if (std::fabs(s.x) > 1.1f || std::fabs(s.y) > 1.1f || s.z < -0.5f) return false;
    r.visible = 1;
    r.x = s.x;
    r.y = s.y;
    r.depth = s.z;
    return true;
}

// The sun image is fetched only when a sun is asked for. While D_800B2A24 is set both handles keep
// their old values.
void LoadTextures(s32 sun) {
    if (D_800B2A24 != 0) return;
    D_8018D740 = func_800ABD7C(kFlareTexture);
    if (sun != 0) D_8018D744 = func_800ABD7C(kSunTexture);
}

// The per-view record a view's draw writes: by its racer's player number. A
// glow keeps four; a racer numbered above 3 has none (its writes would land
// on the sun direction and colour).
LightGlow::View* RecordFor(const ViewRecord& v, LightGlow& g) {
    // A view without a racer uses record 0.
    s32 p = 0;
    if (v.racer != 0) p = GamePtr<const RacerState>(v.racer)->player;
    if (p < 0 || p >= kGlowViews) return nullptr;
    return &g.views[p];
}

// Relies on func_800A6F58 having just filled r.discUp and r.discScale. x already has the
// wide-screen correction, y needs none.
void SunDisc(const ViewRecord& v, const LightGlow& g, const LightGlow::View& r, f32 x, f32 y, s32 parity) {
    func_80058294(GameWord(sDisc), 0.0f, 0.0f, -1.0f, r.discUp[0], r.discUp[1], r.discUp[2]);
    const f32 s = g.kind == 3 ? r.discScale * 0.75f : r.discScale;
    // Only the first twelve elements are scaled. The position goes into 12 to 14 afterwards, so
    // the disc's size does not shift its place on screen.
    for (int i = 0; i < 12; ++i) sDisc[i] *= s;
    sDisc[12] = x;
    sDisc[13] = y;
    sDisc[14] = 0.0f;
    const u32 slot = EmitMatrixSlots(1);
    // With no matrix slot the disc is dropped before its first command, so the list never holds a
    // half-made draw.
    if (slot == 0) return;
    func_80057884(GameWord(sDisc), slot);
    // Kind 1 uses the first image; the other sun kinds use the one 2048 bytes further on.
    const u32 image = g.kind == 1 ? D_8018D744 : D_8018D744 + 2048;
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0);
    EmitCommand(0xD9E0F9FF, 0);
    EmitCommand(0xD9FFFFFF, 0x00200005);
    EmitCommand(0xD7000002, 0x40004000);
    EmitCommand(0xE3001001, 0);
    EmitCommand(0xE200001C, 0x00504A50);
    EmitCommand(0xFA000000, u32(g.colour[0]) << 24 | u32(g.colour[1]) << 16 | u32(g.colour[2]) << 8 | 0xFF);
    EmitCommand(0xFB000000, 0xFFFFFFFF);
    EmitCommand(0xE2001D00, 4);
    EmitCommand(0xEE000000, 0x7FF00000);
    if (g.kind == 1) {
        EmitCommand(0xFC5096A1, 0x332DFEFF);
    } else {
        EmitCommand(0xFCFF97FF, 0xFF2DFEFF);
    }
    EmitCommand(0xFD900000, image);
    EmitCommand(0xF5900000, 0x07080200);
    EmitCommand(0xE6000000, 0);
    EmitCommand(0xF3000000, 0x073FF200);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xF5800800, 0x00080200);
    EmitCommand(0xF2000000, 0x000FC0FC);
    EmitCommand(0xDA380007, GameWord(D_80182078));
    EmitCommand(0xDA380003, slot);
    EmitCommand(0x01004008, GameWord(D_800B3450));
    EmitCommand(0x06000204, 0x00000406);
    EmitCommand(kPipeSync, 0);
    // The same command was given D_80182078 for the disc. Repeating it with the view's own matrix
    // is needed for whatever the view draws next.
    EmitCommand(0xDA380007, GameWord(v.viewMatrix[parity & 1]));
    EmitCommand(0xE2001D00, 0);
    EmitCommand(0xE3001001, 0x00008000);
    EmitCommand(0xD9FFFFFF, 0x00010000);
    EmitCommand(0xD7000002, 0x40004000);
}

// The flare pass's common set-up, before the first glow it draws.
void FlareSetup() {
    const u32 palette = D_8018D740 + kFlarePalette;
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0);
    EmitCommand(0xE3001001, 0x00008000);
    EmitCommand(0xE3000C00, 0);
    EmitCommand(0xFD100000, palette);
    EmitCommand(0xE8000000, 0);
    EmitCommand(0xF5000100, 0x07000000);
    EmitCommand(0xE6000000, 0);
    EmitCommand(0xF0000000, 0x0703C000);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE200001C, 0x00504340);
    EmitCommand(0xFC119623, 0xFF2FFFFF);
    EmitCommand(0xD9E0F9FF, 0);
    EmitCommand(0xD9FFFFFF, 0x00200005);
    EmitCommand(0xD7000002, 0x40004000);
}

// One screen corner in quarter pixels of the real screen.
s32 Quarters(f32 at, f32 scale) { return Zp2FloatToS32(at * 4.0f * scale); }

// A falloff a ramp gives a radius: 255 - k r, none past 255.
f32 Falloff(f32 k, f32 r) { return k * r <= 255.0f ? 255.0f - k * r : 0.0f; }

// The three factors multiply, so any one at zero puts the flare out. With alpha 255, falloff 191
// and fade 1 the result is 255 * 191 / 256, about 190.
s32 Strength(const LightGlow::View& r, f32 falloff) {
    return Zp2FloatToS32(f32(r.alpha) * falloff * r.fade / 256.0f);
}

}  // namespace

extern "C" {

// Only the count is reset. Old entries stay in D_8018D750 but are out of reach, because the loops
// stop at Glows(). Call it before a new set of glows is made.
void func_800A6C30(s32 flag) {
    D_8018D748 = 0;
    LoadTextures(flag);
}

// Makes one glow from a 32-byte row and, when a parent is given, enters it in that pool at index.
// The row length comes back even when no glow is made, so a caller can step to the next row either
// way; success shows only in the pool's present flag.
s32 func_800A6C8C(u32 rowWord, s32 sun, u32 parent, s32 index) {
    if (D_80173C28 > 1 || D_8018D748 > kMaxGlows - 1) return kRowLength;
    const u32 object = func_800978BC(s32(sizeof(LightGlow)));
    if (object == 0) return kRowLength;
    LoadTextures(sun & 0xFF);
    LightGlow& g = Glow(object);
    g.update = CodeWord(&func_800A6ECC);
    g.draw = CodeWord(&func_800A6F58);
    g.flags |= OBJ_ALL_VIEWS;
    u8* row = GamePtr<u8>(rowWord);
    s32 pos[3];
    s16 dir[3];
    __builtin_memcpy(pos, row + 8, sizeof pos);
    __builtin_memcpy(dir, row + 2, sizeof dir);
    // With D_80091FCC set, x is negated in both position and direction, and the negated values are
    // also written back into the row, so reading the row changes it.
    if (D_80091FCC != 0) {
        pos[0] = -pos[0];
        dir[0] = s16(-dir[0]);
        __builtin_memcpy(row + 8, pos, 4);
        __builtin_memcpy(row + 2, dir, 2);
    }
    for (int c = 0; c < 3; ++c) {
        g.pos[c] = f32(pos[c]);
        g.sunDir[c] = f32(dir[c]);
        g.colour[c] = row[24 + c];
    }
    // A lamp is kind 0. A sun takes the row's byte plus one, so 0 gives kind 1 and 2 gives kind 3.
    // Only the low byte of the sun argument counts.
    g.kind = (sun & 0xFF) != 0 ? u8(row[21] + 1) : 0;
    g.off = row[27];
    // Alpha starts from the cleared record, so a new glow fades in. The disc gets an upright
    // direction and a scale of 1 until a draw works them out.
    for (LightGlow::View& r : g.views) {
        r = LightGlow::View{};
        r.discUp[1] = 1.0f;
        r.discScale = 1.0f;
    }
    // The test at the top kept the count below 32, so this write stays inside the table.
    D_8018D750[D_8018D748] = object;
    ++D_8018D748;
    if (parent != 0 && index >= 0 && index < kGlowPoolSize) {
        GlowPool& pool = *GamePtr<GlowPool>(parent);
        pool.glow[index] = object;
        pool.present[index] = 1;
    }
    return kRowLength;
}

// Moves each view's alpha by 16 a call, using the visible flag from the draw and the occluded flag
// from the depth pass. The limits are tested before the step, so alpha stays within 0..255: from 0
// it reaches 240 after 15 calls and 255 on the 16th.
void func_800A6ECC(u32 glow, u32 /*previous*/) {
    LightGlow& g = Glow(glow);
    for (s32 v = 0; v < Views(); ++v) {
        LightGlow::View& r = g.views[v];
        if (r.visible == 0 || r.occluded != 0 || g.off != 0) {
            r.alpha = r.alpha <= 16 ? 0 : r.alpha - 16;
        } else {
            r.alpha = r.alpha >= 240 ? 255 : r.alpha + 16;
        }
    }
}

// Works out where the glow stands in this view and leaves it in the record. func_800A6ECC,
// func_800A8030 and func_800A85BC read it from there, so the lamp branch draws nothing itself. An
// event view, or one without a record, changes nothing.
void func_800A6F58(u32 viewWord, u32 glow, s32 parity) {
    const ViewRecord& v = *GamePtr<const ViewRecord>(viewWord);
    if (v.eventView != 0) return;
    LightGlow& g = Glow(glow);
    LightGlow::View* rp = RecordFor(v, g);
    if (rp == nullptr) return;
    LightGlow::View& r = *rp;
    func_80057A94(GameWord(v.viewMatrix[parity & 1]), GameWord(sView));
    const V3 cam{v.pos[0], v.pos[1], v.pos[2]};
    const V3 ahead{v.lookAt[0] - cam.x, v.lookAt[1] - cam.y, v.lookAt[2] - cam.z};
    // Cleared before the tests, so each early return below leaves the glow invisible and the
    // update fades it out. Place alone sets it again.
    r.visible = 0;
    if (g.kind == 0) {
        // Lamps reach one and a half times the far distance and fade evenly over it: with a far
        // distance of 1000 the range is 1500, and a lamp 750 away gets a fade of 0.5. Comparing
        // squares puts off the square root until the lamp is known to be in view.
        const f32 range = 1.5f * f32(v.farDistance);
        const V3 d{g.pos[0] - cam.x, g.pos[1] - cam.y, g.pos[2] - cam.z};
        const f32 d2 = Dot(d, d);
        if (d2 >= range * range || Dot(d, ahead) <= 0.0f || !Place(r, d)) return;
        r.fade = 1.0f - std::sqrt(d2) / range;
        return;
    }
    const V3 dir{g.sunDir[0], g.sunDir[1], g.sunDir[2]};
    // The sun's direction is projected as if it were a camera-relative point, so moving the camera
    // does not shift it, and no range applies.
    if (Dot(dir, ahead) <= 0.0f || !Place(r, dir)) return;
    // The up axis goes through the same matrix as the sun, and the result with its y negated
    // orients the disc.
    sIn[0] = 0.0f;
    sIn[1] = 1.0f;
    sIn[2] = 0.0f;
    func_800576FC(GameWord(sView), GameWord(sIn), GameWord(r.discUp));
    r.discUp[1] = -r.discUp[1];
    r.fade = 1.0f;
    // The disc grows as the field of view narrows: 60 gives 1 and 30 gives 2. The field of view
    // must not be zero.
    r.discScale = 60.0f / v.fov;

    // The record's place in the array is the player number, which also picks the viewport.
    const ViewportRecord& p = D_8017C968[rp - g.views];
    const f32 sx = r.x * p.halfWidth + p.centreX;
    const f32 sy = p.centreY - r.y * p.halfHeight;
    // The 32-pixel margin keeps a disc that is partly over the edge. The flares do not depend on
    // this test, since the record is already marked visible.
    if (!(f32(p.x - 32) < sx && sx < f32(p.x + p.width + 32))) return;
    if (!(f32(p.y - 32) < sy && sy < f32(p.y + p.height + 32))) return;
    // Squeezes x about the screen's middle, 160: with a factor of 0.75, 240 becomes 220.
    const f32 x = 160.0f + (sx - 160.0f) * zp2_wide_factor();
    SunDisc(v, g, r, x, sy, parity);
}

// Approximates a vector's length without a square root, as the larger part plus half the smaller:
// (3, 4) gives 5.5 where the true length is 5. It is never less than the true length.
f32 func_800A78A8(f32 x, f32 y) {
    const f32 a = std::fabs(x), b = std::fabs(y);
    return a > b ? a + 0.5f * b : b + 0.5f * a;
}

// Draws one quad of the chain on the line from the glow through the view's centre. t = 0 is on the
// glow, 1 is the centre, more than 1 is beyond it and below 0 is further out: with x = 0.5, t =
// -0.5 gives 0.75 and t = 1.6 gives -0.3.
void func_800A78E8(u32 image, s32 alpha, s32 width, s32 height, s32 view, f32 t, f32 x, f32 y) {
    const f32 gx = x - t * x, gy = y - t * y;
    const ViewportRecord& p = D_8017C968[view];
    f32 across = p.halfWidth * gx;
    if (D_80090EA0[view].altSetup != 0) across = -across;
    const f32 sx = across + p.centreX;
    const f32 sy = p.centreY - p.halfHeight * gy;
    // The margin of 24 is more than half the widest quad in the chain, 16.
    if (!(f32(p.x - 24) <= sx && sx <= f32(p.x + p.width + 24))) return;
    if (!(f32(p.y - 24) <= sy && sy <= f32(p.y + p.height + 24))) return;
    const f32 l = func_800A78A8(gx, gy);
    // Quads dim away from the centre: at length 0.5 the factor is 96 - 40 = 56, so alpha 128
    // becomes 28. From 1.2 outwards it is zero.
    const f32 f = 80.0f * l <= 96.0f ? 96.0f - 80.0f * l : 0.0f;
    const s32 a = Zp2FloatToS32(f32(alpha) * f / 256.0f);
    const f32 cx = 160.0f + (sx - 160.0f) * zp2_wide_factor();

    EmitCommand(kPipeSync, 0);
    EmitCommand(0xFA000000, 0xFFFFFF00u | (u32(a) & 0xFF));
    QuadTexture tex{};
    tex.image = image;
    tex.width = u16(width);
    tex.height = u16(height);
    tex.texelSize = 4;
    DrawLoadTexture(GameWord(&D_80173CC0), tex);

    const f32 scaleX = D_80178694, scaleY = D_8017869C;
    // The texture step shrinks as the screen scale grows, 1024 at scale 1 and 512 at scale 2, so
    // the image still fills the enlarged rectangle.
    const s32 dsdx = Zp2FloatToS32(1024.0f / scaleX), dtdy = Zp2FloatToS32(1024.0f / scaleY);
    const s32 hw = width / 2, hh = height / 2;
    s32 xl = Quarters(cx - f32(hw), scaleX), yl = Quarters(sy - f32(hh), scaleY);
    s32 xh = Quarters(cx + f32(hw), scaleX), yh = Quarters(sy + f32(hh), scaleY);
    s32 s = 0, tt = 0;
    // A corner cannot be negative, so the rectangle is cut at the edge and the texture start moves
    // by the part cut off. At scale 1, xl = -16 is four pixels, and 1024 * 16 / 128 = 128 is four
    // texels at 32 units each. Without this the image would slide instead of being cut.
    if (xl < 0) {
        s = s32((s64(dsdx) * -xl) / 128);
        xl = 0;
    }
    if (yl < 0) {
        tt = s32((s64(dtdy) * -yl) / 128);
        yl = 0;
    }
    // A rectangle wholly off the left or top closes to nothing here. A negative value masked to 12
    // bits would turn into a large coordinate.
    if (xh < 0) xh = 0;
    if (yh < 0) yh = 0;
    EmitCommand(0xE4000000 | (u32(xh) & 0xFFF) << 12 | (u32(yh) & 0xFFF), (u32(xl) & 0xFFF) << 12 | (u32(yl) & 0xFFF));
    EmitCommand(0xE1000000, u32(s) << 16 | (u32(tt) & 0xFFFF));
    EmitCommand(0xF1000000, u32(dsdx) << 16 | (u32(dtdy) & 0xFFFF));
}

// Only lamps and kind 1 suns have flares. It goes by alpha and not by the occluded flag, so a glow
// that has just been covered dims over several updates, while one that left the view stops at
// once.
void func_800A8030(u32 glow, s32 view, u32 done) {
    LightGlow& g = Glow(glow);
    const LightGlow::View& r = g.views[view];
    if (r.visible == 0 || g.kind > 1 || r.alpha <= 0) return;
    s32& setUp = *GamePtr<s32>(done);
    // The caller's flag is shared by all glows of the pass, so the set-up is written once, and not
    // at all when nothing is drawn.
    if (setUp == 0) {
        FlareSetup();
        setUp = 1;
    }
    const f32 radius = func_800A78A8(r.x, r.y);
    const s32 alpha = Strength(r, Falloff(128.0f, radius));
    struct Quad {
        u32 offset;
        s32 w, h;
        f32 t;
    };
    // Two of the images are used twice, at different t. The offsets count bytes from the start of
    // the flare texture.
    static constexpr Quad kChain[6] = {{64, 32, 20, -0.5f}, {0, 16, 8, -0.2f}, {384, 16, 17, 0.3f},
                                       {520, 32, 25, 0.9f}, {64, 32, 20, 1.2f}, {0, 16, 8, 1.6f}};
    for (const Quad& q : kChain) func_800A78E8(D_8018D740 + q.offset, alpha, q.w, q.h, view, q.t, r.x, r.y);
    if (g.kind != 1) return;
    // The steeper ramp confines this to a sun near the centre: radius 0.25 leaves 127, and just
    // under 0.5 it reaches zero.
    const s32 strength = Strength(r, Falloff(512.0f, radius));
    // The sun's colour only tints a near-white: a channel of 0 gives 239 and 255 gives 254.
    func_80067D90(g.colour[0] / 16 + 239, g.colour[1] / 16 + 239, g.colour[2] / 16 + 239, strength);
}

void func_800A84D4(s32 view) {
    if (view < 0 || view >= kGlowViews || Glows() == 0) return;
    sSetUp = 0;
    for (s32 i = 0; i < Glows(); ++i) func_800A8030(D_8018D750[i], view, GameWord(&sSetUp));
    // The closing commands set back modes that FlareSetup changed, so they are skipped when no
    // glow wrote the set-up.
    if (sSetUp == 0) return;
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xE3000A01, 0x00100000);
    EmitCommand(0xE3000C00, 0x00080000);
}

// Sets the occluded flags from a finished depth image. It needs the visible flags and positions
// left by the view draws of that same frame.
void func_800A85BC(u32 depthImage) {
    const u16* z = GamePtr<const u16>(depthImage);
    for (s32 i = 0; i < Glows(); ++i) {
        LightGlow& g = Glow(D_8018D750[i]);
        for (s32 v = 0; v < Views(); ++v) {
            LightGlow::View& r = g.views[v];
            // Cleared first, so a glow whose pixel falls outside the viewport or the image counts
            // as uncovered.
            r.occluded = 0;
            if (r.visible == 0) continue;
            const ViewportRecord& p = D_8017C968[v];
            const s64 px = Zp2FloatToS32(r.x * p.halfWidth + p.centreX);
            const s64 py = Zp2FloatToS32(p.centreY - r.y * p.halfHeight);
            if (px < p.x || px >= s64(p.x) + p.width || py < p.y || py >= s64(p.y) + p.height) continue;
            f32 threshold;
            // The sun is covered by any depth below a fixed far value. A lamp is compared at its
            // own depth, limited to 0..1 and scaled: 0.5 gives about 129761.
            if (g.kind != 0) {
                threshold = kSunDepth;
            } else {
                threshold = r.depth <= 0.0f ? 0.0f : r.depth <= 1.0f ? r.depth * kLampDepthScale : kLampDepthScale;
            }
            // On a screen larger than 320 x 240 the scaled pixel can lie past
            // the image; the renderer writes no depth there, so nothing hides
            // such a glow.
            const s32 row = Zp2FloatToS32(f32(py) * D_8017869C);
            const s32 column = Zp2FloatToS32(f32(px) * D_80178694);
            if (row < 0 || row >= kDepthHeight || column < 0 || column >= kDepthWidth) continue;
            const u16 word = z[row * kDepthWidth + column];
            // The top three bits pick a shift and a base from the table, and the next eleven are
            // the mantissa: 0x6008 gives entry 3 and mantissa 2, so the depth is 2 shifted by that
            // entry plus its base. The lowest two bits are ignored.
            const u32 e = word >> 13;
            const u32 shift = D_800B3490[2 * e];
            const u32 mantissa = (word >> 2) & 0x7FF;
            const f32 decoded = f32(s64(shift < 32 ? u64(mantissa) << shift : 0) + s64(s32(D_800B3490[2 * e + 1])));
            if (threshold > decoded) r.occluded = 1;
        }
    }
}

// Makes the pool of glows that can be lent out while the race runs, as opposed to those placed by
// the course.
void func_800A87EC() {
    const u32 object = func_800978BC(s32(sizeof(GlowPool)));
    if (object == 0) return;
    D_8018D740 = func_800ABD7C(kFlareTexture);
    GlowPool& pool = *GamePtr<GlowPool>(object);
    GameObject& o = *reinterpret_cast<GameObject*>(pool.object);
    o.update = CodeWord(&func_800A88BC);
    o.draw = 0;
    o.pos[0] = o.pos[1] = o.pos[2] = 0.0f;
    o.flags = OBJ_HIDDEN;
    for (s32 i = 0; i < kGlowPoolSize; ++i) {
        // The entry must be cleared before the call, because func_800A6C8C sets glow and present
        // itself. If it makes no glow, the entry stays absent.
        pool.glow[i] = 0;
        pool.present[i] = 0;
        pool.free[i] = 1;
        func_800A6C8C(GameWord(&D_800B34D0), 0, object, i);
    }
    pool.w228 = 0;
    D_8018D7D0 = object;
}

// Does nothing, but the pool object needs an update function to point to.
void func_800A88BC(u32 /*pool*/, u32 /*previous*/) {}

}  // extern "C"

namespace {

// A taken glow of the pool by index; null for an index outside the pool
// (the console read past its arrays), one not present, or one not taken.
LightGlow* Taken(s32 index) {
    if (D_8018D7D0 == 0 || index < 0 || index >= kGlowPoolSize) return nullptr;
    GlowPool& pool = *GamePtr<GlowPool>(D_8018D7D0);
    if (pool.present[index] == 0 || pool.free[index] != 0) return nullptr;
    return &Glow(pool.glow[index]);
}

}  // namespace

extern "C" {

// Lends out the first free glow at the given position and returns its index, or -1 if there is
// none. An absent entry ends the search, which relies on the pool being filled from 0 upwards.
// Clearing off lets the update fade the glow in.
s32 func_800A88C4(u32 position) {
    if (D_8018D7D0 == 0) return -1;
    GlowPool& pool = *GamePtr<GlowPool>(D_8018D7D0);
    const f32* at = GamePtr<const f32>(position);
    for (s32 i = 0; i < kGlowPoolSize; ++i) {
        if (pool.present[i] == 0) return -1;
        if (pool.free[i] == 0) continue;
        LightGlow& g = Glow(pool.glow[i]);
        g.off = 0;
        for (int c = 0; c < 3; ++c) g.pos[c] = at[c];
        pool.free[i] = 0;
        return i;
    }
    return -1;
}

void func_800A8930(u32 position, s32 index) {
    LightGlow* g = Taken(index);
    if (g == nullptr) return;
    const f32* at = GamePtr<const f32>(position);
    for (int c = 0; c < 3; ++c) g->pos[c] = at[c];
}

// Gives the glow back. It fades out over the next updates where it stands, yet its entry can be
// taken again at once. An index already given back is ignored, since Taken returns null for it.
void func_800A8984(s32 index) {
    LightGlow* g = Taken(index);
    if (g == nullptr) return;
    g->off = 1;
    GamePtr<GlowPool>(D_8018D7D0)->free[index] = 1;
}

}  // extern "C"
