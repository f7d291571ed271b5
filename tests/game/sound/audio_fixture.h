// The audio driver's tests: the synthetic ROM shaped for audio, installed and
// filled as start-up does, with the conversion rules built; seams for the
// output rate, the queued samples, the music player's state and the command
// writer's end (see audio_fixture.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/address.h"
#include "tests/support/synthetic_rom.h"

namespace audiotest {

// Answers of the wrapped calls: a negative one passes the call on.
extern int32_t gRate;           // func_800866E8
extern int64_t gQueuedSamples;  // zp2_io_read32 of the audio length, in samples
extern int32_t gPlayerState;    // func_8007E5D8
extern int32_t gListBytes;      // the command writer's end, bytes after the list's start

// The synthetic ROM with its audio; rows replaces the music table (each row
// {offset from the table, size}) when given, with count written as told.
struct MusicRow {
    uint32_t offset, size;
};
// Where the replaced table lies, and the kit's song as its rows reach it.
constexpr uint32_t kTableRom = 0x00B48000;
constexpr uint32_t kSongOffset = zp2test::kSyntheticMusicTableRom + 0x100 - kTableRom;  // wraps, as the game's sum does
constexpr uint32_t kSongSize = 99;
zp2test::SyntheticRom AudioRom(const std::vector<MusicRow>& rows = {}, int64_t count = -1);

// Installs rom, fills the game's data and builds the conversion rules.
void Install(const zp2test::SyntheticRom& rom);

// The sample-DMA cache as its records lie, by address word.
struct Piece {
    uint32_t next, prev, rom, lastUsed, data;
};
inline Piece& PieceAt(uint32_t word) { return *GamePtr<Piece>(word); }
uint32_t FirstUsed();
uint32_t FirstFree();
std::vector<uint32_t> UsedRoms();  // the used list's ROM starts, in list order

}  // namespace audiotest
