// The 16.16 fixed-point matrix and its float form, both ways.
#include "port/ultra/mtx.h"

void Zp2MtxF2L(const float mf[4][4], uint32_t out[16]) {
    for (int k = 0; k < 8; ++k) {
        uint32_t a = uint32_t(Zp2FloatToS32(mf[(2 * k) / 4][(2 * k) % 4] * 65536.0f));
        uint32_t b = uint32_t(Zp2FloatToS32(mf[(2 * k + 1) / 4][(2 * k + 1) % 4] * 65536.0f));
        out[k] = (a & 0xFFFF0000) | (b >> 16);
        out[8 + k] = (a << 16) | (b & 0xFFFF);
    }
}

void Zp2MtxL2F(const uint32_t in[16], float mf[4][4]) {
    for (int k = 0; k < 8; ++k) {
        uint32_t hi = in[k], lo = in[8 + k];
        int32_t a = int32_t((hi & 0xFFFF0000) | (lo >> 16));
        int32_t b = int32_t((hi << 16) | (lo & 0xFFFF));
        mf[(2 * k) / 4][(2 * k) % 4] = float(a) / 65536.0f;
        mf[(2 * k + 1) / 4][(2 * k + 1) % 4] = float(b) / 65536.0f;
    }
}
