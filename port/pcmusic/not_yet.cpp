// Stand-ins until the PC music and effects are written: nothing is found, so
// the game's own music plays at 22,050 Hz.
#include "port/pcmusic/pcmusic.h"

std::string Zp2PcMusicFind(const std::string&) { return {}; }
int Zp2PcMusicCount(int) { return 0; }
void Zp2PcMusicSet(int, int) {}
void Zp2PcSfxSet(bool) {}

// The hooks the audio library and the output path call; weak, so the PC
// music player replaces them when it is written.
#define ZP2_PCM_STAND_IN extern "C" __attribute__((weak))
ZP2_PCM_STAND_IN int zp2_pcm_voice_muted(uint32_t) { return 0; }
ZP2_PCM_STAND_IN void zp2_pcm_mix(int16_t*, int32_t, int32_t) {}
ZP2_PCM_STAND_IN void zp2_pcm_voice(uint32_t, int32_t) {}
ZP2_PCM_STAND_IN void zp2_pcm_play() {}
ZP2_PCM_STAND_IN void zp2_pcm_stop() {}
ZP2_PCM_STAND_IN void zp2_pcm_vol(int32_t) {}
ZP2_PCM_STAND_IN bool zp2_pcsfx_has(uint32_t) { return false; }
extern "C" __attribute__((weak)) void zp2_pcsfx_bank(void*) {}
