/*
 * Checks the widescreen factor, the HUD shift derived from it, the moving of HUD boxes, and the
 * draw distance. The Wide tests drive the code through global settings written by Set, and the
 * draw distance test through gFakeDrawDistance; both put the defaults back at the end because
 * these globals outlive a test.
 */
#include <gtest/gtest.h>

#include <climits>

#include "port/interp/screen.h"
#include "port/main/frame_loop.h"
#include "port/ultra/mtx.h"
#include "tests/port/ultra/mtx/fakes.h"

namespace {

class Wide : public ::testing::Test {
protected:
    void Set(bool wide, float aspect, bool edges) {
        Fast::gZp2WidePerspective = wide;
        Fast::gZp2ScreenAspect = aspect;
        zp2_hud_edges_on = edges ? 1 : 0;
    }
    void TearDown() override { Set(false, 4.0f / 3.0f, false); }
};

TEST_F(Wide, FactorAndHudEdge) {
    // The factor is the aspect divided by 4:3, but not below 1, so 5:4 gives 1. The edge fits 160
    // * (factor - 1) cut to an integer: 160 * 0.3333 is 53.33, giving 53.
    struct Case {
        bool wide;
        float aspect;
        bool edges;
        float factor;
        int edge;
    } cases[] = {
        {true, 16.0f / 9, true, 1.3333333f, 53},
        {true, 16.0f / 9, false, 1.3333333f, 0},
        {false, 16.0f / 9, true, 1.0f, 0},
        {true, 4.0f / 3, true, 1.0f, 0},
        {true, 5.0f / 4, true, 1.0f, 0},
        {true, 21.0f / 9, true, 1.75f, 119},  // 119.99994 in float, truncated
        {true, 1.3346667f, true, 1.001f, 0},  // a hair wider than 4:3 does not move the HUD
    };
    for (const Case& c : cases) {
        Set(c.wide, c.aspect, c.edges);
        EXPECT_FLOAT_EQ(zp2_wide_factor(), c.factor) << c.wide << " " << c.aspect;
        EXPECT_EQ(zp2_hud_edge(), c.edge) << c.wide << " " << c.aspect << " " << c.edges;
    }
}

TEST_F(Wide, HudBoxesAtTheEdgesMoveOut) {
    // A left edge moves when x is at most 8, a right edge when x + width is at least 312: 272 + 40
    // moves, 271 + 40 does not. A box that meets both conditions is stretched both ways.
    struct Case {
        int32_t x, width;
        int32_t left, right;  // after, from 10 and 20
    } cases[] = {
        {8, 40, 10 - 53, 20},      {9, 40, 10, 20},       {-30, 10, 10 - 53, 20}, {272, 40, 10, 20 + 53},
        {271, 40, 10, 20},         {0, 320, 10 - 53, 20 + 53},
        {INT32_MAX, INT32_MAX, 10, 20 + 53},  // no overflow in x + width
    };
    Set(true, 16.0f / 9, true);
    for (const Case& c : cases) {
        int32_t box[3] = {c.x, 5, c.width};
        int32_t edges[2] = {10, 20};
        zp2_hud_box_to_edges(box, edges);
        EXPECT_EQ(edges[0], c.left) << c.x << " " << c.width;
        EXPECT_EQ(edges[1], c.right) << c.x << " " << c.width;
    }
    // A 4:3 window, or the option off, leaves every box alone.
    for (auto [aspect, edgesOn] : {std::pair{4.0f / 3, true}, std::pair{16.0f / 9, false}}) {
        Set(true, aspect, edgesOn);
        int32_t box[3] = {0, 0, 320};
        int32_t edges[2] = {10, 20};
        zp2_hud_box_to_edges(box, edges);
        EXPECT_EQ(edges[0], 10);
        EXPECT_EQ(edges[1], 20);
    }
}

TEST(DrawFar, ByTheDrawDistanceSetting) {
    // Setting 1 multiplies by 1.5 and cuts towards zero, so -3 gives -4. Settings 2 to 5 multiply
    // by their own number, 6 raises anything lower to 200000, and other values change nothing. In
    // the last row 3000000000 does not fit: setting 1 turns it into INT32_MIN, while setting 2
    // keeps its low 32 bits.
    struct Case {
        int setting, d, want;
    } cases[] = {
        {0, 150000, 150000},  {1, 150000, 225000},   {1, 3, 4},          {1, -3, -4},
        {2, 150000, 300000},  {3, 1000, 3000},       {4, 1000, 4000},    {5, 1000, 5000},
        {6, 150000, 200000},  {6, 250000, 250000},   {6, -5, 200000},    {6, 200000, 200000},
        {7, 1000, 1000},      {-1, 1000, 1000},
        // Beyond the 32-bit range: the one conversion rule, and wrapping products.
        {1, 2000000000, INT32_MIN}, {2, 1500000000, int(3000000000u)}, {5, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        gFakeDrawDistance = c.setting;
        EXPECT_EQ(zp2_draw_far(c.d), c.want) << c.setting << " " << c.d;
    }
    gFakeDrawDistance = 0;
}

}  // namespace
