// The enlarged graphics buffers. Every case runs in a child, since the first
// call opens the range for the whole process.
#include "port/testmode/big_buffer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <string>

#include "port/lowmem/lowmem.h"
#include "tests/support/child_process.h"

namespace {

constexpr uint32_t kMiB = 0x100000;

TEST(BigBuffer, SlotsSitAtTheirOffsetsAndTheRangeOpensOnceWithOneLine) {
    auto r = zp2test::RunInChild([] {
        uint64_t base = zp2_low_reserve(kZp2LowFrameBuffers);
        // The range can have been moved off its usual place on a busy machine.
        printf("\nbase %p\n", reinterpret_cast<void*>(base));
        fflush(stdout);
        struct Case {
            uint32_t slot, size, offset;
        } cases[] = {{0, 8 * kMiB, 0},       {1, 8 * kMiB, 8 * kMiB}, {2, kMiB, 16 * kMiB},
                     {3, kMiB, 17 * kMiB},   {2, 0, 16 * kMiB},       {0, 1, 0}};
        for (const Case& c : cases)
            if (zp2_big_buffer(c.slot, c.size) != base + c.offset) return 10 + int(c.slot);
        if (zp2_big_buffer(0, 8 * kMiB) != zp2_big_buffer(0, 16)) return 20;
        // The whole 18 MiB can be written and read back.
        auto* first = reinterpret_cast<volatile uint8_t*>(uintptr_t(zp2_big_buffer(0, 1)));
        auto* last = reinterpret_cast<volatile uint8_t*>(uintptr_t(zp2_big_buffer(3, kMiB)) + kMiB - 1);
        *first = 0x5A;
        *last = 0xA5;
        return *first == 0x5A && *last == 0xA5 ? 0 : 21;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t at = r.out.rfind("\nbase ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The whole of standard error: the range opened once, with one line.
    EXPECT_EQ(r.err, "[zp2] big buffers at " + r.out.substr(at + 6));
}

TEST(BigBuffer, WrongSlotOrSizeAborts) {
    struct Case {
        uint32_t slot, size;
    } cases[] = {{4, 0}, {0xFFFFFFFF, 1}, {0, 8 * kMiB + 1}, {1, 8 * kMiB + 1}, {2, 0x100001}, {3, 0x100001},
                 {2, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        auto r = zp2test::RunInChild([&] {
            zp2_big_buffer(c.slot, c.size);
            return 0;
        });
        EXPECT_EQ(r.signal, SIGABRT) << c.slot << " " << c.size;
    }
}

}  // namespace
