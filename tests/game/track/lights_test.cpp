// Object lighting over a small static course the tests write: a light tree
// of one node splitting the world at x = 0, a light grid, dynamic lights and
// the route's ambient colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "game/core/address.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "tests/support/route_fixture.h"
#include "zp2_data.h"

namespace {

using zp2test::TestWord;

// Checks how a block of up to seven object lights is filled from static and dynamic lights, and
// how its ambient colour, set-up and small helpers behave. A test builds a Course, which resets
// the shared globals and most of the test memory, writes lights and tables at the offsets below,
// and hands the table limits over with Register. Fill then computes the lights at a point, and
// Colour reads them back from the set that the parity selects. A change to the limits counts only
// after Register, and a second Fill of the same parity needs a new frame number in D_80091E74.
constexpr u32 kStatic = 0x30000, kIndices = 0x30400, kTree = 0x30500, kPolygons = 0x30600, kGroups = 0x30700,
              kVertices = 0x30800, kNormals = 0x30900, kGrid = 0x30A00, kSpans = 0x30B00, kSpanLights = 0x30C00,
              kDynamic = 0x31000, kBlock = 0x32000, kTracker = 0x33000;

TrackBlockData& Data() { return *GamePtr<TrackBlockData>(TestWord(zp2test::kRouteData)); }
StaticLight* Statics() { return GamePtr<StaticLight>(TestWord(kStatic)); }
LightBlock& Block() { return *GamePtr<LightBlock>(TestWord(kBlock)); }
DynamicLight& Dyn(int i) { return GamePtr<DynamicLight>(TestWord(kDynamic))[i]; }
// The address form of Dyn(i). The stride of 48 bytes has to equal the size of DynamicLight, or the
// list would link to other bytes than the ones Dyn writes.
u32 DynWord(int i) { return TestWord(kDynamic) + 48u * u32(i); }
u16* Tree() { return GamePtr<u16>(TestWord(kTree)); }
s16* Indices() { return GamePtr<s16>(TestWord(kIndices)); }

void SetStatic(int i, s32 x, s32 y, s32 z, s16 outer, s16 inner, u8 r, u8 g, u8 b) {
    Statics()[i] = StaticLight{{x, y, z}, outer, inner, r, g, b, 0};
}

// The static course with `sections` route entries (none: no route) and the
// limits its tables are bounded by.
struct Course {
    // A copy of the registered limits, so edits here stay private until Register passes them on.
    TrackLimits limits;
    // Ends in a known state: parity 0, frame 100, not paused, full start light, empty dynamic
    // list. The route table has to come first, since the limits are looked up from its data.
    explicit Course(s32 sections = 4) {
        zp2test::RouteTable(sections);
        limits = *TrackLimitsFor(TestWord(zp2test::kRouteData));
        // Zeroes every table up to and including the block, but stops where kTracker begins. The
        // zeros matter later: the vertices stay at the origin, unset static lights stay black, and
        // both frame stamps differ from 100, so the first Fill is not taken for a repeat.
        for (u32 o = kStatic; o < kBlock + 0x1000; o += 4) GameStore32(TestWord(o), 0);
        D_80091E70 = 0;
        D_80091E74 = 100;
        D_8017C940 = 0;
        D_80174728 = 1.0f;
        D_8017C93C = 0;
        func_8004E594(TestWord(kBlock));
        // The set-up call leaves both counts at 7. Zeroing them lets a test tell a count written
        // by Fill from the default.
        Block().count[0] = Block().count[1] = 0;
    }
    void Register() { TrackRegisterLimits(limits); }
    // One node on polygon 0, the plane x = 0: the front leaf (x >= 0) names
    // light 0, the back leaf light 1.
    void TreeOfOneNode() {
        TrackBlockData& d = Data();
        d.lightTree = TestWord(kTree);
        d.lightIndices = TestWord(kIndices);
        d.staticLights = TestWord(kStatic);
        d.polygons = TestWord(kPolygons);
        d.vertexGroups = TestWord(kGroups);
        d.planeNormals = TestWord(kNormals);
        // Word 0 is the node's polygon, and words 1 and 2 are its children, where bit 15 marks a
        // leaf and the low bits give its number of lights. Words 3 and 4 are where the front and
        // back leaf start in the index list, so the front reads Indices()[0] and the back
        // Indices()[1].
        const u16 tree[] = {0, 0x8001, 0x8001, 0, 1};
        std::memcpy(Tree(), tree, sizeof tree);
        Indices()[0] = 0;
        Indices()[1] = 1;
        GamePtr<CollisionPolygon>(TestWord(kPolygons))[0] = CollisionPolygon{0, 1, 0, 0, 0, {}};
        // The group's origin and the zeroed vertices place the polygon at the world origin.
        // Together with the normal along +x this makes the plane x = 0.
        GamePtr<TrackVertexGroup>(TestWord(kGroups))[0] = TrackVertexGroup{TestWord(kVertices), {0, 0, 0}};
        const f32 normal[3] = {1.0f, 0.0f, 0.0f};
        std::memcpy(GamePtr<f32>(TestWord(kNormals)), normal, sizeof normal);
        // These limits match the tables written above exactly, so a test can step outside one by
        // changing a single number.
        limits.lightTreeWords = 5;
        limits.lightIndices = 2;
        limits.staticLights = 2;
        limits.polygons = 1;
        limits.planes = 1;
        limits.groupVertices = {3};
        Register();
    }
    // The tree's tables without a tree: only dynamic lights reach a fill.
    void WithoutTree() {
        TreeOfOneNode();
        // The tree's address stays set and only its registered length drops to 0, so the length
        // alone has to keep the static lights out.
        limits.lightTreeWords = 0;
        Register();
    }
    // origin 0, `columns` x 1 cells of `cell`; cell 0 holds one span of
    // light 0 over vertical cells 0..1.
    void Grid(s32 cell, s32 columns = 2) {
        TrackBlockData& d = Data();
        // Without a tree address the fill takes its static lights from the grid.
        d.lightTree = 0;
        d.gridCell = cell;
        d.gridColumns = columns;
        d.gridRows = 1;
        d.grid = TestWord(kGrid);
        // The grid is reached through addresses, not indices: the cell word points to its spans,
        // the span to a list of words, and each of those to a static light. The remaining cell
        // words stay 0, which means no spans.
        GamePtr<u32>(TestWord(kGrid))[0] = TestWord(kSpans);
        GamePtr<LightGridSpan>(TestWord(kSpans))[0] = LightGridSpan{TestWord(kSpanLights), 0x8001, 1, 0};
        GamePtr<u32>(TestWord(kSpanLights))[0] = TestWord(kStatic);
        limits.gridWords = u32(columns);
        Register();
    }
};

void Fill(f32 x, f32 y = 0.0f, f32 z = 0.0f) { func_800EE224(TestWord(kBlock), x, y, z); }

struct Seen {
    s32 r, g, b;
};
// Returns one light's colour from the chosen set and also checks that the second copy of the three
// bytes agrees, so each colour check covers both copies.
Seen Colour(int light, int parity = 0) {
    const auto& l = Block().set[parity].light[light];
    EXPECT_EQ(0, std::memcmp(l.colour, l.colourCopy, 3)) << "the copy matches";
    return {l.colour[0], l.colour[1], l.colour[2]};
}

// Pushes lights so that the list runs in the order given.
void List(const std::vector<int>& order) {
    // Drops the previous list first. Each push goes to the head, so pushing from the back makes
    // order[0] the first light visited.
    D_8017C93C = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it) func_800EED20(DynWord(*it));
}

