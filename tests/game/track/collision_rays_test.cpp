// The segment query and the two rays over blocks prepared by the real
// preparation: where each stops, what it sums and which surfaces it takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/game/track/collision_points.h"
#include "tests/support/collision_fixture.h"

namespace {

using namespace zp2test;

// In game memory, as every caller's points are.
struct Query {
    alignas(4) float p1[3];
    alignas(4) float p2[3];
    alignas(4) float sum[3];
    CollisionHit hit{};
};

Query& Fresh() {
    static Query q;
    q = {};
    return q;
}

void Segment(Query& q, int radius) { func_800FDD50(GameWord(q.p1), GameWord(q.p2), radius, GameWord(&q.hit)); }
int FirstRay(Query& q) { return func_800FD030(GameWord(q.p1), GameWord(q.p2), GameWord(q.sum)); }
int SecondRay(Query& q) { return func_800FD824(GameWord(q.p1), GameWord(q.p2), GameWord(q.sum)); }

class Rays : public ::testing::Test {
protected:
    void SetUp() override {
        D_8017C958 = 0;
        D_80173C28 = 1;
    }
    PrepareRig rig;
};

TEST_F(Rays, ASegmentStopsRadiusInFrontOfAWall) {
    Shapes(rig, {WallAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Query& q = Fresh();
    Set(q.p1, 0, 0, 100);
    Set(q.p2, 0, 0, -10);
    q.hit.face = 0x1234;
    Segment(q, 20);
    ExpectPoint(q.p2, 0, 0, 20);
    ExpectPoint(q.hit.normal, 0, 0, 30);
    ExpectPoint(q.hit.push, 0, 0, 0);
    EXPECT_EQ(q.hit.polygon, 0);
    EXPECT_EQ(q.hit.block, rig.Data());
    EXPECT_EQ(q.hit.kinds, 1u);
    EXPECT_EQ(q.hit.kind, 0);
    EXPECT_EQ(q.hit.face, 0x1234u);  // not the segment's

    // A second call adds its push to the first.
    Set(q.p2, 0, 0, -10);
    Segment(q, 20);
    ExpectPoint(q.hit.normal, 0, 0, 60);

    // Sloping in from the side: stopped on the segment, 20 in front.
    Set(q.p1, -60, 30, 100);
    Set(q.p2, 0, 0, -20);
    q.hit = {};
    Segment(q, 20);
    const float f = 80.0f / 120.0f;  // of the way from p1, where d = 20
    ExpectPoint(q.p2, -60 + 60 * f, 30 - 30 * f, 20);
    ExpectPoint(q.hit.normal, 0, 0, 40);
}

TEST_F(Rays, ASegmentThatCannotMoveOrRunsAlongAPlane) {
    Shapes(rig, {WallAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    struct Case {
        const char* name;
        float p1[3], p2[3], end[3];
        int32_t polygon;
        float pushZ;
    };
    const Case cases[] = {
        {"starting within the radius", {0, 0, 15}, {0, 0, -10}, {0, 0, 15}, 0, 7 + 30},
        {"along the wall", {-50, 0, 10}, {50, 0, 10}, {50, 0, 10}, -1, 7},
        {"not moving", {0, 0, 10}, {0, 0, 10}, {0, 0, 10}, -1, 7},
        {"from behind", {0, 0, -50}, {0, 0, 10}, {0, 0, 10}, -1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Query& q = Fresh();
        std::memcpy(q.p1, c.p1, sizeof q.p1);
        std::memcpy(q.p2, c.p2, sizeof q.p2);
        q.hit.push[0] = 5;
        q.hit.normal[2] = 7;
        q.hit.polygon = 3;
        q.hit.kind3Polygon = 9;
        Segment(q, 20);
        ExpectPoint(q.p2, c.end[0], c.end[1], c.end[2]);
        EXPECT_EQ(q.hit.polygon, c.polygon);
        EXPECT_EQ(q.hit.push[0], 0.0f);  // cleared even when it returns at once
        EXPECT_EQ(q.hit.kind3Polygon, 9u);
        EXPECT_NEAR(q.hit.normal[2], c.pushZ, 1e-4f);
        EXPECT_EQ(q.hit.kinds, c.polygon == 0 ? 1u : 0u);
    }
}

TEST_F(Rays, TheSegmentsKinds) {
    struct Case {
        uint8_t kind;
        bool stops;
    };
    const Case cases[] = {{2, false}, {3, false}, {13, false}, {15, true}, {14, true}, {0, true}, {31, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Shapes(rig, {FloorAt(0, c.kind)}, {0, 0xFE00, 0xFE00});
        rig.Load();
        Query& q = Fresh();
        Set(q.p1, -10, 50, -10);
        Set(q.p2, -10, 15, -10);
        Segment(q, 20);
        ExpectPoint(q.p2, -10, c.stops ? 20 : 15, -10);
        EXPECT_EQ(q.hit.kinds, 1u << c.kind);
        EXPECT_EQ(q.hit.kind, c.kind);
        EXPECT_EQ(q.hit.polygon, c.stops ? 0 : -1);
        EXPECT_EQ(q.hit.block, c.stops ? rig.Data() : 0u);
        ExpectPoint(q.hit.normal, 0, c.stops ? 5 : 0, 0);
        EXPECT_EQ(q.hit.face, 0u);
    }
}

// Ending within r of the plane, the foot of the end point decides: beyond
// the floor's edge it is not stopped, whatever the query before it met.
TEST_F(Rays, ASegmentEndingBesideAPolygonPassesIt) {
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Query& q = Fresh();
    Set(q.p1, -10, 50, -10);
    Set(q.p2, -10, 15, -10);
    Segment(q, 20);
    ASSERT_EQ(q.hit.polygon, 0);
    Set(q.p1, 150, 50, -10);
    Set(q.p2, 150, 15, -10);
    Segment(q, 20);
    ExpectPoint(q.p2, 150, 15, -10);
    EXPECT_EQ(q.hit.polygon, -1);
}

// After a stop in the front child the root's distance is taken again: the
// segment stopped at 70 by the floor at 50 no longer reaches the back side,
// where a floor at 60 is filed.
TEST_F(Rays, AStopInTheFrontDecidesTheBack) {
    Shapes(rig, {FloorAt(0), FloorAt(50), FloorAt(60)}, {0, 0xFE01, 0xFE01, 0, 1}, {1, 2});
    rig.Load();
    Query& q = Fresh();
    Set(q.p1, -10, 100, -10);
    Set(q.p2, -10, -50, -10);
    Segment(q, 20);
    ExpectPoint(q.p2, -10, 70, -10);
    EXPECT_EQ(q.hit.polygon, 1);
}

// The per-block rays sum into the vector they are given.
TEST_F(Rays, ThePerBlockRaysSumWhereTheyAreTold) {
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    static float other[3];
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        Query& q = Fresh();
        std::memset(other, 0, sizeof other);
        Set(q.p1, -10, 50, -10);
        Set(q.p2, -10, -50, -10);
        FirstRay(q);  // leaves the query's own sum as its target
        Set(q.p2, -10, -50, -10);
        const u32 data = rig.Data();
        const s32 hit = first ? func_800FCF54(data, GameWord(q.p1), GameWord(q.p2), GameWord(other))
                              : func_800FD748(data, GameWord(q.p1), GameWord(q.p2), GameWord(other));
        EXPECT_EQ(hit, 1);
        ExpectPoint(other, 0, 1, 0);
        ExpectPoint(q.sum, 0, 1, 0);
    }
}

// A farther wall at the root and a nearer one in its front leaf: the
// segment ends before the nearer, the push holds both.
TEST_F(Rays, ASegmentEndsBeforeTheNearestSurface) {
    Shapes(rig, {WallAt(0), WallAt(50)}, {0, 0xFE01, 0xFE00, 0, 0}, {1});
    rig.Load();
    Query& q = Fresh();
    Set(q.p1, 0, 0, 200);
    Set(q.p2, 0, 0, -10);
    Segment(q, 20);
    ExpectPoint(q.p2, 0, 0, 70);
    ExpectPoint(q.hit.normal, 0, 0, 30 + 50);
    EXPECT_EQ(q.hit.polygon, 1);
}

// Floors at y 0 and -100; the root first, then the other in its front or
// back leaf.
TEST_F(Rays, TheFirstRayEndsAtTheNearestCrossing) {
    struct Case {
        const char* name;
        std::vector<CollisionShape> shapes;
        std::vector<uint16_t> tree;
        float sumY;
    };
    const Case cases[] = {
        {"the nearer at the root", {FloorAt(0), FloorAt(-100)}, {0, 0xFE00, 0xFE01, 0, 0}, 1},
        {"the farther at the root", {FloorAt(-100), FloorAt(0)}, {0, 0xFE01, 0xFE00, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shapes(rig, c.shapes, c.tree, {1});
        rig.Load();
        Query& q = Fresh();
        Set(q.p1, -10, 50, -10);
        Set(q.p2, -10, -200, -10);
        q.sum[0] = 9;
        EXPECT_EQ(FirstRay(q), 1);
        ExpectPoint(q.p2, -10, 0, -10);
        ExpectPoint(q.sum, 0, c.sumY, 0);
    }

    // From behind both: nothing crossed, the sum cleared.
    Shapes(rig, {FloorAt(0), FloorAt(-100)}, {0, 0xFE00, 0xFE01, 0, 0}, {1});
    rig.Load();
    Query& q = Fresh();
    Set(q.p1, -10, -150, -10);
    Set(q.p2, -10, 50, -10);
    q.sum[1] = 4;
    EXPECT_EQ(FirstRay(q), 0);
    ExpectPoint(q.p2, -10, 50, -10);
    ExpectPoint(q.sum, 0, 0, 0);

    // Ending on the plane crosses it; ending short does not.
    Set(q.p1, -10, 50, -10);
    Set(q.p2, -10, 0, -10);
    EXPECT_EQ(FirstRay(q), 1);
    Set(q.p2, -10, 0.5f, -10);
    EXPECT_EQ(FirstRay(q), 0);
}

TEST_F(Rays, TheFirstRayTakesEveryKindAndTurnsThroughAMovingBlock) {
    for (uint8_t kind : {2, 13, 31}) {
        SCOPED_TRACE(int(kind));
        Shapes(rig, {FloorAt(0, kind)}, {0, 0xFE00, 0xFE00});
        rig.Load();
        Query& q = Fresh();
        Set(q.p1, -10, 50, -10);
        Set(q.p2, -10, -50, -10);
        EXPECT_EQ(FirstRay(q), 1);
        ExpectPoint(q.p2, -10, 0, -10);
    }
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    const float away[3] = {1000, 30, 0};
    MakeMoving(rig, away, away);
    Query& q = Fresh();
    Set(q.p1, 990, 80, -10);
    Set(q.p2, 990, -20, -10);
    EXPECT_EQ(FirstRay(q), 1);
    ExpectPoint(q.p2, 990, 30, -10);
    ExpectPoint(q.sum, 0, 1, 0);
}

TEST_F(Rays, TheSecondRayCountsFloorsEitherWay) {
    struct Case {
        uint8_t kind;
        bool counted;
    };
    const Case cases[] = {{0, true}, {1, true}, {14, true}, {5, false}, {2, false}, {15, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Shapes(rig, {FloorAt(0, c.kind)}, {0, 0xFE00, 0xFE00});
        rig.Load();
        const float away[3] = {500, 0, 0};
        MakeMoving(rig, away, away);
        for (const float from : {50.0f, -50.0f}) {
            Query& q = Fresh();
            Set(q.p1, 490, from, -10);
            Set(q.p2, 490, -from, -10);
            EXPECT_EQ(SecondRay(q), c.counted ? 1 : 0);
            ExpectPoint(q.sum, 0, c.counted ? 1 : 0, 0);
            ExpectPoint(q.p2, 490, -from, -10);
        }
    }
    // Touching the plane is no crossing.
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Query& q = Fresh();
    Set(q.p1, -10, 50, -10);
    Set(q.p2, -10, 0, -10);
    EXPECT_EQ(SecondRay(q), 0);
}

// The second ray walks a side only when an end lies on it: a floor at y 25
// filed behind the root floor at y 0 is missed by a ray above the root, met
// by one that ends below it.
TEST_F(Rays, TheSecondRayWalksTheSidesItsEndsLieOn) {
    Shapes(rig, {FloorAt(0, 5), FloorAt(25), FloorAt(60)}, {0, 0xFE01, 0xFE01, 0, 1}, {2, 1});
    rig.Load();
    struct Case {
        float from, to, sumY;
    };
    const Case cases[] = {{100, 10, 1}, {100, -10, 2}, {-10, 40, 1}, {-10, 100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Query& q = Fresh();
        Set(q.p1, -10, c.from, -10);
        Set(q.p2, -10, c.to, -10);
        SecondRay(q);
        ExpectPoint(q.sum, 0, c.sumY, 0);
    }
}

}  // namespace
