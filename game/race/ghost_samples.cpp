// The ghost's sample coding, and the bounded playback step that the game and
// the record fuzzer share.
#include <algorithm>
#include <cmath>

#include "game/race/ghost.h"

namespace {

// Extends the sign of a field by hand: in 10 bits, 511 stays 511 while 1023 becomes 1023 - 1024 =
// -1.
s32 Field(u64 sample, int bit, int width) {
    const u64 mask = (u64(1) << width) - 1;
    const u64 v = (sample >> bit) & mask;
    return (v >> (width - 1)) != 0 ? s32(v) - s32(u64(1) << width) : s32(v);
}

// The mask cuts the sign bits of a negative value, which would otherwise overwrite the fields
// above it. It does not limit: 512 in 10 bits would read back as -512, so values must be limited
// beforehand.
u64 Put(s32 value, int bit, int width) { return (u64(u32(value)) & ((u64(1) << width) - 1)) << bit; }

constexpr int kMoveBit[3] = {0, 10, 20};
constexpr int kDirBit[3] = {32, 37, 42};
constexpr int kUpBit[3] = {48, 53, 58};

}  // namespace

// 15 units give 1, -15 give -1, and 5000 give 625, limited to 511. A NaN fails the negated test
// and becomes -511, so it never reaches the integer conversion.
s32 GhostMoveField(f32 delta) {
    const f32 v = std::trunc(delta / f32(kGhostTicksPerSample));
    if (!(v >= -f32(kGhostMoveLimit))) return v > 0.0f ? kGhostMoveLimit : -kGhostMoveLimit;
    return s32(std::min(v, f32(kGhostMoveLimit)));
}

// 1.0 becomes 15 and 0.7 becomes 10, as the fraction is dropped.
s32 GhostUnitField(f32 component) {
    const f32 v = std::trunc(component * f32(kGhostUnitScale));
    if (!(v >= -f32(kGhostUnitScale))) return v > 0.0f ? kGhostUnitScale : -kGhostUnitScale;
    return s32(std::min(v, f32(kGhostUnitScale)));
}

u64 GhostPack(const GhostFields& f) {
    u64 s = 0;
    for (int i = 0; i < 3; ++i) {
        s |= Put(f.move[i], kMoveBit[i], 10);
        s |= Put(f.dir[i], kDirBit[i], 5);
        s |= Put(f.up[i], kUpBit[i], 5);
    }
    return s;
}

GhostFields GhostUnpack(u64 sample) {
    GhostFields f{};
    for (int i = 0; i < 3; ++i) {
        f.move[i] = Field(sample, kMoveBit[i], 10);
        f.dir[i] = Field(sample, kDirBit[i], 5);
        f.up[i] = Field(sample, kUpBit[i], 5);
    }
    return f;
}

u64 GhostMirror(u64 sample) {
    GhostFields f = GhostUnpack(sample);
    f.move[0] = -f.move[0];
    f.dir[0] = -f.dir[0];
    f.up[0] = -f.up[0];
    // GhostPack leaves the bits outside the nine fields at zero, so they are carried over from the
    // source. Mirroring twice therefore returns the same sample.
    constexpr u64 kUnused = (u64(3) << 30) | (u64(1) << 47) | (u64(1) << 63);
    return GhostPack(f) | (sample & kUnused);
}

u64 GhostSampleOf(const f32 from[3], const f32 to[3], const f32 dir[3], const f32 up[3]) {
    GhostFields f{};
    for (int i = 0; i < 3; ++i) {
        f.move[i] = GhostMoveField(to[i] - from[i]);
        f.dir[i] = GhostUnitField(dir[i]);
        f.up[i] = GhostUnitField(up[i]);
    }
    return GhostPack(f);
}

bool GhostCountUsable(s32 count) { return count >= 0 && count <= kGhostSamples; }

bool GhostPlays(s32 count, s32 index) { return index >= 0 && index < std::min(count, kGhostSamples); }

// Changes pos in place, so samples must be played in order from the start position; skipping one
// shifts the rest of the path.
GhostFields GhostPlay(const u64* samples, s32 index, f32 pos[3]) {
    const GhostFields f = GhostUnpack(samples[index]);
    for (int i = 0; i < 3; ++i) pos[i] += f32(f.move[i] * kGhostTicksPerSample);
    return f;
}
