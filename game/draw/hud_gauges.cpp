// The race HUD's gauges: pictures whose segment pixels carry palette indices
// in fixed ranges, lit each frame by rewriting those palette entries in a
// copy of the palette of their own.
#include <cmath>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/texrect.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr s32 kGaugeW = 104, kGaugeH = 44;
constexpr u16 kWhite = 0xFFFF, kRed = 0xF801;

const HudLayout& TheLayout() { return *reinterpret_cast<const HudLayout*>(D_80168F18); }

// Entries from first on, n of them (none for n of 0 or less).
void Fill(u16* palette, s32 first, s32 n, u16 colour) {
    for (s32 i = 0; i < n; ++i) palette[first + i] = colour;
}

// The low segments blink white and red every 8 frames.
void Blink(u16* palette, s32 first, f32 v) {
    Fill(palette, first, Zp2FloatToS32(std::ceil(v)), (D_80091E74 & 8) != 0 ? kRed : kWhite);
}

void Lit(u32 palette, s32 first, const u16* colours, f32 v) {
    func_80105D5C(palette + u32(first) * 2, GameWord(colours), Zp2FloatToS32(v));
}

void DrawGauge(u32 palette, const u8* picture, s32 x, s32 y) {
    const u32 list = GameWord(&D_80173CC0);
    DrawLoadPalette(list, palette, 256);
    func_801035D4(GameWord(picture), x, y, kGaugeW, kGaugeH);
}

}  // namespace

extern "C" {

void func_80105D88(u32 racer) {
    const RacerState& r = *GamePtr<const RacerState>(racer);
    const HudLayout& l = TheLayout();
    const HudRect& box = *GamePtr<const HudRect>(l.rect);
    // The console indexed its rings by the slot word as it stood; a slot run
    // past 3 took palettes far outside them.
    const u32 slot = u32(D_80158A58) % 4;
    bool drawn = false;
    if (l.rightGauge != 0) {
        const u32 p = D_80168FB8 + slot * 512;
        u16* e = GamePtr<u16>(p);
        Fill(e, 128, 72, 0);
        const f32 v = std::fmin(r.rev * 0.72f, 72.0f);
        if (l.gaugeFlash != 0)
            Blink(e, 128, v);
        else
            Lit(p, 128, D_80158740, v);
        DrawGauge(p, D_80156640, box.right - 101, box.bottom - 48);
        drawn = true;
    }
    if (l.leftGauge != 0) {
        const u32 p = D_80168FB4 + slot * 512;
        u16* e = GamePtr<u16>(p);
        Fill(e, 96, 153, 0);
        const f32 v = r.energy * 0.72f;
        if (v > 17.0f)
            Lit(p, 96, D_801587D0, std::fmin(v, 72.0f));
        else
            Blink(e, 96, v);
        Lit(p, 168, D_80158690, std::fmin(r.gunEnergy * 0.81f, 81.0f));
        DrawGauge(p, D_80155260, box.left, box.bottom - 48);
        drawn = true;
    }
    if (drawn) D_80158A58 = s32((slot + 1) % 4);
}

}  // extern "C"
