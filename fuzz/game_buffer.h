// Game code writes through 32-bit address words: a buffer below 4 GB whose end
// touches an inaccessible page, so any write past it stops the run.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace zp2fuzz {

constexpr uint32_t kGameBufferMax = 2u << 20;

// The address word of a buffer of size bytes (at most kGameBufferMax) that
// ends where the guard page begins.
inline uint32_t GameBufferEndingAtGuard(uint32_t size) {
    static uint8_t* guard = [] {
        void* p = mmap(nullptr, kGameBufferMax + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                       -1, 0);
        if (p == MAP_FAILED) std::abort();
        auto* g = static_cast<uint8_t*>(p) + kGameBufferMax;
        if (mprotect(g, 4096, PROT_NONE) != 0) std::abort();
        return g;
    }();
    return uint32_t(reinterpret_cast<uintptr_t>(guard - size));
}

}  // namespace zp2fuzz
