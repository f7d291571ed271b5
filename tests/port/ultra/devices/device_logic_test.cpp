/*
 * Checks the arithmetic behind the device calls on plain values, with no threads, devices or
 * loaded game image. Cartridge reads are clipped to the image, controller status is filled in for
 * a number of ports, and queued audio and elapsed time are turned into register values. The cases
 * cluster at the limits, where clipping, rounding or overflow would show. Only the test-mode clock
 * carries state from call to call, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "port/ultra/devices.h"

namespace {

TEST(CartRead, ClipsAtTheEndOfTheImage) {
    uint8_t rom[64];
    // Image bytes run from 1 to 64 and so never equal the 0xEE filler that marks untouched output.
    for (int i = 0; i < 64; ++i) rom[i] = uint8_t(i + 1);
    // The offset is the address without its top hex digit. At offset 63 a length of 0xFFFFFFFF
    // would wrap a 32-bit sum to 62, which looks in range, yet just one byte may be copied.
    struct Case {
        uint32_t cart, length;
        uint32_t offset, copied;
    } cases[] = {
        {0xB0000000, 16, 0, 16},  {0x10000010, 16, 16, 16}, {0xB0000030, 32, 48, 16},
        {0xB0000040, 8, 64, 0},   {0xB0000100, 8, 256, 0},  {0xBFFFFFFF, 8, 0x0FFFFFFF, 0},
        {0xB000003F, 0xFFFFFFFF, 63, 1}, {0xB0000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t dst[80];
        std::memset(dst, 0xEE, sizeof dst);
        Zp2CartCopy r = Zp2CartRead(rom, 64, c.cart, dst, c.length);
        EXPECT_EQ(r.offset, c.offset) << std::hex << c.cart;
        EXPECT_EQ(r.length, c.copied) << std::hex << c.cart;
        for (uint32_t i = 0; i < 80; ++i)
            ASSERT_EQ(dst[i], i < c.copied ? rom[c.offset + i] : 0xEE) << std::hex << c.cart << " byte " << i;
    }
    uint8_t dst[4] = {};
    EXPECT_EQ(Zp2CartRead(nullptr, 0, 0xB0000000, dst, 4).length, 0u);  // no image loaded
}

TEST(Controllers, StatusForActivePorts) {
    for (int n = 0; n <= 4; ++n) {
        uint8_t pattern = 0xAA;
        ContStatus s[4];
        std::memset(s, 0x77, sizeof s);
        Zp2ContStatusFill(n, &pattern, s);
        // One bit per active port from bit 0 up: three ports give 7.
        EXPECT_EQ(pattern, (1u << n) - 1) << n;
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(s[p].type, p < n ? 5 : 0) << n << " port " << p;
            // Port 0 reports status 1 even when no port is active.
            EXPECT_EQ(s[p].status, p == 0 ? 1 : 0) << n << " port " << p;
            EXPECT_EQ(s[p].error, p < n ? 0 : 8) << n << " port " << p;
        }
    }
}

TEST(AudioInterface, RemainingLength) {
    struct Case {
        int64_t frames;
        // Four bytes for each frame beyond the first 1,024, and zero at or below that.
        uint32_t reads;
    } cases[] = {{0, 0}, {-5, 0}, {1024, 0}, {1025, 4}, {2048, 4096}};
    for (const Case& c : cases) EXPECT_EQ(Zp2AiRemaining(c.frames), c.reads) << c.frames;
}

TEST(Time, CountWithoutOverflow) {
    // The count is ns × 46,875 / 1,000,000 rounded down, so 21 ns gives 0 and 22 ns gives 1.
    // Negative times give 0.
    struct Case {
        int64_t ns;
        uint64_t count;
    } cases[] = {
        {0, 0}, {-1, 0}, {21, 0}, {22, 1}, {64, 3}, {1000000000, 46875000},
        // 100 hours: ns × 46,875 would have wrapped.
        {360000000000000, 16875000000000},
        {INT64_MAX, uint64_t((unsigned __int128)INT64_MAX * 46875 / 1000000)},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2CountFromNs(c.ns), c.count) << c.ns;
}

TEST(Time, TestModeCountRepeatsPerRetrace) {
    // Calls within a retrace add 16 each, and a new retrace restarts the steps from its own base.
    TestTimeCount t;
    EXPECT_EQ(t.Next(0), 16u);
    EXPECT_EQ(t.Next(0), 32u);
    EXPECT_EQ(t.Next(4), 4u * 782031 + 1 + 16);  // 782,031.25 per retrace
    EXPECT_EQ(t.Next(4), 4u * 782031 + 1 + 32);
    EXPECT_EQ(t.Next(5), 3910156u + 16);
    // The cap of 40,000 steps adds 640,000 at most, less than the 782,031 of a retrace, so time
    // cannot run past the next retrace's base.
    for (int i = 0; i < 50000; ++i) t.Next(6);
    EXPECT_EQ(t.Next(6), 6ull * 3128125 / 4 + 16 * 40000);  // the steps stop at 40,000
    EXPECT_EQ(t.Next(0xFFFFFFFF), 0xFFFFFFFFull * 3128125 / 4 + 16);
}

}  // namespace
