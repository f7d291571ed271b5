// Screen tints: a colour wash per racer, held for some ticks, then faded out
// linearly, and painted as one translucent rectangle over the racer's view.
#include <algorithm>
#include <cmath>

#include "game/core/address.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr f32 kWashReach = 4096.0f;
constexpr f32 kFadeStep = 0.01f;
constexpr u32 kCallList = 0xDE000000, kPrimColour = 0xFA000000, kTexRect = 0xE4000000;
constexpr u32 kHalf1 = 0xE1000000, kHalf2 = 0xF1000000, kPipeSync = 0xE7000000;

s32 RacerCount() { return std::clamp<s32>(D_80091968, 0, 8); }

u32 Fixed(s32 units, f32 scale) { return u32(Zp2FloatToS32(f32(units * 4) * scale)) & 0xFFF; }

}  // namespace

extern "C" {

void func_8012A290(u32 racer, s32 colour, f32 intensity, f32 hold) {
    RacerState* r = GamePtr<RacerState>(racer);
    r->tint = intensity;
    r->tintHold = hold;
    // Every caller passes an entry 0 to 7; the console checked nothing either.
    const u8* entry = GamePtr<u8>(GameWord(D_8015CF78) + 4u * u32(colour));
    for (int i = 0; i < 4; ++i) r->tintColour[i] = entry[i];
}

void func_8012A2CC(u32 skip, u32 position, f32 radius) {
    const f32* at = GamePtr<f32>(position);
    for (s32 n = 0; n < RacerCount(); ++n) {
        RacerState& r = D_80170880[n];
        if (GameWord(&r) == skip) continue;
        const f32 dx = r.position[0] - at[0], dy = r.position[1] - at[1], dz = r.position[2] - at[2];
        const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > kWashReach) continue;
        if (d <= radius)
            func_8012A290(GameWord(&r), 0, 1.0f, 1.0f);
        else
            func_8012A290(GameWord(&r), 0, func_80058A00(1.0f, 0.0f, d - radius), 0.0f);
    }
}

void func_8012A408() {
    for (s32 tick = 0; tick < D_8017CC58; ++tick) {
        for (s32 n = 0; n < RacerCount(); ++n) {
            RacerState& r = D_80170880[n];
            // The console compared the hold with 0.0 exactly, so a fractional or
            // negative hold kept a tint on for ever; at or below 0 it is spent.
            if (r.tintHold > 0.0f) {
                r.tintHold -= 1.0f;
                continue;
            }
            r.tintHold = 0.0f;
            if (r.tint != 0.0f) {
                r.tint -= kFadeStep;
                if (r.tint < 0.0f) r.tint = 0.0f;
            }
        }
    }
}

void func_8012A4CC(s32 racer) {
    const RacerState* r = RacerAt(racer);
    if (r == nullptr || r->tint == 0.0f || r->view == 0) return;
    // The console divided without a sign test, so a record before the table
    // gave a negative view index; such a record draws nothing.
    const s64 offset = s64(r->view) - s64(GameWord(D_80090EA0));
    if (offset < 0) return;
    const s64 v = offset / s64(sizeof(ViewRecord));
    if (v >= std::min<s32>(D_8017C950, 4)) return;

    const ViewportRecord& port = D_8017C968[v];
    const f32 sx = D_80178694, sy = D_8017869C;
    const u32 alpha = u32(Zp2FloatToS32(r->tint * 255.0f)) & 0xFF;
    const u32 colour = u32(r->tintColour[0]) << 24 | u32(r->tintColour[1]) << 16 | u32(r->tintColour[2]) << 8 | alpha;
    EmitCommand(kCallList, GameWord(D_8015CF20));
    EmitCommand(kPrimColour, colour);
    EmitCommand(kTexRect | Fixed(port.x + port.width, sx) << 12 | Fixed(port.y + port.height, sy),
                Fixed(port.x, sx) << 12 | Fixed(port.y, sy));
    EmitCommand(kHalf1, 0);
    EmitCommand(kHalf2, 0);
    EmitCommand(kPipeSync, 0);
}

}  // extern "C"
