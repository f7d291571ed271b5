// Game code for the game-test helper's own tests: it calls its neighbours and
// the queue calls the way game code does. It includes every face header, so
// they are seen to compile together as game code.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/flarez/flarez.h"
#include "port/input/input.h"
#include "port/interp/interp.h"
#include "port/main/frame_retraces.h"
#include "zp2_data.h"

extern "C" {

u32 zp2_kit_game_sounds() {
    func_8005C8EC(15, 0);
    func_8005C8B8();
    return func_8005CCE0(15, 50000, 64, 0, 0.9f);
}

s32 zp2_kit_game_save_size() { return func_800DD984(); }

// A message whose code cell, queue and message array are all stack locals.
s32 zp2_kit_game_local_message(s32 code) {
    OSMesgQueue queue;
    u32 slots[2];
    s32 cell = code;
    u32 got = 0;
    func_8007BCD8(GameWord(&queue), GameWord(slots), 2);
    if (func_8007CE48(GameWord(&queue), GameWord(&cell), 0) != 0) return -1;
    if (func_8007CD08(GameWord(&queue), GameWord(&got), 1) != 0) return -2;
    if (got != GameWord(&cell)) return -3;
    return *GamePtr<s32>(got);
}
}
