// The computer driver's look-ahead along the route, apart from the game's
// memory so a fuzz target can walk random sections with it.
#pragma once

#include "game/core/types.h"
#include "game/race/race.h"
#include "game/track/track.h"

namespace driver {

// What the walk reads: sections by index (null outside the array), the
// natural next section (-1 at a dead end), whether a fork's branch is taken,
// and the route frame's point and side vector at a section.
struct WalkRoute {
    const void* context;
    s32 count;  // sections in the array
    const TrackSection* (*at)(s32 i, const void* context);
    s32 (*next)(s32 i, const void* context);
    bool (*takeBranch)(s32 natural, s32 branch, const void* context);
    void (*frame)(s32 previous, s32 at, s32 next, Vec3& point, Vec3& side, const void* context);
};

struct Ahead {
    Vec3 target;  // the summed side vectors
    f32 walked = 0.0f;
    s32 sections = 0;  // frames added
};

// From `start` (two past the racer's section, `previous` the one before it)
// until `length` is walked; a dead end, a section outside the array, or as
// many sections as the array holds end it early with what was summed.
Ahead WalkAhead(const WalkRoute& route, s32 previous, s32 start, Vec3 origin, Vec3 side, f32 length);

}  // namespace driver
