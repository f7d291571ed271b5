// The game's LZ-Huffman block and stream hand their work to the port first:
// an overlay load is served by resetting the overlay's data, a block inside
// the ROM is decoded by the port; only a block beyond the ROM is left to the
// game's own decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/romdata.h"
#include "tests/game/core/stream_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/dma_spy.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/lz_vectors.h"
#include "zp2_data.h"

namespace {

using streamtest::Bytes;
using streamtest::CheckDrained;
using streamtest::Destination;
using zp2test::ChildChecks;
using zp2test::GameCore;

TEST(GameLzhuf, OverlayLoadIsServedWithoutATransfer) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        streamtest::LogCapture log;
        zp2test::ClearWatchedCalls();
        const uint32_t overlay1 = GameWord(zp2_n64_to_pc(0x800B55C0));
        CHILD_EXPECT_EQ(func_8005B224(0xB003D994, overlay1, 0x31880), 1);
        CHILD_EXPECT_EQ(func_8005BDB4(0xB003D994, overlay1, 0x31880), 1);
        CHILD_EXPECT(zp2test::DmaTransfers().empty());
        CHILD_EXPECT(log.Text().find("[zp2] overlay 800B55C0 loaded (data reset)\n") != std::string::npos);
        CHILD_EXPECT_EQ(D_8017CDF8, 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameLzhuf, BlocksAndStreamsInsideTheRomAreServedByThePort) {
    const Bytes data = streamtest::Sample(20000, 7);
    zp2test::PackedRom packed;
    const uint32_t at = packed.Add(zp2test::EncodeLzhuf(data));
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        ChildChecks check;
        for (auto decode : {func_8005B224, func_8005BDB4}) {
            check.Case(decode == func_8005B224 ? "block" : "forwarded block");
            Destination dst(uint32_t(data.size()));
            zp2test::ClearWatchedCalls();
            CHILD_CHECK_EQ(check, decode(at | 0xB0000000, dst.Word(), uint32_t(data.size())), 1);
            CHILD_CHECK(check, dst.Got(uint32_t(data.size())) == data);
            CHILD_CHECK(check, dst.Untouched(uint32_t(data.size())));
            CHILD_CHECK(check, zp2test::DmaTransfers().empty());
        }
        check.Case("stream");
        zp2test::ClearWatchedCalls();
        CHILD_CHECK(check, streamtest::ReadStream(at, data.size()) == data);
        CHILD_CHECK(check, zp2test::DmaTransfers().empty());
        CheckDrained(check);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The port refuses it; the game's decoder then decodes whatever the stream
// buffers hold (the transfers copy nothing) and the call still ends.
TEST(GameLzhuf, BlockBeyondTheRomIsLeftToTheGameAndEnds) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        Destination dst(3000);
        zp2test::ClearWatchedCalls();
        CHILD_EXPECT_EQ(func_8005B224(0xB0000000 | (2u << 20), dst.Word(), 3000), 0);
        CHILD_EXPECT(dst.Untouched(3000));
        CHILD_EXPECT(!zp2test::DmaTransfers().empty());
        CHILD_EXPECT_EQ(zp2test::DmaTransfers()[0].cartAddress, 0xB0000000 | (2u << 20));
        CHILD_EXPECT_EQ(D_8017CDF8, 0);
        CHILD_EXPECT_EQ(D_8016DF70.validCount, 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
