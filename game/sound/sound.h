// Game sound as the rest of the game calls it. Volumes run 0 to 0x10000.
// Addresses are 32-bit address words (see game/core/address.h).
#pragma once

#include "game/core/types.h"

extern "C" {
// Audio frames: start-up, start the prepared task, build the next list.
void func_8005C0BC();
void func_8005C538(s32 flag);
void func_8005C688();

// Music: request a song (-1 none), stop, volume, fade-out and fade-in frames.
void func_8005C88C(s32 song);
void func_8005C8B8();
void func_8005C8D4(s32 volume);
void func_8005C8EC(s32 outFrames, s32 inFrames);

// Effects: queue one (answers its handle, 0 when full), volume, stop all.
u32 func_8005CCE0(s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch);
// Update or stop the sound of a handle; look it up (non-zero while playing or
// queued; the out words, each 0 for none, take its f32 pitch, s32 volume and s32 pan).
void func_8005CD90(u32 handle, s32 volume, s32 pan, s32 mix, f32 pitch);
void func_8005CE14(u32 handle);
u32 func_8005CE68(u32 handle, u32 pitchOut, u32 volumeOut, u32 panOut);
void func_8005CF84(s32 volume);
void func_8005CFB4();
// Speech: volume (0 disables it), empty the queue, queue a sample, start the next.
void func_8005CF9C(s32 volume);
void func_8005CFC4();
void func_8005CFE0(s32 sample, s32 player);
void func_8005D0C8();

// Racers' sounds: one at a racer's position; engine voices; engines of one step.
void func_8005E04C(u32 racer, s32 sound, s32 volume, f32 pitch);
void func_8005E5A4(s32 flag);
void func_8005E8AC();
}