void Point(int i, f32 x, f32 y, f32 z, f32 reach2, u8 red, s32 kind = 0) {
    // Clears the whole light, including direction, cone and link, so a test sets those afterwards.
    // reach2 is the squared radius: 10000 means a reach of 100.
    Dyn(i) = DynamicLight{};
    Dyn(i).pos[0] = x;
    Dyn(i).pos[1] = y;
    Dyn(i).pos[2] = z;
    Dyn(i).reach2 = reach2;
    Dyn(i).red = red;
    Dyn(i).kind = kind;
}

// ---- static lights

TEST(StaticLights, FallOffBetweenTheRadiiDimmedByTheStartLight) {
    // Between the radii the strength falls linearly: at 600 it is (1000 - 600) / (1000 - 200) =
    // 0.5, so 200 becomes 100. A start light of 0.5 halves that again, and blue 50 x 0.25 = 12.5
    // is cut to 12. A light that adds nothing, whether out of reach or dimmed to black, is not
    // counted.
    const struct {
        const char* name;
        s16 outer, inner;
        f32 x, factor;
        s32 count;
        Seen colour;
        s8 dir;
    } kCases[] = {
        {"between the radii", 1000, 200, 600, 1.0f, 1, {100, 50, 25}, 127},
        {"half start light", 1000, 200, 600, 0.5f, 1, {50, 25, 12}, 127},
        {"inside the inner radius", 1000, 200, 100, 1.0f, 1, {200, 100, 50}, 127},
        {"equal radii: full", 1000, 1000, 600, 1.0f, 1, {200, 100, 50}, 127},
        {"at the outer radius", 1000, 200, 1000, 1.0f, 0, {0, 0, 0}, 0},
        {"beyond it", 1000, 200, 1500, 1.0f, 0, {0, 0, 0}, 0},
        {"a black light", 1000, 200, 600, 0.0f, 0, {0, 0, 0}, 0},
    };
    for (const auto& c : kCases) {
        Course course;
        course.TreeOfOneNode();
        SetStatic(0, 0, 0, 0, c.outer, c.inner, 200, 100, 50);
        // Has to follow the Course, whose constructor sets the factor back to 1.
        D_80174728 = c.factor;
        Fill(c.x, 0.0f, 0.0f);
        EXPECT_EQ(Block().count[0], c.count) << c.name;
        const Seen s = Colour(0);
        EXPECT_EQ(s.r, c.colour.r) << c.name;
        EXPECT_EQ(s.g, c.colour.g) << c.name;
        EXPECT_EQ(s.b, c.colour.b) << c.name;
        if (c.count == 1) {
            // (p - s) / d x 128, a full +1 kept inside the signed byte.
            EXPECT_EQ(Block().set[0].light[0].dir[0], c.dir) << c.name;
            EXPECT_EQ(Block().set[0].light[0].dir[1], 0) << c.name;
        }
    }
}

