/*
 * Exercises the global depth queries through the registered interpreter, and their fixed answer of
 * 65532 when none is registered.
 */
#include <gtest/gtest.h>

#include <memory>

#include "portkit/fast/gfx_bridge.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/support/recording_gfx.h"

TEST(PixelDepthBridge, AnswersFarUntilAnInterpreterIsRegistered) {
    GfxGetPixelDepthPrepare(240.5f, 179.0f);
    EXPECT_EQ(GfxGetPixelDepth(240.5f, 179.0f), 65532);
    EXPECT_EQ(GfxGetPixelDepth(0.5f, 0.0f), 65532);
}

TEST(PixelDepthBridge, ReachesTheRegisteredInterpretersDepthRead) {
    zp2test::RecordingRenderingAPI api;
    api.depthAnswer = 1234;
    auto interpreter = std::make_shared<Fast::Interpreter>();
    interpreter->mRapi = &api;
    Fast::GfxSetInstance(interpreter);
    GfxGetPixelDepthPrepare(10, 20);
    EXPECT_EQ(GfxGetPixelDepth(30, 40), 1234);
    // The prepared point and the queried point reach the rendering API in one logged call.
    EXPECT_EQ(*api.calls, (std::vector<std::string>{"GetPixelDepth 0 2"}));
    // The interpreter points at the local api, so it is unregistered before the test returns.
    Fast::GfxSetInstance(nullptr);
    EXPECT_EQ(GfxGetPixelDepth(30, 40), 65532);
}
