// The PC version's text files as pure readers over their bytes: the tune
// table "pcmusic.txt", the Steam client's library-folders file, and the names
// of soundtrack files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What plays for one N64 song: a PC track (0: the song is not replaced),
// whether it repeats, and a PC track that may stand in for it (0: none).
struct PcTune {
    int32_t track = 0;
    uint8_t loops = 1;
    int32_t alternative = 0;
};
using PcTuneTable = std::array<PcTune, 32>;

PcTuneTable Zp2DefaultTunes();
// Each line "song track [word]" with both numbers in 0..31 sets that song's
// entry; later lines win, other lines are ignored.
void Zp2ReadTunes(std::string_view text, PcTuneTable& table);
// The "path" values of a libraryfolders.vdf, in file order, unescaped.
std::vector<std::string> Zp2LibraryPaths(std::string_view vdf);
// The track number (1..31) a soundtrack file name gives, or 0.
int Zp2TrackFileNumber(std::string_view name);
