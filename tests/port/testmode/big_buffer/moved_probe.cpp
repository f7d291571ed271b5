// Prints where the slots and the stacks ended up, and the reservation notes.
#include <cstdio>

#include "port/lowmem/lowmem.h"
#include "port/testmode/big_buffer.h"

int main() {
    std::printf("stacks %llx\n", static_cast<unsigned long long>(zp2_low_reserve(kZp2LowStacks)));
    for (uint32_t slot = 0; slot < 4; ++slot) std::printf("slot %u %x\n", slot, zp2_big_buffer(slot, 1));
    std::printf("%s", zp2_low_note());
    return 0;
}
