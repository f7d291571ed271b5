// Scene dressing: the title backdrop models, the logo and image overlays, the
// spinning and circling decorations, the race-world extras with their engine
// glows and the caption. Every model comes from a scene asset slot; an empty
// slot draws nothing of its own.
#include <cstring>
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/draw/scene_pass.h"
#include "game/draw/texrect.h"
#include "port/ultra/mtx.h"
#include "port/ultra/trig.h"
#include "zp2_data.h"

using namespace scenepass;

namespace {

// Draws one scene element, chosen by the element number in its channel, into the frame's display
// list. func_800A3F28 runs the steps in a fixed order: ElementMatrix sets up the model matrix,
// CommonState the opaque render state, and ElementDraw the element's own lists, images and glows.
// The matrix comes first because MultiplyIn multiplies further turns into it. Models are read from
// global slots at draw time, and a slot holding 0 is skipped. The channel's scale and roll often
// serve as fade, scroll or shake values rather than as size and angle.
SceneChannel& Channel(u32 word) { return *GamePtr<SceneChannel>(word); }
u32 List() { return GameWord(&D_80173CC0); }

// An empty slot drops only this call. State changes and glows around it still go into the list, so
// cases that must draw nothing at all test their slot themselves.
void Call(u32 list) {
    if (list != 0) EmitCommand(kCallList, list);
}

void CommonState() {
    EmitCommand(kPipeSync, 0);
    EmitCommand(kGeometrySet, kLighting);
    EmitCommand(kRenderMode, kOpaqueRender);
    EmitCommand(kOpaqueCombine0, kOpaqueCombine1);
}

// After the flat overlays: back to the pass's 3-D state.
void CommonRestore() {
    EmitCommand(kCycleType, kTwoCycle);
    EmitCommand(kZSource, 0);
    EmitCommand(kGeometrySet, kLighting | kFog | kCullBack);
    EmitCommand(kTexture, kTextureOn);
}

// Gives everything drawn afterwards one fixed depth, held in the upper half of the word. It lasts
// until kZSource is set back to 0, which each user here or CommonRestore has to do.
void PrimitiveDepth(u32 z) {
    EmitCommand(kZSource, kZPrimitive);
    EmitCommand(kPrimDepth, z << 16);
}

u32 ClampedAlpha(f32 v) {
    const s32 a = Zp2FloatToS32(v);
    return u32(a < 0 ? 0 : (a > 255 ? 255 : a));
}

// A matrix of the pool multiplied into the element's; false without room.
template <typename Build>
bool MultiplyIn(Build build) {
    // On false the caller must give up, or its model would appear without the turn. No command
    // here undoes the multiplication, so it holds for the rest of the element.
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return false;
    build(GamePtr<void>(slot));
    EmitCommand(kMultiply, slot);
    return true;
}

// A whole-screen image of an image bank, laid over the scene.
void ImageOverlay(u32 bank, s32 image, s32 x, s32 y, u32 depth, u32 render, u32 c0, u32 c1, u32 colour) {
    EmitCommand(ClearGeometry(kFog | kLighting | kCullFront | kCullBack), 0);
    EmitCommand(kTexture, kTextureFull);
    func_80073368(List());
    PrimitiveDepth(depth);
    EmitCommand(kRenderMode, render);
    EmitCommand(c0, c1);
    EmitCommand(kPrimColour, colour);
    func_80074E6C(List(), bank, image, x, y, 0x10000);
    func_800733A8(List());
    // Render mode and combiner keep the overlay's values; the next element's CommonState sets both
    // again.
    CommonRestore();
}

// One texture into texture memory for a render tile: block-loaded as 16-bit
// texels, then the tile set to its real format.
void LoadTexture(u32 image, u32 format, u32 size, u32 width, u32 height, u32 tmem, u32 tile) {
    // A row is counted in 64-bit words and the load in 16-bit texels, so byte-sized texels count
    // half. A 64 x 8 image gives 16 words and 512 texels at size 2, but 8 words and 256 texels at
    // size 1.
    const u32 lineWords = size == 2 ? width / 4 : width / 8;
    const u32 texels = size == 2 ? width * height : (width * height + 1) / 2;
    EmitCommand(0xFD000000 | format << 21 | 2u << 19, image);
    EmitCommand(0xF5000000 | format << 21 | 2u << 19 | tmem, 0x07000000);
    EmitCommand(0xE6000000, 0);
    // The last field is 2048 / lineWords rounded up, the step by which the block load recognises a
    // new row: 128 for 16 words.
    EmitCommand(0xF3000000, 0x07000000 | (texels - 1) << 12 | (2047 + lineWords) / lineWords);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xF5000000 | format << 21 | size << 19 | lineWords << 9 | tmem, tile << 24);
    EmitCommand(0xF2000000, tile << 24 | ((width - 1) << 2) << 12 | ((height - 1) << 2));
}

