// A test-side ADPCM encoder for one fixed order-2 codebook: every frame takes
// the scale and predictor whose reconstruction is closest to the input, and
// the encoder keeps that reconstruction, made by its own decoder.
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

// The codebook: kAdpcmTestPredictors entries of 16 values (row a, row b).
constexpr int kAdpcmTestPredictors = 4;
const std::vector<int16_t>& AdpcmTestCodebook();

struct AdpcmEncoded {
    std::vector<uint8_t> bytes;     // 9 per 16 samples
    std::vector<int16_t> decoded;   // what a decoder makes of them
};

// samples is padded with zeros to whole frames; y2, y1 are the two samples
// the decoder holds before the first frame.
AdpcmEncoded EncodeAdpcm(const std::vector<int16_t>& samples, int16_t y2 = 0, int16_t y1 = 0);

// The kit's own decoding of one frame with a codebook entry.
void DecodeAdpcmFrameForTest(const uint8_t frame[9], const int16_t entry[16], int16_t y2, int16_t y1, int16_t out[16]);

}  // namespace zp2test
