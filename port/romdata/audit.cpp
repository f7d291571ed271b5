/*
 * Keeps two shadows of the ROM-filled static data, a set of kind bits per byte and a copy of the
 * bytes as conversion left them, so that later questions can tell what a byte was converted as and
 * whether it was overwritten since. Tagging and snapshot calls fill both under sLock; helpers
 * ending in Locked expect the caller to hold it. Ranges tagged through host pointers wait in a
 * queue that the two kind questions empty before they compare. The questions about typed, raw and
 * native data work without the audit, from the op table and the live state of the overlays.
 */
#include "port/romdata/audit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/fill.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"

namespace {

// One span from the first overlay's start to the third's end. It can include addresses between the
// areas, which Zp2OverlayAreaOf tells apart.
constexpr uint32_t kOverlaysStart = kOverlays[0].start;
constexpr uint32_t kOverlaysEnd = kOverlays[2].start + kOverlays[2].loadSize;

// Race-overlay tables whose 16-bit data the game keeps in host order.
constexpr uint32_t kRaceTableAddr = 0x80168FBC;
constexpr uint32_t kRaceTableCount = 0x80091968;
// Like the table address above, these name variables that hold a host pointer, not the data
// itself, so zp2_is_native16 reads them afresh while overlay 2 is live.
constexpr uint32_t kRaceBufferA = 0x80168FB8;
constexpr uint32_t kRaceBufferB = 0x80168FB4;
constexpr uint32_t kRaceBufferSize = 2048;

uint32_t SegCount() { return zp2_data_seg_count; }

uint32_t SegLen(uint32_t row) { return zp2_data_segs[row].n64End - zp2_data_segs[row].n64Start; }

uint8_t* SegHost(uint32_t row) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(zp2_data_segs[row].hostStart));
}

// The first row whose N64 range holds the address, or -1.
int RowOfN64(uint32_t n64) {
    for (uint32_t i = 0; i < SegCount(); ++i)
        if (zp2_data_segs[i].n64Start <= n64 && n64 < zp2_data_segs[i].n64End) return static_cast<int>(i);
    return -1;
}

// The first row whose host range holds the pointer, or -1.
int RowOfHost(const void* host) {
    const auto p = reinterpret_cast<uintptr_t>(host);
    for (uint32_t i = 0; i < SegCount(); ++i) {
        const uintptr_t start = static_cast<uintptr_t>(zp2_data_segs[i].hostStart);
        if (start <= p && p < start + SegLen(i)) return static_cast<int>(i);
    }
    return -1;
}

