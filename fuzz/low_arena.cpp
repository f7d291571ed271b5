/*
 * One lazily mapped span serves each placement, so new data wipes whatever an earlier placement
 * left there.
 */
#include "fuzz/low_arena.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zp2fuzz {

uint8_t* Arena() {
    static uint8_t* sArena = [] {
        void* want = reinterpret_cast<void*>(uintptr_t(kArenaBase));
        void* p = mmap(want, kArenaSize + 4096, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        // Comparing with the wanted address also catches MAP_FAILED.
        if (p != want || mprotect(static_cast<uint8_t*>(p) + kArenaSize, 4096, PROT_NONE) != 0) {
            std::fprintf(stderr, "fuzz: no arena at %p\n", want);
            std::abort();
        }
        return static_cast<uint8_t*>(p);
    }();
    return sArena;
}

uint8_t* PlaceAtEnd(const uint8_t* data, size_t size, size_t align) {
    uint8_t* a = Arena();
    // Keeps the subtraction below from wrapping; longer input loses its tail.
    if (size > kArenaSize) size = kArenaSize;
    std::memset(a, 0, kArenaSize);
    // The mask needs a power of two: size 5, align 4 gives offset 0xFFFF8, leaving three zero
    // bytes before the guard page.
    uint8_t* at = a + ((kArenaSize - size) & ~(align - 1));
    if (size) std::memcpy(at, data, size);
    return at;
}

}  // namespace zp2fuzz
