// A block's data record prepared for the race: relocation, tree marks, plane
// numbers and normals, axis bytes, the mirrored layout, and the limits kept
// for later queries.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/track/prepare_rig.h"
#include "tests/support/log_capture.h"

namespace {

using zp2test::PrepareRig;
using zp2test::TrackDataPolygon;

// Three five-bit vertex numbers with a in the lowest bits: 0, 1 and 2 give 0x0820.
constexpr uint16_t kAbc = 0 | 1 << 5 | 2 << 10;
// Three points whose triangle a, b, c faces up, towards -z and towards -x.
const zp2test::Points kFloor = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
// The normal is (b - a) x (c - a), so the order of the points matters: (0, 1, 0) x (1, 0, 0) = (0,
// 0, -1).
const zp2test::Points kWallZ = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
const zp2test::Points kWallX = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};

// EXPECT_FLOAT_EQ takes -0 and 0 as equal, so a component that the arithmetic leaves as negative
// zero still passes.
void ExpectNormal(const float* n, float x, float y, float z) {
    EXPECT_FLOAT_EQ(n[0], x);
    EXPECT_FLOAT_EQ(n[1], y);
    EXPECT_FLOAT_EQ(n[2], z);
}

// The fields are written after Place, in the host's byte order, and the preparation is called
// directly, because Load would place the chunk again and wipe them. A nonzero field must lose its
// top byte and gain the base address; a zero field must stay zero.
TEST(TrackPrepare, PointerFieldsBecomeChunkAddresses) {
    constexpr uint32_t kFields[] = {0x20, 0x28, 0x30, 0x5C, 0x1C, 0x38, 0x40, 0x50,
                                    0x54, 0x160, 0x164, 0x168, 0x16C, 0x170, 0x174};
    for (bool zero : {false, true}) {
        PrepareRig rig;
        // The offsets run from 0x200 to 0x270, past the record's 376 bytes, so the chunk needs
        // data there for them to point into.
        rig.chunk.tail = 0x400;
        rig.Place();
        uint32_t i = 0;
        for (uint32_t f : kFields) {
            // Each field gets its own top byte and offset, so a mixed-up pair would show: the
            // first holds 0x5A000200, the second 0x5B000208.
            const uint32_t v = zero ? 0 : (0x5Au + i) << 24 | (0x200 + 8 * i);
            std::memcpy(reinterpret_cast<uint8_t*>(&rig.Record()) + f, &v, 4);
            ++i;
        }
        D_80091FD0 = 1;
        D_80091FCC = 0;
        // The second argument is the base the offsets are added to. It is the record's own address
        // in this call, so the expected values count from rig.Data().
        func_8004F4AC(rig.Data(), rig.Data());
        i = 0;
        for (uint32_t f : kFields) {
            uint32_t v;
            std::memcpy(&v, reinterpret_cast<uint8_t*>(&rig.Record()) + f, 4);
            EXPECT_EQ(v, zero ? 0u : rig.Data() + 0x200 + 8 * i) << "field " << std::hex << f;
            ++i;
        }
        // The plane array is the one made here, the file's is not used.
        EXPECT_NE(rig.Record().planeNormals, 0u);
    }
}

// Groups from deltas 0, 1, 0, 2; planes named 0, 2, 1, 1; one polygon on no
// layout and no tree; one each reached only through a tree.
PrepareRig MarkedAndPlanes() {
    // A polygon row holds vertices, layout bits and axis byte, then group and plane as steps from
    // the row before. Summed up, the groups are 0, 1, 1, 3, 3, 0, 1 and the planes 0, 2, 1, 1, 6,
    // 7, 8.
    PrepareRig rig;
    rig.groups = {kFloor, kWallZ, kFloor, kWallX};
    rig.chunk.polygons = {
        {kAbc, 1, 5, 0, 0},                      // group 0, plane 0
        {kAbc, 1, 6, 1, 2},                      // group 1, plane 2
        {kAbc, 1, 7, 0, uint16_t(-1)},           // group 1, plane 1
        {kAbc, 1, 8, 2, 0},                      // group 3, plane 1 again
        {kAbc, 2, 0xC7, 0, 5},                   // plane 6, needed by nothing
        {kAbc, 0, 3, uint16_t(-3), 1},           // group 0, plane 7, collision tree
        {kAbc, 0, 4, 1, 1},                      // group 1, plane 8, light tree
    };
    // A node is three words: a polygon number and two children. The child words 0xFE00 in this
    // tree and 0x8000 in the light tree lead to no further node, so each tree reaches one polygon.
    rig.chunk.collisionTree = {5, 0xFE00, 0xFE00};
    rig.chunk.lightTree = {6, 0x8000, 0x8000};
    return rig;
}

