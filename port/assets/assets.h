// In-place conversion of the game's assets as they are read from the ROM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A host range a converter has already turned to host order.
struct Zp2HostRange {
    void* ptr;
    size_t length;
};

// Converts the display lists in the static data of the N64 range [lo, hi);
// appends the host ranges it converted to `converted` when given. Answers the
// number of lists converted.
int Zp2ConvertStaticDls(uint32_t lo, uint32_t hi, std::vector<Zp2HostRange>* converted);

extern "C" {
// Every block the game heap hands out (block 0 is none): the byte-order
// bookkeeping forgets what the area held before.
void zp2_heap_alloc(void* block, uint32_t size);
// Builds the conversion rules for data the game reads from the ROM later.
void zp2_assets_init();
}
