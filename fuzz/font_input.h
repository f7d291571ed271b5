// The font target's input: a size byte, a font byte, the font's length (u16,
// little-endian), the font as its load leaves it at kFontBase (host order,
// offsets turned into addresses), then a text bank in host order.
#pragma once

#include <cstdint>

constexpr uint32_t kFontBase = 0x20000000;
constexpr uint32_t kBankBase = kFontBase + 0x10000;
constexpr uint32_t kFontArea = 0x20000;
constexpr uint32_t kFontInputHead = 4;
