// What the skinned-model loader and the skinning share.
#pragma once

#include "game/core/types.h"

struct Pose;

// Source vertices of a model, and matrices (the root and up to 16 bones).
inline constexpr s32 kSkinSources = 256;
inline constexpr s32 kSkinBones = 17;

// The record of a table animation (or the address itself when negative); 0
// when there is none.
u32 SkinClip(s32 animation);
// The end of the loaded table when clip lies in it, else 0 (no bound known).
u32 SkinTableEnd(u32 clip);

// A converted table, or a converted model whose header words are still
// big-endian offsets (they become addresses), checked and made row's: false
// (nothing installed, the reason said once) when posing or skinning it could
// read or write past it.
bool SkinUseTable(u32 table, u32 size);
bool SkinUseModel(s32 row, u32 model, u32 size);

// Checks a converted, relocated model or animation table of size bytes:
// nullptr when posing and skinning stay inside it, else why not.
const char* SkinCheckModel(u32 model, u32 size);
const char* SkinCheckTable(u32 table, u32 size);

// out = a towards b by t / 65,536; two quaternions of opposite w sign take
// the shorter way, two identities stay the identity. out may be a or b.
void SkinBlend(const Pose& a, const Pose& b, u32 t, Pose& out);
