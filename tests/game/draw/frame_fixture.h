// A frame for the drawing tests: the static sub-lists the ROM would give are
// each just an end, the screen 320 x 240.
#pragma once

#include <cstring>

#include "game/draw/draw.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace drawtest {

inline void EndStaticLists() {
    for (u8* list : {D_80093980, D_80093358}) {
        const u32 end[2] = {0xDF000000, 0};
        std::memcpy(list, end, 8);
    }
    D_800934E0[0] = 0xDF000000;
    D_800934E0[1] = 0;
}

// Starts a frame on a task buffer in test memory; answers the buffer.
inline u32 StartFrame() {
    EndStaticLists();
    D_8017CA44 = 320;
    D_80173C18 = 240;
    const u32 buffer = zp2test::TestWord(0x10000);
    func_8006CF98(buffer, 0);
    return buffer;
}

}  // namespace drawtest
