/*
 * Turns 16-bit samples into 9-byte frames by building candidates against a computed codebook and
 * measuring each with the decoder's own arithmetic. Scaled and Output serve both directions, so
 * the search scores exactly what decoding yields. The last two decoded samples pass from group to
 * group and from frame to frame, so frames must be handled in order.
 */
#include "tests/support/adpcm_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zp2test {

namespace {

int16_t Sat(int64_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The nibble v at a scale, as the frame carries it.
int32_t Scaled(int v, int scale) {
    // The nibble goes to the top of a 16-bit word and is shifted down, giving v * 2^scale: -3 at
    // scale 4 is -12288 >> 8 = -48. Scales above 12 act as 12.
    int32_t x = int16_t(uint16_t(v * 4096));
    return scale >= 12 ? x : x >> (12 - scale);
}

// Output j of a group given its first j+1 values: 32-bit sums, as the decoder keeps them.
int16_t Output(const int16_t* e, int j, int16_t y2, int16_t y1, const int32_t* x) {
    uint32_t s = uint32_t(x[j]) << 11;
    s += uint32_t(int32_t(e[j]) * y2);
    s += uint32_t(int32_t(e[8 + j]) * y1);
    // An earlier residual affects later samples as y1 would, so row b is reused with a delay: for
    // j = 2, x[0] takes e[9] and x[1] takes e[8]. Nothing past x[j] is read, which lets the
    // encoder settle nibbles left to right.
    for (int k = 0; k < j; ++k) s += uint32_t(int32_t(e[8 + j - 1 - k]) * x[k]);
    return Sat(int32_t(s) >> 11);
}

}  // namespace

const std::vector<int16_t>& AdpcmTestCodebook() {
    // Second-order predictors y[n] = c1 y[n-1] + c2 y[n-2]; each entry holds
    // the responses over 8 samples to y2 (row a) and to y1 (row b), in Q11.
    static const std::vector<int16_t> book = [] {
        const double c[kAdpcmTestPredictors][2] = {{0, 0}, {1.0, 0}, {1.75, -0.85}, {1.95, -0.97}};
        std::vector<int16_t> b;
        for (auto& p : c) {
            for (int row = 0; row < 2; ++row) {
                double ym2 = row == 0 ? 1 : 0, ym1 = row == 0 ? 0 : 1;
                for (int j = 0; j < 8; ++j) {
                    // For {1.75, -0.85}, row b starts at 1.75 * 2048 = 3584; the next value,
                    // 2.2125, rounds to 4531.
                    double y = p[0] * ym1 + p[1] * ym2;
                    b.push_back(int16_t(std::lround(y * 2048)));
                    ym2 = ym1;
                    ym1 = y;
                }
            }
        }
        return b;
    }();
    return book;
}

// The header's low nibble is not read here, so the caller must pass the entry it selects.
void DecodeAdpcmFrameForTest(const uint8_t frame[9], const int16_t entry[16], int16_t y2, int16_t y1, int16_t out[16]) {
    int scale = frame[0] >> 4;
    for (int g = 0; g < 2; ++g) {
        int32_t x[8];
        for (int j = 0; j < 8; ++j) {
            int n = 8 * g + j;
            int nib = (n % 2 == 0) ? frame[1 + n / 2] >> 4 : frame[1 + n / 2] & 15;
            x[j] = Scaled(nib >= 8 ? nib - 16 : nib, scale);
        }
        for (int j = 0; j < 8; ++j) out[8 * g + j] = Output(entry, j, y2, y1, x);
        y2 = out[8 * g + 6];
        y1 = out[8 * g + 7];
    }
}

AdpcmEncoded EncodeAdpcm(const std::vector<int16_t>& samples, int16_t y2, int16_t y1) {
    const std::vector<int16_t>& book = AdpcmTestCodebook();
    AdpcmEncoded enc;
    // Rounds up: 17 samples make two frames, and empty input makes none.
    size_t frames = (samples.size() + 15) / 16;
    for (size_t f = 0; f < frames; ++f) {
        int16_t want[16] = {};
        for (int k = 0; k < 16 && 16 * f + k < samples.size(); ++k) want[k] = samples[16 * f + k];
        double bestErr = std::numeric_limits<double>::infinity();
        uint8_t best[9] = {};
        for (int p = 0; p < kAdpcmTestPredictors; ++p) {
            const int16_t* e = &book[16 * p];
            for (int scale = 0; scale <= 12; ++scale) {
                uint8_t frame[9] = {uint8_t(scale << 4 | p)};
                double err = 0;
                int16_t gy2 = y2, gy1 = y1;
                for (int g = 0; g < 2; ++g) {
                    int32_t x[8];
                    int16_t got[8];
                    for (int j = 0; j < 8; ++j) {
                        // The nibble whose output lands nearest the input.
                        int bestV = 0;
                        int64_t bestD = std::numeric_limits<int64_t>::max();
                        for (int v = -8; v <= 7; ++v) {
                            x[j] = Scaled(v, scale);
                            int64_t d = std::llabs(int64_t(Output(e, j, gy2, gy1, x)) - want[8 * g + j]);
                            if (d < bestD) bestD = d, bestV = v;
                        }
                        // The trial loop leaves the value for 7 in x[j], while later outputs in
                        // the group need the chosen one.
                        x[j] = Scaled(bestV, scale);
                        got[j] = Output(e, j, gy2, gy1, x);
                        err += double(bestD) * double(bestD);
                        int n = 8 * g + j;
                        frame[1 + n / 2] |= uint8_t(n % 2 == 0 ? (bestV & 15) << 4 : bestV & 15);
                    }
                    gy2 = got[6];
                    gy1 = got[7];
                }
                if (err < bestErr) {
                    bestErr = err;
                    std::copy(frame, frame + 9, best);
                }
            }
        }
        int16_t out[16];
        DecodeAdpcmFrameForTest(best, &book[16 * (best[0] & 15)], y2, y1, out);
        enc.bytes.insert(enc.bytes.end(), best, best + 9);
        enc.decoded.insert(enc.decoded.end(), out, out + 16);
        // History comes from the decoded frame, not the input, so the next frame's search sees the
        // same past as a decoder.
        y2 = out[14];
        y1 = out[15];
    }
    return enc;
}

}  // namespace zp2test
