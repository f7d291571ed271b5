// The memory fingerprint and dumps of a test run. Pointers into the
// game-thread stacks and into the executable differ from run to run, so
// they are left out; every other word of the game's memory counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Zp2FpRanges {
    uint64_t stackLo = 0, stackSpan = 0;
    uint64_t imgLo = 0, imgSpan = 0;  // imgSpan 0: no image range
};

// One range of game memory: its N64 bounds and where its bytes are.
struct Zp2FpSeg {
    uint32_t n64Start, n64End;
    const uint8_t* host;
};

// The game heap, which ZP2_FP_NOPOOL leaves out.
inline constexpr uint32_t kZp2PoolLo = 0x801A3000;
inline constexpr uint32_t kZp2PoolHi = 0x803DA400;

// Whether a 32-bit word is a stack pointer or, with its top bit set, points
// into the executable.
inline bool Zp2FpBlanked(uint32_t v, const Zp2FpRanges& r) {
    if (v - r.stackLo < r.stackSpan) return true;
    return (uint64_t(v) | 0x80000000u) - r.imgLo < r.imgSpan;
}

uint64_t Zp2FpHash(const Zp2FpSeg* segs, size_t count, const Zp2FpRanges& r, bool noPool);

// Each range: its N64 start and end, then its words, pointers blanked, or with
// toN64 host addresses of game memory turned into N64 ones. False when the
// file could not be written whole.
bool Zp2FpDump(FILE* f, const Zp2FpSeg* segs, size_t count, const Zp2FpRanges& r, bool toN64);
