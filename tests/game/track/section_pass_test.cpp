// The route sections' load-time pass over a static course prepared by the
// real preparation and a second, moving block written here: the free height
// above each section, the block under it, its lap distance, the mirrored
// layout, the kind-99 run, and walks that data would keep going for ever.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/collision_fixture.h"

namespace {

using namespace zp2test;

// A floor square of the given x range and z -100 .. 100 at height y.
std::vector<CollisionShape> FloorSpan(int16_t x0, int16_t x1, int16_t y) {
    return {{{{x0, y, -100}, {x0, y, 100}, {x1, y, -100}}}, {{{x1, y, 100}, {x1, y, -100}, {x0, y, 100}}}};
}

// The moving block: a floor of two triangles, tree and limits of its own,
// identity frames, a motion record of the given kind, linked after the
// rig's block.
struct MovingFloor {
    ::TrackBlock node;
    TrackBlockHeader header;
    TrackBlockData data;
    s32 motion[13];
    s16 vertices[4][3];
    TrackVertexGroup group;
    CollisionPolygon polygons[2];
    f32 planes[1][3];
    u16 tree[5];
    u16 leaves[1];
};

MovingFloor& Moving(PrepareRig& rig, int16_t x0, int16_t x1, s32 kind) {
    static MovingFloor m;
    m = {};
    const s16 corners[4][3] = {{x0, 0, -100}, {x0, 0, 100}, {x1, 0, -100}, {x1, 0, 100}};
    std::memcpy(m.vertices, corners, sizeof corners);
    m.group.vertices = GameWord(m.vertices);  // above 2 GB: 6-byte vertices
    const u16 abc[2] = {u16(0 | 1 << 5 | 2 << 10), u16(3 | 2 << 5 | 1 << 10)};
    for (int i = 0; i < 2; ++i) {
        m.polygons[i].vertices = abc[i];
        m.polygons[i].layouts = 1;
        m.polygons[i].axis = 0x20;  // y dominant, facing up
    }
    m.planes[0][1] = 1.0f;
    const u16 tree[5] = {0, 0xFE01, 0xFE00, 0, 0};
    std::memcpy(m.tree, tree, sizeof tree);
    m.leaves[0] = 1;
    m.data.vertexGroups = GameWord(&m.group);
    m.data.planeNormals = GameWord(m.planes);
    m.data.polygons = GameWord(m.polygons);
    m.data.polygonCount = 2;
    m.data.collisionTree = GameWord(m.tree);
    m.data.table164 = GameWord(m.leaves);
    m.motion[0] = kind;
    m.data.motion = GameWord(m.motion);
    for (f32* f : {m.data.worldToLocal, m.data.localToWorld, m.data.rotation, m.data.previousWorldToLocal})
        func_80056A90(GameWord(f), 0.0f, 0.0f, 0.0f);
    m.header.data = GameWord(&m.data);
    m.node.header = GameWord(&m.header);
    GamePtr<::TrackBlock>(D_80174BF8)->next = GameWord(&m.node);
    TrackLimits l;
    l.data = GameWord(&m.data);
    l.polygons = 2;
    l.groupVertices = {4};
    l.planes = 1;
    l.collisionTreeWords = 5;
    l.leafEntries = 1;
    l.hasBox = true;
    l.boxMin[0] = x0;
    l.boxMin[2] = -100;
    l.boxMax[0] = x1;
    l.boxMax[2] = 100;
    TrackRegisterLimits(l);
    (void)rig;
    return m;
}

TrackSection& Section(PrepareRig& rig, u32 i) { return GamePtr<TrackSection>(rig.Record().sections)[i]; }

// An entry: a section along +x on layout 0 (or the flags given), or a link
// word alone for terminators and jumps.
void Entry(PrepareRig& rig, u32 i, s32 x, s32 z, u16 link, s16 flags = 0x4) {
    TrackSection& s = Section(rig, i);
    std::memset(&s, 0, sizeof s);
    s.position[0] = x;
    s.position[2] = z;
    s.down[0] = 7;
    s.down[1] = -4096;
    s.flags = flags;
    s.link = link;
    for (int k = 0; k < 3; ++k) s.layoutLapDistance[k] = u16(100 * (k + 1) + i);
    s.clearance = 7;
    s.block = 0x123;
}

class SectionPass : public ::testing::Test {
protected:
    void SetUp() override {
        D_8017C958 = 0;
        D_80173C28 = 1;
        D_800B332C = 0;
        D_80182EA8.setup.mode = 0;
        D_80182EA8.setup.layout = 0;
    }
    void TearDown() override { D_80091FCC = 0; }

