// Stand-ins until the renderer's frame start is written: a 4:3 window and no
// widening. Each is weak, so the real one replaces it as soon as its code is
// linked in.
#include "port/interp/screen.h"

namespace Fast {
__attribute__((weak)) std::atomic<float> gZp2ScreenAspect{4.0f / 3.0f};
__attribute__((weak)) bool gZp2WidePerspective = false;
}  // namespace Fast
