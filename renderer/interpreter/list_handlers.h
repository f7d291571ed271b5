// Handlers shared by several opcode tables.
#pragma once

#include "portkit/fast/gfx_types.h"

namespace Fast {

// G_DL: a call, or with the push flag a branch that ends the list it leaves.
bool GfxDlHandler(F3DGfx** cmd);
// G_ENDDL: resumes the list below, passing over every list that branched.
bool GfxEndDlHandler(F3DGfx** cmd);
// The row of a command whose handler is not written yet: it does nothing.
bool GfxHandlerNotYet(F3DGfx** cmd);

}  // namespace Fast
