/*
 * Copies the game's static data from the big-endian regions to its host addresses, turning each op
 * row to host order by its element kind, then repairs what a copy by element cannot express.
 * ApplyOps has to run before ApplyFixups over the same range, since the fix-ups convert the copied
 * bytes in place. The display-list converter reports the host ranges it changed; the vertex step
 * skips those and adds its own, and auto-typing skips both, so nothing in that list is swapped
 * twice. The range is half-open and tested against the start address of a row or record, which
 * lets one overlay be filled alone.
 */
#include "port/romdata/fill.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/big_endian.h"
#include "port/romdata/image.h"
#include "port/romdata/romdata.h"
#include "port/romdata/tables.h"
#include "port/romdata/translate.h"

uint32_t gIntPointers = 0;

namespace {

// The 22 menu node records of overlay 1.
constexpr uint32_t kMenuNodes[22] = {
    0x800E1794, 0x800E1840, 0x800E1BB4, 0x800E1EF0, 0x800E3848, 0x800E38B4, 0x800E3908, 0x800E3964,
    0x800E39B8, 0x800E3A44, 0x800E3BBC, 0x800E3BF8, 0x800E3C34, 0x800E3D28, 0x800E3D94, 0x800E3E00,
    0x800E3F10, 0x800E3F5C, 0x800E3FA8, 0x800E4010, 0x800E4064, 0x800E40B8,
};
// Limits the entries converted per node, whatever count its record gives.
constexpr uint32_t kMenuEntriesMax = 64;

// The unit of count depends on the table: 8-byte entries in kRuntimeEntries, 16-byte vertices in
// kCodeVertices, but bytes in kAutoTypeKeep, where 16 covers four words.
struct Run {
    uint32_t n64;
    uint32_t count;
};
// Entry runs the game reads at run time without a node pointing at them.
constexpr Run kRuntimeEntries[5] = {
    {0x800E1E08, 29}, {0x800E1CE8, 36}, {0x800E3E44, 1}, {0x800E3E4C, 2}, {0x800E3E5C, 4},
};
// Vertex arrays (16 bytes each) the game's code draws from its static data.
constexpr Run kCodeVertices[7] = {
    {0x800B2D28, 4}, {0x800B3450, 4}, {0x800E1FC8, 276}, {0x800E3688, 5}, {0x8015D178, 32}, {0x80160530, 4},
    {0x80160570, 4},
};
// Words the auto-typing must leave as bytes although they look like 32-bit data.
constexpr Run kAutoTypeKeep[2] = {{0x800E7BF0, 16}, {0x800E7C3C, 28}};

Zp2StaticDlConverter sDlConverter = nullptr;

// Stores through memcpy, so the target needs no alignment.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint8_t* Host(uint64_t a) { return reinterpret_cast<uint8_t*>(uintptr_t(a)); }

// Kinds 2, 4 and 8 are their own size in bytes; 9 is a second 4-byte kind. An unknown kind also
// returns its own number, but Zp2ApplyOpRows writes nothing for it.
uint32_t ElementSize(uint32_t kind) { return kind == 0 || kind == 1 ? 1 : kind == 9 ? 4 : kind; }

bool In(uint32_t a, uint32_t lo, uint32_t hi) { return a >= lo && a < hi; }

bool Overlaps(const std::vector<Zp2HostRange>& ranges, const void* p, size_t len) {
    auto a = reinterpret_cast<uintptr_t>(p);
    for (const Zp2HostRange& r : ranges) {
        auto b = reinterpret_cast<uintptr_t>(r.ptr);
        // Both ranges are half-open, so 16 bytes at 100 do not overlap a range that starts at 116.
        if (a < b + r.length && b < a + len) return true;
    }
    return false;
}

// An entry's first word becomes the host value of its lower half, once: a
// converted small value reads with a non-zero upper half and is left alone.
void ConvertEntry(uint8_t* e) {
    uint32_t v = Zp2Be32(e);
    // The bytes 00 00 00 05 read as 5 and are stored as 05 00 00 00, which a second pass reads as
    // 0x05000000 and skips. This matters because menu nodes and kRuntimeEntries may reach the same
    // entry. The entry's second word is not touched.
    if (!(v >> 16)) Put32(e, v);
}

// Converts each 60-byte node field by field, then the entries it points at. Once converted, the
// first word normally no longer reads as a big-endian game function, which keeps a second pass
// from swapping the node back.
void FixMenus(uint32_t lo, uint32_t hi) {
    for (uint32_t a : kMenuNodes) {
        if (!In(a, lo, hi)) continue;
        auto* node = static_cast<uint8_t*>(zp2_n64_to_pc(a));
        // Only a node whose first word is still a big-endian game function entry.
        if (!node || !Zp2IsGameFunction(Zp2Be32(node))) continue;
        Put32(node, Zp2Relocate(Zp2Be32(node)));
        uint32_t v4 = Zp2Be32(node + 4);
        // This word is either an address or a plain number; the top bit decides whether it is
        // relocated.
        Put32(node + 4, v4 & 0x80000000u ? Zp2Relocate(v4) : v4);
        Put32(node + 8, Zp2Be32(node + 8));
        // Both forms of the entry address are kept: the N64 one finds the ROM bytes, the host one
        // is where they are written.
        uint32_t entriesN64 = Zp2Be32(node + 12);
        uint32_t entries = entriesN64 ? Zp2Relocate(entriesN64) : 0;
        Put32(node + 12, entries);
        uint32_t count = Zp2Be32(node + 16);
        Put32(node + 16, count);
        for (int i = 0; i < 4; ++i) Put32(node + 20 + 4 * i, Zp2Be32(node + 20 + 4 * i));
        for (int i = 0; i < 6; ++i) Put16(node + 36 + 2 * i, Zp2Be16(node + 36 + 2 * i));
        for (int i = 0; i < 3; ++i) Put32(node + 48 + 4 * i, Zp2Be32(node + 48 + 4 * i));
        // An entry address that could not be relocated is 0 as well, so such a node keeps its
        // converted fields and its entries are skipped.
        if (!entries || !count) continue;
        for (uint32_t i = 0; i < count && i < kMenuEntriesMax; ++i) {
            uint8_t* e = Host(entries) + 8 * i;
            // Fresh bytes from the ROM undo whatever the typed copy made of them.
            if (const uint8_t* rom = zp2_image(entriesN64 + 8 * i, 8)) std::memcpy(e, rom, 8);
            ConvertEntry(e);
        }
    }
}

// Takes no fresh bytes from the ROM, so it depends on ConvertEntry leaving converted entries
// alone.
void FixRuntimeEntries(uint32_t lo, uint32_t hi) {
    for (const Run& r : kRuntimeEntries) {
        if (!In(r.n64, lo, hi)) continue;
        auto* e = static_cast<uint8_t*>(zp2_n64_to_pc(r.n64));
        if (!e) continue;
        for (uint32_t i = 0; i < r.count; ++i) ConvertEntry(e + 8 * i);
    }
}

void FixCodeVertices(uint32_t lo, uint32_t hi, std::vector<Zp2HostRange>& converted) {
    for (const Run& r : kCodeVertices) {
        if (!In(r.n64, lo, hi)) continue;
        // Not when the typed copy already typed it, nor in an overlay area that is heap.
        if (!zp2_n64_is_raw(r.n64)) continue;
        auto* v = static_cast<uint8_t*>(zp2_n64_to_pc(r.n64));
        if (!v) continue;
        size_t len = size_t(r.count) * 16;
        if (Overlaps(converted, v, len)) {
            zp2_log("[zp2] code vertices %08X already converted\n", r.n64);
            continue;
        }
        zp2_log("[zp2] code vertices %08X swapped\n", r.n64);
        // The first 12 bytes of a vertex are six 16-bit values. The last four are single bytes and
        // have no order to swap.
        for (uint32_t i = 0; i < r.count; ++i)
            for (int f = 0; f < 6; ++f) Put16(v + 16 * i + 2 * f, Zp2Be16(v + 16 * i + 2 * f));
        // Recorded so that AutoTypeRows does not treat these vertices as 32-bit words.
        converted.push_back({v, len});
        TagN64(r.n64, uint32_t(len), kZp2KindVertex, true);
    }
}

bool SmallReport() {
    static const bool set = std::getenv("ZP2_SMALL_REPORT") != nullptr;
    return set;
}

bool KeepAsBytes(uint32_t n64) {
    for (const Run& k : kAutoTypeKeep)
        if (n64 >= k.n64 && n64 - k.n64 < k.count) return true;
    return false;
}

// Looks for 32-bit data among the rows copied as plain bytes. A row is converted as a whole or
// left as it is, apart from the words in kAutoTypeKeep.
void AutoTypeRows(const Zp2DataOp* rows, uint32_t count, uint32_t lo, uint32_t hi,
                  const std::vector<Zp2HostRange>& converted) {
    int blocks = 0;
    uint32_t bytes = 0;
    std::string list;
    for (uint32_t i = 0; i < count; ++i) {
        const Zp2DataOp& op = rows[i];
        if ((op.kind != 0 && op.kind != 1) || !In(op.n64, lo, hi)) continue;
        // Bytes up to the next 4-byte boundary of the N64 address: 2 for an address ending in 6, 0
        // for one ending in 8.
        uint32_t skip = (4 - op.n64 % 4) % 4;
        // The first test keeps the unsigned subtraction from wrapping. What remains must hold at
        // least four words.
        if (op.count < skip || op.count - skip < 16) continue;
        uint32_t words = (op.count - skip) / 4;
        uint32_t n64 = op.n64 + skip;
        uint8_t* p = Host(op.host + skip);
        // One converted range inside the block rules out all of it, since its words are already in
        // host order and would be swapped back.
        if (Overlaps(converted, p, size_t(words) * 4)) continue;
        Zp2WordClasses c = Zp2ClassifyWords32(p, words);
        if (!c.passes) {
            // Reports rejected blocks with at least 8 non-zero words of which 40 percent or more
            // are small values.
            if (SmallReport() && c.nonZero > 7 && uint64_t(c.small) * 10 >= uint64_t(c.nonZero) * 4)
                zp2_log("[zp2] small-int block %08X (%u bytes, %u/%u small; ptr %u float %u other %u)\n", n64,
                        words * 4, c.small, c.nonZero, c.pointer, c.floaty, c.other);
            continue;
        }
        for (uint32_t w = 0; w < words; ++w)
            if (!KeepAsBytes(n64 + 4 * w)) Put32(p + 4 * w, Zp2AutoTypeWord(p + 4 * w));
        // Replace mode, because the untyped tag set by the copy no longer holds.
        TagN64(n64, words * 4, kZp2KindAuto32, false);
        ++blocks;
        bytes += words * 4;
        // Each address adds 9 characters, so the list stops at 67 of them; the two totals still
        // count the rest.
        if (list.size() < 600) {
            char buf[16];
            std::snprintf(buf, sizeof buf, " %08X", n64);
            list += buf;
        }
    }
    zp2_log("[zp2] auto-typed %d blocks (%u bytes) as 32-bit data in %08X-%08X:%s\n", blocks, bytes, lo, hi,
            list.c_str());
}

}  // namespace

