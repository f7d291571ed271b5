// The copies frame interpolation keeps of what a game frame built. Private to
// frame interpolation.
#pragma once

#include <cstdint>

#include "portkit/fast/gfx_types.h"

namespace zp2interp {

// A blended matrix, row-major with the translation in row 3.
using Zp2Mtx = Fast::MtxF;

// An N64 vertex as the game writes it.
struct Vtx16 {
    int16_t x, y, z;
    uint16_t flag;
    int16_t s, t;
    uint8_t colour[4];  // or the normal, and alpha
};
static_assert(sizeof(Vtx16) == 16);

// A look-at lighting record: two 16-byte lights, each with its direction in
// signed bytes 8 to 10.
struct LookAt32 {
    uint8_t bytes[32];
};
static_assert(sizeof(LookAt32) == 32);

}  // namespace zp2interp
