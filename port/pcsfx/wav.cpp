/*
 * Checks a RIFF WAVE image in memory and converts its little-endian samples to host integers,
 * walking the chunks from byte 12 until the data chunk ends the search.
 */
#include "port/pcsfx/wav.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

bool Zp2ReadWav(const uint8_t* bytes, size_t size, std::vector<int16_t>& samples) {
    samples.clear();
    if (size < 44 || !Is(bytes, "RIFF") || !Is(bytes + 8, "WAVE")) return false;
    bool pcm16Mono = false;
    // 64-bit positions: a chunk size near 4 GiB must not wrap the walk backwards.
    for (uint64_t at = 12; at + 8 <= size;) {
        const uint8_t* chunk = bytes + at;
        const uint64_t length = Le32(chunk + 4), body = at + 8;
        if (Is(chunk, "data")) {
            if (!pcm16Mono) return false;
            // A data chunk cut short yields what is there: a length of 1000 with 601 bytes left
            // gives 300 samples, the odd byte dropped.
            const uint64_t present = std::min<uint64_t>(length, size - body);
            samples.resize(size_t(present / 2));
            for (size_t k = 0; k < samples.size(); ++k) samples[k] = int16_t(Le16(bytes + body + 2 * k));
            return true;
        }
        if (body + length > size) return false;
        if (Is(chunk, "fmt ") && length >= 16) {
            if (Le16(chunk + 8) != 1 || Le16(chunk + 10) != 1 || Le16(chunk + 22) != 16) return false;
            pcm16Mono = true;
        }
        // RIFF pads odd chunks to an even size: a 5-byte body is followed by one pad byte.
        at = body + length + (length & 1);
    }
    return false;
}
