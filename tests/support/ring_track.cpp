/*
 * Lays out a closed loop of track sections, with an optional forked way beside it, in one fixed
 * area of test memory and points the race's globals at it. BuildRing() takes each centre at equal
 * arc lengths round the rounded rectangle, then links the entries. The Ring queries read the
 * stored, rounded centres back, except PointAt(), which works from the exact curve. Each build
 * overwrites the one before, so an older Ring's section queries read the newest route.
 */
#include "tests/support/ring_track.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "tests/support/game_core.h"
#include "tests/support/rounded_rectangle.h"
#include "tests/support/track_course.h"
#include "zp2_data.h"

namespace racekit {

namespace {

constexpr uint32_t kRingArea = zp2test::kKitArea + 0x4000;
constexpr uint32_t kRingEnd = zp2test::kKitArea + 0x10000;
constexpr float kPi = 3.14159265358979f;

bool Has(const std::vector<int>& list, int i) { return std::find(list.begin(), list.end(), i) != list.end(); }

void Walk(float radius, float straight, float s, Vec3& point, Vec3& forward) {
    const zp2test::RoundedRectanglePoint r = zp2test::RoundedRectangleAt(radius, straight, s);
    point = {r.x, 0.0f, r.z};
    forward = {r.fx, 0.0f, r.fz};
}

Vec3 Unit(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0, 0, 0};
}

}  // namespace

// The block node sits in the ring area's free bytes between the data record and the sections.
void RegisterSectionCount(int32_t entries) {
    // Reads D_8017CCB8, so the route's header must be set there before the call.
    zp2test::RegisterCourse(zp2test::KitWord(kRingArea + 0x278), D_8017CCB8, uint32_t(entries));
}

TrackSection& Ring::At(int ring) const { return GamePtr<TrackSection>(sections)[Index(ring)]; }

// Wraps both ways: with 12 sections, -1 gives section 11 and 12 gives section 0.
Vec3 Ring::Centre(int ring) const {
    const TrackSection& s = At(((ring % count) + count) % count);
    return {float(s.position[0]), float(s.position[1]), float(s.position[2])};
}

Vec3 Ring::Forward(int ring) const {
    const Vec3 a = Centre(ring), b = Centre(ring + 1);
    return Unit({b.x - a.x, 0.0f, b.z - a.z});
}

// A quarter turn of forward: (0, 0, 1) on the +x side gives (-1, 0, 0), toward the origin.
Vec3 Ring::Side(int ring) const {
    const Vec3 f = Forward(ring);
    return {-f.z, 0.0f, f.x};
}

Vec3 Ring::OnRoad(int ring, float f, float lateral) const {
    const Vec3 a = Centre(ring), b = Centre(ring + 1), side = Side(ring);
    return {a.x + (b.x - a.x) * f + side.x * lateral, y, a.z + (b.z - a.z) * f + side.z * lateral};
}

// Follows the curve and its tangent, so in a corner it lies slightly outside OnRoad()'s chord.
Vec3 Ring::PointAt(float t, float lateral) const {
    Vec3 p, f;
    const float perimeter = 4.0f * (straight + radius * kPi * 0.5f);
    Walk(radius, straight, t * perimeter, p, f);
    return {p.x - f.z * lateral, y, p.z + f.x * lateral};
}

