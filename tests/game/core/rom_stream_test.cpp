// The game's ROM stream and its stored and LZSS readers, through the DMA spy:
// which transfers are made into which buffer, what lands at the destination,
// and that every read in flight is waited for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/lzss.h"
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

// The two 1,024-byte buffers lie back to back, so buffer 1 starts at byte 1024 of D_80190000.
uint32_t BufferWord(int i) { return GameWord(D_80190000 + 1024 * i); }

struct CopyCase {
    const char* name;
    uint32_t rom;
    uint32_t size;
    std::vector<uint32_t> lengths;  // of the transfers, into buffers 1, 0, 1, ...
};

// 2,500 bytes are 1024 + 1024 + 452, and 452 rounds up to 456; likewise 10 bytes become a transfer
// of 16. Only the length is rounded: 0x2003 must reach the DMA as it stands.
const std::vector<CopyCase> kCopies = {
    {"2,500 bytes in three chunks, the last rounded up to 8", 0x2000, 2500, {1024, 1024, 456}},
    {"nothing", 0x2000, 0, {}},
    {"exactly one chunk", 0x2003, 1024, {1024}},
    {"a cartridge address with 0xB0000000 on top", 0xB0001005, 10, {16}},
};

TEST(RomStream, CopyTransfersAndBytes) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        ChildChecks check;
        for (const CopyCase& c : kCopies) {
            check.Case(c.name);
            Destination dst(c.size);
            zp2test::ClearWatchedCalls();
            func_8005AB80(c.rom, c.size, dst.Word());
            auto t = zp2test::DmaTransfers();
            CHILD_CHECK_EQ(check, t.size(), c.lengths.size());
            uint32_t rom = c.rom;
            for (size_t i = 0; i < t.size() && i < c.lengths.size(); ++i) {
                CHILD_CHECK_EQ(check, t[i].length, c.lengths[i]);
                CHILD_CHECK_EQ(check, t[i].cartAddress, rom);
                // The stream starts with buffer 0 as the current one and loads the other, so the
                // first transfer goes to buffer 1 and later ones alternate.
                CHILD_CHECK_EQ(check, t[i].destination, BufferWord(i % 2 == 0 ? 1 : 0));
                CHILD_CHECK_EQ(check, t[i].block, GameWord(&D_8017EFB0));
                CHILD_CHECK_EQ(check, t[i].queue, GameWord(&D_8016DF70));
                CHILD_CHECK_EQ(check, t[i].direction, 0);
                // The address moves by a full chunk each time. The short length of a last transfer
                // never matters here, because nothing follows it.
                rom += 1024;
            }
            const uint32_t offset = c.rom & 0x0FFFFFFF;
            // One flag for the whole copy gives a single failure for a bad case instead of one for
            // each wrong byte.
            bool same = true;
            for (uint32_t i = 0; i < c.size; ++i) same = same && dst.at[i] == zp2test::RomPatternByte(offset + i);
            CHILD_CHECK(check, same);
            // The rounded transfer must stay inside the stream buffer: of the 456 bytes fetched
            // last for the 2,500-byte copy, 452 may reach the destination.
            CHILD_CHECK(check, dst.Untouched(c.size));
            CheckDrained(check);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RomStream, OpenRequestsTheFirstChunkAndMovingOnAlternatesTheBuffers) {
    auto r = zp2test::RunGameThread([] {
        GameCore core;
        RomStream s;
        zp2test::ClearWatchedCalls();
        // Opening asks for the first chunk but does not wait for it, so nothing is available yet.
        // Of 1,500 bytes, 1,024 are requested and 476 remain, and the next request will start at
        // 0x3000 + 0x400.
        func_8005AA64(GameWord(&s), 0x3000, 1500);
        CHILD_EXPECT_EQ(s.index, 0);
        CHILD_EXPECT_EQ(s.available, 0);
        CHILD_EXPECT_EQ(s.chunk, 1024u);
        CHILD_EXPECT_EQ(s.remaining, 476u);
        CHILD_EXPECT_EQ(s.romAddress, 0x3400u);
        CHILD_EXPECT_EQ(D_8017CDF8, 1);
        // Moving on takes the finished chunk, makes its buffer the current one and requests the
        // next chunk into the other. That is why one request is still in flight afterwards.
        func_8005AA98(GameWord(&s));
        CHILD_EXPECT_EQ(s.index, 1);
        CHILD_EXPECT_EQ(s.position, 0);
        CHILD_EXPECT_EQ(s.available, 1024);
        CHILD_EXPECT_EQ(s.chunk, 476u);
        CHILD_EXPECT_EQ(D_80190000[1024 + 5], zp2test::RomPatternByte(0x3005));
        CHILD_EXPECT_EQ(D_8017CDF8, 1);
        // The second move takes the 476-byte chunk in buffer 0. With nothing remaining no new
        // request is made, and the in-flight count falls to 0.
        func_8005AA98(GameWord(&s));
        CHILD_EXPECT_EQ(s.index, 0);
        CHILD_EXPECT_EQ(s.available, 476);
        CHILD_EXPECT_EQ(s.chunk, 0u);  // nothing left to request
        CHILD_EXPECT_EQ(D_80190000[475], zp2test::RomPatternByte(0x3400 + 475));
        CHILD_EXPECT_EQ(D_8017CDF8, 0);
        // A successful move resets the position to 0, so a 7 that survives shows that the call
        // left the stream alone.
        s.position = 7;
        func_8005AA98(GameWord(&s));  // exhausted: nothing happens
        CHILD_EXPECT_EQ(s.index, 0);
        CHILD_EXPECT_EQ(s.position, 7);
        CHILD_EXPECT_EQ(zp2test::DmaTransfers().size(), 2u);
        // Draining takes every completion still queued.
        func_8005AA64(GameWord(&s), 0x3000, 100);
        // The 100-byte stream was opened but never moved on, so its request is still outstanding.
        // Draining must bring down both the count and the queue, or the next user of the queue
        // would find a stale completion.
        func_8005AB28();
        CHILD_EXPECT_EQ(D_8017CDF8, 0);
        CHILD_EXPECT_EQ(D_8016DF70.validCount, 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RomStream, LzssKnownAnswers) {
    zp2test::PackedRom packed;
    std::vector<uint32_t> at;
    // Vectors for the other format are packed too, although the loop below skips them, so that
    // at[i] keeps matching vectors[i].
    for (const zp2test::LzVector& v : zp2test::LzKnownAnswers()) at.push_back(packed.Add(v.input));
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        ChildChecks check;
        const auto& vectors = zp2test::LzKnownAnswers();
        for (size_t i = 0; i < vectors.size(); ++i) {
            const zp2test::LzVector& v = vectors[i];
            if (v.lzhuf) continue;
            check.Case(v.name);
            Destination dst(uint32_t(v.size));
            func_8005AC70(at[i], dst.Word(), uint32_t(v.size), uint32_t(v.input.size()));
            // The expected output may be shorter than the size asked for. The comparison covers
            // what should be written, and the check after it covers the rest of the destination.
            CHILD_CHECK(check, dst.Got(uint32_t(v.want.size())) == v.want);
            CHILD_CHECK(check, dst.Untouched(uint32_t(v.want.size())));
            CheckDrained(check);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The console's ring kept the stack's old bytes past the first write: right
// after a decode that filled its ring with 0xAB, a match from there read them.
TEST(RomStream, LzssRingTailIsZeroAfterAnEarlierDecode) {
    zp2test::PackedRom packed;
    const uint32_t filler = packed.Add(zp2test::EncodeLzss(Bytes(5000, 0xAB)));
    // A zero flag byte announces matches and no literals, so all 18 bytes of output have to come
    // out of the ring.
    const uint32_t tail = packed.Add({0x00, 0xF0, 0xFF});
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        Destination dst(5000);
        func_8005BDD0(filler, dst.Word(), 5000);
        // This has to hold for the rest to mean anything: if the first decode had not produced its
        // 0xAB bytes, zeros from the second would prove nothing about leftovers.
        CHILD_EXPECT(dst.Got(5000) == Bytes(5000, 0xAB));
        Destination again(18);
        func_8005AC70(tail, again.Word(), 18, 3);
        CHILD_EXPECT(again.Got(18) == Bytes(18, 0));
        CHILD_EXPECT(again.Untouched(18));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RomStream, LzssRoundTripsAcrossChunks) {
    const Bytes text = streamtest::Sample(60000, 5);
    Bytes cut = streamtest::Sample(5000, 9);
    cut.insert(cut.end(), 40, 'x');  // ends on a long match
    zp2test::LzStats textStats, cutStats;
    const Bytes textPacked = zp2test::EncodeLzss(text, &textStats);
    const Bytes cutPacked = zp2test::EncodeLzss(cut, &cutStats);
    // These assertions check the inputs rather than the reader. The text must contain a match into
    // the ring's initial zeros, the cut sample must end in a match longer than the two bytes taken
    // off it, and the packed text must span more than four chunks so that both buffers are
    // refilled.
    ASSERT_GE(textStats.zeroRingMatches, 1u);
    ASSERT_GE(cutStats.lastMatchLength, 3u);
    ASSERT_GT(textPacked.size(), 4 * 1024u);
    zp2test::PackedRom packed;
    const uint32_t textAt = packed.Add(textPacked);
    const uint32_t cutAt = packed.Add(cutPacked);
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        ChildChecks check;
        struct Case {
            const char* name;
            uint32_t rom;
            uint32_t packedSize;  // 0: unbounded
            Bytes want;
        };
        // The last case asks for two bytes fewer than were packed, so the count runs out in the
        // middle of a match. The decoder has to stop there and not finish copying it.
        const Case cases[] = {
            {"text with its packed size", textAt, uint32_t(textPacked.size()), text},
            {"text read on", textAt | 0xB0000000, 0, text},
            {"last match cut at the count", cutAt, uint32_t(cutPacked.size()), Bytes(cut.begin(), cut.end() - 2)},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            Destination dst(uint32_t(c.want.size()));
            zp2test::ClearWatchedCalls();
            // The two entry points differ in whether the packed size is known. Without it the
            // reader cannot tell where the data ends and may request chunks beyond it.
            if (c.packedSize)
                func_8005AC70(c.rom, dst.Word(), uint32_t(c.want.size()), c.packedSize);
            else
                func_8005BDD0(c.rom, dst.Word(), uint32_t(c.want.size()));
            CHILD_CHECK(check, dst.Got(uint32_t(c.want.size())) == c.want);
            CHILD_CHECK(check, dst.Untouched(uint32_t(c.want.size())));
            if (c.packedSize) {
                // This is a division rounded up: 4,097 packed bytes would need 5 chunks. The
                // unbounded read is left out because its number of requests does not follow from
                // the packed size.
                CHILD_CHECK_EQ(check, zp2test::DmaTransfers().size(), (c.packedSize + 1023) / 1024);
            }
            // The output can be complete while a chunk requested ahead is still in flight, so the
            // reader has to drain before it returns.
            CheckDrained(check);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A reader whose buffer is used up with no chunk pending has reached the end
// of the packed bytes: the decode ends there and keeps what it wrote.
TEST(RomStream, LzssStopsWhenThePackedSizeIsTooShort) {
    const Bytes text = streamtest::Sample(20000, 3);
    const Bytes full = zp2test::EncodeLzss(text);
    zp2test::PackedRom packed;
    const uint32_t at = packed.Add(full);
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        ChildChecks check;
        // The sizes cover an end somewhere inside the data, one exactly at a chunk boundary, one
        // after the first flag byte, and no packed bytes at all.
        for (uint32_t short_ : {uint32_t(full.size() / 2), 1024u, 1u, 0u}) {
            check.Case(std::to_string(short_) + " packed bytes");
            // The decoder in port/romdata gets the same shortened input and supplies the expected
            // bytes, so both must agree on where a truncated stream ends, even within a match.
            const Bytes want = Zp2UnLzss(full.data(), short_, text.size());
            Destination dst(uint32_t(text.size()));
            func_8005AC70(at, dst.Word(), uint32_t(text.size()), short_);
            // This confirms that the input really was too short. With a complete output the case
            // would not exercise the early end.
            CHILD_CHECK(check, want.size() < text.size());
            CHILD_CHECK(check, dst.Got(uint32_t(want.size())) == want);
            CHILD_CHECK(check, dst.Untouched(uint32_t(want.size())));
            CheckDrained(check);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
