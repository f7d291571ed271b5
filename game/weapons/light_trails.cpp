// The light trails of the racers whose bikes carry them: two ribbons in the
// bike's colour from its two trail points and a red tail light between them.
// Each keeps the last eight head positions, tapers and fades its ribbon with
// age and puts a flare on the head; the tail light adds a glare towards the
// camera. The racer's own view gets the whole ribbon, other views one quad.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/attachment_list.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "port/interp/interp.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;
using attachment::CodeWord;
using attachment::Put;

// Points carry ages 0 to 7, and -1 marks a free one.
constexpr u32 kObjectSize = 256;
constexpr s32 kPoints = 8, kOldest = 7;
constexpr u32 kTextures[3] = {0x1004A, 0x1004B, 0x1004C};
constexpr s32 kDemo = 14;
constexpr f32 kLightReach2 = 16384.0f;

// RDP and F3DEX2 commands of the ribbon and glare.
constexpr u32 kPipeSync = 0xE7000000, kPrimColour = 0xFA000000, kRenderModeLow = 0xE200001C;
constexpr u32 kTranslucentNoZWrite = 0x00504A50;
constexpr u32 kLutOff = 0xE3001001, kTextureHalf = 0xD7000002, kHalfScale = 0x80008000;
constexpr u32 kSetImageI16 = 0xFD900000, kSetImageRgba16 = 0xFD100000;
// The colour image is loaded at texture word 0x100, clear of the 1,024 bytes of intensity at word
// 0, so both tiles can be sampled together.
constexpr u32 kLoadTileI16 = 0xF5900000, kLoadTileRgba16 = 0xF5100100, kLoadTile7 = 0x07000000;
// The count is stored less one, and the step is 2048 divided by the 64-bit words in a row. A row
// of 128 one-byte texels is 16 words and gives 128; two-byte texels take 32 words and give 64.
constexpr u32 kLoad512Dxt128 = 0x071FF080, kLoad1024Dxt64 = 0x073FF040;
constexpr u32 kTileI8 = 0xF5882000, kTileI8Clamped = 0x0008C270;  // tile 0: clamp, masks 7 and 3
constexpr u32 kTileRgba16 = 0xF5104100, kTileRgba16Wrapped = 0x0100C070;  // tile 1: wrap, masks 7 and 3
constexpr u32 kSize128x8 = 0x001FC01C;  // 0, 0 to 127, 7
constexpr u32 kVertices = 0x01000000, kTri2 = 0x06000000;

// G_SETCOMBINE from the four colour and four alpha sources of each cycle.
enum : u32 { CC_COMBINED = 0, CC_TEXEL0 = 1, CC_TEXEL1 = 2, CC_PRIM = 3, CC_SHADE = 4, CC_ONE = 6 };
// Zero has a different code per slot because the fields differ in width: four bits for a and b,
// five for c, three for d and the alpha sources.
constexpr u32 kColourZeroA = 15, kColourZeroB = 15, kColourZeroC = 31, kZero = 7;
struct Cycle {
    u32 a, b, c, d, aa, ab, ac, ad;
};
// The high word takes the a and c sources, the low word b and d. The two ribbon cycles give
// 0xFC621620: 6 at bit 20, 4 at bit 15, 1 at bit 12, 3 at bit 9 and 1 at bit 5.
constexpr u32 CombineHigh(Cycle one, Cycle two) {
    return 0xFC000000u | (one.a & 0xF) << 20 | (one.c & 0x1F) << 15 | (one.aa & 7) << 12 | (one.ac & 7) << 9 |
           (two.a & 0xF) << 5 | (two.c & 0x1F);
}
constexpr u32 CombineLow(Cycle one, Cycle two) {
    return (one.b & 0xF) << 28 | (two.b & 0xF) << 24 | (two.aa & 7) << 21 | (two.ac & 7) << 18 | (one.d & 7) << 15 |
           (one.ab & 7) << 12 | (one.ad & 7) << 9 | (two.d & 7) << 6 | (two.ab & 7) << 3 | (two.ad & 7);
}
// Ribbon: (1 - primitive) x shade + primitive, alpha texel 0 x primitive;
// then texel 0 x that colour, the alpha passed on.
constexpr Cycle kRibbon1 = {CC_ONE, CC_PRIM, CC_SHADE, CC_PRIM, CC_TEXEL0, kZero, CC_PRIM, kZero};
constexpr Cycle kRibbon2 = {CC_TEXEL0, kColourZeroB, CC_COMBINED, kZero, kZero, kZero, kZero, CC_COMBINED};
// Glare: texel 1 x primitive, alpha texel 0 x primitive; passed on.
constexpr Cycle kGlare1 = {CC_TEXEL1, kColourZeroB, CC_PRIM, kZero, CC_TEXEL0, kZero, CC_PRIM, kZero};
constexpr Cycle kPass = {kColourZeroA, kColourZeroB, kColourZeroC, CC_COMBINED, kZero, kZero, kZero, CC_COMBINED};

