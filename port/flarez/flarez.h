// The lens-flare depth test the game's light glows read.
#pragma once

extern "C" {
// Notes the flare spots the coming frame asks about.
void zp2_flare_spots_note();
// Writes the depths of the frame just run (kind 1 plain, 0 recorded).
void zp2_flare_depth_update(int kind);
}
