// The PC version's music and sound effects, as start-up sees them.
#pragma once

#include <string>

// Looks for the installed PC version; the folder where it was found, or empty.
std::string Zp2PcMusicFind(const std::string& folder);
// Tracks of a music mode; 0 when its set is missing.
int Zp2PcMusicCount(int mode);
void Zp2PcMusicSet(int mode, int volumePercent);
void Zp2PcSfxSet(bool on);

extern "C" {
// A sound bank file just converted and relocated (its offsets host addresses).
void zp2_pcsfx_bank(void* bankFile);
}
