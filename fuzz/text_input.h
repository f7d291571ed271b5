// The text layout target's input: the format's length, the 16-bit text's
// length in characters, the 8-bit text's length, flags (bit 0 glyph queue,
// bit 1 quad mode, bit 2 shadow, bit 3 justified mode), then the format, the
// 16-bit text (little-endian), the 8-bit text and the argument words
// (little-endian; a double takes two).
#pragma once

#include <cstdint>

constexpr uint32_t kTextInputHead = 4;
// Arguments a call can take: integers, and doubles (all in registers).
constexpr int kTextInts = 20;
constexpr int kTextDoubles = 8;
