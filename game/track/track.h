// Track and world as the rest of the game calls it. Addresses are 32-bit
// address words (see game/core/address.h).
#pragma once

#include "game/core/types.h"

extern "C" {
// An object's light state to defaults; a vector to (0, -0.7, 0).
void func_8004E594(u32 lightState);
void func_8004E5D8(u32 vector);
// Vehicle models: bike module n into racer +12; module m of the second
// vehicle table for a racer; bike model n (cached); model record of module n.
void func_8004E5F0(s32 bike, u32 racer);
void func_8004E670(s32 m, u32 racer, u32 geometryRecord);
u32 func_8004E6C8(s32 n);
u32 func_8004E6F4(s32 n);
// The viewport records of the split layout; the matrix pool.
void func_8004E830();
void func_8004EC54();
// Position trackers: start one at a point (search: the nearest section);
// move one to a point.
void func_8004EF78(u32 point, u32 tracker, s32 search);
void func_800F1604(u32 tracker, u32 point);
// A view record for a racer; a four-word record to {0, 0, -1, -1}.
void func_8004EFFC(u32 viewRecord, u32 racer);
void func_8004F2F0(u32 record);

// Loading: the track, its animated scenery, glows, sky, asset set n (above 30
// loads nothing and answers 1), kind-99 blocks as decorative objects.
void func_800521BC(s32 track);
void func_800A666C(s32 track);
void func_800A6C30(s32 flag);
void func_800A9AE8(s32 flag);
u32 func_800EAFE8(u32 set);
void func_80146CFC();

// Per step: animated scenery, pickup touch, object light reset, standings,
// track-block transforms and their copy to the previous slot.
void func_800A6844();
void func_800ED21C(u32 pickupNode, u32 racer);
void func_800EEC78(u32 lights);
void func_800EFF00();
void func_8013BD04(s32 step, s32 previousStep);
void func_8013BD90();

// The glow occlusion test on a 320 by 240 depth image.
void func_800A85BC(u32 depthImage);
}
