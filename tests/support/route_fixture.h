// A route of the test's own in game memory, registered as the static course:
// a header, its data record, a section array and the validated count.
#pragma once

#include <cstring>

#include "game/core/address.h"
#include "game/track/track.h"
#include "tests/support/game_core.h"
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

}  // namespace zp2test
