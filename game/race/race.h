// Racing as the rest of the game calls it: racers, cameras and race modes.
// Addresses are 32-bit address words (see game/core/address.h).
#pragma once

#include "game/core/types.h"

extern "C" {
// Game objects: set-up with the pools, one update pass.
void func_80097040();
void func_80097430();
// Cameras: one chase-camera update; the single-player camera events.
void func_80097F10(u32 viewRecord, s32 flag);
void func_8009B230();
void func_8009B2BC();

// The time-trial ghost: set-up, recording of one step, keeping the best.
void func_800AC1E8();
void func_800AD138();
void func_800AE150();
// The pre-race intro: its texts; its overlay (0 once it has ended).
void func_800B0F10();
s32 func_800B1558(s32 frames);

// A racer's step: view buttons, the update from a 6-byte input record, the
// computer driver filling one.
void func_800F2958(u32 racer, u32 pad, u32 previousButtons, u32 controlRecord);
void func_800F3F74(u32 inputRecord, s32 n, s32 n2, u32 previousButtons, u32 controlRecord, s32 renderFlag,
                   s32 stepCounter);
void func_800F8088(u32 inputRecord, u32 racer, u32 controlRecord);

// The start: gantry and attachments, grid, pre-race cameras, one step.
void func_801342B8();
void func_801343BC();
void func_80134A44();
void func_80134C30();
// Drone mode: load, race set-up, one step. Ships for the ship cheat.
void func_8013C2A0();
void func_8013C334();
void func_8013D7E0();
void func_8014AFC8();
}
