// The sphere sweep over prepared blocks: contact and push, one-sided
// surfaces, crossing walls, surface kinds, the cached sweep, and data that
// lies outside its tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/game/track/collision_points.h"
#include "tests/support/collision_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace zp2test;

struct Sphere {
    alignas(4) float p1[3];
    alignas(4) float p2[3];
    CollisionHit hit{};
};

// In game memory, as every caller's points are.
Sphere& Fresh() {
    static Sphere s;
    s = {};
    return s;
}

void Sweep(Sphere& s, int radius) { func_800FDA98(GameWord(s.p1), GameWord(s.p2), radius, GameWord(&s.hit)); }

class Collision : public ::testing::Test {
protected:
    void SetUp() override {
        D_8017C958 = 0;
        D_80173C28 = 1;
    }
    PrepareRig rig;
};

TEST_F(Collision, AFloorPushesOnlyWhenTheSphereEndsWithinItsRadius) {
    Shapes(rig, {FloorAt(0, 6)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, 0, 50, 0);
    Set(s.p2, 0, 20, 0);
    s.hit.faceGroup = 77;
    Sweep(s, 20);
    ExpectPoint(s.p2, 0, 20, 0);
    EXPECT_EQ(s.hit.polygon, -1);
    EXPECT_EQ(s.hit.kind, -1);
    EXPECT_EQ(s.hit.kinds, 0u);
    EXPECT_EQ(s.hit.block, 0u);
    EXPECT_EQ(s.hit.faceGroup, 77u);  // left as it was

    Set(s.p2, 0, 19, 0);
    Sweep(s, 20);
    ExpectPoint(s.p2, 0, 20, 0);
    ExpectPoint(s.hit.push, 0, 1, 0);
    ExpectPoint(s.hit.normal, 0, 1, 0);
    EXPECT_EQ(s.hit.kinds, 1u << 6);
    EXPECT_EQ(s.hit.kind, 6);
    EXPECT_EQ(s.hit.polygon, 0);
    EXPECT_EQ(s.hit.block, rig.Data());
    EXPECT_EQ(rig.Polygon(0).group & 0x8000, 0);  // unmarked afterwards
}

TEST_F(Collision, SurfacesAreOneSided) {
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, 0, -50, 0);
    Set(s.p2, 0, -5, 0);
    Sweep(s, 20);
    ExpectPoint(s.p2, 0, -5, 0);
    EXPECT_EQ(s.hit.polygon, -1);
    EXPECT_EQ(s.hit.kinds, 0u);
}