TEST(StaticLights, TheTreeTakesTheLeafOfThePointsSideOfThePlane) {
    Course course;
    course.TreeOfOneNode();
    // Equal radii give full strength anywhere within reach, so the colour alone tells which leaf
    // was taken: red for the front, green for the back.
    SetStatic(0, 100, 0, 0, 1000, 1000, 10, 0, 0);
    SetStatic(1, -100, 0, 0, 1000, 1000, 0, 20, 0);
    Fill(0.0f);  // on the plane: the front
    EXPECT_EQ(Colour(0).r, 10);
    // The light lies on the +x side, so (0 - 100) / 100 = -1, stored as -127, the mirror of the
    // +127 at the other end.
    EXPECT_EQ(Block().set[0].light[0].dir[0], -127);
    // Without a new frame number the second Fill would return early and leave the red light in
    // place.
    D_80091E74 += 1;
    Fill(-1.0f);
    EXPECT_EQ(Colour(0).g, 20);
    EXPECT_EQ(Colour(0).r, 0);
}

TEST(StaticLights, BrokenTreesReadNothingOutsideTheirTables) {
    // Light 0 is in reach and lit, and in the cases with a broken tree both index entries name it,
    // so a read that strays is likely to show up as a count of 1. The three-word tree shows this
    // best: words 3 and 4 still hold valid starts from TreeOfOneNode, and only the limit of 3
    // keeps them from being used. The leaf of three lights over a list of two is dropped whole,
    // not cut to the two entries that exist.
    const struct {
        const char* name;
        std::vector<u16> tree;
        s16 first;
        s16 number;
        u32 words;
    } kCases[] = {
        {"a tree looping on itself", {0, 0, 0, 0, 0}, 0, 0, 5},
        {"a child past the tree", {0, 40, 40, 0, 0}, 0, 0, 5},
        {"a leaf whose start word is past the tree", {0, 0x8001, 0x8001}, 0, 0, 3},
        {"a leaf starting past the index list", {0, 0x8001, 0x8001, 2, 2}, 0, 0, 5},
        {"a negative leaf start", {0, 0x8001, 0x8001, 0xFFFF, 0xFFFF}, 0, 0, 5},
        {"a leaf running past the index list", {0, 0x8003, 0x8003, 0, 0}, 0, 0, 5},
        {"a light number past the lights", {0, 0x8001, 0x8001, 0, 0}, 5, 5, 5},
        {"a negative light number", {0, 0x8001, 0x8001, 0, 0}, -1, -1, 5},
    };
    for (const auto& c : kCases) {
        Course course;
        course.TreeOfOneNode();
        SetStatic(0, 0, 0, 0, 1000, 1000, 10, 10, 10);
        std::memcpy(Tree(), c.tree.data(), 2 * c.tree.size());
        Indices()[0] = c.first;
        Indices()[1] = c.number;
        course.limits.lightTreeWords = c.words;
        course.Register();
        Fill(50.0f);
        EXPECT_EQ(Block().count[0], 0) << c.name;
    }
    // A polygon number past the polygons is no plane: the front is taken.
    Course course;
    course.TreeOfOneNode();
    SetStatic(0, 0, 0, 0, 1000, 1000, 10, 10, 10);
    // The point is on the back side, whose light 1 is black and would not count. A count of 1
    // therefore proves that the front leaf was taken.
    Tree()[0] = 9;
    Fill(-50.0f);
    EXPECT_EQ(Block().count[0], 1);
}

