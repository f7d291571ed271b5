// The text state's setters, text blocks, one glyph drawn at once as a texture
// rectangle or a sprite-batch quad, and the queue that draws every copy of a
// glyph after one texture load.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/font.h"
#include "game/draw/texrect.h"
#include "zp2_data.h"

namespace {

constexpr u32 kNoGradient = 0xFF00FF;
constexpr u32 kOpaque = 0xFF000000;
constexpr u32 kShadowColour = 0x80000000;  // black, alpha 0x80

constexpr u32 kPipeSync = 0xE7000000;
constexpr u32 kPrimColour = 0xFA000000;
constexpr u32 kPerspective = 0xE3000C00, kPerspectiveOn = 0x80000;
constexpr u32 kCombineTexPrim[2] = {0xFC119623, 0xFF2FFFFF};
constexpr u32 kCombineTexShade[2] = {0xFC121824, 0xFF33FFFF};

constexpr u32 kNodes = 1024;
constexpr u32 kRuns = 64;
constexpr u32 kColours = 16;

// Screen bounds: the 320 x 240 screen and one screen beyond each edge.
bool Outside(s32 x, s32 y) { return x < -320 || x > 640 || y < -240 || y > 480; }

void ForgetFontChoice() { D_801823EC = D_801823F0 = 0; }

// Our colours hold red in the low byte; the primitive colour wants 0xRRGGBBAA.
u32 Primitive(u32 colour) {
    return (colour & 0xFF) << 24 | (colour >> 8 & 0xFF) << 16 | (colour >> 16 & 0xFF) << 8 | colour >> 24;
}

GlyphNode* Nodes() { return GamePtr<GlyphNode>(D_80182408); }
GlyphRun* Runs() { return GamePtr<GlyphRun>(D_80182410); }

// Texture rectangles end a quarter pixel inside the glyph's far edges.
void Rect(u32 list, s32 left, s32 top, s32 right, s32 bottom, u32 scale) {
    DrawTexRect(list, 4 * left, 4 * top, 4 * right - 4, 4 * bottom - 4, 8, 0, scale, scale);
}

void SwitchMode(u32 list, const u32 (&combine)[2]) {
    func_8006541C(list);
    DrawAppend(list, kPipeSync, 0);
    DrawAppend(list, kPerspective, 0);
    DrawAppend(list, combine[0], combine[1]);
}

}  // namespace

