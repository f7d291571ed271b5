// The game's side of the lens-flare bridge, written by a test: the depth
// table, glows in test memory, view records and screen scales.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/core.h"

namespace zp2test {

// The RDP's public depth format: shift and threshold per exponent.
constexpr uint32_t kDepthTable[8][2] = {{6, 0x00000}, {5, 0x20000}, {4, 0x30000}, {3, 0x38000},
                                        {2, 0x3C000}, {1, 0x3E000}, {0, 0x3F000}, {0, 0x3F800}};

// What the wrapped pixel-depth calls saw, and the depth they answer.
struct PixelDepthCalls {
    std::vector<std::pair<float, float>> prepared, asked;
    uint16_t answer = 65532;
};
PixelDepthCalls& PixelDepth();

class FlareWorld {
public:
    // One full-screen view at scale 1, no glows, an empty depth record, the
    // depth image all 0x1234 (so every write shows).
    FlareWorld();
    // Glow g (in list order) in test memory; the count covers it.
    void SetGlow(int g, int view, float x, float y, float depth = 0.5f, bool visible = true);
    void SetFar(int g, bool far);
    void SetView(int v, ViewportRecord r);
    // Pixel indices whose word is no longer 0x1234.
    static std::vector<int> Written();
};

// A triangle of the depth record at depth z over the whole screen, or over
// the three N64 pixels given.
void Wall(float z);
void Wall(float z, const float px[3], const float py[3]);

}  // namespace zp2test