LightTrail& TrailAt(u32 w) { return *GamePtr<LightTrail>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }

struct Colour {
    u8 r, g, b;
};
Colour BikeColour(s32 bike) {
    static constexpr Colour kBlue = {0, 32, 224}, kViolet = {160, 0, 160}, kTeal = {0, 128, 160}, kRed = {255, 0, 0};
    static constexpr Colour kByBike[13] = {kBlue, kViolet, kViolet, kBlue, kBlue,  kTeal, kTeal,
                                           kViolet, kTeal, kBlue, kRed,   kRed,  kRed};
    // The unsigned compare also catches the -1 that BikeOf returns for a racer without a profile,
    // which gets the default colour instead of an index before the table.
    return u32(bike) <= 12 ? kByBike[bike] : Colour{0, 64, 192};
}

s32 BikeOf(const RacerState& r) {
    const ProfileRecord* p = ProfileOf(r.player);
    return p != nullptr ? p->model : -1;
}

// value moves towards target by at most up or down.
s32 Towards(s32 value, s32 target, s32 up, s32 down) {
    // The step is cut off at the target, so the value cannot swing around it: 100 towards 110 by
    // 24 gives 110, and 100 towards 50 by 8 gives 92. Steps of 0 leave it as it is.
    return value < target ? std::min(value + up, target) : std::max(value - down, target);
}

V3 Through(const f32* m, V3 p) {
    static f32 sIn[3], sOut[3];
    Store(sIn, p);
    func_800576FC(GameWord(m), GameWord(sIn), GameWord(sOut));
    return Load(sOut);
}

// Finds where the trail starts on the bike now. The plain way builds axes from the rear and front
// points; the model way turns the offset with the bike's model about its pivot.
V3 Head(const LightTrail& o, const RacerState& r) {
    const V3 offset = Load(o.offset);
    if (o.modelPointMode == 0) {
        // The second cross product makes u square to the bike's line, so the up vector need not be
        // square to it. The offset then counts x sideways, y upwards and z forwards.
        V3 f = Load(r.frontPoint) - Load(r.rearPoint2);
        Normalise(f);
        V3 s = Cross(f, Load(r.up));
        Normalise(s);
        V3 u = Cross(s, f);
        Normalise(u);
        return Load(r.rearPoint2) + s * offset.x + u * offset.y + f * offset.z;
    }
    const VehicleModel& m = *GamePtr<VehicleModel>(r.model);
    alignas(8) static f32 sTurn[16];
    const V3 dir = Load(r.frontPoint) - Load(r.rearPoint2);
    func_80058294(GameWord(sTurn), dir.x, dir.y, dir.z, r.up[0], r.up[1], r.up[2]);
    // The first turn is needed just to place the pivot. The line from the rear point to that pivot
    // then gives the direction for the second turn, which carries the offset.
    const V3 q = Through(sTurn, {m.pivot[0], 0.0f, m.pivot[2]});
    const V3 dir2 = Load(r.rearPoint2) + q - Load(r.rearPoint);
    func_80058294(GameWord(sTurn), dir2.x, dir2.y, dir2.z, r.up[0], r.up[1], r.up[2]);
    // func_80137BCC passes z negated, so negating it again restores the model's own z for this
    // mode.
    return Load(r.rearPoint) + Through(sTurn, {offset.x, offset.y, -offset.z});
}

