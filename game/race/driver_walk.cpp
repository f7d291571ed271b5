// The computer driver's look-ahead walk.
#include "game/race/driver_walk.h"

#include <cmath>

namespace driver {

namespace {

// A link word of 0 or above names a second way on.
bool Branches(const TrackSection& s, s32 at, s32 natural) {
    // Narrowed to signed 16 bits, so a word such as 0xFFFF reads as -1 and means no branch. A link
    // back to the section itself or to its natural successor offers no choice and is refused too.
    const s32 link = s16(s.link);
    return link >= 0 && link != at && link != natural;
}

}  // namespace

Ahead WalkAhead(const WalkRoute& route, s32 previous, s32 start, Vec3 origin, Vec3 side, f32 length) {
    Ahead out;
    out.target = side;
    out.walked = 10.0f;
    s32 at = start;
    for (s32 step = 0; step < route.count && out.walked < length; ++step) {
        const TrackSection* s = route.at(at, route.context);
        if (s == nullptr) break;
        s32 next = route.next(at, route.context);
        if (next >= 0 && Branches(*s, at, next) && route.at(s16(s->link), route.context) != nullptr &&
            route.takeBranch(next, s16(s->link), route.context))
            next = s16(s->link);
        if (next < 0 || route.at(next, route.context) == nullptr) break;
        Vec3 point{}, axis{};
        route.frame(previous, at, next, point, axis, route.context);
        const f32 w = out.walked / length;
        out.target = {out.target.x + axis.x * w, out.target.y + axis.y * w, out.target.z + axis.z * w};
        // Distance is measured from the fixed origin, not from the previous point, so points 100
        // and 200 away take walked from 10 to 110 and then to 310. The weight above is taken
        // first, so the first frame counts 10 / length.
        const Vec3 d{point.x - origin.x, point.y - origin.y, point.z - origin.z};
        out.walked += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        out.sections += 1;
        previous = at;
        at = next;
    }
    return out;
}

}  // namespace driver