TEST_F(Collision, AnEndPointPastAWallComesBackToTheRadius) {
    Shapes(rig, {WallAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, 0, 0, 100);
    Set(s.p2, 0, 0, -10);
    Sweep(s, 20);
    ExpectPoint(s.p2, 0, 0, 20);
    ExpectPoint(s.hit.push, 0, 0, 30);
    EXPECT_EQ(s.hit.polygon, 0);

    // The twin does the same.
    Set(s.p2, 0, 0, -10);
    func_800FD934(GameWord(s.p1), GameWord(s.p2), 20, GameWord(&s.hit));
    ExpectPoint(s.p2, 0, 0, 20);
    ExpectPoint(s.hit.push, 0, 0, 30);
}

TEST_F(Collision, SurfaceKinds) {
    struct Case {
        uint8_t kind;
        bool pushed;
        bool face, kind3;
        bool inTotalOnly;
    };
    const Case cases[] = {
        {2, false, true, false, false},  {3, false, false, true, false}, {13, false, false, false, false},
        {15, false, false, false, false}, {14, true, false, false, true}, {0, true, false, false, false},
        {31, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Shapes(rig, {FloorAt(0, c.kind)}, {0, 0xFE00, 0xFE00});
        rig.Load();
        Sphere& s = Fresh();
        s.hit.faceGroup = 5;
        s.hit.kind3Group = 6;
        Set(s.p1, -10, 50, -10);
        Set(s.p2, -10, 15, -10);
        Sweep(s, 20);
        EXPECT_EQ(s.hit.kinds, 1u << c.kind);
        EXPECT_EQ(s.hit.kind, c.kind);
        ExpectPoint(s.p2, -10, c.pushed ? 20 : 15, -10);
        EXPECT_EQ(s.hit.polygon, c.pushed ? 0 : -1);
        EXPECT_EQ(s.hit.block, c.pushed ? rig.Data() : 0u);
        const uint32_t polygon = rig.Record().polygons;
        const uint32_t group = rig.Record().vertexGroups;
        EXPECT_EQ(s.hit.face, c.face ? polygon : 0u);
        EXPECT_EQ(s.hit.faceGroup, c.face ? group : 5u);
        EXPECT_EQ(s.hit.kind3Polygon, c.kind3 ? polygon : 0u);
        EXPECT_EQ(s.hit.kind3Group, c.kind3 ? group : 6u);
        ExpectPoint(s.hit.push, 0, c.pushed ? 5 : 0, 0);
        ExpectPoint(s.hit.normal, 0, c.pushed && !c.inTotalOnly ? 5 : 0, 0);
    }
}

TEST_F(Collision, APolygonOutOfTheLayoutIsInvisible) {
    Shapes(rig, {{FloorAt(0).points, 0, 2}}, {0, 0xFE00, 0xFE00});
    rig.Load(1);
    Sphere& s = Fresh();
    Set(s.p1, 0, 50, 0);
    Set(s.p2, 0, 10, 0);
    Sweep(s, 20);
    ExpectPoint(s.p2, 0, 10, 0);
    EXPECT_EQ(s.hit.kinds, 0u);
}

TEST_F(Collision, AMissOutsideThePolygonLeavesThePoint) {
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, 90, 50, 90);  // beyond the triangle's long edge
    Set(s.p2, 90, 10, 90);
    Sweep(s, 20);
    ExpectPoint(s.p2, 90, 10, 90);
    EXPECT_EQ(s.hit.polygon, -1);
}

// The root's floor, then a leaf in its front holding the ceiling above.
TEST_F(Collision, AntiparallelNormalsGiveAFiniteEndPoint) {
    Shapes(rig, {FloorAt(0), CeilingAt(30)}, {0, 0xFE01, 0xFE00, 0, 0}, {1});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, 0, 15, 0);
    Set(s.p2, 0, 15, 0);
    Sweep(s, 20);
    for (float v : s.p2) EXPECT_TRUE(std::isfinite(v));
    ExpectPoint(s.p2, 0, 10, 0);  // up 5 to the floor's radius, then plainly down 10
    EXPECT_EQ(s.hit.polygon, 1);
}

TEST_F(Collision, ALoopingTreeEndsWithTheLine) {
    // The root's front child is the root again.
    Shapes(rig, {WallAt(-50)}, {0, 0, 0});
    rig.chunk.recordAt = 0x100;  // a block of its own: the line comes once per block
    rig.Load();
    LogCapture log;
    Sphere& s = Fresh();
    Set(s.p1, 0, 0, 100);
    Set(s.p2, 0, 0, -40);
    Sweep(s, 20);
    ExpectPoint(s.p2, 0, 0, -30);
    Sweep(s, 20);
    const std::string line = "[zp2] collision: block 0 data out of range\n";
    EXPECT_EQ(log.Text(), line);  // once for the block
}

// The line names the block by its place in the chain.
TEST_F(Collision, TheLineNamesTheBlock) {
    Shapes(rig, {WallAt(-50)}, {0, 0, 0});
    rig.chunk.recordAt = 0x180;
    rig.Load();
    const float still[3] = {0, 0, 0};
    MakeMoving(rig, still, still);
    LogCapture log;
    Sphere& s = Fresh();
    Set(s.p1, 0, 0, 100);
    Set(s.p2, 0, 0, -40);
    Sweep(s, 20);
    EXPECT_EQ(log.Text(), "[zp2] collision: block 1 data out of range\n");
}

TEST_F(Collision, NumbersOutsideTheTablesAreNotRead) {
    struct Case {
        const char* name;
        std::vector<uint16_t> tree, leaves;
    };
    const Case cases[] = {
        {"polygon past the count", {9, 0xFE00, 0xFE00}, {}},
        {"node past the tree", {0, 40, 0xFE00}, {}},
        {"leaf list past its end", {0, 0xFE03, 0xFE00, 0, 0}, {0}},
        {"leaf entry past the polygons", {0, 0xFE01, 0xFE00, 0, 0}, {700}},
        {"leaf start past the tree", {0, 0xFE00, 0xFE01}, {0}},
    };
    uint32_t at = 0x200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shapes(rig, {FloorAt(0)}, c.tree, c.leaves);
        rig.chunk.recordAt = at += 8;
        rig.Load();
        LogCapture log;
        Sphere& s = Fresh();
        Set(s.p1, 0, 50, 0);
        Set(s.p2, 0, 10, 0);
        Sweep(s, 20);
        for (float v : s.p2) EXPECT_TRUE(std::isfinite(v));
        EXPECT_NE(log.Text().find("[zp2] collision: block 0 data out of range\n"), std::string::npos);
    }
}

