// Loading the PC version's effect recordings into raw 16-bit wave tables:
// each matching recording aligned with the sound's N64 sample, levelled, and
// placed in a sample pool.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audiolib/synth.h"

constexpr int kPcSfxSounds = 140;  // sounds of the effect bank's first instrument
constexpr int kAsFound = -1;       // a length taken as the files give it

struct PcSfxMatch {
    int id;            // sound of the effect bank
    const char* file;  // recording in the recordings folder
    int offset = 0;    // samples, <= 0: where the recording starts in the N64 sample
    int recording = kAsFound;  // sample counts the recording and the N64 decode must have
    int n64 = kAsFound;
    int scale = 1000;  // thousandths
};
constexpr int kPcSfxMatchCount = 126;
extern const PcSfxMatch kPcSfxMatches[kPcSfxMatchCount];

// Where the recordings go: a pool of big-endian samples and one raw wave
// table per sound.
struct PcSfxStore {
    uint8_t* pool;
    uint32_t poolBytes;
    WaveTable* tables;  // kPcSfxSounds
    uint32_t used = 0;
    bool ready[kPcSfxSounds] = {};
    int readyCount = 0;
};

// The recordings folder for the PC soundtrack folder in use: a "wavs"
// subfolder of it or of up to four of its ancestors; empty when none.
std::string Zp2PcSfxFolder(const std::string& musicDir);
// Loads the match rows in order for the sounds (kPcSfxSounds record
// addresses, 0 where the bank has none), until the pool is full.
void Zp2PcSfxLoadRows(const std::string& folder, const uint32_t* sounds, PcSfxStore& store,
                      std::span<const PcSfxMatch> rows = kPcSfxMatches);
