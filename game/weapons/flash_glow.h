// The glow the main gun charges and the Rear Maxibolt's muzzle flash share:
// a matrix, the glow set-up, two 64 x 64 4-bit intensity textures scrolled
// on their tiles, a colour and the flash shape. Private to the weapons folder.
#pragma once

#include "game/core/address.h"
#include "game/weapons/sub_list.h"
#include "zp2_data.h"

// Commands FlashGlow puts (no end).
constexpr s32 kFlashGlowCommands = 21;

namespace flashglow {

constexpr u32 kPipeSync = 0xE7000000, kSetImageI16 = 0xFD900000, kSetTileI16 = 0xF5900000, kSetTileI4 = 0xF5800800;
constexpr u32 kLoadBlock64x64 = 0x073FF200;  // load tile 7: 1,024 16-bit texels, dxt 512
constexpr u32 kWrapMask6 = 6 << 14 | 6 << 4;
constexpr u32 kTexels64 = 63 << 2;

inline void Texture(SubList& list, u32 image, u32 tmem, u32 tile) {
    list.Put(kSetImageI16, image);
    list.Put(kSetTileI16 | tmem, 0x07000000);
    list.Put(kSubLoadSync, 0);
    list.Put(kSubLoadBlock, kLoadBlock64x64);
    list.Put(kPipeSync, 0);
    list.Put(kSetTileI4 | tmem, tile << 24 | kWrapMask6);
    list.Put(kSubTileSize, tile << 24 | kTexels64 << 12 | kTexels64);
}

inline void Scrolled(SubList& list, u32 tile, s32 s, s32 t) {
    list.Put(kSubTileSize | (u32(s) & 0xFFF) << 12 | (u32(t) & 0xFFF), tile << 24 | kTexels64 << 12 | kTexels64);
}

}  // namespace flashglow

// scroll: tile 0 s and t, tile 1 s and t, in quarter texels; rgba the
// primitive colour.
inline void FlashGlow(SubList& list, u32 matrix, u32 rgba, const s32 scroll[4]) {
    list.Put(kSubMatrixLoad, matrix);
    list.Put(kSubCallList, GameWord(D_80093A98));
    list.Put(kSubCallList, GameWord(D_80160220));
    flashglow::Texture(list, GameWord(D_8015DF38), 0x100, 1);
    flashglow::Texture(list, GameWord(D_8015D718), 0, 0);
    list.Put(kSubPrimColour, rgba);
    flashglow::Scrolled(list, 0, scroll[0], scroll[1]);
    flashglow::Scrolled(list, 1, scroll[2], scroll[3]);
    list.Put(kSubCallList, GameWord(D_8015FFB8));
}
