// Appending one command to the main display list: every writer appends at
// D_80173CC0 and moves it on.
#pragma once

#include "game/core/address.h"
#include "game/core/types.h"
#include "zp2_data.h"

inline void GfxAppend(u32 w0, u32 w1) {
    u32* cmd = GamePtr<u32>(D_80173CC0);
    cmd[0] = w0;
    cmd[1] = w1;
    D_80173CC0 += 8;
}
