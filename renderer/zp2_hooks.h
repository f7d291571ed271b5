// The renderer's hooks and run mode, set by start-up and the frame loop.
#pragma once

#include <atomic>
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
// Read once at start: ZP2_REC_FULL is set, so record runs draw like plain ones.
extern bool sZp2RecFull;
// The window's width over its height, 4/3 until the first frame; written by
// the main thread at every frame start, read by game threads.
extern std::atomic<float> gZp2ScreenAspect;
// Set once at start when the game's projections follow the window's aspect.
extern bool gZp2WidePerspective;
}  // namespace Fast
