// The program's own reservation, as linked into every fixed-layout binary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "port/crash/crash.h"
#include "port/lowmem/lowmem.h"
#include "tests/support/child_process.h"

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
    } cases[] = {{kZp2LowFrameBuffers, 0x8C000000u, "frame buffers"},
                 {kZp2LowN64Ram, 0x80000000u, "N64 RAM range (kept empty)"},
                 {kZp2LowStacks, 0x8A000000u, "game thread stacks"}};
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

// Run as its own program by the test below: what this start got. In the
// suite itself it reports nothing (a skip would read as a failure to tools
// that run the suite on a clean tree).
TEST(LowReservation, ReportOfOneStart) {
    if (!std::getenv("ZP2_LOW_REPORT")) return;
    std::printf("placed %llx %llx %llx\nnote %s\n", (unsigned long long)zp2_low_reserve(kZp2LowFrameBuffers),
                (unsigned long long)zp2_low_reserve(kZp2LowN64Ram), (unsigned long long)zp2_low_reserve(kZp2LowStacks),
                zp2_low_note());
}

// The kernel starts a non-PIE program's heap at a random place above it, new
// at every start: no start may find a range taken.
TEST(LowReservation, TwoHundredStartsKeepEveryRangeWhereWanted) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    zp2test::ChildOptions options;
    options.env = {{"ZP2_LOW_REPORT", "1"}};
    char want[96];
    std::snprintf(want, sizeof want, "placed %llx %llx %llx\nnote \n",
                  (unsigned long long)kZp2LowFrameBuffersAt, 0x80000000ull, (unsigned long long)kZp2LowStacksAt);
    int moved = 0;
    std::string first;
    for (int i = 0; i < 200; ++i) {
        const zp2test::ChildResult r =
            zp2test::RunProgram({self, "--gtest_filter=LowReservation.ReportOfOneStart"}, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const size_t at = r.out.find("placed ");
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string got = r.out.substr(at, r.out.find("\n", r.out.find("note", at)) + 1 - at);
        if (got != want) {
            ++moved;
            if (first.empty()) first = got;
        }
    }
    EXPECT_EQ(moved, 0) << "first: " << first;
}

}  // namespace
