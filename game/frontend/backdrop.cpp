// The 3-D backdrop behind the rings: its vertices fade out away from the
// middle band.
#include <cmath>

#include "game/frontend/framework.h"

namespace {

constexpr s32 kBackdropVertices = 276;
constexpr f32 kBand = 360.0f;

}  // namespace

extern "C" {

void func_800C2308() {
    for (s32 i = 0; i < kBackdropVertices; ++i) {
        FrontVertex& v = D_800E1FC8[i];
        const f32 fall = 1.1f * std::fabs(f32(v.y) - kBand);
        v.a = fall >= 192.0f ? 0 : u8(192.0f - fall);
    }
}

}  // extern "C"
