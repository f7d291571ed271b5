// What the weapons fitted to the bike's two exhausts share (the Flame Exhaust
// and the Smoke Exhaust): the 30-tick swing and the pods' place on the mount
// by state; with the code-field access by offset, the bike model's words and
// the viewer's sounds that the other effect launchers use too. Private to the
// weapons folder.
#pragma once

#include <cstddef>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/sound/sound.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace exhaust {

using shotvec::V3;

constexpr f32 kSwing = 136.53334f;  // progress a tick: 4096 in 30 ticks
constexpr f32 kSwingEnd = 4096.0f;
constexpr u32 kModelHeight = offsetof(VehicleModel, rearMountHeight), kModelBack = offsetof(VehicleModel, rearMountBack);

template <typename T>
T& Field(WeaponHolder& h, u32 offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<u8*>(&h) + offset);
}

// A float word of the racer's bike model; 0 without a model.
inline f32 ModelWord(const RacerState& r, u32 offset) {
    f32 v = 0.0f;
    if (r.model != 0) std::memcpy(&v, GamePtr(r.model + offset), 4);
    return v;
}

inline void ForViewer(const RacerState& r, s32 sound, f32 pitch) {
    if (r.view != 0) func_8005E04C(GameWord(&r), sound, 0x10000, pitch);
}

inline s32 Uses(s32 code) { return D_8014D5B8[2 * code + 1]; }

// The swing's progress moves by the ticks, up (sign 1) or down (-1); true when
// it reaches its end, where it is held.
inline bool Swing(f32& progress, f32 sign) {
    progress += sign * kSwing * f32(D_8017CC58);
    if (sign > 0 && progress >= kSwingEnd) {
        progress = kSwingEnd;
        return true;
    }
    if (sign < 0 && progress <= 0.0f) {
        progress = 0.0f;
        return true;
    }
    return false;
}

// Both pods' angles (at `angles`) between two pairs of angles by the progress,
// each operand and the blend in whole degrees.
inline void SwingAngles(WeaponHolder& h, f32 progress, u32 from, u32 to, u32 angles) {
    for (u32 n = 0; n < 2; ++n)
        Field<f32>(h, angles + 4 * n) =
            f32(func_800589DC(s32(Field<f32>(h, from + 4 * n)), s32(Field<f32>(h, to + 4 * n)), s32(progress)));
}

// Pod n's place on the mount: stowed, fitted at the bike's exhaust point less
// the mount's height and back (ready and firing), or between them by the
// progress (raising and stowing).
inline V3 PodAt(const WeaponHolder& h, const RacerState& r, s32 n, f32 progress) {
    static constexpr f32 kStowed[2][3] = {{-26.698374f, 0.092309f, -0.04173f}, {26.627247f, 0.001818f, -0.001299f}};
    const V3 stowed = shotvec::Load(kStowed[n]);
    if (r.model == 0) return stowed;
    const V3 bike = shotvec::Load(GamePtr<f32>(r.model + 84 + 12 * u32(n))) -
                    V3{0, ModelWord(r, kModelHeight), ModelWord(r, kModelBack)};
    switch (h.state) {
    case HOLDER_READY:
    case HOLDER_FIRING: return bike;
    case HOLDER_RAISING:
    case HOLDER_STOWING:
        return {func_80058A00(stowed.x, bike.x, progress), func_80058A00(stowed.y, bike.y, progress),
                func_80058A00(stowed.z, bike.z, progress)};
    default: return stowed;
    }
}

}  // namespace exhaust
