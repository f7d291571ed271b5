// What the scene draw pass and the scene dressing share: the command words
// of the pass's render state and the reflection look-at towards an element.
#pragma once

#include "game/core/types.h"

namespace scenepass {

constexpr u32 kPipeSync = 0xE7000000, kCallList = 0xDE000000, kEndList = 0xDF000000;
constexpr u32 kLoadModelView = 0xDA380003, kMultiply = 0xDA380001, kMultiplyPush = 0xDA380000;
constexpr u32 kLoadProjection = 0xDA380007, kPop = 0xD8380002;
constexpr u32 kRenderMode = 0xE200001C, kPrimColour = 0xFA000000, kEnvColour = 0xFB000000;
constexpr u32 kGeometry = 0xD9000000, kGeometrySet = 0xD9FFFFFF;
constexpr u32 kZBuffer = 0x1, kShade = 0x4, kCullFront = 0x200, kCullBack = 0x400, kFog = 0x10000;
constexpr u32 kLighting = 0x20000, kTexGen = 0x40000, kTexGenLinear = 0x80000, kLod = 0x100000;
constexpr u32 kSmooth = 0x200000;
constexpr u32 kCycleType = 0xE3000A01, kOneCycle = 0, kTwoCycle = 0x00100000;
constexpr u32 kTextureLut = 0xE3001001, kLutRgba16 = 0x8000;
constexpr u32 kZSource = 0xE2001D00, kZPrimitive = 4, kPrimDepth = 0xEE000000;
constexpr u32 kTexture = 0xD7000002, kTextureOn = 0x80008000, kTextureFull = 0xFFFFFFFF;
constexpr u32 kOpaqueRender = 0xC8103078, kOpaqueCombine0 = 0xFC127FFF, kOpaqueCombine1 = 0xFFFFF238;
// What the pass starts with and the sky puts back.
constexpr u32 kPassGeometry = kZBuffer | kShade | kCullBack | kFog | kSmooth;

// G_GEOMETRYMODE clearing bits (and setting none).
inline u32 ClearGeometry(u32 bits) { return kGeometry | (~bits & 0xFFFFFF); }
inline u32 Rgba(s32 r, s32 g, s32 b, s32 a) {
    return u32(r & 0xFF) << 24 | u32(g & 0xFF) << 16 | u32(b & 0xFF) << 8 | u32(a & 0xFF);
}

// The look-at lighting record of the frame from the scene camera's eye
// towards target (scene space), loaded into the list; nothing once the
// frame's records are used up.
void ReflectionTowards(const f32* target);

}  // namespace scenepass
