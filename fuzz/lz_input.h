// The decoder targets' input: a mode byte, a 24-bit big-endian requested size
// (the low 18 bits count: a request stays below 256 KiB, enough for the
// Huffman tree to be rebuilt several times), then the packed
// bytes. Mode bit 0 instead treats the rest as plain bytes to pack with the
// test kit's encoder and unpack again.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace zp2fuzz
