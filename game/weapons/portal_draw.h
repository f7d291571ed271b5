// What the two portals' draws share: the deferred sub-list with its first
// matrix, and the sparks. Private to the weapons folder.
#pragma once

#include "game/core/address.h"
#include "game/draw/emit.h"
#include "game/weapons/glow_sprite.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"

// The record's sub-list of `commands` and a slot for its first matrix; false,
// with an end list left in the record, when either has run out.
inline bool PortalList(EffectSlot& e, s32 commands, u32& at, u32& matrix) {
    e.displayList = SubListEnd();
    at = EmitData(8u * u32(commands));
    if (at == 0) return false;
    matrix = EmitMatrixSlots(1);
    if (matrix == 0) return false;
    e.displayList = at;
    return true;
}
