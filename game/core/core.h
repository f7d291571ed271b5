// The game core's face: the runtime helpers, the game heap and the blocking
// ROM reads. Addresses are 32-bit address words (see address.h).
#pragma once

#include "game/core/types.h"

// Both results of the 64-bit unsigned division.
struct DivU64 {
    u64 quotient;
    u64 remainder;
};

extern "C" {
// Random numbers: seed, then draw (callers use the low 32 bits).
u32 func_80061904(u32 seed);
u64 func_80061924();

// Memory: overlap-safe copy, byte fill, word fill (n words), unsigned compare.
void func_800619B0(u32 destination, u32 source, u32 n);
u32 func_80061A9C(u32 destination, s32 value, u32 n);
void func_80061AC8(u32 destination, u32 value, u32 n);
s32 func_80061AEC(u32 a, u32 b, u32 n);

// 64-bit division by bits; a divisor of 0 gives all ones and the dividend back.
DivU64 func_80061B38(u64 a, u64 b);
u64 func_80061BE8(u64 a, u64 b);
s64 func_80061C70(s64 a, s64 b);

// 16-bit texts: "%1" to "%3" insert the texts, "%%" a '%'; with the break flag
// the line breaks of text 1 become spaces. Null texts insert nothing.
u32 func_80061CF0(u32 destination, u32 format, u32 text1, u32 text2, u32 text3, s32 breakFlag);
u32 func_80061EA4(u32 destination, u32 format, u32 text1);
u32 func_80061EC8(u32 destination, u32 format, u32 text1, u32 text2);
u32 func_80061EE8(u32 destination, u32 format, u32 text1, u32 text2, u32 text3);
u32 func_80061F0C(u32 destination, u32 format, u32 text1);

// Blocking ROM reads into game memory; the second takes any ROM alignment.
void func_8004D138(u32 romAddress, u32 destination, u32 length);
void func_8004D1C8(u32 romAddress, u32 destination, u32 length);

// The game heap: mark, back to the mark, reset to the base, the free address.
void func_8004D330();
void func_8004D344();
void func_8004D358();
u32 func_8004D380();
// The pool: set up on an area (zeroed), removed.
void func_8004D3A8(u32 start, s32 size);
void func_8004D420();
// Blocks of 16-byte multiples; 0 when the size does not fit.
u32 func_8004D434(s32 size);
u32 func_8004D4A8(s32 size);
// A block of size bytes read from the ROM address.
u32 func_8004D504(u32 romAddress, s32 size);
}
