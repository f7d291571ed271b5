// What every code update and draw of the weapon holder does around its own
// states: private to the weapons folder.
#pragma once

#include "game/core/core.h"
#include "game/weapons/weapons.h"

// This frame's factor (1/4096) of a holder blend table (D_8015BA34,
// D_8015BA88, D_8015B9E0, D_8015BADC): one entry per tick count, capped at 19.
s32 HolderBlend(const s32* table);
// The weapon countdown (racer +1468) falls by the frame's ticks, never below 0.
void HolderCountdown(RacerState& r);
// The invisibility time falls by the ticks; in its last 63 the racer's
// invisibility level follows it (sound 70 as it starts to show).
void HolderFade(WeaponHolder& h, RacerState& r);
// State 1's step: the phase rises by 384 a tick; true on the update it
// reaches 0x8000, when it is 0 again and the code moves on.
bool HolderTakeUp(WeaponHolder& h);
// The helpers of every update in order: up direction, mount offset at the
// code's distances, position and the views that see the weapon.
void HolderFollow(u32 holder, f32 height, f32 back);
// The model's base orientation (16 floats at m): Z against the weapon's
// forward direction, Y along its up direction.
void HolderBase(const WeaponHolder& h, u32 m);
// The light kept at this offset of the holder, onto the frame's light list.
void HolderPushLight(WeaponHolder& h, u32 offset);
// A lone G_ENDDL in the frame's dynamic data; its address, 0 without room.
u32 HolderEndList();
