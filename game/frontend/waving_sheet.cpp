// A small cloth for the front end: a 5 x 8 grid fixed at its left edge that
// ripples like a flag. The pole's value comes from a few slowly running
// phases; the history carries it along, so column j shows what the pole did
// 9 j updates ago.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/draw/emit.h"
#include "game/frontend/framework.h"
#include "port/log/log.h"
#include "port/ultra/mtx.h"

namespace {

// Two blocks of 40 vertices. The lowest bit of D_80091E70 picks the one to fill and draw, so the
// block of the other parity, which an earlier display list may still read, is left alone.
constexpr u32 kVertexBytes = 2 * kSheetRows * kSheetColumns * sizeof(FrontVertex);
constexpr u32 kBlockBytes = kVertexBytes / 2;
constexpr u32 kRowBytes = kSheetColumns * sizeof(FrontVertex);
// Column 7 reads history entry 63, so kSheetHistory must be at least 64; a longer lag needs a
// longer history.
constexpr s32 kLag = 9;  // updates between neighbouring columns
constexpr f32 kTurn = 6.2831855f;
constexpr f32 kResting = 0.001f;

constexpr u32 kVertex = 0x01000000, kTri2 = 0x06000000;
constexpr u32 kPipeSync = 0xE7000000, kLoadSync = 0xE6000000;
constexpr u32 kRenderMode = 0xE200001C, kPrimColour = 0xFA000000;
constexpr u32 kOpaque = 0x0F0A4000, kTranslucent = 0x005041C8;
constexpr u32 kDepthCompare = 0x10, kDepthUpdate = 0x20;
constexpr u32 kSmoothOn = 0xD9FFFFFF, kSmoothOff = 0xD9DFFFFF, kSmooth = 0x00200000;
constexpr s32 kMaxTexels = 2048;
constexpr u32 kPaletteBytes = 256 * 2;

// (a - b) x c + d for the colour and the alpha, the same in both cycles.
struct Combiner {
    u32 w0, w1;
};
// The fields differ in width: colour a and b take 4 bits, colour c takes 5 and the others 3. That
// is why zero is written as 15, 31 and 7 respectively.
constexpr Combiner Combine(u32 a, u32 b, u32 c, u32 d, u32 aa, u32 ab, u32 ac, u32 ad) {
    return {0xFC000000 | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c,
            b << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad};
}
constexpr u32 kTex = 1, kPrim = 3, kShade = 4, kZero = 7;
// The picture shaded, or the shade alone, with the primitive alpha.
constexpr Combiner kPictureCombine = Combine(kTex, 15, kShade, kZero, kTex, kZero, kPrim, kZero);
constexpr Combiner kShadeCombine = Combine(15, 15, 31, kShade, kZero, kZero, kZero, kPrim);
static_assert(kPictureCombine.w0 == 0xFC121624 && kPictureCombine.w1 == 0xFF2FFFFF);
static_assert(Combine(15, 15, 31, kShade, kZero, kZero, kZero, kShade).w1 == 0xFFFE793C);

WavingSheet& Sheet(u32 sheet) { return *GamePtr<WavingSheet>(sheet); }

// Sync, render mode and shading, then four strips of a vertex load and 7
// triangle pairs.
static_assert(3 + (kSheetRows - 1) * (1 + kSheetColumns - 1) == kSheetMeshCommands);

// The triangle command wants vertex slots doubled: slots 0, 1 and 9 pack to 0x000212.
u32 Tri(s32 a, s32 b, s32 c) { return u32(a * 2) << 16 | u32(b * 2) << 8 | u32(c * 2); }

// Four strips of two sheet rows, each 7 quads, from the block of this parity.
void Strips(const WavingSheet& s) {
    // D_80091E70 must have the same parity as when Vertices filled the block, or the strips show
    // the other block's older positions.
    const u32 block = s.vertices + u32(D_80091E70 & 1) * kBlockBytes;
    for (s32 k = 0; k + 1 < kSheetRows; ++k) {
        // Puts the upper row in slots 0 to 7 and the lower in 8 to 15, which is why the indices
        // below add kSheetColumns for the lower row.
        EmitCommand(kVertex | 16u << 12 | 16u << 1, block + u32(k) * kRowBytes);
        for (s32 j = 0; j + 1 < kSheetColumns; ++j) {
            const s32 a = j, b = j + 1, c = kSheetColumns + j + 1, d = kSheetColumns + j;
            EmitCommand(kTri2 | Tri(a, b, c), Tri(a, c, d));
        }
    }
}

void Vertices(const WavingSheet& s, s32 r, s32 g, s32 b) {
    FrontVertex* v = GamePtr<FrontVertex>(s.vertices + u32(D_80091E70 & 1) * kBlockBytes);
    for (s32 i = 0; i < kSheetRows; ++i) {
        for (s32 j = 0; j < kSheetColumns; ++j) {
            // Away from the pole the sheet is freer to move.
            const f32 u = f32(j) * s.history[kLag * j][i] * s.scale / 8.0f;
            // u is 0 at column 0, giving 192. Pole values stay within -1 to 1, so with scale 1
            // column 7 reaches u = 0.875 and a shade of 80; the opposite swing would give 304 and
            // is capped.
            const s32 shade = std::clamp(Zp2FloatToS32(192.0f - 128.0f * u), 0, 255);
            FrontVertex& out = v[i * kSheetColumns + j];
            out.x = s16(Zp2FloatToS32(f32(320 * j / 7) + 4.0f * u));
            out.y = s16(Zp2FloatToS32(f32(60 * i) + 8.0f * u));
            out.z = s16(Zp2FloatToS32(32.0f * u));
            out.flag = 0;
            // Texture coordinates count 1/32 texel, so the last column lands on texel width - 1
            // and the last row on height - 1. Sizes up to 1024 keep them within s16.
            out.s = s16((s.width - 1) * 32 * j / 7);
            out.t = s16((s.height - 1) * 8 * i);
            out.r = u8(r * shade / 255);
            out.g = u8(g * shade / 255);
            out.b = u8(b * shade / 255);
            out.a = 255;
        }
    }
}

}  // namespace

