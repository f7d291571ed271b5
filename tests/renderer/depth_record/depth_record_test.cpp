/*
 * Feeds hand-made triangles and clears to the CPU depth record, then checks the depth a point
 * query returns, the fields each record stores and the text of an explained query. Triangles go in
 * as clip-space corners, are clipped and split into records, and join a global list that queries
 * replay in draw order. The scissor, other mode, diagnostics switch and spot list are globals too,
 * so tests that add records start with ResetDepthRecord. A setting must be changed before the
 * triangle it is meant for is added, since a record keeps the values of that moment.
 */
#include "tests/renderer/depth_record/depth_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The interpreter's current command and the translation, as the record sees them.
extern "C" {
// Defined here with C linkage for the record code to link against. A test that sets it puts it
// back to null.
const void* g_zp2_last_cmd = nullptr;
// Every non-null command gives the same fixed address, so a test can tell a translated command
// from the 0 of an unset one.
uint32_t zp2_pc_to_n64(const void* p) { return p ? 0x80123450u : 0u; }
}

namespace {

using namespace zp2test;
using Fast::sZp2Depth;

struct Probe {
    float x, y, want;
};

// build runs on a freshly reset record and adds in draw order; the probes then query the finished
// list.
struct QueryCase {
    const char* name;
    std::function<void()> build;
    std::vector<Probe> probes;
};

// Depth 1.0 is the answer where nothing covers the point, and smaller is nearer. In the
// interpolation case, (50, 100) weighs the corners 0.25, 0.25 and 0.5, so depths 0, 1 and 0 give
// 0.25.
TEST(DepthRecord, QueriesFollowTheRecordsInDrawOrder) {
    const QueryCase cases[] = {
        {"no records", [] {}, {{0.5f, 0.5f, 1.0f}, {160, 120, 1.0f}, {319.5f, 239.5f, 1.0f}}},
        {"full clear then a triangle at 0.3",
         [] {
             // The full clear covers every point, so (200, 200), outside the triangle, still reads
             // 0.8 instead of 1.0.
             Fast::Zp2DepthAddClear(Fast::kZp2DepthFullClear, 0.8f, 0, 0, 0, 0);
             AddTri(Pixel(10, 10, 0.3f), Pixel(100, 10, 0.3f), Pixel(10, 100, 0.3f));
         },
         {{20, 20, 0.3f}, {200, 200, 0.8f}}},
        {"a later triangle without depth test overwrites a nearer one",
         [] {
             AddTri(Pixel(10, 10, 0.2f), Pixel(100, 10, 0.2f), Pixel(10, 100, 0.2f));
             // Without the depth test the last record to cover a point wins, even when it is
             // farther away.
             AddTri(Pixel(10, 10, 0.6f), Pixel(100, 10, 0.6f), Pixel(10, 100, 0.6f), false);
         },
         {{20, 20, 0.6f}}},
        {"with depth test it does not",
         [] {
             AddTri(Pixel(10, 10, 0.2f), Pixel(100, 10, 0.2f), Pixel(10, 100, 0.2f));
             AddTri(Pixel(10, 10, 0.6f), Pixel(100, 10, 0.6f), Pixel(10, 100, 0.6f), true);
         },
         {{20, 20, 0.2f}}},
        {"a nearer depth-tested triangle wins over a farther one",
         [] {
             AddTri(Pixel(10, 10, 0.6f), Pixel(100, 10, 0.6f), Pixel(10, 100, 0.6f));
             AddTri(Pixel(10, 10, 0.2f), Pixel(100, 10, 0.2f), Pixel(10, 100, 0.2f), true);
         },
         {{20, 20, 0.2f}}},
        {"a shared edge is inside both, the later decides",
         [] {
             // The two triangles share the edge from (10, 10) to (100, 100). (50, 50) lies on it
             // and belongs to both, so the second one's 0.7 wins, while (60, 40) is only in the
             // first.
             AddTri(Pixel(10, 10, 0.4f), Pixel(100, 10, 0.4f), Pixel(100, 100, 0.4f));
             AddTri(Pixel(10, 10, 0.7f), Pixel(100, 100, 0.7f), Pixel(10, 100, 0.7f));
         },
         {{50, 50, 0.7f}, {60, 40, 0.4f}, {40, 60, 0.7f}}},
        {"a shared edge, the later reversed",
         [] {
             // The same pair in the other order now gives 0.4 on the edge, so draw order decides,
             // not the direction of the edge.
             AddTri(Pixel(10, 10, 0.7f), Pixel(100, 100, 0.7f), Pixel(10, 100, 0.7f));
             AddTri(Pixel(10, 10, 0.4f), Pixel(100, 10, 0.4f), Pixel(100, 100, 0.4f));
         },
         {{50, 50, 0.4f}}},
        {"a rectangle clear is half-open",
         [] {
             Fast::Zp2DepthAddClear(Fast::kZp2DepthFullClear, 0.9f, 0, 0, 0, 0);
             // The left and top edges are inside, the right and bottom ones outside: 10 and 19.99
             // read 0.25, while 20 falls through to the full clear's 0.9.
             Fast::Zp2DepthAddClear(Fast::kZp2DepthRectClear, 0.25f, 10, 10, 20, 20);
         },
         {{10, 10, 0.25f}, {19.99f, 19.99f, 0.25f}, {20, 15, 0.9f}, {15, 20, 0.9f}, {9.99f, 15, 0.9f}, {15, 9.99f, 0.9f}}},
        {"a point outside the scissor is skipped",
         [] {
             // Set before the triangle is added, because the record copies the scissor into its
             // clip. The right edge is exclusive: x 49.99 is covered and x 50 is not.
             Fast::sZp2Scissor[2] = 50;
             AddTri(Pixel(0, 0, 0.3f), Pixel(300, 0, 0.3f), Pixel(0, 200, 0.3f));
         },
         {{40, 40, 0.3f}, {49.99f, 10, 0.3f}, {50, 10, 1.0f}, {60, 40, 1.0f}}},
        {"a zero-area triangle covers nothing",
         [] { AddTri(Pixel(10, 10, 0.3f), Pixel(50, 50, 0.3f), Pixel(100, 100, 0.3f)); },
         {{50, 50, 1.0f}, {10, 10, 1.0f}}},
        {"depth is interpolated across the triangle and clamped",
         [] { AddTri(Pixel(0, 0, 0.0f), Pixel(200, 0, 1.0f), Pixel(0, 200, 0.0f)); },
         {{100, 0, 0.5f}, {50, 100, 0.25f}}},
        {"a left-out decal changes nothing",
         [] {
             // The triangle is stored, but queries pass over a left-out record; a drawn one would
             // have answered 0.2 here.
             AddTri(Pixel(10, 10, 0.2f), Pixel(100, 10, 0.2f), Pixel(10, 100, 0.2f), false, nullptr,
                    Fast::kZp2DepthLeftOut, Fast::kZp2DepthDecal);
         },
         {{20, 20, 1.0f}}},
    };
    for (const QueryCase& c : cases) {
        // Also undoes what the case before changed, such as the narrowed scissor.
        ResetDepthRecord();
        c.build();
        for (const Probe& p : c.probes)
            EXPECT_NEAR(Fast::Zp2DepthAt(p.x, p.y), p.want, 1e-5) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(DepthRecord, ViewportLimitsTheClipRectangle) {
    ResetDepthRecord();
    float corners[3][Fast::kZp2CornerValues] = {};
    // Viewport centre (80, 60), half size (80, -60): the upper-left quarter.
    const float xy[3][2] = {{-1, 1}, {1, 1}, {-1, -1}};
    for (int k = 0; k < 3; ++k) corners[k][0] = xy[k][0], corners[k][1] = xy[k][1], corners[k][2] = 0, corners[k][3] = 1;
    // The clip spans the centre plus and minus the size of each half, so a negative half height
    // still gives 0 to 120 in y. The scissor is the full screen and takes nothing away here.
    Fast::Zp2DepthAddTri(corners, 80, 60, 80, -60, false, true, 0.25f, nullptr, 0, 0);
    ASSERT_EQ(sZp2Depth.size(), 1u);
    const Fast::Zp2DepthTri& t = sZp2Depth[0];
    EXPECT_FLOAT_EQ(t.clip[0], 0);
    EXPECT_FLOAT_EQ(t.clip[1], 0);
    EXPECT_FLOAT_EQ(t.clip[2], 160);
    EXPECT_FLOAT_EQ(t.clip[3], 120);
    // sy keeps its sign: y = 1 lands at the bottom of the quarter.
    EXPECT_FLOAT_EQ(t.y[0], 120);
    EXPECT_FLOAT_EQ(t.z[1], 0.25f) << "primitive depth replaces the corners'";
    // The corners' own z of 0 would give depth 0.5, so 0.25 can only come from the primitive
    // depth.
    EXPECT_FLOAT_EQ(Fast::Zp2DepthAt(10, 110), 0.25f);
}

TEST(DepthRecord, RecordKeepsKindFlagsOtherModeAndCommandUnderDiagnostics) {
    ResetDepthRecord();
    static const uint32_t command[2] = {0, 0};
    g_zp2_last_cmd = command;
    Fast::sZp2Oml = 0x00552078;
    // The command pointer is already set, but diagnostics are still off, so this record must store
    // command 0.
    AddTri(Pixel(10, 10, 0.5f), Pixel(20, 10, 0.5f), Pixel(10, 20, 0.5f), true, nullptr, Fast::kZp2DepthLeftOut,
           Fast::kZp2DepthDecal | Fast::kZp2DepthOtherFramebuffer);
    Fast::gZp2DepthDiag = true;
    AddTri(Pixel(10, 10, 0.5f), Pixel(20, 10, 0.5f), Pixel(10, 20, 0.5f));
    g_zp2_last_cmd = nullptr;
    ASSERT_EQ(sZp2Depth.size(), 2u);
    EXPECT_EQ(sZp2Depth[0].kind, Fast::kZp2DepthLeftOut);
    EXPECT_EQ(sZp2Depth[0].depthTest, 1);
    // Both flags are kept together in one value, 1 | 2 = 3.
    EXPECT_EQ(sZp2Depth[0].flags, 3u);
    EXPECT_EQ(sZp2Depth[0].command, 0u) << "no command address without diagnostics";
    EXPECT_EQ(sZp2Depth[0].otherMode, 0x00552078u);
    EXPECT_EQ(sZp2Depth[0].cut, -1);
    EXPECT_EQ(sZp2Depth[1].command, 0x80123450u);
    EXPECT_EQ(sZp2Depth[1].depthTest, 0);
    const float box[4] = {10, 10, 20, 20};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(sZp2Depth[1].box[k], box[k]) << k;
}

TEST(DepthRecord, ResetEmptiesBothListsAndKeepsTheirRoom) {
    ResetDepthRecord();
    Fast::Zp2DepthCut cut{};
    // Each triangle brings a cut, so both lists grow and have room to lose.
    for (int i = 0; i < 100; ++i) AddTri(Pixel(10, 10, 0.5f), Pixel(20, 10, 0.5f), Pixel(10, 20, 0.5f), false, &cut);
    // Read before the reset and compared after it. Keeping the capacity lets the lists fill to the
    // same size again without allocating.
    const size_t tris = sZp2Depth.capacity(), cuts = Fast::sZp2DepthCuts.capacity();
    Fast::Zp2DepthReset();
    EXPECT_TRUE(sZp2Depth.empty());
    EXPECT_TRUE(Fast::sZp2DepthCuts.empty());
    EXPECT_EQ(sZp2Depth.capacity(), tris);
    EXPECT_EQ(Fast::sZp2DepthCuts.capacity(), cuts);
    EXPECT_EQ(Fast::Zp2DepthAt(12, 12), 1.0f);
}

TEST(DepthRecord, StartPlacement) {
    // Read before any test changes them: the start values the viewport and scissor commands replace.
    EXPECT_EQ(Fast::sZp2VpTx, 160.0f);
    // Triangles here get their viewport as arguments and no test in this file writes these
    // globals, so the start values hold in whatever order the tests run.
    EXPECT_EQ(Fast::sZp2VpTy, 120.0f);
    EXPECT_EQ(Fast::sZp2VpSx, 160.0f);
    EXPECT_EQ(Fast::sZp2VpSy, 120.0f);
    EXPECT_EQ(Fast::gZp2DepthSpotCount, -1);
}

TEST(DepthClip, TriangleCrossingTheEyePlaneIsClippedJustInFront) {
    ResetDepthRecord();
    // The edge from C (behind) to A meets w = 0.00001 at the screen centre,
    // where z / w = -0.4: depth 0.3 there. Another near distance would move it.
    const float zn = -0.4e-5f;
    // z is the same at all three corners, so A and B have a depth of almost 0.5 while the clipped
    // corner, with its tiny w, moves to (-0.4 + 1) / 2 = 0.3.
    AddTri(Clip(0, 0, zn, 1), Clip(0.5f, 0.5f, zn, 1), Clip(0, 0, zn, -1));
    ASSERT_FALSE(sZp2Depth.empty());
    // Clipping can leave several records, so all their corners are searched. A also sits at the
    // screen centre; leaving out depths near 0.5 keeps it from being taken for the clipped corner.
    bool found = false;
    for (const Fast::Zp2DepthTri& t : sZp2Depth)
        for (int k = 0; k < 3; ++k)
            if (std::fabs(t.x[k] - 160) < 1e-3 && std::fabs(t.y[k] - 120) < 1e-3 && std::fabs(t.z[k] - 0.5f) > 0.01f) {
                // A near distance of 0.000011 would give about 0.318, well outside this tolerance.
                EXPECT_NEAR(t.z[k], 0.3f, 0.002f);
                found = true;
            }
    EXPECT_TRUE(found) << "no corner at the near plane";
}

// A convex polygon of n corners fans into n - 2 triangles, so the heptagon must give 5 records,
// the pentagon 3 and the four-sided band 2.
TEST(DepthClip, TrianglesOverTheSidesFanIntoTheirVisiblePart) {
    struct Case {
        const char* name;
        float corners[3][3];  // clip-space x, y, w
        size_t records;
    };
    const Case cases[] = {
        {"a heptagon", {{-1.6f, 0.3f, 1}, {0.4f, -1.7f, 1}, {1.3f, 1.9f, 1}}, 5},
        {"a pentagon, corners at unequal w", {{-1.2f, -0.6f, 2}, {0.9f, -0.3f, 0.5f}, {0.2f, 1.8f, 1.5f}}, 3},
        {"a band across the screen", {{-2, -0.5f, 1}, {2, -0.5f, 1}, {0, 3, 1}}, 2},
    };
    // Cross product of the edge with the vector to the point; its sign tells which side of the
    // edge the point is on.
    auto side = [](const float* a, const float* b, float x, float y) {
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    for (const Case& c : cases) {
        ResetDepthRecord();
        float ndc[3][2];
        // Dividing by w gives the corners on screen, so (-1.2, -0.6) at w 2 becomes (-0.6, -0.3).
        // The coverage expected below is worked out from the unclipped triangle.
        for (int k = 0; k < 3; ++k) ndc[k][0] = c.corners[k][0] / c.corners[k][2], ndc[k][1] = c.corners[k][1] / c.corners[k][2];
        AddTri(Clip(c.corners[0][0], c.corners[0][1], 0, c.corners[0][2]),
               Clip(c.corners[1][0], c.corners[1][1], 0, c.corners[1][2]),
               Clip(c.corners[2][0], c.corners[2][1], 0, c.corners[2][2]));
        EXPECT_EQ(sZp2Depth.size(), c.records) << c.name;
        int inside = 0;
        for (float px = 2.5f; px < 320; px += 5) {
            for (float py = 2.5f; py < 240; py += 5) {
                const float x = (px - 160) / 160, y = (120 - py) / 120;
                const float s0 = side(ndc[0], ndc[1], x, y), s1 = side(ndc[1], ndc[2], x, y),
                            s2 = side(ndc[2], ndc[0], x, y);
                // Close to an edge, rounding may put the point on either side, so those points are
                // not compared.
                if (std::fabs(s0) < 0.05f || std::fabs(s1) < 0.05f || std::fabs(s2) < 0.05f) continue;  // on an edge
                // All three signs must agree, but either sign will do, so the corners may run in
                // either direction.
                const bool in = (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
                inside += in;
                // z is 0 at each corner, so a covered point reads 0.5 and an uncovered one 1.0.
                EXPECT_EQ(Fast::Zp2DepthAt(px, py) < 1.0f, in) << c.name << " at " << px << "," << py;
            }
        }
        // Guards against a pass with hardly any covered points among the 64 by 48 sampled.
        EXPECT_GT(inside, 500) << c.name;
    }
}

TEST(DepthClip, TriangleWhollyBehindTheEyeAddsNothing) {
    ResetDepthRecord();
    Fast::Zp2DepthCut cut{};
    // A cut is passed along to show that a triangle clipped away entirely leaves no cut behind
    // either.
    AddTri(Clip(0, 0, 0, -1), Clip(0.5f, 0, 0, -2), Clip(0, 0.5f, 0, -0.5f), false, &cut);
    EXPECT_TRUE(sZp2Depth.empty());
    EXPECT_TRUE(Fast::sZp2DepthCuts.empty());
    AddTri(Clip(3, 0, 0, 1), Clip(4, 0, 0, 1), Clip(3, 1, 0, 1));
    EXPECT_TRUE(sZp2Depth.empty()) << "wholly right of the view";
}

TEST(NearSpot, KeepsOnlyTrianglesThatMayCoverASpot) {
    struct Case {
        const char* name;
        int spots;
        float spotX, spotY;
        float w0;
        bool want;
    };
    // The triangle's box is 100..110 x 100..110.
    const Case cases[] = {
        {"no spots", 0, 105, 105, 1, false},
        {"spot inside", 1, 105, 105, 1, true},
        {"within the 1-pixel margin", 1, 111, 105, 1, true},
        {"left margin", 1, 99, 109, 1, true},
        {"1.5 pixels out", 1, 111.5f, 105, 1, false},
        {"1.5 pixels above", 1, 105, 98.5f, 1, false},
        {"a corner at w 0.001 keeps it", 1, 300, 200, 0.001f, true},
        {"a corner just past w 0.001", 1, 300, 200, 0.0011f, false},
        {"no spots even with a near corner", 0, 300, 200, 0.0f, false},
    };
    for (const Case& c : cases) {
        // With a count of 0 the coordinates are still in the array, so the count alone has to rule
        // them out.
        Fast::gZp2DepthSpotCount = c.spots;
        Fast::gZp2DepthSpots[0] = {300, 10};  // a far spot first
        Fast::gZp2DepthSpots[c.spots > 1 ? 1 : 0] = {c.spotX, c.spotY};
        const float w[3] = {c.w0, 1, 1};
        float x[3], y[3];
        const float px[3] = {100, 110, 100}, py[3] = {100, 100, 110};
        // Multiplying by w keeps each corner at its pixel whatever w is, so the near-corner cases
        // change only w. At w 0.001 the triangle is kept though the spot is far away; at 0.0011
        // the box decides again.
        for (int k = 0; k < 3; ++k) x[k] = (px[k] - 160) / 160 * w[k], y[k] = (120 - py[k]) / 120 * w[k];
        EXPECT_EQ(Fast::Zp2DepthNearSpotClip(x, y, w, 160, 120, 160, 120), c.want) << c.name;
    }
    // The second of two spots counts too.
    Fast::gZp2DepthSpotCount = 2;
    Fast::gZp2DepthSpots[0] = {300, 10};
    Fast::gZp2DepthSpots[1] = {105, 105};
    struct V {
        float x, y, z, w;
    };
    // The same triangle as in the table: x -0.375 is pixel 100 and -0.3125 is 110, y 0.1666667 is
    // 100 and 0.0833333 is 110.
    const V a{-0.375f, 0.1666667f, 0, 1}, b{-0.3125f, 0.1666667f, 0, 1}, c{-0.375f, 0.0833333f, 0, 1};
    EXPECT_TRUE(Fast::Zp2DepthNearSpot(a, b, c, 160, 120, 160, 120));
    const V nan{NAN, 0, 0, 1};
    // With this far spot the plain triangle is turned down, so the NaN corner is the only reason
    // the next check keeps it.
    Fast::gZp2DepthSpots[1] = {300, 200};
    EXPECT_FALSE(Fast::Zp2DepthNearSpot(a, b, c, 160, 120, 160, 120));
    EXPECT_TRUE(Fast::Zp2DepthNearSpot(nan, b, c, 160, 120, 160, 120)) << "a NaN corner keeps it";
    // Puts back the start value that StartPlacement expects.
    Fast::gZp2DepthSpotCount = -1;
}

// Returns the text an explained query writes. The rewind is needed between writing and reading the
// same stream, and a line longer than the buffer arrives in pieces that are joined again.
std::string Explain(float x, float y) {
    FILE* f = std::tmpfile();
    Fast::Zp2DepthAt(x, y, f);
    std::rewind(f);
    std::string s;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) s += buf;
    std::fclose(f);
    return s;
}

TEST(DepthExplain, LinesForEveryRecordThatTouchesThePoint) {
    ResetDepthRecord();
    Fast::Zp2DepthAddClear(Fast::kZp2DepthFullClear, 1.0f, 0, 0, 0, 0);
    Fast::Zp2DepthAddClear(Fast::kZp2DepthRectClear, 0.5f, 0, 0, 10, 10);  // misses the point
    Fast::sZp2Oml = 0x20;
    AddTri(Pixel(0, 0, 0.25f), Pixel(100, 0, 0.25f), Pixel(0, 100, 0.25f), true);
    AddTri(Pixel(0, 0, 0.5f), Pixel(100, 0, 0.5f), Pixel(0, 100, 0.5f), false, nullptr, Fast::kZp2DepthLeftOut,
           Fast::kZp2DepthDecal);
    AddTri(Pixel(0, 0, 0.5f), Pixel(100, 0, 0.5f), Pixel(0, 100, 0.5f), false, nullptr, Fast::kZp2DepthLeftOut,
           Fast::kZp2DepthOtherFramebuffer);
    // Narrows only the records added from here on; the earlier ones still print a clip of 320. The
    // next triangle covers (20, 20) but its clip ends at 15, so it gets the short outside line
    // without corners.
    Fast::sZp2Scissor[2] = 15;
    AddTri(Pixel(0, 0, 0.1f), Pixel(100, 0, 0.1f), Pixel(0, 100, 0.1f));
    AddTri(Pixel(200, 200, 0.1f), Pixel(210, 200, 0.1f), Pixel(200, 210, 0.1f));  // far away: no line
    EXPECT_EQ(Explain(20, 20),
              "    clear 1 to 1.00000\n"
              "    triangle z 0.25000 test 1 alpha 1.000 cmd 00000000 oml 00000020\n"
              "      corners (0.00 0.00) (100.00 0.00) (0.00 100.00) clip 0.00 0.00 .. 320.00 240.00\n"
              "    left out z 0.50000 test 0 alpha 1.000 cmd 00000000 oml 00000020 (decal)\n"
              "      corners (0.00 0.00) (100.00 0.00) (0.00 100.00) clip 0.00 0.00 .. 320.00 240.00\n"
              "    left out z 0.50000 test 0 alpha 1.000 cmd 00000000 oml 00000020 (other framebuffer)\n"
              "      corners (0.00 0.00) (100.00 0.00) (0.00 100.00) clip 0.00 0.00 .. 320.00 240.00\n"
              "    outside the viewport or scissor, cmd 00000000\n");
    // 0.25 passes the depth test against the clear's 1.0, and neither the left-out records nor the
    // clipped 0.1 may change that.
    EXPECT_FLOAT_EQ(Fast::Zp2DepthAt(20, 20), 0.25f) << "the file changes nothing";
}

TEST(DepthExplain, CutLinesShowTheFormulaTexturesAndCornerInputs) {
    ResetDepthRecord();
    Fast::Zp2DepthCut cut{};
    // Eight different values, so a swapped or dropped one shows in the printed line, which splits
    // them four and four.
    const uint8_t formula[8] = {1, 2, 3, 8, 9, 10, 11, 12};
    std::copy(formula, formula + 8, cut.formula);
    cut.twoCycle = 1;
    cut.textureEdge = 1;
    cut.alphaThreshold = 1;
    auto alpha = std::make_shared<Fast::Zp2TexAlpha>();
    alpha->width = 4, alpha->height = 2, alpha->alpha.assign(8, 255);
    // Only the first texture gets alpha data, so the second must print as 0x0.
    cut.tex[0].alpha = alpha;
    cut.tex[0].source = 1, cut.tex[1].source = 2;
    cut.tex[0].address = 0x80201000, cut.tex[1].address = 0x80302000;
    cut.tex[0].format = 0x42, cut.tex[1].format = 0x13;
    float corners[3][Fast::kZp2CornerValues] = {};
    // Pixel scales by w, so w 2 leaves the corners at the same pixels and has to be divided out
    // again.
    const Corner c[3] = {Pixel(0, 0, 0.5f, 2), Pixel(100, 0, 0.5f, 2), Pixel(0, 100, 0.5f, 2)};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 4; ++j) corners[k][j] = c[k][j];
        corners[k][4] = k == 1 ? 1.0f : 0.0f;  // u0 runs along x
        // Corner k starts at 0.125 * k and rises by 0.125 per input: corner 2 gives 0.25, 0.375,
        // 0.5 and 0.625, the last group in the text.
        for (int j = 0; j < 4; ++j) corners[k][8 + j] = 0.125f * float(k + j);
    }
    Fast::Zp2DepthAddTri(corners, 160, 120, 160, 120, false, false, 0, &cut, 0, 0);
    // (50, 25) is halfway along x, where u0 runs from 0 to 1, hence s 0.5000; t stays 0 because
    // its values were never set.
    EXPECT_EQ(Explain(50, 25),
              "    triangle z 0.50000 test 0 alpha 1.000 cmd 00000000 oml 00000000\n"
              "      corners (0.00 0.00) (100.00 0.00) (0.00 100.00) clip 0.00 0.00 .. 320.00 240.00\n"
              "      cut edge threshold 2cyc 1 a-formula 1 2 3 8 / 9 10 11 12 tex0 4x2 s 0.5000 t 0.0000 tex1 0x0\n"
              "      texture sources 1 2 (1 texture, 2 framebuffer) at 80201000 80302000 fmt 42 13\n"
              "      inputs' alpha at the corners: (0.000 0.125 0.250 0.375) (0.125 0.250 0.375 0.500) (0.250 0.375 "
              "0.500 0.625)\n");
}

}  // namespace
