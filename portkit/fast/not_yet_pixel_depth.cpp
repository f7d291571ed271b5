// Placeholders until the interpreter runs the window's frames: no depth is
// read back, every point answers far.
#include "portkit/fast/gfx_bridge.h"

namespace Fast {
__attribute__((weak)) void Zp2InterpreterPixelDepthPrepare(float, float) {}
__attribute__((weak)) uint16_t Zp2InterpreterPixelDepth(float, float) { return 65532; }
}  // namespace Fast
