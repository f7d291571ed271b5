// Appending one command to the main display list: every writer appends at
// D_80173CC0 through the frame's bounded append, so a full list drops the
// command instead of running into the next frame's.
#pragma once

#include "game/core/types.h"
#include "game/draw/emit.h"

inline void GfxAppend(u32 w0, u32 w1) { EmitCommand(w0, w1); }
