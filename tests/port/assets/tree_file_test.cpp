// The tree file's converter on a hand-laid file: two ranges, three size
// variants and their glyph entries, built once as the ROM holds it and once
// as the host must see it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "port/assets/converters.h"

namespace {

class TreeFile {
public:
    explicit TreeFile(bool host) : host_(host) {}
    TreeFile& U16(uint16_t v) { return Put(v, 2); }
    TreeFile& U32(uint32_t v) { return Put(v, 4); }
    TreeFile& Bytes(std::initializer_list<uint8_t> b) {
        bytes_.insert(bytes_.end(), b);
        return *this;
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    TreeFile& Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> 8 * (host_ ? i : n - 1 - i)));
        return *this;
    }
    bool host_;
    std::vector<uint8_t> bytes_;
};

// Header at 0, range table at 8, variant tables at 32 (range 0) and 48
// (range 1), glyph tables of v1 at 56, v2 at 64 and v0 (last) at 88; 104 bytes.
std::vector<uint8_t> Fixture(bool host) {
    TreeFile t(host);
    t.U16(2).U16(0xBEEF).U32(8);
    t.U16(0x0020).U16(0x005F).U16(2).U16(0x7777).U32(32);
    t.U16(0x3000).U16(0x0003).U16(1).U16(0x8888).U32(48);
    t.Bytes({0x11, 0x08}).U16(2).U32(88);   // v0
    t.Bytes({0x12, 0x10}).U16(1).U32(56);   // v1
    t.Bytes({0x13, 0x0C}).U16(3).U32(64);   // v2
    t.Bytes({0xA1, 0xA2, 0xA3, 0xA4}).U32(0x00010203);                   // v1's glyph
    t.Bytes({0xB1, 0xB2, 0xB3, 0xB4}).U32(0x00000100);                   // v2's glyphs
    t.Bytes({0xC1, 0xC2, 0xC3, 0xC4}).U32(0x00000180);
    t.Bytes({0xD1, 0xD2, 0xD3, 0xD4}).U32(0x00000200);
    t.Bytes({0xE1, 0xE2, 0xE3, 0xE4}).U32(0x11223344);                   // v0's glyphs
    t.Bytes({0xF1, 0xF2, 0xF3, 0xF4}).U32(0x55667788);
    return t.bytes();
}

TEST(TreeFile, EveryFieldBecomesHostOrderAndTheByteFieldsStay) {
    std::vector<uint8_t> file = Fixture(false);
    ASSERT_EQ(file.size(), 104u);
    ConvertTree80063CD8(file.data(), uint32_t(file.size()));
    EXPECT_EQ(file, Fixture(true));
}

TEST(TreeFile, ATablePastTheEndEndsItsLevelOfTheWalk) {
    // Cut inside v0's glyph table: its second entry is not in the file, the
    // rest of the walk (v1, range 1) goes on.
    std::vector<uint8_t> file = Fixture(false);
    file.resize(100);
    ConvertTree80063CD8(file.data(), 100);
    std::vector<uint8_t> expected = Fixture(true);
    expected.resize(100);
    std::memcpy(&expected[96], &Fixture(false)[96], 4);
    EXPECT_EQ(file, expected);
}

TEST(TreeFile, RecordsThatDoNotFitAreLeftAsTheyAre) {
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        // Two ranges declared, the second passes the end.
        {"range table", TreeFile(false).U16(2).U16(1).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0).U16(0x0102).U16(0x0304).bytes(),
         TreeFile(true).U16(2).U16(1).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0).bytes()},
        // A range table offset near 4 GiB: 32-bit sums would wrap into the file.
        {"offset near 4 GiB", TreeFile(false).U16(2).U16(0).U32(0xFFFFFFF8).U32(0x01020304).U32(0x05060708).bytes(),
         TreeFile(true).U16(2).U16(0).U32(0xFFFFFFF8).bytes()},
        {"header only", TreeFile(false).U16(1).U16(2).U32(8).bytes(), TreeFile(true).U16(1).U16(2).U32(8).bytes()},
        {"no ranges", TreeFile(false).U16(0).U16(0).U32(8).U32(0x01020304).bytes(),
         TreeFile(true).U16(0).U16(0).U32(8).bytes()},
        {"short header", TreeFile(false).U16(1).U16(2).U16(3).Bytes({4}).bytes(),
         TreeFile(false).U16(1).U16(2).U16(3).Bytes({4}).bytes()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = c.in, expected = c.out;
        expected.insert(expected.end(), c.in.begin() + long(expected.size()), c.in.end());
        ConvertTree80063CD8(file.data(), uint32_t(file.size()));
        EXPECT_EQ(file, expected) << c.what;
    }
}

