// Stand-ins until frame blending is written: replays show the recorded frame
// as it was.
#include "port/interp/blend.h"

void Zp2InterpNewFrame(int) {}
void Zp2InterpBlend(int, float, Zp2BlendTable& table) { table.clear(); }
const void* Zp2InterpVtx(const void*, uint32_t) { return nullptr; }
const void* Zp2InterpMem(const void*, uint32_t) { return nullptr; }
