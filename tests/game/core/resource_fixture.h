// The archive and tree file the resource tests share, placed in a ROM image,
// and views of the handle table and the free list.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/romdata.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/resource_files.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace restest {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kAreaN64 = 0x800E6E40;
constexpr uint32_t kAreaSize = 545672;

inline uint32_t AreaStart() { return GameWord(zp2_n64_to_pc(kAreaN64)); }

// Entry 3 has a tag the unpack does not know.
inline std::vector<zp2test::ArchiveFile> Files() {
    Bytes sample(300, 0);
    Bytes filler = zp2test::SyntheticFiller(1700, 7);
    sample.insert(sample.end(), filler.begin(), filler.end());
    return {
        {"COPY", zp2test::SyntheticFiller(100, 1)},
        {"LZSS", sample},
        {"LHUF", Bytes(sample.rbegin(), sample.rend())},
        {"ZZZZ", zp2test::SyntheticFiller(64, 3)},
    };
}

inline std::vector<zp2test::TreeRangeShape> TreeShape() {
    using zp2test::TreeGlyphShape;
    using zp2test::TreeVariantShape;
    auto glyph = [](uint8_t k) { return TreeGlyphShape{{uint8_t(k), uint8_t(k + 1), 8, 12}, Bytes(4 + k % 3 * 4, k)}; };
    return {
        {0x20, 3, 0xBEEF, {TreeVariantShape{{1, 8}, {glyph(1), glyph(2), glyph(3)}}, TreeVariantShape{{2, 16}, {glyph(4), glyph(5), glyph(6)}}}},
        {0x3000, 2, 0x1234, {TreeVariantShape{{3, 12}, {glyph(7), glyph(8)}}}},
    };
}

// The fixtures in a ROM image, with the game words that point at them.
struct Placed {
    zp2test::BuiltArchive archive;
    zp2test::BuiltTree tree;
    uint32_t archiveRom = 0;
    uint32_t treeRom = 0;
    Bytes rom;
};

inline Placed Place(const zp2test::BuiltArchive& archive, const zp2test::BuiltTree& tree) {
    Placed p;
    p.archive = archive;
    p.tree = tree;
    zp2test::PackedRom rom;
    p.archiveRom = rom.Add(archive.bytes);
    p.treeRom = rom.Add(tree.bytes);
    p.rom = rom.Take();
    return p;
}

inline void PointGameWords(const Placed& p) {
    D_8004B658 = p.archiveRom;
    D_8004B650 = p.treeRom;
    D_8004B654 = uint32_t(p.tree.bytes.size());
}

// The tree file as the loader should leave it at `file`: fields in host
// order, the listed offset words turned into addresses.
inline Bytes TreeWant(const zp2test::BuiltTree& tree, uint32_t file, const std::vector<uint32_t>& relocated) {
    Bytes want = tree.bytes;
    zp2test::TreeToHost(want.data(), tree);
    for (uint32_t at : relocated) {
        uint32_t v;
        std::memcpy(&v, &want[at], 4);
        v += file;
        std::memcpy(&want[at], &v, 4);
    }
    return want;
}

inline std::vector<uint32_t> AllTreeWords(const zp2test::BuiltTree& tree) {
    std::vector<uint32_t> w{tree.headerWord};
    w.insert(w.end(), tree.rangeWords.begin(), tree.rangeWords.end());
    w.insert(w.end(), tree.variantWords.begin(), tree.variantWords.end());
    for (const auto& g : tree.glyphWords) w.insert(w.end(), g.begin(), g.end());
    return w;
}

inline Bytes At(uint32_t address, size_t n) { return Bytes(GamePtr<uint8_t>(address), GamePtr<uint8_t>(address) + n); }

// The free list as {offset from the area's start, size}.
using FreeList = std::vector<std::pair<uint32_t, uint32_t>>;

inline FreeList FreeBlocks() {
    FreeList l;
    for (uint32_t b = D_801823D8.next; b != 0 && l.size() < 1000; b = GamePtr<ResourceFreeBlock>(b)->next)
        l.push_back({b - AreaStart(), GamePtr<ResourceFreeBlock>(b)->size});
    return l;
}

inline void SetFreeBlocks(const FreeList& l) {
    uint32_t* link = &D_801823D8.next;
    for (const auto& [offset, size] : l) {
        const uint32_t b = AreaStart() + offset;
        *link = b;
        *GamePtr<ResourceFreeBlock>(b) = {size, 0};
        link = &GamePtr<ResourceFreeBlock>(b)->next;
    }
    *link = 0;
}

// The free handles from the first, following the chain.
inline std::vector<uint32_t> FreeHandles() {
    std::vector<uint32_t> h;
    for (uint32_t n = D_801823D4; n != 0 && h.size() < 100; n = GamePtr<ResourceHandle>(D_801823D0)[n].size & 0xFFFF)
        h.push_back(n);
    return h;
}

}  // namespace restest