// Runs before points are laid, since the intensity it sets decides whether there are any. The tail
// light follows boost alone; the other trails also light up on the accelerator.
void Brighten(LightTrail& o, const RacerState& r, s32 ticks) {
    if (o.isTail != 0) {
        // Boost of 0.5 asks for 200, and 0.6375 or more for the full 255. Intensity rises by 24 a
        // tick and glow by 6, so the glare takes about 43 ticks to reach full where the light
        // takes 11.
        const s32 b = s32(std::min(r.boost * 400.0f, 255.0f));
        o.intensity = Towards(o.intensity, b, 24 * ticks, 8 * ticks);
        o.glow = Towards(o.glow, b, 6 * ticks, 8 * ticks);
        return;
    }
    const s32 a = r.accelerateHeld != 0 ? 255 : s32(std::min(r.boost * 200.0f, 255.0f));
    o.intensity = Towards(o.intensity, a, 32 * ticks, 24 * ticks);
    // Whiteness climbs to the boost but stops at 1, in 17 ticks from 0 to 1, and falls faster, by
    // 0.1 a tick, down to the current boost.
    if (o.whiteness < r.boost)
        o.whiteness = std::min(o.whiteness + 0.06f * f32(ticks), std::min(r.boost, 1.0f));
    else
        o.whiteness = std::max(o.whiteness - 0.1f * f32(ticks), r.boost);
}

// Every live point from the newest backwards ages a tick; past the oldest
// age it is free.
void Age(LightTrail& o) {
    // Adding 7 modulo 8 steps back one slot without going negative, so 0 leads to 7. Ages grow in
    // that direction, so the first free point means the rest are free as well and the walk can
    // stop.
    for (s32 k = 0, i = o.newest; k < kPoints; ++k, i = (i + kPoints - 1) % kPoints) {
        s32& age = o.points[i].age;
        if (age < 0) break;
        age = age >= kOldest ? -1 : age + 1;
    }
}

// The live points from the newest backwards.
s32 LivePoints(const LightTrail& o, s32 out[kPoints]) {
    // The order, newest first, matters to Ribbon: it takes the first entry as the head and the
    // last as the end, and compares neighbours' ages.
    s32 n = 0;
    for (s32 k = 0, i = o.newest; k < kPoints && o.points[i].age >= 0; ++k, i = (i + kPoints - 1) % kPoints)
        out[n++] = i;
    return n;
}

// The vertex alpha is fixed at 255. Fading comes from the primitive alpha and from c, which the
// ribbon's combiner uses to blend between the primitive colour at 0 and white at 255.
void PutVertex(DrawVertex& v, V3 at, s16 s, s16 t, u8 c) {
    v.x = VertexCoord(at.x), v.y = VertexCoord(at.y), v.z = VertexCoord(at.z);
    v.flag = 0;
    v.s = s, v.t = t;
    v.colour[0] = v.colour[1] = v.colour[2] = c;
    v.colour[3] = 255;
}

// The image is copied through tile 7 as 16-bit data, since 512 such units hold the 1,024 one-byte
// texels, and tile 0 then describes it as 128 by 8. The syncs keep the tile change from overtaking
// the load.
void LoadIntensity(u32 image) {
    Put(kSetImageI16, image);
    Put(kLoadTileI16, kLoadTile7);
    Put(kSubLoadSync, 0);
    Put(kSubLoadBlock, kLoad512Dxt128);
    Put(kPipeSync, 0);
    Put(kTileI8, kTileI8Clamped);
    Put(kSubTileSize, kSize128x8);
}

