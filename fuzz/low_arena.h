// Memory below 4 GB for readers that hold 32-bit addresses: one fixed span
// with an inaccessible page after it, so a read or write past its end is a
// finding. Data is placed flush against that page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zp2fuzz {

constexpr uint64_t kArenaBase = 0x40000000;
constexpr uint64_t kArenaSize = 1u << 20;

// The span, mapped on first use (aborts when it cannot be had).
uint8_t* Arena();
// Clears the span and copies the bytes to its end, their start aligned down
// to `align`; answers where they start.
uint8_t* PlaceAtEnd(const uint8_t* data, size_t size, size_t align = 16);

}  // namespace zp2fuzz
