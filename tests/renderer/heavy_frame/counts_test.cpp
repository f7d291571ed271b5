// The heavy frame through the interpreter on the counting back end: what a
// plain, record and replay run draw and import, and that once two frames
// have warmed the caches none of them allocates. Counts only, no time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/renderer/heavy_frame/heavy_rig.h"

namespace {

using zp2test::GfxCall;
using zp2test::GfxCallCounts;
using zp2test::HeavyRig;

TEST(HeavyFrameRun, APlainRunDrawsEveryTriangleAndImportsEveryTextureOnce) {
    HeavyRig rig;
    const GfxCallCounts first = rig.Frame(0);
    EXPECT_EQ(first.triangles, uint64_t(rig.frame.counts.DrawnTriangles()));
    EXPECT_EQ(first[GfxCall::kUploadTexture], uint64_t(rig.frame.counts.textures));
    const GfxCallCounts second = rig.Frame(0);
    EXPECT_EQ(second.triangles, uint64_t(rig.frame.counts.DrawnTriangles()));
    EXPECT_EQ(second[GfxCall::kUploadTexture], 0u) << "every texture is found in the cache";
    EXPECT_EQ(second[GfxCall::kCreateAndLoadNewShader], 0u) << "every program is made by the first frame";
    EXPECT_EQ(second[GfxCall::kClearDepthRegion], uint64_t(rig.frame.counts.views));
}

// A record run draws nothing; the replays of its slot draw what a plain run draws.
TEST(HeavyFrameRun, RecordDrawsNothingAndItsReplaysDrawTheWholeFrame) {
    HeavyRig rig;
    rig.Frame(0);
    const GfxCallCounts record = rig.Frame(1);
    EXPECT_EQ(record.triangles, 0u);
    EXPECT_EQ(record[GfxCall::kDrawTriangles], 0u);
    EXPECT_EQ(record[GfxCall::kUploadTexture], 0u);
    for (int replay = 0; replay < 2; ++replay) {
        const GfxCallCounts r = rig.Frame(2);
        EXPECT_EQ(r.triangles, uint64_t(rig.frame.counts.DrawnTriangles())) << "replay " << replay;
        EXPECT_EQ(r[GfxCall::kUploadTexture], 0u);
    }
}

TEST(HeavyFrameRun, AfterTwoWarmUpFramesNoRunAllocates) {
    HeavyRig rig;
    struct Case {
        const char* name;
        int mode;
    } cases[] = {{"plain", 0}, {"record", 1}, {"replay", 2}};
    for (const Case& c : cases) {
        rig.Frame(c.mode);
        rig.Frame(c.mode);
    }
    for (const Case& c : cases) {
        // A replay plays the slot the last record filled; record again first.
        if (c.mode == 2) rig.Frame(1);
        const long before = zp2test::HeavyRig::Allocations();
        rig.Frame(c.mode);
        EXPECT_EQ(zp2test::HeavyRig::Allocations() - before, 0) << c.name;
    }
}

}  // namespace