// Links that name no polygon of the block, or an entry past the link
// table: the neighbour is skipped with the line, the polygon's own push kept.
TEST_F(Collision, LinksOutsideTheBlockAreSkipped) {
    struct Case {
        const char* name;
        std::array<uint8_t, 4> links;
        std::vector<std::array<int16_t, 2>> table;
    };
    const Case cases[] = {
        {"a byte past the polygons", ByteLinks(5, 0, 0), {}},
        {"a byte before the first", ByteLinks(0, -1, 0), {}},
        {"edge 1's s16 past the polygons", TableLinks(300, 0), {{0, 0}}},
        {"an entry past the table", TableLinks(0, 1), {{0, 0}}},
        {"edge 3 of the table before the first", TableLinks(0, 0), {{0, -2}}},
    };
    uint32_t at = 0x300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
        for (int k = 0; k < 4; ++k) rig.chunk.polygons[0].links[k] = c.links[k];
        rig.chunk.linkTable = c.table;
        rig.chunk.recordAt = at += 8;
        rig.Load();
        LogCapture log;
        Sphere& s = Fresh();
        Set(s.p1, -10, 50, -10);
        Set(s.p2, -10, 10, -10);
        Sweep(s, 20);
        ExpectPoint(s.p2, -10, 20, -10);
        EXPECT_EQ(s.hit.polygon, 0);
        EXPECT_EQ(log.Text(), "[zp2] collision: block 0 data out of range\n");
    }
}

// A front and a back leaf with starts of their own: a sphere behind the
// root (a floor at 200) walks the back leaf, the floor at 0 at its second
// entry, not the wall the front leaf's entry names.
TEST_F(Collision, EachLeafTakesItsOwnStart) {
    Shapes(rig, {FloorAt(200), WallAt(-500), FloorAt(0)}, {0, 0xFE01, 0xFE01, 0, 1}, {1, 2});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, -10, 50, -10);
    Set(s.p2, -10, 10, -10);
    Sweep(s, 20);
    ExpectPoint(s.p2, -10, 20, -10);
    EXPECT_EQ(s.hit.polygon, 2);
}

TEST_F(Collision, ThePolygonOfTwoLeavesIsTestedOnce) {
    // Kind 14 sums every test: a second test would push twice as far.
    Shapes(rig, {WallAt(-500), FloorAt(0, 14)}, {0, 0xFE01, 0xFE01, 0, 0}, {1});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, 0, 50, 0);
    Set(s.p2, 0, 10, 0);
    Sweep(s, 20);
    ExpectPoint(s.hit.push, 0, 10, 0);
    EXPECT_EQ(rig.Polygon(1).group & 0x8000, 0);
}

TEST_F(Collision, TheCachedSweep) {
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, 0, 50, 0);
    Set(s.p2, 0, 10, 0);
    s.hit.polygon = -1;
    EXPECT_EQ(func_800FDBFC(GameWord(s.p1), GameWord(s.p2), 20, GameWord(&s.hit)), 1);
    ExpectPoint(s.p2, 0, 20, 0);
    ASSERT_EQ(s.hit.polygon, 0);

    // Resting on it: the re-test alone answers, as a full sweep would.
    Set(s.p1, -5, 21, -5);
    Set(s.p2, -5, 15, -5);
    EXPECT_EQ(func_800FDBFC(GameWord(s.p1), GameWord(s.p2), 20, GameWord(&s.hit)), 0);
    ExpectPoint(s.p2, -5, 20, -5);
    ExpectPoint(s.hit.push, 0, 5, 0);
    EXPECT_EQ(s.hit.polygon, 0);
    EXPECT_EQ(s.hit.kinds, 1u);

    // Clear of it: the full sweep runs.
    Set(s.p1, -5, 80, -5);
    Set(s.p2, -5, 60, -5);
    EXPECT_EQ(func_800FDBFC(GameWord(s.p1), GameWord(s.p2), 20, GameWord(&s.hit)), 1);
    ExpectPoint(s.p2, -5, 60, -5);
    EXPECT_EQ(s.hit.polygon, -1);
}

