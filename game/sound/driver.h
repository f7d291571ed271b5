// The audio driver's own calls and words, shared by its start-up, its frame
// and the music control (the rest of the game calls game/sound/sound.h).
#pragma once

#include "game/core/types.h"

// The song buffer holds one compressed sequence while it plays.
constexpr s32 kSongBytes = 14336;
// Rows of the ROM's music table that start-up read; 0 when none fit the ROM.
extern u32 gZp2SongRows;

extern "C" {
// The synthesizer's DMA-new routine and sample read (their addresses are kept in its records).
u32 func_8005BF64(u32 stateOut);
u32 func_8005BDF0(u32 address, s32 length, u32 state);
// Retires sample buffers idle for three frames.
void func_8005C010();
// The music state machine and the sound-effect service, once per build.
void func_8005C9B4();
void func_8005D178();
}