TEST(TrackPrepare, MarksGroupsAndPlanes) {
    PrepareRig rig = MarkedAndPlanes();
    rig.Load();
    struct Row {
        uint16_t group, plane;
        uint8_t layouts, axis;
    };
    // The needed planes 0, 1, 2, 7 and 8 are renumbered 0 to 4 without gaps. Polygon 4 is on
    // layout 2 while the mask is 1, so it gets plane 0 and keeps its axis byte 0xC7. The polygons
    // reached through a tree gain the mark 0x10 and count as needed.
    const Row rows[] = {{0, 0, 0x01, 0x25}, {1, 2, 0x01, 0x66}, {1, 1, 0x01, 0x67}, {3, 1, 0x01, 0x68},
                        {3, 0, 0x02, 0xC7}, {0, 3, 0x10, 0x23}, {1, 4, 0x10, 0x64}};
    for (uint32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.Polygon(i).group, rows[i].group);
        EXPECT_EQ(rig.Polygon(i).plane, rows[i].plane);
        EXPECT_EQ(rig.Polygon(i).layouts, rows[i].layouts);
        EXPECT_EQ(rig.Polygon(i).axis, rows[i].axis);
        EXPECT_EQ(rig.Polygon(i).vertices, kAbc);
    }
    ExpectNormal(rig.Plane(0), 0, 1, 0);
    // Named out of order, plane 2 still gets its own normal.
    ExpectNormal(rig.Plane(2), 0, 0, -1);
    // Polygon 3 lies on plane 1 with polygon 2 and shares its normal, not
    // its own triangle's.
    ExpectNormal(rig.Plane(1), 0, 0, -1);
    ExpectNormal(rig.Plane(3), 0, 1, 0);
    ExpectNormal(rig.Plane(4), 0, 0, -1);
    const TrackLimits* limits = TrackLimitsFor(rig.Data());
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->planes, 5u);
}

// The preparation replaces the upper three bits of the axis byte and keeps the lower five: 0xE9
// keeps its 9 and gets 0x20 for a normal along y, 0x60 along z and 0xA0 along x.
TEST(TrackPrepare, AxisByteFollowsTheDominantAxis) {
    struct Case {
        zp2test::Points points;
        uint8_t axis;
    };
    const Case cases[] = {{kFloor, 0x20 | 9}, {kWallZ, 0x60 | 9}, {kWallX, 0xA0 | 9}};
    for (const Case& c : cases) {
        PrepareRig rig;
        rig.groups = {c.points};
        rig.chunk.polygons = {{kAbc, 1, 0xE9, 0, 0}};
        rig.Load();
        EXPECT_EQ(rig.Polygon(0).axis, c.axis);
    }
}

// The planes are 4 and 4 + 3 = 7. Mask 4 shares a bit with layouts 6 but not with 1, so plane 7
// alone is needed and becomes plane 0. The first polygon also reads 0, though its own floor normal
// is not stored.
TEST(TrackPrepare, TheLayoutMaskChoosesThePlanes) {
    PrepareRig rig;
    rig.groups = {kFloor, kWallZ};
    rig.chunk.polygons = {{kAbc, 1, 0, 0, 4}, {kAbc, 6, 0, 1, 3}};
    rig.Load(4);
    EXPECT_EQ(rig.Polygon(0).plane, 0u);
    EXPECT_EQ(rig.Polygon(1).plane, 0u);
    ExpectNormal(rig.Plane(0), 0, 0, -1);
    EXPECT_EQ(TrackLimitsFor(rig.Data())->planes, 1u);
}

