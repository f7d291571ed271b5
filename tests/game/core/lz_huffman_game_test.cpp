// The game's own LZ-Huffman decoders, which run only under ZP2_GAME_LZHUF
// (set for this whole binary: the switch is read once). The port then
// compares each block with its own decode one request later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/romdata.h"
#include "tests/game/core/stream_fixture.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/lz_vectors.h"
#include "zp2_data.h"

namespace {

using streamtest::Bytes;
using streamtest::CheckDrained;
using streamtest::Destination;
using streamtest::ReadStream;
using zp2test::ChildChecks;
using zp2test::GameCore;

TEST(GameLzhufDecoder, KnownAnswers) {
    zp2test::PackedRom packed;
    std::vector<uint32_t> at;
    for (const zp2test::LzVector& v : zp2test::LzKnownAnswers()) at.push_back(packed.Add(v.input));
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        ChildChecks check;
        const auto& vectors = zp2test::LzKnownAnswers();
        for (size_t i = 0; i < vectors.size(); ++i) {
            const zp2test::LzVector& v = vectors[i];
            if (!v.lzhuf) continue;
            check.Case(std::string(v.name) + ", block");
            Destination dst(uint32_t(v.size));
            D_8017DF3E = 0x5555;
            D_8017DF40 = 0x55;
            CHILD_CHECK_EQ(check, func_8005B224(at[i], dst.Word(), uint32_t(v.size)), 0);
            CHILD_CHECK_EQ(check, D_8017DF3E, 0);  // cleared at each decoder start
            CHILD_CHECK_EQ(check, D_8017DF40, 0);
            CHILD_CHECK(check, dst.Got(uint32_t(v.size)) == v.want);
            CHILD_CHECK(check, dst.Untouched(uint32_t(v.size)));
            CheckDrained(check);
            check.Case(std::string(v.name) + ", stream");
            // The stream's ring is game memory that keeps its tail from one
            // stream to the next: each vector starts from a fresh game's zeros.
            std::memset(D_8017DF58, 0, sizeof D_8017DF58);
            D_8017DF3E = 0x5555;
            D_8017DF40 = 0x55;
            func_8005B7D8(at[i]);
            func_8005AB28();
            CHILD_CHECK_EQ(check, D_8017DF3E, 0);
            CHILD_CHECK_EQ(check, D_8017DF40, 0);
            CHILD_CHECK(check, ReadStream(at[i], v.size) == v.want);
            CheckDrained(check);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameLzhufDecoder, RoundTripsWithTreeRebuildsAndACutLastMatch) {
    const Bytes scrambled = streamtest::Scrambled(45000, 3);
    // The byte 0 as the most frequent literal: its leaf (the first leaf
    // index) comes after the byte 1's in the rebuilt tree.
    Bytes zeroFirst;
    for (uint8_t b : streamtest::Scrambled(40000, 8)) zeroFirst.insert(zeroFirst.end(), {b, 0});
    const Bytes sample = streamtest::Sample(150000, 4);
    Bytes cut = streamtest::Sample(6000, 5);
    cut.insert(cut.end(), 40, 'x');  // ends on a long match
    // Zeros pack as one match symbol again and again: the tree is rebuilt
    // with every other leaf at a count of 1.
    Bytes oneSymbol(1950000, 0);
    for (uint8_t b : streamtest::Scrambled(2000, 9)) oneSymbol.push_back(b);
    zp2test::LzStats scrambledStats, zeroFirstStats, oneSymbolStats, sampleStats, cutStats;
    const Bytes scrambledPacked = zp2test::EncodeLzhuf(scrambled, &scrambledStats);
    const Bytes zeroFirstPacked = zp2test::EncodeLzhuf(zeroFirst, &zeroFirstStats);
    const Bytes oneSymbolPacked = zp2test::EncodeLzhuf(oneSymbol, &oneSymbolStats);
    const Bytes samplePacked = zp2test::EncodeLzhuf(sample, &sampleStats);
    const Bytes cutPacked = zp2test::EncodeLzhuf(cut, &cutStats);
    ASSERT_GE(scrambledStats.treeRebuilds, 1u);
    ASSERT_GE(zeroFirstStats.treeRebuilds, 1u);
    ASSERT_GE(oneSymbolStats.treeRebuilds, 1u);
    ASSERT_GE(sampleStats.zeroRingMatches, 1u);
    ASSERT_GE(cutStats.lastMatchLength, 3u);
    zp2test::PackedRom packed;
    const uint32_t scrambledAt = packed.Add(scrambledPacked);
    const uint32_t zeroFirstAt = packed.Add(zeroFirstPacked);
    const uint32_t oneSymbolAt = packed.Add(oneSymbolPacked);
    const uint32_t sampleAt = packed.Add(samplePacked);
    const uint32_t cutAt = packed.Add(cutPacked);
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        ChildChecks check;
        struct Case {
            const char* name;
            uint32_t rom;
            Bytes want;
        };
        const Case cases[] = {
            {"scrambled bytes", scrambledAt, scrambled},
            {"scrambled bytes between zeros", zeroFirstAt, zeroFirst},
            {"one symbol counting alone", oneSymbolAt, oneSymbol},
            {"sample with zero-ring matches", sampleAt | 0xB0000000, sample},
            {"last match cut at the size", cutAt, Bytes(cut.begin(), cut.end() - 2)},
        };
        for (const Case& c : cases) {
            check.Case(c.name);
            const uint32_t n = uint32_t(c.want.size());
            Destination dst(n);
            CHILD_CHECK_EQ(check, func_8005B224(c.rom, dst.Word(), n), 0);
            CHILD_CHECK(check, dst.Got(n) == c.want);
            CHILD_CHECK(check, dst.Untouched(n));
            CheckDrained(check);
            // The byte stream, read past the tree's rebuilds, gives the same bytes.
            CHILD_CHECK(check, ReadStream(c.rom, n) == c.want);
            CheckDrained(check);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The console's block decoder kept the stack's old bytes in its ring past the
// first write: right after a decode that filled its ring with 0xAB, a match
// from there read them. The byte stream's ring is game memory: its tail
// keeps what the last stream left, as on the console.
TEST(GameLzhufDecoder, RingTailAfterAnEarlierDecode) {
    zp2test::PackedRom packed;
    const uint32_t filler = packed.Add(zp2test::EncodeLzhuf(Bytes(5000, 0xAB)));
    const uint32_t tail = packed.Add({0xE6, 0xC6, 0x7F, 0xF8});
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        Destination dst(5000);
        CHILD_EXPECT_EQ(func_8005B224(filler, dst.Word(), 5000), 0);
        CHILD_EXPECT(dst.Got(5000) == Bytes(5000, 0xAB));
        Destination again(4);
        CHILD_EXPECT_EQ(func_8005B224(tail, again.Word(), 4), 0);
        CHILD_EXPECT(again.Got(4) == Bytes({'A', 0, 0, 0}));

        CHILD_EXPECT(ReadStream(filler, 5000) == Bytes(5000, 0xAB));
        CHILD_EXPECT(ReadStream(tail, 4) == Bytes({'A', 0xAB, 0xAB, 0xAB}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(GameLzhufDecoder, AgreesWithThePort) {
    const Bytes data = streamtest::Sample(30000, 11);
    zp2test::PackedRom packed;
    const uint32_t at = packed.Add(zp2test::EncodeLzhuf(data));
    Bytes rom = packed.Take();
    auto r = zp2test::RunGameThread([&] {
        GameCore core(rom);
        std::string log;
        {
            streamtest::LogCapture capture;
            Destination dst(5000);
            CHILD_EXPECT_EQ(func_8005B224(at, dst.Word(), 5000), 0);
            CHILD_EXPECT_EQ(func_8005B224(at, dst.Word(), 100), 0);
            log = capture.Text();
        }
        char want[128];
        std::snprintf(want, sizeof want,
                      "[zp2] LZHUF check ROM %08X (5000 bytes): 0 differ, first at FFFFFFFFFFFFFFFF\n", at);
        CHILD_EXPECT(log == want);

        // The port does not serve the stream; the game's own gives the port's bytes.
        CHILD_EXPECT_EQ(zp2_lzhuf_stream_active(), 0);
        uint32_t romSize = 0;
        const uint8_t* image = zp2_rom(&romSize);
        const Bytes port = UnLzhuf().Run(image + at, romSize - at, 10000);
        CHILD_EXPECT(ReadStream(at, 10000) == port);
        CHILD_EXPECT(std::equal(port.begin(), port.end(), data.begin()));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
