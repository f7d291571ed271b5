#include "port/testmode/big_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>

#include "port/log/log.h"
#include "port/lowmem/lowmem.h"

namespace {

constexpr uint64_t kMiB = 0x100000;
constexpr uint64_t kRange = 18 * kMiB;
constexpr uint32_t kSlot[4] = {0, 8 * kMiB, 16 * kMiB, 17 * kMiB};
constexpr uint32_t kSlotSize[4] = {8 * kMiB, 8 * kMiB, kMiB, kMiB};

uint64_t sBase = 0;
std::once_flag sOpened;

void Open() {
    uint64_t base = zp2_low_reserve(kZp2LowFrameBuffers);
    if (!base || mprotect(reinterpret_cast<void*>(base), kRange, PROT_READ | PROT_WRITE) != 0) {
        zp2_log("[zp2] out of memory for the frame buffers\n");
        std::abort();
    }
    zp2_log("[zp2] big buffers at %p\n", reinterpret_cast<void*>(base));
    sBase = base;
}

}  // namespace

extern "C" uint32_t zp2_big_buffer(uint32_t slot, uint32_t size) {
    std::call_once(sOpened, Open);
    // Callers pass fixed slots and sizes: a wrong pair is a programming error.
    if (slot > 3 || size > kSlotSize[slot]) std::abort();
    return uint32_t(sBase + kSlot[slot]);
}

bool Zp2BigBufferSlotOf(uintptr_t address, uintptr_t* start, size_t* size) {
    const uint64_t base = zp2_low_reserve(kZp2LowFrameBuffers);
    // Below the base the difference wraps past the range too.
    if (!base || address - base >= kRange) return false;
    int slot = 3;
    while (address - base < kSlot[slot]) --slot;  // slot 0 starts at the base
    *start = uintptr_t(base + kSlot[slot]);
    *size = kSlotSize[slot];
    return true;
}
