// Stand-ins until the PC music player is written: the game's own music plays.
#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"

void Zp2PcMusicSet(int, int) {}
__attribute__((weak)) void Zp2PcMusicForgetDraws() {}

// The hooks the audio library and the output path call; weak, so the PC
// music player replaces them when it is written.
#define ZP2_PCM_STAND_IN extern "C" __attribute__((weak))
ZP2_PCM_STAND_IN int zp2_pcm_voice_muted(uint32_t) { return 0; }
ZP2_PCM_STAND_IN void zp2_pcm_mix(int16_t*, int32_t, int32_t) {}
ZP2_PCM_STAND_IN void zp2_pcm_voice(uint32_t, int32_t) {}
ZP2_PCM_STAND_IN void zp2_pcm_play() {}
ZP2_PCM_STAND_IN void zp2_pcm_stop() {}
ZP2_PCM_STAND_IN void zp2_pcm_vol(int32_t) {}