// Reads a game variable in host order. The 0 for an unmapped address is a start that InHostRange
// takes as no range.
uint32_t LoadHost32(uint32_t n64) {
    const void* p = zp2_n64_to_pc(n64);
    if (!p) return 0;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Null means the build's table.
const Zp2DataOp* sOps = nullptr;
uint32_t sOpCount = 0;
const Zp2DataOp* Ops() { return sOps ? sOps : zp2_data_ops; }
uint32_t OpCount() { return sOps ? sOpCount : zp2_data_op_count; }

// Everything below is guarded by sLock.
std::mutex sLock;
// The outer vector stays empty until the first tag, and a row's vector until that row is tagged,
// so readers must test both before indexing.
std::vector<std::vector<uint16_t>> gKind;  // per row, one set per byte
std::vector<std::vector<uint8_t>> gSnap;   // per row, what the fill and converters wrote
// The copy of these ranges waits for the next kind question, so bytes written between the tag and
// that question count as converted data and not as a change.
std::vector<std::pair<const uint8_t*, size_t>> gResnap;
// N64 addresses zp2_is_native16 has already logged; once eight are stored, further ones go
// unlogged.
uint32_t sSaid[8];
uint32_t sSaidCount = 0;

// Only the start is tested against the audit range; the end is clipped to the row, so 100 bytes
// with 40 left tag 40. Merging kZp2KindVertex (32) into an untyped byte (1) gives 32 and into a
// 16-bit one (2) gives 34; replacing gives 32 in both cases.
void TagLocked(uint32_t n64, uint32_t length, uint16_t kind, bool merge) {
    if (n64 < kZp2AuditLo || n64 >= kZp2AuditHi || length == 0) return;
    const int row = RowOfN64(n64);
    if (row < 0) return;
    if (gKind.empty()) gKind.resize(SegCount());
    auto& kinds = gKind[row];
    if (kinds.empty()) kinds.assign(SegLen(row), 0);
    const uint32_t off = n64 - zp2_data_segs[row].n64Start;
    // Clipping the length before the addition keeps the sum from wrapping around 32 bits.
    const uint32_t end = off + std::min<uint32_t>(length, SegLen(row) - off);
    for (uint32_t i = off; i < end; ++i)
        kinds[i] = merge ? static_cast<uint16_t>((kinds[i] & ~kZp2KindUntyped) | kind) : kind;
}

void SnapLocked(const uint8_t* p, size_t length) {
    if (!p || length == 0) return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = a + length;
    for (uint32_t i = 0; i < SegCount(); ++i) {
        const uintptr_t start = static_cast<uintptr_t>(zp2_data_segs[i].hostStart);
        const uintptr_t end = start + SegLen(i);
        const uintptr_t lo = std::max(a, start), hi = std::min(b, end);
        if (lo >= hi) continue;
        if (gSnap.empty()) gSnap.resize(SegCount());
        auto& snap = gSnap[i];
        if (snap.empty()) {
            // The questions index the snapshot by row offset, so it needs the full row length even
            // when a small range is the first to be snapped.
            snap.assign(SegHost(i), SegHost(i) + SegLen(i));
        } else {
            std::memcpy(snap.data() + (lo - start), reinterpret_cast<const void*>(lo), hi - lo);
        }
    }
}

void FlushResnapLocked() {
    for (const auto& [p, n] : gResnap) SnapLocked(p, n);
    gResnap.clear();
}

// Row of a pointer among the rows the kind map has (-1 before the first tag).
int KindRowOfHost(const void* host) {
    if (gKind.empty()) return -1;
    return RowOfHost(host);
}

// Merged N64 ranges the typed copy turned to host order as 16-bit values.
std::vector<std::pair<uint32_t, uint32_t>> sU16;
std::once_flag sU16Once;

// Sorts the ranges and joins those that overlap or touch, so [0x100, 0x110) and [0x110, 0x120)
// become [0x100, 0x120). InU16 relies on the result being sorted and disjoint.
void BuildU16() {
    std::vector<std::pair<uint32_t, uint32_t>> r;
    for (uint32_t i = 0, n = OpCount(); i < n; ++i) {
        const Zp2DataOp& op = Ops()[i];
        if (op.kind == 2 && op.count > 0) r.emplace_back(op.n64, op.n64 + 2 * op.count);
    }
    std::sort(r.begin(), r.end());
    for (const auto& range : r) {
        if (!sU16.empty() && range.first <= sU16.back().second)
            sU16.back().second = std::max(sU16.back().second, range.second);
        else
            sU16.push_back(range);
    }
}

bool InU16(uint32_t n64) {
    // Finds the first range that starts after the address. As the ranges are disjoint, only the
    // one before it can hold the address.
    auto it = std::upper_bound(sU16.begin(), sU16.end(), n64,
                               [](uint32_t a, const std::pair<uint32_t, uint32_t>& r) { return a < r.first; });
    if (it == sU16.begin()) return false;
    --it;
    return n64 < it->second;
}

bool InHostRange(uintptr_t p, uint32_t start, uint32_t length) {
    // A zero start is a null game pointer. Subtracting after the lower bound is checked avoids the
    // 32-bit wrap that start + length could have.
    return start != 0 && p >= start && p - start < length;
}

}  // namespace

// Must run before the questions start: the merged 16-bit ranges are built once and do not follow a
// later change of table.
void Zp2AuditUseOps(const Zp2DataOp* ops, uint32_t count) {
    sOps = ops;
    sOpCount = count;
}

const Zp2DataOp* Zp2AuditOps(uint32_t* count) {
    *count = OpCount();
    return Ops();
}

bool Zp2AuditOn() {
    static const bool on = std::getenv("ZP2_AUDIT") != nullptr;
    return on;
}

void TagN64(uint32_t n64, uint32_t length, uint16_t kind, bool merge) {
    if (!Zp2AuditOn()) return;
    std::lock_guard<std::mutex> g(sLock);
    TagLocked(n64, length, kind, merge);
}

