// Weapons, shots and effects as the rest of the game calls them. Addresses
// are 32-bit address words (see game/core/address.h).
#pragma once

#include <cstddef>

#include "game/core/types.h"

// An effect-pool record; only the fields the object draw pass and the event
// cameras read are named.
struct EffectSlot {
    u8 pad0[320];
    f32 missileDir[3];  // Leader Missile
    u8 pad332[62];
    s16 laserRoute[5];  // Laser Mine: side, sections at +394, +398, +402
    u8 pad404[184];
    s16 rocketRoute[3];  // Rear-Fire Rocket: side and the two sections
    u8 pad594[6];
    f32 pulseDir[3];  // Static Pulse
    u8 pad612[20];
    s16 magnetRoute[3];  // Magnetic Mine
    u8 pad638[2];
    s16 pulseRoute[3];  // Static Pulse
    u8 pad646[18];
    f32 pos[3];
    u32 displayList;  // deferred list in the frame's dynamic data
    u8 drawFlags;  // 0x04 hidden, 0x01 deferred
    u8 pad681;
    s16 code;  // the weapon code that launched it
    u32 next;  // the active list's next record
    u8 pad688[4];
    u32 draw;  // draw(view record, record, parity)
    u8 pad696[4];
    u32 viewMask;  // bit per view
    u8 pad704[8];
};
static_assert(sizeof(EffectSlot) == 712);
static_assert(offsetof(EffectSlot, missileDir) == 320);
static_assert(offsetof(EffectSlot, laserRoute) == 394);
static_assert(offsetof(EffectSlot, rocketRoute) == 588);
static_assert(offsetof(EffectSlot, pulseDir) == 600);
static_assert(offsetof(EffectSlot, magnetRoute) == 632);
static_assert(offsetof(EffectSlot, pulseRoute) == 640);
static_assert(offsetof(EffectSlot, pos) == 664);
static_assert(offsetof(EffectSlot, code) == 682);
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
