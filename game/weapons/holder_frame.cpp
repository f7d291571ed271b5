// The shared frame of the weapon codes' updates: the blend factor, the take-up
// step, the helper chain, the base orientation and the light push.
#include "game/weapons/holder_frame.h"

#include <algorithm>

#include "game/core/address.h"
#include "game/draw/emit.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

constexpr s32 kPhaseEnd = 0x8000;
constexpr s32 kTakeUpRate = 384;  // a tick
constexpr s32 kMaxTicks = 19;

}  // namespace

s32 HolderBlend(const s32* table) { return table[std::clamp<s32>(D_8017CC58, 0, kMaxTicks)]; }

bool HolderTakeUp(WeaponHolder& h) {
    h.phase += kTakeUpRate * D_8017CC58;
    if (h.phase < kPhaseEnd) return false;
    h.phase = 0;
    return true;
}

void HolderFollow(u32 holder, f32 height, f32 back) {
    const u32 racer = GamePtr<WeaponHolder>(holder)->owner;
    func_801121A4(holder, racer);
    func_80112350(holder, racer, height, back);
    func_80111E80(holder);
    func_801252CC(holder);
}

void HolderBase(const WeaponHolder& h, u32 m) {
    func_80058294(m, h.forwardDir[0], h.forwardDir[1], h.forwardDir[2], h.upDir[0], h.upDir[1], h.upDir[2]);
}

void HolderPushLight(WeaponHolder& h, u32 offset) { func_800EED20(GameWord(&h) + offset); }

u32 HolderEndList() {
    const u32 list = EmitData(8);
    if (list != 0) {
        GameStore32(list, 0xDF000000);
        GameStore32(list + 4, 0);
    }
    return list;
}
