// Finding the PC version: a folder the user chose or a Steam library, its
// soundtrack sets, and the tune table.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "port/pcmusic/music_sets.h"
#include "port/pcmusic/pcmusic.h"

namespace fs = std::filesystem;

namespace {

// Indexed by set and relative to the installation's root. Set 0 has no entry because Accept looks
// for it through kPcFolders, so loops over this table start at 1.
const char* const kSetFolders[kPcSets] = {nullptr, "Soundtracks/ZP1/OGG", "Soundtracks/ZP3/OGG",
                                          "Soundtracks/ZPRA/OGG"};
// Tried in this order; the empty string stands for the chosen folder itself.
const char* const kPcFolders[] = {"Soundtracks/ZP2/PC/OGG", "Music", ""};
constexpr int kPcNeeded = 12;

// The track numbers of each set that may be drawn for a race; ModeTracksLocked leaves out those
// whose file was not found.
const std::vector<int> kRace[kPcSets] = {
    {2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16},
    {2, 3, 4, 5, 6, 7, 8, 11},
    {2, 3, 4, 5, 6, 7, 8, 10, 11, 13},
    {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24},
};
// Must list the same songs as IsRaceSong in the player, which decides when the music keys work.
const int kN64Race[] = {0, 1, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20};

std::mutex sLock;
PcMusicSets sSets;

// Nothing here may throw: start-up would end. Unreadable means missing.
bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string ReadText(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return {};
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void EmptySet(PcMusicSets& s, int set) {
    s.files[size_t(set)].fill({});
    s.found[size_t(set)] = 0;
    if (set == 0) s.dir.clear();
}

// Fills one set from a folder, without descending into subfolders. A missing folder leaves the set
// empty.
void Scan(PcMusicSets& s, int set, const fs::path& folder) {
    EmptySet(s, set);
    if (!IsFolder(folder)) return;
    std::error_code ec;
    auto& files = s.files[size_t(set)];
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const int n = Zp2TrackFileNumber(it->path().filename().string());
        std::error_code typeEc;
        // The first file met for a number wins, so Track07.ogg beside track07.ogg is counted once.
        // The number is at most 31 and so fits the slots.
        if (n == 0 || !it->is_regular_file(typeEc) || !files[size_t(n)].empty()) continue;
        files[size_t(n)] = it->path().string();
        ++s.found[size_t(set)];
    }
    if (set == 0 && s.found[0] > 0) s.dir = folder.string();
}

// Takes a folder as the installation once one candidate holds at least 12 numbered tracks; 11 are
// not enough. The other sets are optional and are looked for under the root, not under the
// candidate that matched. On failure all four sets are left empty.
bool Accept(PcMusicSets& s, const fs::path& folder) {
    for (int set = 1; set < kPcSets; ++set) EmptySet(s, set);
    for (const char* candidate : kPcFolders) {
        Scan(s, 0, *candidate ? folder / candidate : folder);
        if (s.found[0] < kPcNeeded) continue;
        for (int set = 1; set < kPcSets; ++set) Scan(s, set, folder / kSetFolders[set]);
        return true;
    }
    EmptySet(s, 0);
    return false;
}

// The folders Steam keeps its libraries in, then each library they list.
std::vector<std::string> SteamLibraries(const std::string& home) {
    std::vector<std::string> libraries;
    for (const char* data : {"/.steam/steam", "/.local/share/Steam", "/.var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
        const std::string steam = home + data;
        libraries.push_back(steam);
        for (std::string& path : Zp2LibraryPaths(ReadText(steam + "/steamapps/libraryfolders.vdf")))
            libraries.push_back(std::move(path));
    }
    return libraries;
}

// The search touches the disk: it runs outside the lock, and the finished
// sets are swapped in under it, so a mix never waits on it.
bool Search(const std::string& folder, PcMusicSets& s) {
    Zp2ReadTunes(ReadText("pcmusic.txt"), s.table);
    if (!folder.empty() && Accept(s, folder)) return true;
    if (const char* home = std::getenv("HOME")) {
        for (const std::string& library : SteamLibraries(home))
            if (Accept(s, fs::path(library) / "steamapps/common/Zephrane 2")) return true;
    }
    return false;
}

}  // namespace

std::mutex& Zp2PcMusicLock() { return sLock; }
PcMusicSets& Zp2PcMusicSetsLocked() { return sSets; }

// The result replaces the old sets even when nothing was found, and the directory is then empty.
// The tune table starts again from the defaults on each search. The draws are forgotten under the
// same lock as the swap, so the next bag is filled from the new sets.
std::string Zp2PcMusicFind(const std::string& folder) {
    PcMusicSets found;
    const bool accepted = Search(folder, found);
    std::lock_guard lock(sLock);
    sSets = std::move(found);
    if (accepted) Zp2PcMusicForgetDraws();
    return sSets.dir;
}

int Zp2PcMusicTracks() {
    std::lock_guard lock(sLock);
    return sSets.found[0];
}

// Mode 1 follows the tune table, so its count is the files found, or 0 below the needed 12. Mode 0
// also gives 0, though it does have songs to draw.
int Zp2PcMusicCount(int mode) {
    std::lock_guard lock(sLock);
    if (mode == 1) return sSets.found[0] >= kPcNeeded ? sSets.found[0] : 0;
    return mode >= 2 ? int(ModeTracksLocked(mode).size()) : 0;
}

std::string Zp2PcMusicDir() {
    std::lock_guard lock(sLock);
    return sSets.dir;
}

// Modes 1 to 4 draw from set mode - 1 and mode 5 from all four sets. In mode 3, track 7 of set 2
// becomes code 207.
std::vector<int> ModeTracksLocked(int mode) {
    std::vector<int> codes;
    if (mode == 0) {
        for (int song : kN64Race) codes.push_back(400 + song);
        return codes;
    }
    if (mode < 1 || mode > 5) return codes;
    const int first = mode == 5 ? 0 : mode - 1, last = mode == 5 ? kPcSets - 1 : mode - 1;
    for (int set = first; set <= last; ++set)
        for (int track : kRace[set])
            if (!sSets.files[size_t(set)][size_t(track)].empty()) codes.push_back(set * 100 + track);
    return codes;
}

std::vector<int> ModeTracks(int mode) {
    std::lock_guard lock(sLock);
    return ModeTracksLocked(mode);
}

// The tracks' names are not known yet: every text shows the track number.
std::string Zp2PcMusicTrackName(int) { return {}; }
