// The enlarged graphics buffers: four fixed slots in a reserved 18 MiB range
// below 4 GB, so game code can keep their addresses in 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Slot 0 and 1: 8 MiB each (the frames' display lists and dynamic data);
// slot 2: 1 MiB (matrix pool); slot 3: 1 MiB (race buffer for three or four
// views). The first call opens the whole range. A slot above 3 or a size
// above the slot's aborts.
uint32_t zp2_big_buffer(uint32_t slot, uint32_t size);
}

// The slot that holds a host address, as its start and size; false outside
// the range (or while it is not held).
bool Zp2BigBufferSlotOf(uintptr_t address, uintptr_t* start, size_t* size);
