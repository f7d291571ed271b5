// What the flame, smoke and wrapped-object draws share: a sub-list taken from
// the frame's dynamic data (an end list when there is no room), the matrix
// load of a camera-relative float matrix, the flame textures and the fog.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"

// F3DEX2 and RDP commands.
constexpr u32 kMoveFog = 0xDB080000, kMatrixLoad = 0xDA380003, kProjectionLoad = 0xDA380007;
constexpr u32 kCallList = 0xDE000000, kEndList = 0xDF000000, kPipeSync = 0xE7000000;
constexpr u32 kPrimColour = 0xFA000000, kEnvColour = 0xFB000000, kRenderMode = 0xE200001C;
constexpr u32 kTileSize = 0xF2000000;
constexpr u32 kVertices4 = 0x01004008, kVertices32 = 0x01020040;
constexpr u32 kQuad0 = 0x06000204, kQuad1 = 0x00000406;  // (0, 1, 2) and (0, 2, 3)
constexpr s32 kBillboardCommands = 24;

inline s32 RowS32(const u8* row, u32 at) {
    s32 v;
    std::memcpy(&v, row + at, 4);
    return v;
}
inline s16 RowS16(const u8* row, u32 at) {
    s16 v;
    std::memcpy(&v, row + at, 2);
    return v;
}

inline u32 FogWord(s32 multiplier, s32 offset) { return u32(multiplier) << 16 | (u32(offset) & 0xFFFF); }

// Fog from 995 - q to 1000 by the view's fog value. The value comes from
// track data times 10; from 1,075 to 1,090 the console divided by zero, so it
// is held to 0..1000 first.
inline u32 ViewFog(s32 fog) {
    fog = fog < 0 ? 0 : (fog > 1000 ? 1000 : fog);
    const s32 q = (995 - fog) / 16, n = q + 5;
    return FogWord(128000 / n, (q * 256 - 126720) / n);
}

class FlameList {
public:
    explicit FlameList(s32 capacity) : capacity_(capacity), at_(EmitData(u32(capacity) * 8)) {}
    bool Ok() const { return at_ != 0; }
    // Where the object's list starts: an end list when there was no room.
    u32 Start() const { return at_ != 0 ? at_ : GameWord(kEnd); }
    void Put(u32 w0, u32 w1) {
        if (at_ == 0 || count_ >= capacity_ - 1) return;  // the last is the end's
        u32* cmd = GamePtr<u32>(at_ + 8u * u32(count_++));
        cmd[0] = w0;
        cmd[1] = w1;
    }
    void End() {
        if (at_ == 0) return;
        u32* cmd = GamePtr<u32>(at_ + 8u * u32(count_++));
        cmd[0] = kEndList;
        cmd[1] = 0;
        at_ = 0;
    }
    // The float matrix with translation d (camera-relative) into a matrix-pool
    // slot, loaded; without a slot the list ends here.
    bool Matrix(u32 matrix, const f32* d) {
        const u32 slot = EmitMatrixSlots(1);
        if (slot == 0) {
            End();
            return false;
        }
        func_80056C2C(matrix, slot, d[0], d[1], d[2]);
        Put(kMatrixLoad, slot);
        return true;
    }
    // The flame's 32 x 48 textures: 16-bit colour on tile 0 at texture memory
    // 0, 4-bit intensity on tile 1 at word 384.
    void FlameTextures(u32 colour, u32 intensity) {
        Put(0xFD100000, colour);
        Put(0xF5100000, 0x07000000);
        Put(0xE6000000, 0);
        Put(0xF3000000, 0x075FF100);
        Put(kPipeSync, 0);
        Put(0xF5101000, 0x00080050);
        Put(kTileSize, 0x0007C0BC);
        Put(0xFD900000, intensity);
        Put(0xF5900180, 0x07000000);
        Put(0xE6000000, 0);
        Put(0xF3000000, 0x0717F400);
        Put(kPipeSync, 0);
        Put(0xF5800580, 0x01080050);
        Put(kTileSize, 0x0107C0BC);
    }

private:
    static constexpr u32 kEnd[2] = {kEndList, 0};
    s32 capacity_;
    u32 at_;
    s32 count_ = 0;
};
