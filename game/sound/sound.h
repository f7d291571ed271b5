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

// Positioned sounds. A point (position, motion) is the address word of three
// f32; a view or racer is its record's address word (view 0: the nearest view).
// The io words hold an f32 pitch, s32 volume, s32 pan; mix is an s32 out word.
// The core: 1 when the source is heard from the view, else 0 (volume 0).
s32 func_8005D9BC(u32 pitch, u32 volume, u32 pan, u32 mix, u32 view, u32 position, u32 motion);
// One-shots: the handle, 0 when inaudible or not posted.
u32 func_8005DF20(s32 sound, u32 view, s32 volume, u32 position, u32 motion, f32 pitch);
u32 func_8005DED4(s32 sound, u32 view, u32 position, u32 motion);
u32 func_8005E004(u32 racer, s32 sound);
u32 func_8005E04C(u32 racer, s32 sound, s32 volume, f32 pitch);
s32 func_8005DFAC(u32 racer, u32 pitch, u32 volume, u32 pan, u32 mix);
u32 func_8005E544(s32 sound, s32 volume, u32 point);
// Looping sounds kept in the caller's handle word (its address): started,
// updated, or stopped and cleared as they come into and go out of range.
void func_8005E09C(u32 racer, s32 sound, s32 volume, u32 handle, f32 pitch);
void func_8005E1B4(u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch);
void func_8005E2E4(u32 position, u32 motion, s32 sound, s32 volume, u32 handle, f32 pitch);
// Level only, from the view looking nearest the point: 1 when there is one.
s32 func_8005E45C(u32 volume, u32 mix, u32 point);

// Engines: start the sets (1: the bike-selection preview), one logic frame,
// stop the preview, the preview's four levels.
void func_8005E5A4(s32 preview);
void func_8005E8AC();
void func_8005F528();
void func_8005F5B0(s32 unused, s32 pan, f32 level0, f32 level1, f32 level2, f32 level3, f32 pitch);
}
