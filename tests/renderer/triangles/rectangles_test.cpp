// Viewport and scissor in window pixels, and the rectangles drawn as two triangles.
#include "tests/renderer/triangles/triangle_fixture.h"

namespace zp2test {
namespace {
}  // namespace
}  // namespace zp2test
