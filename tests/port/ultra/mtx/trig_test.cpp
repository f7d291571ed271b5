/*
 * Checks two pairs of sine and cosine. The float pair, func_8007B5A8 and func_80079DB8, is held to
 * std::sin and std::cos within a tolerance, and to exact bit patterns for tiny, huge and NaN
 * arguments. The pair with a 16-bit angle, func_8007B768 and func_80079F28, reads a table out of
 * the installed image, so its fixture installs a synthetic image before each test and an empty one
 * afterwards. The last test relies on no image being left behind.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "port/romdata/image.h"
#include "port/ultra/trig.h"

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float FromBits(uint32_t b) { return std::bit_cast<float>(b); }

TEST(FloatSine, FollowsTheSineAcrossTheReducedRange) {
    const float xs[] = {0.001f, 0.1f, 0.5f, 1.0f, 1.4999f, 1.5f, 2.0f,  3.0f,    3.1415927f, 4.7f,
                        -0.3f,  -1.6f, -10.0f, 100.0f, 1234.5f, 1e5f, 3e7f, -2.6e8f, 2.68e8f};
    for (float x : xs) {
        EXPECT_NEAR(func_8007B5A8(x), std::sin(double(x)), 1e-6) << x;
        EXPECT_NEAR(func_80079DB8(x), std::cos(double(x)), 1e-6) << x;
    }
}

TEST(FloatSine, TinyArgumentsComeBackUnchanged) {
    // Below 2^-12 the console returned x itself, sign and denormals included.
    const uint32_t patterns[] = {0x00000000, 0x80000000, 0x00000001, 0x80400000, 0x397FFFFF, 0xB97FFFFF};
    // Compared as bits, because a float comparison would let -0 pass for +0.
    for (uint32_t p : patterns) EXPECT_EQ(Bits(func_8007B5A8(FromBits(p))), p) << std::hex << p;
    EXPECT_EQ(func_80079DB8(0.0f), 1.0f);
}

TEST(FloatSine, HugeArgumentsGiveZeroAndNanGivesTheConsolePattern) {
    const uint32_t huge[] = {0x4D800000 /* 2^28 */, 0xCD800000, 0x7F7FFFFF, 0x7F800000, 0xFF800000};
    for (uint32_t p : huge) {
        // Only +0 passes, since -0 has the bits 0x80000000. The cosine must give 0 here too, not
        // 1.
        EXPECT_EQ(Bits(func_8007B5A8(FromBits(p))), 0u) << std::hex << p;
        EXPECT_EQ(Bits(func_80079DB8(FromBits(p))), 0u) << std::hex << p;
    }
    // Built with bit_cast: a trip through double would quieten it to 0x7FC10000.
    const uint32_t nans[] = {0x7FC00000, 0xFFC00000, 0x7F800001, 0x7F810000, 0xFFFFFFFF};
    for (uint32_t p : nans) {
        EXPECT_EQ(Bits(func_8007B5A8(FromBits(p))), 0x7F810000u) << std::hex << p;
        EXPECT_EQ(Bits(func_80079DB8(FromBits(p))), 0x7F810000u) << std::hex << p;
    }
    // Just below 2^28 still reduces.
    EXPECT_NE(Bits(func_8007B5A8(FromBits(0x4D7FFFFF))), 0u);
}

TEST(FloatSine, OddMultiplesOfPiFlipTheSign) {
    for (float x : {0.2f, 0.7f, 1.2f}) {
        float pi = float(std::numbers::pi);
        // x + pi is rounded to float before the call, so the two sides agree only within a
        // tolerance.
        EXPECT_NEAR(func_8007B5A8(x + pi), -func_8007B5A8(x), 2e-6) << x;
        EXPECT_NEAR(func_8007B5A8(x + 2 * pi), func_8007B5A8(x), 2e-6) << x;
        EXPECT_EQ(Bits(func_80079DB8(-x)), Bits(func_80079DB8(x))) << x;
    }
}

// A synthetic image whose main region holds a recognisable table.
class TableSine : public ::testing::Test {
protected:
    // Runs from 7 to 31720: never zero and within int16_t even when negated, so a wrong index or a
    // lost sign shows up.
    static int16_t Entry(int i) { return int16_t(i * 31 + 7); }
    void SetUp() override {
        Image img;
        const uint32_t base = kRegions[1].n64;
        auto& main = img.region[1];
        // 0x800 bytes are the 1024 two-byte entries, so the region ends exactly where the table
        // does.
        main.assign(kZp2SineTable - base + 0x800, 0);
        for (int i = 0; i < 1024; ++i) {
            // High byte first: Entry(1023) is 31720, or 0x7BE8, and is stored as 7B E8.
            main[kZp2SineTable - base + 2 * i] = uint8_t(uint16_t(Entry(i)) >> 8);
            main[kZp2SineTable - base + 2 * i + 1] = uint8_t(Entry(i));
        }
        Zp2InstallImage(std::vector<uint8_t>(16, 1), std::move(img));
    }
    void TearDown() override { Zp2InstallImage({}, Image{}); }
};

TEST_F(TableSine, QuarterTurnsReadTheTableEnds) {
    EXPECT_EQ(func_8007B768(0x0000), Entry(0));
    EXPECT_EQ(func_8007B768(0x0010), Entry(1));
    // The low four bits of the angle are dropped: 0x000F still reads entry 0.
    EXPECT_EQ(func_8007B768(0x000F), Entry(0));
    // The second quarter runs back down the table from its last entry, so 0x4000 and 0x3FF0 both
    // read entry 1023.
    EXPECT_EQ(func_8007B768(0x4000), Entry(1023));
    EXPECT_EQ(func_80079F28(0x0000), Entry(1023));
    EXPECT_EQ(func_8007B768(0xC000), -Entry(1023));
    EXPECT_EQ(func_8007B768(0x8000), -Entry(0));
    EXPECT_EQ(func_8007B768(0x3FF0), Entry(1023));
}

TEST_F(TableSine, SymmetriesHoldForEveryAngle) {
    for (uint32_t a = 0; a < 0x10000; ++a) {
        uint16_t x = uint16_t(a);
        ASSERT_EQ(func_8007B768(uint16_t(x + 0x8000)), -func_8007B768(x)) << std::hex << a;
        ASSERT_EQ(func_80079F28(x), func_8007B768(uint16_t(x + 0x4000))) << std::hex << a;
    }
    // The second quarter mirrors the first.
    for (uint32_t d = 0; d <= 0x3FF0; d += 16)
        ASSERT_EQ(func_8007B768(uint16_t(0x4000 + d)), func_8007B768(uint16_t(0x3FF0 - d))) << std::hex << d;
}

TEST(TableSineWithoutImage, GivesZero) {
    EXPECT_EQ(func_8007B768(0x4000), 0);
    EXPECT_EQ(func_80079F28(0), 0);
}

}  // namespace
