// The glow sprite turned to the view, as the holders' glows and the portals'
// sparks draw it. Private to the weapons folder.
#pragma once

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/emit.h"
#include "game/weapons/sub_list.h"
#include "zp2_data.h"

// The sprite's matrix, turned to the view, scaled and placed at `at` (world)
// from the camera, in the next matrix slot: the slot, 0 when they have run out.
inline u32 ViewFacingMatrix(const ViewRecord& view, const f32 at[3], f32 size) {
    const u32 slot = EmitMatrixSlots(1);
    if (slot == 0) return 0;
    alignas(8) static f32 sFacing[16];  // in game memory, for the maths helpers
    func_80058294(GameWord(sFacing), view.pos[0] - view.lookAt[0], view.pos[1] - view.lookAt[1],
                  view.pos[2] - view.lookAt[2], view.up[0], view.up[1], view.up[2]);
    for (s32 i = 0; i < 12; ++i) sFacing[i] *= size;
    func_80056C2C(GameWord(sFacing), slot, at[0] - view.pos[0], at[1] - view.pos[1], at[2] - view.pos[2]);
    return slot;
}

// A spark in a sub-list; rgba the primitive colour.
inline void ViewSpark(SubList& list, const ViewRecord& view, const f32 at[3], f32 size, u32 rgba) {
    const u32 slot = ViewFacingMatrix(view, at, size);
    if (slot == 0) return;
    list.Put(kSubMatrixLoad, slot);
    list.Put(kSubPrimColour, rgba);
    list.Put(kSubCallList, GameWord(D_8015BBB0));
}
