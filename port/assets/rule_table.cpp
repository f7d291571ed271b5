/*
 * Turns ROM data to host order just after a transfer has copied it to memory. Zp2BuildRules fills
 * a rule set from the two tables, the tree file and the packed headers, while AddRule extends the
 * shared set that zp2_convert_dma applies. Apply picks the rules that overlap a read and ApplyOne
 * converts their part of it. Rules must be in place before the reads they cover, since nothing
 * converts earlier reads later.
 */
#include "port/assets/rules.h"

#include <algorithm>

#include "port/assets/assets.h"
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"
#include "port/log/log.h"
#include "port/romdata/big_endian.h"

namespace {

bool IsPackedHeader(const Zp2RuleSources& s, uint32_t h) {
    // In 64 bits: the file table is small data, where words near 0xFFFFFFFF are common.
    if (h == 0 || !s.rom || uint64_t(h) + 24 > s.romSize) return false;
    const uint8_t* p = s.rom + h;
    if (Zp2Be32(p) != 1 || Zp2Be32(p + 4) != 0 || Zp2Be32(p + 8) != 24) return false;
    const uint32_t tag = Zp2Be32(p + 12);
    return tag == 0x434F5059 || tag == 0x4C5A5353 || tag == 0x4C485546;  // COPY, LZSS, LHUF
}

// The rule spans an 8-byte head, whose first word is the count, and 16 bytes per entry: a count of
// 3 at 0x1000 ends at 0x1038.
void AddTable(Zp2Rules& rules, const Zp2RuleSources& s, uint32_t start, const char* description) {
    if (!s.rom || uint64_t(start) + 8 > s.romSize) return;
    // A huge count would wrap a 32-bit end; no read passes the ROM anyway.
    const uint64_t end = uint64_t(start) + 8 + 16 * uint64_t(Zp2Be32(s.rom + start));
    rules.Add({start, uint32_t(std::min<uint64_t>(end, s.romSize)), 0, description, nullptr});
}

Zp2Rules sGameRules;

}  // namespace

Zp2Rules& Zp2GameRules() { return sGameRules; }

void AddRule(uint32_t start, uint32_t end, int kind, const char* description, Zp2Converter converter) {
    sGameRules.Add({start, end, kind, description, converter});
}

extern "C" void zp2_convert_dma(uint32_t offset, void* destination, uint32_t length) {
    sGameRules.Apply(offset, static_cast<uint8_t*>(destination), length);
}

void Zp2Rules::Add(const Zp2Rule& rule) {
    // A repeated kind 0 rule would swap its words twice and so undo itself. Only exact repeats are
    // dropped; rules that merely overlap both apply.
    for (const Zp2Rule& r : rules_)
        if (r.start == rule.start && r.end == rule.end && r.kind == rule.kind) return;
    rules_.push_back(rule);
    // The three vectors share one index, so they must grow together.
    starts_.push_back(rule.start);
    ends_.push_back(rule.end);
}

void Zp2Rules::Apply(uint32_t o, uint8_t* d, uint32_t n) const {
    // A read reaching past 4 GiB: no rule can start at 0xFFFFFFFF and hold a byte.
    const uint32_t readEnd = uint32_t(std::min<uint64_t>(uint64_t(o) + n, UINT32_MAX));
    constexpr size_t kBlock = 16;
    const size_t count = rules_.size();
    for (size_t base = 0; base < count; base += kBlock) {
        const size_t stop = std::min(base + kBlock, count);
        // The bitwise test has no branches; a block without a hit is skipped whole.
        unsigned any = 0;
        for (size_t i = base; i < stop; ++i) any |= unsigned(starts_[i] < readEnd) & unsigned(ends_[i] > o);
        if (!any) continue;
        for (size_t i = base; i < stop; ++i)
            if (starts_[i] < readEnd && ends_[i] > o) ApplyOne(rules_[i], o, d, n);
    }
}

// Words cut by either edge of the read stay unswapped. With a rule from 0x102 and a read from
// 0x104, the first word swapped is at 0x106, d + 2.
void Zp2Rules::ApplyOne(const Zp2Rule& r, uint32_t o, uint8_t* d, uint32_t n) const {
    const uint64_t readEnd = uint64_t(o) + n;
    const uint64_t lo = std::max(r.start, o), hi = std::min<uint64_t>(r.end, readEnd);
    if (lo >= hi) return;
    if (r.kind == 1) {
        // The converter needs the whole file in the buffer, though the read may extend beyond it.
        if (r.start >= o && r.end <= readEnd) {
            if (r.converter) r.converter(d + (r.start - o), r.end - r.start);
        } else {
            zp2_log("[zp2] %s read in pieces (%08X+%X): not converted\n", r.description, o, n);
        }
    } else if (r.kind == 0) {
        // Whole words of the table's own grid, wherever the read starts.
        for (uint64_t w = r.start + ((lo - r.start + 3) & ~uint64_t(3)); w + 4 <= hi; w += 4) Zp2Swap32At(d + (w - o));
    }
}

int Zp2BuildRules(Zp2Rules& rules, const Zp2RuleSources& s) {
    AddTable(rules, s, s.musicTable, "music sequence table {offset, ?, size, ?}");
    AddTable(rules, s, s.archive, "file directory {magic, unpacked size, packed size, end offset}");
    rules.Add({s.tree, s.tree + s.treeSize, 1, "tree file (func_80063CD8)", ConvertTree80063CD8});
    int headers = 0;
    for (uint32_t i = 0; s.fileTable && i < kZp2FileTableWords; ++i) {
        const uint32_t h = Zp2Be32(s.fileTable + 4 * i);
        if (!IsPackedHeader(s, h)) continue;
        // Covers just the header's six words; the packed data behind it stays as read.
        rules.Add({h, h + 24, 0, "packed file header", nullptr});
        ++headers;
    }
    return headers;
}
