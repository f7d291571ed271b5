// The synthetic ROM the game boots to its front end on: shaped for the front
// end, with a resource archive (208 small files, the time-trial ghosts among
// them) and a one-entry tree file at the ROM offsets the boot reads.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/resource_files.h"
#include "tests/support/synthetic_rom.h"

namespace zp2test {

// The archive file of each track's first ghost; layouts 0 to 2 follow it.
constexpr int32_t kBootGhostBase[12] = {172, 175, 190, 193, 196, 199, 178, 181, 184, 187, 202, 205};
// The best time a track and layout's ghost file holds.
inline int32_t BootGhostTime(int32_t track, int32_t layout) { return 2000 + 100 * track + 10 * layout; }

constexpr uint32_t kBootArchiveRom = 0x00A00000, kBootTreeRom = 0x00B00000;

// The boot's archive files: 208 small ones, the ghosts among them.
std::vector<ArchiveFile> BootArchive();
// The archive and the tree file at the ROM offsets the boot reads.
void PutArchiveAndTree(SyntheticRom& rom, const std::vector<ArchiveFile>& files, const std::vector<TreeRangeShape>& tree);

// The filler of the code regions comes from seed.
SyntheticRom BootRom(uint32_t seed = 1);

// What a race loads on top of the boot's ROM: the common pack, the demo
// track's (track 3) pack, the race data module (its root record's first word
// raceDataWord) and pickup lists that start empty.
constexpr uint32_t kCommonPackRom = 0x00B20000, kTrackPackRom = 0x00B28000, kModuleRom = 0x00B30000;
void ShapeForARace(SyntheticRom& rom, uint32_t raceDataWord);

}  // namespace zp2test
