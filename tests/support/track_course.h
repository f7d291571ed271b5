// A route a test wrote itself, made the static course as the track load
// leaves it: the first block node names its header, and the block's limits
// are registered with its count of section entries, which is what
// TrackSectionCount and every query bounded by it read.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "zp2_data.h"

namespace zp2test {

// node: 136 bytes of test memory for the block node.
inline void RegisterCourse(u32 node, u32 header, u32 sectionEntries) {
    std::memset(GamePtr<TrackBlock>(node), 0, sizeof(TrackBlock));
    GamePtr<TrackBlock>(node)->header = header;
    D_80174BF8 = node;
    TrackLimits limits;
    limits.data = GamePtr<TrackBlockHeader>(header)->data;
    limits.sections = sectionEntries;
    TrackRegisterLimits(limits);
}

}  // namespace zp2test
