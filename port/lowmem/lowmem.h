// The fixed low address ranges reserved before anything else runs.
#pragma once

#include <cstdint>

// Rows of the reservation table.
enum Zp2LowRow : int { kZp2LowFrameBuffers = 0, kZp2LowN64Ram = 1, kZp2LowStacks = 2 };

// Wanted places of the two ranges that must be held: below the executable
// (linked at 0x90000000), where the kernel never starts the heap. Above it
// the heap's random start lands on such a range now and then.
constexpr uint64_t kZp2LowFrameBuffersAt = 0x8C000000;
constexpr uint64_t kZp2LowStacksAt = 0x8A000000;

extern "C" {
// Placed address of a row, 0 when the range is not held.
uint64_t zp2_low_reserve(int row);
// One line per range that could not be had at its wanted address; empty otherwise.
const char* zp2_low_note();
}