// Whiteness in fact shifts the colour to red: red rises towards 255 while green and blue shrink.
// At 0.5 the colour (0, 128, 160) becomes (127, 64, 80), and at 1 it is pure red.
u32 Prim(const LightTrail& o, s32 alpha) {
    const f32 w = o.whiteness;
    const u32 red = u32(std::max(f32(o.trailColour[0]), 255.0f * w)) & 0xFF;
    const u32 green = u32(f32(o.trailColour[1]) * (1.0f - w)) & 0xFF, blue = u32(f32(o.trailColour[2]) * (1.0f - w)) & 0xFF;
    return red << 24 | green << 16 | blue << 8 | (u32(alpha) & 0xFF);
}

void Flare(const LightTrail& o, u32 object, u32 viewRecord, const ViewRecord& view, s32 a, s32 g) {
    Put(kSubCallList, GameWord(D_80093A98));
    Put(kSubCallList, GameWord(D_8015BCA8));
    const V3 camera = Load(view.pos), head = Load(o.h.pos) - camera;
    const V3 facing = camera - Load(view.lookAt);
    alignas(8) static f32 sFlare[16];
    func_80058294(GameWord(sFlare), facing.x, facing.y, facing.z, head.x, head.y, head.z);
    // The tail light is a wide bar, 12 by 1.5. The other flares grow with whiteness from 1.2 by
    // 1.2 to 2.2 by 3.2.
    const f32 sx = o.isTail != 0 ? 12.0f : o.whiteness + 1.2f, sy = o.isTail != 0 ? 1.5f : 2.0f * o.whiteness + 1.2f;
    for (int i = 0; i < 4; ++i) sFlare[i] *= sx, sFlare[4 + i] *= sy;
    zp2_mtx_id(object, viewRecord, 2000);
    const u32 matrix = EmitMatrixSlots(1);
    if (matrix != 0) {
        func_80056C2C(GameWord(sFlare), matrix, head.x, head.y, head.z);
        Put(kSubMatrixLoad, matrix);
        // g still carries the factor 255 that a has lost, so dividing by 1020 takes out 255 and
        // then a quarter: the tail flare's alpha peaks at 63, the others' at 191.
        Put(kPrimColour, o.isTail != 0 ? 0xFF000000u | (u32(g / 1020) & 0xFF) : Prim(o, 3 * a / 4));
        Put(kSubCallList, GameWord(D_8015BBB0));
    }
    Put(kPipeSync, 0);
}

