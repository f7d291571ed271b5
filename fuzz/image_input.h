// The image bank target's input: the image number (byte), flags (bit 0
// intensity, bit 1 quad mode), two 16.16 scales (s32, little-endian), then the
// bank as the asset conversion leaves it (host order).
#pragma once

#include <cstdint>

constexpr uint32_t kImageInputHead = 10;
constexpr uint32_t kImageBankMax = 0x20000;