// A floor in the tree, and below the sphere four more surfaces that only
// reporting kinds hold, reached one from the other across edge 1.
TEST_F(Collision, TheNeighbourDepthFollowsThePlayers) {
    struct Case {
        int32_t arena, players;
        uint32_t kinds;
    };
    const uint32_t k0 = 1u, k2 = 1u << 2, k3 = 1u << 3, k13 = 1u << 13, k15 = 1u << 15;
    const Case cases[] = {
        {0, 1, k0 | k2 | k3 | k13 | k15}, {0, 2, k0 | k2 | k3 | k13}, {0, 3, k0 | k2 | k3},
        {0, 4, k0 | k2 | k3},             {1, 4, k0 | k2 | k3 | k13 | k15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players + 10 * c.arena);
        Shapes(rig, {FloorAt(0), FloorAt(2, 2), FloorAt(4, 3), FloorAt(6, 13), FloorAt(8, 15)}, {0, 0xFE00, 0xFE00});
        rig.Load();
        for (uint32_t i = 0; i < 4; ++i) rig.Polygon(i).links[0] = 1;
        D_8017C958 = c.arena;
        D_80173C28 = c.players;
        Sphere& s = Fresh();
        Set(s.p1, -10, 50, -10);
        Set(s.p2, -10, 15, -10);
        Sweep(s, 20);
        EXPECT_EQ(s.hit.kinds, c.kinds);
        ExpectPoint(s.p2, -10, 20, -10);
    }
}

