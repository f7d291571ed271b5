// Blocking ROM reads through the DMA spy: which transfers are made, where the
// bytes land, and that every completion message is taken. Linked with the
// heap test, whose watch records the heap hook.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/support/call_watch.h"
#include "tests/support/dma_spy.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::GameCore;

// No destination offset in the table comes near this value, so it can mark a transfer that is
// checked against the address of D_8016DBD0 instead.
constexpr uint32_t kBounce = UINT32_MAX;  // a transfer into the bounce buffer
constexpr uint32_t kDst = 0x4000;         // test-memory offset of the destination

struct Transfer {
    uint32_t rom;
    uint32_t dst;  // offset from the destination, or kBounce
    uint32_t length;
};

struct ReadCase {
    const char* name;
    void (*read)(uint32_t, uint32_t, uint32_t);
    uint32_t rom;
    uint32_t length;
    std::vector<Transfer> transfers;
};

// An unaligned read takes its head from the 64-byte block around it and sends the rest straight to
// the destination. 0x1030 lies 48 bytes into block 0x1000, so 16 of the 100 bytes come from the
// bounce buffer and 84 go from 0x1040 to offset 16. For 0xB0002005 the head is 64 - 5 = 59 bytes,
// which leaves 11.
const std::vector<ReadCase> kReads = {
    {"10 bytes at 0x1005", func_8004D1C8, 0x1005, 10, {{0x1000, kBounce, 64}}},
    {"100 bytes at 0x1030", func_8004D1C8, 0x1030, 100, {{0x1000, kBounce, 64}, {0x1040, 16, 84}}},
    {"a head ending on the boundary", func_8004D1C8, 0x1030, 16, {{0x1000, kBounce, 64}}},
    {"one byte past it", func_8004D1C8, 0x1030, 17, {{0x1000, kBounce, 64}, {0x1040, 16, 1}}},
    {"an aligned address reads directly", func_8004D1C8, 0x2000, 100, {{0x2000, 0, 100}}},
    {"a cartridge address", func_8004D1C8, 0xB0002005, 70, {{0xB0002000, kBounce, 64}, {0xB0002040, 59, 11}}},
    {"the plain read takes any address", func_8004D138, 0x1005, 10, {{0x1005, 0, 10}}},
};

TEST(RomRead, TransfersAndBytes) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        zp2test::ChildChecks check;
        uint8_t* dst = GamePtr<uint8_t>(zp2test::TestWord(kDst));
        for (const ReadCase& c : kReads) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            // The fill runs from 16 bytes before the destination to 240 past its start. The
            // longest read is 100 bytes, so the guard bytes on both sides lie inside it.
            std::memset(dst - 16, 0xEE, 256);
            c.read(c.rom, GameWord(dst), c.length);
            auto got = zp2test::DmaTransfers();
            CHILD_CHECK_EQ(check, got.size(), c.transfers.size());
            // Stopping at the shorter list lets a wrong count be reported above without indexing
            // past either one.
            for (size_t i = 0; i < got.size() && i < c.transfers.size(); ++i) {
                const Transfer& t = c.transfers[i];
                CHILD_CHECK_EQ(check, got[i].cartAddress, t.rom);
                CHILD_CHECK_EQ(check, got[i].destination,
                               t.dst == kBounce ? GameWord(D_8016DBD0) : GameWord(dst) + t.dst);
                CHILD_CHECK_EQ(check, got[i].length, t.length);
                CHILD_CHECK_EQ(check, got[i].direction, 0);
                CHILD_CHECK_EQ(check, got[i].priority, 0);
                CHILD_CHECK_EQ(check, got[i].queue, GameWord(&D_8016DF70));
                CHILD_CHECK(check, got[i].block != 0);
            }
            // Dropping the top four bits turns a cartridge address into a ROM offset: 0xB0002005
            // becomes 0x2005. Plain offsets pass unchanged.
            const uint32_t offset = c.rom & 0x0FFFFFFF;
            for (uint32_t i = 0; i < c.length; ++i) CHILD_CHECK_EQ(check, dst[i], zp2test::RomPatternByte(offset + i));
            CHILD_CHECK_EQ(check, dst[c.length], 0xEE);
            CHILD_CHECK_EQ(check, dst[-1], 0xEE);
            // The cases share this queue, so a completion left behind here would still be waiting
            // when the next read starts.
            CHILD_CHECK_EQ(check, D_8016DF70.validCount, 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RomRead, AllocatingReadTakesABlockAndFillsIt) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        const uint32_t block = func_8004D504(0x3008, 40);
        CHILD_EXPECT_EQ(block, GameCore::HeapBase());
        // The 40 bytes use up 48 of the heap, but the transfer checked below still has the exact
        // length.
        CHILD_EXPECT_EQ(D_80090CF8, GameCore::HeapBase() + 48);
        auto t = zp2test::DmaTransfers();
        CHILD_EXPECT_EQ(t.size(), 1u);
        CHILD_EXPECT_EQ(t[0].cartAddress, 0x3008u);
        CHILD_EXPECT_EQ(t[0].destination, block);
        CHILD_EXPECT_EQ(t[0].length, 40u);
        for (uint32_t i = 0; i < 40; ++i) CHILD_EXPECT_EQ(GamePtr<uint8_t>(block)[i], zp2test::RomPatternByte(0x3008 + i));
        CHILD_EXPECT_EQ(D_8016DF70.validCount, 0);
        CHILD_EXPECT_EQ(zp2test::WatchedCalls("zp2_heap_alloc").size(), 1u);
        // No block, no read: the console would have read into address 0.
        zp2test::ClearWatchedCalls();
        // With the heap's mark at its limit, 16 bytes cannot fit. A size of -16 would put the new
        // mark below the limit, so comparing with the limit alone would let it through.
        D_80090CF8 = GameCore::HeapLimit();
        CHILD_EXPECT_EQ(func_8004D504(0x3000, 16), 0u);
        CHILD_EXPECT_EQ(func_8004D504(0x3000, -16), 0u);
        CHILD_EXPECT(zp2test::DmaTransfers().empty());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
