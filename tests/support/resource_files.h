// The resource archive and the tree file in ROM form (big-endian), built for
// tests, with what a loader should make of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp2test {

struct ArchiveFile {
    std::string tag;  // "COPY", "LZSS" and "LHUF" are packed so; any other is stored
    std::vector<uint8_t> data;
};

struct BuiltArchive {
    std::vector<uint8_t> bytes;  // count, a word, the directory, the packed files
    std::vector<uint32_t> packedSizes;
};

// The archive of these files; the count word may claim another number.
BuiltArchive BuildArchive(const std::vector<ArchiveFile>& files);
BuiltArchive BuildArchive(const std::vector<ArchiveFile>& files, uint32_t countWord);

struct TreeGlyphShape {
    uint8_t bytes[4];
    std::vector<uint8_t> data;
};
struct TreeVariantShape {
    uint8_t bytes[2];  // byte 1 is the glyph size
    std::vector<TreeGlyphShape> glyphs;
    int countExtra = 0;  // added to the stored glyph count (a damaged file)
};
struct TreeRangeShape {
    uint16_t first;
    uint16_t count;
    uint16_t unused;
    std::vector<TreeVariantShape> variants;
};

// A field of the file in the order a loader walks it.
struct TreeField {
    uint32_t at;     // offset in the file
    uint32_t width;  // 2 or 4
};

struct BuiltTree {
    std::vector<uint8_t> bytes;
    std::vector<TreeField> fields;  // every u16 and u32 field, for the conversion
    uint32_t headerWord;            // offset of the header's table word
    std::vector<uint32_t> rangeWords;
    std::vector<uint32_t> variantWords;             // every variant, in order
    std::vector<std::vector<uint32_t>> glyphWords;  // per variant, in order
};

// Header, range table, then each range's variant table, each variant's glyph
// table and the glyph data. rangeExtra is added to the stored range count.
BuiltTree BuildTree(const std::vector<TreeRangeShape>& ranges, uint16_t unused = 0, int rangeExtra = 0);

// The tree file's fields turned to host order, as its conversion does.
void TreeToHost(uint8_t* file, const BuiltTree& tree);

}  // namespace zp2test
