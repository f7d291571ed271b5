#include "renderer/zp2_hooks.h"

namespace Fast {
bool (*gZp2IsNative16)(const void*) = nullptr;
const void* (*gZp2VtxReplace)(const void*, uint32_t) = nullptr;
const void* (*gZp2MemReplace)(const void*, uint32_t) = nullptr;
int gZp2VtxSnap = 0;
int gZp2Slot = 0;
bool sZp2RecFull = false;
}  // namespace Fast
