// A fresh game-object list for fixed-layout tests and benchmarks: the game
// heap reset to its base and a new head, as the spawn pass makes one.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/race/race.h"
#include "zp2_data.h"

namespace zp2test {

inline void NewObjectList() {
    D_80090CF8 = GameWord(D_801A3000);
    D_80090CFC = D_80090D00 = D_80090D04 = D_80090D08 = D_80090D0C = D_80090D10 = 0;
    D_800B2A20 = 0;
    D_8018D328 = func_8004D4A8(sizeof(GameObject));
    std::memset(GamePtr<GameObject>(D_8018D328), 0, sizeof(GameObject));
    GamePtr<GameObject>(D_8018D328)->flags = OBJ_LIST_HEAD;
}

}  // namespace zp2test