extern "C" {

void func_80063DF0() {
    D_80182408 = func_80063800(kNodes * sizeof(GlyphNode));
    D_80182410 = func_80063800(kRuns * sizeof(GlyphRun));
}

void func_80063E24() {}

void func_80063E2C(s32 font) {
    D_80182E70 = u32(font) & 0xFF;
    ForgetFontChoice();
}

void func_80063E4C(s32 size) {
    const s32 n = s32(u32(size) & 0xFF);
    D_80182EA4 = u32(n);
    D_80182E88 = -2;
    D_80182E98 = n < 16 ? 1 : (n < 31 ? n : 31) / 8;
    D_80182E8C = n + n / 2;
    ForgetFontChoice();
}

void func_80063ED0(s32 spacing) { D_80182E88 = s8(spacing); }

void func_80063EE4(s32 height) { D_80182E8C = s32(u32(height) & 0xFF); }

void func_80063EF4(u32 colour) {
    D_80182E84 = colour | kOpaque;
    D_80182E6C = kNoGradient;
}

void func_80063F18(s32 on) { D_80182EA0 = u32(on); }

void func_80065224(u32 list) {
    DrawAppend(list, 0xDE000000, GameWord(D_800930A8));
    func_80063C08();
    D_801823F4 = 0;
    D_80182404 = -1;
}

void func_80065274(u32 list) {
    func_8006541C(list);
    DrawAppend(list, kPipeSync, 0);
    DrawAppend(list, kPerspective, kPerspectiveOn);
}

void func_800652D8(u32 list) {
    SwitchMode(list, kCombineTexPrim);
    D_80182E80 = 0;
    D_80182E78 = 0;
}

void func_80065370(u32 list, s32 z) {
    SwitchMode(list, kCombineTexShade);
    D_80182E80 = 1;
    D_80182E78 = z;
}

s32 func_8006421C(u32 list, u32 glyph, u32 scale, s32 x, s32 y, u32 colour) {
    if (glyph == 0) return 0;
    const TreeGlyph& g = *GamePtr<const TreeGlyph>(glyph);
    const s32 w = GlyphScaled(GlyphWidth(g), scale), h = GlyphScaled(GlyphHeight(g), scale);
    // A scale of 0 draws nothing, and the texture step would divide by it.
    if (Outside(x, y) || scale == 0) return w;
    const s32 top = y - GlyphScaled(GlyphTop(g), scale);
    const u32 palette = colour >> 28;
    const u32 k = colour | kOpaque;
    const bool load = D_801823F4 != glyph || D_80182404 != s32(palette);
    D_801823F4 = glyph;
    D_80182404 = s32(palette);
    const bool shadow = D_80182E7C != 0;
    const s32 off = D_80182E98;
    if (D_80182E80 != 0) {
        if (load) func_800608C8(list, g.data, 4, 0, s32(GlyphLine(g)), s32(GlyphHeight(g)), s32(palette));
        const u32 bottom = D_80182E6C == kNoGradient ? k : D_80182E6C | kOpaque;
        const s32 z = D_80182E78, sw = s32(GlyphWidth(g)), sh = s32(GlyphHeight(g));
        if (shadow) {
            func_80060960(list, x + off, top + off, w, h, z, sw, sh, kShadowColour, kShadowColour, kShadowColour,
                          kShadowColour);
            func_8006114C(list);
        }
        func_80060960(list, x, top, w, h, z, sw, sh, k, k, bottom, bottom);
        if (shadow) func_8006114C(list);
        return w;
    }
    if (load) {
        QuadTexture t{};
        t.image = g.data;
        t.width = u16(GlyphLine(g));
        t.height = u16(GlyphHeight(g));
        t.palette = u16(palette);
        t.texelSize = 4;
        DrawLoadTexture(list, t);
    }
    if (shadow) {
        DrawAppend(list, kPrimColour, Primitive(kShadowColour));
        // The shadow ends at the glyph's own corner, so it shows only below
        // and to the right.
        Rect(list, x + off, top + off, x + w, top + h, scale);
    }
    if (shadow || D_801823F8 != k) {
        DrawAppend(list, kPrimColour, Primitive(k));
        D_801823F8 = k;
    }
    Rect(list, x, top, x + w, top + h, scale);
    return w;
}

s32 func_80065008(u32 glyph, u32 scale, s32 x, s32 y, u32 colour) {
    if (Outside(x, y)) return 1;
    // The console wrote at address 0 before the front end took the areas;
    // refused, the layout draws the glyph at once.
    if (D_80182408 == 0 || D_80182410 == 0) return 0;
    if (D_8018240C >= kNodes) return 0;
    if (D_80182400 < 0 || colour != D_801823FC) {
        s32 index = 0;
        while (index < D_80182458 && D_80182418[index] != colour) ++index;
        if (index == D_80182458) {
            if (D_80182458 >= kColours) return 0;
            D_80182418[D_80182458++] = colour;
        }
        D_801823FC = colour;
        D_80182400 = index;
    }
    GlyphRun* runs = Runs();
    u32 run = 0;
    while (run < D_80182414 && (runs[run].glyph != glyph || runs[run].scale != scale)) ++run;
    if (run == D_80182414) {
        if (D_80182414 >= kRuns) return 0;
        runs[D_80182414++] = {0, scale, glyph};
    }
    const u16 node = D_8018240C++;
    Nodes()[node] = {u16(runs[run].first << 4 | u32(D_80182400)), s16(x), s16(y)};
    runs[run].first = node;
    return 1;
}

void func_8006541C(u32 list) {
    if (D_80182EA0 == 0) return;
    const GlyphRun* runs = Runs();
    for (u32 r = 0; r < D_80182414; ++r) {
        for (u32 n = runs[r].first; n != 0;) {
            const GlyphNode& node = Nodes()[n];
            func_8006421C(list, runs[r].glyph, runs[r].scale, node.x, node.y, D_80182418[node.link & 0xF]);
            n = node.link >> 4;
        }
    }
    func_8006114C(list);
    D_8018240C = 1;
    D_80182458 = 0;
    D_80182414 = 0;
    // The console kept the current colour's index past the flush, so the next
    // colour queued could take its emptied slot and recolour those glyphs.
    D_80182400 = -1;
}

}  // extern "C"
