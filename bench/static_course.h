// A benchmark's static course: its block data linked as the one block of the
// course and as the static course the route and lighting read.
#pragma once

#include "game/core/address.h"
#include "game/track/track.h"
#include "zp2_data.h"

inline void LinkStaticCourse(TrackBlockData& data, TrackBlockHeader& header, TrackBlock& node) {
    header = {};
    header.data = GameWord(&data);
    node = {};
    node.header = GameWord(&header);
    D_80174BF8 = GameWord(&node);
    D_8017CCB8 = GameWord(&header);
}
