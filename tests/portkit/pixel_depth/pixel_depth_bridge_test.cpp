#include <gtest/gtest.h>

#include "portkit/fast/gfx_bridge.h"

TEST(PixelDepthBridge, AnswersFarUntilTheInterpreterReadsDepths) {
    GfxGetPixelDepthPrepare(240.5f, 179.0f);
    EXPECT_EQ(GfxGetPixelDepth(240.5f, 179.0f), 65532);
    EXPECT_EQ(GfxGetPixelDepth(0.5f, 0.0f), 65532);
}
