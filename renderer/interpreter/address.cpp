// Turning the address words of display-list commands into host pointers, and
// the ranges a read through such a pointer may cover.
#include <sys/mman.h>

#include <cstdlib>

#include "port/log/log.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/testmode/big_buffer.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {

constexpr int kWarnings = 8;
// Counts every failed translation of the program's life.
int64_t sWarned = 0;

// Untouched zero pages cost nothing; a static this large would also push
// the executable's own sections into game memory.
uint8_t* MapScratch() {
    void* p = mmap(nullptr, kScratchSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        zp2_log("[zp2] out of memory for the display lists' scratch area\n");
        std::abort();
    }
    return static_cast<uint8_t*>(p);
}

uint8_t* Scratch() {
    static uint8_t* const sScratch = MapScratch();
    return sScratch;
}

}  // namespace

const uint8_t* ScratchArea() { return Scratch(); }

bool InScratch(const void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p), s = reinterpret_cast<uintptr_t>(Scratch());
    return a >= s && a - s < kScratchSize;
}

void* Interpreter::SegAddr(uint64_t address) {
    if (address >= 1 && address <= 0x0FFFFFFF) {
        const uint32_t segment = uint32_t(address >> 24), offset = uint32_t(address & 0xFFFFFF);
        if (mSegmentPointers[segment]) return reinterpret_cast<void*>(mSegmentPointers[segment] + offset);
        // An empty segment: the offset is taken as an address in direct-mapped memory.
        if (void* p = zp2_n64_to_pc(0x80000000u | offset)) return p;
        if (sWarned++ < kWarnings)
            zp2_log("[zp2] display list address %08X (segment %u) has no memory\n", uint32_t(address), segment);
        return Scratch();
    }
    if (address >= 0x80000000u && address <= 0x807FFFFFu) return zp2_n64_to_pc(uint32_t(address));
    return reinterpret_cast<void*>(uintptr_t(address));
}

size_t BoundedLength(const void* p, size_t length) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = 0;
    size_t size = 0;
    bool found = false;
    for (uint32_t i = 0; i < zp2_data_seg_count && !found; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        if (a >= s.hostStart && a - s.hostStart < uint64_t(s.n64End - s.n64Start)) {
            start = uintptr_t(s.hostStart);
            size = s.n64End - s.n64Start;
            found = true;
        }
    }
    if (!found && InScratch(p)) {
        start = reinterpret_cast<uintptr_t>(Scratch());
        size = kScratchSize;
        found = true;
    }
    if (!found) found = Zp2BigBufferSlotOf(a, &start, &size);
    if (!found) return length;
    const uintptr_t end = start + size;
    const size_t room = a < end ? end - a : 0;
    return length < room ? length : room;
}

}  // namespace Fast
