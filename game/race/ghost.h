// The time-trial ghost's 64-bit path sample: movement per 8 ticks and the
// body's direction and up vector, packed small so a lap fits the pak block.
#pragma once

#include "game/core/types.h"

constexpr s32 kGhostSamples = 675;
constexpr s32 kGhostTicksPerSample = 8;
constexpr s32 kGhostMoveLimit = 511;  // 10-bit fields
constexpr s32 kGhostUnitScale = 15;  // 5-bit fields

struct GhostFields {
    s32 move[3];  // units of 8 world units, -511..511
    s32 dir[3];  // -15..15, not unit
    s32 up[3];
};

// Movement from the decoded position to the point: per axis truncated and
// limited, so a fast lap lags and the next samples catch it up.
s32 GhostMoveField(f32 delta);
// A unit vector's axis as a 5-bit field.
s32 GhostUnitField(f32 component);
u64 GhostPack(const GhostFields& fields);
GhostFields GhostUnpack(u64 sample);
// The sample of a mirrored track: x movement, direction x and up x negated.
u64 GhostMirror(u64 sample);
// The sample that moves `from` towards `to` with the given (normalised)
// direction and up vector.
u64 GhostSampleOf(const f32 from[3], const f32 to[3], const f32 dir[3], const f32 up[3]);

// A stored ghost's sample count is one its record can hold; sample index of
// such a ghost plays (never past the record's 675); the played sample moves
// pos and answers its fields (index checked by GhostPlays).
bool GhostCountUsable(s32 count);
bool GhostPlays(s32 count, s32 index);
GhostFields GhostPlay(const u64* samples, s32 index, f32 pos[3]);

// The recorder and player, once per tick with racer 0's lap progress, rear
// and front wheel points and up vector.
void func_800AC56C(u32 progress, const f32* rear, const f32* front, const f32* up);

// The ghost as drawn this frame: blended between its last two samples.
struct GhostPose {
    f32 pos[3];
    f32 dir[3];
    f32 up[3];
};
const GhostPose& GhostPoseNow();