void Zp2SetStaticDlConverter(Zp2StaticDlConverter converter) { sDlConverter = converter; }

void Zp2ApplyOpRows(const Zp2DataOp* rows, uint32_t count, const Image& image, uint32_t lo, uint32_t hi) {
    for (uint32_t i = 0; i < count; ++i) {
        const Zp2DataOp& op = rows[i];
        if (!In(op.n64, lo, hi)) continue;
        uint32_t size = ElementSize(op.kind);
        uint64_t len = uint64_t(op.count) * size;
        const uint8_t* src = Zp2RegionBytes(image, op.n64, len);
        // A row whose bytes the region cannot supply is left out: its destination is not written
        // and it gets no tags.
        if (!src) continue;
        uint8_t* dst = Host(op.host);
        switch (op.kind) {
            case 0:
            case 1:
                std::memcpy(dst, src, len);
                break;
            case 2:
                for (uint32_t e = 0; e < op.count; ++e) Put16(dst + 2 * e, Zp2Be16(src + 2 * e));
                break;
            case 4:
                for (uint32_t e = 0; e < op.count; ++e) {
                    uint32_t v = Zp2Be32(src + 4 * e);
                    // Only values that can be data or code addresses: small numbers,
                    // floats and low N64 memory stay as they are.
                    if (v >= 0x8004B400u && v <= 0x807FFFFFu) {
                        // A value that no segment holds gives 0 here and keeps its number, as it
                        // may not be an address at all.
                        if (uint32_t r = Zp2Relocate(v)) {
                            v = r;
                            ++gIntPointers;
                        }
                    }
                    Put32(dst + 4 * e, v);
                }
                break;
            case 8:
                for (uint32_t e = 0; e < op.count; ++e) {
                    // The two halves are joined into one value before storing, so they also change
                    // places in memory; swapping them as separate words would leave them in the
                    // wrong order.
                    uint64_t v = uint64_t(Zp2Be32(src + 8 * e)) << 32 | Zp2Be32(src + 8 * e + 4);
                    std::memcpy(dst + 8 * e, &v, 8);
                }
                break;
            case 9:
                for (uint32_t e = 0; e < op.count; ++e) {
                    uint32_t v = Zp2Be32(src + 4 * e);
                    // Kind 9 is treated as a pointer where kind 4 is a guess: the test starts at
                    // 0x80000000, and an address that cannot be relocated becomes 0 and does not
                    // keep its N64 value.
                    if (v >= 0x80000000u && v <= 0x807FFFFFu) v = Zp2Relocate(v);  // 0 in the unmapped gap
                    Put32(dst + 4 * e, v);
                }
                break;
            default:
                // Leaves the loop body too, so the row is not tagged.
                continue;  // no such kind: nothing written
        }
        Zp2AuditTagOp(op);
    }
}