namespace frontend {

// An entry is 24 bytes, with the palette and tile offsets, counted from the block's start, at 12
// and 16. Each offset is compared with size before being subtracted, since the unsigned difference
// would wrap. out is written only on success.
bool SheetPictureAt(u32 block, u32 size, s32 index, SheetPicture& out) {
    auto outside = [&] {
        static bool sSaid = false;
        if (!sSaid) {
            sSaid = true;
            zp2_log("[zp2] waving sheet picture %d is outside its picture block\n", int(index));
        }
        return false;
    };
    if (block == 0 || index < 0 || 24 * (u64(index) + 1) > size) return outside();
    const u32 entry = block + 24 * u32(index);
    const u32 palette = *GamePtr<u32>(entry + 12), tile = *GamePtr<u32>(entry + 16);
    if (tile > size || size - tile < 8 || palette > size || size - palette < 8 + kPaletteBytes) return outside();
    const u32 w = *GamePtr<u16>(block + tile), h = *GamePtr<u16>(block + tile + 2);
    // Counts 16-bit units of one-byte texels, with a cap: 32 x 32 gives 512. SheetPictureLoad uses
    // the same formula, so the check covers what it loads.
    const u32 texels = std::min<u32>((w * h + 1) / 2, kMaxTexels);
    if (w == 0 || h == 0 || (size - tile - 8) / 2 < texels) return outside();
    out = {block + tile + 8, block + palette + 8, s32(w), s32(h)};
    return true;
}

// Width and height must be at least 1, as SheetPictureAt ensures; at 0 the size fields, which
// subtract 1, would wrap.
void SheetPictureLoad(const SheetPicture& p) {
    const u32 w = u32(p.width), h = u32(p.height);
    EmitCommand(0xE3000E02, 0x8000);  // colour-indexed lookup: RGBA 16
    EmitCommand(0xFD100000, p.palette);
    EmitCommand(0xF5000100, 0x07000000);
    EmitCommand(kLoadSync, 0);
    EmitCommand(0xF0000000, 0x07000000 | 255u << 14);
    const u32 texels = std::min<u32>((w * h + 1) / 2, kMaxTexels);
    const u32 words = std::max<u32>(1, w / 8);
    const u32 dxt = (2048 + words - 1) / words;
    const u32 line = ((w * 64 + 448) >> 9) & 0x1FF;
    EmitCommand(0xFD500000, p.pixels);
    EmitCommand(0xF5500000, 0x07000000);
    EmitCommand(kLoadSync, 0);
    EmitCommand(0xF3000000, 0x07000000 | (texels - 1) << 12 | (dxt & 0xFFF));
    EmitCommand(kPipeSync, 0);
    EmitCommand(0xF5480000 | line << 9, 0);
    EmitCommand(0xF2000000, ((w - 1) * 4) << 12 | (h - 1) * 4);
}

}  // namespace frontend

