#include "port/romdata/lzss.h"

#include <array>

std::vector<uint8_t> Zp2UnLzss(const uint8_t* input, size_t inputLength, size_t outputSize) {
    constexpr unsigned kN = 4096;
    std::array<uint8_t, kN> ring{};  // zeros, not the spaces of the textbook version
    unsigned r = 4078;
    std::vector<uint8_t> out;
    out.reserve(outputSize);
    size_t in = 0;
    while (out.size() < outputSize) {
        if (in >= inputLength) break;
        unsigned flags = input[in++];
        for (int item = 0; item < 8 && out.size() < outputSize; ++item, flags >>= 1) {
            if (flags & 1) {
                if (in >= inputLength) return out;
                uint8_t c = input[in++];
                out.push_back(c);
                ring[r] = c;
                r = (r + 1) & (kN - 1);
                continue;
            }
            if (in + 1 >= inputLength) return out;
            unsigned b0 = input[in], b1 = input[in + 1];
            in += 2;
            // An absolute ring index, not a distance back.
            unsigned src = (b1 >> 4) << 8 | b0;
            unsigned len = (b1 & 15) + 3;
            for (unsigned k = 0; k < len && out.size() < outputSize; ++k) {
                uint8_t c = ring[(src + k) & (kN - 1)];
                out.push_back(c);
                ring[r] = c;
                r = (r + 1) & (kN - 1);
            }
        }
    }
    return out;
}