// ---- dynamic lights

TEST(DynamicLights, PointConeAndSoftSpotFalloff) {
    // (40, 0, 30) lies at d = 50 with c = 0.6 exactly, on the edge of a cone
    // of threshold 0.6.
    const struct {
        const char* name;
        s32 kind;
        f32 x, z, cone;
        s32 count;
        s32 red;
    } kCases[] = {
        {"point at d = 50", 0, 0, 50, 0.5f, 1, 191},
        {"point of kind 7 lights objects", 7, 0, 50, 0.5f, 1, 191},
        {"point exactly at the object", 0, 0, 0, 0.5f, 0, 0},
        {"point at the radius", 0, 0, 100, 0.5f, 0, 0},
        {"cone straight ahead", 2, 0, 50, 0.5f, 1, 191},
        {"cone on its edge", 2, 40, 30, 0.6f, 0, 0},
        {"cone behind", 2, 0, -50, 0.5f, 0, 0},
        {"soft spot beside the cone", 1, 40, 30, 0.6f, 1, 143},
        {"soft spot far behind", 1, 0, -99, 0.5f, 0, 0},
    };
    for (const auto& c : kCases) {
        Course course;
        course.WithoutTree();
        Point(0, 0, 0, 0, 10000.0f, 255, c.kind);
        // The light faces +z, so c is z / d: 30 / 50 = 0.6 for the point beside the axis and -1
        // for one behind.
        Dyn(0).dir[2] = 1.0f;
        Dyn(0).cone = c.cone;
        List({0});
        D_80174728 = 0.5f;  // does not dim dynamic lights
        Fill(c.x, 0.0f, c.z);
        EXPECT_EQ(Block().count[0], c.count) << c.name;
        EXPECT_EQ(Colour(0).r, c.red) << c.name;
        if (c.count == 1 && c.x == 0.0f) {
            EXPECT_EQ(Block().set[0].light[0].dir[2], 127) << c.name;
        }
    }
}

