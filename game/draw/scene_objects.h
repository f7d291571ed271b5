// What the scene files share about the level objects scenes own: their
// stored update word called as the object list would call it, and the
// catch-up with the race frames an object missed.
#pragma once

#include "game/core/address.h"
#include "game/race/race.h"
#include "zp2_data.h"

// Stored code words are native functions below 4 GB.
inline void SceneObjectUpdate(u32 object) {
    const u32 update = GamePtr<GameObject>(object)->update;
    if (update != 0) GamePtr<void(u32, u32)>(update)(object, 0);
}

// Runs the object's update for each race frame it is behind (frame: the race
// frame it has been updated to), but once it is still more than five behind
// it jumps to now; answers how many updates ran.
inline s32 SceneObjectCatchUp(u32 object, s32& frame) {
    const s32 now = s32(D_80091E74);
    s32 updates = 0;
    while (frame < now) {
        SceneObjectUpdate(object);
        ++updates;
        frame = now - (frame + 1) > 5 ? now : frame + 1;
    }
    return updates;
}
