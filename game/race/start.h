// Private to the staged start: the grid's slots, shared by the set-up, the
// grid and the gantry draw.
#pragma once

#include "game/core/types.h"

namespace start {

// The racer a start slot names; a saved order entry outside the roster
// names the slot's own racer, said once per race.
s32 SlotRacer(s32 slot);
// One slot in the solo mode, else one per racer (at most eight).
s32 GridSlots();

}  // namespace start
