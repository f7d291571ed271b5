// Texture rectangles in quarter pixels of the 320 x 240 screen, written at the
// real screen's size.
#include "game/draw/texrect.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr u32 kTexRect = 0xE4000000, kTexRectHalf1 = 0xE1000000, kTexRectHalf2 = 0xF1000000;

// Single precision as on the console; a corner off the screen's left or top
// becomes 0 (the start then carries the clipped part).
s32 Scaled(s32 quarters, f32 scale) {
    const s32 v = Zp2FloatToS32(f32(quarters) * scale);
    return v > 0 ? v : 0;
}

// 5.10 texels per pixel; a scale of 0 draws nothing, so any step will do.
s32 Step(u32 scale, f32 screen) {
    const u32 perPixel = scale != 0 ? (1u << 26) / scale : 0;
    return Zp2FloatToS32(f32(perPixel) / screen);
}

// The clipped part of an edge in 10.5 texels: what a glyph partly off the
// screen skips so its rest shows in place.
s32 Clipped(s32 quarters, f32 scale, s32 step) {
    const s32 corner = Zp2FloatToS32(f32(quarters) * scale);
    return corner < 0 ? s32((s64(corner) * step) >> 7) : 0;
}

}  // namespace

void DrawTexRect(u32 list, s32 left, s32 top, s32 right, s32 bottom, s32 s, s32 t, u32 scaleX, u32 scaleY) {
    const f32 sx = D_80178694, sy = D_8017869C;
    const s32 dsdx = Step(scaleX, sx), dtdy = Step(scaleY, sy);
    s -= Clipped(left, sx, dsdx);
    t -= Clipped(top, sy, dtdy);
    const u32 xl = u32(Scaled(left, sx)), yl = u32(Scaled(top, sy));
    const u32 xh = u32(Scaled(right, sx)), yh = u32(Scaled(bottom, sy));
    DrawAppend(list, kTexRect | (xh & 0xFFF) << 12 | (yh & 0xFFF), (xl & 0xFFF) << 12 | (yl & 0xFFF));
    DrawAppend(list, kTexRectHalf1, u32(s) << 16 | (u32(t) & 0xFFFF));
    DrawAppend(list, kTexRectHalf2, u32(dsdx) << 16 | (u32(dtdy) & 0xFFFF));
}
