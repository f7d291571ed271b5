// Stand-ins for the hooks of parts not written yet. Each is weak, so the real
// one replaces it as soon as its code is linked in.
#include "audiolib/host_audio.h"
#include "port/input/input.h"
#include "port/interp/interp.h"
#include "port/testmode/testmode.h"

#define ZP2_STAND_IN extern "C" __attribute__((weak))

ZP2_STAND_IN void zp2_interp_submit() {}

ZP2_STAND_IN void zp2_audio_run_task(const void*, uint32_t) {}
ZP2_STAND_IN void zp2_audio_play(const void*, uint32_t) {}
ZP2_STAND_IN int zp2_audio_buffered() { return 0; }

