/*
 * Gives the header's hooks and run settings their one definition and starting values, which stand
 * until start-up or the frame loop writes them.
 */
#include "renderer/zp2_hooks.h"

#include <cstdlib>

namespace Fast {
bool (*gZp2IsNative16)(const void*) = nullptr;
const void* (*gZp2VtxReplace)(const void*, uint32_t) = nullptr;
const void* (*gZp2MemReplace)(const void*, uint32_t) = nullptr;
int gZp2VtxSnap = 0;
int gZp2Slot = 0;
// Tests just that the variable exists, so ZP2_REC_FULL=0 counts as set too.
bool sZp2RecFull = std::getenv("ZP2_REC_FULL") != nullptr;
std::atomic<float> gZp2ScreenAspect{4.0f / 3.0f};
bool gZp2WidePerspective = false;
}  // namespace Fast
