// Private to the ships: the curves of their flight.
#pragma once

#include "game/core/types.h"

namespace ships {

// Top speed of racer n's ship: 256 for humans, 232 to 296 by n AND 3 for the
// computer's; the hover push at height h (8 / sqrt(h), at most 8) and the
// blend weight toward the ground's down (0.05 to 0.5).
f32 TopSpeed(s32 n);
f32 HoverStrength(f32 h);
f32 HoverWeight(f32 h);

}  // namespace ships