TEST(TrackPrepare, MirroredLayout) {
    PrepareRig rig;
    // Vertex 0 repeats vertex 1 and no polygon names it, so a, b and c are 1, 2 and 3 and an
    // exchange of the wrong pair would show in the packed number.
    rig.groups = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}}};
    rig.chunk.polygons = {{0x0C41, 1, 0, 0, 0}};
    rig.chunk.gridCell = 1000;
    rig.chunk.gridColumns = 4;
    rig.chunk.gridRows = 2;
    rig.chunk.gridOrigin[0] = -500;
    rig.chunk.gridOrigin[2] = 77;
    rig.chunk.grid = {1, 2, 3, 4, 5, 6, 7, 8};
    rig.chunk.motion = {2, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};
    rig.Load(1, true);
    // 0x0C41 unpacks to 1, 2, 3 and 0x0861 to 1, 3, 2. The normal changes from (0, 0, 1) x (1, 0,
    // 0), which is +y, to (1, 0, 0) x (0, 0, 1), which is -y.
    EXPECT_EQ(rig.Polygon(0).vertices, 0x0861);
    // b and c exchanged: the winding turns the normal over.
    ExpectNormal(rig.Plane(0), 0, -1, 0);
    // The grid's far edge becomes its origin: -(-500 + 4 * 1000) = -3500. The z origin stays.
    EXPECT_EQ(rig.Record().gridOrigin[0], -3500);
    EXPECT_EQ(rig.Record().gridOrigin[2], 77);
    const uint32_t* grid = GamePtr<uint32_t>(rig.Record().grid);
    // Columns are reversed within each row of four; the rows keep their order.
    EXPECT_EQ(std::vector<uint32_t>(grid, grid + 8), (std::vector<uint32_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    const int32_t* motion = GamePtr<int32_t>(rig.Record().motion);
    // Words 1, 4 and 7 change sign, the first of each group of three after the kind. The kind
    // itself in word 0 must stay.
    EXPECT_EQ(std::vector<int32_t>(motion, motion + 8), (std::vector<int32_t>{2, -10, 20, 30, -40, 50, 60, -70}));
}

TEST(TrackPrepare, MirroredLayoutNegatesTheStaticLightsX) {
    auto lights = [](bool mirrored) {
        PrepareRig rig;
        rig.groups = {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}};
        rig.chunk.polygons = {{kAbc, 1, 0, 0, 0}};
        rig.chunk.staticLights = 3;
        rig.chunk.vertexLights = 1;  // ends the lights' table
        rig.Load(1, mirrored);
        const StaticLight* l = GamePtr<StaticLight>(rig.Record().staticLights);
        // The lights are copied out, because the next rig's Place overwrites the same chunk
        // buffer.
        return std::vector<StaticLight>(l, l + 3);
    };
    const std::vector<StaticLight> plain = lights(false), mirrored = lights(true);
    for (size_t i = 0; i < plain.size(); ++i) {
        // A light at x = 0 would pass the sign check below without being mirrored at all.
        EXPECT_NE(plain[i].pos[0], 0) << i;
        EXPECT_EQ(mirrored[i].pos[0], -plain[i].pos[0]) << i;
        EXPECT_EQ(mirrored[i].pos[1], plain[i].pos[1]) << i;
        EXPECT_EQ(mirrored[i].pos[2], plain[i].pos[2]) << i;
        EXPECT_EQ(mirrored[i].outer, plain[i].outer) << i;
        EXPECT_EQ(mirrored[i].red, plain[i].red) << i;
    }
}

