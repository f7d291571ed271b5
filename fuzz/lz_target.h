// The decoder targets' input and checks. The input: a mode byte, a 24-bit
// big-endian requested size (the low 18 bits count: a request stays below
// 256 KiB, enough for the Huffman tree to be rebuilt several times), then the
// packed bytes. Mode bit 0 instead treats the rest as plain bytes to pack with
// the test kit's encoder and unpack again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "tests/support/lz_encoders.h"

namespace zp2fuzz {

struct LzInput {
    bool roundTrip = false;
    size_t request = 0;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

inline bool SplitLzInput(const uint8_t* data, size_t size, LzInput& in) {
    if (size < 4) return false;
    in.roundTrip = data[0] & 1;
    in.request = (size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3]) & 0x3FFFF;
    in.bytes = data + 4;
    in.length = size - 4;
    return true;
}

using LzEncoder = std::vector<uint8_t> (*)(const std::vector<uint8_t>&, zp2test::LzStats*);

// Checks a decoder of the scheme `encode` packs on one input;
// `decode(bytes, length, request)` unpacks. A decoder that reads zero bits
// past its input (`neverShort`) always gives the whole request.
template <class Decode>
void CheckLzDecoder(const uint8_t* data, size_t size, LzEncoder encode, Decode decode, bool neverShort) {
    LzInput in;
    if (!SplitLzInput(data, size, in)) return;
    if (in.roundTrip) {
        const std::vector<uint8_t> plain(in.bytes, in.bytes + in.length);
        const std::vector<uint8_t> packed = encode(plain, nullptr);
        ZP2_FUZZ_CHECK(decode(packed.data(), packed.size(), plain.size()) == plain);
        return;
    }
    const std::vector<uint8_t> out = decode(in.bytes, in.length, in.request);
    ZP2_FUZZ_CHECK(neverShort ? out.size() == in.request : out.size() <= in.request);
    // A smaller request gives the same first bytes: the unpacking at load,
    // the game's block requests and the stream, which grows its window by
    // decoding again with a bigger request, rely on it.
    const size_t half = in.request / 2;
    const std::vector<uint8_t> part = decode(in.bytes, in.length, half);
    ZP2_FUZZ_CHECK(part.size() == std::min(half, out.size()));
    ZP2_FUZZ_CHECK(std::equal(part.begin(), part.end(), out.begin()));
}

}  // namespace zp2fuzz
