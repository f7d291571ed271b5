// Controller pak and saved data as the rest of the game calls it. Addresses
// are 32-bit address words (see game/core/address.h).
#pragma once

#include "game/core/types.h"

extern "C" {
// The cup track list of game modes 6 to 9, else 0.
u32 func_800669F8(s32 mode);
// The saved record's defaults; archive entry of the stored ghost (0 above 11).
void func_80066C44();
s32 func_80066FD0(s32 track, s32 layout);

// The controller-pak thread, started with the relay queue.
void func_80070B24(u32 queue);
// Requests: presence check, controller status, note state, note read. Each
// opens the controller-pak screen and ends with callback(context, result).
void func_80070C3C(u32 context, u32 callback);
void func_80070C88(u32 context, u32 callback);
void func_80070CD4(u32 context, u32 callback, s32 port, s32 size);
void func_80070D50(u32 context, u32 callback, s32 port, u32 reader);
// The first port with a controller pak, or -1.
s32 func_80070ED4();
// The rumble-pak service of one frame (reset: all motors stop).
void func_80072E00(s32 reset);
}