// The counterpart of MirroredLayout: with the flag off, the same packed vertices, grid origin,
// first cell and first motion value must come through unchanged.
TEST(TrackPrepare, NotMirroredLeavesWindingGridAndMotion) {
    PrepareRig rig;
    rig.groups = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}}};
    rig.chunk.polygons = {{0x0C41, 1, 0, 0, 0}};
    rig.chunk.gridCell = 1000;
    rig.chunk.gridColumns = 2;
    rig.chunk.gridRows = 1;
    rig.chunk.gridOrigin[0] = -500;
    rig.chunk.grid = {1, 2};
    rig.chunk.motion = {1, 10, 20, 30, 40, 50, 60, 70, 80};
    rig.Load(1, false);
    EXPECT_EQ(rig.Polygon(0).vertices, 0x0C41);
    EXPECT_EQ(rig.Record().gridOrigin[0], -500);
    EXPECT_EQ(GamePtr<uint32_t>(rig.Record().grid)[0], 1u);
    EXPECT_EQ(GamePtr<int32_t>(rig.Record().motion)[1], 10);
}

TEST(TrackPrepare, TransformsStartAsIdentity) {
    PrepareRig rig;
    rig.chunk.motion = {1, 40, 10, 0, 0, 0, 0, 1, 0};
    rig.Load();
    // In 16 floats the diagonal of a 4 x 4 matrix sits at 0, 5, 10 and 15, the multiples of 5.
    for (const float* m : {rig.Record().worldToLocal, rig.Record().localToWorld, rig.Record().rotation,
                           rig.Record().previousWorldToLocal})
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

// The console read the motion kind of a block without a record at address 0.
TEST(TrackPrepare, MirroredBlockWithoutMotionRecord) {
    PrepareRig rig;
    rig.groups = {kFloor};
    rig.chunk.polygons = {{kAbc, 1, 0, 0, 0}};
    // Mirroring is asked for because it is the pass that changes motion values, and so the one
    // that must cope with a zero motion field.
    rig.Load(1, true);
    EXPECT_EQ(rig.Record().motion, 0u);
    EXPECT_EQ(rig.Record().localToWorld[0], 1.0f);
}

TEST(TrackLimits, CountsReachToTheNextTable) {
    PrepareRig rig;
    rig.groups = {kFloor, kWallZ};
    rig.chunk.sections = 3;
    rig.chunk.polygons = {{kAbc, 1, 0, 0, 0}, {kAbc, 1, 0, 1, 1}};
    // Five words are one whole node and part of a second. The limit counts words, not nodes, so 5
    // is expected.
    rig.chunk.collisionTree = {0, 0xFE00, 0xFE00, 1, 0xFE00};
    rig.chunk.leaves = {1, 0, 1};
    rig.chunk.lightTree = {1, 0x8000, 0x8000, 7};
    rig.chunk.lightIndices = {1, 2};
    rig.chunk.staticLights = 2;
    rig.chunk.vertexLights = 5;
    rig.chunk.neighbourLinks = 6;
    rig.chunk.motion = {0};
    rig.chunk.tail = 10;
    rig.Load();
    const TrackLimits* l = TrackLimitsFor(rig.Data());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->sections, 3u);
    EXPECT_EQ(l->polygons, 2u);
    EXPECT_EQ(l->groupVertices, (std::vector<uint8_t>{3, 3}));
    EXPECT_EQ(l->collisionTreeWords, 5u);
    EXPECT_EQ(l->leafEntries, 3u);
    EXPECT_EQ(l->lightTreeWords, 4u);
    EXPECT_EQ(l->lightIndices, 2u);
    EXPECT_EQ(l->staticLights, 2u);
    EXPECT_EQ(l->vertexLights, 5u);
    EXPECT_EQ(l->neighbourLinks, 6u);
    EXPECT_EQ(l->planes, 2u);
    // Takes no record: it finds the block through the chain that Place left in D_80174BF8.
    EXPECT_EQ(TrackSectionCount(), 3);
}

