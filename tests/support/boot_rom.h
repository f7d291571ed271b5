// The synthetic ROM the game boots to its front end on: shaped for the front
// end, with a resource archive (208 small files, the time-trial ghosts among
// them) and a one-entry tree file at the ROM offsets the boot reads.
#pragma once

#include <cstdint>

#include "tests/support/synthetic_rom.h"

namespace zp2test {

// The archive file of each track's first ghost; layouts 0 to 2 follow it.
constexpr int32_t kBootGhostBase[12] = {172, 175, 190, 193, 196, 199, 178, 181, 184, 187, 202, 205};
// The best time a track and layout's ghost file holds.
inline int32_t BootGhostTime(int32_t track, int32_t layout) { return 2000 + 100 * track + 10 * layout; }

SyntheticRom BootRom();

}  // namespace zp2test