    // Entry 0 ends runs; sections 1 to 8 every 200 along x, entry 9 jumps
    // back to 1; entry 10 ends runs; 11 and 12 a branch from section 4,
    // zone 1, ended by entry 13. A ceiling 300 above section 3, the static
    // floor under sections 1 to 5, the moving block's under 6 and 7.
    MovingFloor& Course(s32 kind = 0, bool mirrored = false) {
        std::vector<CollisionShape> shapes = FloorSpan(100, 1100, 0);
        shapes.push_back({{{500, 300, -100}, {800, 300, -100}, {500, 300, 200}}});
        rig.groups.clear();
        rig.chunk.polygons.clear();
        Shapes(rig, shapes, {0, 0xFE02, 0xFE00, 0, 0}, {1, 2});
        rig.chunk.sections = 14;
        rig.Load(1, mirrored);
        Entry(rig, 0, 0, 0, 0x8000, 0);
        for (u32 i = 1; i <= 8; ++i) Entry(rig, i, s32(200 * i), 0, u16(i));
        Section(rig, 4).link = 11;
        Entry(rig, 9, 1800, 0, 0x8001, 0);
        Entry(rig, 10, 0, 0, 0x8000, 0);
        Entry(rig, 11, 800, 400, 11, s16(0x4 | 1 << 11));
        Entry(rig, 12, 800, 600, 12, s16(0x4 | 1 << 11));
        Entry(rig, 13, 800, 800, 0x8000, 0);
        return Moving(rig, 1100, 1500, kind);
    }
    PrepareRig rig;
};

TEST_F(SectionPass, FreeHeightAndTheBlockUnderEachSection) {
    MovingFloor& m = Course();
    Entry(rig, 2, 400, 0, 2, 0x8);  // layout 1 only
    func_80050260(rig.Data());
    const s16 clearance[14] = {0, 518, 518, 298, 518, 518, 518, 518, 518, 0, 0, 518, 518, 0};
    const u32 block[14] = {0, 0, 0, 0, 0, 0, GameWord(&m.data), GameWord(&m.data), 0, 0, 0, 0, 0, 0};
    for (u32 i = 1; i <= 12; ++i) {
        if (i == 9 || i == 10) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(Section(rig, i).clearance, clearance[i]);
        EXPECT_EQ(Section(rig, i).block, block[i]);
        EXPECT_EQ(Section(rig, i).lapDistance, 100 + i);
    }
    EXPECT_EQ(Section(rig, 9).clearance, 7);  // a jump entry is no section
    EXPECT_EQ(GamePtr<::TrackBlock>(D_80174BF8)->next, GameWord(&m.node));
}

TEST_F(SectionPass, TheLapDistanceOfTheLayout) {
    for (const s32 layout : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(layout);
        Course();
        D_80182EA8.setup.layout = layout;
        func_80050260(rig.Data());
        EXPECT_EQ(Section(rig, 5).lapDistance, 100 * (layout % 3 + 1) + 5);
        EXPECT_EQ(Section(rig, 12).lapDistance, 100 * (layout % 3 + 1) + 12);
    }
}

TEST_F(SectionPass, AMirroredLayoutNegatesXOnce) {
    Course(0, true);
    func_80050260(rig.Data());
    for (u32 i : {1u, 4u, 8u, 11u, 12u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Section(rig, i).position[0], -s32(i <= 8 ? 200 * i : 800));
        EXPECT_EQ(Section(rig, i).down[0], -7);
    }
    EXPECT_EQ(Section(rig, 9).position[0], 1800);
}

TEST_F(SectionPass, ARunOverAKind99BlockLeavesEveryLayoutInTimeTrialAndDrones) {
    for (const s32 mode : {0, 1, 2, 5}) {
        SCOPED_TRACE(mode);
        MovingFloor& m = Course(99);
        D_80182EA8.setup.mode = mode;
        func_80050260(rig.Data());
        const bool removed = mode == 1 || mode == 2;
        for (u32 i = 1; i <= 8; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Section(rig, i).flags & 0x1C, removed ? 0 : 0x4);
            if (removed) {
                EXPECT_EQ(Section(rig, i).clearance, 518);
                EXPECT_EQ(Section(rig, i).block, 0u);
            }
        }
        EXPECT_EQ(Section(rig, 6).block, removed ? 0u : GameWord(&m.data));
        EXPECT_EQ(Section(rig, 11).flags & 0x1C, 0x4);  // the branch's run is its own
        EXPECT_EQ(Section(rig, 9).clearance, 7);  // the jump entry after the run is no part of it
        EXPECT_EQ(Section(rig, 9).block, 0x123u);
        EXPECT_EQ(GamePtr<::TrackBlock>(D_80174BF8)->next, removed ? 0u : GameWord(&m.node));
    }
}

