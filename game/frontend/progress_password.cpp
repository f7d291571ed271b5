// The progress password: unlocked layouts, contest progress and second riders
// as twelve symbols, so progress can travel without a controller pak.
#include <algorithm>

#include "game/frontend/framework.h"

namespace {

constexpr s32 kSymbols = 29;
constexpr s32 kValueChars = 11;
constexpr s32 kChars = 12;
constexpr s32 kTracks = 12;
constexpr s32 kLayoutsCarried = 4;
constexpr s32 kContests = 5;  // modes 6 to 10
constexpr s32 kRiders = 13;
// Our own: passwords made with another value are not accepted.
constexpr u64 kMix = 0x5A50324D42ull;
// 5^17 x 2^13: seventeen base-5 digits and thirteen flags.
constexpr u64 kLimit = 6250000000000000ull;

SavedRecord& Live() { return D_80182EA8; }

s32 LayoutDigit(s32 track) {
    const s32* open = Live().bestTimes[track].layoutFlags;
    for (s32 d = kLayoutsCarried; d > 0; --d)
        if (open[d - 1] != 0) return d;
    return 0;
}

// Weights 1, 2 and a half, repeating, on the bytes as they stand; in 16 bits
// as the check is kept.
s32 CheckIndex(const u8* text) {
    u16 sum = 0;
    for (s32 i = 0; i < kValueChars; ++i) {
        const s32 c = text[i];
        sum = u16(sum + (i % 3 == 0 ? c : i % 3 == 1 ? 2 * c : c / 2));
    }
    return sum % kSymbols;
}

// A symbol's value; a lower-case letter also matches its upper-case symbol.
s32 Value(u8 c) {
    for (s32 i = 0; i < kSymbols; ++i) {
        const u8 a = D_800E4418[i];
        if (a == c || (c >= 'a' && c <= 'z' && a == c - 32)) return i;
    }
    return -1;
}

}  // namespace

extern "C" {

void func_800DF4C0(u32 text) {
    const SavedRecord& r = Live();
    u64 n = 0;
    for (s32 t = 0; t < kTracks; ++t) n = n * 5 + u64(LayoutDigit(t));
    for (s32 m = 0; m < kContests; ++m) n = n * 5 + u64(s64(r.leagueWords[m]));
    for (s32 b = 0; b < kRiders; ++b) n = n << 1 | (r.secondRiders[b] != 0 ? 1 : 0);
    u64 m = n ^ kMix;
    u8* out = GamePtr<u8>(text);
    for (s32 i = 0; i < kValueChars; ++i) {
        out[i] = D_800E4418[m % kSymbols];
        m /= kSymbols;
    }
    out[kValueChars] = D_800E4418[CheckIndex(out)];
    out[kChars] = 0;
}

s32 func_800DF880(u32 text) {
    const u8* in = GamePtr<const u8>(text);
    s32 values[kChars];
    // The terminator is never read past: a short password ends at it.
    for (s32 i = 0; i < kChars; ++i) {
        if (in[i] == 0) return 0;
        values[i] = Value(in[i]);
        if (values[i] < 0) return 0;
    }
    if (in[kChars] != 0 || D_800E4418[CheckIndex(in)] != in[kValueChars]) return 0;
    u64 m = 0;
    for (s32 i = kValueChars - 1; i >= 0; --i) m = m * kSymbols + u64(values[i]);
    const u64 n = m ^ kMix;
    if (n >= kLimit) return 0;
    SavedRecord& r = Live();
    for (s32 b = 0; b < kRiders; ++b) r.secondRiders[b] = s32(n >> (kRiders - 1 - b) & 1);
    u64 u = n >> kRiders;
    for (s32 k = kContests - 1; k >= 0; --k) {
        r.leagueWords[k] = std::max(r.leagueWords[k], s32(u % 5));
        u /= 5;
    }
    for (s32 t = kTracks - 1; t >= 0; --t) {
        const s32 d = s32(u % 5);
        u /= 5;
        for (s32 l = 0; l < d; ++l) r.bestTimes[t].layoutFlags[l] = 1;
    }
    return 1;
}

}  // extern "C"