TEST(DynamicLights, SevenStrongestAreKept) {
    Course course;
    course.WithoutTree();
    // At d = 50 of R^2 = 10000 each gives three quarters of its red.
    const u8 reds[] = {100, 100, 200, 200, 200, 200, 200, 100, 120};
    for (int i = 0; i < 9; ++i) Point(i, 0, 0, 50, 10000.0f, reds[i]);
    List({0, 1, 2, 3, 4, 5, 6, 7});
    Fill(0.0f);
    EXPECT_EQ(Block().count[0], 7);
    EXPECT_EQ(Colour(0).r, 75);  // the eighth was no stronger
    EXPECT_EQ(Colour(1).r, 75);
    D_80091E74 += 1;
    // Light 8 arrives as 90 and beats the tied 75s. It takes slot 0 and leaves slot 1 alone, so
    // the new light goes into the slot it displaces and the others do not move.
    List({0, 1, 2, 3, 4, 5, 6, 8});
    Fill(0.0f);
    EXPECT_EQ(Colour(0).r, 90);  // the lower-numbered of the weakest
    EXPECT_EQ(Colour(1).r, 75);
    EXPECT_EQ(Colour(2).r, 150);
    // A fill with fewer lights clears the rest.
    D_80091E74 += 1;
    List({2});
    Fill(0.0f);
    EXPECT_EQ(Block().count[0], 1);
    EXPECT_EQ(Colour(0).r, 150);
    for (int i = 1; i < 7; ++i) EXPECT_EQ(Colour(i).r, 0) << i;
}

// ---- the frame stamp and the pause

TEST(LightFill, OncePerFrameAndParity) {
    Course course;
    course.TreeOfOneNode();
    SetStatic(0, 0, 0, 0, 1000, 1000, 10, 0, 0);
    // Marks the other set so that a single stray byte written by a fill of parity 0 shows up.
    std::memset(&Block().set[1], 0x5A, sizeof(LightSet));
    Fill(50.0f);
    EXPECT_EQ(Block().stamp[0], 100u);
    SetStatic(0, 0, 0, 0, 1000, 1000, 90, 0, 0);
    Fill(50.0f);
    EXPECT_EQ(Colour(0).r, 10) << "a second fill in the frame does nothing";
    const auto* other = reinterpret_cast<const u8*>(&Block().set[1]);
    for (size_t i = 0; i < sizeof(LightSet); ++i) ASSERT_EQ(other[i], 0x5A) << i;
    // The frame number is still 100, but each parity has its own stamp, so this fill runs and
    // picks up the changed red of 90.
    D_80091E70 = 1;
    Fill(50.0f);
    EXPECT_EQ(Block().stamp[1], 100u);
    EXPECT_EQ(Colour(0, 1).r, 90);
}

TEST(LightFill, PausedTheTreePathRepeatsTheOtherSetWithoutItsCount) {
    Course course;
    course.TreeOfOneNode();
    SetStatic(0, 0, 0, 0, 1000, 1000, 10, 0, 0);
    Fill(50.0f);
    D_80091E70 = 1;
    D_80091E74 = 101;
    D_8017C940 = 1;
    Block().count[1] = 3;
    // The point has moved to the back side, whose light is black. A freshly computed set would
    // differ from set 0, so equality proves the copy.
    Fill(-50.0f);
    EXPECT_EQ(0, std::memcmp(&Block().set[1], &Block().set[0], sizeof(LightSet)));
    EXPECT_EQ(Block().count[1], 3);
    EXPECT_EQ(Block().stamp[1], 101u);
}

// ---- the grid

