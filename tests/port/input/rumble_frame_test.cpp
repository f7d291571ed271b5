// The rumble step over the game's own counter words.
#include "port/input/input.h"
#include "tests/support/call_watch.h"
#include "zp2_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

// Sets the game's counter words by hand, runs zp2_rumble_frame and reads the recorded zp2_rumble
// calls, one per port in port order. The words are globals shared by the whole process, so the
// fixture zeroes them and the call record before each test.
ZP2_WATCH(void, zp2_rumble, (unsigned port, float value), (port, value))

namespace {

// The record keeps arguments as integers, with the float's bits in the low 32, so they are
// reinterpreted, not converted.
float Value(const zp2test::WatchedCall& c) { return std::bit_cast<float>(static_cast<uint32_t>(c.args[1])); }

class RumbleFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(D_80188AEC, 0, sizeof D_80188AEC);
        std::memset(D_80188B2C, 0, sizeof D_80188B2C);
        std::memset(D_80188B3C, 0, sizeof D_80188B3C);
        std::memset(D_80188B4C, 0, sizeof D_80188B4C);
        D_8017C940 = 0;
        zp2test::ClearWatchedCalls();
    }
};

TEST_F(RumbleFrame, ReadsTheGameWordsAndCountsDown) {
    D_80188B2C[0] = 3;
    D_80188B3C[0] = 4;
    D_80188B2C[1] = 2;
    D_80188B4C[1] = 5;
    D_80188B2C[2] = 6;
    D_80188AEC[2] = 5;
    // Port 0 gets 1/4 from D_80188B3C, and port 1 gets 1/(5 - 2) from D_80188B4C and its count.
    // Port 2, with 5 in D_80188AEC, is silent and its count stays at 6.
    zp2_rumble_frame(0);
    auto calls = zp2test::WatchedCalls("zp2_rumble");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FLOAT_EQ(Value(calls[0]), 0.25f);
    EXPECT_FLOAT_EQ(Value(calls[1]), 1.0f / 3);
    EXPECT_EQ(Value(calls[2]), 0.0f);
    EXPECT_EQ(calls[3].args[0], 3u);
    EXPECT_EQ(D_80188B2C[0], 2);
    EXPECT_EQ(D_80188B2C[1], 1);
    EXPECT_EQ(D_80188B2C[2], 6);

    zp2test::ClearWatchedCalls();
    // Port 0 still has 2 steps left, so the zero comes from this word, and the count must not move
    // meanwhile.
    D_8017C940 = 1;
    zp2_rumble_frame(0);
    calls = zp2test::WatchedCalls("zp2_rumble");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(Value(calls[0]), 0.0f);
    EXPECT_EQ(D_80188B2C[0], 2);

    zp2test::ClearWatchedCalls();
    D_8017C940 = 0;
    zp2_rumble_frame(1);
    calls = zp2test::WatchedCalls("zp2_rumble");
    ASSERT_EQ(calls.size(), 4u);
    for (auto& c : calls) EXPECT_EQ(Value(c), 0.0f);
    EXPECT_EQ(D_80188B2C[0], 2);
}

}  // namespace
