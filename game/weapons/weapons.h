// Weapons, shots and effects as the rest of the game calls them. Addresses
// are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// An effect-pool record; only the fields the object draw pass reads are named.
struct EffectSlot {
    u8 pad0[664];
    f32 pos[3];
    u32 displayList;  // deferred list in the frame's dynamic data
    u8 drawFlags;  // 0x04 hidden, 0x01 deferred
    u8 pad681[3];
    u32 next;  // the active list's next record
    u8 pad688[4];
    u32 draw;  // draw(view record, record, parity)
    u8 pad696[4];
    u32 viewMask;  // bit per view
    u8 pad704[8];
};
static_assert(sizeof(EffectSlot) == 712);
static_assert(offsetof(EffectSlot, pos) == 664);
static_assert(offsetof(EffectSlot, displayList) == 676);
static_assert(offsetof(EffectSlot, drawFlags) == 680);
static_assert(offsetof(EffectSlot, next) == 684);
static_assert(offsetof(EffectSlot, draw) == 692);
static_assert(offsetof(EffectSlot, viewMask) == 700);

extern "C" {
// The effect pool's updates; the shot pool's step and its draw for one view.
void func_800FFA10();
void func_8010B944();
void func_8010C1EC(u32 viewRecord, s32 parity);
// Uses the racer's held item on the fire button.
void func_80100A04(u32 inputRecord, u32 racer, u32 previousButtons, u32 controlRecord);
// A large explosion (also a wrecked racer's last).
void func_80101CC0(u32 racer, u32 position, u32 a, u32 b);
// Hands the racer a weapon code, taken up by its holder on the next update.
void func_801114B0(u32 racer, s32 code);
// The racer's weapon holder and marker objects (answers the object).
u32 func_801114CC(u32 racer);
u32 func_801304A8(u32 racer);
// Screen tints: set one; count the holds down and fade them.
void func_8012A290(u32 racer, s32 colour, f32 intensity, f32 hold);
void func_8012A408();
// Smoke behind a racer.
void func_80144DA0(u32 racer, s32 a, s32 b);
}