TEST(LightGrid, CellsDivideTowardZero) {
    // With cells of 1000, x = -500 gives -0.5, which truncates to cell 0, while -1500 gives -1 and
    // is outside. Outside the grid the old count and the lights after the first survive; a cell
    // whose span misses the point, or a cell size that is not positive, gives an empty, cleared
    // result.
    const struct {
        const char* name;
        s32 cell;
        f32 x, y;
        s32 count;
        bool kept;
    } kCases[] = {
        {"inside cell 0", 1000, 500, 500, 1, false},
        {"x = -500 falls in cell 0", 1000, -500, 500, 1, false},
        {"x = -1500 is outside", 1000, -1500, 500, 3, true},
        {"x past the columns", 1000, 2500, 500, 3, true},
        {"a span below the point", 1000, 500, 2500, 0, false},
        {"a NaN point is outside", 1000, std::numeric_limits<f32>::quiet_NaN(), 0, 3, true},
        {"cell size 0: no static lights", 0, 500, 500, 0, false},
        {"negative cell size: no static lights", -1000, 500, 500, 0, false},
    };
    for (const auto& c : kCases) {
        Course course;
        course.Grid(c.cell);
        SetStatic(0, 0, 0, 0, 30000, 30000, 10, 0, 0);
        Block().count[0] = 3;
        // Old colours that show whether a slot was cleared or kept. Both copies are set because
        // Colour compares them.
        for (int i = 0; i < 3; ++i) Block().set[0].light[i].colour[1] = Block().set[0].light[i].colourCopy[1] = 7;
        D_8017C940 = 1;  // the grid path does not look at the pause
        Fill(c.x, c.y, 0.0f);
        EXPECT_EQ(Block().count[0], c.count) << c.name;
        EXPECT_EQ(Colour(0).g, 0) << c.name << ": light 0 is always cleared";
        EXPECT_EQ(Colour(0).r, c.count == 1 ? 10 : 0) << c.name;
        EXPECT_EQ(Colour(1).g, c.kept ? 7 : 0) << c.name;
    }
}

TEST(LightGrid, CellWordsPastTheGridAreNotRead) {
    Course course;
    course.Grid(1000, 2);
    // x = 1500 falls in column 1, which gridColumns allows and whose word below points to a valid
    // span. Only the registered length of one word keeps it from being read, otherwise the count
    // would be 1.
    course.limits.gridWords = 1;
    course.Register();
    SetStatic(0, 0, 0, 0, 30000, 30000, 10, 0, 0);
    GamePtr<u32>(TestWord(kGrid))[1] = TestWord(kSpans);
    Fill(1500.0f, 500.0f);
    EXPECT_EQ(Block().count[0], 0);
}

// ---- ambient colour and set-up

TEST(Ambient, FromTheSectionUnderTheTracker) {
    // The colour is blended from the tracker's section towards the next by the fraction: red 100 +
    // 0.25 x (200 - 100) = 125, blue 100 - 25 = 75. The start light then scales it, and 62.5 is
    // cut to 62. Section 3 is the last of four and has no next one, so its own colour comes out
    // unchanged.
    const struct {
        const char* name;
        s16 section;
        f32 factor;
        Seen want;
    } kCases[] = {
        {"a quarter of the way", 1, 1.0f, {125, 100, 75}},
        {"half start light", 1, 0.5f, {62, 50, 37}},
        {"the last section leans on itself", 3, 1.0f, {200, 100, 0}},
        {"a lost tracker leaves it", -1, 1.0f, {9, 9, 9}},
        {"past the sections leaves it", 4, 1.0f, {9, 9, 9}},
    };
    for (const auto& c : kCases) {
        Course course;
        TrackSection* s = GamePtr<TrackSection>(zp2test::RouteWord());
        const u8 a[3] = {100, 100, 100}, b[3] = {200, 100, 0};
        std::memcpy(s[1].ambient, a, 3);
        std::memcpy(s[2].ambient, b, 3);
        std::memcpy(s[3].ambient, b, 3);
        PositionTracker& t = *GamePtr<PositionTracker>(TestWord(kTracker));
        t = PositionTracker{};
        // The section and fraction are read from the entry that side selects, so only index 1 is
        // filled in.
        t.side = 1;
        t.section[1] = c.section;
        t.fraction[1] = 0.25f;
        D_80174728 = c.factor;
        // Eight bytes cover the colour and its copy four bytes later. The nines show when nothing
        // was written.
        std::memset(Block().set[0].ambient, 9, 8);
        func_800F1B64(TestWord(kBlock), TestWord(kTracker));
        const u8* got = Block().set[0].ambient;
        EXPECT_EQ(got[0], c.want.r) << c.name;
        EXPECT_EQ(got[1], c.want.g) << c.name;
        EXPECT_EQ(got[2], c.want.b) << c.name;
        EXPECT_EQ(0, std::memcmp(got, got + 4, 3)) << c.name;
    }
}