// The ribbon's vertices into the block, the triangles after them; false when
// fewer than two pairs were laid.
bool Ribbon(const LightTrail& o, const RacerState& r, const ViewRecord& view, bool own, u32 block, s32 s) {
    s32 live[kPoints];
    const s32 n = LivePoints(o, live);
    s32 chosen[kPoints], count = 0;
    // The racer's own view gets all live points. Other views get the newest and the oldest, which
    // is why their block needs room for just four vertices.
    if (own)
        for (s32 k = 0; k < n; ++k) chosen[count++] = live[k];
    else if (n > 0) {
        chosen[count++] = live[0];
        if (n > 1) chosen[count++] = live[n - 1];
    }
    if (2 * count < 4) return false;
    DrawVertex* v = GamePtr<DrawVertex>(block);
    const V3 camera = Load(view.pos), heading = Load(r.heading);
    const bool tail = o.isTail != 0;
    for (s32 k = 0; k < count; ++k) {
        const TrailPoint& p = o.points[chosen[k]];
        const s32 g = p.age;
        const V3 d = Load(p.pos) - camera;
        // The width runs square to both the line of sight and the bike's heading, so the ribbon
        // shows its flat side to this camera.
        V3 e = Cross(d, heading);
        if (!Normalise(e)) e = {0, 0, 0};  // looking along the bike: no width
        f32 w;
        u8 c;
        if (own) {
            const f32 age = f32(g) * 0.5f, late = 0.2f * f32(8 - g);
            // The width swells over the first two ticks and then tapers: the factor is 0.5 at age
            // 1, 1 at ages 2 and 3 and 0.2 at age 7. For a tail that is 10.5, 20.5 and 4.5 units.
            const f32 kw = g < 3 ? age : late;
            w = tail ? kw * 20.0f + 0.5f : kw * 6.0f + 0.75f;
            c = g < 2 ? 255 : g == 2 ? 128 : 0;
        } else {
            w = tail ? 10.0f : 6.0f;
            c = g < 2 ? 160 : 0;
        }
        // Coordinates have 32 steps to a texel and are halved by the texture scale, so age 7 gives
        // 8192, or 128 texels, the full length of the image. The edge's 512 becomes its 8 rows.
        const s16 ts = s16((g * 8192) / 7);
        PutVertex(v[2 * k], d + e * w, ts, 0, c);
        PutVertex(v[2 * k + 1], d - e * w, ts, 512, c);
    }
    const s32 vertices = 2 * count;
    zp2_trail_tag(GamePtr<void>(block), vertices, GamePtr<void>(GameWord(&o)));
    Put(kSubCallList, GameWord(D_80093A98));
    Put(kRenderModeLow, kTranslucentNoZWrite);
    Put(CombineHigh(kRibbon1, kRibbon2), CombineLow(kRibbon1, kRibbon2));
    Put(kLutOff, 0);
    Put(kTextureHalf, kHalfScale);
    LoadIntensity(D_8016BE38);
    Put(kSetImageRgba16, D_8016BE3C);
    Put(kLoadTileRgba16, kLoadTile7);
    Put(kSubLoadSync, 0);
    Put(kSubLoadBlock, kLoad1024Dxt64);
    Put(kPipeSync, 0);
    Put(kTileRgba16, kTileRgba16Wrapped);
    Put(kSubTileSize, 0x01000000u | kSize128x8);
    // Moves the colour tile's origin by 16 quarter texels, or 4 texels, per count. The counter
    // wraps after 256, which is 1,024 texels or eight whole images, so the scroll shows no jump.
    Put(kSubTileSize | ((16u * (D_80091E74 & 255)) & 0xFFF) << 12, 0x01000000);
    Put(kPrimColour, tail ? 0xFF000000u | (u32(s) & 0xFF) : Prim(o, 3 * s / 4));
    Put(kSubMatrixLoad, GameWord(D_80181EB0));
    Put(kVertices | u32(vertices) << 12 | u32(vertices) << 1, block);
    // Pair k is joined to the pair before it by two triangles sharing an edge. For k = 1 they are
    // vertices 0, 1, 2 and 1, 2, 3; the command wants each index doubled.
    const auto tri2 = [](u32 k) {
        Put(kTri2 | (2 * k - 2) * 2 << 16 | (2 * k - 1) * 2 << 8 | (2 * k) * 2,
            (2 * k - 1) * 2 << 16 | (2 * k) * 2 << 8 | (2 * k + 1) * 2);
    };
    // In the own view, pairs are joined if their ages are one tick apart. A gap in the ages means
    // the trail was dark in between, and the old stretch must not be bridged to the new one. The
    // single quad of other views has no such test.
    if (!own)
        tri2(1);
    else
        for (s32 k = 1; k < count; ++k)
            if (o.points[chosen[k]].age == o.points[chosen[k - 1]].age + 1) tri2(u32(k));
    Put(kPipeSync, 0);
    return true;
}

