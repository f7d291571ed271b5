// The front end as the rest of the game calls it. Addresses are 32-bit
// address words (see game/core/address.h).
#pragma once

#include "game/core/types.h"

extern "C" {
// Enters the front end (0 the title, 1 after a demo race).
void func_800C0810(s32 state);
// Changes the front-end page.
void func_800C9138(u32 page, s32 flag);
// The post-race results by game mode.
void func_800CD200(s32 flag);
// The save stream written to buffer (none: 0) and its size in bytes.
s32 func_800DD418(u32 buffer);
// The save stream: its size in bytes; its reader, handed to the pak read
// request, which calls it with the pak thread's arguments.
s32 func_800DD984();
void func_800DDC5C(...);
// The pak message and note screens' updates.
void func_800DBBB8(u32 inputs, s32 focused);
void func_800DC2A4(u32 inputs, s32 focused);
}