void SnapPc(const void* host, size_t length) {
    if (!Zp2AuditOn()) return;
    std::lock_guard<std::mutex> g(sLock);
    SnapLocked(static_cast<const uint8_t*>(host), length);
}

void Zp2AuditSnapN64(uint32_t lo, uint32_t hi) {
    if (!Zp2AuditOn() || lo >= hi) return;
    std::lock_guard<std::mutex> g(sLock);
    for (uint32_t i = 0; i < SegCount(); ++i) {
        const uint32_t a = std::max(lo, zp2_data_segs[i].n64Start);
        const uint32_t b = std::min(hi, zp2_data_segs[i].n64End);
        if (a < b) SnapLocked(SegHost(i) + (a - zp2_data_segs[i].n64Start), b - a);
    }
}

void Zp2AuditTagOp(const Zp2DataOp& op) {
    if (!Zp2AuditOn() || op.count == 0) return;
    std::lock_guard<std::mutex> g(sLock);
    // Tags in replace mode, so filling an overlay again drops the tags left by its previous load.
    switch (op.kind) {
    case 0:
    case 1: {
        // Zero bytes get the empty set, so a later read of zeros is not taken for data.
        const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(op.host));
        // The bytes 00 00 41 42 00 give three runs: two bytes with the empty set, two untyped, one
        // with the empty set.
        uint32_t i = 0;
        while (i < op.count) {
            const bool nonZero = bytes[i] != 0;
            uint32_t j = i + 1;
            while (j < op.count && (bytes[j] != 0) == nonZero) ++j;
            TagLocked(op.n64 + i, j - i, nonZero ? kZp2KindUntyped : 0, false);
            i = j;
        }
        break;
    }
    case 2: TagLocked(op.n64, op.count * 2, kZp2Kind16, false); break;
    case 4:
    case 9: TagLocked(op.n64, op.count * 4, kZp2Kind32, false); break;
    case 8: TagLocked(op.n64, op.count * 8, kZp2Kind32, false); break;
    default: break;
    }
}

extern "C" {

void zp2_tag_static(const void* host, uint32_t length, uint32_t kind) {
    if (!Zp2AuditOn() || !host) return;
    const uint32_t n64 = zp2_pc_to_n64(host);
    if (!n64) return;
    std::lock_guard<std::mutex> g(sLock);
    // Merge mode keeps the converted kinds of earlier tags, so one byte can carry several.
    TagLocked(n64, length, static_cast<uint16_t>(kind), true);
    gResnap.emplace_back(static_cast<const uint8_t*>(host), length);
}

int32_t zp2_static_kind(const void* host, uint32_t size) {
    if (!Zp2AuditOn() || !host) return -1;
    std::lock_guard<std::mutex> g(sLock);
    FlushResnapLocked();
    const int row = KindRowOfHost(host);
    if (row < 0) return -1;
    if (gKind[row].empty()) return 0;
    const uint32_t off = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host) - zp2_data_segs[row].hostStart);
    const uint32_t n64 = zp2_data_segs[row].n64Start + off;
    if (n64 < kZp2AuditLo || n64 >= kZp2AuditHi) return -1;
    // A range that runs past the row is judged by the part inside it, and the eighth below is an
    // eighth of that part.
    const uint32_t n = std::min<uint32_t>(size, SegLen(row) - off);
    const uint8_t* now = static_cast<const uint8_t*>(host);
    const uint8_t* snap = (!gSnap.empty() && !gSnap[row].empty()) ? gSnap[row].data() + off : nullptr;
    uint32_t changed = 0;
    if (snap)
        for (uint32_t i = 0; i < n; ++i) changed += now[i] != snap[i];
    // With 32 bytes, 4 changed ones give 4 * 8 = 32 and the answer 0, while 3 leave the kinds of
    // the other 29. A size of 0 also ends here. Without a snapshot no byte counts as changed.
    if (uint64_t{changed} * 8 >= n) return 0;
    uint32_t set = 0;
    const uint16_t* kinds = gKind[row].data() + off;
    for (uint32_t i = 0; i < n; ++i)
        if (!snap || now[i] == snap[i]) set |= kinds[i];
    return static_cast<int32_t>(set);
}