// The turn of elements 61 and 62: p3 as a signed speed (255 is still).
f32 Spin(const SceneChannel& ch) {
    // Values from 128 up count down from 255, so 254 is -1 and 128 is -127. With p3 = 16 the turn
    // is one degree per count of D_8018D630.
    const s32 p3 = ch.params[3];
    const s32 s = p3 < 128 ? p3 : p3 - 255;
    return f32(D_8018D630) * f32(s) * 0.0625f;
}

struct Glow {
    f32 a, b, c;
};

void Glows(u32 channel, std::initializer_list<Glow> at, f32 size, s32 r, s32 g, s32 b, s32 alpha) {
    for (const Glow& o : at) func_800A2764(o.a, o.b, o.c, size, channel, r, g, b, alpha);
}

// The model matrix with the scale (and for the shaking ones the place or the
// vectors) the element asks for, everything put back afterwards.
bool ElementMatrix(u32 channel) {
    SceneChannel& ch = Channel(channel);
    const s32 n = ch.element;
    SceneChannel saved;
    // The copy covers the whole channel, but only scale, pos, dir and up are put back, since only
    // those are altered here.
    std::memcpy(&saved, &ch, sizeof saved);
    if (n == 36 || n == 37) {
        // For these two the scale is the strength of the shake: 1 is still, and at 2 an offset of
        // 28 moves a component by 0.28. Element 36 shakes its place, element 37 its direction
        // vectors.
        const f32 j = (ch.scale < 1.0f ? 1.0f - ch.scale : ch.scale - 1.0f) * 0.01f;
        f32* moved[2] = {ch.pos, nullptr};
        if (n == 37) moved[0] = ch.dir, moved[1] = ch.up;
        for (f32* v : moved)
            if (v != nullptr)
                for (int i = 0; i < 3; ++i) v[i] += f32(func_80058940(256) - 128) * j;
        ch.scale = 1.0f;
    } else if ((n >= 43 && n <= 50) || n == 54 || n == 59) {
        // Here scale carries a fade or scroll value, so the model is drawn at size 1. ElementDraw
        // reads the real value after it has been put back.
        ch.scale = 1.0f;
    } else if (n == 62) {
        ch.scale = 0.035f;
    }
    const s32 drawn = func_800A194C(channel);
    // The console left a culled element shaken and rescaled; a static
    // channel would keep that place, so it is put back either way.
    ch.scale = saved.scale;
    std::memcpy(ch.pos, saved.pos, sizeof ch.pos);
    std::memcpy(ch.dir, saved.dir, sizeof ch.dir);
    std::memcpy(ch.up, saved.up, sizeof ch.up);
    return drawn != 0;
}

