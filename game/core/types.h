// The N64's basic types as the game's code uses them.
#pragma once

#include <cstddef>
#include <cstdint>

// The console records the game keeps in its data (message queues).
#include "port/ultra/ultra64.h"

typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;
typedef uint64_t u64;
typedef int64_t s64;
typedef float f32;
typedef double f64;

// The game's ROM stream: one cartridge read in flight into one of two 1 KiB
// buffers while the other is read.
struct RomStream {
    u32 romAddress;  // of the next chunk to request
    u32 remaining;   // bytes still to request
    s32 index;       // buffer being read (0 or 1)
    s32 position;    // read position in that buffer
    s32 available;   // bytes in that buffer
    u32 chunk;       // size of the chunk last requested; 0 once the stream is exhausted
};
static_assert(sizeof(RomStream) == 24);
static_assert(offsetof(RomStream, index) == 8);
static_assert(offsetof(RomStream, available) == 16);
static_assert(offsetof(RomStream, chunk) == 20);
