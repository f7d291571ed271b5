/*
 * Maps addresses between the N64's view and the host's by searching the linked-in tables. The way
 * to the host tries function entries before segments, while the way back knows segments only. An
 * address that no table covers comes out as 0 or null, but zp2_n64_word passes words from outside
 * the game's memory through unchanged.
 */
#include "port/romdata/translate.h"

#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"

namespace {

constexpr uintptr_t kImageBase = 0x90000000;

// Lower-bound search, so the table must be sorted by rising n64. An empty table or a missing entry
// gives null.
const Zp2DataFunc* FindFunction(uint32_t n64) {
    uint32_t lo = 0, hi = zp2_data_func_count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (zp2_data_funcs[mid].n64 < n64) lo = mid + 1;
        else hi = mid;
    }
    return lo < zp2_data_func_count && zp2_data_funcs[lo].n64 == n64 ? &zp2_data_funcs[lo] : nullptr;
}

uintptr_t SegmentHost(uint32_t n64) {
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        if (n64 >= s.n64Start && n64 < s.n64End) return uintptr_t(s.hostStart + (n64 - s.n64Start));
    }
    return 0;
}

bool InImage(uintptr_t a) { return a >= kImageBase && a < reinterpret_cast<uintptr_t>(zp2_image_end); }

}  // namespace

bool Zp2IsGameFunction(uint32_t n64Address) { return FindFunction(n64Address) != nullptr; }

// The host address is cut to 32 bits, which keeps it whole only below 4 GiB.
uint32_t Zp2Relocate(uint32_t word) {
    if (const Zp2DataFunc* f = FindFunction(word)) return uint32_t(f->host);
    return uint32_t(SegmentHost(word));
}

extern "C" void* zp2_n64_to_pc(uint32_t n64Address) {
    if (!n64Address) return nullptr;
    // Functions first: an entry address never yields the bytes of the function's ROM image.
    if (const Zp2DataFunc* f = FindFunction(n64Address)) return reinterpret_cast<void*>(uintptr_t(f->host));
    return reinterpret_cast<void*>(SegmentHost(n64Address));
}

extern "C" uint32_t zp2_pc_to_n64(const void* hostPointer) {
    uintptr_t p = reinterpret_cast<uintptr_t>(hostPointer);
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        if (p >= s.hostStart && p - s.hostStart < uint64_t(s.n64End - s.n64Start))
            return s.n64Start + uint32_t(p - s.hostStart);
    }
    return 0;
}

extern "C" uint32_t zp2_n64_word(uint32_t value) {
    if (InImage(value)) return zp2_pc_to_n64(reinterpret_cast<void*>(uintptr_t(value)));
    // The physical form of a host address (top bit cleared) maps to the N64 physical address.
    if (!(value & 0x80000000u) && InImage(value | 0x80000000u)) {
        // With a segment from 0x80001000 at host 0x90002000, the value 0x10002010 becomes
        // 0x00001010. Image bytes outside every segment leave the value as it was.
        uint32_t n64 = zp2_pc_to_n64(reinterpret_cast<void*>(uintptr_t(value | 0x80000000u))) & 0x7FFFFFFFu;
        return n64 ? n64 : value;
    }
    return value;
}
