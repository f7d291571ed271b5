// Stand-ins until the PC music and effects are written: nothing is found, so
// the game's own music plays at 22,050 Hz.
#include "port/pcmusic/pcmusic.h"

std::string Zp2PcMusicFind(const std::string&) { return {}; }
int Zp2PcMusicCount(int) { return 0; }
void Zp2PcMusicSet(int, int) {}
void Zp2PcSfxSet(bool) {}
extern "C" __attribute__((weak)) void zp2_pcsfx_bank(void*) {}
