// Hand-made corners for the CPU depth record: N64 pixels with the viewport
// at its start values (centre 160, 120, half size 160, 120).
#pragma once

#include "renderer/depth_record.h"

#include <array>

namespace zp2test {

using Corner = std::array<float, Fast::kZp2CornerValues>;

// A corner at N64 pixel (px, py) with depth pz, at clip-space w.
inline Corner Pixel(float px, float py, float pz, float w = 1.0f) {
    Corner c{};
    c[0] = (px - 160.0f) / 160.0f * w;
    c[1] = (120.0f - py) / 120.0f * w;
    c[2] = (pz * 2.0f - 1.0f) * w;
    c[3] = w;
    return c;
}

inline Corner Clip(float x, float y, float z, float w) {
    Corner c{};
    c[0] = x, c[1] = y, c[2] = z, c[3] = w;
    return c;
}

inline void AddTri(const Corner& a, const Corner& b, const Corner& c, bool depthTest = false,
                   const Fast::Zp2DepthCut* cut = nullptr, uint8_t kind = Fast::kZp2DepthTriangle,
                   uint32_t flags = 0) {
    float corners[3][Fast::kZp2CornerValues];
    for (int k = 0; k < Fast::kZp2CornerValues; ++k) corners[0][k] = a[k], corners[1][k] = b[k], corners[2][k] = c[k];
    Fast::Zp2DepthAddTri(corners, 160, 120, 160, 120, depthTest, false, 0, cut, kind, flags);
}

// Every test starts from an empty record, the start placement and no spots.
inline void ResetDepthRecord() {
    Fast::Zp2DepthReset();
    Fast::sZp2Scissor[0] = 0, Fast::sZp2Scissor[1] = 0, Fast::sZp2Scissor[2] = 320, Fast::sZp2Scissor[3] = 240;
    Fast::sZp2Oml = 0;
    Fast::gZp2DepthSpotCount = -1;
    Fast::gZp2DepthDiag = false;
}

}  // namespace zp2test