// Elements 43 to 50: the backdrop pieces of one table, fading in with the
// scale; false while they are not drawn yet.
bool Backdrop(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xFC127E0C, 0xFFFFF3F8);
    // Scale 1 is invisible, 1.5 gives alpha 127, and from 2 on the clamp holds it at 255.
    EmitCommand(kEnvColour, ClampedAlpha((ch.scale - 1.0f) * 255.0f));
    if (D_8018D6C8 == 0 || !(ch.scale > 1.01f)) return false;
    const u32* table = GamePtr<const u32>(D_8018D6C8);
    if (ch.element == 43) {
        ReflectionTowards(ch.pos);
        // For the first 120 counts both lists of element 43 have fixed depths: table[8] at 0x30
        // and then table[0] nearer, at 0x20. Later the depth source stays off primitive and the
        // 0x20 below has no effect.
        if (D_8018D630 < 120) PrimitiveDepth(0x30);
        Call(table[8]);
        EmitCommand(kPipeSync, 0);
        EmitCommand(kPrimDepth, 0x20u << 16);
    }
    Call(table[ch.element - 43]);
    EmitCommand(kZSource, 0);
    return true;
}

bool Element54(const SceneChannel& ch) {
    if (!(ch.scale > 0.01f)) return false;
    EmitCommand(ClearGeometry(kCullFront | kCullBack), 0);
    EmitCommand(kRenderMode, 0x0C1849D8);
    EmitCommand(0xFC11FFFF, 0xFFFFF638);
    EmitCommand(kPrimColour, Rgba(128, 128, 128, Zp2FloatToS32(ch.scale * 255.0f)));
    PrimitiveDepth(0x10);
    // Without its texture the band is not drawn.
    if (const u32 texture = D_8018D6F8) {
        const u32 list = List();
        // The 64 x 32 texture takes one byte per texel, 0x800 bytes in all, and its 256 palette
        // colours follow directly.
        DrawLoadPalette(list, texture + 0x800, 256);
        func_800608C8(list, texture, 8, 0, 64, 32, 0);
        func_80060DD8(list, -4096, -36, 8192, 72, 0, 0, 0, 0x7FFF, 0x1000, 0, 0, 0, 0, 0);
        func_8006114C(list);
    }
    EmitCommand(kGeometrySet, kCullBack);
    EmitCommand(kRenderMode, kOpaqueRender);
    EmitCommand(kZSource, 0);
    return true;
}

void Element59(const SceneChannel& ch) {
    EmitCommand(0xFC127FFF, 0xFFFFF438);
    EmitCommand(kTextureLut, 0);
    LoadTexture(D_8018D6E0, 0, 2, 64, 8, 0, 0);
    // The first texture fills 1024 bytes, or 128 words of texture memory, so the second starts at
    // word 128.
    LoadTexture(D_8018D6E4, 4, 1, 64, 8, 128, 1);
    // Tile edges are in quarter texels, so a rise of 1 in scale scrolls the second texture by 64
    // texels, its full width. At 1.25, s is 64, or 16 texels. Both edges are masked to their
    // 12-bit fields.
    const u32 s = u32(Zp2FloatToS32((ch.scale - 1.0f) * 256.0f)) & 0xFFF;
    EmitCommand(0xF2000000 | s << 12, 1u << 24 | ((s + (63u << 2)) & 0xFFF) << 12 | (7u << 2));
    EmitCommand(kCallList, D_8018D6D0);
    EmitCommand(kTextureLut, kLutRgba16);
}