TEST(TrackLimits, APolygonCountPastItsTableIsCapped) {
    PrepareRig rig;
    rig.groups = {kFloor};
    rig.chunk.polygons = {{kAbc, 1, 0, 0, 0}, {kAbc, 1, 0, 0, 0}, {kAbc, 1, 0, 0, 0}};
    // Overrides the count stored in the record. The light indices start after three polygons, so
    // the table's real extent must win over 1000.
    rig.chunk.polygonCount = 1000;
    rig.chunk.lightIndices = {1, 2, 3, 4};
    rig.Load();
    EXPECT_EQ(TrackLimitsFor(rig.Data())->polygons, 3u);
}

TEST(TrackLimits, TheLastTableReachesTheChunksEnd) {
    PrepareRig rig;
    rig.chunk.sections = 2;
    // A section takes 56 bytes. Two of them and the tail make 2 * 56 + 76 = 188 bytes, which is
    // three whole sections with 20 bytes left over; the partial one is not counted.
    rig.chunk.tail = 56 + 20;
    rig.Load();
    EXPECT_EQ(TrackLimitsFor(rig.Data())->sections, 3u);
}

// A polygon needs an existing group and three vertices inside it; otherwise its layout bits are
// cleared and it takes no plane. The steps of a stray polygon still count: group 5 is refused, yet
// the next row's -5 starts from it and arrives at group 0.
TEST(TrackLimits, PolygonsOutOfRangeAreLeftOut) {
    PrepareRig rig;
    rig.groups = {kFloor, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}}};
    rig.chunk.polygons = {
        {kAbc, 1, 0, 0, 0},                  // fits
        {kAbc, 3, 0, 5, 1},                  // group 5 of 2
        {uint16_t(3 << 10 | 1 << 5), 1, 0, uint16_t(-5), 1},  // group 0 has no vertex 3
        {uint16_t(3 << 10 | 1 << 5), 1, 0, 1, 1},             // group 1 has
        {uint16_t(31), 1, 0, 0, 1},                           // nor has it a vertex 31
    };
    // The tree names a stray polygon: it is not marked.
    rig.chunk.collisionTree = {2, 0xFE00, 0xFE00};
    zp2test::LogCapture log;
    rig.Load();
    EXPECT_NE(log.Text().find("[zp2] track blocks: block 0: 3 polygons out of range left out\n"), std::string::npos)
        << log.Text();
    const uint8_t layouts[] = {1, 0, 0, 1, 0};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(rig.Polygon(i).layouts, layouts[i]) << i;
    EXPECT_EQ(rig.Polygon(1).plane, 0u);
    EXPECT_EQ(rig.Polygon(2).plane, 0u);
    // The polygon had plane 3. With the strays gone only planes 0 and 3 are needed, so 3 becomes
    // 1.
    EXPECT_EQ(rig.Polygon(3).plane, 1u);
    EXPECT_EQ(TrackLimitsFor(rig.Data())->planes, 2u);
}

// A walk must stop at a node it has already seen and skip children outside the tree, or it would
// loop or read past the table.
TEST(TrackLimits, TreeWalksEndOnCyclesAndWildChildren) {
    PrepareRig rig;
    rig.groups = {kFloor};
    rig.chunk.polygons = {{kAbc, 0, 0, 0, 0}, {kAbc, 0, 0, 0, 1}, {kAbc, 0, 0, 0, 1},
                          {kAbc, 0, 0, 0, 1}, {kAbc, 0, 0, 0, 1}};
    // 0 -> 3 -> back to 0; a child far past the tree; a node cut by the
    // tree's end; a polygon number past the count.
    rig.chunk.collisionTree = {0, 3, 0x4000, 1, 0, 6, 900, 0xFE00, 0xFE00};
    // Node 0 marks polygon 2 and leads to word 3, which marks polygon 4 and points back to 0. The
    // collision tree marks 0 and 1 and ignores number 900, so polygon 3 stays unmarked.
    rig.chunk.lightTree = {2, 0x7FF0, 3, 4, 0, 0, 0x7};
    rig.Load();
    const uint8_t layouts[] = {0x10, 0x10, 0x10, 0, 0x10};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(rig.Polygon(i).layouts, layouts[i]) << i;
}

