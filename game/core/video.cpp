// Screen size: the view table's viewports and scissors scaled from 320 by 240
// to the frame size, and the video mode record for a size.
#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

// The console's factors and products are single precision; a product in
// double would truncate 1791.99997 to 1791 where the console gets 1792.
s16 Scaled(s16 v, f32 factor) { return s16(Zp2FloatToS32(f32(v) * factor)); }
u32 QuarterPixels(s16 v, f32 factor) { return u32(Zp2FloatToS32(f32(v) * factor * 4.0f)) & 0xFFF; }

void SetViewport(u32 address, s16 scaleX, s16 scaleY, s16 translateX, s16 translateY) {
    s16* vp = GamePtr<s16>(address);
    vp[0] = scaleX;
    vp[1] = scaleY;
    vp[2] = 0x1FF;
    vp[3] = 0;
    vp[4] = translateX;
    vp[5] = translateY;
    vp[6] = 0x1FF;
    vp[7] = 0;
}

void SetScissor(u32 address, const ViewTableRecord& r, f32 sx, f32 sy) {
    u32* cmd = GamePtr<u32>(address);
    cmd[0] = 0xED000000 + QuarterPixels(r.ulx, sx) * 4096 + QuarterPixels(r.uly, sy);
    cmd[1] = QuarterPixels(r.lrx, sx) * 4096 + QuarterPixels(r.lry, sy);
}

constexpr u32 kModeTemplates = sizeof D_80095650 / sizeof D_80095650[0];

// A register word of two 16-bit halves, each moved by its own amount.
u32 Halves(u32 word, s32 high, s32 low) {
    return (u32(s32(word >> 16) + high) & 0xFFFF) << 16 | (u32(s32(word & 0xFFFF) + low) & 0xFFFF);
}

}  // namespace

extern "C" {

void func_8004D8C0(s32 width, s32 height) {
    D_8017CA44 = width;
    D_80173C18 = height;
    const f32 sx = f32(width) * 0.003125f;
    const f32 sy = f32(height) * 0.004166667f;
    D_80178694 = sx;
    D_8017869C = sy;
    for (const ViewTableRecord& r : D_80090D14) {
        const s16 scaleX = Scaled(r.scaleX, sx), scaleY = Scaled(r.scaleY, sy);
        const s16 translateX = Scaled(r.translateX, sx), translateY = Scaled(r.translateY, sy);
        if (r.viewport != 0) SetViewport(r.viewport, scaleX, scaleY, translateX, translateY);
        if (r.mirroredViewport != 0) SetViewport(r.mirroredViewport, s16(-scaleX), scaleY, translateX, translateY);
        if (r.scissor != 0) SetScissor(r.scissor, r, sx, sy);
        if (r.scissor2 != 0) SetScissor(r.scissor2, r, sx, sy);
    }
    D_800934E0[0] = 0xED000000;
    D_800934E0[1] = (u32(Zp2FloatToS32(sx * 1280.0f)) & 0xFFF) * 4096 + (u32(Zp2FloatToS32(sy * 960.0f)) & 0xFFF);
}

void func_8004DC24(u32 mode, s32 width, s32 height, s32 xOffset, s32 yOffset, s32 a, s32 b) {
    func_8004D8C0(width, height);
    u32 n = D_80090E94[(width > 320 ? 1 : 0) + (height > 256 ? 2 : 0)];
    if (D_80000300 == 2)
        n += 8;
    else if (D_80000300 == 0)
        n += 4;
    if (n >= kModeTemplates) return;  // not a template: the record keeps what it held
    VideoMode& m = *GamePtr<VideoMode>(mode);
    m = D_80095650[n];
    // The host ignores the record; these follow the video interface's rules
    // only roughly: the size sets the scales, the offsets and margins move
    // the start and end of the picture.
    const bool interlaced = height > 256;
    m.common[1] = u32(width);
    m.common[6] = Halves(m.common[6], xOffset, xOffset - a);
    m.common[7] = u32(width) * 1024 / 640;
    for (auto& field : m.field) {
        field[1] = u32(height) * 1024 / (interlaced ? 480u : 240u);
        field[2] = Halves(field[2], yOffset, yOffset - b);
    }
}

}  // extern "C"
