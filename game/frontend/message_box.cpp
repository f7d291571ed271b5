// The message box: one text in large letters over whatever page is current,
// zooming in and fading, or (the call to join) passing through the screen in
// two copies half a pass apart until it is closed.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/frontend/frontend.h"
#include "game/sound/sound.h"
#include "zp2_data.h"

namespace {

constexpr s32 kLooping = 102;
// Added once per update, so a full pass from 0 to 1 takes 167 updates.
constexpr f32 kStep = 0.006f;

u32 Screen() { return GameWord(&D_800E4118); }

void PassSound() { func_8005CCE0(14, 40000, 64, 0, 1.2f); }

// The change is cut toward zero: 200 to 100 at 0.25 gives 175.
s32 Blend(s32 from, s32 to, f32 t) { return from + s32(f32(to - from) * t); }

void DrawPass(f32 p, bool second) {
    // Brightest at mid-pass: 0 at p = 0, 127 at 0.25 and 255 at 0.5. The ends work out to -1,
    // hence the floor.
    const s32 glow = std::max(0, 255 - s32(std::fabs(512.0f * p - 256.0f)));
    s32 r = D_800E6E20, g = D_800E6E21, b = D_800E6E22;
    f32 z;
    if (D_800E6E10 == kLooping) {
        // The second copy changes colour sooner: halfway through, it is already at 0.75 of the
        // blend.
        const f32 q = second ? 1.0f - (1.0f - p) * (1.0f - p) : p;
        r = Blend(D_800E6E20, D_800E6E23, q);
        g = Blend(D_800E6E21, D_800E6E24, q);
        b = Blend(D_800E6E22, D_800E6E25, q);
        z = (p - 0.4f) * 1024.0f;
    } else {
        // Starts at 0, falls to -256 by a quarter of the pass and holds there.
        z = p <= 0.25f ? (0.25f - p) * (0.25f - p) * 4096.0f - 256.0f : -256.0f;
    }
    const u32 matrix = EmitMatrixSlots(1);
    // Without a matrix slot the copy is dropped before any command is emitted.
    if (matrix == 0) return;
    func_80056B80(matrix, 160.0f, 120.0f, z);
    const u32 list = GameWord(&D_80173CC0);
    EmitCommand(0xDA380003, matrix);
    EmitCommand(0xDA380007, GameWord(D_80181E70));
    func_80065224(list);
    func_80065370(list, 0);
    EmitCommand(0xE3000A01, 0x00100000);
    EmitCommand(0xE200001C, 0x0C184240);
    EmitCommand(0xFC1219FF, 0xFF17FE3F);
    // The closing fade scales the glow: 127 with a fade of 206 gives 102.
    EmitCommand(0xFB000000, u32(glow * D_800E6E1C / 255));
    const u32 colour = u32(r & 0xFF) | u32(g & 0xFF) << 8 | u32(b & 0xFF) << 16 | u32(glow) << 24;
    func_80066574(list, GameWord(D_800B7150), 0, 0, -4, 1, 240, 16, colour, func_80061894(D_800E6E10));
    func_80065274(list);
    EmitCommand(0xE3000A01, 0x00000000);
}

}  // namespace

extern "C" {

void func_800DAC0C(s32 text, s32 focus, s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2) {
    // A request made while the screen is in use is ignored, so the current text runs on.
    if (func_8006216C(Screen()) != 0) return;
    D_800E6E10 = text;
    D_800E6E20 = u8(r1);
    D_800E6E21 = u8(g1);
    D_800E6E22 = u8(b1);
    D_800E6E23 = u8(r2);
    D_800E6E24 = u8(g2);
    D_800E6E25 = u8(b2);
    D_800E6E14 = 0.0f;
    // Half a pass behind the first copy, and not drawn until it reaches 0.
    D_800E6E18 = -0.5f;
    D_800E6E1C = 255;
    func_80061FB4(Screen(), -2, focus != 0 ? 1 : 0);
}

// Any value below 255 starts the fade in func_800DAD34. The minimum keeps a second call from
// starting it over.
void func_800DAD08() { D_800E6E1C = std::min(D_800E6E1C, 254); }

void func_800DAD24(u32) {}

void func_800DAD2C(u32) {}

void func_800DAD34(u32, s32) {
    D_800E6E14 += kStep;
    D_800E6E18 += kStep;
    const bool looping = D_800E6E10 == kLooping;
    // Must run before the wrap below, which would hide that the second copy reached 1. The
    // subtraction finds the one update in which it first crosses 0.
    if (looping && ((D_800E6E18 >= 0.0f && D_800E6E18 - kStep < 0.0f) || D_800E6E18 >= 1.0f)) PassSound();
    if (D_800E6E14 >= 1.0f) {
        if (looping) {
            D_800E6E14 -= 1.0f;
            PassSound();
        } else {
            func_800620CC(Screen());
        }
    }
    if (D_800E6E18 >= 1.0f) D_800E6E18 -= 1.0f;
    if (D_800E6E1C < 255) {
        const s32 was = D_800E6E1C;
        D_800E6E1C -= 24;
        // From 254 the eleventh step finds 14 left and closes the screen.
        if (was <= 24) func_800620CC(Screen());
    }
}

void func_800DAEC4(u32, s32) {
    if (D_800E6E14 >= 0.0f) DrawPass(D_800E6E14, false);
    if (D_800E6E10 == kLooping && D_800E6E18 >= 0.0f) DrawPass(D_800E6E18, true);
}

}  // extern "C"
