// The lens-flare depth test the game's light glows read.
#pragma once

#include <cstdint>

// The depth image the glow test reads: 320 by 240 N64 depth words in host
// order, row-major.
constexpr int kZp2FlareZbufWidth = 320;
constexpr int kZp2FlareZbufHeight = 240;

extern "C" {
extern uint16_t zp2_flare_zbuf[kZp2FlareZbufWidth * kZp2FlareZbufHeight];
// Notes the flare spots the coming frame asks about.
void zp2_flare_spots_note();
// Writes the depths of the frame just run (1 plain path, 0 after a recorded run).
void zp2_flare_depth_update(int kind);
}
