// The kit's C bridge to the interpreter's pixel-depth queries: prepare every
// point first, so that the first query of a frame reads them all at once.
#pragma once

#include <cstdint>

extern "C" {
void GfxGetPixelDepthPrepare(float x, float y);
// The depth buffer's value at the point, 0 near .. 65532 far.
uint16_t GfxGetPixelDepth(float x, float y);
}

namespace Fast {
// Where the bridge forwards to: the interpreter's GetPixelDepthPrepare and
// GetPixelDepth. Until the interpreter runs frames in the window these are
// placeholders (not_yet_pixel_depth.cpp) that answer far.
void Zp2InterpreterPixelDepthPrepare(float x, float y);
uint16_t Zp2InterpreterPixelDepth(float x, float y);
}  // namespace Fast
