// What the box rows' model and sprite draws share: the lit model set-up, the
// object matrix (a uniform scale, then an orientation, moved relative to the
// camera) and the parts' turns about z.
#pragma once

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "zp2_data.h"

constexpr u32 kBoxCall = 0xDE000000, kBoxPipeSync = 0xE7000000, kBoxCombine = 0xFC127FFF;
constexpr u32 kBoxMatrixLoad = 0xDA380003, kBoxMatrixPush = 0xDA380000, kBoxPopMatrix = 0xD8380002;

// Game memory for the matrix builders (the logic thread's alone).
inline f32 gBoxScale[16], gBoxOrient[16], gBoxObject[16], gBoxPart[16];

inline void BoxLitSetUp() {
    EmitCommand(kBoxCall, D_80093B08);
    EmitCommand(0xD7000002, 0x80008000);
    EmitCommand(0xD9FFFFFF, 0x00020000);
    EmitCommand(0xDB020000, 0x00000018);
    EmitCommand(0xDC08060A, GameWord(D_80160500));
    EmitCommand(0xDC08090A, GameWord(D_801604F8));
}

// scale(s) then orient(d, u), kept in gBoxObject.
inline void BoxOriented(f32 s, Vec3 d, Vec3 u) {
    func_80056E5C(GameWord(gBoxScale), s, s, s);
    func_80058294(GameWord(gBoxOrient), d.x, d.y, d.z, u.x, u.y, u.z);
    func_80056EA8(GameWord(gBoxScale), GameWord(gBoxOrient), GameWord(gBoxObject));
}

// gBoxObject moved by rel into the next matrix slot and loaded; false (and
// nothing emitted) when the pool is full.
inline bool BoxLoad(Vec3 rel) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return false;
    func_80056C2C(GameWord(gBoxObject), slot, rel.x, rel.y, rel.z);
    EmitCommand(kBoxMatrixLoad, slot);
    return true;
}

// A turn of degrees about z multiplied onto the current matrix and pushed.
inline bool BoxRoll(f32 degrees) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return false;
    func_80056980(GameWord(gBoxPart), degrees);
    func_80057884(GameWord(gBoxPart), slot);
    EmitCommand(kBoxMatrixPush, slot);
    return true;
}

// A box row's object of type T with its update and draw, its axes and sizes
// from the row (its corner is the caller's to place); null when the heap is full.
template <typename T>
T* BoxObject(u32 rowWord, u32 update, u32 draw) {
    const u32 object = func_800978BC(s32(sizeof(T)));
    if (object == 0) return nullptr;
    T& m = *GamePtr<T>(object);
    m.h.update = update;
    m.h.draw = draw;
    func_80146948(rowWord, GameWord(m.axis), GameWord(m.size));
    return &m;
}

inline void BoxCorner(u32 rowWord, f32* out) {
    const BoxRow& row = *GamePtr<BoxRow>(rowWord);
    for (int c = 0; c < 3; ++c) out[c] = f32(row.corner[c]);
}
