// The console library computed these in double precision with its own range
// reduction and polynomial; the constants below reproduce its bits.
#include "port/ultra/trig.h"

#include <bit>

#include "port/romdata/romdata.h"

namespace {

constexpr double kInvPi = 0.3183098861837907;
constexpr double kPiHi = -3.1415926218032837;
constexpr double kPiLo = -3.178650954705639e-8;
constexpr uint32_t kQuietNan = 0x7F810000;

double Poly(double r) {
    double r2 = r * r;
    double p = ((2.605780637968037e-6 * r2 - 0.0001980960290193795) * r2 + 0.008333066246082155) * r2 -
               0.16666659550427756;
    return r + r * r2 * p;
}

// Half away from zero; callers keep |q| far inside int range.
int RoundHalfAway(double q) { return q >= 0.0 ? int(q + 0.5) : int(q - 0.5); }

float Reduced(double x, int n, double offset) {
    double dn = double(n) - offset;
    double s = Poly((x + dn * kPiHi) + dn * kPiLo);
    return float((n & 1) ? -s : s);
}

float Outside(float x) { return x != x ? std::bit_cast<float>(kQuietNan) : 0.0f; }

}  // namespace

extern "C" {

float func_8007B5A8(float x) {
    uint32_t c = (std::bit_cast<uint32_t>(x) >> 22) & 0x1FF;
    if (c <= 254) return c < 230 ? x : float(Poly(x));  // |x| below 1.5 needs no reduction
    if (c <= 309) return Reduced(x, RoundHalfAway(double(x) * kInvPi), 0.0);
    return Outside(x);  // 2^28 and more: the console gave up
}

float func_80079DB8(float x) {
    if (((std::bit_cast<uint32_t>(x) >> 23) & 0xFF) >= 155) return Outside(x);
    double a = x < 0.0f ? -double(x) : double(x);
    return Reduced(a, RoundHalfAway(a * kInvPi + 0.5), 0.5);
}

int16_t func_8007B768(uint16_t angle) {
    uint32_t offset = (angle >> 3) & 0x7FE;
    if (angle & 0x4000) offset ^= 0x7FE;
    const uint8_t* e = zp2_image(kZp2SineTable + offset, 2);
    if (!e) return 0;
    int v = int16_t(uint16_t(e[0] << 8 | e[1]));
    return int16_t((angle & 0x8000) ? -v : v);
}

int16_t func_80079F28(uint16_t angle) { return func_8007B768(uint16_t(angle + 0x4000)); }

}  // extern "C"
