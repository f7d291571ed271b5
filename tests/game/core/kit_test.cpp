// The game-core test kit itself: game threads in a child, the fixture, and
// the --wrap watchers passing calls on to the definition in force.
#include <gtest/gtest.h>

#include <cstring>

#include "game/core/address.h"
#include "port/assets/assets.h"
#include "port/romdata/romdata.h"
#include "port/ultra/devices.h"
#include "port/ultra/ultra64.h"
#include "tests/support/call_watch.h"
#include "tests/support/dma_spy.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

// Checks the helpers the other game tests rest on, so that a failure there can be blamed on the
// game code. Small functions run in child processes, with or without a game thread, and report
// through the exit code. The fixture is checked by what it leaves in memory, the transfer spy and
// the call watch by their records and by the effects of the calls they pass on.
ZP2_WATCH(void, zp2_heap_alloc, (void* block, uint32_t size), (block, size))

namespace {

TEST(GameCoreKit, RunsTheFunctionOnAGameThreadBelow4GbAndReturnsItsResult) {
    auto r = zp2test::RunGameThread([] {
        int local = 0;
        // Game code holds addresses in 32-bit words, so a local whose address goes through
        // GameWord, as got does below, must lie below 4 GiB.
        CHILD_EXPECT(uintptr_t(&local) < (uint64_t(1) << 32));
        zp2test::GameCore core;
        // The queue calls game code makes work as on a game thread.
        uint32_t got = 0;
        func_8007CE48(GameWord(&D_8016DF70), 7, 0);
        CHILD_EXPECT_EQ(func_8007CD08(GameWord(&D_8016DF70), GameWord(&got), 1), 0);
        CHILD_EXPECT_EQ(got, 7u);
        // A value other than 0 or 1 shows that the function's own result reaches the exit code.
        return 42;
    });
    EXPECT_EQ(r.exitCode, 42) << r.err;
}

TEST(GameCoreKit, SeveralGameThreadsInOneChild) {
    auto r = zp2test::RunInChild([] {
        for (int i = 0; i < 3; ++i) CHILD_EXPECT_EQ(zp2test::CallOnGameThread([i] { return i + 1; }), i + 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameCoreKit, FixtureInstallsTheRomTheQueueAndAFreshHeap) {
    auto r = zp2test::RunGameThread([] {
        // Dirties two heap words first, so the zeros checked below must come from the fixture.
        D_80090CFC = 123;
        D_80090D00 = 5;
        zp2test::GameCore core;
        uint32_t size = 0;
        const uint8_t* rom = zp2_rom(&size);
        CHILD_EXPECT_EQ(size, 1u << 20);
        CHILD_EXPECT_EQ(rom[0x12345], zp2test::RomPatternByte(0x12345));
        CHILD_EXPECT_EQ(D_8016DF70.msgCount, 32);
        CHILD_EXPECT_EQ(D_8016DF70.validCount, 0);
        CHILD_EXPECT_EQ(D_80090CF8, GameWord(D_801A3000));
        CHILD_EXPECT_EQ(D_80090CFC, 0u);
        CHILD_EXPECT_EQ(D_80090D00, 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameCoreKit, TheDmaSpyRecordsEachTransferAndPassesItOn) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        uint8_t* dst = GamePtr<uint8_t>(zp2test::TestWord(0));
        std::memset(dst, 0, 16);
        OSIoMesg block = {};
        // The cartridge address lies 0x100 into the ROM, so the eight bytes copied are pattern
        // bytes 0x100 to 0x107. The ninth must keep the zero written above.
        func_8008E518(GameWord(&block), 0, 0, 0xB0000100, GameWord(dst), 8, GameWord(&D_8016DF70));
        auto t = zp2test::DmaTransfers();
        CHILD_EXPECT_EQ(t.size(), 1u);
        CHILD_EXPECT_EQ(t[0].block, GameWord(&block));
        CHILD_EXPECT_EQ(t[0].cartAddress, 0xB0000100u);
        CHILD_EXPECT_EQ(t[0].destination, GameWord(dst));
        CHILD_EXPECT_EQ(t[0].length, 8u);
        CHILD_EXPECT_EQ(t[0].queue, GameWord(&D_8016DF70));
        CHILD_EXPECT_EQ(dst[7], zp2test::RomPatternByte(0x107));  // passed on: copied
        CHILD_EXPECT_EQ(dst[8], 0);
        CHILD_EXPECT_EQ(D_8016DF70.validCount, 1);  // and its message sent
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameCoreKit, AWatchRecordsArgumentsAndCallsTheDefinitionInForce) {
    auto r = zp2test::RunInChild([] {
        zp2test::ClearWatchedCalls();
        zp2_heap_alloc(nullptr, 16);  // the stand-in ignores a null block
        // Both values have the top bit set. Unsigned arguments must be recorded zero-extended to
        // 64 bits, whereas the signed -16 checked below is sign-extended.
        zp2_heap_alloc(GamePtr(0x91700000), 0xFFFFFFF0);
        auto calls = zp2test::WatchedCalls("zp2_heap_alloc");
        CHILD_EXPECT_EQ(calls.size(), 2u);
        CHILD_EXPECT_EQ(calls[1].args[0], 0x91700000u);
        CHILD_EXPECT_EQ(calls[1].args[1], 0xFFFFFFF0u);
        CHILD_EXPECT_EQ(zp2test::CallArg(int32_t(-16)), uint64_t(-16));
        CHILD_EXPECT(zp2test::WatchedCalls("func_8008E518").empty());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
