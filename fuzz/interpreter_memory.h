// The fuzz target's game memory: N64 kFuzzN64 up is host kFuzzHost up, and
// the pages on either side are unreadable.
#pragma once

#include <cstdint>

constexpr uint32_t kFuzzN64 = 0x80000000u;
constexpr uint32_t kFuzzBytes = 64u << 10;
constexpr uint64_t kFuzzHost = 0x40001000u;

// Mapped at the first call.
uint8_t* FuzzGameMemory();
