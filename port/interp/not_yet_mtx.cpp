// Stand-ins until frame interpolation and the renderer's frame start are
// written: no tagging, a 4:3 window and no widening. Each is weak, so the
// real one replaces it as soon as its code is linked in.
#include "port/interp/interp.h"
#include "port/interp/screen.h"

extern "C" __attribute__((weak)) void zp2_mtx_tag(const void*, uint32_t) {}
extern "C" __attribute__((weak)) void zp2_mtx_tag_src(const void*, uint32_t, const void*) {}
extern "C" __attribute__((weak)) void zp2_lookat_tag(const void*, uint32_t) {}

namespace Fast {
__attribute__((weak)) std::atomic<float> gZp2ScreenAspect{4.0f / 3.0f};
__attribute__((weak)) bool gZp2WidePerspective = false;
}  // namespace Fast
