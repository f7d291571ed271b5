// The chase camera's walks along the route: the look-ahead and the ceiling.
// They read sections only through the route they are given, so a walk that
// would leave the array ends where it is.
#include <algorithm>

#include "game/race/camera.h"

namespace camera {

namespace {

constexpr s32 kLookAheadSections = 24;

// Layout bits 2-4 of a section's flags; its zone, bits 11-15.
s32 Layouts(const TrackSection& s) { return (s.flags >> 2) & 7; }
s32 ZoneOf(const TrackSection& s) { return (u16(s.flags) >> 11) & 31; }

}  // namespace

LookAhead WalkAhead(const Route& route, s32 start, s32 layoutBit) {
    LookAhead out;
    s32 at = start;
    for (s32 i = 0; i < kLookAheadSections; ++i) {
        const TrackSection* s = route(at);
        if (s == nullptr) break;
        const s32 next = s->link;
        if (next != at) {
            const TrackSection* n = route(next);
            if (n == nullptr || (Layouts(*s) & Layouts(*n) & layoutBit) != 0) break;
        }
        if (layoutBit == 1 && u16(s->flags) < 4) {
            at = next;
        } else {
            at += 1;
            const TrackSection* step = route(at);
            if (step == nullptr) break;
            if ((step->link & 0x8000) != 0) {
                at = step->link & 0x7FFF;
                if (at == 0) break;
            }
        }
        const TrackSection* here = route(at);
        if (here == nullptr) break;
        for (int k = 0; k < 3; ++k) out.sum[k] += here->position[k];
        out.count += 1;
    }
    return out;
}

void WalkCeiling(const Route& route, s32 start, s32 count, s32 step, u8 (&visited)[32], s32& minimum) {
    const TrackSection* first = route(start);
    if (first == nullptr) return;
    if (const TrackSection* named = route(first->link)) visited[ZoneOf(*named)] = 1;
    s32 at = start;
    while (count > 0) {
        const TrackSection* s = route(at);
        if (s == nullptr) return;
        if (s->link != at) {
            const TrackSection* target = route(s->link);
            // The branch's own zone is marked as it is entered, so each zone is
            // walked into once: a route whose branches lead back into zones
            // not yet marked would otherwise branch without end.
            if (target != nullptr && visited[ZoneOf(*target)] == 0) {
                visited[ZoneOf(*target)] = 1;
                WalkCeiling(route, s->link, count, step, visited, minimum);
            }
        }
        minimum = std::min<s32>(minimum, s->clearance);
        at += step;
        const TrackSection* next = route(at);
        if (next == nullptr || next->link == 0x8000) return;
        if ((next->link & 0x8000) != 0) at = next->link & 0x7FFF;
        count -= 1;
    }
}

}  // namespace camera
