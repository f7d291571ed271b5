// The one place the player reads the game's memory: the requested song.
#include "port/pcmusic/player.h"
#include "zp2_data.h"

int32_t Zp2PcMusicRequestedSong() { return D_80092810; }