// Needs a successful Ribbon just before it: that leaves the colour image in tile 1, the matrix,
// the texture scale and the palette setting that this uses, while only tile 0 is loaded again
// here.
void Glare(const LightTrail& o, const RacerState& r, const ViewRecord& view, u32 block, s32 g) {
    const V3 p = Load(o.h.pos) - Load(view.pos);
    V3 n = Load(view.up) * -1.0f;
    Normalise(n);
    // All positions are relative to the camera, so u is a spot 24 units below it. The glare
    // reaches from the tail light to that spot and widens there along c.
    const V3 u = n * 24.0f, a = p - u;
    V3 an = a, t = Load(r.tracker.down[r.tracker.side & 1]);
    Normalise(an);
    Normalise(t);
    V3 c = Cross(an, t);
    if (!Normalise(c)) c = {0, 0, 0};
    // Glow and visibility at full give 127.5 units to either side; the division by 255 is a
    // whole-number one, so a faint glow closes to no width.
    const f32 half = f32(g / 255) / 2.0f;
    DrawVertex* v = GamePtr<DrawVertex>(block);
    PutVertex(v[0], p, 0, 0, 255);
    PutVertex(v[1], u, 8192, 0, 255);
    PutVertex(v[2], u + c * half, 8192, 512, 255);
    PutVertex(v[3], u - c * half, 8192, 512, 255);
    zp2_trail_tag(GamePtr<void>(block), 4, GamePtr<u8>(GameWord(&o)) + 1);
    LoadIntensity(D_8016BE40);
    Put(kRenderModeLow, kTranslucentNoZWrite);
    Put(CombineHigh(kGlare1, kPass), CombineLow(kGlare1, kPass));
    Put(kPrimColour, 0xFF000000u | (u32(3 * (g / 255) / 4) & 0xFF));
    Put(kVertices | 4u << 12 | 4u << 1, block);
    // The two triangles share the centre line from the light to the camera and open to opposite
    // sides, so the texture is mirrored about it.
    Put(kTri2 | 0 << 16 | 1 * 2 << 8 | 2 * 2, 0 << 16 | 1 * 2 << 8 | 3 * 2);
    Put(kPipeSync, 0);
}

}  // namespace

