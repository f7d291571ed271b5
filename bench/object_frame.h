// One race frame of the object list for the level-object benchmarks: the
// frame's light list, display list, dynamic data and matrix pool started
// afresh in the bench's own buffers (below 4 GB), the update pass, view 0's
// draw pass, and the race frame counted on.
#pragma once

#include "game/core/address.h"
#include "game/race/race.h"
#include "zp2_data.h"

inline void RunObjectFrame(void* list, void* dynamic, void* matrices) {
    D_8017C93C = 0;
    D_80173CC0 = GameWord(list);
    D_80178690 = GameWord(dynamic);
    D_8017C7F0 = GameWord(matrices);
    D_8017C118 = 0;
    func_80097430();
    func_800974CC(0, s32(D_80091E74 & 1));
    D_80091E74 += 1;
}
