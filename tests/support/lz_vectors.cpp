#include "tests/support/lz_vectors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zp2test {

// LZHUF, from the scheme's initial tree (314 leaves of count 1, paired in
// order): 'A' is 111001101, the 3-byte match symbol 10001100, and position 0
// and 1 are 000 000000 and 000 000001. All-zero bits lead to leaf 116, the
// letter 't'.
// LZSS: flags LSB first; a match is an absolute ring index (4,078 = 0xFEE is
// the first write).
const std::vector<LzVector>& LzKnownAnswers() {
    static const std::vector<LzVector> kVectors = {
        {"lzhuf zero bits give the leftmost leaf", true, {}, 1, {'t'}},
        {"lzhuf literal", true, {0xE6, 0x80}, 1, {'A'}},
        {"lzhuf match of the byte before, bits past the end read 0", true, {0xE6, 0xC6}, 4, {'A', 'A', 'A', 'A'}},
        {"lzhuf match cut at the output size", true, {0xE6, 0xC6}, 3, {'A', 'A', 'A'}},
        {"lzhuf match reaching into the zero ring", true, {0xE6, 0xC6, 0x00, 0x40}, 4, {'A', 0, 'A', 0}},
        // Position 4,092 (11111111 111100) from the next write at 4,037: the
        // ring's tail past the first write.
        {"lzhuf match from the ring's tail", true, {0xE6, 0xC6, 0x7F, 0xF8}, 4, {'A', 0, 0, 0}},
        {"lzss literals then match at the first write", false, {0x03, 'A', 'B', 0xEE, 0xF1}, 6,
         {'A', 'B', 'A', 'B', 'A', 'B'}},
        {"lzss match from the zero ring", false, {0x01, 'Z', 0x00, 0x01}, 5, {'Z', 0, 0, 0, 0}},
        {"lzss match cut at the output size", false, {0x03, 'A', 'B', 0xEE, 0xF1}, 4, {'A', 'B', 'A', 'B'}},
        {"lzss stops before a missing literal", false, {0x03, 'A'}, 8, {'A'}},
        {"lzss stops when a match's second byte is missing", false, {0x01, 'A', 0xEE}, 8, {'A'}},
        {"lzss stops before a missing flag byte", false, {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, 20,
         {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
        // 18 bytes from 4,080: the ring's tail past the first write, then its start.
        {"lzss match from the ring's tail", false, {0x00, 0xF0, 0xFF}, 18, std::vector<uint8_t>(18, 0)},
    };
    return kVectors;
}

uint32_t PackedRom::Add(const std::vector<uint8_t>& bytes) {
    const uint32_t at = next_;
    if (uint64_t(at) + bytes.size() + gap_ > rom_.size()) {
        std::fprintf(stderr, "PackedRom: %zu bytes do not fit at %08X\n", bytes.size(), at);
        std::abort();
    }
    if (!bytes.empty()) std::memcpy(&rom_[at], bytes.data(), bytes.size());
    next_ = uint32_t((at + bytes.size() + gap_ + 15) & ~size_t(15));
    return at;
}

}  // namespace zp2test
