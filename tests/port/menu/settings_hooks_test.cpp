/*
 * Two tables of cases pin how a stored setting, an optional environment text and, for the frame
 * rate, the display's refresh become the value in use. Each failure prints its row's inputs.
 */
#include "port/menu/settings_hooks.h"

#include <gtest/gtest.h>

// A stored 0 follows the display, though displays at 30 and 29 give 60. Out-of-range values are
// held: 10 becomes 30, 5000 becomes 1000. Environment text beats the stored value, and "fast"
// falls to the display's 75, not the stored 60.
TEST(FrameRateSetting, StoredValueEnvironmentAndDisplay) {
    struct Case {
        int stored;
        const char* env;
        int hz;
        int rate;
    } cases[] = {
        {30, nullptr, 60, 30},   {0, nullptr, 144, 144}, {0, nullptr, 30, 60},    {0, nullptr, 29, 60},
        {5000, nullptr, 60, 1000}, {10, nullptr, 60, 30}, {30, "0", 144, 144},     {30, "120", 60, 120},
        {60, "fast", 75, 75},      {60, "", 144, 144},    {144, nullptr, 60, 144}, {31, nullptr, 60, 31},
    };
    for (auto& c : cases)
        EXPECT_EQ(Zp2FrameRateFrom(c.stored, c.env, c.hz), c.rate)
            << c.stored << " " << (c.env ? c.env : "(none)") << " " << c.hz;
}

// Depth is 1 plus hundredths, so 70 gives 1.70 and 170 stops at 2.0.
TEST(PictureStyle, PresetsCustomValuesAndOverride) {
    struct Case {
        int style, depth, black;
        const char* env;
        float wantDepth, wantBlack;
    } cases[] = {
        {0, 15, 25, nullptr, 1.0f, 0.0f},
        {-3, 15, 25, nullptr, 1.0f, 0.0f},
        {1, 15, 25, nullptr, 1.15f, 25 * 0.0015f},
        {2, 15, 25, nullptr, 1.30f, 30 * 0.0015f},
        {3, 15, 25, nullptr, 1.50f, 40 * 0.0015f},
        {4, 70, 10, nullptr, 1.70f, 10 * 0.0015f},
        {9, 170, -5, nullptr, 2.0f, 0.0f},
        {1, 15, 25, "40", 1.40f, 25 * 0.0015f},  // only depth given: the style's black stays
        {0, 15, 25, "250,-3", 2.0f, 0.0f},
    };
    for (auto& c : cases) {
        Zp2Picture p = Zp2PictureFrom(c.style, c.depth, c.black, c.env);
        EXPECT_FLOAT_EQ(p.depth, c.wantDepth) << c.style << " " << (c.env ? c.env : "");
        EXPECT_FLOAT_EQ(p.black, c.wantBlack) << c.style << " " << (c.env ? c.env : "");
    }
}
