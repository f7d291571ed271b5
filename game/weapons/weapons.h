// Weapons, shots and effects as the rest of the game calls them. Addresses
// are 32-bit address words (see game/core/address.h).
#pragma once

#include "game/core/types.h"

extern "C" {
// Uses the racer's held item on the fire button.
void func_80100A04(u32 inputRecord, u32 racer, u32 previousButtons, u32 controlRecord);
// A large explosion (also a wrecked racer's last).
void func_80101CC0(u32 racer, u32 position, u32 a, u32 b);
// The racer's weapon holder and marker objects (answers the object).
u32 func_801114CC(u32 racer);
u32 func_801304A8(u32 racer);
// Screen tints: set one; count the holds down and fade them.
void func_8012A290(u32 racer, s32 colour, f32 intensity, f32 hold);
void func_8012A408();
// Smoke behind a racer.
void func_80144DA0(u32 racer, s32 a, s32 b);
}