TEST(Ambient, WithoutSectionsGrey) {
    Course course(0);
    D_80091E70 = 1;
    func_800F1B64(TestWord(kBlock), TestWord(kTracker));
    const u8* got = Block().set[1].ambient;
    // Bytes 3 and 7 follow the two colours and are not checked.
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(got[i], 128) << i;
    EXPECT_EQ(Block().set[0].ambient[0], 0);
}

TEST(LightSetUp, DefaultsAndTheAmbientReset) {
    Course course;
    // Fills the block with a marker so that untouched fields stand out: the set-up leaves the
    // stamps alone.
    std::memset(&Block(), 0x5A, sizeof(LightBlock));
    func_8004E594(TestWord(kBlock));
    EXPECT_EQ(Block().lit, 1);
    EXPECT_EQ(Block().count[0], 7);
    EXPECT_EQ(Block().count[1], 7);
    EXPECT_EQ(Block().stamp[0], 0x5A5A5A5Au);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(Block().set[k].ambient[0], 0);
        EXPECT_EQ(Block().set[k].ambientCopy[2], 0);
        for (const auto& l : Block().set[k].light) {
            EXPECT_EQ(l.colour[0], 0);
            EXPECT_EQ(l.colourCopy[2], 0);
            EXPECT_EQ(l.dir[0], 73);
            EXPECT_EQ(l.dir[2], 73);
        }
    }
    D_80091E70 = 1;
    // The reset clears lit and greys the ambient of the current parity only; set 0 keeps its
    // zeros.
    func_800EEC78(TestWord(kBlock));
    EXPECT_EQ(Block().lit, 0);
    EXPECT_EQ(Block().set[1].ambient[0], 128);
    EXPECT_EQ(Block().set[1].ambientCopy[2], 128);
    EXPECT_EQ(Block().set[0].ambient[0], 0);
}

TEST(LightList, PushesAtTheHead) {
    Course course;
    func_800EED20(DynWord(0));
    func_800EED20(DynWord(1));
    EXPECT_EQ(D_8017C93C, DynWord(1));
    EXPECT_EQ(Dyn(1).next, DynWord(0));
    EXPECT_EQ(Dyn(0).next, 0u);
}

TEST(DynamicLights, TheWeakestOfTheSevenIsFoundInAnyPlace) {
    Course course;
    course.WithoutTree();
    // Three quarters of each red at d = 50: 150 six times, then 75 in the
    // last place; the eighth (120) takes that place, the ninth (30) none.
    const u8 reds[] = {200, 200, 200, 200, 200, 200, 100, 160, 40};
    for (int i = 0; i < 9; ++i) Point(i, 0, 0, 50, 10000.0f, reds[i]);
    List({0, 1, 2, 3, 4, 5, 6, 7, 8});
    Fill(0.0f);
    EXPECT_EQ(Block().count[0], 7);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Colour(i).r, 150) << i;
    EXPECT_EQ(Colour(6).r, 120);
}

TEST(DynamicLights, EveryAxisCountsInTheDistance) {
    // Each offset has a squared length of 2500, as 30^2 + 40^2 also does, so leaving out an axis
    // would change the red of 191.
    const struct {
        const char* name;
        f32 x, y, z;
        s32 red;
    } kCases[] = {
        {"50 along x", 50, 0, 0, 191},
        {"50 above", 0, 50, 0, 191},
        {"50 along z", 0, 0, 50, 191},
        {"30 above and 40 along z", 0, 30, 40, 191},
    };
    for (const auto& c : kCases) {
        Course course;
        course.WithoutTree();
        Point(0, 0, 0, 0, 10000.0f, 255);
        List({0});
        Fill(c.x, c.y, c.z);
        EXPECT_EQ(Block().count[0], 1) << c.name;
        EXPECT_EQ(Colour(0).r, c.red) << c.name;
    }
}

