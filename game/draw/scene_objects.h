// What the scene files share about the level objects scenes own: their
// stored update word called as the object list would call it.
#pragma once

#include "game/core/address.h"
#include "game/race/race.h"

// Stored code words are native functions below 4 GB.
inline void SceneObjectUpdate(u32 object) {
    const u32 update = GamePtr<GameObject>(object)->update;
    if (update != 0) GamePtr<void(u32, u32)>(update)(object, 0);
}
