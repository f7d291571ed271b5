// Screen changes through the fade screen: it fades to a colour, closes the
// screens in front of it, opens the target and fades back; and the full-screen
// colour overlay it draws with.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/gfx_append.h"
#include "game/draw/draw.h"
#include "game/sound/sound.h"
#include "zp2_data.h"

namespace {

// Carries a screen change through three states, with D_801823A8 as the state and D_801823B0 as the
// overlay's alpha. func_80062D98 starts a change by copying the settings left by func_80062F1C, so
// those must be stored first. func_80062B0C then raises the alpha, swaps the screens behind full
// cover and lowers it again. func_80062CE8 turns the same two words into one call of
// func_80062F4C, which appends the rectangle.
enum : s32 { kFadingOut = 0, kSwap = 1, kFadingIn = 2 };
enum { kOutStep = 1, kInStep = 3, kColour = 4 };

constexpr u32 kPipeSync = 0xE7000000;
constexpr u32 kRenderMode = 0xE200001C, kBlended = 0x005041C8, kOpaque = 0x0F0A4000;
constexpr u32 kCombine = 0xFCFFFFFF, kPrimitive = 0xFFFDF6FB;
constexpr u32 kPrimColour = 0xFA000000;
constexpr u32 kPerspective = 0xE3000C00, kPerspectiveOn = 0x80000;
constexpr u32 kDither = 0xE3001801, kDitherNoise = 0x80;
constexpr u32 kTexRect = 0xE4000000, kTexRectHalf1 = 0xE1000000, kTexRectHalf2 = 0xF1000000;
constexpr s32 kRaceStartSound = 15;

u32 Fade() { return GameWord(&D_80092CE0); }
s32 Step(int which) { return s32(D_80092CF4[which]); }

// Closes the entries in front of the fade screen (the running entry),
// remembering the last page among them for the front end.
void CloseInFront() {
    ScreenListEntry* list = reinterpret_cast<ScreenListEntry*>(D_80182348);
    // The running entry's own index ends the loop, so the fade screen is not marked for closing.
    for (s32 i = 0; i < D_80092CBC; ++i) {
        list[i].tick = 3;
        list[i].flags |= kScreenClosing;
        const u32 screen = list[i].screen;
        if (screen != GameWord(&D_800E4118) && screen != GameWord(&D_80093EE4)) D_80092CCC = screen;
    }
}

}  // namespace

extern "C" {

// These settings wait in D_80092D08 until the next func_80062D98 copies them, so a fade already
// under way keeps its own.
void func_80062F1C(u32 a, u32 outStep, u32 c, u32 inStep, u32 colour) {
    D_80092D08[0] = a;
    D_80092D08[1] = outStep;
    D_80092D08[2] = c;
    D_80092D08[3] = inStep;
    D_80092D08[4] = colour;
}

void func_80062D98(u32 target, u32 anchor) {
    // A page change already pending is not overwritten; the request then goes through the fade
    // instead.
    if (func_8006216C(GameWord(&D_800E1F30)) && D_800E1F30.pendingPage == 0) {
        // The menu changes page itself.
        D_800E1F30.pendingPage = target;
        if (target == GameWord(&D_80092BA0)) {
            D_80092B60 = 1;
            func_8005CCE0(kRaceStartSound, 50000, 64, 0, 0.9f);
        } else {
            D_80092B60 = 0;
        }
        return;
    }
    if (func_8006216C(Fade())) func_800620CC(Fade());
    D_801823AC = target;
    for (int k = 0; k < 5; ++k) D_80092CF4[k] = D_80092D08[k];
    // The defaults go back after the copy, so custom settings last for one change. With a step of
    // 4 the alpha passes 255 on the 64th update, at 256.
    func_80062F1C(6, 4, 2, 4, 0xFFFFFF);
    s32 at = -1;
    for (s32 i = 0; i < func_800621B0(); ++i) {
        if (func_800621C0(i, 0) == anchor) {
            at = i;
            break;
        }
    }
    func_80061FB4(Fade(), at, kScreenFocused);
}

void func_80062ACC(u32) {
    D_801823A8 = kFadingOut;
    D_801823B0 = 0;
}

void func_80062B04(u32) {}

void func_80062B0C(u32, s32) {
    if (D_801823A8 == kFadingOut) {
        D_801823B0 += Step(kOutStep);
        // A step of zero skips the gradual fade and swaps on the first update.
        if (Step(kOutStep) != 0 && D_801823B0 < 255) return;
        if (func_800621C0(0, 0) != Fade()) CloseInFront();
        D_801823B0 = 255;
        D_801823A8 = kSwap;
    }
    // Tested with a fresh if, so a fade screen already in front swaps in the same update that
    // finished fading out.
    if (D_801823A8 == kSwap) {
        // The screens in front go first.
        if (func_800621C0(0, 0) != Fade()) return;
        D_80092B58 = 1;
        if (func_800621B0() == 1) {
            func_8006394C();
            if (D_80092CD8 != 0 && D_80092CD8 != func_80061884()) func_80061800();
        }
        if (D_801823AC != 0)
            func_80061FB4(D_801823AC, -3, kScreenFocused);
        else
            func_800620CC(Fade());
        D_801823B0 = 255;
        D_801823A8 = kFadingIn;
    } else if (D_801823A8 == kFadingIn) {
        // From 255 in steps of 4 the alpha reaches 3 after 63 updates and -1 on the 64th, which
        // ends the change.
        D_801823B0 -= Step(kInStep);
        if (Step(kInStep) != 0 && D_801823B0 > 0) return;
        func_800620CC(Fade());
    }
}

void func_80062CE8(u32, s32) {
    s32 alpha;
    if ((D_801823A8 == kFadingOut && Step(kOutStep) != 0) || (D_801823A8 == kFadingIn && Step(kInStep) != 0))
        alpha = D_801823B0 < 0 ? 0 : D_801823B0 > 255 ? 255 : D_801823B0;
    else if (D_801823A8 == kSwap)
        alpha = 255;
    else
        return;
    // Red is the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
    const u32 colour = D_80092CF4[kColour];
    func_80062F4C(alpha, s32(colour & 0xFF), s32(colour >> 8 & 0xFF), s32(colour >> 16 & 0xFF));
}

void func_80062F4C(s32 alpha, s32 red, s32 green, s32 blue) {
    // Corners are in quarter pixels within 12 bits: a width of 320 gives 319 * 4 = 1276.
    const u32 right = u32(D_8017CA44 - 1) << 2 & 0xFFF, bottom = u32(D_80173C18 - 1) << 2 & 0xFFF;
    GfxAppend(kPipeSync, 0);
    GfxAppend(kRenderMode, alpha < 255 ? kBlended : kOpaque);
    GfxAppend(kCombine, kPrimitive);
    GfxAppend(kPrimColour, u32(red) << 24 | u32(green) << 16 | u32(blue) << 8 | u32(alpha));
    // Perspective correction is off just for this flat rectangle and is turned back on below for
    // whatever is drawn next.
    GfxAppend(kPerspective, 0);
    GfxAppend(kDither, kDitherNoise);
    GfxAppend(kTexRect | right << 12 | bottom, 0);
    GfxAppend(kTexRectHalf1, 0);
    GfxAppend(kTexRectHalf2, 0);
    GfxAppend(kPipeSync, 0);
    GfxAppend(kPerspective, kPerspectiveOn);
    GfxAppend(kDither, 0);
}

}  // extern "C"
