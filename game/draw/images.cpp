// Pictures from image banks: each image cut into tiles that fit texture
// memory, drawn as texture rectangles or, in quad mode, as tinted quads of the
// sprite batch, at quarter-pixel positions with a 16.16 scale each way.
#include <cstring>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/draw/texrect.h"
#include "port/log/log.h"
#include "port/romdata/tables.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPipeSync = 0xE7000000, kTileSync = 0xE8000000, kLoadSync = 0xE6000000;
constexpr u32 kCall = 0xDE000000;
constexpr u32 kPerspective = 0xE3000C00, kPerspectiveOn = 0x80000;
constexpr u32 kTextureLut = 0xE3001001, kLutRgba16 = 0x8000;
constexpr u32 kPaletteMemory = 256;  // texture-memory word of the palette

u64 TexelBytes(u32 texelSize, u32 width, u32 height) {
    if (texelSize == 16) return u64(width) * height * 2;
    if (texelSize == 8) return u64(width) * height;
    return u64((width + 1) / 2) * height;
}

// A bank whose tiles run past game memory is cut there, said once a bank.
void SayCut(u32 bank, s32 n) {
    static u32 sSaid[16];
    static u32 sCount = 0;
    for (u32 i = 0; i < sCount; ++i)
        if (sSaid[i] == bank) return;
    if (sCount == 16) return;
    sSaid[sCount++] = bank;
    zp2_log("[zp2] image bank %08X: image %d runs past game memory, its last tiles dropped\n", bank, n);
}

void LoadPalette(u32 list, u32 palette, u32 entries) {
    DrawAppend(list, 0xFD100000, palette);  // 16-bit RGBA, one texel wide
    DrawAppend(list, kTileSync, 0);
    DrawAppend(list, 0xF5000000 | kPaletteMemory, 7u << 24);
    DrawAppend(list, kLoadSync, 0);
    DrawAppend(list, 0xF0000000, 7u << 24 | ((entries - 1) & 0x3FF) << 14);
    DrawAppend(list, kPipeSync, 0);
}

// The palette this image needs, loaded unless it is the one loaded last.
void ChoosePalette(u32 list, u32 bank, const ImageRecord& image, s32 intensity) {
    if (image.texelSize == 16) {
        if (D_80188E20 == 0) return;
        DrawAppend(list, kPipeSync, 0);
        DrawAppend(list, kTextureLut, 0);
        D_80188E20 = 0;
        return;
    }
    if (intensity != 0) return;
    const u32 palette = bank + image.palette + 8;
    if (palette == D_80188E20) return;
    if (D_80188E20 == 0) {
        DrawAppend(list, kPipeSync, 0);
        DrawAppend(list, kTextureLut, kLutRgba16);
    }
    LoadPalette(list, palette, image.texelSize == 8 ? 256 : 16);
    D_80188E20 = palette;
}

// Single precision, as on the console.
s32 Offset(s32 offset, s32 scale) { return Zp2FloatToS32(f32(offset) * f32(scale) * (1.0f / 16384.0f)); }

// Positions far off the screen wrap as the console's 32-bit sums did.
s32 Wrapped(s32 a, s32 b) { return s32(u32(a) + u32(b)); }

// The console formed scale x width in 32 bits, which wraps for large scales.
s64 Scaled(s32 scale, u32 length, int shift) { return (s64(scale) * length + 0x3FFF) >> shift; }

}  // namespace

extern "C" {

void func_80073368(u32 list) {
    DrawAppend(list, kCall, GameWord(D_80093F10));
    D_80188E20 = 0;
    D_80188E24 = 0;
    D_80188E28 = 0;
}

void func_800733A8(u32 list) {
    DrawAppend(list, kPipeSync, 0);
    DrawAppend(list, kPerspective, kPerspectiveOn);
}

void func_800733EC(u32 list, s32 z) {
    DrawAppend(list, kPipeSync, 0);
    DrawAppend(list, kPerspective, kPerspectiveOn);
    D_80188E24 = 1;
    D_80188E28 = u32(z);
}

void func_80073480(u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scaleX, s32 scaleY, s32 intensity) {
    // The console divided by the scale in the texture steps.
    if (scaleX <= 0 || scaleY <= 0) return;
    const u64 end = GameWord(zp2_image_end);
    const u64 record = u64(bank) + u64(s64(n) * s64(sizeof(ImageRecord)));
    if (record + sizeof(ImageRecord) > end) {
        SayCut(bank, n);
        return;
    }
    ImageRecord image;
    std::memcpy(&image, GamePtr<const void>(u32(record)), sizeof image);
    const u32 size = image.texelSize;
    if (size != 16 && size != 8 && size != 4) return;
    ChoosePalette(list, bank, image, intensity);
    const bool quads = D_80188E24 != 0;
    const s16 left = s16(x), top = s16(y);
    u64 at = u64(bank) + image.firstTile;
    for (u32 k = 0; k < image.tiles; ++k) {
        if (at + sizeof(ImageTile) > end) {
            SayCut(bank, n);
            break;
        }
        // Odd 4-bit tiles leave the next header on an odd address.
        ImageTile tile;
        std::memcpy(&tile, GamePtr<const void>(u32(at)), sizeof tile);
        const u32 texels = u32(at) + sizeof(ImageTile);
        const u64 bytes = TexelBytes(size, tile.width, tile.height);
        if (texels + bytes > end) {
            SayCut(bank, n);
            break;
        }
        const s32 tx = Wrapped(left, Offset(tile.x, scaleX)), ty = Wrapped(top, Offset(tile.y, scaleY));
        if (quads) {
            func_800608C8(list, texels, s32(size), intensity, tile.width, tile.height, 0);
            func_80060960(list, tx >> 2, ty >> 2, s32(Scaled(scaleX, tile.width, 16)),
                          s32(Scaled(scaleY, tile.height, 16)), s16(D_80188E28), tile.width, tile.height, D_80188E2C,
                          D_80188E30, D_80188E34, D_80188E38);
        } else {
            QuadTexture t{};
            t.image = texels;
            t.width = tile.width;
            t.height = tile.height;
            t.texelSize = u8(size);
            t.intensity = u8(intensity != 0);
            DrawLoadTexture(list, t);
            const s32 w = s32(Scaled(scaleX, tile.width, 14)), h = s32(Scaled(scaleY, tile.height, 14));
            DrawTexRect(list, tx, ty, Wrapped(tx, w), Wrapped(ty, h), 0, 0, u32(scaleX), u32(scaleY));
        }
        at = texels + bytes;
    }
    if (quads) func_8006114C(list);
}

void func_80074E30(u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scaleX, s32 scaleY) {
    func_80073480(list, bank, n, x, y, scaleX, scaleY, 0);
}

void func_80074E6C(u32 list, u32 bank, s32 n, s32 x, s32 y, s32 scale) {
    func_80074E30(list, bank, n, x, y, scale, scale);
}

void func_80073444(u32 bank, s32 n, u32 a, u32 b, u32 c, u32 d) {
    ImageRecord image;
    std::memcpy(&image, GamePtr<const ImageRecord>(bank) + n, sizeof image);
    *GamePtr<s16>(a) = image.field0;
    *GamePtr<u16>(b) = image.field2;
    *GamePtr<s16>(c) = image.field4;
    *GamePtr<u16>(d) = image.field6;
}

}  // extern "C"
