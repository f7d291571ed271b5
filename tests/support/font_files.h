// A small font in the tree file's form (resource_files.h) for the text tests,
// the font fuzz target and the glyph benchmark:
//   'A'..'D' in three sets: font 0 size 8 (all four; 'A' is 8 x 8 with top 7),
//            font 0 size 12 (only 'A'..'C'), font 1 size 8;
//   '`'      an accent, font 0 size 8;
//   'x'      a set of size 0 (never usable) and one of font 1 size 8;
//   'a'..'w' font 0 size 8, for longer texts.
// Bitmap bytes tell the glyphs apart: set s, glyph g filled with s × 16 + g.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/resource_files.h"

namespace zp2test {

inline TreeGlyphShape FontGlyph(uint8_t w, uint8_t h, uint8_t top, uint8_t fill) {
    const uint32_t line = (w + 15u) & ~15u;
    return TreeGlyphShape{{w, h, top, 0}, std::vector<uint8_t>(line / 2 * h, fill)};
}

inline TreeVariantShape FontSet(uint8_t font, uint8_t size, int glyphs, uint8_t tag, uint8_t w = 8) {
    TreeVariantShape v{{font, size}, {}};
    for (int g = 0; g < glyphs; ++g)
        v.glyphs.push_back(FontGlyph(g == 0 ? 8 : uint8_t(w + g), size, uint8_t(size - 1), uint8_t(tag * 16 + g)));
    return v;
}

// countExtra is added to the stored glyph count of the first set of 'A'..'D'
// (a damaged file).
inline std::vector<TreeRangeShape> TestFontShape(int countExtra = 0) {
    std::vector<TreeRangeShape> r = {
        {'A', 4, 0, {FontSet(0, 8, 4, 1), FontSet(0, 12, 3, 2), FontSet(1, 8, 4, 3)}},
        {'`', 1, 0, {FontSet(0, 8, 1, 4, 6)}},
        {'x', 1, 0, {FontSet(0, 0, 1, 5), FontSet(1, 8, 1, 6)}},
        {'a', 23, 0, {FontSet(0, 8, 23, 7, 5)}},
    };
    r[0].variants[0].countExtra = countExtra;
    return r;
}

}  // namespace zp2test
