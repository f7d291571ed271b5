// How each byte of the ROM-filled static data was converted (the kind map),
// the questions the display-list finder and the renderer ask about it, and the
// memory audit switched on with ZP2_AUDIT.
#pragma once

#include <cstddef>
#include <cstdint>

struct Zp2DataOp;

// Kind bits; a byte's kind set is the OR of what was tagged on it.
enum Zp2Kind : uint16_t {
    kZp2KindUntyped = 1,    // non-zero byte copied as it is
    kZp2Kind16 = 2,         // 16-bit value turned to host order
    kZp2Kind32 = 4,         // 32- or 64-bit value turned to host order
    kZp2KindAuto32 = 8,     // word of a block auto-typed as 32-bit data
    kZp2KindDl = 16,        // display-list command
    kZp2KindVertex = 32,    // vertex array
    kZp2KindMatrix = 64,    // viewport or matrix
    kZp2KindTexture = 128,  // texture data a display list loads
};

// The only range that is ever tagged (the five ROM-filled rows).
constexpr uint32_t kZp2AuditLo = 0x8004B400;
constexpr uint32_t kZp2AuditHi = 0x8016C1C4;

// Whether ZP2_AUDIT is set; read once.
bool Zp2AuditOn();

// Under the audit, tags length bytes from n64 (clipped at the end of its
// segment row). Replace mode sets each byte's set to kind; merge mode clears
// the untyped bit and adds kind. Addresses outside the tagged range are ignored.
void TagN64(uint32_t n64, uint32_t length, uint16_t kind, bool merge);

// Under the audit, copies the current bytes of the host range into the
// snapshot of every row it touches (a row's snapshot starts as the whole row).
void SnapPc(const void* host, size_t length);

// Under the audit, snapshots the part of every row inside the N64 range
// [lo, hi): after the load-time fill and after each overlay load.
void Zp2AuditSnapN64(uint32_t lo, uint32_t hi);

// The tags of the typed copy for one op row, called after the row was copied
// (kinds 0 and 1 read the copied bytes to split zero and non-zero runs).
// Does nothing when the audit is off.
void Zp2AuditTagOp(const Zp2DataOp& op);

// The 32-bit block test over `words` big-endian words: the classes of the
// non-zero words and whether the block counts as 32-bit data.
struct Zp2WordClasses {
    uint32_t nonZero = 0;
    uint32_t pointer = 0;  // 0x80000000 to 0x807FFFFF
    uint32_t small = 0;    // upper half 0x0000 or 0xFFFF
    uint32_t floaty = 0;   // exponent byte 112 to 144
    uint32_t other = 0;
    bool passes = false;
};
Zp2WordClasses Zp2ClassifyWords32(const uint8_t* bigEndian, size_t words);
// One word of a block that passes, in host order: an N64 address becomes its
// host address (one that no segment holds stays as it is).
uint32_t Zp2AutoTypeWord(const uint8_t* bigEndian);

// The op table the questions read (the build's, unless a test gives its own
// before its first question).
void Zp2AuditUseOps(const Zp2DataOp* ops, uint32_t count);
// That table, for the static display-list scan; its row count goes to count.
const Zp2DataOp* Zp2AuditOps(uint32_t* count);

extern "C" {
// For converters working on host pointers: tags in merge mode and queues the
// range for the snapshot. Nothing when the audit is off or no segment holds it.
void zp2_tag_static(const void* host, uint32_t length, uint32_t kind);

// The OR of the kind sets of the range's bytes that still hold what the fill
// put there; 0 when at least an eighth of them changed since; -1 when the
// pointer is not in audited static data (or the audit is off).
int32_t zp2_static_kind(const void* host, uint32_t size);

// Count of the range's unchanged bytes whose kind set shares a bit with mask;
// *firstOut (when not null) gets the offset of the first one counted, or 0.
uint32_t zp2_static_kind_span(const void* host, uint32_t size, uint32_t mask, uint32_t* firstOut);

// Whether an op row of a converting kind (typed) or of a byte kind (raw)
// holds the address; both 0 inside an overlay area whose overlay is not live.
int32_t zp2_n64_is_typed(uint32_t n64);
int32_t zp2_n64_is_raw(uint32_t n64);

// Converts the buffer as 32-bit data (host order, N64 addresses relocated)
// when it passes the block test; 1 when converted, else 0 and untouched.
int32_t zp2_autotype_buffer(void* buffer, uint32_t length);

// 1 when the 16-bit data at the pointer are already in host order.
int32_t zp2_is_native16(const void* host);
}
