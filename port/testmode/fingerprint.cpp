/*
 * Reduces ranges of game memory to one 64-bit hash, or writes them to a file word by word. Both
 * paths pass their words through Clean, which turns run-dependent pointers into 0, except that a
 * dump with N64 addresses asked for uses ToN64 instead. The caller supplies the ranges and the
 * bounds of the pointers to blank.
 */
#include "port/testmode/fingerprint.h"

#include <cstring>
#include <vector>

namespace {

uint32_t Clean(uint32_t v, const Zp2FpRanges& r) { return Zp2FpBlanked(v, r) ? 0 : v; }

// A range with N64 start 0x80100000 held at 0x20000000 turns 0x20000010 into 0x80100010; a word in
// no range stays as it is.
uint32_t ToN64(uint32_t v, const Zp2FpSeg* segs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint64_t host = uintptr_t(segs[i].host);
        if (v >= host && v - host < uint64_t(segs[i].n64End - segs[i].n64Start))
            return uint32_t(segs[i].n64Start + (v - host));
    }
    return v;
}

}  // namespace

uint64_t Zp2FpHash(const Zp2FpSeg* segs, size_t count, const Zp2FpRanges& r, bool noPool) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < count; ++i) {
        const Zp2FpSeg& s = segs[i];
        uint32_t length = (s.n64End - s.n64Start) & ~7u;
        for (uint32_t off = 0; off < length; off += 8) {
            uint32_t n64 = s.n64Start + off;
            if (noPool && n64 >= kZp2PoolLo && n64 < kZp2PoolHi) continue;
            uint32_t half[2];
            std::memcpy(half, s.host + off, 8);  // a range may start 4 bytes into a double word
            uint64_t w = uint64_t(Clean(half[1], r)) << 32 | Clean(half[0], r);
            // Mixing in the old hash before the multiply makes word order count; the shift brings
            // high bits down, as a multiply carries changes only upwards.
            uint64_t m = (w ^ hash) * 0x9E3779B97F4A7C15ull;
            hash = m ^ (m >> 29);
        }
    }
    return hash;
}

bool Zp2FpDump(FILE* f, const Zp2FpSeg* segs, size_t count, const Zp2FpRanges& r, bool toN64) {
    std::vector<uint32_t> words;
    for (size_t i = 0; i < count; ++i) {
        const Zp2FpSeg& s = segs[i];
        uint32_t n = (s.n64End - s.n64Start) / 4;
        words.assign(2 + size_t(n), 0);
        words[0] = s.n64Start;
        words[1] = s.n64End;
        std::memcpy(words.data() + 2, s.host, size_t(n) * 4);
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t& w = words[2 + k];
            w = toN64 ? ToN64(w, segs, count) : Clean(w, r);
        }
        if (std::fwrite(words.data(), 4, words.size(), f) != words.size()) return false;
    }
    return true;
}