extern "C" {

void func_800D9968(u32 sheet, s32 pictureEntry, s32 pictureIndex, s32 fromHeap) {
    WavingSheet& s = Sheet(sheet);
    s.drive = s.scale = s.speed = 1.0f;
    std::memset(s.history, 0, sizeof s.history);
    s.phase0 = s.phase1 = s.phase2 = s.phase3 = s.main = 0.0f;
    if (fromHeap != 0) {
        // A heap block has no handle, and handle 0 makes func_800D9A70 leave it alone.
        s.vertexHandle = 0;
        s.vertices = func_8004D4A8(s32(kVertexBytes));
    } else {
        const u32 handle = func_80063730(kVertexBytes);
        s.vertexHandle = u16(handle);
        // Without a block vertices is 0, and both draw functions then return at once.
        s.vertices = handle != 0 ? func_800639B0(handle) : 0;
    }
    s.pictureHandle = 0;
    s.pixels = s.palette = 0;
    s.width = s.height = 0;
    if (pictureEntry < 0) return;
    s.pictureHandle = u16(func_80063B0C(u32(pictureEntry)));
    // The handle must be stored first: func_800D9AB0 compares it with the block to find the size.
    if (s.pictureHandle != 0) func_800D9AB0(sheet, func_800639B0(s.pictureHandle), pictureIndex);
}

void func_800D9A70(u32 sheet) {
    WavingSheet& s = Sheet(sheet);
    if (s.vertexHandle != 0) {
        func_80063878(s.vertexHandle);
        s.vertexHandle = 0;
        s.vertices = 0;
    }
    if (s.pictureHandle != 0) {
        func_80063878(s.pictureHandle);
        s.pictureHandle = 0;
        s.pixels = s.palette = 0;
    }
}

void func_800D9AB0(u32 sheet, u32 block, s32 index) {
    WavingSheet& s = Sheet(sheet);
    // Only the sheet's own picture resource has a size to check against.
    const bool own = s.pictureHandle != 0 && func_800639B0(s.pictureHandle) == block;
    frontend::SheetPicture p{};
    // Another block is passed with size 0, which fails even for index 0 because 24 > 0. The sheet
    // then has no picture and is drawn with its shade alone.
    if (!frontend::SheetPictureAt(block, own ? func_800639D0(s.pictureHandle) : 0, index, p)) {
        s.pixels = s.palette = 0;
        s.width = s.height = 0;
        return;
    }
    s.pixels = p.pixels;
    s.palette = p.palette;
    s.width = p.width;
    s.height = p.height;
}

void func_800D9B68(u32 sheet) {
    WavingSheet& s = Sheet(sheet);
    // The shift overlaps itself, hence memmove, and must come before entry 0 is overwritten.
    std::memmove(&s.history[1], &s.history[0], sizeof(s.history[0]) * (kSheetHistory - 1));
    const f32 p = s.main;
    // The weights add up to 1, which keeps the result within -1 to 1. Rows 1 and 3 mix two phases
    // and so lie between their neighbours.
    auto w = [p](f32 a, f32 b) { return 0.75f * std::sin(std::sin(b) + p) + 0.25f * std::sin(std::sin(a) + p); };
    f32* pole = s.history[0];
    pole[0] = w(s.phase1, s.phase1);
    pole[1] = w(s.phase1, s.phase2);
    pole[2] = w(s.phase2, s.phase2);
    pole[3] = w(s.phase3, s.phase2);
    pole[4] = w(s.phase3, s.phase3);
    s.main += 0.1f * s.drive;
    // With drive 1, main changes by between -0.025 and 0.225 an update, so it can briefly run
    // backwards.
    s.main += 0.125f * s.drive * std::sin(s.phase0);
    struct Turning {
        f32& phase;
        f32 step;
    };
    Turning phases[] = {{s.phase0, 0.1f}, {s.phase1, 0.07f}, {s.phase2, 0.08f}, {s.phase3, 0.09f}};
    if (s.speed > kResting) {
        for (Turning& t : phases) {
            t.phase += t.step * s.speed;
            if (t.phase >= kTurn) t.phase -= kTurn;
        }
        return;
    }
    // Settling: each phase finishes its turn and rests at 0.
    for (Turning& t : phases) {
        // A phase of 6.25 with step 0.1 passes the full turn and is set to 0, where it stays. Once
        // all four rest, the five rows get the same value, sin(main), and move as one.
        if (t.phase <= kResting) continue;
        t.phase += t.step;
        if (t.phase >= kTurn) t.phase = 0.0f;
    }
}

void func_800D9EB0(u32 sheet, s32 alpha, s32 mode, s32 noLoad, s32 shadeMode, s32 r, s32 g, s32 b) {
    const WavingSheet& s = Sheet(sheet);
    if (s.vertices == 0) return;
    Vertices(s, r, g, b);
    const u32 a = u32(std::clamp(alpha, 0, 255));
    u32 renderMode = a < 255 ? kTranslucent : kOpaque;
    // A translucent sheet is tested against depth but does not write it, so it does not hide what
    // is drawn behind it later.
    if ((mode & 1) != 0) renderMode |= a < 255 ? kDepthCompare : kDepthCompare | kDepthUpdate;
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, renderMode);
    if (shadeMode != 0)
        EmitCommand(kSmoothOn, kSmooth);
    else
        EmitCommand(kSmoothOff, 0);
    // With noLoad set, the primitive colour, combiner and texture stay as earlier commands left
    // them, and alpha only affects the render mode.
    if (noLoad == 0) {
        EmitCommand(kPrimColour, 0xFFFFFF00u | a);
        const bool picture = s.pixels != 0 && s.palette != 0;
        const Combiner& c = picture ? kPictureCombine : kShadeCombine;
        EmitCommand(c.w0, c.w1);
        if (picture) frontend::SheetPictureLoad({s.pixels, s.palette, s.width, s.height});
    }
    Strips(s);
}

// Lays the shade over the sheet at about half or a quarter strength. It fills no vertices itself,
// so func_800D9EB0 must have run with the same parity of D_80091E70.
void func_800DA654(u32 sheet, s32 bright) {
    const WavingSheet& s = Sheet(sheet);
    if (s.vertices == 0) return;
    EmitCommand(kPipeSync, 0);
    EmitCommand(kRenderMode, kTranslucent);
    EmitCommand(kPrimColour, 0xFFFFFF00u | (bright != 0 ? 128u : 64u));
    EmitCommand(kShadeCombine.w0, kShadeCombine.w1);
    Strips(s);
}

}  // extern "C"
