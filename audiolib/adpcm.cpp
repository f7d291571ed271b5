// The ADPCM frame rule, shared by the command list's decoder and the PC sound effects.
#include "audiolib/host_audio.h"

namespace {

int16_t Clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

void Zp2AdpcmFrame(const uint8_t frame[9], const int16_t entry[16], int16_t y2, int16_t y1, int16_t out[16]) {
    const uint8_t h = frame[0];
    const int shift = h < 0xC0 ? 12 - (h >> 4) : 0;
    int32_t x[16];
    for (int k = 0; k < 16; ++k) {
        uint8_t b = frame[1 + k / 2];
        int v = (k & 1) ? (b & 15) : (b >> 4);
        x[k] = int16_t(uint16_t(v << 12)) >> shift;
    }
    const int16_t* a = entry;
    const int16_t* bRow = entry + 8;
    for (int g = 0; g < 2; ++g) {
        const int32_t* xg = x + 8 * g;
        for (int j = 0; j < 8; ++j) {
            // The microcode's accumulator is 32 bits wide: sums wrap there.
            uint32_t acc = uint32_t(xg[j]) * 2048u + uint32_t(a[j] * int32_t(y2)) + uint32_t(bRow[j] * int32_t(y1));
            for (int k = 0; k < j; ++k) acc += uint32_t(bRow[j - 1 - k] * xg[k]);
            out[8 * g + j] = Clamp16(int32_t(acc) >> 11);
        }
        y2 = out[8 * g + 6];
        y1 = out[8 * g + 7];
    }
}
