// The drawing fuzz targets' game memory: a mirror of the console's 8 MiB at a
// fixed low address with an inaccessible page after it, the frame's list and
// dynamic data inside it, and the bounded takes the drawing code appends by.
#pragma once

#include <cstdint>

namespace zp2fuzz {

constexpr uint32_t kMirrorBase = 0x30000000;
constexpr uint32_t kMirrorSize = 8u << 20;
constexpr uint32_t kListRoom = 1u << 20;
constexpr uint32_t kDataRoom = 1u << 20;

// Address words of parts of the mirror: the list, the dynamic data, the
// sprite batch's quad texture table, and free room for a target's own use.
uint32_t MirrorWord(uint32_t n64);
uint32_t ListStart();
uint32_t DataStart();
uint32_t QuadTable();

// Points the list and data pointers at their starts, clears the batch and
// its table, a 320 x 240 screen.
void ResetDrawing();

}  // namespace zp2fuzz
