// The two decoders of the code regions, against hand-worked vectors and the
// test-side encoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/romdata/lzhuf.h"
#include "port/romdata/lzss.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/synthetic_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each call builds its own decoder, so no tree or ring state can carry over from an earlier
// stream.
Bytes Lzhuf(const Bytes& in, size_t size) { return UnLzhuf().Run(in.data(), in.size(), size); }
Bytes Lzss(const Bytes& in, size_t size) { return Zp2UnLzss(in.data(), in.size(), size); }

// Each vector names its decoder through the lzhuf flag and carries the exact size to ask for, so
// one table serves both formats.
TEST(Decoders, HandWorkedVectors) {
    for (const zp2test::LzVector& v : zp2test::LzKnownAnswers()) {
        Bytes got = v.lzhuf ? Lzhuf(v.input, v.size) : Lzss(v.input, v.size);
        EXPECT_EQ(got, v.want) << v.name;
    }
}

Bytes Text(size_t n) {
    static const char* kWords[] = {"bike ", "race ", "track ", "zephrane ", "lap ", "arena ", "missile ", "\n"};
    std::string s;
    uint32_t x = 7;
    // The multiplication wraps modulo 2^32, which is well defined for uint32_t, and the fixed
    // start value gives the same text on each run. The word is picked from bits 16 to 18, because
    // the lowest bits of such a generator repeat after very few steps.
    while (s.size() < n) {
        x = x * 1103515245 + 12345;
        s += kWords[(x >> 16) % 8];
        if ((x >> 8) % 5 == 0) s += char('0' + (x >> 20) % 10);
    }
    // The loop appends whole words, so s may be a few characters longer than n; the copy cuts it
    // to exactly n bytes.
    return Bytes(s.begin(), s.begin() + long(n));
}

Bytes Noise(size_t n) {
    Bytes b(n);
    uint32_t x = 99;
    for (auto& v : b) {
        // Xorshift steps: from a start value other than zero the state never becomes zero, so the
        // noise cannot die out into a run of zeros.
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v = uint8_t(x);
    }
    return b;
}

struct RoundTrip {
    const char* name;
    Bytes data;
    bool rebuilds;  // enough symbols for the LZHUF tree to reach its count limit
};

TEST(Decoders, RoundTripTestEncoders) {
    // Long inputs, so the LZHUF tree is rebuilt; each starts with zeros so
    // matches come from the ring's initial zeros.
    Bytes zeros(300, 0);
    std::vector<RoundTrip> cases = {
        {"filler", zp2test::SyntheticFiller(400000, 3), true},
        {"text", Text(120000), false},
        {"noise", Noise(45000), true},
    };
    // The zeros go into data itself, so the sizes asked for below include them: the filler case
    // decodes to 400300 bytes.
    for (auto& c : cases) c.data.insert(c.data.begin(), zeros.begin(), zeros.end());
    for (const RoundTrip& c : cases) {
        zp2test::LzStats hs, ss;
        Bytes h = zp2test::EncodeLzhuf(c.data, &hs);
        Bytes s = zp2test::EncodeLzss(c.data, &ss);
        // A false flag makes no claim; the text case may rebuild or not without failing.
        if (c.rebuilds) {
            EXPECT_GE(hs.treeRebuilds, 1u) << c.name;
        }
        EXPECT_GE(hs.zeroRingMatches, 1u) << c.name;
        EXPECT_GE(ss.zeroRingMatches, 1u) << c.name;
        EXPECT_EQ(Lzhuf(h, c.data.size()), c.data) << c.name;
        EXPECT_EQ(Lzss(s, c.data.size()), c.data) << c.name;
    }
}

TEST(Decoders, MatchCutAtTheOutputSize) {
    Bytes data = Text(5000);
    // None of the words in Text contains an x, so the first x cannot be matched and the others can
    // repeat it.
    data.insert(data.end(), 40, 'x');  // ends on a long match
    zp2test::LzStats hs, ss;
    Bytes h = zp2test::EncodeLzhuf(data, &hs);
    Bytes s = zp2test::EncodeLzss(data, &ss);
    ASSERT_GE(hs.lastMatchLength, 3u);
    ASSERT_GE(ss.lastMatchLength, 3u);
    // Two bytes fewer than the data: 5038 of 5040. The last match is at least 3 bytes long, so the
    // output ends after at least one byte of it and before its end.
    Bytes want(data.begin(), data.end() - 2);
    EXPECT_EQ(Lzhuf(h, want.size()), want);
    EXPECT_EQ(Lzss(s, want.size()), want);
}

// Both decoders are asked for 3500 bytes from a stream that holds 3000. LZHUF fills the whole
// size, while LZSS stops where its input ends and returns the 3000 real bytes. Callers can
// therefore detect a short LZSS stream by its size, but not a short LZHUF one.
TEST(Decoders, LzhufNeverComesOutShortButLzssDoes) {
    Bytes data = Text(3000);
    Bytes h = Lzhuf(zp2test::EncodeLzhuf(data), data.size() + 500);
    ASSERT_EQ(h.size(), data.size() + 500);
    // Just the first 3000 bytes are compared; what follows the real data is left open.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), h.begin()));
    EXPECT_EQ(Lzss(zp2test::EncodeLzss(data), data.size() + 500), data);
    EXPECT_TRUE(Lzss({}, 10).empty());
    EXPECT_TRUE(Lzhuf({}, 0).empty());
}

}  // namespace
