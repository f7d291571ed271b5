// N64-to-host address translation through the build's segment and function
// tables (the C-callable forms are in romdata.h).
#pragma once

#include <cstdint>

// The host address a 32-bit game word stands for: a game function's native
// entry first, else the segment address; 0 when it has none.
uint32_t Zp2Relocate(uint32_t word);

// Whether the address is the entry of a listed game function.
bool Zp2IsGameFunction(uint32_t n64Address);