TEST_F(SectionPass, TheFlagLimitsThePassToLinksLapsAndMirroring) {
    Course(0, true);
    D_800B332C = 1;
    func_80050260(rig.Data());
    EXPECT_EQ(Section(rig, 3).clearance, 7);
    EXPECT_EQ(Section(rig, 3).block, 0x123u);
    EXPECT_EQ(Section(rig, 3).lapDistance, 103);
    EXPECT_EQ(Section(rig, 3).position[0], -600);
}

// Data that would keep the walks going: a jump cycle that never returns to
// section 1, a last section with no entry after it, a link past the table,
// and a climb where p + 4u rounds to p under a ceiling within 20.
TEST_F(SectionPass, WalksEndOnDataThatLoops) {
    Shapes(rig, {{{{-100, 300, -100}, {300, 300, -100}, {-100, 300, 300}}}}, {0, 0xFE00, 0xFE00});
    rig.chunk.sections = 5;
    rig.Load(1, true);
    Entry(rig, 0, 0, 0, 0x8000, 0);
    Entry(rig, 1, 0, 0, 1);
    Entry(rig, 2, 100, 0, 40);  // a branch past the table
    Entry(rig, 3, 200, 0, 3);
    Entry(rig, 4, 300, 0, 0x8002, 0);  // back to 2, never to 1
    func_80050260(rig.Data());
    EXPECT_EQ(Section(rig, 2).position[0], -100);
    EXPECT_EQ(Section(rig, 3).position[0], -200);

    // The last entry a section: no direction, no entry after.
    Shapes(rig, {{{{-100, 300, -100}, {300, 300, -100}, {-100, 300, 300}}}}, {0, 0xFE00, 0xFE00});
    rig.chunk.sections = 3;
    rig.Load();
    Entry(rig, 0, 0, 0, 0x8000, 0);
    Entry(rig, 1, 0, 0, 1);
    Entry(rig, 2, 100, 0, 2);
    func_80050260(rig.Data());
    EXPECT_EQ(Section(rig, 1).clearance, 298);
    EXPECT_EQ(Section(rig, 2).clearance, 518);
    EXPECT_EQ(Section(rig, 2).block, 0u);

    // 2^26 up, where floats step by 8: a ceiling 8 above never lets the
    // climb start.
    Shapes(rig, {{{{-100, 0, -100}, {300, 0, -100}, {-100, 0, 300}}}}, {0, 0xFE00, 0xFE00});
    rig.origins = {{0, (1 << 26) + 8, 0}};
    rig.chunk.sections = 4;
    rig.Load();
    rig.origins.clear();
    Entry(rig, 0, 0, 0, 0x8000, 0);
    Entry(rig, 1, 0, 0, 1);
    Entry(rig, 2, 100, 0, 2);
    Entry(rig, 3, 200, 0, 0x8000, 0);
    for (u32 i = 1; i <= 3; ++i) Section(rig, i).position[1] = 1 << 26;
    func_80050260(rig.Data());
    EXPECT_EQ(Section(rig, 1).clearance, 18);
}

}  // namespace