TEST(StaticLights, ANodesPlaneComesFromItsPolygonsGroupWithoutTheQueryMark) {
    // Group 1 lies 100 along x; its polygon carries the query mark (bit 15).
    Course course;
    course.TreeOfOneNode();
    GamePtr<TrackVertexGroup>(TestWord(kGroups))[1] = TrackVertexGroup{TestWord(kVertices), {100, 0, 0}};
    // Without bit 15 this is group 1. The limits need an entry for that group too, hence the
    // second 3 below.
    GamePtr<CollisionPolygon>(TestWord(kPolygons))[0].group = 0x8001;
    course.limits.groupVertices = {3, 3};
    course.Register();
    // Both lights share one place and reach, so only the side of the plane decides. At x = 50 the
    // plane of group 0 would give the front and red; the plane at x = 100 gives the back and
    // green.
    SetStatic(0, 0, 0, 0, 1000, 1000, 10, 0, 0);
    SetStatic(1, 0, 0, 0, 1000, 1000, 0, 20, 0);
    Fill(50.0f);  // behind the plane x = 100
    EXPECT_EQ(Colour(0).g, 20);
    D_80091E74 += 1;
    Fill(150.0f);
    EXPECT_EQ(Colour(0).r, 10);
}

TEST(LightGrid, VerticalCellsCountFromTheGridsOwnHeight) {
    // Origin 2,000 below: y = -1,500 is vertical cell 0, inside the span.
    const struct {
        f32 y;
        s32 count;
    } kCases[] = {{-1500.0f, 1}, {-3500.0f, 0}, {500.0f, 0}};
    // The height is measured from the origin before dividing: -1500 + 2000 = 500 is cell 0, -3500
    // gives -1 and 500 gives 2, both outside the span 0..1. Ignoring the origin would light y =
    // 500 and not y = -1500.
    for (const auto& c : kCases) {
        Course course;
        course.Grid(1000);
        Data().gridOrigin[1] = -2000;
        SetStatic(0, 0, 0, 0, 30000, 30000, 10, 0, 0);
        Fill(500.0f, c.y, 0.0f);
        EXPECT_EQ(Block().count[0], c.count) << c.y;
    }
}

TEST(LightGrid, DynamicLightsJoinTheCellsLights) {
    Course course;
    course.Grid(1000);
    SetStatic(0, 0, 0, 0, 30000, 30000, 10, 0, 0);
    Point(0, 500, 500, 50, 10000.0f, 255);
    List({0});
    Fill(500.0f, 500.0f, 0.0f);
    // The static light takes slot 0 and the dynamic one, at a distance of 50, the next free slot.
    EXPECT_EQ(Block().count[0], 2);
    EXPECT_EQ(Colour(0).r, 10);
    EXPECT_EQ(Colour(1).r, 191);
}

TEST(LightHelpers, ThePlaneSideAndTheCyclicIndex) {
    Course course;
    // The tracker area serves as scratch here: the point at +0, a point on the plane as integers
    // at +16, the normal at +32. The side is 1 when (point - on) . normal is zero or more, so x =
    // 10 counts as the front.
    f32* point = GamePtr<f32>(TestWord(kTracker));
    s32* on = GamePtr<s32>(TestWord(kTracker) + 16);
    f32* normal = GamePtr<f32>(TestWord(kTracker) + 32);
    on[0] = 10;
    on[1] = on[2] = 0;
    normal[0] = 1.0f;
    normal[1] = normal[2] = 0.0f;
    for (const auto& [x, side] : {std::pair{9.0f, 0}, {10.0f, 1}, {11.0f, 1}}) {
        point[0] = x;
        point[1] = point[2] = 0.0f;
        EXPECT_EQ(func_800EEB94(TestWord(kTracker), TestWord(kTracker) + 16, TestWord(kTracker) + 32), side) << x;
    }
    // Indices 1 to N, N the high half of the word at +0x24.
    Data().count24 = 5u << 16 | 0x1234;
    const struct {
        s32 i, next, previous;
    } kCases[] = {{1, 2, 5}, {2, 3, 1}, {4, 5, 3}, {5, 1, 4}};
    for (const auto& c : kCases) {
        EXPECT_EQ(func_800EEC2C(c.i), c.next) << c.i;
        EXPECT_EQ(func_800EEC54(c.i), c.previous) << c.i;
    }
}

}  // namespace
