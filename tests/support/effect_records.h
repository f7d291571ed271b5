// The effect pool as the item-effect tests drive it: a logic frame of the
// pool's runner and its active records.
#pragma once

#include <vector>

#include "game/core/address.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace zp2test {

// One logic frame of so many ticks: every active record updated once.
inline void EffectFrame(s32 ticks) {
    D_8017CC58 = ticks;
    func_800FFA10();
}

// The active records, newest first.
inline std::vector<u32> ActiveEffects() {
    std::vector<u32> out;
    for (u32 r = D_80164918; r != 0; r = GamePtr<EffectSlot>(r)->next) out.push_back(r);
    return out;
}

inline bool EffectActive(u32 record) {
    for (u32 r : ActiveEffects())
        if (r == record) return true;
    return false;
}

}  // namespace zp2test
