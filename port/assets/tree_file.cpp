// The tree file, the text drawer's character set, converted as its one
// cartridge read arrives; the loader then turns its offsets into addresses.
#include "port/assets/byte_order.h"
#include "port/assets/converters.h"

void ConvertTree80063CD8(void* file, uint32_t length) {
    auto* p = static_cast<uint8_t*>(file);
    // Offsets come from the file: a table that runs past its end ends that level.
    auto fits = [length](uint64_t at, uint64_t n) { return at + n <= length; };
    if (!fits(0, 8)) return;
    Zp2Swap16At(p);
    Zp2Swap16At(p + 2);
    Zp2Swap32At(p + 4);
    const uint32_t ranges = Zp2Load16(p), rangeTable = Zp2Load32(p + 4);
    for (uint32_t i = 0; i < ranges; ++i) {
        const uint64_t r = rangeTable + 12 * uint64_t(i);
        if (!fits(r, 12)) break;
        for (int k = 0; k < 4; ++k) Zp2Swap16At(p + r + 2 * k);
        Zp2Swap32At(p + r + 8);
        const uint32_t variants = Zp2Load16(p + r + 4), variantTable = Zp2Load32(p + r + 8);
        for (uint32_t j = 0; j < variants; ++j) {
            const uint64_t v = variantTable + 8 * uint64_t(j);
            if (!fits(v, 8)) break;
            // Bytes 0 and 1 are bytes (byte 1 the variant's size).
            Zp2Swap16At(p + v + 2);
            Zp2Swap32At(p + v + 4);
            const uint32_t glyphs = Zp2Load16(p + v + 2), glyphTable = Zp2Load32(p + v + 4);
            for (uint32_t g = 0; g < glyphs; ++g) {
                const uint64_t e = glyphTable + 8 * uint64_t(g);
                if (!fits(e, 8)) break;
                Zp2Swap32At(p + e + 4);  // bytes 0 to 3 stay
            }
        }
    }
}
