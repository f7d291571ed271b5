// What the weapons' deferred draws share: a sub-list written into the frame's
// dynamic data, bounded by the room taken for it, and its commands.
#pragma once

#include "game/core/address.h"
#include "game/core/types.h"

// F3DEX2 and RDP commands.
constexpr u32 kSubMatrixLoad = 0xDA380003, kSubCallList = 0xDE000000, kSubEndList = 0xDF000000;
constexpr u32 kSubLookAtX = 0xDC08000A, kSubLookAtY = 0xDC08030A;
constexpr u32 kSubSetImage = 0xFD100000, kSubSetTile = 0xF5100000, kSubLoadSync = 0xE6000000;
constexpr u32 kSubLoadBlock = 0xF3000000, kSubTileSize = 0xF2000000, kSubPrimColour = 0xFA000000;
constexpr u32 kSubLoadBlock32x32 = 0x073FF100;  // load tile 7: 1,024 16-bit texels, 32 to a line
constexpr u32 kSubTexels32 = 31 << 2;

// One N64 vertex as the weapons' draws write it: position, then s and t in
// 1/32 texel; the flag and colour words are left as they lie.
struct DrawVertex {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 colour[4];
};
static_assert(sizeof(DrawVertex) == 16);
// A coordinate as its s16, held to the range rather than wrapped (NaN lowest).
inline s16 VertexCoord(f32 v) { return !(v > -32768.0f) ? s16(-32768) : !(v < 32767.0f) ? s16(32767) : s16(v); }

// What a deferred draw leaves when it could not have its sub-list: an end.
inline u32 SubListEnd() {
    static constexpr u32 kEnd[2] = {kSubEndList, 0};
    return GameWord(kEnd);
}

class SubList {
public:
    SubList(u32 at, s32 capacity) : at_(at), capacity_(capacity) {}
    void Put(u32 w0, u32 w1) {
        if (count_ >= capacity_) return;
        u32* cmd = GamePtr<u32>(at_ + 8u * u32(count_++));
        cmd[0] = w0;
        cmd[1] = w1;
    }
    // A 32 x 32 16-bit texture into texture memory at tmem (64-bit words).
    void Texture(u32 image, u32 tmem) {
        Put(kSubSetImage, image);
        Put(kSubSetTile | tmem, 0x07000000);
        Put(kSubLoadSync, 0);
        Put(kSubLoadBlock, kSubLoadBlock32x32);
    }
    // A 32-texel tile whose upper-left corner is (s, t) in quarter texels, 12 bits each.
    void TileOrigin(u32 tile, u32 s, u32 t) {
        s &= 0xFFF;
        t &= 0xFFF;
        Put(kSubTileSize | s << 12 | t, tile << 24 | ((s + kSubTexels32) & 0xFFF) << 12 | ((t + kSubTexels32) & 0xFFF));
    }

private:
    u32 at_;
    s32 capacity_;
    s32 count_ = 0;
};
