/*
 * Writes the game memory that the flare depth update works from and reads back which depth pixels
 * it changed. The constructor resets the shared globals, the depth record and the log of wrapped
 * calls, so it has to run before glows, views or walls are added.
 */
#include "tests/port/flarez/flare_world.h"

#include <cstring>

#include "game/core/address.h"
#include "port/flarez/flarez.h"
#include "renderer/depth_record.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

extern "C" uint16_t __wrap_GfxGetPixelDepth(float x, float y) {
    zp2test::PixelDepth().asked.push_back({x, y});
    return zp2test::PixelDepth().answer;
}
extern "C" void __wrap_GfxGetPixelDepthPrepare(float x, float y) { zp2test::PixelDepth().prepared.push_back({x, y}); }

namespace zp2test {

namespace {
constexpr uint32_t kGlowSize = 256;
uint8_t* GlowAt(int g) { return GamePtr<uint8_t>(TestWord(uint32_t(g) * kGlowSize)); }
}  // namespace

PixelDepthCalls& PixelDepth() {
    static PixelDepthCalls calls;
    return calls;
}

FlareWorld::FlareWorld() {
    for (int e = 0; e < 8; ++e) D_800B3490[2 * e] = kDepthTable[e][0], D_800B3490[2 * e + 1] = kDepthTable[e][1];
    D_8018D748 = 0;
    for (uint32_t& w : D_8018D750) w = 0;
    D_8017C950 = 1;
    SetView(0, {0, 0, 320, 240, 160, 120, 160, 120});
    D_80178694 = 1.0f;
    D_8017869C = 1.0f;
    for (uint16_t& w : zp2_flare_zbuf) w = 0x1234;
    Fast::Zp2DepthReset();
    Fast::gZp2DepthSpotCount = -1;
    PixelDepth() = {};
}

void FlareWorld::SetGlow(int g, int view, float x, float y, float depth, bool visible) {
    uint8_t* glow = GlowAt(g);
    // Cleared only while the list slot is empty, so a second call for another view keeps the first
    // view's values and the far mark.
    if (D_8018D750[g] == 0) std::memset(glow, 0, kGlowSize);
    D_8018D750[g] = GameWord(glow);
    if (D_8018D748 < g + 1) D_8018D748 = g + 1;
    // The per-view parts are 40 bytes each from offset 36, so view 1 starts at 76.
    uint8_t* sub = glow + 36 + 40 * view;
    std::memcpy(sub, &x, 4);
    std::memcpy(sub + 4, &y, 4);
    std::memcpy(sub + 8, &depth, 4);
    sub[20] = visible ? 1 : 0;
}

void FlareWorld::SetFar(int g, bool far) { GlowAt(g)[211] = far ? 1 : 0; }

void FlareWorld::SetView(int v, ViewportRecord r) { D_8017C968[v] = r; }

std::vector<int> FlareWorld::Written() {
    std::vector<int> out;
    for (int i = 0; i < kZp2FlareZbufWidth * kZp2FlareZbufHeight; ++i)
        if (zp2_flare_zbuf[i] != 0x1234) out.push_back(i);
    return out;
}

void Wall(float z, const float px[3], const float py[3]) {
    float corners[3][Fast::kZp2CornerValues] = {};
    for (int k = 0; k < 3; ++k) {
        // Turns pixels into clip coordinates with w = 1, y pointing up: pixel (240, 60) becomes
        // (0.5, 0.5).
        corners[k][0] = (px[k] - 160) / 160;
        corners[k][1] = (120 - py[k]) / 120;
        corners[k][3] = 1;
    }
    Fast::Zp2DepthAddTri(corners, 160, 120, 160, 120, false, true, z, nullptr, 0, 0);
}

void Wall(float z) {
    // Large enough for one triangle to cover the screen: at the far corner (320, 240), 321 / 701 +
    // 241 / 501 is about 0.94, still below 1.
    const float px[3] = {-1, 700, -1}, py[3] = {-1, -1, 500};
    Wall(z, px, py);
}

}  // namespace zp2test
