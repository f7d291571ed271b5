// A benchmark's static course: its block data linked as the one block of the
// course and as the static course the route and lighting read.
#pragma once

#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "port/assets/track_records.h"
#include "zp2_data.h"

inline void LinkStaticCourse(TrackBlockData& data, TrackBlockHeader& header, TrackBlock& node) {
    header = {};
    header.data = GameWord(&data);
    node = {};
    node.header = GameWord(&header);
    D_80174BF8 = GameWord(&node);
    D_8017CCB8 = GameWord(&header);
}

// A flat ring of n sections round a circle of the given radius in entries
// (n + 2 of them, below 4 GB): ring section i is entry i + 1, entries 0 and
// n + 1 terminators, the ends joined through them as the track data joins a
// loop. Linked as the static course on layout 0, with its limits and as
// converted route data, as the track load leaves it.
inline void LinkStaticRing(TrackSection* entries, int n, double radius, TrackBlockData& data,
                           TrackBlockHeader& header, TrackBlock& node) {
    constexpr double kPi = 3.14159265358979323846;
    const size_t bytes = sizeof(TrackSection) * size_t(n + 2);
    std::memset(static_cast<void*>(entries), 0, bytes);
    entries[0].link = entries[n + 1].link = 0x8000;
    for (int i = 0; i < n; ++i) {
        TrackSection& s = entries[i + 1];
        const double a = 2.0 * kPi * i / n;
        s.position[0] = s32(std::lround(radius * std::cos(a)));
        s.position[2] = s32(std::lround(radius * std::sin(a)));
        s.down[1] = -4096;
        s.lapDistance = u16(65536LL * i / n);
        s.flags = 0x1C;
        s.link = u16(i + 1);
        s.extentNeg = s.extentPos = 16;
    }
    entries[n].link = 0;
    entries[1].link = u16(n + 1);
    data = {};
    data.sections = GameWord(entries);
    LinkStaticCourse(data, header, node);
    D_80091FD0 = 1;
    TrackLimits limits;
    limits.data = GameWord(&data);
    limits.sections = u32(n + 2);
    TrackRegisterLimits(limits);
    Zp2AddTrackRecord({reinterpret_cast<uint8_t*>(entries), u32(bytes), {{0, u32(bytes), 56}}, {{0, u32(bytes)}}});
}
