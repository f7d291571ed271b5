// Straightforward decoders of the two packings, written from the published
// algorithms (Okumura's LZSS and LZHUF) with this game's variant: a ring of
// zeros, output cut at the requested size, and past the input's end LZHUF
// reads zero bits. They are the yardstick for the port's decoders: the
// textbook structure (32-bit tables, one byte at a time into a buffer sized
// once), no tuning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp2ref {

// What a decode went through, so a test can tell which paths its streams reach.
struct LzTrace {
    size_t ringReads = 0;   // match bytes read from ring places nothing was written to yet
    size_t rebuilds = 0;    // LZHUF tree rebuilds
    size_t cutMatches = 0;  // matches cut at the output size
};

std::vector<uint8_t> UnLzss(const uint8_t* input, size_t inputLength, size_t outputSize, LzTrace* trace = nullptr);
std::vector<uint8_t> UnLzhuf(const uint8_t* input, size_t inputLength, size_t outputSize, LzTrace* trace = nullptr);

}  // namespace zp2ref
