#include "port/romdata/lzss.h"

#include <cstring>

namespace {

constexpr unsigned kN = 4096;
constexpr size_t kFirstWrite = 4078;
constexpr size_t kMaxMatch = 18;
// Room past the output's end, so a match may be copied in whole 8-byte pieces.
constexpr size_t kSlack = 24;

// The output is its own ring: the ring place a match names lies `distance`
// bytes back (1 to 4,096), and a place not yet written holds a zero.
struct Output {
    uint8_t* base;
    size_t n = 0;

    void Match(size_t src, size_t len) {
        const size_t r = (kFirstWrite + n) & (kN - 1);
        const size_t distance = ((r - src - 1) & (kN - 1)) + 1;
        uint8_t* d = base + n;
        if (distance >= 8 && distance <= n) {
            const uint8_t* s = d - distance;
            // Each piece reads only bytes written before it.
            for (size_t k = 0; k < len; k += 8) std::memcpy(d + k, s + k, 8);
        } else {
            for (size_t k = 0; k < len; ++k) d[k] = n + k >= distance ? base[n + k - distance] : 0;
        }
        n += len;
    }
};

}  // namespace

std::vector<uint8_t> Zp2UnLzss(const uint8_t* input, size_t inputLength, size_t outputSize) {
    std::vector<uint8_t> buffer(outputSize + kSlack);
    Output out{buffer.data()};
    size_t in = 0;
    // Whole flag groups while neither the input nor the output can run out
    // inside one (a group reads at most 17 bytes and writes at most 144).
    while (in + 17 <= inputLength && out.n + 8 * kMaxMatch <= outputSize) {
        unsigned flags = input[in++];
        for (int item = 0; item < 8; ++item, flags >>= 1) {
            if (flags & 1) {
                buffer[out.n++] = input[in++];
            } else {
                const unsigned b0 = input[in], b1 = input[in + 1];
                in += 2;
                // An absolute ring index, not a distance back.
                out.Match((b1 >> 4) << 8 | b0, (b1 & 15) + 3);
            }
        }
    }
    // The tail, with every check.
    while (out.n < outputSize) {
        if (in >= inputLength) break;
        unsigned flags = input[in++];
        for (int item = 0; item < 8 && out.n < outputSize; ++item, flags >>= 1) {
            if (flags & 1) {
                if (in >= inputLength) goto done;
                buffer[out.n++] = input[in++];
                continue;
            }
            if (in + 1 >= inputLength) goto done;
            const unsigned b0 = input[in], b1 = input[in + 1];
            in += 2;
            const size_t len = (b1 & 15) + 3;
            out.Match((b1 >> 4) << 8 | b0, len < outputSize - out.n ? len : outputSize - out.n);
        }
    }
done:
    buffer.resize(out.n);
    return buffer;
}
