// The menu input the front-end screens read: each player's buttons and stick
// turned into held, pressed and repeating bits, built for the focused screen.
#include "game/core/core.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kUp = 0x80000, kDown = 0x40000, kLeft = 0x20000, kRight = 0x10000;
constexpr u32 kDirections = kUp | kDown | kLeft | kRight;
constexpr u32 kStart = 0x1000;
constexpr s32 kDeadZone = 24;
constexpr s32 kFirstRepeat = 25;

s32 Scaled(s32 stick) {
    // Integer division truncates toward zero, and the dead zone applies after scaling: a raw 14
    // becomes 22 and reads as 0, a raw 15 becomes 24 and passes.
    const s32 v = stick * 256 / 160;
    return v > -kDeadZone && v < kDeadZone ? 0 : v;
}

s32 Abs(s32 v) { return v < 0 ? -v : v; }

u32 Directions(s32 x, s32 y) {
    u32 bits = 0;
    // An axis counts once it exceeds half the other, so diagonals set two bits: x 100 with y 40 is
    // right alone, with y 60 right and down.
    if (x < -(Abs(y) / 2))
        bits |= kLeft;
    else if (x > Abs(y) / 2)
        bits |= kRight;
    if (y < -(Abs(x) / 2))
        bits |= kUp;
    else if (y > Abs(x) / 2)
        bits |= kDown;
    return bits;
}

void Read(MenuInput& in, const OSContPad& pad, s32 lock, s32 rate) {
    if (pad.errnum != 0) {
        in.present = 0;
        in.stickY = in.stickX = 0;
        in.held = 0;
    } else {
        in.present = 1;
        // Negated because Directions takes negative y as up.
        in.stickY = Scaled(-s32(pad.stick_y));
        in.stickX = Scaled(pad.stick_x);
        in.held = pad.button | Directions(in.stickX, in.stickY);
    }
    // Needs the previous call's bits, so it must run before they are overwritten.
    in.pressed = in.held & ~in.previous;
    in.previous = in.held;
    if (in.directionLock <= 0) {
        if (in.pressed & kDirections) in.directionLock = lock;
    } else {
        // Directions are not pressed again while the stick settles.
        in.pressed &= 0xFFFF;
        in.directionLock -= 1;
    }
    if (in.pressed != 0) {
        in.repeatCountdown = kFirstRepeat;
        in.repeat = in.held;
    } else if (in.held == 0) {
        in.repeat = 0;
        // With a steady hold, the first repeat comes on the 25th call after the press, then one
        // every rate calls.
        in.repeatCountdown = 0;
    } else if (--in.repeatCountdown <= 0) {
        in.repeat = in.held;
        in.repeatCountdown = rate;
    } else {
        in.repeat = 0;
    }
}

}  // namespace

extern "C" {

void func_800622C0() {
    const s32 lock = Zp2FloatToS32(D_80092CDC * 15.0f);
    const s32 rate = Zp2FloatToS32(D_80092CDC * 10.0f);
    for (int p = 0; p < 4; ++p) Read(D_801820D8[p], D_8017CA08[p], lock, rate);
    // A value of zero or more fixes the player; otherwise the lowest-numbered one holding anything
    // is taken, or player 0 if none is.
    if (D_80092CC4 >= 0) {
        D_80092CC8 = D_80092CC4;
    } else {
        D_80092CC8 = 0;
        for (int p = 0; p < 4; ++p) {
            if (D_801820D8[p].held != 0) {
                D_80092CC8 = p;
                break;
            }
        }
    }
    D_80092CD4 += 1;
    // Start is sampled only on the call that brings the count to exactly 4.
    if (D_80092CD4 == 4) {
        for (int p = 0; p < 4; ++p) D_80092CD0[p] = u8(D_801820D8[p].held & kStart ? 1 : 0);
    }
}

}  // extern "C"
