// Heap tagging: the track-block records, the heap hook that trims them, the
// game loader's own buffers, and host-order views of records wherever their
// bytes lie (the route code follows links out of the converted tables).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/track_records.h"
#include "port/romdata/romdata.h"

namespace {

// One character per field: 'w' u32, 'a' u32 that may hold a host address,
// 'h' u16, 'b' a byte kept, 'f' a u16 only in a table's first element, 'c' a
// u16 only when byte 11 of the element is non-zero.
constexpr const char* kSectionLayout = "wwwhhhhhhhhbbbbbbhfhhbbhhhhw";
// Twelve bytes in all: the 'c' field sits at byte 8 and the byte that decides it, 11, is the last
// one.
constexpr const char* kFaceLayout = "hbbhhcbb";

// Kinds 84 and 92 repeat a single word, so their element size is 4 bytes. A kind not listed is
// taken as a run of 16-bit values.
const char* LayoutOf(uint32_t kind) {
    switch (kind) {
    case 48: return "bbbbhh";
    case 56: return kSectionLayout;
    case 84:
    case 92:
    case kZp2KindWords: return "a";
    case 368: return "wwwhhbbbb";
    case kZp2KindFaces: return kFaceLayout;
    case kZp2KindBytes: return "b";
    case kZp2KindVertices: return "hhhhhhbbbb";
    case kZp2KindTexTable: return "bbbbaa";
    default: return "h";
    }
}

// toN64: host order back to big-endian, host addresses back to N64 ones.
void Convert(uint8_t* e, const char* layout, bool first, bool toN64) {
    // The 'c' test needs the element's start, since e moves on. Byte 11 is itself a kept byte, so
    // the test answers the same in both directions.
    const uint8_t* const base = e;
    for (const char* f = layout; *f; ++f) {
        switch (*f) {
        case 'a':
            if (toN64) {
                // The address is translated while still in host order, then reversed. Towards the
                // host there is nothing to translate, so 'a' falls through to the plain swap.
                Zp2Store32(e, __builtin_bswap32(zp2_n64_word(Zp2Load32(e))));
                e += 4;
                break;
            }
            [[fallthrough]];
        case 'w': Zp2Swap32At(e); e += 4; break;
        case 'f':
            if (first) Zp2Swap16At(e);
            e += 2;
            break;
        case 'c':
            if (base[11] != 0) Zp2Swap16At(e);
            e += 2;
            break;
        case 'h': Zp2Swap16At(e); e += 2; break;
        default: e += 1; break;
        }
    }
}

// No two records have a live byte in common: Zp2AddTrackRecord drops the new span from the older
// ones first, so the first match in a search is the only one.
std::vector<Zp2TrackRecord> sRecords;
// A view stays valid until sixteen further views have been built; the next one after a full round
// overwrites the oldest.
uint8_t sRing[16][56];
uint32_t sRingNext = 0;
std::set<std::pair<uintptr_t, uint32_t>> sLogged;

FILE* StrayLogFile() {
    static FILE* const file = [] {
        const char* name = std::getenv("ZP2_STRAY_LOG");
        return name && *name ? std::fopen(name, "w") : nullptr;
    }();
    return file;
}

const Zp2LiveRange* LiveHolding(const Zp2TrackRecord& r, uintptr_t p) {
    const auto d = reinterpret_cast<uintptr_t>(r.data);
    if (p < d || p - d >= r.length) return nullptr;
    const auto o = uint32_t(p - d);
    for (const auto& l : r.live)
        if (l.start <= o && o < l.end) return &l;
    return nullptr;
}

// Copies the bytes from p on, in N64 order, into out (at most `want`);
// answers how many it took.
uint32_t PieceAt(uintptr_t p, uint8_t* out, uint32_t want) {
    // Typed bytes are rebuilt one element at a time. In a table of 12-byte faces from offset 0, o
    // = 30 gives es = 24, so at most the 6 bytes from element offset 6 are taken.
    for (const auto& r : sRecords) {
        const Zp2LiveRange* l = LiveHolding(r, p);
        if (!l) continue;
        const auto o = uint32_t(p - reinterpret_cast<uintptr_t>(r.data));
        const uint32_t liveLeft = l->end - o;
        // Live bytes outside every region were never converted and are copied as they are, but
        // only up to the next region's start.
        uint32_t nextRegion = l->end;
        for (const auto& g : r.regions) {
            if (g.start <= o && o < g.end) {
                const uint32_t size = Zp2KindElement(g.kind);
                const uint32_t es = o - (o - g.start) % size;
                // Holds the largest element, the 56-byte section. Converting a copy leaves the
                // table in host order, and a whole element is needed because 'f' and 'c' depend on
                // its position and byte 11.
                uint8_t element[56];
                std::memcpy(element, r.data + es, size);
                Convert(element, LayoutOf(g.kind), es == g.start, true);
                const uint32_t n = std::min({size - (o - es), want, liveLeft});
                std::memcpy(out, element + (o - es), n);
                return n;
            }
            if (g.start > o && g.start < nextRegion) nextRegion = g.start;
        }
        const uint32_t n = std::min(nextRegion - o, want);
        std::memcpy(out, r.data + o, n);
        return n;
    }
    // Outside the records, memory is taken as host-order words. For p two bytes into a word, at is
    // 2 and the piece is the last two bytes of its big-endian form.
    const uintptr_t word = p & ~uintptr_t{3};
    uint8_t be[4];
    Zp2Store32(be, __builtin_bswap32(zp2_n64_word(Zp2Load32(reinterpret_cast<const void*>(word)))));
    const auto at = uint32_t(p - word);
    const uint32_t n = std::min(4 - at, want);
    std::memcpy(out, be + at, n);
    return n;
}

}  // namespace

