// The race test kit itself: the ring's tracker, the collision stand-ins, the
// camera record set-up and racers placed through the real placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

namespace {

using racekit::Ring;
using zp2test::ChildChecks;

// The arguments are the checker, the value found, the value wanted and the tolerance. A tolerance
// of 0.0f asks for an exact match.
#define CHECK_NEAR CHILD_CHECK_NEAR

// Points and trackers live in test memory, where game code may address them.
f32* Point(int slot) { return GamePtr<f32>(zp2test::TestWord(0x100u * uint32_t(slot))); }
// The tracker sits at offset 0x1000, clear of point slots 0 to 4, which start at 0x000 to 0x400.
// The collision hit at 0x2000, the block at 0x3000 and the lights at 0x4000 keep apart in the same
// way. A new slot must stay below 16, as slot 16 would land on the tracker.
PositionTracker& Tracker() { return *GamePtr<PositionTracker>(zp2test::TestWord(0x1000)); }

// A Vec3 here is a local of the test, so its parts are copied into test memory before a game
// function is given the address.
void Put(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// One tracker update. Slot 0 holds the position and slot 1 receives the down vector, which tests
// read afterwards through Point(1). The answer tells of the lap line: 1 when it was crossed
// forwards, -1 backwards and 0 otherwise.
s32 MoveTo(Vec3 at) {
    Put(Point(0), at);
    return func_800F1604(GameWord(&Tracker()), GameWord(Point(0)), GameWord(Point(1)));
}

// Sets the tracker up at a point, then runs one ordinary update there. Values a test reads next
// are thus the product of an update, so they compare fairly with those of later moves. The
// update's answer is dropped.
void StartAt(Vec3 at) {
    Put(Point(0), at);
    func_8004EF78(GameWord(Point(0)), GameWord(&Tracker()), 1);
    MoveTo(at);
}

// Gives neighbouring sections different zone numbers. As 5 and 32 share no factor, no number
// repeats within 32 sections; section 7, for example, gets 35 % 32 = 3. A tracker reading the
// wrong section's zone therefore shows up.
racekit::RingOptions Zoned() {
    racekit::RingOptions o;
    for (int i = 0; i < o.sections; ++i) o.zones.push_back(uint8_t((i * 5) % 32));
    return o;
}

TEST(RaceKitTracker, OneLapRoundEachShapeRaisesTheProgressByOneLap) {
    struct Case {
        const char* name;
        float straight;
    };
    static const Case kCases[] = {{"circle", 0.0f}, {"rounded rectangle", 3000.0f}};
    // The checks inside only count failures and carry on. The count is what the lambda returns,
    // and the test outside judges it through exitCode and prints err.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            racekit::ResetFakes();
            racekit::RingOptions o;
            o.straight = c.straight;
            const Ring ring = racekit::BuildRing(o);
            // That makes 256 steps, eight to a section on the 32-section ring. The half-step
            // offset used with it keeps the samples off the lap line: the line falls between
            // 255.5/256 and 256.5/256, so which side a point is on is never in doubt.
            constexpr int kSteps = 32 * 8;
            StartAt(ring.PointAt(0.5f / kSteps));
            const u32 start = Tracker().lapProgress;
            // The high 16 bits of the progress count laps and the low 16 bits tell how far round
            // the lap the point is.
            CHILD_CHECK_EQ(check, start >> 16, 0);
            u32 last = start;
            int crossings = 0;
            for (int i = 1; i <= kSteps; ++i) {
                const s32 answer = MoveTo(ring.PointAt((0.5f + float(i)) / kSteps));
                // Crossings are counted as well as checked, because a tracker that answered 0 all
                // the way round would pass the check on the value alone.
                if (answer != 0) ++crossings, CHILD_CHECK_EQ(check, answer, 1);
                CHILD_CHECK(check, s32(Tracker().lapProgress) > s32(last));
                last = Tracker().lapProgress;
            }
            CHILD_CHECK_EQ(check, crossings, 1);
            // The last sample, 256.5/256, is the same place as the first, 0.5/256. The low half
            // must therefore match and only the lap count may differ, by exactly one.
            CHILD_CHECK_EQ(check, Tracker().lapProgress, start + 0x10000);
            // Back over the line again.
            for (int i = kSteps - 1; i >= 0; --i) {
                // This retraces the points from 255.5/256 down to the start. The first move
                // already crosses the line backwards, so the lap count falls from 1 to 0 there.
                const s32 answer = MoveTo(ring.PointAt((0.5f + float(i)) / kSteps));
                if (answer != 0) CHILD_CHECK_EQ(check, answer, -1);
                CHILD_CHECK(check, s32(Tracker().lapProgress) < s32(last));
                last = Tracker().lapProgress;
            }
            // An exact match shows that driving back undoes the lap and that no error builds up
            // over the 512 moves.
            CHILD_CHECK_EQ(check, Tracker().lapProgress, start);
            // One step further back, from 0.5/256 to 255.5/256, goes behind the starting line. The
            // lap count then reads 0xFFFF, which is -1 in 16 bits; this is why the comparisons
            // above treat progress as signed.
            MoveTo(ring.PointAt(1.0f - 0.5f / kSteps));
            CHILD_CHECK_EQ(check, Tracker().lapProgress >> 16, 0xFFFF);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitTracker, WordsMatchTheSectionUnderThePoint) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        // A strength other than 1 proves that it is applied. It has to appear as y = -0.75 both in
        // the answer at Point(1) and in the tracker's own down vector.
        racekit::Fakes().downStrength = 0.75f;
        const Ring ring = racekit::BuildRing(Zoned());
        // The tracker starts a quarter of the way into section 0, and the loop below then drives
        // it through the sections in order, so each move is to the same section or the next.
        StartAt(ring.PointAt(0.25f / ring.count));
        for (int i = 0; i < ring.count; ++i) {
            check.Case("section " + std::to_string(i));
            // Left of centre, centre and right of centre. The road reaches 256 to each side, as
            // the extents below confirm, so 120 is well inside it.
            for (float lateral : {-120.0f, 0.0f, 120.0f}) {
                MoveTo(ring.OnRoad(i, 0.5f, lateral));
                const PositionTracker& t = Tracker();
                CHILD_CHECK_EQ(check, t.side, 0);
                CHILD_CHECK_EQ(check, t.section[0], Ring::Index(i));
                // Slot 1 of the tracker stays empty on a ring without a fork, and -1 marks that.
                CHILD_CHECK_EQ(check, t.section[1], -1);
                CHILD_CHECK_EQ(check, t.zone[0], (i * 5) % 32);
                CHECK_NEAR(check, t.lateral[0], lateral, 0.05f);
                if (lateral != 0.0f) CHILD_CHECK(check, (t.lateral[0] > 0) == (lateral > 0));
                // The planes between sections are not parallel: the fraction
                // leans with the offset.
                CHECK_NEAR(check, t.fraction[0], 0.5f, 0.03f);
                // The axis wanted is the normalised sum of the side vectors at the section's two
                // ends, taken in plan. For the last section, i + 1 equals ring.count, so Side has
                // to wrap round to section 0.
                const Vec3 a = ring.Side(i), b = ring.Side(i + 1);
                const float ls = std::sqrt((a.x + b.x) * (a.x + b.x) + (a.z + b.z) * (a.z + b.z));
                const Vec3 side = {(a.x + b.x) / ls, 0.0f, (a.z + b.z) / ls};
                CHECK_NEAR(check, t.sideAxis[0][0], side.x, 0.02f);
                CHECK_NEAR(check, t.sideAxis[0][2], side.z, 0.02f);
                // Forward is the side axis turned by a right angle in plan: (x, z) becomes (z,
                // -x). A side of (1, 0) gives a forward of (0, -1).
                CHECK_NEAR(check, t.forward[0][0], side.z, 0.02f);
                CHECK_NEAR(check, t.forward[0][2], -side.x, 0.02f);
                // The tracker's point lies on the centre line at its own fraction, whatever the
                // lateral offset. The wanted place uses t.fraction[0] rather than 0.5, since the
                // fraction may be off by up to 0.03.
                CHECK_NEAR(check, t.point[0][0], ring.OnRoad(i, t.fraction[0]).x, 0.05f);
                CHECK_NEAR(check, t.point[0][2], ring.OnRoad(i, t.fraction[0]).z, 0.05f);
                CHECK_NEAR(check, t.extentPos, 256.0f, 0.0f);
                CHECK_NEAR(check, t.extentNeg, 256.0f, 0.0f);
                CHECK_NEAR(check, Point(1)[1], -0.75f, 1e-5f);
                CHECK_NEAR(check, t.down[0][1], -0.75f, 1e-5f);
                // The last section rises to 65535, short of the next lap.
                const float da = 2048.0f * float(i), db = i + 1 == ring.count ? 65535.0f : da + 2048.0f;
                CHECK_NEAR(check, t.lapProgress & 0xFFFF, da + (db - da) * t.fraction[0], 1.0f);
                CHILD_CHECK_EQ(check, t.lapProgress >> 16, 0);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Calls the frame function directly on tracker slot 1 with a fraction set by hand and three
// sections in a row. This tests the frame without the search for a section that MoveTo brings with
// it.
TEST(RaceKitTracker, TheRouteFrameFollowsTheTrackersFraction) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        racekit::RingOptions o;
        o.extentPos = 10;
        const Ring ring = racekit::BuildRing(o);
        // Section 6 gets twice the extent of section 5, so that blending between the two can be
        // told from copying either one.
        GamePtr<TrackSection>(ring.sections)[Ring::Index(6)].extentPos = 20;
        for (float f : {0.0f, 0.25f, 0.75f}) {
            check.Case("fraction " + std::to_string(f));
            PositionTracker& t = Tracker();
            t.fraction[1] = f;
            // The starting extents are chosen to show both outcomes. 1000 is wider than the road
            // and must come down to the section's value, while 100 is narrower than the road and
            // must stay as it is.
            t.extentPos = 1000.0f;
            t.extentNeg = 100.0f;
            func_800F1024(GameWord(&t), GameWord(&ring.At(5)), GameWord(&ring.At(6)), GameWord(&ring.At(7)), 1);
            const Vec3 p = ring.OnRoad(5, f);
            CHECK_NEAR(check, t.point[1][0], p.x, 0.01f);
            CHECK_NEAR(check, t.point[1][2], p.z, 0.01f);
            const float fl = std::sqrt(t.forward[1][0] * t.forward[1][0] + t.forward[1][2] * t.forward[1][2]);
            CHECK_NEAR(check, fl, 1.0f, 1e-5f);
            // Not unit: the side vector grows with the section's length.
            const Vec3 side = ring.Side(5);
            // The product with the ring's unit side vector checks two things at once: that the
            // axis points the same way, and that it is more than 100 long.
            CHILD_CHECK(check, t.sideAxis[1][0] * side.x + t.sideAxis[1][2] * side.z > 100.0f);
            // The stored extents go from 10 to 20 across the section and count 16 units each. A
            // fraction of 0.25 gives 12.5 * 16 = 200, and 0.75 gives 17.5 * 16 = 280.
            CHECK_NEAR(check, t.extentPos, (10.0f + 10.0f * f) * 16.0f, 1e-3f);
            CHECK_NEAR(check, t.extentNeg, 100.0f, 0.0f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitTracker, APointOffEverySectionKeepsTheLastOne) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        const Ring ring = racekit::BuildRing();
        // The table is built inside the lambda because two of its points come from the ring.
        // Offsets of 400 to either side lie past the 256 that the road reaches.
        const struct {
            const char* name;
            Vec3 at;
        } kCases[] = {
            {"the ring's middle", {0.0f, 0.0f, 0.0f}},
            {"beyond the outer edge", ring.PointAt(0.3f, -400.0f)},
            {"beyond the inner edge", ring.PointAt(0.3f, 400.0f)},
            {"far away", {100000.0f, 0.0f, -100000.0f}},
        };
        for (const auto& c : kCases) {
            check.Case(c.name);
            // The tracker is placed afresh for each case, so that a case starts from a known
            // section and not from what the one before left.
            StartAt(ring.PointAt(0.3f));
            const PositionTracker before = Tracker();
            CHILD_CHECK_EQ(check, MoveTo(c.at), 0);
            CHILD_CHECK_EQ(check, Tracker().section[0], before.section[0]);
            CHILD_CHECK_EQ(check, Tracker().lapProgress, before.lapProgress);
            // The two checks above name the likely culprits when something moves; this one covers
            // the rest of the tracker, byte for byte.
            CHILD_CHECK(check, std::memcmp(&Tracker(), &before, sizeof before) == 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitTracker, TheRouteFollowsTheLinkRules) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::RingOptions o;
        o.sections = 8;
        o.offLayout = {3};
        o.respawn = {5};
        o.ceiling = 300;
        o.extentNeg = 12;
        o.extentPos = 20;
        o.layout = 5;
        Ring ring = racekit::BuildRing(o);
        check.Case("section fields");
        for (int i = 0; i < 8; ++i) {
            const TrackSection& t = ring.At(i);
            // The ring is centred on the origin, so a section's distance from it is the radius.
            // The tolerance of 1 leaves room for positions held as whole numbers.
            const float radius = std::sqrt(float(t.position[0]) * float(t.position[0]) +
                                           float(t.position[2]) * float(t.position[2]));
            CHECK_NEAR(check, radius, 4096.0f, 1.0f);
            CHILD_CHECK_EQ(check, t.down[0] | t.down[2], 0);
            CHILD_CHECK_EQ(check, t.down[1], -4096);
            // With eight sections a lap of 65536 gives 8192 each, so section 7 starts at 57344.
            // The distance kept for the layout at index 2 has to agree.
            CHILD_CHECK_EQ(check, t.lapDistance, 8192 * i);
            CHILD_CHECK_EQ(check, t.layoutLapDistance[2], 8192 * i);
            CHILD_CHECK_EQ(check, t.extentNeg, 12);
            CHILD_CHECK_EQ(check, t.extentPos, 20);
            CHILD_CHECK_EQ(check, t.clearance, 300);
            // Section 3 was listed in offLayout and lacks bit 0x10 of the three bits in 0x1C. The
            // word checked after the loop is 4 for layout 5, and 4 shifted up by two is that same
            // bit.
            CHILD_CHECK_EQ(check, t.flags & 0x1C, i == 3 ? 0x0C : 0x1C);
        }
        CHILD_CHECK_EQ(check, D_80091FD0, 4);
        check.Case("closed ring");
        const u32 s = ring.sections;
        // The table holds two entries more than the eight sections asked for. That is why section
        // numbers go through Ring::Index before they are used on the table.
        CHILD_CHECK_EQ(check, TrackSectionCount(), 10);
        CHILD_CHECK_EQ(check, func_800F02A4(s, Ring::Index(7)), Ring::Index(0));
        CHILD_CHECK_EQ(check, func_800F02A4(s, Ring::Index(0)), Ring::Index(1));
        // Following the links pays no heed to the layout: section 2 still leads to section 3,
        // although 3 is off the layout. The search by position below does leave it out.
        CHILD_CHECK_EQ(check, func_800F02A4(s, Ring::Index(2)), Ring::Index(3));
        CHILD_CHECK_EQ(check, ring.At(5).flags & 0x2, 0x2);
        // The nearest section on the layout; section 3 is on another one.
        const Vec3 c3 = ring.Centre(3), c4 = ring.Centre(4);
        // Only the refusal of section 3 is checked. Its centre lies between two neighbours, and
        // which of them the search picks is not the point here.
        CHILD_CHECK_EQ(check, func_8004EF5C(c3.x, c3.y, c3.z) == Ring::Index(3), false);
        CHILD_CHECK_EQ(check, func_8004EF5C(c4.x, c4.y, c4.z), Ring::Index(4));
        check.Case("dead end");
        o.deadEnd = true;
        ring = racekit::BuildRing(o);
        // The table address is read from the new ring, because s was taken from the one before.
        // With a dead end the last section leads nowhere, answered as -1, while the links before
        // it still hold.
        CHILD_CHECK_EQ(check, func_800F02A4(ring.sections, Ring::Index(7)), -1);
        CHILD_CHECK_EQ(check, func_800F02A4(ring.sections, Ring::Index(6)), Ring::Index(7));
        check.Case("no route");
        racekit::RegisterSectionCount(0);
        CHILD_CHECK_EQ(check, func_8004EF5C(0.0f, 0.0f, 0.0f), -1);
        // A made-up section is stored first, so that the -1 found below must have been written by
        // the update and cannot be left over.
        Tracker().section[0] = 2;
        MoveTo({0, 0, 0});
        // With no sections to follow, the update still writes a down vector, whose y is exactly
        // -0.3.
        CHECK_NEAR(check, Point(1)[1], -0.3f, 0.0f);
        CHILD_CHECK_EQ(check, Tracker().section[0], -1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitTracker, AForkLeadsBothWaysAndNamesItsChoices) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        racekit::RingOptions o;
        // The fork leaves the ring at section 8 and joins it again at 12. It gets three sections
        // of its own, as many as the ring's 9, 10 and 11 that it runs beside.
        o.forkFrom = 8;
        o.forkTo = 12;
        // One value is set on each way and the others are left alone, so that a mix-up between the
        // two records, or between the places within one, gives a wrong number below.
        o.choiceRing[0] = 7;
        o.choiceFork[2] = 90;
        const Ring ring = racekit::BuildRing(o);
        const u32 s = ring.sections;
        const TrackSection* sec = GamePtr<TrackSection>(s);
        check.Case("links");
        CHILD_CHECK_EQ(check, ring.forkCount, 3);
        CHILD_CHECK_EQ(check, TrackSectionCount(), 32 + 2 + 3 + 3);
        // The fork hangs on the link field of section 8. The plain next-section function still
        // answers ring section 9, so both ways on remain open.
        CHILD_CHECK_EQ(check, sec[Ring::Index(8)].link, ring.ForkIndex(0));
        CHILD_CHECK_EQ(check, func_800F02A4(s, Ring::Index(8)), Ring::Index(9));
        CHILD_CHECK_EQ(check, func_800F02A4(s, ring.ForkIndex(0)), ring.ForkIndex(1));
        CHILD_CHECK_EQ(check, func_800F02A4(s, ring.ForkIndex(2)), Ring::Index(12));
        CHILD_CHECK_EQ(check, func_800F02A4(s, Ring::Index(31)), Ring::Index(0));
        check.Case("branch-choice records");
        const u16 ringChoice = sec[Ring::Index(9)].choice, forkChoice = sec[ring.ForkIndex(0)].choice;
        CHILD_CHECK_EQ(check, ringChoice, 0);
        CHILD_CHECK_EQ(check, forkChoice, 1);
        // The records are reached through two pointers, as game code would do it: the word at
        // offset 8 of D_8017CCB8, then the word at offset 84 of what it points to.
        const u32 records = GameLoad32(GameLoad32(D_8017CCB8 + 8) + 84);
        CHILD_CHECK_EQ(check, records, ring.choices);
        CHILD_CHECK_EQ(check, s32(GameLoad32(records)), 7);
        CHILD_CHECK_EQ(check, s32(GameLoad32(records + 4)), 1);
        // Records are 16 bytes long and are numbered by the choice field, so the fork's record 1
        // starts at offset 16. Offset 12 reads 50 on the ring's way, where nothing was asked for,
        // and 90 on the fork's, where choiceFork[2] was set.
        CHILD_CHECK_EQ(check, s32(GameLoad32(records + 12)), 50);
        CHILD_CHECK_EQ(check, s32(GameLoad32(records + 16 + 12)), 90);
        check.Case("driving the fork's way");
        // The drive starts in section 7 and its next move lands in the fork's first section,
        // passing over 8. The tracker thus has to look past the branch and take the fork from
        // there.
        StartAt(ring.OnRoad(7, 0.5f));
        u32 last = Tracker().lapProgress;
        for (int j = 0; j < ring.forkCount; ++j) {
            // The last fork section has no fork section after it and runs to ring section 12. The
            // point driven to is midway between the two positions.
            const TrackSection &a = sec[ring.ForkIndex(j)],
                               &b = j + 1 < ring.forkCount ? sec[ring.ForkIndex(j + 1)] : sec[Ring::Index(12)];
            MoveTo({(a.position[0] + b.position[0]) * 0.5f, 0.0f, (a.position[2] + b.position[2]) * 0.5f});
            CHILD_CHECK_EQ(check, Tracker().section[0], ring.ForkIndex(j));
            CHILD_CHECK(check, Tracker().lapProgress > last);
            last = Tracker().lapProgress;
        }
        MoveTo(ring.OnRoad(12, 0.5f));
        CHILD_CHECK_EQ(check, Tracker().section[0], Ring::Index(12));
        CHILD_CHECK(check, Tracker().lapProgress > last);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The sweep's result, with its end point.
struct Swept {
    Vec3 end;
    CollisionHit hit;
};

// Runs one sweep from slot 2 to slot 3 and returns copies, as the next sweep reuses the same
// memory. The sweep moves the end point in place, so the result is read back from slot 3. The two
// optional answers are written only when cached is set: first is the opening sweep's, answer is
// the repeat's.
Swept SweepOnce(Vec3 from, Vec3 to, s32 radius, bool cached, s32* answer = nullptr, s32* first = nullptr) {
    Put(Point(2), from);
    Put(Point(3), to);
    auto& hit = *GamePtr<CollisionHit>(zp2test::TestWord(0x2000));
    std::memset(&hit, 0, sizeof hit);
    // -1 means that no polygon was hit. The zeros from the memset would name polygon 0 as the last
    // hit, and the cached sweep would try it again.
    hit.polygon = -1;
    if (cached) {
        // Once to leave the last hit behind, then the re-test.
        const s32 a0 = func_800FDBFC(GameWord(Point(2)), GameWord(Point(3)), radius, GameWord(&hit));
        if (first != nullptr) *first = a0;
        // The first sweep has pushed this point clear of the surface. Unless it is put back, the
        // repeat has nothing to push against.
        Put(Point(3), to);
        const s32 a = func_800FDBFC(GameWord(Point(2)), GameWord(Point(3)), radius, GameWord(&hit));
        if (answer != nullptr) *answer = a;
    } else {
        func_800FDA98(GameWord(Point(2)), GameWord(Point(3)), radius, GameWord(&hit));
    }
    return {{Point(3)[0], Point(3)[1], Point(3)[2]}, hit};
}

TEST(RaceKitCollision, SweepsAnswerAsTheRoadUnderThem) {
    struct Case {
        const char* name;
        racekit::SurfaceRegion region;
        float fromY, toY, fromLateral, toLateral;
        float endY, endLateral;
        Vec3 normal;  // in the section's (side, up, forward) frame
        s32 kind;
        // The wanted mask is one bit for the kind, joined with the region's own flags. Kind 14
        // gives 1 << 14 = 0x4000, and the boost pad gives 0x3000 | 1 = 0x3001.
        u32 kinds;
        u32 block;
        bool pushed;
    };
    const u32 kBlock = zp2test::TestWord(0x3000);
    const int at = Ring::Index(4);
    // With a radius of 16 over a road at height 0, an end at -10 is lifted to 16. A wall stands
    // 256 from the centre, so -300 comes back to -240. A point at exactly 16 touches the road but
    // counts as no hit. Kind 14 is pushed out like the others yet leaves a zero normal.
    const Case kCases[] = {
        {"road", {at, at, 0, 0, 0}, 64, -10, 0, 0, 16, 0, {0, 1, 0}, 0, 0x1, 0, true},
        {"damaging", {at, at, 1, 0, 0}, 64, -10, 0, 0, 16, 0, {0, 1, 0}, 1, 0x2, 0, true},
        {"damaging, kind 14", {at, at, 14, 0, 0}, 64, -10, 0, 0, 16, 0, {0, 0, 0}, 14, 0x4000, 0, true},
        {"boost pad", {at, at, 0, 0x3000, 0}, 64, -10, 0, 0, 16, 0, {0, 1, 0}, 0, 0x3001, 0, true},
        {"reset", {at, at, 0, 0x8000, 0}, 64, -10, 0, 0, 16, 0, {0, 1, 0}, 0, 0x8001, 0, true},
        {"moving block", {at, at, 0, 0, kBlock}, 64, -10, 0, 0, 16, 0, {0, 1, 0}, 0, 0x1, kBlock, true},
        {"outer wall", {at, at, 0, 0, 0, false, true}, 100, 100, -200, -300, 100, -240, {1, 0, 0}, 0, 0x1, 0, true},
        {"inner wall", {at, at, 1, 0, 0, false, true}, 100, 100, 200, 300, 100, 240, {-1, 0, 0}, 1, 0x2, 0, true},
        {"air", {at, at, 1, 0, 0}, 200, 150, 0, 0, 150, 0, {0, 0, 0}, -1, 0, 0, false},
        {"resting on the road", {at, at, 0, 0, 0}, 16, 16, 0, 0, 16, 0, {0, 0, 0}, -1, 0, 0, false},
    };
    auto r = zp2test::RunGameThread([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            // The fakes are cleared for each case, since the region is added to a list and one
            // left from an earlier case could answer in its place.
            racekit::ResetFakes();
            racekit::Fakes().regions.push_back(c.region);
            const Ring ring = racekit::BuildRing();
            const Vec3 side = ring.Side(4);
            Vec3 from = ring.OnRoad(4, 0.5f, c.fromLateral), to = ring.OnRoad(4, 0.5f, c.toLateral);
            from.y = c.fromY;
            to.y = c.toY;
            const Vec3 want = ring.OnRoad(4, 0.5f, c.endLateral);
            // Turns the table's normal from the section's frame into the world's. No row has a
            // forward part, so only the side and up parts are used.
            const Vec3 normal = {side.x * c.normal.x, c.normal.y, side.z * c.normal.x};
            for (bool cached : {false, true}) {
                check.Case(std::string(c.name) + (cached ? ", cached" : ""));
                // -1 is neither of the answers checked below, so a value that was never filled in
                // cannot pass for one.
                s32 answer = -1, first = -1;
                const Swept s = SweepOnce(from, to, 16, cached, &answer, &first);
                CHECK_NEAR(check, s.end.x, want.x, 0.05f);
                CHECK_NEAR(check, s.end.y, c.endY, 0.01f);
                CHECK_NEAR(check, s.end.z, want.z, 0.05f);
                const float length = std::sqrt(s.hit.normal[0] * s.hit.normal[0] + s.hit.normal[1] * s.hit.normal[1] +
                                               s.hit.normal[2] * s.hit.normal[2]);
                CHECK_NEAR(check, length, c.normal.x != 0 || c.normal.y != 0 ? 1.0f : 0.0f, 1e-5f);
                CHECK_NEAR(check, s.hit.normal[0], normal.x, 1e-4f);
                CHECK_NEAR(check, s.hit.normal[1], normal.y, 1e-4f);
                CHECK_NEAR(check, s.hit.normal[2], normal.z, 1e-4f);
                // The push is what moved the end point.
                CHECK_NEAR(check, s.hit.push[0], s.end.x - to.x, 0.05f);
                CHECK_NEAR(check, s.hit.push[1], s.end.y - to.y, 0.01f);
                CHECK_NEAR(check, s.hit.push[2], s.end.z - to.z, 0.05f);
                CHILD_CHECK_EQ(check, s.hit.kind, c.kind);
                CHILD_CHECK_EQ(check, s.hit.kinds, c.kinds);
                CHILD_CHECK_EQ(check, s.hit.block, c.block);
                CHILD_CHECK_EQ(check, s.hit.polygon != -1, c.pushed);
                // Nothing hit last time: a full sweep, whatever it meets.
                if (cached) CHILD_CHECK_EQ(check, first, 1);
                // An answer of 0 means that the repeat found the last polygon again and needed no
                // full sweep. In the air and resting cases the first sweep left polygon at -1, so
                // the repeat is a full sweep too and answers 1.
                if (cached) CHILD_CHECK_EQ(check, answer, c.pushed ? 0 : 1);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitCollision, SegmentsAndRaysStopAtTheRoad) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        const Ring ring = racekit::BuildRing();
        Vec3 above = ring.PointAt(0.3f), below = above;
        above.y = 64;
        below.y = -10;
        auto& hit = *GamePtr<CollisionHit>(zp2test::TestWord(0x2000));

        check.Case("segment");
        Put(Point(2), above);
        Put(Point(3), below);
        // The record is filled with junk so that the fields checked below must be set by the query
        // itself. A push that was added to the junk would not come out as 26.
        std::memset(&hit, 0x55, sizeof hit);
        // The push-out starts cleared and sums at +0, as the track's segment query does.
        func_800FDD50(GameWord(Point(2)), GameWord(Point(3)), 16, GameWord(&hit));
        CHECK_NEAR(check, Point(3)[1], 16.0f, 1e-3f);
        // The end point went from -10 up to 16, one radius above the road, and the push is that
        // whole distance.
        CHECK_NEAR(check, hit.push[1], 26.0f, 1e-3f);
        CHILD_CHECK_EQ(check, hit.kind, 0);
        CHILD_CHECK_EQ(check, hit.kinds, 1);
        CHILD_CHECK(check, hit.polygon != -1);

        check.Case("zero-length segment");
        // Slot 2 still holds the same point, so the segment has no length. The query must then
        // report no hit, and still overwrite the junk.
        Put(Point(3), above);
        std::memset(&hit, 0x55, sizeof hit);
        func_800FDD50(GameWord(Point(2)), GameWord(Point(3)), 16, GameWord(&hit));
        CHILD_CHECK_EQ(check, hit.kind, -1);
        CHILD_CHECK_EQ(check, hit.polygon, -1);
        CHILD_CHECK_EQ(check, hit.kinds, 0);

        check.Case("first ray");
        Put(Point(3), below);
        CHILD_CHECK_EQ(check, func_800FD030(GameWord(Point(2)), GameWord(Point(3)), GameWord(Point(4))), 1);
        // The first ray has no radius, so it moves the end point onto the road itself at height 0
        // and writes the road's normal to slot 4.
        CHECK_NEAR(check, Point(3)[1], 0.0f, 1e-3f);
        CHECK_NEAR(check, Point(4)[1], 1.0f, 0.0f);

        check.Case("second ray");
        // The end point has to be set again because the first ray moved it. The second ray gives
        // the same answer and normal but leaves the end point at -10.
        Put(Point(3), below);
        CHILD_CHECK_EQ(check, func_800FD824(GameWord(Point(2)), GameWord(Point(3)), GameWord(Point(4))), 1);
        CHECK_NEAR(check, Point(3)[1], -10.0f, 0.0f);
        CHECK_NEAR(check, Point(4)[1], 1.0f, 0.0f);

        check.Case("rays in the air");
        Vec3 high = above;
        high.y = 32;
        Put(Point(3), high);
        // The nines show that a ray which meets nothing clears the normal. A slot holding zeros
        // from before would prove nothing.
        Put(Point(4), {9, 9, 9});
        CHILD_CHECK_EQ(check, func_800FD030(GameWord(Point(2)), GameWord(Point(3)), GameWord(Point(4))), 0);
        CHECK_NEAR(check, Point(4)[0], 0.0f, 0.0f);
        CHILD_CHECK_EQ(check, func_800FD824(GameWord(Point(2)), GameWord(Point(3)), GameWord(Point(4))), 0);
        CHECK_NEAR(check, Point(3)[1], 32.0f, 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitViews, TheSetUpLeavesTheCameraRecordAsTheRaceStartsIt) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        const Ring ring = racekit::BuildRing();
        racekit::RaceOptions o;
        o.follow = 0.25f;
        racekit::SetUpRace(o);
        RacerState& racer = racekit::PlaceRacer(ring, 0, 3, 0.0f, kRacerHuman);
        // The record is filled with junk before the set-up. Fields checked for 0 below must
        // therefore have been written, not merely left alone.
        std::memset(&D_80090EA0[0], 0x5A, sizeof(ViewRecord));
        const ViewRecord& v = racekit::PlaceView(0, 0);
        CHILD_CHECK_EQ(check, v.farDistance, 6000);
        CHILD_CHECK_EQ(check, v.w180, 920);
        CHILD_CHECK_EQ(check, v.w184, 1);
        CHILD_CHECK_EQ(check, v.racer, GameWord(&racer));
        // Racer and view point at each other, so the racer has to be placed before its view.
        CHILD_CHECK_EQ(check, racer.view, GameWord(&v));
        for (int i = 0; i < 8; ++i) {
            CHILD_CHECK_EQ(check, v.labelShown[i], 0xFFFF);
            // The four fields are joined so that one check finds a stray bit in any of them.
            CHILD_CHECK_EQ(check, v.labelInView[i] | v.labelNear[i] | v.labelUnseen[i] | v.labelAlpha[i], 0);
        }
        CHILD_CHECK_EQ(check, GameLoad32(GameWord(&v) + 300), 0xFFFFFFFFu);
        CHILD_CHECK_EQ(check, GameLoad32(GameWord(&v) + 304), 0x4F000000u);
        CHILD_CHECK_EQ(check, GameLoad32(GameWord(&v) + 308), 0);
        CHECK_NEAR(check, v.boostBlend, 0.0f, 0.0f);
        CHILD_CHECK_EQ(check, GameLoad32(GameWord(&v) + 328), 0x42700000u);
        CHILD_CHECK_EQ(check, GamePtr<u8>(GameWord(&v))[468], 255);
        // Mode 0 goes with a follow factor that is not negative. The next test shows a negative
        // one giving mode 1.
        CHILD_CHECK_EQ(check, v.mode, 0);
        CHECK_NEAR(check, v.followFactor, 0.25f, 0.0f);
        CHILD_CHECK_EQ(check, v.eventView | v.altSetup | v.changedWhilePaused | v.echo, 0);
        CHECK_NEAR(check, v.forward[2], 1.0f, 0.0f);
        CHECK_NEAR(check, v.forward[0] * v.forward[0] + v.forward[1] * v.forward[1], 0.0f, 0.0f);
        for (f32 x : {v.lookAheadDir[0], v.lookAheadDir[1], v.lookAheadDir[2], v.lookAheadWeight, v.springOffset[0],
                      v.springOffset[1], v.springOffset[2]})
            CHECK_NEAR(check, x, 0.0f, 0.0f);
        CHECK_NEAR(check, v.ceiling, 500.0f, 0.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitViews, TheSetUpPicksTheCameraModeAndFollowFactor) {
    struct Case {
        const char* name;
        s32 mode, demoCounter;
        u32 cheats;
        float follow;
        s32 wantMode;
        float wantFollow;
    };
    // The counter in the demo rows counts round in nines: 17 stands for 8 and 11 for 2. Demo races
    // ignore the 0.3 asked for and take a factor that depends on the counter. In the last row the
    // negative factor alone would give mode 1, but the overhead camera takes precedence with mode
    // 5.
    static const Case kCases[] = {
        {"demo race, counter 8", 14, 17, 0, 0.3f, 0, 1.0f},
        {"demo race, counter 6", 14, 6, 0, 0.3f, 0, 0.1f},
        {"demo race, counter 2", 14, 11, 0, 0.3f, 0, 0.5f},
        {"demo race, another counter", 14, 5, 0, 0.3f, 4, 0.5f},
        {"the player's factor", 0, 8, 0, 0.3f, 0, 0.3f},
        {"a negative factor", 0, 8, 0, -0.2f, 1, -0.2f},
        {"overhead camera", 3, 8, 0x8, -0.2f, 5, -0.2f},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        const Ring ring = racekit::BuildRing();
        for (const Case& c : kCases) {
            check.Case(c.name);
            racekit::RaceOptions o;
            o.mode = c.mode;
            o.cheats = c.cheats;
            o.follow = c.follow;
            racekit::SetUpRace(o);
            // The counter is written after the race set-up, so the set-up cannot replace it, and
            // before PlaceView, which makes the choice being tested.
            D_80093334 = c.demoCounter;
            racekit::PlaceRacer(ring, 1, 3, 0.0f, kRacerHuman);
            const ViewRecord& v = racekit::PlaceView(2, 1);
            CHILD_CHECK_EQ(check, v.mode, c.wantMode);
            CHECK_NEAR(check, v.followFactor, c.wantFollow, 0.0f);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Eight racers set up from the same seed; the racer and view records as bytes.
std::vector<u8> PlaceEight(const Ring& ring, std::vector<int>* chosen = nullptr) {
    // Both tables are cleared first. Bytes that the set-up does not touch would otherwise carry
    // over from an earlier run and spoil the comparison between runs.
    std::memset(D_80170880, 0, sizeof D_80170880);
    std::memset(D_80090EA0, 0, sizeof D_80090EA0);
    racekit::RaceOptions o;
    o.humans = 2;
    racekit::SetUpRace(o);
    for (int n = 0; n < 8; ++n) {
        // The 4 * n spreads the eight racers over the ring at sections 0, 4, 8 and so on up to 28,
        // and the random draw shifts each one. SetUpRace has just set the seed, so the draws
        // repeat from run to run.
        const int section = (4 * n + func_80058940(3)) % ring.count;
        if (chosen != nullptr) chosen->push_back(section);
        racekit::PlaceRacer(ring, n, section, n % 2 == 0 ? -60.0f : 60.0f, n < 2 ? kRacerHuman : kRacerComputer);
    }
    racekit::PlaceView(0, 0);
    racekit::PlaceView(1, 1);
    // The racers' bytes come first and the views' follow, packed into one buffer so that a single
    // comparison covers both tables.
    std::vector<u8> bytes(sizeof D_80170880 + sizeof D_80090EA0);
    std::memcpy(bytes.data(), D_80170880, sizeof D_80170880);
    std::memcpy(bytes.data() + sizeof D_80170880, D_80090EA0, sizeof D_80090EA0);
    return bytes;
}

TEST(RaceKitPlacement, EightRacersStandOnTheRoadInTheirSections) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        const Ring ring = racekit::BuildRing();
        std::vector<int> chosen;
        const std::vector<u8> first = PlaceEight(ring, &chosen);
        for (int n = 0; n < 8; ++n) {
            check.Case("racer " + std::to_string(n));
            const RacerState& r = D_80170880[n];
            // The road is at height 0, so a wheel standing on it has its centre one wheel radius
            // up.
            CHECK_NEAR(check, r.frontPoint[1], racekit::kWheelRadius, 1e-3f);
            CHECK_NEAR(check, r.rearPoint[1], racekit::kWheelRadius, 1e-3f);
            const int section = chosen[size_t(n)];
            CHILD_CHECK_EQ(check, r.tracker.section[0], Ring::Index(section));
            const Vec3 f = ring.Forward(section);
            CHECK_NEAR(check, r.forward[0], f.x, 1e-3f);
            CHECK_NEAR(check, r.forward[2], f.z, 1e-3f);
            CHECK_NEAR(check, r.tracker.lateral[0], n % 2 == 0 ? -60.0f : 60.0f, 1.0f);
            CHILD_CHECK_EQ(check, r.tracker.lapProgress >> 16, 0);
            CHILD_CHECK_EQ(check, r.vehicleKind, 0);
        }
        check.Case("second run");
        const std::vector<u8> second = PlaceEight(ring);
        // The second run clears, seeds and places everything again. A single differing byte means
        // that something besides the seed affects the placement.
        CHILD_CHECK(check, first == second);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitRace, StandingsRespawnAndTheNitroQueue) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::ResetFakes();
        racekit::RingOptions ro;
        ro.respawn = {6};
        const Ring ring = racekit::BuildRing(ro);
        racekit::RaceOptions o;
        o.racers = 4;
        racekit::SetUpRace(o);
        check.Case("standings");
        // Racer 2 leads with 0x20000. Racers 0 and 3 tie at 0x10004, and the lower number is
        // placed ahead, so they come second and third. 0xFFFFFF00 is a large unsigned number but
        // negative when signed, a racer still behind the line, so racer 1 comes last.
        const u32 progress[] = {0x10004, 0xFFFFFF00u, 0x20000, 0x10004};
        for (int n = 0; n < 4; ++n) D_80170880[n].tracker.lapProgress = progress[n];
        func_800EFF00();
        const s32 places[] = {2, 4, 1, 3};
        for (int n = 0; n < 4; ++n) CHILD_CHECK_EQ(check, D_80170880[n].racePlace, places[n]);

        check.Case("respawn");
        // The racer starts 150 off centre with little energy, so that a respawn which did nothing
        // would fail the checks on lateral and energy.
        RacerState& racer = racekit::PlaceRacer(ring, 0, 6, 150.0f, kRacerHuman);
        racer.energy = 5.0f;
        func_800F24FC(GameWord(&racer));
        CHILD_CHECK_EQ(check, racer.tracker.section[0], Ring::Index(6));
        CHECK_NEAR(check, racer.tracker.lateral[0], 0.0f, 1.0f);
        CHECK_NEAR(check, racer.rearPoint[1], racekit::kWheelRadius, 1e-3f);
        CHECK_NEAR(check, racer.energy, 100.0f, 0.0f);

        check.Case("nitro queue");
        racer.nitroSlots = 2;
        racer.nitroCount = 1;
        // The queue has two slots, of which the first holds 200 and the second is empty, marked by
        // -1. Adding one puts a new empty slot in front and moves the others back, giving -1, 200,
        // -1 with both counts one higher.
        racer.nitroSlot[0] = 200;
        racer.nitroSlot[1] = -1;
        CHILD_CHECK_EQ(check, func_800F28E8(GameWord(&racer)), 1);
        CHILD_CHECK_EQ(check, racer.nitroSlots, 3);
        CHILD_CHECK_EQ(check, racer.nitroCount, 2);
        CHILD_CHECK_EQ(check, racer.nitroSlot[0], -1);
        CHILD_CHECK_EQ(check, racer.nitroSlot[1], 200);
        CHILD_CHECK_EQ(check, racer.nitroSlot[2], -1);
        // Six slots is the limit: the call answers 0 and leaves the number of slots alone.
        racer.nitroSlots = 6;
        CHILD_CHECK_EQ(check, func_800F28E8(GameWord(&racer)), 0);
        CHILD_CHECK_EQ(check, racer.nitroSlots, 6);

        check.Case("dynamic lights");
        // The list starts out empty. Each light is pushed in front of the ones before, so the
        // second light, at 0x4040, comes out first.
        D_8017C93C = 0;
        func_800EED20(zp2test::TestWord(0x4000));
        func_800EED20(zp2test::TestWord(0x4040));
        const std::vector<u32> lights = racekit::PushedLights();
        CHILD_CHECK_EQ(check, lights.size(), 2u);
        // A failed check does not stop the test, so the size is tested again before the elements
        // are read.
        if (lights.size() == 2) {
            CHILD_CHECK_EQ(check, lights[0], zp2test::TestWord(0x4040));
            CHILD_CHECK_EQ(check, lights[1], zp2test::TestWord(0x4000));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitSetUp, TheRaceWordsPadsAndProfilesAreThoseAsked) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::RaceOptions o;
        o.mode = 3;
        o.track = 7;
        o.layout = 4;
        o.raceClass = 2;
        o.racers = 6;
        o.humans = 2;
        o.cheats = 0x400;
        o.follow = -0.5f;
        o.rearView = 1;
        racekit::SetUpRace(o);
        check.Case("words");
        CHILD_CHECK_EQ(check, D_80182EA8.setup.mode, 3);
        CHILD_CHECK_EQ(check, D_80182EA8.setup.track, 7);
        CHILD_CHECK_EQ(check, D_80091E68, 7);
        CHILD_CHECK_EQ(check, D_80182EA8.setup.layout, 4);
        // This word is not the layout number: layout 4 gives 2 here, while layout 5 gives 4 in the
        // link test.
        CHILD_CHECK_EQ(check, D_80091FD0, 2);
        CHILD_CHECK_EQ(check, D_80182EA8.raceClass, 2);
        CHILD_CHECK_EQ(check, D_80091968, 6);
        CHILD_CHECK_EQ(check, D_80173C28, 2);
        CHILD_CHECK_EQ(check, D_80092B88, 0x400);
        check.Case("button maps");
        u32 seen = 0;
        for (int c = 0; c < kControlCount; ++c) {
            const u32 bit = D_80091F50.mask[c];
            // Each control needs exactly one button bit that no other control uses. A value with
            // one bit has nothing in common with itself less one: 0x40 & 0x3F is 0, whereas 0x60 &
            // 0x5F is 0x40.
            CHILD_CHECK(check, bit != 0 && (bit & (bit - 1)) == 0 && (seen & bit) == 0);
            seen |= bit;
            // The maps of the four players have to match the common one, because ButtonOf and the
            // pad checks below rely on the same bits.
            for (int m = 0; m < 4; ++m) CHILD_CHECK_EQ(check, D_80091EA0[m].mask[c], bit);
        }
        check.Case("profiles");
        for (int i = 0; i < 8; ++i) {
            const ProfileRecord& p = *GamePtr<ProfileRecord>(D_80182EA8.setup.players[i]);
            CHILD_CHECK_EQ(check, p.model, i);
            CHILD_CHECK_EQ(check, p.name[0], 'P');
            CHILD_CHECK_EQ(check, p.name[1], '0' + i);
            CHILD_CHECK_EQ(check, p.name[2], 0);
            CHECK_NEAR(check, p.follow, -0.5f, 0.0f);
            CHILD_CHECK_EQ(check, p.w88, 1);
            // The first two players are the humans asked for and have ports 0 and 1. The rest have
            // no pad, marked by -1.
            CHILD_CHECK_EQ(check, p.port, i < 2 ? i : -1);
        }
        check.Case("pads");
        racekit::Hold(1, racekit::ButtonOf(kControlNitro), 40, -3);
        // The last argument chooses the other pad table, D_80173BD0; the call above without it
        // writes to D_8017CA08. Pad 0 is checked below to show that holding pad 1 leaves it alone.
        racekit::Hold(5, racekit::ButtonOf(kControlFire), -80, 0, true);
        CHILD_CHECK_EQ(check, D_8017CA08[1].button, D_80091EA0[1].mask[kControlNitro]);
        CHILD_CHECK_EQ(check, D_8017CA08[1].stick_x, 40);
        CHILD_CHECK_EQ(check, D_8017CA08[1].stick_y, -3);
        CHILD_CHECK_EQ(check, D_8017CA08[0].button, 0);
        CHILD_CHECK_EQ(check, D_80173BD0[5].button, D_80091F50.mask[kControlFire]);
        CHILD_CHECK_EQ(check, D_80173BD0[5].stick_x, -80);
        check.Case("models");
        const VehicleModel& bike = *GamePtr<VehicleModel>(racekit::Model(0));
        const VehicleModel& ship = *GamePtr<VehicleModel>(racekit::Model(1));
        CHILD_CHECK_EQ(check, bike.kind, 0);
        CHILD_CHECK_EQ(check, ship.kind, 1);
        CHILD_CHECK(check, &bike != &ship);
        CHECK_NEAR(check, bike.frontRadius, racekit::kWheelRadius, 0.0f);
        // The front and rear points are a whole body apart, and the front one has the smaller z.
        CHECK_NEAR(check, bike.rearPoint[2] - bike.frontPoint[2], 2 * racekit::kHalfBody, 0.0f);
        CHILD_CHECK_EQ(check, GameLoad32(racekit::Handling(5) + racekit::kBikeNumber), 5);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitSetUp, TheSeedFixesTheRandomSequence) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // Sets the race up with the given seed and takes sixteen draws. The set-up starts the
        // sequence again each time, so the first comparison asks for equal lists, and the second
        // shows that changing one half of the seed is enough to alter them.
        auto draws = [](u16 a, u16 b) {
            racekit::RaceOptions o;
            o.seed[0] = a;
            o.seed[1] = b;
            racekit::SetUpRace(o);
            std::vector<s32> out;
            for (int i = 0; i < 16; ++i) out.push_back(func_80058940(1000));
            return out;
        };
        CHILD_CHECK(check, draws(1, 2) == draws(1, 2));
        CHILD_CHECK(check, draws(1, 2) != draws(1, 3));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitRecorders, SpeechAndRumbleRequestsAreKept) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        racekit::RaceOptions o;
        racekit::SetUpRace(o);
        // The record of calls is emptied after the set-up, so that the sizes below count just the
        // three requests made here.
        zp2test::ClearWatchedCalls();
        func_8005CFE0(12, -1);
        func_800732D8(GameWord(&D_80170880[1]), 80, 20);
        // A second speech request follows the rumble one, to show that the two kinds are kept in
        // separate lists and that speech stays in order.
        func_8005CFE0(3, 0);
        const auto speech = racekit::Speech();
        const auto rumble = racekit::Rumble();
        CHILD_CHECK_EQ(check, speech.size(), 2u);
        CHILD_CHECK_EQ(check, rumble.size(), 1u);
        if (speech.size() == 2 && rumble.size() == 1) {
            // Arguments are kept as 64-bit words, so the -1 passed above is found with its sign
            // carried through all the bits.
            CHILD_CHECK(check, speech[0].args == std::vector<uint64_t>({12, uint64_t(-1)}));
            CHILD_CHECK(check, speech[1].args == std::vector<uint64_t>({3, 0}));
            CHILD_CHECK(check, rumble[0].args == std::vector<uint64_t>({GameWord(&D_80170880[1]), 80, 20}));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceKitRace, StepsRunTheLogicThreadOverTheKit) {
    // Game threads are for good: in a child of its own.
    auto r = zp2test::RunInChild([] {
        return zp2test::CallOnGameThread(
            [] {
                ChildChecks check;
                racekit::ResetFakes();
                const Ring ring = racekit::BuildRing();
                racekit::RaceOptions o;
                o.racers = 3;
                o.seed[0] = 0x2222;
                o.seed[1] = 0x3333;
                racekit::SetUpRace(o);
                D_8017C958 = 1;  // no start sequence
                // The racers are placed out of order round the ring. Section 9 is furthest on,
                // then 5, then 2, which gives places 2, 1 and 3 once the frames have run.
                const int sections[] = {5, 9, 2};
                for (int n = 0; n < 3; ++n) racekit::PlaceRacer(ring, n, sections[n], 0.0f, kRacerComputer);
                racekit::StartLogic();
                check.Case("seed kept");
                // Read after the logic has started, to show that starting it does not replace the
                // seed that the set-up chose.
                CHILD_CHECK_EQ(check, D_80091F7C, 0x2222);
                CHILD_CHECK_EQ(check, D_80091F7E, 0x3333);
                check.Case("two full frames");
                const s32 frame = D_80091E74, full = D_80091E78;
                // The list of lights is given a non-empty head so that the check for 0 below
                // proves a frame cleared it.
                D_8017C93C = zp2test::TestWord(0x4000);
                // Two entries run two frames, and both counters have to rise by two from the
                // values taken just before.
                CHILD_CHECK_EQ(check, racekit::Step({22, 22}), 0);
                CHILD_CHECK_EQ(check, D_80091E74, frame + 2);
                CHILD_CHECK_EQ(check, D_80091E78, full + 2);
                CHILD_CHECK_EQ(check, D_8017C93C, 0);
                const s32 places[] = {2, 1, 3};
                for (int n = 0; n < 3; ++n) CHILD_CHECK_EQ(check, D_80170880[n].racePlace, places[n]);
                return check.Failures();
            },
            1);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
