// The game's sine and cosine: the float pair that must give the console's
// bits, and the 16-bit pair that reads the game's own quarter-wave table.
#pragma once

#include <cstdint>

extern "C" {
// Sine and cosine of radians.
float func_8007B5A8(float x);
float func_80079DB8(float x);
// Sine and cosine of a 16-bit angle (0x10000 a full turn), in the table's
// scale; 0 while no ROM image holds the table.
int16_t func_8007B768(uint16_t angle);
int16_t func_80079F28(uint16_t angle);
}

// Where the quarter-wave table lies in the unpacked image: 1,024 big-endian entries.
inline constexpr uint32_t kZp2SineTable = 0x80094A60;
// The game's degrees-to-radians factor, as a float.
inline constexpr float kZp2DegToRad = 0.017453292f;
