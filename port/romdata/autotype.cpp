// The 32-bit block test and the auto-typing of buffers the converters cannot
// type otherwise. Apart from the address relocation it needs no game memory,
// so converter tests and benchmarks link it as it is.
#include <algorithm>
#include <cstring>

#include "port/romdata/audit.h"
#include "port/romdata/big_endian.h"
#include "port/romdata/translate.h"

namespace {

bool Passes(const Zp2WordClasses& c) {
    const uint64_t plausible = uint64_t{c.pointer} + c.small + c.floaty;
    const uint64_t ptrOrFloat = uint64_t{c.pointer} + c.floaty;
    if (c.nonZero < 4) return false;
    const bool mostly = plausible * 100 >= uint64_t{c.nonZero} * 95 && ptrOrFloat * 4 >= c.nonZero;
    const bool all = plausible == c.nonZero && c.nonZero >= 8 && c.pointer >= 1;
    return mostly || all;
}

constexpr size_t kChunkWords = 1024;

}  // namespace

Zp2WordClasses Zp2ClassifyWords32(const uint8_t* bigEndian, size_t words) {
    Zp2WordClasses c;
    for (size_t i = 0; i < words; ++i) {
        const uint32_t w = Zp2Be32(bigEndian + 4 * i);
        if (w == 0) continue;
        ++c.nonZero;
        const uint32_t upper = w >> 16;
        const uint32_t exponent = (w >> 23) & 0xFF;
        if (w >= 0x80000000u && w <= 0x807FFFFFu)
            ++c.pointer;
        else if (upper == 0 || upper == 0xFFFF)
            ++c.small;
        else if (exponent >= 112 && exponent <= 144)
            ++c.floaty;
        else
            ++c.other;
    }
    c.passes = Passes(c);
    return c;
}

uint32_t Zp2AutoTypeWord(const uint8_t* bigEndian) {
    const uint32_t w = Zp2Be32(bigEndian);
    if (w < 0x80000000u || w > 0x807FFFFFu) return w;
    const uint32_t r = Zp2Relocate(w);
    return r ? r : w;
}

extern "C" {

int32_t zp2_autotype_buffer(void* buffer, uint32_t length) {
    if (!buffer || length < 16) return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const size_t words = length / 4;
    // Chunk by chunk: both forms of the test fail once more than a twentieth
    // of the words that could still be non-zero are no plausible value, so a
    // file of other data is turned down early.
    Zp2WordClasses sum;
    for (size_t at = 0; at < words; at += kChunkWords) {
        const size_t n = std::min(kChunkWords, words - at);
        const Zp2WordClasses c = Zp2ClassifyWords32(bytes + 4 * at, n);
        sum.nonZero += c.nonZero;
        sum.pointer += c.pointer;
        sum.small += c.small;
        sum.floaty += c.floaty;
        sum.other += c.other;
        if (uint64_t{sum.other} * 20 > sum.nonZero + (words - at - n)) return 0;
    }
    if (!Passes(sum)) return 0;
    for (size_t i = 0; i < words; ++i) {
        const uint32_t w = Zp2AutoTypeWord(bytes + 4 * i);
        std::memcpy(bytes + 4 * i, &w, 4);
    }
    return 1;
}

}  // extern "C"
