// The recording back end's counting mode: calls counted by kind, triangles
// summed, and nothing of the calls kept.
#include <gtest/gtest.h>

#include "tests/support/recording_gfx.h"

namespace {

using zp2test::GfxCall;
using zp2test::RecordingRenderingAPI;

// Sends one fixed script of eight calls to a recording back end and checks its tallies, once in
// counting mode and once in the default recording mode. Both tests share the script, so a call
// added, removed or moved here changes their expected numbers.
void Drive(RecordingRenderingAPI& api) {
    float floats[27] = {};
    const uint8_t rgba[16] = {};
    api.SelectTexture(0, 3);
    api.UploadTexture(rgba, 2, 2);
    api.SetDepthTestAndMask(true, true);
    api.SetDepthTestAndMask(true, false);
    api.SetViewport(0, 0, 4, 4);
    api.DrawTriangles(floats, 27, 1);
    api.DrawTriangles(floats, 27, 2);
    api.LoadShader(nullptr);
}

TEST(CountingBackEnd, CountsEachKindAndKeepsNothing) {
    RecordingRenderingAPI api(zp2test::kCounting);
    Drive(api);
    EXPECT_EQ(api.counts[GfxCall::kSetDepthTestAndMask], 2u);
    EXPECT_EQ(api.counts[GfxCall::kDrawTriangles], 2u);
    EXPECT_EQ(api.counts[GfxCall::kUploadTexture], 1u);
    EXPECT_EQ(api.counts[GfxCall::kSelectTexture], 1u);
    EXPECT_EQ(api.counts[GfxCall::kSetViewport], 1u);
    EXPECT_EQ(api.counts[GfxCall::kLoadShader], 1u);
    EXPECT_EQ(api.counts[GfxCall::kSetScissor], 0u);
    // The last argument of each draw is its triangle count, so the two batches add up to 1 + 2 =
    // 3.
    EXPECT_EQ(api.counts.triangles, 3u);
    EXPECT_TRUE(api.calls->empty());
    EXPECT_TRUE(api.uploads.empty());
    EXPECT_TRUE(api.batches.empty());
    EXPECT_EQ(api.bound[0], 3u) << "the bound texture is still followed";
}

// The recording mode counts the same calls and keeps them as before.
TEST(CountingBackEnd, TheRecordingModeCountsToo) {
    RecordingRenderingAPI api;
    Drive(api);
    EXPECT_EQ(api.counts[GfxCall::kDrawTriangles], 2u);
    EXPECT_EQ(api.counts.triangles, 3u);
    ASSERT_EQ(api.calls->size(), 8u);
    // Index 3 is the fourth call of the script, the second depth call, whose true and false are
    // written as 1 and 0.
    EXPECT_EQ(api.calls->at(3), "SetDepthTestAndMask 1 0");
    EXPECT_EQ(api.uploads.size(), 1u);
    EXPECT_EQ(api.batches.size(), 2u);
}

}  // namespace
