// Replaces the global operator new of the binary that includes it (include it
// in one source file only) with one that counts its calls, so that a
// benchmark or test can see the allocations inside a stretch of its work.
#pragma once

#include <cstdlib>
#include <new>

namespace zp2test {
inline long sNewCalls = 0;
}  // namespace zp2test

void* operator new(size_t n) {
    ++zp2test::sNewCalls;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    ++zp2test::sNewCalls;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
