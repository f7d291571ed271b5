// Until the game's sound driver exists: an audio frame is an empty audio
// task, so the SP done the scheduler waits for still comes back.
#include "game/core/address.h"
#include "game/sound/sound.h"
#include "port/ultra/gfx_handoff.h"

namespace {

u32 sAudioTask[16];  // an SP task record (64 bytes) below 4 GB, in the program's image

}  // namespace

extern "C" {

void func_8005C538(s32) {
    sAudioTask[kSpTaskType / 4] = kSpTaskAudio;
    sAudioTask[kSpTaskData / 4] = 0;
    sAudioTask[kSpTaskSize / 4] = 0;
    func_80086BD4(GameWord(sAudioTask));
}

}  // extern "C"
