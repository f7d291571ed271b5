// How many retraces a game frame lasts, for the game's scheduler (2 in this
// system; the frame loop sets it).
#pragma once

#include <cstdint>

extern "C" {
extern volatile uint32_t zp2_frame_retraces;
}