// The box is in world units, group origin plus vertex. The largest x is 100 + 10 = 110 and the
// largest y 500 + 3 = 503. Polygons on layouts 2 and 4 count although the mask is 1, while the
// last one, in group 1 + 6 = 7, is out of range and adds nothing.
TEST(TrackLimits, BoxOfThePolygonsVertices) {
    PrepareRig rig;
    rig.groups = {{{-5, 2, 7}, {10, -3, 0}, {0, 0, 40}}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}};
    rig.origins = {{100, 0, -50}, {0, 500, 0}};
    rig.chunk.polygons = {{kAbc, 2, 0, 0, 0}, {kAbc, 4, 0, 1, 1}, {kAbc, 1, 0, 6, 1}};
    rig.Load();
    const TrackLimits* l = TrackLimitsFor(rig.Data());
    ASSERT_TRUE(l->hasBox);
    EXPECT_EQ((std::array<int32_t, 3>{l->boxMin[0], l->boxMin[1], l->boxMin[2]}),
              (std::array<int32_t, 3>{1, -3, -50}));
    EXPECT_EQ((std::array<int32_t, 3>{l->boxMax[0], l->boxMax[1], l->boxMax[2]}),
              (std::array<int32_t, 3>{110, 503, 3}));
}

TEST(TrackLimits, NoPolygonsNoBox) {
    PrepareRig rig;
    rig.Load();
    EXPECT_FALSE(TrackLimitsFor(rig.Data())->hasBox);
}

TEST(TrackLimits, SectionCountWithoutTrackAndForARegisteredRecord) {
    D_80174BF8 = 0;
    EXPECT_EQ(TrackSectionCount(), 0);
    PrepareRig rig;
    rig.Place();
    EXPECT_EQ(TrackSectionCount(), 0);  // not prepared: no record
    // A limits record that names its data and a section count is enough for the query; the block
    // need not have been prepared.
    TrackLimits ring;
    ring.data = rig.Data();
    ring.sections = 12;
    TrackRegisterLimits(ring);
    EXPECT_EQ(TrackSectionCount(), 12);
    // Registering the same data again replaces the earlier record, so the count follows the latest
    // one.
    ring.sections = 4;
    TrackRegisterLimits(ring);
    EXPECT_EQ(TrackSectionCount(), 4);
}

// Every table the conversion knows ends the one before it, whichever field
// names it; a record placed after other data reads its fields where it is.
TEST(TrackLimits, EveryTableFieldEndsThePreviousTable) {
    constexpr uint32_t kFields[] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x54, 0x5C,
                                    0x160, 0x164, 0x168, 0x16C, 0x170, 0x174};
    for (uint32_t field : kFields) {
        SCOPED_TRACE(field);
        PrepareRig rig;
        rig.chunk.recordAt = 40;
        rig.chunk.lightIndices = {1, 2, 3};
        rig.chunk.tail = 300;
        // The light indices start at 40 + 376; the field names the byte after them.
        rig.chunk.fields = {{field, 40 + 376 + 6}};
        rig.Load();
        const TrackLimits* l = TrackLimitsFor(rig.Data());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->lightIndices, field == 0x16C ? 150u : 3u);
    }
}

