// The port's decoders against the straightforward reference decoders of the
// benchmarks, over many seeded streams: packed by the test encoders, and
// arbitrary bytes (which any ROM could hold), each decoded to sizes that end
// inside a match, at the data's end and past it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bench/lz_reference.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/lzss.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/synthetic_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Data with long runs, repeats at every distance and stretches of noise.
Bytes Mixed(std::mt19937& rng, size_t n) {
    Bytes b;
    b.reserve(n);
    while (b.size() < n) {
        switch (rng() % 4) {
        case 0: b.insert(b.end(), 1 + rng() % 80, uint8_t(rng() % 3 ? 0 : rng())); break;
        case 1:
            for (size_t k = 1 + rng() % 40; k > 0; --k) b.push_back(uint8_t(rng()));
            break;
        default:
            if (b.size() > 4) {
                const size_t back = 1 + rng() % std::min<size_t>(b.size(), 4100), len = 3 + rng() % 70;
                for (size_t k = 0; k < len; ++k) b.push_back(b[b.size() - back]);
            }
        }
    }
    b.resize(n);
    return b;
}

struct Checker {
    zp2ref::LzTrace lzss, lzhuf;
    UnLzhuf reused;  // one decoder for every stream: each decode starts afresh

    void Check(const Bytes& in, size_t size, const char* what, uint32_t seed) {
        EXPECT_EQ(Zp2UnLzss(in.data(), in.size(), size), zp2ref::UnLzss(in.data(), in.size(), size, &lzss))
            << "lzss " << what << " seed " << seed << " size " << size;
        const Bytes want = zp2ref::UnLzhuf(in.data(), in.size(), size, &lzhuf);
        EXPECT_EQ(UnLzhuf().Run(in.data(), in.size(), size), want)
            << "lzhuf " << what << " seed " << seed << " size " << size;
        EXPECT_EQ(reused.Run(in.data(), in.size(), size), want) << "reused lzhuf " << what << " seed " << seed;
    }
};

TEST(DecodersDifferential, FastAndReferenceAgreeOnSeededStreams) {
    zp2test::SetLzSearchDepth(8);
    Checker check;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        // Every sixth stream is long enough for LZHUF tree rebuilds.
        const size_t n = seed % 6 == 0 ? 150000 + rng() % 50000 : 200 + rng() % 9000;
        const Bytes data = seed % 3 == 0 && seed % 6 != 0 ? zp2test::SyntheticFiller(uint32_t(n), seed) : Mixed(rng, n);
        for (const Bytes& packed : {zp2test::EncodeLzss(data), zp2test::EncodeLzhuf(data)}) {
            const size_t cut = 1 + rng() % 17;
            for (size_t size : {n, n > cut ? n - cut : 0, n + 1 + rng() % 300}) check.Check(packed, size, "packed", seed);
        }
    }
    for (uint32_t seed = 100; seed < 260; ++seed) {
        std::mt19937 rng(seed);
        Bytes noise(rng() % 3000);
        for (uint8_t& b : noise) b = uint8_t(rng());
        check.Check(noise, rng() % 12000, "arbitrary", seed);
    }
    zp2test::SetLzSearchDepth(48);  // the encoders' default
    // The streams reached the paths that matter.
    EXPECT_GT(check.lzhuf.rebuilds, 0u);
    EXPECT_GT(check.lzss.ringReads, 0u);
    EXPECT_GT(check.lzhuf.ringReads, 0u);
    EXPECT_GT(check.lzss.cutMatches, 0u);
    EXPECT_GT(check.lzhuf.cutMatches, 0u);
}

}  // namespace
