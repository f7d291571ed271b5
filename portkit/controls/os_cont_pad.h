#pragma once
// The N64 controller record, as the console's controller read leaves it: four
// in a row, one per port. The game side reads the same bytes.

#include <cstddef>
#include <cstdint>

struct OSContPad {
    uint16_t button;  // N64 bit layout: A 0x8000 ... C-right 0x0001
    int8_t stick_x;   // right positive
    int8_t stick_y;   // up positive
    uint8_t errnum;   // 0 present, 8 no controller
    uint8_t pad;      // always 0
};
static_assert(sizeof(OSContPad) == 6);
static_assert(offsetof(OSContPad, stick_x) == 2);
static_assert(offsetof(OSContPad, stick_y) == 3);
static_assert(offsetof(OSContPad, errnum) == 4);

namespace Ship {
// N64 button masks.
enum : uint16_t {
    BTN_CRIGHT = 0x0001,
    BTN_CLEFT = 0x0002,
    BTN_CDOWN = 0x0004,
    BTN_CUP = 0x0008,
    BTN_R = 0x0010,
    BTN_L = 0x0020,
    BTN_DRIGHT = 0x0100,
    BTN_DLEFT = 0x0200,
    BTN_DDOWN = 0x0400,
    BTN_DUP = 0x0800,
    BTN_START = 0x1000,
    BTN_Z = 0x2000,
    BTN_B = 0x4000,
    BTN_A = 0x8000,
};
constexpr int kPortCount = 4;
constexpr uint8_t kContNoController = 8;
}  // namespace Ship