// A row cut by the end of the file: the buffer ends exactly there, so under
// the sanitizers a read or swap of any byte past it stops the test; the cut
// row's present bytes stay as the ROM had them.
TEST(TreeFile, ARowCutByTheEndIsNeitherReadPastNorTurned) {
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;  // out: the converted part; the rest stays
    };
    const Case cases[] = {
        // Rows that end exactly at the end are turned whole.
        {"last range row, all 12 bytes, its variant table far past the end",
         TreeFile(false).U16(2).U16(0).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0)
             .U16(0x0102).U16(0x0304).U16(1).U16(0x0708).U32(0x090A0B0C).bytes(),
         TreeFile(true).U16(2).U16(0).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0)
             .U16(0x0102).U16(0x0304).U16(1).U16(0x0708).U32(0x090A0B0C).bytes()},
        {"last size variant, all 8 bytes, its glyph table far past the end",
         TreeFile(false).U16(1).U16(0).U32(8).U16(1).U16(1).U16(1).U16(0).U32(20)
             .Bytes({1, 8}).U16(0x0102).U32(0x03040506).bytes(),
         TreeFile(true).U16(1).U16(0).U32(8).U16(1).U16(1).U16(1).U16(0).U32(20)
             .Bytes({1, 8}).U16(0x0102).U32(0x03040506).bytes()},
        {"last range row, 8 of its 12 bytes",
         TreeFile(false).U16(2).U16(0).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0)
             .U16(0x0102).U16(0x0304).U16(0x0506).U16(0x0708).bytes(),
         TreeFile(true).U16(2).U16(0).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0).bytes()},
        {"last range row, 11 of its 12 bytes",
         TreeFile(false).U16(2).U16(0).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0)
             .U16(0x0102).U16(0x0304).U16(0x0506).U16(0x0708).Bytes({9, 10, 11}).bytes(),
         TreeFile(true).U16(2).U16(0).U32(8).U16(1).U16(2).U16(0).U16(3).U32(0).bytes()},
        {"last size variant, 6 of its 8 bytes",
         TreeFile(false).U16(1).U16(0).U32(8).U16(1).U16(1).U16(2).U16(0).U32(20)
             .Bytes({1, 8}).U16(0).U32(0).Bytes({2, 9}).U16(0x0001).U16(0x0203).bytes(),
         TreeFile(true).U16(1).U16(0).U32(8).U16(1).U16(1).U16(2).U16(0).U32(20).Bytes({1, 8}).U16(0).U32(0).bytes()},
        {"last size variant, 7 of its 8 bytes",
         TreeFile(false).U16(1).U16(0).U32(8).U16(1).U16(1).U16(2).U16(0).U32(20)
             .Bytes({1, 8}).U16(0).U32(0).Bytes({2, 9}).U16(0x0001).U16(0x0203).Bytes({4}).bytes(),
         TreeFile(true).U16(1).U16(0).U32(8).U16(1).U16(1).U16(2).U16(0).U32(20).Bytes({1, 8}).U16(0).U32(0).bytes()},
        {"last glyph entry, 7 of its 8 bytes",
         TreeFile(false).U16(1).U16(0).U32(8).U16(1).U16(1).U16(1).U16(0).U32(20)
             .Bytes({1, 8}).U16(2).U32(28).Bytes({0xA1, 0xA2, 0xA3, 0xA4}).U32(0x01020304)
             .Bytes({0xB1, 0xB2, 0xB3, 0xB4, 5, 6, 7}).bytes(),
         TreeFile(true).U16(1).U16(0).U32(8).U16(1).U16(1).U16(1).U16(0).U32(20)
             .Bytes({1, 8}).U16(2).U32(28).Bytes({0xA1, 0xA2, 0xA3, 0xA4}).U32(0x01020304).bytes()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> expected = c.out;
        expected.insert(expected.end(), c.in.begin() + long(expected.size()), c.in.end());
        std::unique_ptr<uint8_t[]> file(new uint8_t[c.in.size()]);
        std::memcpy(file.get(), c.in.data(), c.in.size());
        ConvertTree80063CD8(file.get(), uint32_t(c.in.size()));
        EXPECT_EQ(std::vector<uint8_t>(file.get(), file.get() + c.in.size()), expected) << c.what;
    }
}

}  // namespace
