// Ghost records between the N64 form (bitfields from the top bit of
// big-endian words) and the host form (bitfields from the bottom bit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "port/assets/assets.h"
#include "tests/support/be_bytes.h"

namespace {

using zp2test::GetBe32;
using zp2test::PutBe32;

// The frame words' fields, placed by the bit table (declaration order).
struct First {
    // Widths of 10, 10, 10 and 2 bits, 32 in all. The packers below do not mask, so a value wider
    // than its field would spill into the next one.
    uint32_t f[4];
};
struct Second {
    // Widths of 5, 5, 5, 1, 5, 5, 5 and 1 bits, again 32 in all.
    uint32_t f[8];
};
uint32_t N64Word(const First& v) { return v.f[0] << 22 | v.f[1] << 12 | v.f[2] << 2 | v.f[3]; }
uint32_t HostWord(const First& v) { return v.f[0] | v.f[1] << 10 | v.f[2] << 20 | v.f[3] << 30; }
First FirstFromN64(uint32_t w) { return {{w >> 22 & 0x3FF, w >> 12 & 0x3FF, w >> 2 & 0x3FF, w & 3}}; }
uint32_t N64Word(const Second& v) {
    return v.f[0] << 27 | v.f[1] << 22 | v.f[2] << 17 | v.f[3] << 16 | v.f[4] << 11 | v.f[5] << 6 | v.f[6] << 1 | v.f[7];
}
uint32_t HostWord(const Second& v) {
    return v.f[0] | v.f[1] << 5 | v.f[2] << 10 | v.f[3] << 15 | v.f[4] << 16 | v.f[5] << 21 | v.f[6] << 26 | v.f[7] << 31;
}
Second SecondFromN64(uint32_t w) {
    return {{w >> 27 & 31, w >> 22 & 31, w >> 17 & 31, w >> 16 & 1, w >> 11 & 31, w >> 6 & 31, w >> 1 & 31, w & 1}};
}

uint32_t HostAt(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    // Copied, not cast, so the offset needs no alignment and the value is read in the machine's
    // own byte order.
    std::memcpy(&v, &b[at], 4);
    return v;
}
void PutHost(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// The header's values: {offset, width, count}.
struct Run {
    size_t at, width, count;
};
// The runs meet end to end from 4 to 336: 4 + 15 * 4 = 64, and so on up to 208 + 32 * 4 = 336.
// Bytes 0 to 3 lie in no run and stay as they are.
constexpr Run kHeader[] = {{4, 4, 15}, {64, 2, 2}, {68, 2, 2}, {72, 4, 3}, {84, 4, 29}, {200, 2, 4}, {208, 4, 32}};

// What the host form of an N64-form record must be, from the record layout.
std::vector<uint8_t> HostForm(const std::vector<uint8_t>& n64) {
    std::vector<uint8_t> out = n64;
    const size_t length = n64.size();
    // A record too short for the whole header is expected back unchanged, not converted in part.
    if (length < 336) return out;
    for (const Run& r : kHeader)
        for (size_t i = 0; i < r.count; ++i) std::reverse(&out[r.at + i * r.width], &out[r.at + (i + 1) * r.width]);
    // A frame is converted only when its 8 bytes fit whole. The frames stop at 5736, which is 336
    // + 675 * 8, however long the record is.
    for (size_t at = 336; at + 8 <= std::min<size_t>(length, 5736); at += 8) {
        PutHost(out, at, HostWord(FirstFromN64(GetBe32(&n64[at]))));
        PutHost(out, at + 4, HostWord(SecondFromN64(GetBe32(&n64[at + 4]))));
    }
    // Whole words behind the last frame are reversed, 16 of them at length 5,800; one to three
    // loose bytes at the end stay.
    for (size_t at = 5736; at + 4 <= length; at += 4) std::reverse(&out[at], &out[at + 4]);
    return out;
}

// The same seed gives the same bytes, so a failure can be repeated from the seed or length it
// prints.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b) x = uint8_t(rng());
    return b;
}

TEST(Ghost, FrameWordsMoveEachFieldToItsHostPlace) {
    struct Case {
        size_t at;  // 336 first word, 340 second word
        uint32_t n64, host;
    } cases[] = {
        {336, 0x80000000, 0x00000200}, {336, 0x00000001, 0x40000000}, {336, 0x12345678, 0x19ED1448},
        {340, 0x12345678, 0x732A6902}, {340, 0x00010000, 0x00008000}, {340, 0x00000001, 0x80000000},
    };
    // Worked through for 0x12345678 at 336: the fields from the top are 0x48, 0x345, 0x19E and 0,
    // and placed from the bottom they give 0x48 | 0xD1400 | 0x19E00000 = 0x19ED1448. Saving the
    // converted record must then restore the first word.
    for (const Case& c : cases) {
        std::vector<uint8_t> record(344, 0);
        PutBe32(&record[c.at], c.n64);
        zp2_convert_ghost(record.data(), uint32_t(record.size()));
        EXPECT_EQ(HostAt(record, c.at), c.host) << std::hex << c.n64;
        zp2_save_ghost(record.data(), uint32_t(record.size()), 1);
        EXPECT_EQ(GetBe32(&record[c.at]), c.n64) << std::hex << c.n64;
    }
}

// Starts from host words, so saving is checked without a conversion before it. The first word must
// come out as 0xFFC01AAA and the second as 0xF8611F8E.
TEST(Ghost, SavingPacksHostFieldsFromTheTopBit) {
    const First a{{0x3FF, 0x001, 0x2AA, 2}};
    const Second b{{31, 1, 16, 1, 3, 30, 7, 0}};
    std::vector<uint8_t> record(344, 0);
    PutHost(record, 336, HostWord(a));
    PutHost(record, 340, HostWord(b));
    zp2_save_ghost(record.data(), 344, 1);
    EXPECT_EQ(GetBe32(&record[336]), N64Word(a));
    EXPECT_EQ(GetBe32(&record[340]), N64Word(b));
}

TEST(Ghost, EachLengthConvertsTheHeaderFramesAndTailItHolds) {
    // 335 nothing; 340 the header only; 348 and 351 one frame and loose bytes;
    // 5,736 all 675 frames; 5,739 no tail word; 5,800 the saved form's tail.
    for (size_t length : {335, 336, 340, 344, 348, 351, 5736, 5739, 5740, 5800}) {
        const std::vector<uint8_t> n64 = RandomBytes(length, uint32_t(length));
        const std::vector<uint8_t> expected = HostForm(n64);
        std::vector<uint8_t> record = n64;
        zp2_convert_ghost(record.data(), uint32_t(length));
        EXPECT_EQ(record, expected) << length;
        std::vector<uint8_t> again = n64;
        // Direction 0 must do the same as zp2_convert_ghost, so both are held against one expected
        // record.
        zp2_save_ghost(again.data(), uint32_t(length), 0);
        EXPECT_EQ(again, expected) << length;
        zp2_save_ghost(again.data(), uint32_t(length), 1);  // and back, at every length
        EXPECT_EQ(again, n64) << length;
    }
}

// The same random bytes serve first as an N64 record (convert, then save) and then as a host
// record (save, then convert). Each bit has one place in either form, so neither order may lose
// any.
TEST(Ghost, BothRoundTripsGiveBackEveryByte) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const std::vector<uint8_t> start = RandomBytes(5800, seed);
        std::vector<uint8_t> b = start;
        zp2_convert_ghost(b.data(), 5800);
        zp2_save_ghost(b.data(), 5800, 1);
        EXPECT_EQ(b, start) << seed;
        zp2_save_ghost(b.data(), 5800, -1);  // any non-zero direction saves
        zp2_save_ghost(b.data(), 5800, 0);
        EXPECT_EQ(b, start) << seed;
    }
}

}  // namespace