// Unlike zp2_static_kind it sets no limit on changed bytes, which are just left out of the count,
// and it answers 0 where that one answers -1.
uint32_t zp2_static_kind_span(const void* host, uint32_t size, uint32_t mask, uint32_t* firstOut) {
    if (firstOut) *firstOut = 0;
    if (!Zp2AuditOn() || !host) return 0;
    std::lock_guard<std::mutex> g(sLock);
    FlushResnapLocked();
    const int row = KindRowOfHost(host);
    if (row < 0 || gKind[row].empty()) return 0;
    const uint32_t off = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host) - zp2_data_segs[row].hostStart);
    const uint32_t n = std::min<uint32_t>(size, SegLen(row) - off);
    const uint8_t* now = static_cast<const uint8_t*>(host);
    const uint8_t* snap = (!gSnap.empty() && !gSnap[row].empty()) ? gSnap[row].data() + off : nullptr;
    const uint16_t* kinds = gKind[row].data() + off;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if ((kinds[i] & mask) == 0 || (snap && now[i] != snap[i])) continue;
        if (count == 0 && firstOut) *firstOut = i;
        ++count;
    }
    return count;
}

int32_t zp2_n64_is_typed(uint32_t n64) {
    const int area = Zp2OverlayAreaOf(n64);
    // While the overlay is not live its area may hold other data, so the op rows for these
    // addresses say nothing about the bytes there now.
    if (area >= 0 && !Zp2OverlayLive(area)) return 0;
    for (uint32_t i = 0, n = OpCount(); i < n; ++i) {
        const Zp2DataOp& op = Ops()[i];
        uint32_t size;
        switch (op.kind) {
        case 2: size = 2; break;
        case 4:
        case 9: size = 4; break;
        case 8: size = 8; break;
        default: continue;
        }
        // The product is taken in 64 bits because count times size may not fit in 32. The lower
        // bound is tested first, so the subtraction cannot go below zero.
        if (n64 >= op.n64 && uint64_t{n64} - op.n64 < uint64_t{op.count} * size) return 1;
    }
    return 0;
}

int32_t zp2_n64_is_raw(uint32_t n64) {
    const int area = Zp2OverlayAreaOf(n64);
    if (area >= 0 && !Zp2OverlayLive(area)) return 0;
    for (uint32_t i = 0, n = OpCount(); i < n; ++i) {
        const Zp2DataOp& op = Ops()[i];
        if (op.kind > 1) continue;
        if (n64 >= op.n64 && n64 - op.n64 < op.count) return 1;
    }
    return 0;
}

// Checks the race buffers first, by host pointer, because their location is known only at run
// time. Other data is looked up by N64 address among the 16-bit op rows.
int32_t zp2_is_native16(const void* host) {
    const auto p = reinterpret_cast<uintptr_t>(host);
    if (Zp2OverlayLive(2)) {
        const uint32_t table = LoadHost32(kRaceTableAddr);
        const uint32_t count = LoadHost32(kRaceTableCount);
        // Entries are 32 bytes. Without the cap a count of 0x10000000 would wrap to a length of 0.
        if (InHostRange(p, table, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{count} * 32, 0xFFFFFFFFu))))
            return 1;
        if (InHostRange(p, LoadHost32(kRaceBufferA), kRaceBufferSize)) return 1;
        if (InHostRange(p, LoadHost32(kRaceBufferB), kRaceBufferSize)) return 1;
    }
    const uint32_t n64 = zp2_pc_to_n64(host);
    if (!n64) return 0;
    std::call_once(sU16Once, BuildU16);
    if (!InU16(n64)) return 0;
    // Data outside the overlay span is not shared with an overlay area, so its op row is enough.
    // Inside the span the overlay must also be live.
    if (n64 < kOverlaysStart || n64 >= kOverlaysEnd) return 1;
    const int area = Zp2OverlayAreaOf(n64);
    if (area < 0 || Zp2OverlayLive(area)) return 1;
    {
        // The lock covers the list of logged addresses, as callers on several threads may reach
        // it; the answer is 0 whether or not a line is logged.
        std::lock_guard<std::mutex> g(sLock);
        bool said = false;
        for (uint32_t i = 0; i < sSaidCount; ++i) said = said || sSaid[i] == n64;
        if (!said && sSaidCount < 8) {
            sSaid[sSaidCount++] = n64;
            zp2_log("[zp2] palette at %08X: heap in an unloaded overlay's area, read as bytes\n", n64);
        }
    }
    return 0;
}

}  // extern "C"
