// Small helpers that let the game's HUD and draw distance follow a wide window
// and the draw-distance setting.
#include <cstdint>

#include "port/interp/screen.h"
#include "port/main/frame_loop.h"
#include "port/ultra/mtx.h"
#include "portkit/core/globals.h"

namespace {

constexpr float kFourThirds = 1.3333334f;

// x86 multiplication wraps; a signed overflow in C++ would be undefined.
int Times(int d, int k) { return int(uint32_t(d) * uint32_t(k)); }

}  // namespace

extern "C" {

float zp2_wide_factor() {
    if (!Fast::gZp2WidePerspective) return 1.0f;
    float a = Fast::gZp2ScreenAspect.load();
    return a > kFourThirds ? a / kFourThirds : 1.0f;
}

int zp2_hud_edge() {
    float w = zp2_wide_factor();
    if (!(w > 1.001f) || zp2_hud_edges_on == 0) return 0;
    return Zp2FloatToS32((w - 1.0f) * 160.0f);
}

void zp2_hud_box_to_edges(const int32_t* box, int32_t* edges) {
    int shift = zp2_hud_edge();
    if (shift == 0) return;
    if (box[0] <= 8) edges[0] -= shift;
    if (int64_t(box[0]) + box[2] >= 312) edges[1] += shift;
}

int zp2_draw_far(int d) {
    switch (CVarGetInteger("gZp2.DrawDistance", 0)) {
    case 1: return Zp2FloatToS32(double(d) * 1.5);
    case 2: return Times(d, 2);
    case 3: return Times(d, 3);
    case 4: return Times(d, 4);
    case 5: return Times(d, 5);
    case 6: return d > 200000 ? d : 200000;
    default: return d;
    }
}

}  // extern "C"
