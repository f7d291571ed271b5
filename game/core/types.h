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

// One request of the sound-effect ring: start (1), update (2) or stop (3).
struct SoundRequest {
    u32 handle;
    u16 command;
    u16 sound;  // start only
    f32 pitch;  // 1.0 the sound's own
    s32 volume;  // 0x10000 full
    u8 pan;      // 64 centre
    u8 mix;
    u8 pad[2];
};
static_assert(sizeof(SoundRequest) == 20);
static_assert(offsetof(SoundRequest, command) == 4 && offsetof(SoundRequest, sound) == 6);
static_assert(offsetof(SoundRequest, pitch) == 8 && offsetof(SoundRequest, volume) == 12);
static_assert(offsetof(SoundRequest, pan) == 16 && offsetof(SoundRequest, mix) == 17);

// A playing-sound slot: a request's layout, its state (0 free, 1 playing,
// 3 stopping) where the command was, and the sound player's index.
struct SoundSlot {
    u32 handle;  // 0 free
    u16 state;
    u16 sound;
    f32 pitch;
    s32 volume;
    u8 pan;
    u8 mix;
    s16 index;
};
static_assert(sizeof(SoundSlot) == 20);
static_assert(offsetof(SoundSlot, state) == 4 && offsetof(SoundSlot, sound) == 6);
static_assert(offsetof(SoundSlot, pitch) == 8 && offsetof(SoundSlot, volume) == 12);
static_assert(offsetof(SoundSlot, pan) == 16 && offsetof(SoundSlot, mix) == 17 && offsetof(SoundSlot, index) == 18);

// A human player's four looping engine voices.
struct EngineVoiceSet {
    s32 level[4];  // 0x10000 is 1.0
    u32 handle[4];  // 0 none
    s32 sound[4];  // -1 no voice
};
static_assert(sizeof(EngineVoiceSet) == 48);
static_assert(offsetof(EngineVoiceSet, handle) == 16 && offsetof(EngineVoiceSet, sound) == 32);
