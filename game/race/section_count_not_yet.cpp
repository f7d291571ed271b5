// The route's section count before the load check keeps one: what a test
// kit set, else none.
#include "game/track/track.h"

namespace {
s32 sCount = 0;
}

s32 TrackSectionCount() { return sCount; }
void TrackSectionCountSet(s32 count) { sCount = count; }
