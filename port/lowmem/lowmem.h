// The fixed low address ranges reserved before anything else runs.
#pragma once

#include <cstdint>

// Rows of the reservation table.
enum Zp2LowRow : int { kZp2LowFrameBuffers = 0, kZp2LowN64Ram = 1, kZp2LowStacks = 2 };

extern "C" {
// Placed address of a row, 0 when the range is not held.
uint64_t zp2_low_reserve(int row);
// One line per range that could not be had at its wanted address; empty otherwise.
const char* zp2_low_note();
}
