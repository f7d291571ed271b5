// The renderer's hooks and run mode, set by start-up and the frame loop.
#pragma once

#include <cstdint>

namespace Fast {
// Null until start-up sets them, just before the game starts.
extern bool (*gZp2IsNative16)(const void* data);
extern const void* (*gZp2VtxReplace)(const void* vertices, uint32_t count);
extern const void* (*gZp2MemReplace)(const void* data, uint32_t length);
// Written by the frame loop before each run: 0 plain, 1 record into the slot,
// 2 replay the slot blended.
extern int gZp2VtxSnap;
extern int gZp2Slot;
// Set at start-up when ZP2_REC_FULL is: record runs draw like plain ones.
extern bool sZp2RecFull;
}  // namespace Fast