TEST(CollisionInside, TheFailingEdgeWindingAndAxes) {
    struct Case {
        const char* name;
        int16_t v[3][3];
        int32_t origin[3];
        float q[3];
        uint32_t flags;
        int32_t edge;
    };
    const Case cases[] = {
        {"inside", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {1, 0, 1}, 0x20, 0},
        {"on edge 1", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {0, 0, 5}, 0x20, 0},
        {"on a corner", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {10, 0, 0}, 0x20, 0},
        {"past edge 1", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {-1, 0, 5}, 0x20, 1},
        {"past edge 2", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {6, 0, 6}, 0x20, 2},
        {"past edge 3", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {5, 0, -1}, 0x20, 3},
        {"past edges 1 and 3: the first", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {-1, 0, -1}, 0x20, 1},
        {"the other winding", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {}, {1, 0, 1}, 0x00, 1},
        {"reversed vertices", {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {}, {1, 0, 1}, 0x00, 0},
        {"z dominant: x and y", {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}, {}, {1, 1, 99}, 0x60, 0},
        {"z dominant, outside", {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}, {}, {1, -1, 0}, 0x60, 3},
        {"x dominant: y and z", {{0, 0, 0}, {0, 0, 10}, {0, 10, 0}}, {}, {99, 1, 1}, 0xA0, 0},
        {"x dominant, outside", {{0, 0, 0}, {0, 0, 10}, {0, 10, 0}}, {}, {0, -1, 1}, 0xA0, 1},
        {"the group's origin", {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {100, 0, 100}, {101, 0, 101}, 0x20, 0},
    };
    static int16_t v[3][3];
    static TrackVertexGroup group;
    static float q[3];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(v, c.v, sizeof v);
        std::memcpy(q, c.q, sizeof q);
        for (int k = 0; k < 3; ++k) group.origin[k] = c.origin[k];
        EXPECT_EQ(func_800FE004(GameWord(v[0]), GameWord(v[1]), GameWord(v[2]), GameWord(q), c.flags, GameWord(&group)),
                  c.edge);
    }
    // The raw test ignores origins and always takes the winding of bit 5.
    const int16_t raw[3][3] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
    std::memcpy(v, raw, sizeof v);
    q[0] = 1, q[1] = 0, q[2] = 1;
    EXPECT_EQ(func_800FDEB4(GameWord(v[0]), GameWord(v[1]), GameWord(v[2]), GameWord(q), 0x00), 0);
    q[0] = -1, q[2] = 5;
    EXPECT_EQ(func_800FDEB4(GameWord(v[0]), GameWord(v[1]), GameWord(v[2]), GameWord(q), 0x20), 1);
}

// More polygons than the marked list holds, each twice in one leaf: those
// past its room go unmarked, and no mark outlives the walk.
TEST_F(Collision, AWalkPastTheMarkedListLeavesNoMark) {
    rig.groups = {FloorAt(0).points};
    rig.chunk.polygons.assign(130, {kCollisionAbc, 1, 14, 0, 0});
    std::vector<uint16_t> leaves;
    for (int round = 0; round < 2; ++round)
        for (uint16_t i = 0; i < 130; ++i) leaves.push_back(i);
    rig.chunk.collisionTree = {0, uint16_t(0xFE00 + 260), 0xFE00, 0, 0};
    rig.chunk.leaves = leaves;
    rig.Load();
    Sphere& s = Fresh();
    Set(s.p1, -10, 50, -10);
    Set(s.p2, -10, 15, -10);
    Sweep(s, 20);
    ExpectPoint(s.p2, -10, 20, -10);
    ExpectPoint(s.hit.push, 0, 5, 0);
    for (uint32_t i = 0; i < 130; ++i) EXPECT_EQ(rig.Polygon(i).group & 0x8000, 0) << i;
}

// The floor at the root, then a second surface in its front leaf: against
// the floor's push the second moves at right angles to it; at a right angle
// both pushes are plain.
TEST_F(Collision, ASecondPushKeepsTheFirst) {
    struct Case {
        const char* name;
        CollisionShape second;
        float p1[3], p2[3], end[3], push[3];
    };
    const Case cases[] = {
        {"narrow V", {{{-100, 0, 0}, {100, 0, 0}, {-100, 160, 120}}}, {-50, 50, 60}, {-50, 15, 30}, {-50, 20, 40},
         {0, 0.2f, 6.4f}},
        {"right-angled corner", RightAngledCorner()[1], {-50, 50, 50}, {-50, 10, 10}, {-50, 20, 20}, {0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shapes(rig, {RightAngledCorner()[0], c.second}, {0, 0xFE01, 0xFE00, 0, 0}, {1});
        rig.Load();
        Sphere& s = Fresh();
        std::memcpy(s.p1, c.p1, sizeof s.p1);
        std::memcpy(s.p2, c.p2, sizeof s.p2);
        Sweep(s, 20);
        ExpectPoint(s.p2, c.end[0], c.end[1], c.end[2]);
        ExpectPoint(s.hit.push, c.push[0], c.push[1], c.push[2]);
        EXPECT_EQ(s.hit.polygon, 1);
    }
}

TEST_F(Collision, AMovingBlock) {
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    const float away[3] = {1000, 0, 0};
    MakeMoving(rig, away, away);
    Sphere& s = Fresh();
    Set(s.p1, 1003.25f, 80, 7.5f);
    Set(s.p2, 1001.5f, 60, 3.75f);
    Sweep(s, 20);
    ExpectPoint(s.p2, 1001.5f, 60, 3.75f);  // written back through the block's frame
    EXPECT_EQ(s.hit.polygon, -1);

    // Rising 30 through a sphere that stands still: in front of the floor
    // at the last tick, behind it now.
    Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
    rig.Load();
    const float below[3] = {0, -30, 0}, level[3] = {0, 0, 0};
    MakeMoving(rig, below, level);
    Set(s.p1, -10, -5, -10);
    Set(s.p2, -10, -5, -10);
    Sweep(s, 20);
    ExpectPoint(s.p2, -10, 20, -10);
    ExpectPoint(s.hit.push, 0, 25, 0);
    EXPECT_EQ(s.hit.block, rig.Data());
}

// Render vertices (16 bytes, the group word without bit 31) and collision
// vertices (6 bytes) place a polygon alike, the group's origin added.
TEST_F(Collision, EitherVertexFormPlacesTheFloor) {
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render);
        Shapes(rig, {FloorAt(0)}, {0, 0xFE00, 0xFE00});
        rig.renderGroups = {render};
        rig.origins = {{0, 50, 0}};
        rig.Load();
        EXPECT_EQ(GamePtr<TrackVertexGroup>(rig.Record().vertexGroups)->vertices >> 31, render ? 0u : 1u);
        Sphere& s = Fresh();
        Set(s.p1, -10, 100, -10);
        Set(s.p2, -10, 60, -10);
        Sweep(s, 20);
        ExpectPoint(s.p2, -10, 70, -10);
        EXPECT_EQ(s.hit.polygon, 0);
    }
    rig.origins.clear();
}

// The cached re-test spreads from the last polygon over the mesh: from
// polygon 0 a sphere resting over any of the eight is found without a tree
// (polygon 7 lies five links away, the re-test's depth); without links only
// polygon 0 itself is, and a full sweep runs.
TEST_F(Collision, TheRetestWalksTheMesh) {
    const float centres[8][2] = {{-70, -70}, {-30, -30}, {30, -70}, {70, -30}, {-70, 30}, {-30, 70}, {30, 30}, {70, 70}};
    for (LinkForm form : {LinkForm::kBytes, LinkForm::kTable, LinkForm::kNone}) {
        for (int32_t k = 0; k < 8; ++k) {
            SCOPED_TRACE(int(form) * 10 + k);
            EightTriangles(rig, {0, 0xFE00, 0xFE00}, form);
            rig.Load();
            Sphere& s = Fresh();
            s.hit.polygon = 0;
            s.hit.block = rig.Data();
            Set(s.p1, centres[k][0], 21, centres[k][1]);
            Set(s.p2, centres[k][0], 15, centres[k][1]);
            const bool found = form != LinkForm::kNone || k == 0;
            EXPECT_EQ(func_800FDBFC(GameWord(s.p1), GameWord(s.p2), 20, GameWord(&s.hit)), found ? 0 : 1);
            EXPECT_EQ(s.hit.polygon, found ? k : -1);
            ExpectPoint(s.p2, centres[k][0], found ? 20 : 15, centres[k][1]);
        }
    }
}

// A sphere crossing the seam from a flat triangle onto a 45-degree ramp that
// no tree names: the ramp's push comes only through the flat one's link
// across the seam, in the full sweep (every edge of a polygon hit) and in
// the re-test (the failing edge of the pushed point's foot).
TEST_F(Collision, ASphereCrossingASeamIsPushedByTheNeighbour) {
    const std::array<int16_t, 9> ramp = {0, 0, 100, 0, 0, 100, 0, 0, 100};
    struct Case {
        LinkForm form;
        bool cached;
    };
    const Case cases[] = {{LinkForm::kBytes, false}, {LinkForm::kTable, false}, {LinkForm::kNone, false},
                          {LinkForm::kBytes, true},  {LinkForm::kTable, true},  {LinkForm::kNone, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.form) * 10 + c.cached);
        EightTriangles(rig, {1, 0xFE00, 0xFE00}, c.form, ramp);
        rig.chunk.polygons[2].axis = 1;  // the ramp's kind
        rig.Load();
        Sphere& s = Fresh();
        // Through the flat triangle's plane inside it, ending over the ramp.
        Set(s.p1, -60, 30, -20);
        Set(s.p2, 4, -5, -20);
        if (c.cached) {
            s.hit.polygon = 1;
            s.hit.block = rig.Data();
            EXPECT_EQ(func_800FDBFC(GameWord(s.p1), GameWord(s.p2), 20, GameWord(&s.hit)), 0);
        } else {
            Sweep(s, 20);
        }
        if (c.form == LinkForm::kNone) {
            ExpectPoint(s.p2, 4, 20, -20);
            EXPECT_EQ(s.hit.polygon, 1);
            EXPECT_EQ(s.hit.kinds, 1u);
            continue;
        }
        // Up 25 off the flat one, then plainly out along (-1, 1, 0) / sqrt 2
        // to 20 from the ramp: 20 - 16 / sqrt 2 of it.
        const float out = (20.0f - 16.0f / std::sqrt(2.0f)) / std::sqrt(2.0f);
        EXPECT_NEAR(s.p2[0], 4 - out, 1e-3f);
        EXPECT_NEAR(s.p2[1], 20 + out, 1e-3f);
        EXPECT_NEAR(s.p2[2], -20, 1e-3f);
        EXPECT_EQ(s.hit.polygon, 2);
        EXPECT_EQ(s.hit.kinds, 3u);
        EXPECT_NEAR(s.hit.push[0], -out, 1e-3f);
        EXPECT_NEAR(s.hit.push[1], 25 + out, 1e-3f);
    }
}

}  // namespace
