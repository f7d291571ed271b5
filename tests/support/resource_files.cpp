/*
 * Builds two big-endian files in memory, an archive and a tree, and keeps the sizes and offsets a
 * test needs to check a loader. Both builders append to one byte vector, reserving each table
 * before the data it points to and then filling its entries with offsets from the file's start.
 * BuildTree also lists its multi-byte fields, and TreeToHost walks that list to convert a copy of
 * the file.
 */
#include "tests/support/resource_files.h"

#include <cstring>

#include "tests/support/be_bytes.h"
#include "tests/support/lz_encoders.h"

namespace zp2test {

BuiltArchive BuildArchive(const std::vector<ArchiveFile>& files) { return BuildArchive(files, uint32_t(files.size())); }

BuiltArchive BuildArchive(const std::vector<ArchiveFile>& files, uint32_t countWord) {
    BuiltArchive a;
    a.bytes.resize(8 + 16 * files.size());
    PutBe32(a.bytes.data(), countWord);
    PutBe32(a.bytes.data() + 4, 0x5A5A5A5A);
    for (size_t i = 0; i < files.size(); ++i) {
        const ArchiveFile& f = files[i];
        std::vector<uint8_t> packed = f.tag == "LZSS" ? EncodeLzss(f.data) : f.tag == "LHUF" ? EncodeLzhuf(f.data) : f.data;
        while (a.bytes.size() % 8) a.bytes.push_back(0);
        // Taken afresh after the padding, since growing the vector can move its bytes. With two
        // files the directory ends at 40; if the first packs to 5 bytes, it ends at 45 and the
        // second starts at 48.
        uint8_t* e = a.bytes.data() + 8 + 16 * i;
        PutBe32(e, uint32_t(a.bytes.size()));
        uint8_t tag[4] = {};
        std::memcpy(tag, f.tag.data(), f.tag.size() < 4 ? f.tag.size() : 4);
        std::memcpy(e + 4, tag, 4);
        PutBe32(e + 8, uint32_t(f.data.size()));
        PutBe32(e + 12, uint32_t(packed.size()));
        a.packedSizes.push_back(uint32_t(packed.size()));
        a.bytes.insert(a.bytes.end(), packed.begin(), packed.end());
    }
    return a;
}

BuiltTree BuildTree(const std::vector<TreeRangeShape>& ranges, uint16_t unused, int rangeExtra) {
    BuiltTree t;
    std::vector<uint8_t>& b = t.bytes;
    // Returns an offset, not a pointer, because a later resize may move the buffer. New bytes are
    // zero, and growing by 0 gives the current end.
    auto grow = [&b](size_t n) {
        uint32_t at = uint32_t(b.size());
        b.resize(b.size() + n);
        return at;
    };
    grow(8);
    PutBe16(&b[0], uint16_t(ranges.size() + rangeExtra));
    PutBe16(&b[2], unused);
    PutBe32(&b[4], 8);
    t.fields = {{0, 2}, {2, 2}, {4, 4}};
    t.headerWord = 4;
    const uint32_t rangeTable = grow(12 * ranges.size());
    for (size_t r = 0; r < ranges.size(); ++r) {
        const TreeRangeShape& rs = ranges[r];
        const uint32_t at = rangeTable + 12 * uint32_t(r);
        PutBe16(&b[at], rs.first);
        PutBe16(&b[at + 2], rs.count);
        PutBe16(&b[at + 4], uint16_t(rs.variants.size()));
        PutBe16(&b[at + 6], rs.unused);
        // One range, variant and glyph put the range table at 8, this table at 20, the glyph table
        // at 28 and the data at 36.
        const uint32_t variantTable = grow(8 * rs.variants.size());
        PutBe32(&b[at + 8], variantTable);
        for (uint32_t k = 0; k < 8; k += 2) t.fields.push_back({at + k, 2});
        t.fields.push_back({at + 8, 4});
        t.rangeWords.push_back(at + 8);
        for (size_t v = 0; v < rs.variants.size(); ++v) {
            const TreeVariantShape& vs = rs.variants[v];
            const uint32_t va = variantTable + 8 * uint32_t(v);
            b[va] = vs.bytes[0];
            b[va + 1] = vs.bytes[1];
            PutBe16(&b[va + 2], uint16_t(vs.glyphs.size() + vs.countExtra));
            const uint32_t glyphTable = grow(8 * vs.glyphs.size());
            PutBe32(&b[va + 4], glyphTable);
            t.fields.push_back({va + 2, 2});
            t.fields.push_back({va + 4, 4});
            t.variantWords.push_back(va + 4);
            // Added even for a variant without glyphs, so the indexes match variantWords.
            t.glyphWords.emplace_back();
            for (size_t g = 0; g < vs.glyphs.size(); ++g) {
                const TreeGlyphShape& gs = vs.glyphs[g];
                const uint32_t ga = glyphTable + 8 * uint32_t(g);
                std::memcpy(&b[ga], gs.bytes, 4);
                const uint32_t data = grow(gs.data.size());
                if (!gs.data.empty()) std::memcpy(&b[data], gs.data.data(), gs.data.size());
                PutBe32(&b[ga + 4], data);
                t.fields.push_back({ga + 4, 4});
                t.glyphWords.back().push_back(ga + 4);
            }
        }
    }
    return t;
}

// The file must hold the tree's bytes still in big-endian order: on a little-endian host a second
// pass would swap them back.
void TreeToHost(uint8_t* file, const BuiltTree& tree) {
    for (const TreeField& f : tree.fields) {
        uint8_t* p = file + f.at;
        if (f.width == 2) {
            const uint16_t v = GetBe16(p);
            std::memcpy(p, &v, 2);
        } else {
            const uint32_t v = GetBe32(p);
            std::memcpy(p, &v, 4);
        }
    }
}

}  // namespace zp2test
