// Routes in game memory, registered as the static course with their
// validated section count.
//
// RouteFixture(): the route tests of every series share, on the race kit's
// ring builder (link tests/support/ring_track.cpp or zp2_race_kit): a ring of
// 12 sections on a flat circle of radius 4096, ring section i at array entry
// i + 1 and the start line at entry 1 (lap distance 0); a fork way of two
// sections beside ring sections 3 and 4, 800 inward, leaving from ring
// section 2 and rejoining at ring section 5 through its jump entries; and ring
// sections 8 and 9 a run off layout 0 (on layouts 1 and 2), which layout 0
// drives past from ring section 7 to ring section 10. The fork's way is zone 1,
// the rest zone 0. The table is also registered as converted route data, so
// that the real zp2_stray_view answers each record itself.
//
// RouteTable(), SetSection(), SquareLoop(): small tables written entry by
// entry, for what the ring cannot show.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/track/track.h"
#include "port/assets/track_records.h"
#include "tests/support/game_core.h"
#include "tests/support/ring_track.h"
#include "tests/support/track_course.h"
#include "zp2_data.h"

namespace zp2test {

constexpr u32 kRouteHeader = 0x20000, kRouteData = 0x20100, kRouteNode = 0x20300, kRouteSections = 0x21000;

// count entries, zeroed; layout 0 is the race's layout.
inline TrackSection* RouteTable(s32 count) {
    D_80091FD0 = 1;
    std::memset(GamePtr<void>(TestWord(kRouteHeader)), 0, sizeof(TrackBlockHeader));
    std::memset(GamePtr<void>(TestWord(kRouteData)), 0, sizeof(TrackBlockData));
    std::memset(GamePtr<void>(TestWord(kRouteSections)), 0, sizeof(TrackSection) * u32(count));
    GamePtr<TrackBlockHeader>(TestWord(kRouteHeader))->data = TestWord(kRouteData);
    GamePtr<TrackBlockData>(TestWord(kRouteData))->sections = TestWord(kRouteSections);
    D_8017CCB8 = TestWord(kRouteHeader);
    RegisterCourse(TestWord(kRouteNode), TestWord(kRouteHeader), u32(count));
    return GamePtr<TrackSection>(TestWord(kRouteSections));
}

inline u32 RouteWord() { return TestWord(kRouteSections); }

inline void SetSection(TrackSection& s, s32 x, s32 y, s32 z, s16 flags, u16 link) {
    s.position[0] = x;
    s.position[1] = y;
    s.position[2] = z;
    s.down[0] = 0;
    s.down[1] = -4096;
    s.down[2] = 0;
    s.flags = flags;
    s.link = link;
}

// Entry 0 and entry n + 1 terminators; sections 1..n a closed loop round a
// square of side `side` (n a multiple of 4), the start line at section 1.
inline TrackSection* SquareLoop(s32 n, s32 side) {
    TrackSection* s = RouteTable(n + 2);
    SetSection(s[0], 0, 0, 0, 0, 0x8000);
    SetSection(s[n + 1], 0, 0, 0, 0, 0x8000);
    const s32 perSide = n / 4;
    const s32 step = side / perSide;
    for (s32 i = 0; i < n; ++i) {
        const s32 leg = i / perSide, j = i % perSide;
        s32 x = 0, z = 0;
        if (leg == 0) x = 0, z = j * step;
        if (leg == 1) x = -j * step, z = side;
        if (leg == 2) x = -side, z = side - j * step;
        if (leg == 3) x = -side + j * step, z = 0;
        SetSection(s[i + 1], x, 0, z, 0x4, u16(i + 1));
        s[i + 1].lapDistance = u16(i * 65536 / n);
        s[i + 1].extentNeg = s[i + 1].extentPos = 16;
    }
    // The run's ends join round the loop through the terminators.
    s[1].link = u16(n + 1);
    s[n].link = 0;
    return s;
}

struct Route {
    racekit::Ring ring;
    // Array entries.
    s32 forkBack = 0;   // jump entry back to ring section 2, before the fork's way
    s32 forkFirst = 0;  // the fork's sections, beside ring sections 3 and 4
    s32 forkLast = 0;
    s32 forkJump = 0;  // jump entry to ring section 5, after the fork's way
    s32 forkEnd = 0;   // terminator after it
    s32 entries = 0;   // the validated count

    static constexpr int kForkFrom = 2, kForkTo = 5, kOffFirst = 8, kOffLast = 9;
    static s32 Ring(int ringSection) { return racekit::Ring::Index(ringSection); }
    TrackSection& Entry(s32 i) const { return GamePtr<TrackSection>(ring.sections)[i]; }
    Vec3 Centre(s32 entry) const {
        const TrackSection& s = Entry(entry);
        return {f32(s.position[0]), f32(s.position[1]), f32(s.position[2])};
    }
    // The point at fraction f from entry a's centre toward entry b's.
    Vec3 Between(s32 a, s32 b, f32 f) const {
        const Vec3 p = Centre(a), q = Centre(b);
        return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f};
    }
};

// layout 0, 1 or 2 is the race's.
inline Route RouteFixture(int layout = 0) {
    racekit::RingOptions o;
    o.sections = 12;
    o.layout = layout;
    o.forkFrom = Route::kForkFrom;
    o.forkTo = Route::kForkTo;
    Route r;
    r.ring = racekit::BuildRing(o);
    r.forkBack = o.sections + 2;
    r.forkFirst = r.ring.ForkIndex(0);
    r.forkLast = r.ring.ForkIndex(r.ring.forkCount - 1);
    r.forkJump = r.forkLast + 1;
    r.forkEnd = r.forkLast + 2;
    r.entries = r.forkEnd + 1;
    for (s32 i = r.forkFirst; i <= r.forkLast; ++i) r.Entry(i).flags = s16((r.Entry(i).flags & 0x7FF) | (1 << 11));
    // Layout 0 skips the run: its first names the section after it, its
    // last the one before.
    for (int i = Route::kOffFirst; i <= Route::kOffLast; ++i) {
        TrackSection& s = r.Entry(Route::Ring(i));
        s.flags = s16((s.flags & ~0x1C) | 0x18);
    }
    r.Entry(Route::Ring(Route::kOffFirst)).link = u16(Route::Ring(Route::kOffLast + 1));
    r.Entry(Route::Ring(Route::kOffLast)).link = u16(Route::Ring(Route::kOffFirst - 1));
    const u32 bytes = u32(r.entries) * sizeof(TrackSection);
    Zp2AddTrackRecord({GamePtr<uint8_t>(r.ring.sections), bytes, {{0, bytes, 56}}, {{0, bytes}}});
    return r;
}

}  // namespace zp2test
