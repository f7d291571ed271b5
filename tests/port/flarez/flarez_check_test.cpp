// The GPU check, on (ZP2_FLARE_CHECK is set for this binary, read once per
// process): each case in a child of its own, in a folder of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

#include "port/flarez/flarez.h"
#include "renderer/depth_record.h"
#include "tests/port/flarez/flare_world.h"
#include "tests/support/child_process.h"
#include "zp2_data.h"

namespace {

using namespace zp2test;

const char* const kHeader = "picture width / 4:3 width: 1.000\n";

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs fn in a child working in dir; its exit code (0 when its checks held).
int InChild(const TempDir& dir, const std::function<int()>& fn) {
    ChildOptions options;
    options.workDir = dir.path();
    const ChildResult r = RunInChild(fn, options);
    if (r.exitCode != 0) ADD_FAILURE() << r.err;
    return r.exitCode;
}

// A glow at pixel (240, 60), depth 0.6 (155,712 on the 18-bit scale).
void OneGlow(FlareWorld& world) { world.SetGlow(0, 0, 0.5f, 0.5f, 0.6f); }

TEST(FlareCheck, AgreeingDecisionsWriteOnlyTheHeader) {
    TempDir dir;
    InChild(dir, [] {
        FlareWorld world;
        OneGlow(world);
        CHILD_EXPECT(!Fast::gZp2DepthDiag);
        PixelDepth().answer = 65532;  // far on both sides
        zp2_flare_depth_update(1);
        CHILD_EXPECT(Fast::gZp2DepthDiag);
        CHILD_EXPECT_EQ(PixelDepth().prepared.size(), 1);
        CHILD_EXPECT_EQ(PixelDepth().prepared[0].first * 2, 481);  // 240.5
        CHILD_EXPECT_EQ(PixelDepth().prepared[0].second, 179);     // counted from the bottom row
        CHILD_EXPECT_EQ(PixelDepth().asked.size(), 1);
        CHILD_EXPECT(PixelDepth().asked[0] == PixelDepth().prepared[0]);
        // Both hide: a wall at 0.5 and the graphics card's 0.5 (32766).
        Wall(0.5f);
        PixelDepth().answer = 32766;
        zp2_flare_depth_update(1);
        // The update after a recorded run checks nothing.
        zp2_flare_spots_note();
        zp2_flare_depth_update(0);
        CHILD_EXPECT_EQ(PixelDepth().asked.size(), 2);
        return 0;
    });
    EXPECT_EQ(dir.Read("flare_check.txt"), kHeader);
}

TEST(FlareCheck, DisagreementInsideThePixelIsExplained) {
    TempDir dir;
    InChild(dir, [] {
        FlareWorld world;
        OneGlow(world);
        Wall(0.5f);  // the CPU hides the glow, the card (far) does not
        PixelDepth().answer = 65532;
        zp2_flare_depth_update(1);
        // A glow at the far end: 261,120 hides behind the card's 64876 (259,518).
        FlareWorld again;
        OneGlow(again);
        again.SetFar(0, true);
        PixelDepth().answer = 64876;
        zp2_flare_depth_update(1);
        return 0;
    });
    EXPECT_EQ(dir.Read("flare_check.txt"),
              std::string(kHeader) +
                  "frame 1 at 240,60: cpu 1FFC* gpu FFFC, within the pixel 0 of 49\n"
                  "    triangle z 0.50000 test 0 alpha 1.000 cmd 00000000 oml 00000000\n"
                  "      corners (320.00 0.00) (320.00 240.00) (0.00 240.00) clip 0.00 0.00 .. 320.00 240.00\n"
                  "frame 2 at 240,60: cpu FFFC gpu D6F8*, within the pixel 0 of 49\n");
}

TEST(FlareCheck, DisagreementAtAnEdgeCountsTheSamplesThatAgree) {
    TempDir dir;
    InChild(dir, [] {
        FlareWorld world;
        OneGlow(world);
        // A wall whose right edge runs through the pixel centre x = 240.5:
        // 4 of the 7 sample columns are behind it.
        const float px[3] = {240.5f, 240.5f, 0}, py[3] = {0, 240, 120};
        Wall(0.5f, px, py);
        PixelDepth().answer = 65532;
        for (int i = 0; i < 300; ++i) zp2_flare_depth_update(1);
        return 0;
    });
    const std::string text = dir.Read("flare_check.txt");
    EXPECT_EQ(text.find(std::string(kHeader) + "frame 1 at 240,60: cpu 1FFC* gpu FFFC, within the pixel 21 of 49\n"
                                                "frame 2 at"),
              0u)
        << text;
    EXPECT_EQ(Count(text, "triangle"), 0) << "an edge is not explained";
    EXPECT_EQ(Count(text, "within the pixel 21 of 49\n"), 300);
    EXPECT_EQ(text.substr(text.rfind("frame 300 at")),
              std::string("frame 300 at 240,60: cpu 1FFC* gpu FFFC, within the pixel 21 of 49\n") +
                  "== 300 frames, 300 flare checks: 300 decided differently by the graphics card, 300 of them at an "
                  "edge\n")
        << text;
}

TEST(FlareCheck, SummaryEvery300FramesAndAtMost40Explanations) {
    TempDir dir;
    InChild(dir, [] {
        FlareWorld world;
        OneGlow(world);
        D_8017C950 = 2;
        world.SetView(1, {0, 0, 320, 240, 160, 120, 160, 120});
        world.SetGlow(0, 1, -0.5f, 0.5f, 0.6f);  // pixel (80, 60): agrees (no wall there)
        const float px[3] = {200, 300, 200}, py[3] = {20, 20, 100};
        Wall(0.5f, px, py);
        PixelDepth().answer = 65532;
        for (int i = 0; i < 599; ++i) zp2_flare_depth_update(1);
        return 0;
    });
    const std::string text = dir.Read("flare_check.txt");
    EXPECT_EQ(Count(text, "    triangle z"), 40);
    EXPECT_EQ(Count(text, "== "), 1) << "not yet at 600";
    EXPECT_NE(text.find("frame 300 at 240,60: cpu 1FFC* gpu FFFC, within the pixel 0 of 49\n"
                        "== 300 frames, 600 flare checks: 300 decided differently by the graphics card, 0 of them "
                        "at an edge\n"
                        "frame 301 at"),
              std::string::npos)
        << text;
}

TEST(FlareCheck, ChecksRunWhenTheFileCannotBeOpened) {
    TempDir dir;
    mkdir(dir.File("flare_check.txt").c_str(), 0755);  // a folder in the file's place
    InChild(dir, [] {
        FlareWorld world;
        OneGlow(world);
        Wall(0.5f);
        zp2_flare_depth_update(1);
        zp2_flare_depth_update(1);
        CHILD_EXPECT(Fast::gZp2DepthDiag);
        CHILD_EXPECT_EQ(PixelDepth().asked.size(), 2);
        CHILD_EXPECT_EQ(zp2_flare_zbuf[60 * 320 + 240], 0x1FFC);
        return 0;
    });
}

}  // namespace
