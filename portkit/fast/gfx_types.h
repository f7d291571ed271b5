// Types the window and the display-list interpreter share.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace Fast {

// One display-list command: two 32-bit words in host order, opcode in the top byte of w0.
struct F3DGfx {
    uint32_t w0;
    uint32_t w1;
};

// The N64's fixed-point matrix (64 bytes) and a 4x4 float matrix.
struct MtxS {
    int32_t m[16];
};
struct MtxF {
    float mf[4][4];
};

// Matrices to use in place of the ones a list loads, by N64 matrix address.
using MtxReplacements = std::unordered_map<const MtxS*, MtxF>;

// Back-end texture filtering.
enum FilteringMode : int { FILTER_THREE_POINT = 0, FILTER_LINEAR = 1, FILTER_NONE = 2 };

}  // namespace Fast
