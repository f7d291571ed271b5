// Test-side encoders for the two packings the game's code regions use, written
// independently of the port's decoders so that tests can round-trip them.
//
// LZSS: 4,096-byte ring of zeros, first write at 4,078, flag bytes LSB first
// (1 = literal), matches of 3 to 18 bytes as an absolute ring index:
// b0 = index & 0xFF, b1 = (index >> 8) << 4 | (length - 3).
//
// LZHUF: the adaptive-Huffman LZ scheme (N 4,096, F 60, threshold 2, 314
// symbols, tree rebuilt with halved counts when the root reaches 0x8000), ring
// of zeros, first write at 4,036, bits MSB first, match position
// (r - source - 1) mod 4,096 coded with the 64-entry position tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp2test {

struct LzStats {
    size_t literals = 0;
    size_t matches = 0;
    size_t zeroRingMatches = 0;  // matches whose source lay in the ring's initial zeros
    size_t treeRebuilds = 0;     // LZHUF only
    size_t lastMatchLength = 0;  // 0 when the stream ends on a literal
};

std::vector<uint8_t> EncodeLzss(const std::vector<uint8_t>& data, LzStats* stats = nullptr);
std::vector<uint8_t> EncodeLzhuf(const std::vector<uint8_t>& data, LzStats* stats = nullptr);

// The decoder's 256-entry position tables (upper six bits of the position,
// code length), made from the encoder's 64-entry ones.
void LzhufPositionTables(uint8_t high[256], uint8_t length[256]);

// Matches are searched at most this far back in a hash chain; lower is faster.
void SetLzSearchDepth(int depth);

}  // namespace zp2test
