/*
 * Forwards the C depth calls unchanged, keeping no state here.
 */
#include "portkit/fast/gfx_bridge.h"

extern "C" void GfxGetPixelDepthPrepare(float x, float y) { Fast::Zp2InterpreterPixelDepthPrepare(x, y); }

extern "C" uint16_t GfxGetPixelDepth(float x, float y) { return Fast::Zp2InterpreterPixelDepth(x, y); }
