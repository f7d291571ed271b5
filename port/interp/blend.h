// Blending of recorded game frames for the frames shown between them.
#pragma once

#include <cstdint>

#include "portkit/fast/gfx_types.h"

// Blended matrices by N64 matrix address.
using Zp2BlendTable = Fast::MtxReplacements;

void Zp2InterpNewFrame(int slot);
void Zp2InterpBlend(int slot, float fraction, Zp2BlendTable& table);
// The renderer's replace hooks in replay runs: the blended copy, or null.
const void* Zp2InterpVtx(const void* vertices, uint32_t count);
const void* Zp2InterpMem(const void* data, uint32_t length);
