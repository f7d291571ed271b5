// Unpacking the five regions of a ROM, and the LZHUF service the game's
// unpacker and stream reader call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "port/romdata/image.h"
#include "port/romdata/lzhuf.h"
#include "port/romdata/romdata.h"
#include "port/romdata/unpack.h"
#include "tests/support/be_bytes.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/synthetic_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::kSyntheticRegions;

// Built on first use and then shared, as is the image below. Both are const, so a case that
// damages a ROM works on a copy.
const zp2test::SyntheticRom& Rom() {
    static const zp2test::SyntheticRom rom(5);
    return rom;
}
const Bytes& Image64() {
    static const Bytes image = Rom().Build();
    return image;
}

TEST(Regions, SyntheticRomUnpacksToItsRegions) {
    Image img;
    ASSERT_EQ(Zp2UnpackRegions(Image64(), img), "");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(img.region[i].size(), kRegions[i].size) << i;
        EXPECT_EQ(img.region[i], Rom().Region(i)) << i;
    }
}

// One way to spoil a ROM. The change is made in place on the case's copy, and an empty want means
// the ROM must still unpack.
struct Damage {
    const char* name;
    void (*apply)(Bytes&);
    const char* want;
};

// Start of a region in the ROM. For a packed region this is its header: the unpacked size is at
// +4, the packed size at +8 and the data begins at +12. Region 0 is stored plain.
uint32_t Off(int region) { return kSyntheticRegions[region].romOffset; }

// In the row that wraps, 0xFFFFFFF8 + 12 is 4 in 32 bits, so the end would seem to lie just 4
// bytes after the region's start and pass a check against the ROM's size. The sum has to be made
// in a wider type.
const Damage kDamage[] = {
    {"wrong size word", [](Bytes& r) { zp2test::PutBe32(&r[Off(2) + 4], 0x1F084); },
     "ROM check failed: unexpected code block"},
    {"packed size past the ROM", [](Bytes& r) { zp2test::PutBe32(&r[Off(4) + 8], 0x00C00000); },
     "ROM check failed: unexpected code block"},
    // offset + size + 12 wraps to a small number in 32 bits.
    {"packed size that wraps in 32 bits", [](Bytes& r) { zp2test::PutBe32(&r[Off(3) + 8], 0xFFFFFFF8); },
     "ROM check failed: unexpected code block"},
    {"ROM cut inside a header", [](Bytes& r) { r.resize(Off(1) + 6); }, "ROM check failed: unexpected code block"},
    {"ROM cut inside the plain region", [](Bytes& r) { r.resize(Off(0) + 10); },
     "ROM check failed: unexpected code block"},
    {"LZSS data cut short", [](Bytes& r) { zp2test::PutBe32(&r[Off(1) + 8], 1000); },
     "ROM check failed: could not unpack a code block"},
    // LZHUF reads zero bits past its data, so a short stream still fills the region.
    {"LZHUF data cut short", [](Bytes& r) { zp2test::PutBe32(&r[Off(3) + 8], 1000); }, ""},
};

TEST(Regions, DamagedRegionsGiveTheirMessage) {
    for (const Damage& d : kDamage) {
        Bytes rom = Image64();
        d.apply(rom);
        Image img;
        // Marker bytes: a failed unpack must leave them, so results may be handed over only after
        // every region has succeeded.
        img.region[0] = {1, 2, 3};
        std::string why = Zp2UnpackRegions(rom, img);
        EXPECT_EQ(why, d.want) << d.name;
        if (!why.empty()) {
            EXPECT_EQ(img.region[0], (Bytes{1, 2, 3})) << d.name << ": output left alone";
        }
    }
}

// Runs each job on a thread of its own and counts them.
struct Beside {
    std::atomic<int> jobs{0};
    Zp2RunBeside Runner() {
        // The job counter is reached through this, so the Beside must outlive the runner.
        // std::launch::async forces a real thread; the default policy could put the job off until
        // the future is waited on.
        return [this](std::function<void()> job) {
            ++jobs;
            return std::async(std::launch::async, std::move(job));
        };
    }
};

TEST(Regions, SideBySideGivesTheSameRegionsAndMessages) {
    Beside beside;
    Image img;
    ASSERT_EQ(Zp2UnpackRegions(Image64(), img, beside.Runner()), "");
    // Of the five regions, region 0 is plain and the largest stays with the caller, which leaves
    // three jobs. Checked before the loop below, which uses the same counter.
    EXPECT_EQ(beside.jobs, 3) << "the largest region is unpacked by the caller";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(img.region[i], Rom().Region(i)) << i;

    for (const Damage& d : kDamage) {
        Bytes rom = Image64();
        d.apply(rom);
        Image side;
        side.region[0] = {1, 2, 3};
        EXPECT_EQ(Zp2UnpackRegions(rom, side, beside.Runner()), d.want) << d.name;
        if (*d.want) {
            EXPECT_EQ(side.region[0], (Bytes{1, 2, 3})) << d.name;
        }
    }
}