// The element's own draw after the common state, closed by a pipe sync;
// nothing at all while a slot the whole draw needs is empty.
void ElementDraw(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    const s32 n = ch.element;
    switch (n) {
    case 35:
        if (D_8018D6B4 == 0) return;
        EmitCommand(kRenderMode, 0xC8112058);
        EmitCommand(kCallList, D_8018D6B4);
        EmitCommand(kPipeSync, 0);
        EmitCommand(kRenderMode, kOpaqueRender);
        break;
    case 36:
        Call(D_8018D6B8);
        // ElementMatrix has already put the place back, so the position recorded here is free of
        // the shake.
        D_8018D644 = channel;
        for (int i = 0; i < 3; ++i) D_8018D648[i] = ch.pos[i];
        break;
    case 37: Call(D_8018D6BC); break;
    case 38:
        ReflectionTowards(ch.pos);
        Call(D_8018D6C0);
        EmitCommand(kPipeSync, 0);
        EmitCommand(kRenderMode, 0xC81049D8);
        EmitCommand(0xFC527FFF, 0xFFFFFA38);
        // The channel's parameters colour only the second list; the first is drawn in the common
        // state.
        EmitCommand(kEnvColour, Rgba(ch.params[0], ch.params[1], ch.params[2], ch.params[3]));
        Call(D_8018D6C4);
        EmitCommand(kPipeSync, 0);
        EmitCommand(kRenderMode, kOpaqueRender);
        EmitCommand(kOpaqueCombine0, kOpaqueCombine1);
        break;
    case 40:
        Call(D_8018D6E8);
        Glows(channel,
              {{221.675f, -520.677f, -299.202f},
               {-240.954f, -525.104f, -297.025f},
               {210.5f, -542.776f, 752.128f},
               {-214.461f, -538.35f, 743.247f}},
              7.0f, 0, 64, 255, 192);
        break;
    case 41:
        EmitCommand(kPipeSync, 0);
        EmitCommand(kRenderMode, 0x0C192078);
        Call(D_8018D6EC);
        Glows(channel, {{5.018f, 3.601f, 1650.21f}}, 16.0f, 255, 128, 0, 224);
        break;
    case 51:
        if (D_8018D700 == 0) return;
        ImageOverlay(D_8018D700, 0, 560, 400, 0x7000, 0x00553078, 0xFC119623, 0xFF2FFFFF,
                     [&] {
                         const s32 g = Zp2FloatToS32((ch.scale - 1.0f) * 208.0f) & 0xFF;
                         return Rgba(g, g, g, 255);
                     }());
        break;
    case 52:
        EmitCommand(kPipeSync, 0);
        EmitCommand(kOpaqueCombine0, kOpaqueCombine1);
        Call(D_8018D6F0);
        Glows(channel, {{232.154f, -101.859f, 947.756f}, {-238.869f, -101.859f, 942.162f}}, 10.0f, 0, 100, 200,
              192);
        break;
    case 53:
        Call(D_8018D6F4);
        Glows(channel, {{8.865f, -61.236f, 1757.831f}}, 32.0f, 0, 0, 255, 192);
        break;
    case 54:
        if (!Element54(ch)) return;
        break;
    case 55:
        if (D_8018D6CC == 0) return;
        EmitCommand(kCallList, D_8018D6CC);
        EmitCommand(ClearGeometry(kFog | kLighting), 0);
        EmitCommand(kTexture, kTextureFull);
        func_800A3BE8();
        CommonRestore();
        break;
    case 56:
    case 57:
    case 58:
    case 63:
    case 64: {
        if (D_8018D708 == 0) return;
        const s32 image = n == 56 ? 4 : n == 57 ? 3 : n == 58 ? 2 : n == 63 ? 1 : 0;
        const s32 x = n == 56 ? 792 : n == 57 ? 676 : n == 58 ? 544 : n == 63 ? 424 : 72;
        // The five images share one row and fade in with the scale: alpha is 0 at 1 and 255 at 2.
        const s32 alpha = Zp2FloatToS32((ch.scale - 1.0f) * 255.0f);
        ImageOverlay(D_8018D708, image, x, 336, 0xFE00, 0x00553078, 0xFC157E2A, 0xFFFFF3F9,
                     Rgba(255, 255, 255, alpha));
        break;
    }
    case 59:
        if (D_8018D6D0 == 0) return;
        Element59(ch);
        break;
    case 60:
        if (D_8018D6D4 == 0) return;
        ReflectionTowards(ch.pos);
        // Five degrees per frame make a full turn in 72 frames.
        if (!MultiplyIn([](void* m) { func_8007B4B4(m, 0.0f, 0.0f, f32(D_80091E74) * -5.0f); })) return;
        EmitCommand(kCallList, D_8018D6D4);
        break;
    case 61:
    case 62:
        if (!(ch.roll > 0.0f)) return;
        if (n == 61) func_800A3658(channel);
        else func_800A38D8(channel);
        break;
    default:
        // 39, 42, 65 and 66 draw nothing here.
        if (n < 43 || n > 50 || !Backdrop(channel)) return;
        break;
    }
    EmitCommand(kPipeSync, 0);
}

}  // namespace

