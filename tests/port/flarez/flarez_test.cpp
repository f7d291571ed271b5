/*
 * Checks how depth records turn into N64 depth words at the pixels where glows sit. Tests build a
 * FlareWorld, place glows and views in the game's own variables, add depth records, call
 * zp2_flare_depth_update and read zp2_flare_zbuf. Flag 1 projects the glows at that moment; flag 0
 * takes the pixels left by an earlier zp2_flare_spots_note, or projects the glows itself when
 * there is no note. Fast::gZp2DepthSpotCount carries the note between the two calls: -1 stands for
 * no note, 0 for a note without pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/flarez/flarez.h"
#include "renderer/depth_record.h"
#include "tests/port/flarez/flare_world.h"
#include "zp2_data.h"

namespace {

using namespace zp2test;

// Row after row, so Px(240, 60) is 60 * 320 + 240 = 19440; GlowPixels undoes it with % 320 and /
// 320.
constexpr int Px(int x, int y) { return y * 320 + x; }

// The depth an N64 depth word stands for, by the table.
uint32_t Decode(uint16_t w) {
    // The top three bits pick the table row, the next eleven are the mantissa and the low two are
    // dropped: 0x1FFC is row 0 with mantissa 2047.
    const int e = w >> 13;
    return (((w >> 2) & 0x7FFu) << kDepthTable[e][0]) + kDepthTable[e][1];
}

// Relies on gtest running tests in the order they are defined, which holds unless shuffling is
// asked for.
TEST(FlareBridge, ImageStartsFar) {
    // Before any test writes it.
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(zp2_flare_zbuf[i], 0xFFFC) << i;
}

TEST(FlareBridge, DepthsAreEncodedInTheN64Form) {
    struct Case {
        float z;
        uint16_t want;  // 0 when only the decoding bound is checked
    };
    // For 0.5 the depth is int(0.5 * 262143) = 131071; shifted right by 6 that is 2047, and
    // shifted left by 2 it is 0x1FFC.
    const Case cases[] = {{1.0f, 0xFFFC}, {0.999f, 0xFBE0}, {0.5f, 0x1FFC}, {0.0f, 0x0000}, {0.25f, 0},
                          {0.75f, 0},     {0.9f, 0},        {0.97f, 0},     {0.99f, 0},     {0.995f, 0},
                          {0.9999f, 0},   {1e-5f, 0},       {0.6f, 0}};
    for (const Case& c : cases) {
        FlareWorld world;
        world.SetGlow(0, 0, 0.5f, 0.5f);
        Fast::Zp2DepthAddClear(Fast::kZp2DepthFullClear, c.z, 0, 0, 0, 0);
        zp2_flare_depth_update(1);
        const uint16_t w = zp2_flare_zbuf[Px(240, 60)];
        // A want of 0 normally means "no exact word", but for z = 0 the word really is 0, so that
        // case is let through.
        if (c.want || c.z == 0) {
            EXPECT_EQ(w, c.want) << c.z;
        }
        EXPECT_EQ(w & 3, 0) << c.z;
        // Worked out in double and truncated, so the reference value has no float rounding of its
        // own.
        const int64_t d = int64_t(double(c.z) * 262143.0);
        const int e = w >> 13;
        EXPECT_LE(Decode(w), d) << c.z;
        // Together with the line above, this demands the nearest representable depth at or below
        // d: for 0.5, 131008 <= 131071 < 131008 + 64.
        EXPECT_GT(Decode(w) + (1u << kDepthTable[e][0]), d) << c.z << " within one step";
    }
}

TEST(FlareBridge, EncodingFollowsTheGameTable) {
    FlareWorld world;
    // A table whose first step starts above 0: a nearer depth has no word but 0.
    D_800B3490[1] = 0x10000;
    world.SetGlow(0, 0, 0.5f, 0.5f);
    Fast::Zp2DepthAddClear(Fast::kZp2DepthFullClear, 0.1f, 0, 0, 0, 0);
    zp2_flare_depth_update(1);
    // Here d is 26214, below the new base of 65536, so the subtraction would go negative without
    // the floor at 0.
    EXPECT_EQ(zp2_flare_zbuf[Px(240, 60)], 0x0000);
    Fast::Zp2DepthAddClear(Fast::kZp2DepthFullClear, 0.3f, 0, 0, 0, 0);  // d = 78642
    zp2_flare_depth_update(1);
    // 78642 - 65536 = 13106, shifted right by 6 is 204, shifted left by 2 is 816. The earlier
    // clear was not reset, so this also shows that the later record wins, though it is farther.
    EXPECT_EQ(zp2_flare_zbuf[Px(240, 60)], ((78642 - 0x10000) >> 6) << 2);
}

TEST(FlareBridge, WallOverAGlowAndNoRecords) {
    FlareWorld world;
    world.SetGlow(0, 0, 0.5f, 0.5f);
    zp2_flare_depth_update(1);
    EXPECT_EQ(zp2_flare_zbuf[Px(240, 60)], 0xFFFC) << "no records: far";
    Wall(0.5f);
    zp2_flare_depth_update(1);
    EXPECT_EQ(zp2_flare_zbuf[Px(240, 60)], 0x1FFC);
    EXPECT_EQ(FlareWorld::Written(), std::vector<int>{Px(240, 60)}) << "only glow pixels are written";
}

struct PixelCase {
    const char* name;
    void (*arrange)(FlareWorld&);
    // Compared as a whole with Written, which lists indices in ascending order, and item by item
    // with the noted spots, so the order matters.
    std::vector<int> want;
};

TEST(FlareBridge, GlowPixels) {
    const PixelCase cases[] = {
        {"one view, glow at (0.5, 0.5)", [](FlareWorld& w) { w.SetGlow(0, 0, 0.5f, 0.5f); }, {Px(240, 60)}},
        {"y up: (-0.5, -0.5)", [](FlareWorld& w) { w.SetGlow(0, 0, -0.5f, -0.5f); }, {Px(80, 180)}},
        {"truncated toward zero", [](FlareWorld& w) { w.SetGlow(0, 0, 0.0049f, -0.0049f); }, {Px(160, 120)}},
        {"exactly x + width is skipped",
         [](FlareWorld& w) {
             // The glow lands on x = 160 + 0.5 * 160 = 240, and the view covers 0 to 239.
             w.SetView(0, {0, 0, 240, 240, 160, 120, 160, 120});
             w.SetGlow(0, 0, 0.5f, 0.5f);
         },
         {}},
        {"exactly x is written",
         [](FlareWorld& w) {
             w.SetView(0, {240, 0, 80, 240, 160, 120, 160, 120});
             w.SetGlow(0, 0, 0.5f, 0.5f);
         },
         {Px(240, 60)}},
        {"left of x is skipped",
         [](FlareWorld& w) {
             w.SetView(0, {241, 0, 79, 240, 160, 120, 160, 120});
             w.SetGlow(0, 0, 0.5f, 0.5f);
         },
         {}},
        {"exactly y + height is skipped",
         [](FlareWorld& w) {
             // y grows downward on the screen: 120 - 0.5 * 120 = 60, one past the last row of this
             // view.
             w.SetView(0, {0, 0, 320, 60, 160, 120, 160, 120});
             w.SetGlow(0, 0, 0.5f, 0.5f);
         },
         {}},
        {"exactly y is written",
         [](FlareWorld& w) {
             w.SetView(0, {0, 60, 320, 10, 160, 120, 160, 120});
             w.SetGlow(0, 0, 0.5f, 0.5f);
         },
         {Px(240, 60)}},
        {"two views write two pixels",
         [](FlareWorld& w) {
             // Each view projects the same glow around its own centre, given by the last two
             // numbers, so (0, 0) gives rows 60 and 180.
             D_8017C950 = 2;
             w.SetView(0, {0, 0, 320, 120, 160, 60, 160, 60});
             w.SetView(1, {0, 120, 320, 120, 160, 60, 160, 180});
             w.SetGlow(0, 0, 0, 0);
             w.SetGlow(0, 1, 0, 0);
         },
         {Px(160, 60), Px(160, 180)}},
        {"a view past the view count is not looked at",
         [](FlareWorld& w) {
             w.SetView(1, {0, 0, 320, 240, 160, 120, 160, 120});
             w.SetGlow(0, 1, 0, 0);
         },
         {}},
        {"NaN position is skipped", [](FlareWorld& w) { w.SetGlow(0, 0, NAN, 0.5f); }, {}},
        {"infinite position is skipped", [](FlareWorld& w) { w.SetGlow(0, 0, 0.5f, -INFINITY); }, {}},
        {"invisible in its view", [](FlareWorld& w) { w.SetGlow(0, 0, 0.5f, 0.5f, 0.5f, false); }, {}},
        {"a null entry is skipped",
         [](FlareWorld& w) {
             w.SetGlow(1, 0, 0.5f, 0.5f);
             // Glow 1 is still written, so a null entry is passed over and does not end the walk.
             D_8018D750[0] = 0;
         },
         {Px(240, 60)}},
        {"glow count 0",
         [](FlareWorld& w) {
             w.SetGlow(0, 0, 0.5f, 0.5f);
             D_8018D748 = 0;
         },
         {}},
        {"glow count 33",
         [](FlareWorld& w) {
             w.SetGlow(0, 0, 0.5f, 0.5f);
             // A count above 32 is refused as a whole: glow 0 is valid, yet nothing is written.
             D_8018D748 = 33;
         },
         {}},
        {"glow count 32 is used",
         [](FlareWorld& w) {
             w.SetGlow(31, 0, 0.5f, 0.5f);
         },
         {Px(240, 60)}},
        {"view count 5",
         [](FlareWorld& w) {
             w.SetGlow(0, 0, 0.5f, 0.5f);
             // As with the glows, a view count above 4 rejects everything and is not cut down to
             // 4.
             D_8017C950 = 5;
         },
         {}},
        {"view count 0",
         [](FlareWorld& w) {
             w.SetGlow(0, 0, 0.5f, 0.5f);
             D_8017C950 = 0;
         },
         {}},
        {"view count 4 is used",
         [](FlareWorld& w) {
             D_8017C950 = 4;
             w.SetView(3, {0, 0, 320, 240, 160, 120, 160, 120});
             w.SetGlow(0, 3, 0.5f, 0.5f);
         },
         {Px(240, 60)}},
        {"scaled to the frame buffer",
         [](FlareWorld& w) {
             // The scales apply after projection: 240 * 0.5 = 120 across and 60 * 2 = 120 down.
             D_80178694 = 0.5f;
             D_8017869C = 2.0f;
             w.SetGlow(0, 0, 0.5f, 0.5f);
         },
         {Px(120, 120)}},
        {"scaled past the right edge",
         [](FlareWorld& w) {
             D_80178694 = 1.5f;
             w.SetGlow(0, 0, 0.5f, 0.5f);
         },
         {}},
        {"scaled past the bottom edge",
         [](FlareWorld& w) {
             D_8017869C = 1.5f;
             w.SetGlow(0, 0, 0.5f, -0.5f);
         },
         {}},
        {"last column and row are inside",
         [](FlareWorld& w) {
             // 319 + 0.5 and 239 + 0.5 truncate to the last column and row.
             w.SetView(0, {0, 0, 320, 240, 1, 1, 319, 239});
             w.SetGlow(0, 0, 0.5f, -0.5f);
         },
         {Px(319, 239)}},
    };
    for (const PixelCase& c : cases) {
        FlareWorld world;
        c.arrange(world);
        // A value that neither call would leave here, so the -1 below must come from the update.
        Fast::gZp2DepthSpotCount = 7;
        zp2_flare_depth_update(1);
        EXPECT_EQ(FlareWorld::Written(), c.want) << c.name;
        EXPECT_EQ(Fast::gZp2DepthSpotCount, -1) << c.name << ": counts reset";
        // The note finds the same pixels.
        zp2_flare_spots_note();
        // Has to stop the test on a mismatch, since the loop below indexes the spots by the size
        // of want.
        ASSERT_EQ(Fast::gZp2DepthSpotCount, int(c.want.size())) << c.name;
        for (size_t i = 0; i < c.want.size(); ++i) {
            // Spots are pixel centres: index 19440 becomes (240.5, 60.5).
            EXPECT_EQ(Fast::gZp2DepthSpots[i].x, float(c.want[i] % 320) + 0.5f) << c.name;
            EXPECT_EQ(Fast::gZp2DepthSpots[i].y, float(c.want[i] / 320) + 0.5f) << c.name;
        }
        // Uses up the note, so the next case starts without one.
        zp2_flare_depth_update(0);
    }
}

TEST(FlareBridge, InvisibleViewKeepsItsOldValue) {
    FlareWorld world;
    world.SetGlow(0, 0, 0.5f, 0.5f);
    Wall(0.5f);
    zp2_flare_depth_update(1);
    world.SetGlow(0, 0, 0.5f, 0.5f, 0.5f, false);
    // With the records gone a visible glow would get 0xFFFC, so the old 0x1FFC proves that the
    // pixel was not touched.
    Fast::Zp2DepthReset();
    zp2_flare_depth_update(1);
    EXPECT_EQ(zp2_flare_zbuf[Px(240, 60)], 0x1FFC);
}

TEST(FlareBridge, NotedPixelsAreWhatARecordedRunWrites) {
    FlareWorld world;
    world.SetGlow(0, 0, 0.5f, 0.5f);
    zp2_flare_spots_note();
    EXPECT_EQ(Fast::gZp2DepthSpotCount, 1);
    // The glow moves before the recorded run ends: the noted pixel is written.
    world.SetGlow(0, 0, -0.5f, 0.5f);
    Wall(0.5f);
    zp2_flare_depth_update(0);
    EXPECT_EQ(FlareWorld::Written(), std::vector<int>{Px(240, 60)});
    EXPECT_EQ(zp2_flare_zbuf[Px(240, 60)], 0x1FFC);
    EXPECT_EQ(Fast::gZp2DepthSpotCount, -1);
    // The note is consumed: the next flag-0 update projects the glows itself.
    zp2_flare_depth_update(0);
    // The moved glow adds 160 - 0.5 * 160 = 80 on row 60; the first pixel is still listed from the
    // update before.
    EXPECT_EQ(FlareWorld::Written(), (std::vector<int>{Px(80, 60), Px(240, 60)}));
    EXPECT_EQ(Fast::gZp2DepthSpotCount, -1);
}

// An empty note differs from no note: the glow set afterwards is visible, but the flag-0 update
// keeps to the empty list.
TEST(FlareBridge, NoteWithNothingToNoteStillConsumesTheUpdate) {
    FlareWorld world;
    zp2_flare_spots_note();
    EXPECT_EQ(Fast::gZp2DepthSpotCount, 0) << "the filter drops every triangle";
    world.SetGlow(0, 0, 0.5f, 0.5f);
    zp2_flare_depth_update(0);
    EXPECT_TRUE(FlareWorld::Written().empty());
    EXPECT_EQ(Fast::gZp2DepthSpotCount, -1);
}

TEST(FlareBridge, NoteAfterAPlainUpdateIsNotUsedTwice) {
    FlareWorld world;
    world.SetGlow(0, 0, 0.5f, 0.5f);
    zp2_flare_spots_note();
    zp2_flare_depth_update(1);  // the plain path drops the note
    world.SetGlow(0, 0, -0.5f, 0.5f, 0.5f);
    world.SetGlow(0, 0, -0.5f, 0.5f, 0.5f);
    // Puts the filler back, so the pixel written by the plain update no longer shows in Written.
    for (uint16_t& w : zp2_flare_zbuf) w = 0x1234;
    zp2_flare_depth_update(0);
    EXPECT_EQ(FlareWorld::Written(), std::vector<int>{Px(80, 60)});
}

// A glow and a wall are in place, so the lists stay empty because no check was started, not for
// want of a pixel to check.
TEST(FlareBridge, NoCheckWithoutTheSwitch) {
    FlareWorld world;
    world.SetGlow(0, 0, 0.5f, 0.5f);
    Wall(0.5f);
    zp2_flare_depth_update(1);
    EXPECT_TRUE(PixelDepth().prepared.empty());
    EXPECT_TRUE(PixelDepth().asked.empty());
    EXPECT_FALSE(Fast::gZp2DepthDiag);
}

}  // namespace
