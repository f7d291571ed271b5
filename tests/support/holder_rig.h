// Racer 0 with a weapon holder, for the tests of the code updates that run
// on the holder's shared frame: two ticks a frame, no views (the part
// matrices are built only when something leaves the weapon), the blend
// factors at a quarter, the racer upright heading along +z, and a bike model
// with both weapon mounts. The holder's object list is made new.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_core.h"
#include "tests/support/object_list.h"
#include "zp2_data.h"

namespace zp2test {

// The holder's address; 0 when it could not be made. model and data are test words.
inline u32 HolderRig(u32 model, u32 data) {
    NewObjectList();
    D_8017CC58 = 2;
    D_80174C14 = 0;
    D_80178690 = data;
    for (s32& c : D_8015BA34) c = 1024;
    RacerState& r = D_80170880[0];
    std::memset(&r, 0, sizeof r);
    r.up[1] = 1;
    r.gravity[1] = -2;
    r.heading[2] = 1;
    r.rearPoint2[0] = 100, r.rearPoint2[1] = 200, r.rearPoint2[2] = 300;
    r.frontPoint[2] = 350;
    r.heldCode = WEAPON_NONE;
    r.pendingCode = -1;
    r.model = model;
    VehicleModel& m = *GamePtr<VehicleModel>(model);
    std::memset(&m, 0, sizeof m);
    m.mountHeight = 12, m.mountBack = 4;
    m.rearMountHeight = 7, m.rearMountBack = 9;
    r.holder = func_801114CC(GameWord(&r));
    return r.holder;
}

}  // namespace zp2test