uint32_t Zp2KindElement(uint32_t kind) {
    uint32_t n = 0;
    for (const char* f = LayoutOf(kind); *f; ++f) n += *f == 'w' || *f == 'a' ? 4 : *f == 'b' ? 1 : 2;
    return n;
}

// `at` must be the table's true start: a table converted in several calls would have its 'f' field
// swapped once per call.
void Zp2RecordsToHost(uint8_t* at, uint32_t count, uint32_t kind) {
    const char* layout = LayoutOf(kind);
    const uint32_t size = Zp2KindElement(kind);
    for (uint32_t i = 0; i < count; ++i) Convert(at + size_t(i) * size, layout, i == 0, false);
}

const std::vector<Zp2TrackRecord>& Zp2TrackRecords() { return sRecords; }

void Zp2AddTrackRecord(Zp2TrackRecord record) {
    const auto lo = reinterpret_cast<uintptr_t>(record.data);
    DropTyped(lo, lo + record.length);
    sRecords.push_back(std::move(record));
}

// Cuts [lo, hi) out of the live ranges. Dropping bytes 40 to 60 of a 100-byte record leaves [0,
// 40) and [60, 100). The regions stay whole, so element boundaries can still be worked out from
// their starts.
void DropTyped(uintptr_t lo, uintptr_t hi) {
    // Backwards, so that erasing a record does not shift one still to be visited.
    for (size_t i = sRecords.size(); i-- > 0;) {
        Zp2TrackRecord& r = sRecords[i];
        const auto d = reinterpret_cast<uintptr_t>(r.data);
        if (lo >= hi || hi <= d || lo >= d + r.length) continue;
        const uint32_t a = lo > d ? uint32_t(lo - d) : 0;
        const uint32_t b = hi - d < r.length ? uint32_t(hi - d) : r.length;
        std::vector<Zp2LiveRange> kept;
        for (const auto& l : r.live) {
            if (l.start < a) kept.push_back({l.start, std::min(a, l.end)});
            if (b < l.end) kept.push_back({std::max(b, l.start), l.end});
        }
        if (kept.empty())
            sRecords.erase(sRecords.begin() + std::ptrdiff_t(i));
        else
            r.live = std::move(kept);
    }
}

void Zp2StrayLog(const char* format, ...) {
    FILE* file = StrayLogFile();
    if (!file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fflush(file);
}

extern "C" void zp2_heap_alloc(void* block, uint32_t size) {
    if (!block) return;
    zp2_area_reused(block);
    if (!sRecords.empty()) {
        const auto lo = reinterpret_cast<uintptr_t>(block);
        DropTyped(lo, lo + size);
    }
}

extern "C" void zp2_heap_kind(void* address, uint32_t length, uint32_t kind) {
    static constexpr uint32_t kMapped[] = {kZp2KindBytes, kZp2KindHalves, kZp2KindVertices, kZp2KindTexTable};
    if (!address || !length || kind < 1 || kind > 4) return;
    const uint32_t mapped = kMapped[kind - 1];
    // A trailing part element stays outside the region but live: 100 bytes of 16-byte vertices
    // give a region of 96, and the last 4 are read back unconverted.
    const uint32_t whole = length - length % Zp2KindElement(mapped);
    Zp2AddTrackRecord({static_cast<uint8_t*>(address), length, {{0, whole, mapped}}, {{0, length}}});
    Zp2StrayLog("kind %d %08X %u\n", int(kind), zp2_pc_to_n64(address), length);
}

extern "C" void* zp2_stray_view(void* address, uint32_t flag) {
    const uint32_t n = flag ? 16 : 56;
    const uint32_t directKind = flag ? 84 : 56;
    const auto p = reinterpret_cast<uintptr_t>(address);
    for (const auto& r : sRecords) {
        if (!LiveHolding(r, p)) continue;
        const auto o = uint32_t(p - reinterpret_cast<uintptr_t>(r.data));
        // The record itself can be handed out only from an element boundary of a region of the
        // right kind, with n bytes left in it.
        for (const auto& g : r.regions)
            if (g.kind == directKind && g.start <= o && o < g.end && (o - g.start) % n == 0 && g.end - o >= n)
                return address;
        break;
    }
    uint8_t bytes[56];
    // A record may run across elements, regions and untyped memory. Each piece is at least one
    // byte, so the loop ends.
    for (uint32_t done = 0; done < n;) done += PieceAt(p + done, bytes + done, n - done);
    // The file is tested first, so the set does not grow when nothing is logged.
    if (StrayLogFile() && sLogged.insert({p, flag}).second) {
        char line[32 + 2 * 56];
        int at = std::snprintf(line, sizeof line, "stray %d %08X ", int(flag), zp2_pc_to_n64(address));
        for (uint32_t i = 0; i < n; ++i) at += std::snprintf(line + at, sizeof line - size_t(at), "%02X", bytes[i]);
        Zp2StrayLog("%s\n", line);
    }
    uint8_t* view = sRing[sRingNext];
    sRingNext = (sRingNext + 1) % 16;
    std::memcpy(view, bytes, n);
    // The gathered bytes are in N64 order. With `first` false, the 'f' field at byte 36 of a
    // section keeps that order, as in later elements of a table.
    if (flag)
        zp2_swap32s(view, 4);
    else
        Convert(view, kSectionLayout, false, false);
    return view;
}