void ApplyOps(const Image& image, uint32_t lo, uint32_t hi) {
    Zp2ApplyOpRows(zp2_data_ops, zp2_data_op_count, image, lo, hi);
}

// Auto-typing comes last because it judges by looks alone and must see which ranges the earlier
// steps have claimed.
void ApplyFixups(uint32_t lo, uint32_t hi) {
    FixMenus(lo, hi);
    FixRuntimeEntries(lo, hi);
    std::vector<Zp2HostRange> converted;
    int lists = (sDlConverter ? sDlConverter : Zp2ConvertStaticDls)(lo, hi, &converted);
    zp2_log("[zp2] %d static display lists converted in %08X-%08X\n", lists, lo, hi);
    FixCodeVertices(lo, hi, converted);
    AutoTypeRows(zp2_data_ops, zp2_data_op_count, lo, hi, converted);
}

void Zp2AutoTypeRows(const Zp2DataOp* rows, uint32_t count, uint32_t lo, uint32_t hi) {
    // With an empty list of converted ranges, no row is skipped for overlap.
    AutoTypeRows(rows, count, lo, hi, {});
}

void Zp2DumpImageTo(const Image& image, const std::string& folder) {
    for (size_t i = 0; i < 5; ++i) {
        std::ofstream f(folder + "/region_" + std::to_string(i) + ".bin", std::ios::binary | std::ios::trunc);
        if (!f) continue;
        f.write(reinterpret_cast<const char*>(image.region[i].data()), std::streamsize(image.region[i].size()));
    }
}

void Zp2DumpImage(const Image& image) {
    // The variable is read at the first call and the result kept, so setting it later has no
    // effect.
    static const char* folder = std::getenv("ZP2_DUMP_IMAGE");
    if (folder) Zp2DumpImageTo(image, folder);
}
