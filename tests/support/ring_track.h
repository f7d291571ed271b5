// A ring route in test memory for fixed-layout race tests: n sections round a
// circle or a rounded rectangle on a flat road, with the track header and the
// section count the race code reads.
//
// Array layout (what the route's link rules need for a closed loop): entry 0
// and entry n + 1 are run terminators off every layout; ring section i is
// array entry i + 1. Ring section 0 is the start line. A fork's second way
// follows: a jump back to where it leaves, its sections, a jump to where it
// rejoins, a terminator.
#pragma once

#include <cstdint>
#include <vector>

#include "game/race/race.h"
#include "game/track/track.h"

namespace racekit {

struct RingOptions {
    int sections = 32;
    float radius = 4096.0f;   // of the circle, or of the rectangle's corners
    float straight = 0.0f;    // length of each of the four straights; 0 a circle
    float y = 0.0f;           // the road's height
    int layout = 0;           // 0 to 5; D_80091FD0 is set from it
    uint8_t extentNeg = 16;   // x 16: road toward the outside
    uint8_t extentPos = 16;   // x 16: road toward the inside
    int16_t ceiling = 500;
    bool deadEnd = false;              // the last section leads nowhere
    std::vector<int> offLayout;        // ring sections on other layouts only
    std::vector<int> respawn;          // ring sections flagged as respawn points
    std::vector<uint8_t> zones;        // zone per ring section; missing ones 0
    // A second way from ring section forkFrom (1 or later) to forkTo (later,
    // not past the line), beside the sections between them at forkOffset along their side.
    int forkFrom = -1, forkTo = -1;
    float forkOffset = 800.0f;
    // Branch-choice records {a, b, c} of the ring's way and of the fork's.
    int32_t choiceRing[3] = {1, 1, 50}, choiceFork[3] = {1, 1, 50};
};

struct Ring {
    uint32_t header = 0;    // what D_8017CCB8 holds
    uint32_t data = 0;      // TrackBlockData
    uint32_t sections = 0;  // the array
    uint32_t choices = 0;   // branch-choice records, 16 bytes each
    int count = 0;          // ring sections
    int forkCount = 0;      // sections of the fork's way
    float radius = 0, straight = 0, y = 0;

    static int Index(int ring) { return ring + 1; }  // array entry of a ring section
    int ForkIndex(int j) const { return count + 3 + j; }  // of the fork's section j
    TrackSection& At(int ring) const;
    // Centre of ring section i's road, and its unit forward and side vectors
    // (side points inward, the way positive lateral offsets go).
    Vec3 Centre(int ring) const;
    Vec3 Forward(int ring) const;
    Vec3 Side(int ring) const;
    // The point at fraction f of the straight road from section i's centre
    // to the next, moved by lateral along section i's side vector.
    Vec3 OnRoad(int ring, float f, float lateral = 0.0f) const;
    // A point at fraction t (0 to 1) of the way round the centre line, moved
    // by lateral along the side vector.
    Vec3 PointAt(float t, float lateral = 0.0f) const;
};

// Builds the ring in the kit's part of test memory, points D_8017CCB8 at it,
// sets the layout words and makes the section count answer n + 2.
Ring BuildRing(const RingOptions& options = {});

// The one place the kit tells the race how many section entries the route has.
void RegisterSectionCount(int32_t entries);

}  // namespace racekit
