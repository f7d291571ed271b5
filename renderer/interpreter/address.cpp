// Turning the address words of display-list commands into host pointers, and
// the ranges a read through such a pointer may cover.
#include <link.h>
#include <sys/mman.h>

#include <algorithm>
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

namespace {

struct Span {
    uintptr_t start = 0, end = 0;
    bool Holds(uintptr_t a, size_t length) const { return a >= start && a < end && end - a >= length; }
};

// The executable's own loaded segments (its static lists and data), cut
// where the game memory begins, so that game rows keep their own ends.
struct ImageSpans {
    static constexpr int kMax = 16;
    Span span[kMax];
    int count = 0;
};

int CollectExecutable(dl_phdr_info* info, size_t, void* data) {
    auto* spans = static_cast<ImageSpans*>(data);
    for (int i = 0; i < info->dlpi_phnum && spans->count < ImageSpans::kMax; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0) continue;
        const uintptr_t start = uintptr_t(info->dlpi_addr + ph.p_vaddr);
        spans->span[spans->count++] = {start, start + uintptr_t(ph.p_memsz)};
    }
    return 1;  // the first object is the executable itself
}

ImageSpans CollectImage() {
    ImageSpans spans;
    dl_iterate_phdr(CollectExecutable, &spans);
    uintptr_t gameStart = UINTPTR_MAX, gameEnd = 0;
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        gameStart = std::min<uintptr_t>(gameStart, uintptr_t(s.hostStart));
        gameEnd = std::max<uintptr_t>(gameEnd, uintptr_t(s.hostStart + (s.n64End - s.n64Start)));
    }
    for (int i = 0; i < spans.count; ++i) {
        Span& s = spans.span[i];
        if (s.end <= gameStart || s.start >= gameEnd) continue;
        // The part below the game memory, else the part above it.
        if (s.start < gameStart) s.end = gameStart;
        else s.start = std::min(s.end, gameEnd);
    }
    return spans;
}

const ImageSpans& Image() {
    static const ImageSpans sImage = CollectImage();
    return sImage;
}

// The list the running frame replays from; none outside a run.
Span sRunList;
// Most reads fall in the range the last one did.
Span sLastData;

}  // namespace

bool KnownRange(uintptr_t a, uintptr_t* start, uintptr_t* end) {
    for (uint32_t i = 0; i < zp2_data_seg_count; ++i) {
        const Zp2DataSeg& s = zp2_data_segs[i];
        if (a >= s.hostStart && a - s.hostStart < uint64_t(s.n64End - s.n64Start)) {
            *start = uintptr_t(s.hostStart);
            *end = uintptr_t(s.hostStart + (s.n64End - s.n64Start));
            return true;
        }
    }
    const uintptr_t scratch = reinterpret_cast<uintptr_t>(Scratch());
    if (a - scratch < kScratchSize) {
        *start = scratch;
        *end = scratch + kScratchSize;
        return true;
    }
    size_t size = 0;
    if (Zp2BigBufferSlotOf(a, start, &size)) {
        *end = *start + size;
        return true;
    }
    if (sRunList.Holds(a, 1)) {
        *start = sRunList.start;
        *end = sRunList.end;
        return true;
    }
    const ImageSpans& image = Image();
    for (int i = 0; i < image.count; ++i) {
        if (image.span[i].Holds(a, 1)) {
            *start = image.span[i].start;
            *end = image.span[i].end;
            return true;
        }
    }
    return false;
}

bool InKnownMemory(const void* p, size_t length) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (sLastData.Holds(a, length)) return true;
    Span s;
    if (!KnownRange(a, &s.start, &s.end)) return false;
    sLastData = s;
    return s.Holds(a, length);
}

void SetRunList(const void* list, size_t bytes) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(list);
    sRunList = list ? Span{a, a + bytes} : Span{};
    sLastData = {};
    ForgetListRange();
}

size_t BoundedLength(const void* p, size_t length) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = 0, end = 0;
    if (!KnownRange(a, &start, &end)) return length;
    const size_t room = end - a;
    return length < room ? length : room;
}

}  // namespace Fast