extern "C" {

// Makes one trail or tail light and returns its object word, or 0 when there is no room. The
// points start out free, so nothing is drawn before an update has laid one.
u32 func_80137A00(u32 racer, s32 isTail, s32 red, s32 green, s32 blue, f32 x, f32 y, f32 z) {
    D_8016BE38 = func_800ABD7C(kTextures[0]);
    D_8016BE3C = func_800ABD7C(kTextures[1]);
    D_8016BE40 = func_800ABD7C(kTextures[2]);
    const u32 object = func_800978BC(kObjectSize);
    if (object == 0) return 0;
    LightTrail& o = TrailAt(object);
    const RacerState& r = RacerOf(racer);
    o.h.update = CodeWord(&func_80137D64);
    o.h.draw = CodeWord(&func_80138620);
    o.h.flags |= OBJ_DEFERRED;
    // The first update lays its points from this position to the new head, so it has to start at
    // the bike.
    std::memcpy(o.h.pos, r.rearPoint, sizeof o.h.pos);
    o.racer = racer;
    o.offset[0] = x, o.offset[1] = y, o.offset[2] = z;
    o.trailColour[0] = u8(red), o.trailColour[1] = u8(green), o.trailColour[2] = u8(blue);
    o.isTail = u8(isTail);
    for (TrailPoint& p : o.points) p.age = -1;
    o.newest = 0;
    o.intensity = 0;
    o.glow = 0;
    o.whiteness = isTail != 0 ? 1.0f : 0.0f;
    const s32 bike = BikeOf(r);
    const bool carried = D_80182EA8.setup.mode == kDemo || r.player < D_80173C28;
    // Chosen once here and then read by Head in each update; four of the bike numbers use the
    // model's own geometry.
    o.modelPointMode = carried && D_8017C958 == 0 && (bike == 2 || bike == 4 || bike == 10 || bike == 12) ? 1 : 0;
    return object;
}

u32 func_80137BCC(u32 racer) {
    const RacerState& r = RacerOf(racer);
    if (r.model == 0) return 0;
    const VehicleModel& m = *GamePtr<VehicleModel>(r.model);
    if (m.kind == 0) return 0;
    const Colour c = BikeColour(BikeOf(r));
    const f32(&a)[3] = m.pipes[0];
    const f32(&b)[3] = m.pipes[1];
    func_80137A00(racer, 0, c.r, c.g, c.b, a[0], a[1], -a[2]);
    func_80137A00(racer, 0, c.r, c.g, c.b, b[0], b[1], -b[2]);
    // The tail light sits midway between the two pipes, with z negated like theirs. Its word is
    // the one returned, so a failure of either pipe trail does not show in the result.
    return func_80137A00(racer, 1, 255, 0, 0, (a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * -0.5f);
}

void func_80137D64(u32 object, u32 /*predecessor*/) {
    LightTrail& o = TrailAt(object);
    const RacerState& r = RacerOf(o.racer);
    const s32 ticks = D_8017CC58;
    Brighten(o, r, ticks);
    // The old position has to be read before the new head is stored over it, since the points of
    // this update lie between the two.
    const V3 from = Load(o.h.pos), head = Head(o, r);
    Store(o.h.pos, head);
    // One point per tick keeps the spacing even when a frame covers several: from 0 to 60 in 3
    // ticks they land on 20, 40 and 60. Ageing runs inside the loop, even with no intensity, so
    // neighbours differ by one tick and an unlit ribbon dies out.
    for (s32 i = 1; i <= ticks; ++i) {
        if (o.intensity > 0) {
            o.newest = u8((o.newest + 1) % kPoints);
            const f32 f = f32(i) / f32(ticks);
            TrailPoint& p = o.points[o.newest];
            Store(p.pos, from * (1.0f - f) + head * f);
            p.age = 0;
        }
        Age(o);
    }
    const f32 factor = D_80174728;
    // The light weakens as the factor nears 1 and is left out from there on.
    if (o.intensity <= 0 || !(factor < 1.0f)) return;
    DynamicLight& l = o.light.light;
    const u8* c = o.trailColour;
    // Each channel is lifted towards white before scaling: 0 counts as 64 and 255 as 149. At full
    // intensity and factor 0 those are the results, so the byte cannot overflow.
    const auto shade = [&](u8 v) { return u8(s32((1.0f - factor) * f32(o.intensity * (v / 3 + 64) / 255))); };
    l.red = shade(c[0]), l.green = shade(c[1]), l.blue = shade(c[2]);
    Store(l.pos, head);
    l.reach2 = kLightReach2;
    l.kind = 0;
    o.light.tracker = GameWord(&r.tracker);
    func_800EED20(GameWord(&l));
}

void func_80138620(u32 viewRecord, u32 object, s32 /*parity*/) {
    LightTrail& o = TrailAt(object);
    const RacerState& r = RacerOf(o.racer);
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    // Trail, flare and glare fade together as the wreck count grows.
    const s32 shown = 255 - r.wreckCount;
    const s32 full = o.intensity * shown;
    // Below 255 the division that follows would give an alpha of 0. A free newest point means no
    // live points at all, so in both cases an empty list is left.
    if (full < 255 || o.points[o.newest].age < 0) {
        o.h.displayList = D_80178690;
        Put(kSubEndList, 0);
        return;
    }
    const s32 a = full / 255, g = o.glow * shown;
    const bool own = viewRecord == r.view;
    // A vertex takes 16 bytes: 256 hold the eight pairs of the full ribbon and 64 the four of a
    // single quad or the glare. Both blocks are reserved before drawing starts, so a shortage
    // gives an empty list, not half a trail.
    const u32 ribbon = EmitData(own ? 256 : 64);
    const u32 glare = o.isTail != 0 ? EmitData(64) : 0;
    o.h.displayList = D_80178690;
    if (ribbon == 0 || (o.isTail != 0 && glare == 0)) {
        Put(kSubEndList, 0);
        return;
    }
    Flare(o, object, viewRecord, view, a, g);
    // The console normalised these unchecked; a standing bike's rear
    // velocity is zero and gave a NaN alpha. No direction, no ribbon.
    V3 f = Load(r.forward), v = Load(r.rearVel2);
    s32 s = 0;
    // The alpha is scaled by how far the bike moves the way it points: with a at 200, sliding at
    // 60 degrees gives 100, and moving sideways or backwards gives no ribbon.
    if (Normalise(f) && Normalise(v)) s = s32(f32(a) * std::max(0.0f, Dot(f, v)));
    // A bike trail's ribbon thins out as whiteness rises and is gone at 1, where its enlarged
    // flare remains.
    if (o.isTail == 0) s = s32((1.0f - o.whiteness) * f32(s));
    if (s > 0 && Ribbon(o, r, view, own, ribbon, s) && o.isTail != 0) Glare(o, r, view, glare, g);
    Put(kSubEndList, 0);
}

}  // extern "C"
