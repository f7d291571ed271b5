// The PC music hooks as they answer when no PC music plays, for plain tests
// and benchmarks that do not link the player.
#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"

void Zp2PcMusicSet(int, int) {}
__attribute__((weak)) void Zp2PcMusicForgetDraws() {}

// Weak, so a test may give its own.
#define ZP2_PCM_STAND_IN extern "C" __attribute__((weak))
ZP2_PCM_STAND_IN int zp2_pcm_voice_muted(uint32_t) { return 0; }
ZP2_PCM_STAND_IN void zp2_pcm_mix(int16_t*, int32_t, int32_t) {}
ZP2_PCM_STAND_IN void zp2_pcm_voice(uint32_t, int32_t) {}
ZP2_PCM_STAND_IN void zp2_pcm_play() {}
ZP2_PCM_STAND_IN void zp2_pcm_stop() {}
ZP2_PCM_STAND_IN void zp2_pcm_vol(int32_t) {}
