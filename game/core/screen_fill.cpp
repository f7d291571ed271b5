// Full-screen fills on the main display list: a plain colour (black frames)
// and the two bands that close over the screen while a reset runs.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/gfx_append.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPipeSync = 0xE7000000;
constexpr u32 kDisplayList = 0xDE000000;
constexpr u32 kFillColour = 0xF7000000;
constexpr u32 kFillRect = 0xF6000000;
constexpr u32 kCycleType = 0xE3000A01, kCycleFill = 0x00300000, kCycleOne = 0;
constexpr u32 kRenderMode = 0xE200001C;

// The corner words of a fill rectangle: x and y in 10 bits each.
u32 Corner(s32 x, s32 y) { return (u32(x) << 14 & 0xFFC000) | (u32(y) & 0x3FF) << 2; }

}  // namespace

extern "C" {

void func_80052C88(s32 red, s32 green, s32 blue) {
    const u32 c = (u32(red) << 8 & 0xF800) | (u32(green) & 0xF8) << 3 | (u32(blue) >> 2 & 0x3E) | 1;
    GfxAppend(kPipeSync, 0);
    GfxAppend(kFillColour, c * 0x10001);
    GfxAppend(kCycleType, kCycleFill);
    GfxAppend(kRenderMode, 0);
    GfxAppend(kFillRect | Corner(D_8017CA44 - 1, D_80173C18 - 1), 0);
    GfxAppend(kPipeSync, 0);
    GfxAppend(kCycleType, kCycleOne);
}

void func_80052D84(f32 t) {
    const s32 w = D_8017CA44, h = D_80173C18;
    f32 reach = f32(h) * t * 0.5f;
    if (reach > f32(h / 2)) reach = f32(h / 2);
    const s32 band = Zp2FloatToS32(reach);
    f32 shade = 255.0f - 255.0f * t;
    if (shade < 0.0f) shade = 0.0f;
    const u32 red = u32(Zp2FloatToS32(shade));
    GfxAppend(kPipeSync, 0);
    GfxAppend(kDisplayList, GameWord(D_80093578));
    GfxAppend(kCycleType, kCycleFill);
    GfxAppend(kRenderMode, 0);
    GfxAppend(kFillColour, (red << 8 & 0xF800) * 0x10001 + 0x10001);
    GfxAppend(kFillRect | Corner(w - 1, band), Corner(0, 0));
    GfxAppend(kFillRect | Corner(w - 1, h - 1), Corner(0, h - 1 - band));
    GfxAppend(kPipeSync, 0);
    GfxAppend(kCycleType, kCycleOne);
}

}  // extern "C"
