// The 16.16 fixed-point matrix and its float form, both ways.
#include "port/ultra/mtx.h"

#include <emmintrin.h>

void Zp2MtxF2L(const float mf[4][4], uint32_t out[16]) {
    for (int k = 0; k < 8; ++k) {
        uint32_t a = uint32_t(Zp2FloatToS32(mf[(2 * k) / 4][(2 * k) % 4] * 65536.0f));
        uint32_t b = uint32_t(Zp2FloatToS32(mf[(2 * k + 1) / 4][(2 * k + 1) % 4] * 65536.0f));
        out[k] = (a & 0xFFFF0000) | (b >> 16);
        out[8 + k] = (a << 16) | (b & 0xFFFF);
    }
}

void Zp2MtxL2F(const uint32_t in[16], float mf[4][4]) {
    // Four words at a time: a word of integer halves and its word of fractions
    // make two elements. Every 16.16 value is exact as float(a) / 65536.
    const __m128i high = _mm_set1_epi32(int32_t(0xFFFF0000u)), low = _mm_set1_epi32(0xFFFF);
    const __m128 step = _mm_set1_ps(1.0f / 65536.0f);
    float* out = &mf[0][0];
    for (int k = 0; k < 2; ++k) {
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k));
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 + 4 * k));
        const __m128i even = _mm_or_si128(_mm_and_si128(hi, high), _mm_srli_epi32(lo, 16));
        const __m128i odd = _mm_or_si128(_mm_slli_epi32(hi, 16), _mm_and_si128(lo, low));
        _mm_storeu_ps(out + 8 * k, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi32(even, odd)), step));
        _mm_storeu_ps(out + 8 * k + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi32(even, odd)), step));
    }
}
