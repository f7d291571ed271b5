// Where a carried weapon is seen and how strongly: its views by the object
// list's rule, never from a first-person camera nor while its rider is out of
// sight, and its fade over the take-up, the throw and the rider's
// invisibility.
#include <algorithm>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/weapons/weapons.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr s32 kFirstPerson = 1;
constexpr s32 kOutOfSight = 1;  // the owner's word +1432

}  // namespace

extern "C" {

void func_801252CC(u32 holder) {
    WeaponHolder& h = *GamePtr<WeaponHolder>(holder);
    const RacerState& r = *GamePtr<RacerState>(h.owner);
    const s32 n = std::min<s32>(D_80174C14, 4);
    if (r.warpState == kOutOfSight || n <= 0) return;
    for (s32 v = 0; v < n; ++v) {
        const ViewRecord& view = D_80090EA0[v];
        if (view.mode == kFirstPerson) continue;
        const u16 bit = u16(1u << v);
        if (h.h.flags & OBJ_ALL_VIEWS) {
            h.h.viewMask |= bit;
            continue;
        }
        const f32 limit = f32(Zp2FloatToS32(f32(view.farDistance + 500) * view.rangeScale));
        const f32 d[3] = {view.pos[0] - h.h.pos[0], view.pos[1] - h.h.pos[1], view.pos[2] - h.h.pos[2]};
        if (std::any_of(d, d + 3, [limit](f32 di) { return di > limit || di < -limit; })) continue;
        if ((h.h.flags & OBJ_NO_FACING_TEST) ||
            d[0] * view.forward[0] + d[1] * view.forward[1] + d[2] * view.forward[2] < h.h.cullRadius)
            h.h.viewMask |= bit;
    }
}

f32 func_801251C8(u32 racer, u32 holder, u32 viewRecord, u32 alphaOut) {
    const WeaponHolder& h = *GamePtr<WeaponHolder>(holder);
    const RacerState& r = *GamePtr<RacerState>(racer);
    s32 a = 255;
    if (h.state == HOLDER_IDLE)
        a = 0;
    else if (h.state == HOLDER_TAKING_UP || h.state == HOLDER_DROPPING || h.state == HOLDER_DISCARDING)
        a = func_800589DC(0, 255, h.phase >> 3);
    s32* alpha = GamePtr<s32>(alphaOut);
    const s32 v = r.wreckCount;
    if (v == 0) {
        *alpha = a;
        return 1.0f;
    }
    f32 scale = f32(255 - v) * 0.003921569f;
    if (viewRecord == r.view) scale = scale * 0.5f + 0.5f;
    *alpha = Zp2FloatToS32(f32(a) * scale);
    return scale;
}

}  // extern "C"
