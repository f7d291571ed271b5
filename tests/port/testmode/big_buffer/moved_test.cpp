// A program whose wanted low ranges are taken before it starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"

namespace {

using ::testing::HasSubstr;

// Runs the probe with the blocker preloaded, so the pages named in blocked are taken before main
// starts. Addresses are hexadecimal, separated by commas.
zp2test::ChildResult Start(const std::string& blocked) {
    zp2test::ChildOptions o;
    o.env = {{"LD_PRELOAD", ZP2_BLOCKER}, {"ZP2_TEST_BLOCK", blocked}};
    o.fixedAddresses = true;
    return zp2test::RunProgram({ZP2_MOVED_PROBE}, o);
}

TEST(MovedReservation, SlotsFollowTheMovedFrameBuffers) {
    // One taken page moves the whole range. From 0x10000000 the slots keep their offsets of 0, 8,
    // 16 and 17 MiB, which gives 0x10800000, 0x11000000 and 0x11100000.
    auto r = Start("8c000000");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out,
                HasSubstr("stacks 8a000000\nslot 0 10000000\nslot 1 10800000\nslot 2 11000000\nslot 3 11100000\n"));
    EXPECT_THAT(r.out,
                HasSubstr("[zp2] frame buffers: 0x8c000000 was taken (8c000000-8c001000 ---p 00000000 00:00 0"));
    EXPECT_THAT(r.out, HasSubstr("), using 0x10000000; replay tests may differ\n"));
    EXPECT_THAT(r.err, HasSubstr("[zp2] big buffers at 0x10000000\n"));
}

TEST(MovedReservation, TakenStacksMoveAndTheKeptEmptyRangeIsGivenUp) {
    // Both pages lie inside their ranges, not at the start: 8 MiB into the stacks and 4 MiB into
    // the N64 RAM range. The frame buffers stay put.
    auto r = Start("8a800000,80400000");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("stacks 10000000\nslot 0 8c000000\n"));
    EXPECT_THAT(r.out, HasSubstr("[zp2] N64 RAM range (kept empty): 0x80000000 was taken (80400000-80401000 "));
    EXPECT_THAT(r.out, HasSubstr("), not held: (nil); replay tests may differ\n[zp2] game thread stacks: 0x8a000000 "
                                 "was taken (8a800000-8a801000 "));
    EXPECT_THAT(r.out, HasSubstr("), using 0x10000000; replay tests may differ\n"));
}

}  // namespace
