// The address rule of display-list commands, and the ranges reads through
// its pointers are bounded by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/lowmem/lowmem.h"
#include "port/romdata/romdata.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/occurrences.h"

namespace {

using Fast::Interpreter;
using Fast::kScratchSize;
using Fast::ScratchArea;

uintptr_t Host(uint32_t n64) { return reinterpret_cast<uintptr_t>(zp2_n64_to_pc(n64)); }
uintptr_t Scratch() { return reinterpret_cast<uintptr_t>(ScratchArea()); }

// In a child each: the failure messages are told for the first eight of the
// process's life only.
TEST(SegAddr, EachAddressFormTranslatesByItsRule) {
    // The whole table shares one child. Only its last two cases log a failure, which stays well
    // under the limit of eight.
    const auto r = zp2test::RunInChild([] {
        const uintptr_t base = Host(0x80400000);
        struct Case {
            const char* name;
            bool segmentsSet;  // segment 5 at base, segment 0 at base + 0x1000
            uint64_t address;
            uintptr_t want;
            // The exact log text of the call; an empty string means it must log nothing.
            const char* message;
        };
        // The top byte picks the segment and the low 24 bits the offset, so address 1 is segment 0
        // plus 1. With an empty segment the offset counts from 0x80000000: 0x0316C1C4 means
        // 0x8016C1C4, which has no memory, and gives the scratch area with a message. The same
        // place named directly gives null in silence.
        const Case cases[] = {
            {"segment 5 set: base plus offset", true, 0x05000010, base + 0x10, ""},
            {"segment 5 empty: offset as direct-mapped memory", false, 0x05000010, Host(0x80000010), ""},
            {"empty segment, offset in the high row", false, 0x07400020, Host(0x80400020), ""},
            {"direct-mapped, with segment 0 set", true, 0x80400000, Host(0x80400000), ""},
            {"segmented 1: segment 0's base plus 1", true, 1, base + 0x1001, ""},
            {"direct-mapped, last byte", true, 0x807FFFFF, Host(0x807FFFFF), ""},
            {"direct-mapped without memory", true, 0x8016C1C4, 0, ""},
            {"null", true, 0, 0, ""},
            {"host address at 0x10000000", true, 0x10000000, 0x10000000, ""},
            {"host address at 0x7FFFFFFF", true, 0x7FFFFFFF, 0x7FFFFFFF, ""},
            {"host address at 0x80800000", true, 0x80800000, 0x80800000, ""},
            {"host address of game data", true, base, base, ""},
            {"host address above 4 GB", true, 0x7F0012345678, 0x7F0012345678, ""},
            {"empty segment, offset without memory", false, 0x0316C1C4, Scratch(),
             "[zp2] display list address 0316C1C4 (segment 3) has no memory\n"},
            {"empty segment, offset past 8 MiB", true, 0x0E900000, Scratch(),
             "[zp2] display list address 0E900000 (segment 14) has no memory\n"},
        };
        // Segment 14 is set in neither interpreter, so the 0x0E900000 case meets an empty segment
        // even with segmentsSet true.
        Interpreter empty;
        Interpreter set;
        set.mSegmentPointers[5] = base;
        set.mSegmentPointers[0] = base + 0x1000;
        zp2test::ChildChecks check;
        for (const Case& c : cases) {
            check.Case(c.name);
            // A fresh capture for each case keeps an earlier case's message out of the comparison.
            zp2test::LogCapture log;
            Interpreter& interp = c.segmentsSet ? set : empty;
            CHILD_CHECK_EQ(check, reinterpret_cast<uintptr_t>(interp.SegAddr(c.address)), c.want);
            CHILD_CHECK(check, log.Text() == c.message);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SegAddr, NinthAndLaterFailuresSayNothing) {
    const auto r = zp2test::RunInChild([] {
        zp2test::LogCapture log;
        Interpreter interp;
        // Each address differs in its last digit, so the log shows which calls were told: the
        // eighth ends in 7, the ninth in 8. The result must be the scratch area for all twelve,
        // told or not.
        for (uint32_t i = 0; i < 12; ++i) {
            CHILD_EXPECT_EQ(reinterpret_cast<uintptr_t>(interp.SegAddr(0x0E900000 + i)), Scratch());
        }
        // Hands the captured log to the parent through the child's output, where the lines are
        // counted.
        std::fputs(log.Text().c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(zp2test::Occurrences(r.out, "has no memory\n"), 8u) << r.out;
    EXPECT_NE(r.out.find("[zp2] display list address 0E900007 (segment 14) has no memory\n"), std::string::npos);
    EXPECT_EQ(r.out.find("0E900008"), std::string::npos) << r.out;
}

// A segment is set to the scratch area when its data has no memory; any
// offset, and a tile load beyond it, still reads zeros.
TEST(SegAddr, SegmentBasedAtTheScratchAreaReadsZerosAtEveryOffset) {
    Interpreter interp;
    interp.mSegmentPointers[9] = Scratch();
    // 0xFFFFFF is the largest offset a segmented address can carry, so this is the furthest start
    // a segment based here can give.
    const auto* p = static_cast<const uint8_t*>(interp.SegAddr(0x09FFFFFF));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p), Scratch() + 0xFFFFFF);
    uint32_t sum = 0;
    // Any nonzero byte would leave a bit set in sum. The scratch area must therefore reach at
    // least 0x10000 bytes past the largest offset.
    for (size_t i = 0; i < 0x10000; ++i) sum |= p[i];
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(Fast::BoundedLength(p, 0x10000), 0x10000u);
}

TEST(BoundedLength, ReadsStopAtTheEndOfTheRangeTheyStartIn) {
    const uintptr_t buffers = uintptr_t(zp2_low_reserve(kZp2LowFrameBuffers));
    // The cases below add offsets to this base, so they mean nothing if the reservation failed.
    ASSERT_NE(buffers, 0u);
    constexpr size_t kMiB = 0x100000;
    std::vector<uint8_t> heap(64);
    struct Case {
        const char* name;
        uintptr_t at;
        size_t length;
        size_t want;
    };
    // The wanted length is the smaller of the request and what is left of the range: 0x8004BA1C
    // lies 4 bytes before its row's end, so 16 becomes 4. In the reserved area the first frame
    // area ends at 8 MiB, the matrix pool spans 16 to 17 MiB and the race buffer ends at 18 MiB. A
    // start outside the known ranges keeps its length, as the heap case shows by asking 1 GiB of a
    // 64-byte vector; nothing is read there.
    const Case cases[] = {
        {"inside a game memory row", Host(0x80400000), 0x100, 0x100},
        {"across the end of the first row", Host(0x8004BA1C), 0x10, 4},
        {"across the end of the high row", Host(0x807FFFF0), 0x100, 0x10},
        {"across the end of the low row", Host(0x8004B3F8), 0x10, 8},
        {"inside the scratch area", Scratch() + 0x100, 0x1000, 0x1000},
        {"across the end of the scratch area", Scratch() + kScratchSize - 8, 64, 8},
        {"the first frame area from its start", buffers, 9 * kMiB, 8 * kMiB},
        {"across the end of the first frame area", buffers + 8 * kMiB - 4, 100, 4},
        {"the matrix pool from its start", buffers + 16 * kMiB, 2 * kMiB, kMiB},
        {"inside the matrix pool", buffers + 16 * kMiB + 0x10, 0x100, 0x100},
        {"across the end of the matrix pool", buffers + 16 * kMiB + 0x10, kMiB, kMiB - 0x10},
        {"across the end of the race buffer", buffers + 18 * kMiB - 1, 8, 1},
        {"just past the race buffer", buffers + 18 * kMiB, 16, 16},
        {"a host address elsewhere", reinterpret_cast<uintptr_t>(heap.data()), size_t(1) << 30, size_t(1) << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fast::BoundedLength(reinterpret_cast<const void*>(c.at), c.length), c.want) << c.name;
}

}  // namespace
