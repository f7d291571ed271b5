// A program whose wanted low ranges are taken before it starts.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"

namespace {

zp2test::ChildResult Start(const std::string& blocked) {
    zp2test::ChildOptions o;
    o.env = {{"LD_PRELOAD", ZP2_BLOCKER}, {"ZP2_TEST_BLOCK", blocked}};
    o.fixedAddresses = true;
    return zp2test::RunProgram({ZP2_MOVED_PROBE}, o);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MovedReservation, SlotsFollowTheMovedFrameBuffers) {
    auto r = Start("b0000000");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "stacks a0000000\nslot 0 10000000\nslot 1 10800000\nslot 2 11000000\nslot 3 11100000\n"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "[zp2] frame buffers: 0xb0000000 was taken (b0000000-b0001000 ---p 00000000 00:00 0"))
        << r.out;
    EXPECT_TRUE(Has(r.out, "), using 0x10000000; replay tests may differ\n")) << r.out;
    EXPECT_TRUE(Has(r.err, "[zp2] big buffers at 0x10000000\n")) << r.err;
}

TEST(MovedReservation, TakenStacksMoveAndTheKeptEmptyRangeIsGivenUp) {
    auto r = Start("a0800000,80400000");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "stacks 10000000\nslot 0 b0000000\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "[zp2] N64 RAM range (kept empty): 0x80000000 was taken (80400000-80401000 ")) << r.out;
    EXPECT_TRUE(Has(r.out, "), not held: (nil); replay tests may differ\n[zp2] game thread stacks: 0xa0000000 was "
                           "taken (a0800000-a0801000 "))
        << r.out;
    EXPECT_TRUE(Has(r.out, "), using 0x10000000; replay tests may differ\n")) << r.out;
}

}  // namespace
