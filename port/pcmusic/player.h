// The PC music player's seams: what it opens files with, its random numbers,
// the game's requested song, and a fresh start for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port/pcmusic/ogg_stream.h"

// Opens a soundtrack file (error as Zp2OpenOggFile gives it).
using PcmOpener = std::unique_ptr<PcmDecoder> (*)(const std::string& path, int* error);
// Null goes back to the Ogg decoder.
void Zp2PcMusicSetOpener(PcmOpener opener);
// Seeds the generator behind the shuffles and the choice of alternatives.
void Zp2PcMusicSeed(uint32_t seed);
// The player as at start (mode 0, nothing playing, no history, empty bags,
// no voices recorded); the sets and tune table stay.
void Zp2PcMusicReset();
// The song the game requested last (its music state's word).
int32_t Zp2PcMusicRequestedSong();
