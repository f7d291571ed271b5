// The alpha of an uploaded texture that has any texel below full alpha: kept
// by the texture import, read by the CPU depth record's cut-outs.
#pragma once

#include <cstdint>
#include <vector>

namespace Fast {

struct Zp2TexAlpha {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> alpha;  // width x height, rows from the top
};

}  // namespace Fast
