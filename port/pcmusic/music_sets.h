// The soundtrack sets and tune table the PC music plays from, shared by the
// discovery and the player. Everything here is guarded by the PC music lock.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "port/pcmusic/music_text.h"

constexpr int kPcSets = 4;     // PC, ZP1, ZP3, ZPRA; set 4 is the game's own songs
constexpr int kPcSlots = 32;   // track numbers 1..31
constexpr const char* kPcSetNames[5] = {"PC", "ZP1", "ZP3", "ZPRA", "N64"};

struct PcMusicSets {
    std::array<std::array<std::string, kPcSlots>, kPcSets> files;  // full paths, empty where none
    std::array<int, kPcSets> found{};
    std::string dir;  // where set 0 was found: the PC version's folder in use
    PcTuneTable table = Zp2DefaultTunes();
};

// Taken by the game's main thread (hooks, mixing) and the host main thread
// (options window, music keys, start-up).
std::mutex& Zp2PcMusicLock();
// The sets in force; only with the lock held.
PcMusicSets& Zp2PcMusicSetsLocked();
// The track codes (set x 100 + track, N64 songs 400 + song) a music mode draws from.
std::vector<int> ModeTracks(int mode);
std::vector<int> ModeTracksLocked(int mode);
// A track's display name, empty when it has none (the text then shows its number).
std::string Zp2PcMusicTrackName(int code);
// Empties the modes' shuffle bags and the track history; the player's, called
// with the lock held when a new installation is taken.
void Zp2PcMusicForgetDraws();