// Tables the loads would read off their elements' alignment, or whose
// writes would land in the record's own addresses, are left out and said.
TEST(TrackLimits, TablesOffAlignmentOrInsideTheRecordAreLeftOut) {
    const struct {
        const char* name;
        uint32_t field, offset;
        // A pointer to member, so that each row can name the count its bad table should leave at
        // zero.
        uint32_t TrackLimits::*count;
    } kCases[] = {
        {"sections off a word", 0x38, 376 + 2, &TrackLimits::sections},
        {"sections in the record", 0x38, 0x100, &TrackLimits::sections},
        {"polygons off a half", 0x50, 376 + 1, &TrackLimits::polygons},
        {"tree off a half", 0x160, 376 + 3, &TrackLimits::collisionTreeWords},
        {"leaves in the record", 0x164, 0x20, &TrackLimits::leafEntries},
        {"light indices off a half", 0x16C, 376 + 5, &TrackLimits::lightIndices},
        {"static lights off a word", 0x170, 376 + 6, &TrackLimits::staticLights},
        {"vertex lights in the record", 0x30, 0x40, &TrackLimits::vertexLights},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PrepareRig rig;
        rig.chunk.tail = 400;
        // The record covers offsets 0 to 375, so 0x100, 0x20 and 0x40 fall inside it, while the
        // offsets from 376 on fail by alignment alone.
        rig.chunk.fields = {{c.field, c.offset}, {0x58, 10}};
        zp2test::LogCapture log;
        rig.Load();
        const TrackLimits* l = TrackLimitsFor(rig.Data());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->*c.count, 0u);
        EXPECT_EQ(l->strayTables, 1u);
        const std::string said =
            "[zp2] track blocks: 1 tables lie off their alignment, inside the record or past the data and are left out\n";
        const size_t at = log.Text().find(said);
        EXPECT_NE(at, std::string::npos);
        // The second search starts just after the first hit, so a message logged twice for one
        // table fails.
        EXPECT_EQ(log.Text().find(said, at + 1), std::string::npos);
    }
    // The same table on a proper place counts.
    PrepareRig rig;
    rig.chunk.tail = 400;
    // Offset 384 is on a word and leaves 392 bytes. At 20 bytes a light, 19 fit and 12 bytes
    // remain.
    rig.chunk.fields = {{0x170, 376 + 8}};
    rig.Load();
    EXPECT_EQ(TrackLimitsFor(rig.Data())->staticLights, 19u);
    EXPECT_EQ(TrackLimitsFor(rig.Data())->strayTables, 0u);
}

// A motion record the block could not be read from leaves the block standing.
TEST(TrackPrepare, AMotionRecordOffAWordOrPastTheChunkIsNone) {
    for (const bool pastTheEnd : {false, true}) {
        SCOPED_TRACE(pastTheEnd);
        PrepareRig rig;
        rig.chunk.tail = 200;
        // The chunk is built once before the fields are set, since the place of the cut-off record
        // is worked out from its size.
        const std::vector<uint8_t> bytes = rig.chunk.Bytes();
        const uint32_t at = pastTheEnd ? uint32_t(bytes.size()) - 48 : 376 + 2;  // rocking kinds need 52
        // The second pair writes kind 2 at the start of the record itself. In the past-the-end
        // case 48 bytes remain of the 52 needed, so it is 4 short.
        rig.chunk.fields = {{0x5C, at}, {at, 2}};
        zp2test::LogCapture log;
        rig.Load(1, true);
        EXPECT_EQ(rig.Record().motion, 0u);
        EXPECT_EQ(TrackLimitsFor(rig.Data())->strayTables, 1u);
        EXPECT_NE(log.Text().find("left out"), std::string::npos);
    }
    // A whole record at the chunk's end is kept.
    PrepareRig rig;
    // Thirteen words are exactly 52 bytes.
    rig.chunk.motion = {1, 40, 10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    rig.Load();
    EXPECT_NE(rig.Record().motion, 0u);
    EXPECT_EQ(GamePtr<int32_t>(rig.Record().motion)[0], 1);
}

TEST(TrackLimits, AbsentTablesAndTablesPastTheChunkCountNothing) {
    PrepareRig rig;
    rig.chunk.tail = 100;
    // The data ends at 376 + 100. The first table starts far beyond it, the second exactly at the
    // end with no bytes left, and the third one byte before it, too little for a single light.
    rig.chunk.fields = {{0x38, 0x10000}, {0x160, 376 + 100}, {0x170, 376 + 99}};
    rig.Load();
    const TrackLimits* l = TrackLimitsFor(rig.Data());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->sections, 0u);
    EXPECT_EQ(l->collisionTreeWords, 0u);
    EXPECT_EQ(l->staticLights, 0u);
    for (u32 n : {l->polygons, l->leafEntries, l->lightTreeWords, l->lightIndices, l->neighbourLinks, l->vertexLights,
                  l->gridWords, l->planes})
        EXPECT_EQ(n, 0u);
}

}  // namespace
