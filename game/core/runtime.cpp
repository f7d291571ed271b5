// The game's own small runtime: random numbers, memory copy, fill and
// compare, and 64-bit division done bit by bit.
#include "game/core/address.h"
#include "game/core/core.h"
#include "zp2_data.h"

namespace {

// Restoring long division over all 64 bits; the running remainder can need a
// 65th bit when the divisor is above 2^63, kept as the carry.
DivU64 Divide(u64 a, u64 b) {
    u64 q = 0, r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (r >> 63) != 0;
        r = (r << 1) | ((a >> bit) & 1);
        q <<= 1;
        if (carry || r >= b) {
            r -= b;
            q |= 1;
        }
    }
    return {q, r};
}

u64 Magnitude(s64 v) { return v < 0 ? 0 - u64(v) : u64(v); }

}  // namespace

extern "C" {

u32 func_80061904(u32 seed) {
    D_80092CB0 = seed;
    return seed;
}

u64 func_80061924() {
    const u64 x = D_80092CB0 * 1103515245u + 12345u;
    D_80092CB0 = (x << 15) ^ (x >> 27);
    return D_80092CB0 >> 4;
}

void func_800619B0(u32 destination, u32 source, u32 n) {
    u8* dst = GamePtr<u8>(destination);
    const u8* src = GamePtr<const u8>(source);
    if (source < destination && destination < u32(source + n)) {
        for (u32 i = n; i > 0; --i) dst[i - 1] = src[i - 1];
    } else {
        for (u32 i = 0; i < n; ++i) dst[i] = src[i];
    }
}

u32 func_80061A9C(u32 destination, s32 value, u32 n) {
    u8* dst = GamePtr<u8>(destination);
    for (u32 i = 0; i < n; ++i) dst[i] = u8(value);
    return destination;
}

void func_80061AC8(u32 destination, u32 value, u32 n) {
    u32* dst = GamePtr<u32>(destination);
    for (u32 i = 0; i < n; ++i) dst[i] = value;
}

s32 func_80061AEC(u32 a, u32 b, u32 n) {
    const u8* x = GamePtr<const u8>(a);
    const u8* y = GamePtr<const u8>(b);
    for (u32 i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

DivU64 func_80061B38(u64 a, u64 b) { return Divide(a, b); }

u64 func_80061BE8(u64 a, u64 b) { return Divide(a, b).remainder; }

// Never the '/' operator: it traps on 0 and on INT64_MIN / -1.
s64 func_80061C70(s64 a, s64 b) {
    const u64 q = func_80061B38(Magnitude(a), Magnitude(b)).quotient;
    return s64((a < 0) != (b < 0) ? 0 - q : q);
}

}  // extern "C"
