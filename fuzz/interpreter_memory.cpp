// A small game memory for the interpreter's fuzz target: one row of 64 KiB at
// a fixed low address (N64 0x80000000 up), between two unreadable pages, and
// the ROM-data layer's other functions as a process without game data sees them.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/interpreter_memory.h"
#include "port/romdata/tables.h"

extern "C" {
const Zp2DataSeg zp2_data_segs[1] = {{kFuzzN64, kFuzzN64 + kFuzzBytes, kFuzzHost}};
const uint32_t zp2_data_seg_count = 1;

void* zp2_n64_to_pc(uint32_t n64) {
    if (n64 - kFuzzN64 >= kFuzzBytes) return nullptr;
    return reinterpret_cast<void*>(uintptr_t(kFuzzHost + (n64 - kFuzzN64)));
}
uint32_t zp2_pc_to_n64(const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a - kFuzzHost < kFuzzBytes ? uint32_t(kFuzzN64 + (a - kFuzzHost)) : 0;
}
const uint8_t* zp2_image(uint32_t, uint32_t) { return nullptr; }
int32_t zp2_n64_is_raw(uint32_t) { return 0; }
int32_t zp2_n64_is_typed(uint32_t) { return 0; }
void zp2_tag_static(const void*, uint32_t, uint32_t) {}
int32_t zp2_static_kind(const void*, uint32_t) { return -1; }
uint32_t zp2_static_kind_span(const void*, uint32_t, uint32_t, uint32_t*) { return 0; }
}

bool Zp2AuditOn() { return false; }
bool Zp2BigBufferSlotOf(uintptr_t, uintptr_t*, size_t*) { return false; }
uint32_t Zp2Relocate(uint32_t) { return 0; }

uint8_t* FuzzGameMemory() {
    static uint8_t* const sMemory = [] {
        const size_t page = 4096;
        void* want = reinterpret_cast<void*>(uintptr_t(kFuzzHost - page));
        void* p = mmap(want, kFuzzBytes + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                       -1, 0);
        if (p != want || mprotect(static_cast<uint8_t*>(p) + page, kFuzzBytes, PROT_READ | PROT_WRITE) != 0) {
            std::fprintf(stderr, "fuzz_interpreter: no game memory at %p\n", want);
            std::abort();
        }
        return static_cast<uint8_t*>(p) + page;
    }();
    return sMemory;
}
