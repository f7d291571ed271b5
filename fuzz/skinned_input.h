// The skinned-model target's input: a head of eight bytes (model row,
// animation, frame as a little-endian s16, player, a second animation, the
// model's length as a little-endian u16), the model as its unpack and
// conversion leave it (header words big-endian offsets, the rest host
// order), then an animation table in host order.
#pragma once

#include <cstdint>

constexpr uint32_t kSkinBase = 0x24000000;  // the model
constexpr uint32_t kSkinTableBase = kSkinBase + 0x10000;
constexpr uint32_t kSkinDataBase = kSkinBase + 0x20000;  // the frame's dynamic data
constexpr uint32_t kSkinPart = 0x10000;  // room for each
constexpr uint32_t kSkinArea = 3 * kSkinPart;
constexpr uint32_t kSkinInputHead = 8;
