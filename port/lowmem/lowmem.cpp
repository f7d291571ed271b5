#include "port/lowmem/lowmem.h"

#include "port/lowmem/place.h"

namespace {

Zp2LowRange sRegions[3] = {
    {kZp2LowFrameBuffersAt, 0x1200000, "frame buffers", 1, 0},
    {0x80000000, 0x800000, "N64 RAM range (kept empty)", 0, 0},
    {kZp2LowStacksAt, 0x1100000, "game thread stacks", 1, 0},
};
char sNote[1024];

// The first initialiser of the program: nothing else may take these ranges
// first, the growth of the heap among them.
__attribute__((constructor(101))) void Reserve() { Zp2LowPlace(sRegions, 3, sNote, sizeof sNote); }

}  // namespace

extern "C" uint64_t zp2_low_reserve(int row) { return row >= 0 && row < 3 ? sRegions[row].placed : 0; }

extern "C" const char* zp2_low_note() { return sNote; }
