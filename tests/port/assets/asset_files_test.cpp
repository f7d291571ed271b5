// Archive assets by number and the shape guesser, on buffers of exactly the
// file's length (ASan sees every read past the end), with the ROM-data
// layer's answers for a process without game memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/converters.h"
#include "port/log/log.h"
#include "tests/port/assets/asset_run.h"
#include "tests/support/asset_files.h"
#include "tests/support/display_lists.h"

namespace {

using assettest::Filler;
using assettest::Convert;
using Bytes = std::vector<uint8_t>;
using zp2test::FieldFile;

// What the ghost converter makes of the same bytes.
Bytes AsGhost(Bytes b) {
    // The copy taken by value is converted, so the caller's bytes stay as input. The cases built
    // on this check which converter is chosen, not what a ghost's fields look like.
    ConvertGhost(b.data(), uint32_t(b.size()));
    return b;
}

TEST(AssetsByNumber, EachNumberGoesToItsConverter) {
    const Bytes paths = zp2test::PathSet({{7, {1, 2}, {3}, {}}}).Rom();
    const FieldFile text = zp2test::TextBank({u"AB", u"CD"});
    Bytes badText = text.Rom();
    // This is the low byte of the big-endian first word, which drops from 8 to 3, less than one
    // 4-byte table entry.
    badText[3] = 3;
    // Number and length must both match for a ghost: 5,800 bytes under 172 to 207. The cases try
    // both ends of that range, the numbers just outside it, and a shorter file under a number
    // inside it.
    const Bytes ghost = Filler(5800), ghostLike = Filler(5736);
    struct Case {
        const char* name;
        uint32_t number;
        Bytes file;
        Bytes want;
        std::string log;
    };
    const Case cases[] = {
        {"asset 4 is a path set", 4, paths, zp2test::PathSet({{7, {1, 2}, {3}, {}}}).Host(),
         "[zp2] path set: 1 paths, object types 7\n"},
        {"asset 4 is a path set the guesser would not take", 4, zp2test::PathSet({}).Rom(), zp2test::PathSet({}).Host(),
         "[zp2] path set: 0 paths, object types\n"},
        {"asset 78 is the text bank", 78, text.Rom(), text.Host(), "[zp2] asset 78: text, 2 strings\n"},
        {"a text bank whose first word is 3", 78, badText, badText,
         "[zp2] asset 78: unexpected text layout (20 bytes, first word 00000003)\n"},
        {"5,800 bytes numbered 172 are a ghost", 172, ghost, AsGhost(ghost), ""},
        {"5,800 bytes numbered 180 are a ghost", 180, ghost, AsGhost(ghost), ""},
        {"5,800 bytes numbered 207 are a ghost", 207, ghost, AsGhost(ghost), ""},
        {"5,800 bytes numbered 171 go to the guesser", 171, ghost, ghost,
         "[zp2] asset AB loaded (5800 bytes, not converted)\n"},
        {"5,800 bytes numbered 208 go to the guesser", 208, ghost, ghost,
         "[zp2] asset D0 loaded (5800 bytes, not converted)\n"},
        {"5,800 bytes numbered 100 go to the guesser", 100, ghost, ghost,
         "[zp2] asset 64 loaded (5800 bytes, not converted)\n"},
        {"5,736 bytes numbered 180 go to the guesser", 180, ghostLike, ghostLike,
         "[zp2] asset B4 loaded (5736 bytes, not converted)\n"},
    };
    // Two 4-byte offsets and two strings of three 16-bit units, each with its closing 0, make 8 +
    // 12 = 20 bytes. The refused bank's log line relies on this length.
    ASSERT_EQ(text.Rom().size(), 20u);
    ASSERT_EQ(zp2test::GetBe32(text.Rom().data()), 8u);
    for (const Case& c : cases) {
        std::string log;
        // A ghost leaves the log empty, while the guesser writes a line, so the log also tells
        // which way a file went.
        EXPECT_EQ(Convert(c.file, log, [&](uint8_t* p, uint32_t n) { zp2_convert_asset(c.number, p, n); }), c.want) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(TextBank, OnlyAPlausibleTableIsConverted) {
    struct Case {
        const char* name;
        Bytes file;
        std::string log;
    };
    // The first word is the table's length in bytes. It must cover at least one entry and must not
    // pass the end of the file: 17 is too much for 12 bytes. With fewer than 4 bytes there is no
    // word to read, and the log shows 0.
    const Case cases[] = {
        {"fewer than 4 bytes", {0, 0, 8}, "[zp2] asset 78: unexpected text layout (3 bytes, first word 00000000)\n"},
        {"a table of no string", zp2test::BeBytes().U32(0).U32(0),
         "[zp2] asset 78: unexpected text layout (8 bytes, first word 00000000)\n"},
        {"a table longer than the file", zp2test::BeBytes().U32(17).U32(0).U32(0),
         "[zp2] asset 78: unexpected text layout (12 bytes, first word 00000011)\n"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(Convert(c.file, log, [](uint8_t* p, uint32_t n) { zp2_convert_asset(78, p, n); }), c.file) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
    // A table that fills the file is a bank of empty strings.
    for (const FieldFile& tableOnly : {FieldFile().U32(8).U32(8), FieldFile().U32(4)}) {
        std::string only;
        EXPECT_EQ(Convert(tableOnly.Rom(), only, [](uint8_t* p, uint32_t n) { zp2_convert_asset(78, p, n); }),
                  tableOnly.Host());
        // The count comes from the table alone: 8 bytes give 2 strings and 4 bytes give 1, though
        // no text follows.
        EXPECT_EQ(only, "[zp2] asset 78: text, " + std::to_string(tableOnly.Rom().size() / 4) + " strings\n");
    }
    // A first word that is no multiple of 4: its whole words are the table.
    FieldFile odd;
    // 13 / 4 gives 3 whole words, so the text starts at 12, not at 13. Starting at 13 would pair
    // the wrong bytes of the two 16-bit units.
    odd.U32(13).U32(12).U32(14).U16('x').U16(0);
    std::string log;
    EXPECT_EQ(Convert(odd.Rom(), log, [](uint8_t* p, uint32_t n) { zp2_convert_asset(78, p, n); }), odd.Host());
    EXPECT_EQ(log, "[zp2] asset 78: text, 3 strings\n");
}

TEST(PathSet, RecordsAndTheirBlocksBecomeHostOrder) {
    // Each shape holds an object type, a block of 16-bit values, a block of 32-bit values and a
    // second 16-bit block that may be empty. Only the middle path fills the last one.
    const std::vector<zp2test::PathShape> shape = {
        {7, {1, 2, 3}, {0x80001000, 5}, {}},
        {9, {4}, {6}, {0x0A0B, 0x0C0D}},
        {12, {13}, {7, 8}, {}},
    };
    std::string log;
    EXPECT_EQ(Convert(zp2test::PathSet(shape).Rom(), log, ConvertPaths), zp2test::PathSet(shape).Host());
    EXPECT_EQ(log, "[zp2] path set: 3 paths, object types 7 9 12\n");
    // Past 64 KiB every byte of a record's offsets counts.
    const std::vector<zp2test::PathShape> large = {{1, std::vector<uint16_t>(33000, 0x0102), {3}, {}}, {2, {4}, {5}, {}}};
    // 33,000 values of 2 bytes take 66,000 bytes, so the second path's blocks lie beyond what 16
    // bits of an offset can reach.
    EXPECT_EQ(Convert(zp2test::PathSet(large).Rom(), log, ConvertPaths), zp2test::PathSet(large).Host());
    EXPECT_EQ(log, "[zp2] path set: 2 paths, object types 1 2\n");
}

TEST(PathSet, BlocksAreConvertedOnceAndOnlyInsideTheFile) {
    // Two records name one 16-bit block at 56; the second names a 32-bit
    // block at 60 and a second 16-bit block past the end.
    FieldFile f;
    // The third word is the number of records. The header's 16 bytes and two records of 20 put the
    // first block at 56.
    f.U32(0).U32(0).U32(2).U32(0);
    f.U16(1).U16(1).U32(56).U32(60).U32(0).Bytes({1, 2, 3, 4});
    // This record repeats the offsets 56 and 60 of the first. A block converted once for each
    // record would end up big-endian again. Offset 200 is past the 66 bytes and must be ignored.
    f.U16(2).U16(2).U32(56).U32(60).U32(200).Bytes({5, 6, 7, 8});
    // The 16-bit block ends at 60, where the next block starts. The 32-bit block has 6 bytes left,
    // room for one word, so the last two bytes stay as they are.
    f.U16(0x1122).U16(0x3344).U32(0x55667788).Be16(0x99AA);
    ASSERT_EQ(f.Rom().size(), 66u);
    std::string log;
    EXPECT_EQ(Convert(f.Rom(), log, ConvertPaths), f.Host());
    EXPECT_EQ(log, "[zp2] path set: 2 paths, object types 1 2\n");
}

TEST(PathSet, ACountNearTwoToThe32ConvertsOnlyTheHeader) {
    // 20 x 0x0CCCCCCD + 16 wraps to 20 in 32 bits.
    FieldFile f;
    // The true size is 4,294,967,316 bytes, but the wrapped 20 would fit this file of 36. The
    // header is still converted, while the record's words are expected unchanged and no line is
    // logged.
    f.U32(1).U32(2).U32(0x0CCCCCCD).U32(3).Be32(0x00070001).Be32(0x10).Be32(0x18).Be32(0).Be32(0);
    std::string log;
    EXPECT_EQ(Convert(f.Rom(), log, ConvertPaths), f.Host());
    EXPECT_EQ(log, "");
    // 15 bytes are one short of the header, so nothing is converted.
    const Bytes tiny = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(Convert(tiny, log, ConvertPaths), tiny);
    // A record that ends the file is converted; one cut by a byte is not read.
    FieldFile whole;
    // 16 + 20 = 36 = 0x24, so the record ends with the file. Both block offsets name that end and
    // leave no block to convert.
    whole.U32(1).U32(2).U32(1).U32(3).U16(7).U16(1).U32(0x24).U32(0x24).U32(0).Bytes({0, 0, 0, 0});
    EXPECT_EQ(Convert(whole.Rom(), log, ConvertPaths), whole.Host());
    EXPECT_EQ(log, "[zp2] path set: 1 paths, object types 7\n");
    FieldFile cut;
    // At 35 bytes the record is incomplete. Its fields are written big-endian on both sides,
    // because only the header may change.
    cut.U32(1).U32(2).U32(1).U32(3).Be32(0x00070001).Be32(0x24).Be32(0x24).Be32(0).Be16(0).Bytes({0});
    ASSERT_EQ(cut.Rom().size(), 35u);
    EXPECT_EQ(Convert(cut.Rom(), log, ConvertPaths), cut.Host());
    EXPECT_EQ(log, "");
}

}  // namespace