Ring BuildRing(const RingOptions& o) {
    assert(o.sections >= 3);
    Ring ring;
    ring.count = o.sections;
    ring.radius = o.radius;
    ring.straight = o.straight;
    ring.y = o.y;
    ring.header = zp2test::KitWord(kRingArea);
    ring.data = zp2test::KitWord(kRingArea + 0x100);
    ring.sections = zp2test::KitWord(kRingArea + 0x300);
    const bool fork = o.forkFrom >= 1 && o.forkTo > o.forkFrom + 1 && o.forkTo < o.sections;
    ring.forkCount = fork ? o.forkTo - o.forkFrom - 1 : 0;
    // With 12 sections and a fork from 2 to 5: 12 + 2 + (2 + 3) = 19 entries, the jumps at 14 and
    // 17 round fork sections 15 and 16.
    const int entries = o.sections + 2 + (fork ? ring.forkCount + 3 : 0);
    const uint32_t choicesAt = kRingArea + 0x300 + uint32_t(entries) * sizeof(TrackSection);
    assert(choicesAt + 32 <= kRingEnd);
    ring.choices = zp2test::KitWord(choicesAt);

    // Clears an earlier ring, leaving the terminators' flags zero. It also wipes the course node,
    // so registration has to come later.
    std::memset(GamePtr<u8>(ring.header), 0, choicesAt + 32 - kRingArea);
    GamePtr<TrackBlockHeader>(ring.header)->data = ring.data;
    GamePtr<TrackBlockData>(ring.data)->sections = ring.sections;
    GamePtr<TrackBlockData>(ring.data)->branchChoices = ring.choices;

    // Layouts 3 to 5 reuse the bits of 0 to 2: layout 4 gives 2.
    const int layoutBit = 1 << (o.layout % 3);
    D_80091FD0 = layoutBit;
    D_80182EA8.setup.layout = o.layout;
    D_8017CCB8 = ring.header;

    TrackSection* s = GamePtr<TrackSection>(ring.sections);
    s[0].link = 0x8000;
    s[o.sections + 1].link = 0x8000;
    const float perimeter = 4.0f * (o.straight + o.radius * kPi * 0.5f);
    for (int i = 0; i < o.sections; ++i) {
        TrackSection& t = s[Ring::Index(i)];
        Vec3 p, f;
        Walk(o.radius, o.straight, perimeter * float(i) / float(o.sections), p, f);
        t.position[0] = s32(std::lround(p.x));
        t.position[1] = s32(std::lround(o.y));
        t.position[2] = s32(std::lround(p.z));
        t.down[1] = -4096;
        t.lapDistance = u16((65536LL * i) / o.sections);
        t.layoutLapDistance[o.layout % 3] = t.lapDistance;
        // Flag bits 2 to 4 hold the layouts: leaving out layout 0 turns 0x1C into 0x18.
        const int layouts = Has(o.offLayout, i) ? (0x1C & ~(layoutBit << 2)) : 0x1C;
        const int zone = i < int(o.zones.size()) ? o.zones[size_t(i)] & 31 : 0;
        t.flags = s16(layouts | (Has(o.respawn, i) ? 0x2 : 0) | (zone << 11));
        t.link = u16(Ring::Index(i));
        t.extentNeg = o.extentNeg;
        t.extentPos = o.extentPos;
        t.clearance = o.ceiling;
    }
    // Closing the loop: the last section continues past the terminator before
    // the first, and the first steps back past the one after the last.
    if (!o.deadEnd) {
        // Neighbours count from link, normally the entry's own index. With 12 sections, link 0 on
        // entry 12 leads on to entry 1, and link 13 on entry 1 leads back to 12.
        s[Ring::Index(o.sections - 1)].link = 0;
        s[Ring::Index(0)].link = u16(o.sections + 1);
    }
    if (fork) {
        // Both ways name their branch-choice record (+20): the ring's 0, the fork's 1.
        for (int w = 0; w < 2; ++w) {
            const int32_t* c = w == 0 ? o.choiceRing : o.choiceFork;
            // The third word stays 0, so {1, 1, 50} is stored as 1, 1, 0, 50.
            const int32_t record[4] = {c[0], c[1], 0, c[2]};
            std::memcpy(GamePtr<u8>(ring.choices + 16u * uint32_t(w)), record, sizeof record);
        }
        const u16 ringChoice = 0, forkChoice = 1;
        s[Ring::Index(o.forkFrom + 1)].choice = ringChoice;
        const int back = o.sections + 2, first = ring.ForkIndex(0), last = ring.ForkIndex(ring.forkCount - 1);
        s[back] = s[Ring::Index(o.forkFrom)];
        s[back].link = u16(0x8000 | Ring::Index(o.forkFrom));
        for (int j = 0; j < ring.forkCount; ++j) {
            const int from = o.forkFrom + 1 + j;
            TrackSection& t = s[ring.ForkIndex(j)];
            // The copy brings flags, extents and lap distance from the ring section alongside;
            // only place, link and choice then change.
            t = s[Ring::Index(from)];
            const Vec3 side = ring.Side(from), mid = ring.Side(from - 1);
            // Across the corner: the mean of the two sides meeting here.
            const float sx = side.x + mid.x, sz = side.z + mid.z, l = std::sqrt(sx * sx + sz * sz);
            t.position[0] += s32(std::lround(o.forkOffset * sx / l));
            t.position[2] += s32(std::lround(o.forkOffset * sz / l));
            t.link = u16(ring.ForkIndex(j));
            t.choice = 0;
        }
        s[first].choice = forkChoice;
        s[last + 1] = s[Ring::Index(o.forkTo)];
        s[last + 1].link = u16(0x8000 | Ring::Index(o.forkTo));
        s[last + 2].link = 0x8000;
        // The ring's way stays the next array entry; link adds the fork's first section as the
        // other.
        s[Ring::Index(o.forkFrom)].link = u16(first);
    }
    RegisterSectionCount(entries);
    return ring;
}

}  // namespace racekit
