// The lights an effect's draw loads into the main list: its light block's
// half for the frame parity, filled from the track lights at a point, as
// seven directional lights and the ambient.
#pragma once

#include "game/core/types.h"
#include "game/draw/emit.h"
#include "game/track/track.h"

inline void EffectLights(u32 block, const f32 at[3], s32 parity) {
    constexpr u32 kNumLights = 0xDB020000, kSevenLights = 0xA8;
    constexpr u32 kLight1 = 0xDC08060A, kLightStep = 0x300, kAmbientLight = 0xDC081B0A;
    func_800EE224(block, at[0], at[1], at[2]);
    const u32 half = block + 120u * u32(parity & 1);
    EmitCommand(kNumLights, kSevenLights);
    for (u32 i = 0; i < 7; ++i) EmitCommand(kLight1 + kLightStep * i, half + 8 + 16 * i);
    EmitCommand(kAmbientLight, half);
}
