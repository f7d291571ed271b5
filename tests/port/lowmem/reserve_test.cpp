// The program's own reservation, as linked into every fixed-layout binary.
#include <gtest/gtest.h>

#include "port/crash/crash.h"
#include "port/lowmem/lowmem.h"

namespace {

// An ordinary static initialiser: the reservation must already have run.
const uint64_t sStacksSeenAtInit = zp2_low_reserve(kZp2LowStacks);

TEST(LowReservation, TheThreeRangesSitWhereWantedBeforeOtherInitialisers) {
    EXPECT_EQ(zp2_low_reserve(kZp2LowFrameBuffers), 0xB0000000u);
    EXPECT_EQ(zp2_low_reserve(kZp2LowN64Ram), 0x80000000u);
    EXPECT_EQ(zp2_low_reserve(kZp2LowStacks), 0xA0000000u);
    EXPECT_EQ(sStacksSeenAtInit, 0xA0000000u);
    EXPECT_STREQ(zp2_low_note(), "");
    EXPECT_EQ(zp2_low_reserve(3), 0u);
    EXPECT_EQ(zp2_low_reserve(-1), 0u);
}

TEST(LowReservation, RangesHaveNoAccess) {
    for (uint64_t at : {0x80000000ull, 0x807FF000ull, 0xB0000000ull, 0xB11FF000ull})
        EXPECT_FALSE(zp2_readable(reinterpret_cast<const void*>(at), 1)) << std::hex << at;
}

}  // namespace