extern "C" {

void func_800A3F28(u32 channel) {
    // A culled element ends here, before any state or model command of its own is written.
    if (!ElementMatrix(channel)) return;
    CommonState();
    ElementDraw(channel);
}

void func_800A3658(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    if (!(ch.roll > 0.0f)) return;
    const f32 a = Spin(ch);
    if (!MultiplyIn([a](void* m) { func_8007B4B4(m, a, -a * 0.125f, a * 0.0625f); })) return;
    EmitCommand(kRenderMode, 0x0C184DD8);
    EmitCommand(0xFCFFB3FF, 0xFFFDFE38);
    EmitCommand(kPrimColour, Rgba(ch.params[0], ch.params[1], ch.params[2], Zp2FloatToS32(ch.roll)));
    Call(D_8018D6DC);
    EmitCommand(kRenderMode, kOpaqueRender);
    EmitCommand(kOpaqueCombine0, kOpaqueCombine1);
}

void func_800A38D8(u32 channel) {
    const SceneChannel& ch = Channel(channel);
    if (!(ch.roll > 0.0f)) return;
    const f32 angle = Spin(ch) * kZp2DegToRad;
    const f32 sa = func_8007B5A8(angle), ca = func_80079DB8(angle);
    const f32 scale = ch.scale;
    const bool placed = MultiplyIn([&](void* m) {
        alignas(16) f32 mf[4][4];
        func_80058294(GameWord(mf), sa * 0.5f - (scale - 1.0f), ca * 0.5f, 1.0f, 0.0f, 1.0f, 0.0f);
        // The translation row is filled in after func_80058294 has built the matrix and before
        // func_8007A758 passes it to the slot. It moves the model round a circle of radius 2048 in
        // its own units, starting from 0, 2048 at angle 0.
        mf[3][0] = sa * 2048.0f;
        mf[3][1] = ca * 2048.0f;
        mf[3][2] = 0.0f;
        func_8007A758(mf, m);
    });
    if (!placed) return;
    EmitCommand(kRenderMode, 0x0C1849D8);
    EmitCommand(0xFCFFFFFF, 0xFFFEFA38);
    EmitCommand(kEnvColour, Rgba(ch.params[0], ch.params[1], ch.params[2], Zp2FloatToS32(ch.roll)));
    Call(D_8018D6D8);
    CommonState();
}

void func_800A3BE8() {
    if (D_800E6990[0] == 0) return;
    const bool placed = MultiplyIn([](void* m) { func_8007BA28(m, -90.0f, 0.0f, 0.0f, 0.65f, -10.0f, -7.0f, 4.0f); });
    if (!placed) return;
    const u32 list = List();
    func_80065224(list);
    func_80065370(list, 0);
    EmitCommand(kRenderMode, 0x00504E50);
    // The caption stays at 0 until D_8018D630 passes 465 and is full from 593. Meanwhile grey
    // climbs from 128 to 255.
    s32 t = 2 * D_8018D630 - 930;
    t = t < 0 ? 0 : (t > 255 ? 255 : t);
    const u32 grey = u32(128 + t / 2);
    const u32 colour = 0xFF000000u | grey * 0x010101u;
    func_80066574(list, GameWord(D_800968C8) + 356, 0, 16, colour, 0xFF808080u, t, 0, -64, 1, 240,
                  GameWord(D_800E6990));
    func_80065274(list);
    EmitCommand(kRenderMode, 0x00504DD8);
    EmitCommand(0xFCFFFFFF, 0xFFFE793C);
    constexpr u32 kEdge = 0x00906050;
    for (s32 y : {-44, 28}) {
        // Each bar is two halves meeting at x = 0. The corner colours are swapped between them, so
        // both fade from the caption's colour in the middle to kEdge, whose alpha is 0, at the
        // outer ends.
        func_80060960(list, -96, y, 96, 2, 0, 0, 0, kEdge, colour, colour, kEdge);
        func_80060960(list, 0, y, 96, 2, 0, 0, 0, colour, kEdge, kEdge, colour);
    }
    func_8006114C(list);
}

}  // extern "C"
