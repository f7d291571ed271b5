// The effect pool as the item-effect tests drive it: a logic frame of the
// pool's runner and its active records; the racers' distance buckets.
#pragma once

#include <vector>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/track/track.h"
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

// Racer n's tracker at point (x, y, z) of the route in memory (the kit's
// tracker stand-ins): set up from the nearest section, then moved there.
inline void TrackerAt(RacerState& r, f32 x, f32 y, f32 z) {
    static f32 at[3], down[3];
    at[0] = x, at[1] = y, at[2] = z;
    func_8004EF78(GameWord(at), GameWord(&r.tracker), 1);
    func_800F1604(GameWord(&r.tracker), GameWord(at), GameWord(down));
}

// The eight racers in their distance buckets as the logic frame lists them;
// racer `moved` may be listed in another bucket than its own.
inline void ListInBuckets(s32 moved = -1, u32 bucket = 0) {
    for (u32& head : D_80174748) head = 0;
    for (s32 n = 7; n >= 0; --n) {
        RacerState& r = D_80170880[n];
        u32& head = D_80174748[n == moved ? bucket & 31 : (r.tracker.lapProgress & 0xFFFF) >> 11 & 31];
        r.bucketNext = head;
        head = GameWord(&r);
    }
}

}  // namespace zp2test