TEST(Regions, TheFirstFailingRegionInTableOrderNamesTheFault) {
    struct Case {
        const char* name;
        // A cut of 0 means none, which is free to use because region 0 has no packed size to
        // change.
        int cut, wrongSize;  // region whose data is cut short, region whose size word is wrong
        const char* want;
    };
    const Case cases[] = {
        {"short LZSS before a bad header", 1, 2, "ROM check failed: could not unpack a code block"},
        {"bad header before nothing else", 0, 1, "ROM check failed: unexpected code block"},
    };
    for (const Case& c : cases)
        for (bool side : {false, true}) {
            Bytes rom = Image64();
            if (c.cut) zp2test::PutBe32(&rom[Off(c.cut) + 8], 1000);
            zp2test::PutBe32(&rom[Off(c.wrongSize) + 4], kRegions[c.wrongSize].size + 4);
            Beside beside;
            Image img;
            EXPECT_EQ(Zp2UnpackRegions(rom, img, side ? beside.Runner() : Zp2RunBeside{}), c.want)
                << c.name << (side ? " side by side" : "");
        }
}

// A ROM with an LZHUF stream of `data` packed at `offset`.
constexpr uint32_t kStreamAt = 0x200000;

class Requests : public ::testing::Test {
protected:
    // Runs once for the suite. Both streams must be in the ROM before it is moved into the
    // installed image. They overwrite parts of the synthetic ROM, which does no harm as these
    // cases never unpack its regions.
    static void SetUpTestSuite() {
        sData = new Bytes(zp2test::SyntheticFiller(300000, 11));
        Bytes rom = Image64();
        Bytes packed = zp2test::EncodeLzhuf(*sData);
        std::memcpy(&rom[kStreamAt], packed.data(), packed.size());
        sSmall = new Bytes(Rom().Region(2).begin(), Rom().Region(2).begin() + 4000);
        Bytes small = zp2test::EncodeLzhuf(*sSmall);
        std::memcpy(&rom[0x1000], small.data(), small.size());
        Zp2InstallImage(std::move(rom), Image{});
    }
    static Bytes* sData;
    static Bytes* sSmall;
};
Bytes* Requests::sData;
Bytes* Requests::sSmall;

TEST_F(Requests, BlockRequestUsesTheLow28BitsOfTheAddress) {
    // All three come down to ROM offset 0x1000: 0xB0001000 & 0x0FFFFFFF is 0x1000, and so is
    // 0x10001000 & 0x0FFFFFFF.
    for (uint32_t address : {0x00001000u, 0xB0001000u, 0x10001000u}) {
        Bytes out(4000, 0xEE);
        ASSERT_EQ(zp2_unlzhuf(address, out.data(), 4000), 1) << std::hex << address;
        EXPECT_EQ(out, *sSmall) << std::hex << address;
    }
}

TEST_F(Requests, ZeroBytesAnswerOneAndWriteNothing) {
    uint8_t guard = 0x5A;
    // An answer of 1 means the request was served, which holds for an empty one too; the guard
    // byte shows that the buffer was not touched.
    EXPECT_EQ(zp2_unlzhuf(kStreamAt, &guard, 0), 1);
    EXPECT_EQ(guard, 0x5A);
}

TEST_F(Requests, OffsetsBeyondTheRomAreLeftToTheGame) {
    uint8_t guard[4] = {9, 9, 9, 9};
    // An offset equal to the ROM's size is the first one outside. 0 tells the game to do the work
    // itself, so the buffer must be as it was.
    EXPECT_EQ(zp2_unlzhuf(zp2test::kSyntheticRomSize, guard, 4), 0);
    EXPECT_EQ(zp2_unlzhuf(0xBFFFFFFF, guard, 4), 0);
    EXPECT_EQ(guard[0], 9);
    EXPECT_EQ(zp2_lzhuf_stream_begin(zp2test::kSyntheticRomSize), 0);
}

TEST_F(Requests, StreamReadByteByByteEqualsOneBlockDecode) {
    ASSERT_EQ(zp2_lzhuf_stream_active(), 1);
    ASSERT_EQ(zp2_lzhuf_stream_begin(0xB0000000 | kStreamAt), 1);
    Bytes block(262144);
    // Made while the stream is open and before its first byte is read: a block request must keep
    // its own decoder state, or the bytes below would come out wrong.
    ASSERT_EQ(zp2_unlzhuf(kStreamAt, block.data(), uint32_t(block.size())), 1);
    Bytes streamed;
    for (int i = 0; i < 200000; ++i) {
        // Half-way through, so that a stream reset or closed by the refused call would show as a
        // difference from byte 100000 on.
        if (i == 100000) {
            // A refused begin leaves the open stream as it was.
            ASSERT_EQ(zp2_lzhuf_stream_begin(zp2test::kSyntheticRomSize + 4), 0);
        }
        streamed.push_back(uint8_t(zp2_lzhuf_stream_byte()));
    }
    // Only the 200000 bytes read are compared; the block (262144) and the source data (300000) are
    // both longer, so neither is read past its end.
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), block.begin()));
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), sData->begin()));
}

}  // namespace
