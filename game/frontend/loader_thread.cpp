// The loader thread the title and bike selection pages fill model slots on.
// On the console nothing waited for it, so a page could close while it still
// wrote into heap the next page takes; here the close waits for its end.
#include "game/frontend/loader_thread.h"

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/frontend/frontend.h"
#include "port/ultra/ultra64.h"
#include "zp2_data.h"

namespace {

constexpr s32 kLoaderId = 5, kLoaderPriority = 6;

// One slot: the loader's end is the only message.
OSMesgQueue sEnd;
u32 sEndSlot[1];
u32 sEndMessage;
bool sRunning = false;

}  // namespace

namespace frontend {

void LoaderStart(u32 entry) {
    func_8007BCD8(GameWord(&sEnd), GameWord(sEndSlot), 1);
    sRunning = true;
    func_8007BD08(GameWord(&D_800E4AC8), kLoaderId, entry, 0, GameWord(&D_800E6480), kLoaderPriority);
    func_8007D0E8(GameWord(&D_800E4AC8));
}

void LoaderEnd() {
    func_8007CE48(GameWord(&sEnd), GameWord(&sEndMessage), 0);
    func_8007C848(0);
}

void LoaderWait(const s32& finished) {
    if (!sRunning) return;
    if (finished == 0) func_8007CD08(GameWord(&sEnd), 0, 1);
    sRunning = false;
}

}  // namespace frontend

extern "C" {

void func_800BE068(u32) {
    func_8009FC8C();
    D_800E46E4 = 1;
    frontend::LoaderEnd();
}

}  // extern "C"
