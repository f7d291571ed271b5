// The program's own reservation, as linked into every fixed-layout binary.
#include <gtest/gtest.h>

#include <string>

#include "port/crash/crash.h"
#include "port/lowmem/lowmem.h"

namespace {

// An ordinary static initialiser: the reservation must already have run.
const uint64_t sStacksSeenAtInit = zp2_low_reserve(kZp2LowStacks);

// A shared machine can have something at a wanted address already; the range
// then moves and the note says so, which is the other test's business.
bool MovedWithNote(const char* name) {
    std::string note = zp2_low_note();
    return note.find(std::string("[zp2] ") + name + ": ") != std::string::npos;
}

TEST(LowReservation, TheThreeRangesSitWhereWantedBeforeOtherInitialisers) {
    struct Case {
        int row;
        uint64_t wanted;
        const char* name;
    } cases[] = {{kZp2LowFrameBuffers, 0xB0000000u, "frame buffers"},
                 {kZp2LowN64Ram, 0x80000000u, "N64 RAM range (kept empty)"},
                 {kZp2LowStacks, 0xA0000000u, "game thread stacks"}};
    for (const Case& c : cases) {
        if (!MovedWithNote(c.name)) {
            EXPECT_EQ(zp2_low_reserve(c.row), c.wanted) << c.name;
        }
    }
    EXPECT_NE(zp2_low_reserve(kZp2LowStacks), 0u);
    EXPECT_EQ(sStacksSeenAtInit, zp2_low_reserve(kZp2LowStacks));
    EXPECT_EQ(zp2_low_reserve(3), 0u);
    EXPECT_EQ(zp2_low_reserve(-1), 0u);
}

TEST(LowReservation, RangesHaveNoAccess) {
    uint64_t fb = zp2_low_reserve(kZp2LowFrameBuffers);
    for (uint64_t at : {fb, fb + 0x11FF000})
        EXPECT_FALSE(zp2_readable(reinterpret_cast<const void*>(at), 1)) << std::hex << at;
    if (uint64_t ram = zp2_low_reserve(kZp2LowN64Ram)) {
        for (uint64_t at : {ram, ram + 0x7FF000})
            EXPECT_FALSE(zp2_readable(reinterpret_cast<const void*>(at), 1)) << std::hex << at;
    }
}

}  // namespace
