// Placing fixed ranges below 4 GB without replacing anything already mapped.
#pragma once

#include <cstddef>
#include <cstdint>

struct Zp2LowRange {
    uint64_t want;
    uint64_t length;
    const char* name;
    uint8_t mustHold;  // moved elsewhere below 4 GB when taken, else given up
    uint64_t placed;   // 0 until placed, and when not held
};

// Reserves every row (no access, no backing), moves taken must-hold rows to the
// first free 16 MiB step from 256 MiB up, and appends one line per taken row to
// `note` (never past noteSize). Logs and aborts when a must-hold row finds no place.
void Zp2LowPlace(Zp2LowRange* rows, int count, char* note, size_t noteSize);
