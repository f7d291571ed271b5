// The shape guesser's tests in their order, and the image banks it finds.
// Each number is used once in this binary: the unconverted report is once
// per number for the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/assets/converters.h"
#include "tests/port/assets/asset_run.h"
#include "tests/support/asset_files.h"
#include "tests/support/display_lists.h"

namespace {

using assettest::Filler;
using assettest::Convert;
using Bytes = std::vector<uint8_t>;
using zp2test::DisplayList;
using zp2test::FieldFile;

Bytes Guess(uint32_t number, const Bytes& file, std::string& log) {
    return Convert(file, log, [number](uint8_t* p, uint32_t n) { ConvertUnknown("asset", number, p, n); });
}

// Display-list commands as two converted words each.
void Commands(FieldFile& f, const Bytes& list) {
    for (size_t i = 0; i < list.size(); i += 4) f.U32(zp2test::GetBe32(&list[i]));
}

// A model: one offset, the zero word, then a list whose second command is
// a G_MOVEWORD.
FieldFile Model() {
    FieldFile f;
    f.U32(8).U32(0);
    Commands(f, DisplayList().PipeSync().Segment(6, 0).End());
    return f;
}

// A list with a leading offset list (its second command is no G_MOVEWORD).
FieldFile ListsWithOffsets() {
    FieldFile f;
    f.U32(0x10).Be32(0).Be32(0).Be32(0);
    Commands(f, DisplayList().PipeSync().Tri1(0, 1, 2).End());
    return f;
}

FieldFile ListsAlone() {
    FieldFile f;
    Commands(f, DisplayList().PipeSync().Tri1(0, 1, 2).End());
    return f;
}

FieldFile AddressWords() {
    FieldFile f;
    for (uint32_t i = 0; i < 16; ++i) f.U32(0x80100000 + 0x40 * i);
    return f;
}

// Two 24-byte entries whose words at +16 are rising offsets of image
// headers; the entries' depth fields (0) keep it from being an image bank.
FieldFile ImageTable() {
    FieldFile f;
    f.U32(0xAABBCCDD).U32(1).U32(0).U32(3).U32(48).U32(5);
    f.U32(6).U32(7).U32(0).U32(9).U32(56).U32(11);
    f.U16(32).U16(16).U32(0x10203040).U16(1024).U16(1).U32(0x50607080);
    return f;
}

FieldFile Sprites() { return zp2test::ImageBank({{16, {{2, 2}}}, {8, {{3, 1}, {1, 1}}}}); }

// Floats after the BMC bytes (which read as a float too): 32-bit data.
FieldFile FloatsAfterBmc(uint32_t length, uint32_t first = 0x424D4380) {
    FieldFile f;
    f.U32(first);
    while (f.Pos() + 4 <= length) f.U32(0x3F800000 + f.Pos());
    return f.Size(length);
}
FieldFile NotQuiteBmc() { return FloatsAfterBmc(24, 0x424D4300); }

// A path set whose first header word reads as the BMC letters passes both
// tests: the earlier one takes it.
FieldFile PathSetLikeBmc() {
    FieldFile f = zp2test::PathSet({{3, {1, 2}, {4}, {}}});
    f.At(0).Bytes({0x42, 0x4D, 0x43, 0x80});
    return f;
}

TEST(ShapeGuesser, EachFileLandsInItsBranch) {
    const FieldFile bmc = zp2test::Bmc("WALK", 4, 4, {{zp2test::BmcKey::kRaw, 4}, {zp2test::BmcKey::kEnd, 0}});
    const FieldFile paths = zp2test::PathSet({{5, {1}, {2}, {3}}});
    // An image bank with two entries also passes the image-table test.
    ASSERT_EQ(zp2test::GetBe32(&Sprites().Rom()[40]), zp2test::GetBe32(&Sprites().Rom()[16]) + 8 + 8);
    Bytes bmcAsBmc = PathSetLikeBmc().Rom();
    {
        std::string ignored;
        bmcAsBmc = Convert(bmcAsBmc, ignored, ConvertBmc);
    }
    struct Case {
        const char* name;
        uint32_t number;
        Bytes file;
        Bytes want;
        const char* log;  // null: not looked at
    };
    const Case cases[] = {
        {"a BMC animation", 0x101, bmc.Rom(), bmc.Host(), "[zp2] animation WALK: 4 frames, 2 keys (1 raw)\n"},
        {"a path set", 0x102, paths.Rom(), paths.Host(), "[zp2] path set: 1 paths, object types 5\n"},
        {"a model", 0x103, Model().Rom(), Model().Host(), "[zp2] asset 103: model, 1 offsets, 1 display lists converted\n"},
        {"an image bank", 0x104, Sprites().Rom(), Sprites().Host(), "[zp2] asset 104: sprite sheet, 2 entries\n"},
        {"an image table", 0x105, ImageTable().Rom(), ImageTable().Host(), ""},
        {"display lists with an offset list", 0x106, ListsWithOffsets().Rom(), ListsWithOffsets().Host(),
         "[zp2] asset 106: 1 display lists converted (model: offset list too)\n"},
        {"display lists alone", 0x107, ListsAlone().Rom(), ListsAlone().Host(), "[zp2] asset 107: 1 display lists converted\n"},
        {"32-bit words", 0x108, AddressWords().Rom(), AddressWords().Host(),
         "[zp2] asset 108: auto-typed as 32-bit data (64 bytes)\n"},
        {"nothing", 0x109, Filler(64), Filler(64), "[zp2] asset 109 loaded (64 bytes, not converted)\n"},
        {"a path set that reads as BMC goes to the earlier test", 0x10A, PathSetLikeBmc().Rom(), bmcAsBmc, nullptr},
        {"23 bytes that start as BMC go on to the later tests", 0x10B, FloatsAfterBmc(23).Rom(), FloatsAfterBmc(23).Host(),
         "[zp2] asset 10B: auto-typed as 32-bit data (23 bytes)\n"},
        {"a BMC animation of 24 bytes", 0x10D, zp2test::Bmc("TINY", 3, 3, {}).Rom(), zp2test::Bmc("TINY", 3, 3, {}).Host(),
         "[zp2] animation TINY: 3 frames, 0 keys (0 raw)\n"},
        {"the letters BMC without 0x80", 0x10C, NotQuiteBmc().Rom(), NotQuiteBmc().Host(),
         "[zp2] asset 10C: auto-typed as 32-bit data (24 bytes)\n"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(Guess(c.number, c.file, log), c.want) << c.name;
        if (c.log) {
            EXPECT_EQ(log, c.log) << c.name;
        }
    }
}

TEST(ShapeGuesser, AFileThatFitsNothingIsReportedOncePerNumber) {
    std::string log;
    EXPECT_EQ(Guess(0x120, Filler(40), log), Filler(40));
    EXPECT_EQ(log, "[zp2] asset 120 loaded (40 bytes, not converted)\n");
    EXPECT_EQ(Guess(0x120, Filler(44), log), Filler(44));
    EXPECT_EQ(log, "");
    Convert(Filler(48), log, [](uint8_t* p, uint32_t n) { ConvertUnknown("pack resource", 0x120, p, n); });
    EXPECT_EQ(log, "");
    Convert(Filler(48), log, [](uint8_t* p, uint32_t n) { ConvertUnknown("pack resource", 0x121, p, n); });
    EXPECT_EQ(log, "[zp2] pack resource 121 loaded (48 bytes, not converted)\n");
}

TEST(ShapeGuesser, AModelNeedsEveryOffsetToNameAListWithAMoveWord) {
    struct Case {
        const char* name;
        uint32_t at;  // offset of the word changed
        uint32_t value;
    };
    // Each change makes the model test fail; the file then goes on to the
    // display-list branch (or further), never the model line.
    const Case cases[] = {
        {"top byte 1", 0, 0x01000008},
        {"an offset not a multiple of 8", 0, 0x0000000C},
        {"an odd offset", 0, 0x00000009},
        {"an offset into the offset list", 0, 0x05000000},
        {"an offset past L - 16", 0, 0x00000018},
        {"no G_MOVEWORD at offset + 8", 16, 0xE7000000},
    };
    uint32_t number = 0x130;
    for (const Case& c : cases) {
        Bytes file = Model().Rom();
        zp2test::PutBe32(&file[c.at], c.value);
        std::string log;
        Guess(number++, file, log);
        EXPECT_EQ(log.find(": model,"), std::string::npos) << c.name << ": " << log;
    }
    // Two offsets, one of them naming a place inside the offset list.
    for (bool firstInside : {true, false}) {
        FieldFile two;
        two.U32(firstInside ? 8 : 16).U32(firstInside ? 16 : 8).U32(0).U32(0);
        Commands(two, DisplayList().Segment(6, 0).Segment(7, 0).End());
        std::string twoLog;
        Guess(number++, two.Rom(), twoLog);
        EXPECT_EQ(twoLog.find(": model,"), std::string::npos) << firstInside << ": " << twoLog;
    }
    // Segment 5 (top byte 5) is an offset too.
    Bytes five = Model().Rom();
    five[0] = 5;
    FieldFile want = Model();
    std::string log;
    Bytes got = Guess(number++, five, log);
    EXPECT_EQ(log, "[zp2] asset 138: model, 1 offsets, 1 display lists converted\n");
    EXPECT_EQ(zp2test::GetBe32(got.data()), 0x08000005u);
}

TEST(ImageBank, TilesTakeTheirBytesByDepth) {
    struct Case {
        uint16_t depth;
        uint32_t pixels;
    };
    for (const Case& c : {Case{4, 9}, Case{8, 15}, Case{16, 30}}) {
        const FieldFile bank = zp2test::ImageBank({{c.depth, {{5, 3}, {5, 3}, {2, 1}}}});
        // The second tile's header follows the first tile's pixels.
        ASSERT_EQ(zp2test::GetBe16(&bank.Rom()[24 + 8 + c.pixels]), 5u) << c.depth;
        EXPECT_EQ(zp2test::TilePixels(c.depth, 5, 3), c.pixels);
        Bytes got = bank.Rom();
        ConvertSpriteSheet(got.data(), 1);
        EXPECT_EQ(got, bank.Host()) << c.depth;
    }
    // 4-bit tiles of odd size put the next header at an odd offset.
    const FieldFile odd = zp2test::ImageBank({{4, {{5, 3}, {3, 3}, {1, 1}}}});
    ASSERT_EQ((24 + 8 + 9) % 2, 1);
    std::string log;
    EXPECT_EQ(Guess(0x140, odd.Rom(), log), odd.Host());
    EXPECT_EQ(log, "[zp2] asset 140: sprite sheet, 1 entries\n");
}

TEST(ImageBank, AnEntryOutsideItsLimitsFailsTheTest) {
    // 513 tiles of one 16-bit pixel, so that only the count decides.
    std::vector<std::pair<uint16_t, uint16_t>> tiles(513, {1, 1});
    const Bytes many = zp2test::ImageBank({{16, tiles}}).Rom();
    const Bytes four = zp2test::ImageBank({{4, {{5, 3}}}}).Rom();
    const Bytes sixteen = zp2test::ImageBank({{16, {{5, 3}}}}).Rom();  // no palette after the tile
    auto withCount = [&](uint16_t count) {
        Bytes b = many;
        zp2test::PutBe16(&b[8], count);
        return b;
    };
    auto withDepth = [&](uint16_t depth) {
        Bytes b = four;
        zp2test::PutBe16(&b[10], depth);
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        bool bank;
    };
    const Case cases[] = {
        {"512 tiles", withCount(512), true},
        {"513 tiles", withCount(513), false},
        {"no tile", withCount(0), false},
        {"depth 4", withDepth(4), true},
        {"depth 12", withDepth(12), false},
        {"the last tile ends at L", sixteen, true},
        {"the last tile past L", Bytes(sixteen.begin(), sixteen.end() - 1), false},
    };
    uint32_t number = 0x150;
    for (const Case& c : cases) {
        std::string log;
        Guess(number++, c.file, log);
        EXPECT_EQ(log.find("sprite sheet") != std::string::npos, c.bank) << c.name << ": " << log;
    }
}

TEST(ImageBank, TilesSharedByEntriesAreTurnedOnce) {
    const FieldFile bank = zp2test::SharedTileBank();
    ASSERT_EQ(bank.Rom().size(), 84u);
    std::string log;
    EXPECT_EQ(Guess(0x158, bank.Rom(), log), bank.Host());
    EXPECT_EQ(log, "[zp2] asset 158: sprite sheet, 2 entries\n");
}

TEST(ImageBank, ChainsThatOverlapOnlyInPartAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
        bool bank;
    };
    // The second tile of the shared pair starts at 64 and ends at 84. The
    // first tile's pixels at 56 read as a 1x1 header, ending at 66.
    Bytes inside = zp2test::SharedTileBank(56, 16, 1).Rom();
    zp2test::PutBe16(&inside[56], 1);
    zp2test::PutBe16(&inside[58], 1);
    const Case cases[] = {
        {"the second chain is the first's tail", zp2test::SharedTileBank(64, 16, 1).Rom(), true},
        {"a chain starting inside a tile's pixels", inside, false},
        {"a shared tile read at another depth", zp2test::SharedTileBank(48, 8, 1).Rom(), false},
    };
    uint32_t number = 0x159;
    for (const Case& c : cases) {
        std::string log;
        Guess(number++, c.file, log);
        EXPECT_EQ(log.find("sprite sheet") != std::string::npos, c.bank) << c.name << ": " << log;
    }
    // Where it is taken, every header is turned once.
    std::string log;
    const FieldFile tail = zp2test::SharedTileBank(64, 16, 1);
    EXPECT_EQ(Guess(number++, tail.Rom(), log), tail.Host());
}

// Each case spoils one condition of a file that passes its test, and the
// file must then not be taken for that shape (the control row passes).
struct NearMiss {
    const char* name;
    Bytes file;
    bool fits;
};

void ExpectNearMisses(const std::vector<NearMiss>& cases, const std::string& line, uint32_t firstNumber) {
    uint32_t number = firstNumber;
    for (const NearMiss& c : cases) {
        std::string log;
        Guess(number++, c.file, log);
        EXPECT_EQ(log.find(line) != std::string::npos, c.fits) << c.name << ": " << log;
    }
}

Bytes With32(Bytes b, uint32_t at, uint32_t v) {
    zp2test::PutBe32(&b[at], v);
    return b;
}
Bytes With16(Bytes b, uint32_t at, uint16_t v) {
    zp2test::PutBe16(&b[at], v);
    return b;
}

TEST(ShapeGuesser, APathSetNeedsItsCountAndBlocksInPlace) {
    // One record (m = 2) with blocks at 36, 38 and 42, in 44 bytes.
    const Bytes one = zp2test::PathSet({{5, {1}, {2}, {3}}}).Rom();
    std::vector<zp2test::PathShape> many(64, {1, {1}, {2}, {}});
    const Bytes sixtyFour = zp2test::PathSet(many).Rom();
    many.push_back({1, {1}, {2}, {}});
    const Bytes sixtyFive = zp2test::PathSet(many).Rom();
    ExpectNearMisses({{"the control", one, true},
                      {"64 paths", sixtyFour, true},
                      {"65 paths", sixtyFive, false},
                      {"no path", With32(one, 8, 0), false},
                      {"records past the end", With32(one, 8, 2), false},
                      {"a second block at the records' end", With32(one, 28, 36), true},
                      {"a first block inside the records", With32(one, 20, 35), false},
                      {"a first block after the 32-bit one", With32(one, 20, 39), false},
                      {"a first block at the 32-bit one", With32(one, 20, 38), true},
                      {"a 32-bit block at the end", With32(one, 24, 44), false},
                      {"a 32-bit block at the last byte", With32(one, 24, 43), true},
                      {"a second block inside the records", With32(one, 28, 35), false},
                      {"a second block at the end", With32(one, 28, 44), false},
                      {"a second block ignored when m is 1", With16(With32(one, 28, 0), 18, 1), true}},
                     "path set:", 0x200);
    // Records past the end leave the file to the later tests, header and all.
    std::string log;
    EXPECT_EQ(Guess(0x2FF, With32(one, 8, 2), log), With32(one, 8, 2));
}

TEST(ShapeGuesser, AModelOffsetMayNameTheLast16Bytes) {
    // The list at L - 16 has no end command: the model has no list to convert.
    FieldFile f;
    f.U32(16).U32(0).At(16);
    Commands(f, DisplayList().PipeSync().Segment(6, 0));
    ASSERT_EQ(f.Rom().size(), 32u);
    std::string log;
    Bytes got = Guess(0x210, f.Rom(), log);
    EXPECT_EQ(log, "[zp2] asset 210: model, 1 offsets, 0 display lists converted\n");
    EXPECT_EQ(zp2test::GetBe32(got.data()), 0x10000000u);
}

TEST(ShapeGuesser, AnImageBankNeedsItsTilesAndPaletteInTheFile) {
    const Bytes bank = zp2test::ImageBank({{8, {{5, 3}}}}).Rom();  // tiles at 24, palette at 47
    const Bytes wide = zp2test::ImageBank({{16, {{1024, 1}}}}).Rom();
    const Bytes tall = zp2test::ImageBank({{16, {{1, 1024}}}}).Rom();
    ExpectNearMisses({{"the control", bank, true},
                      {"a palette inside the table", With32(bank, 12, 23), false},
                      {"a palette at the table's end", With32(bank, 12, 24), true},
                      {"a palette whose 8 bytes pass the end", With32(bank, 12, uint32_t(bank.size() - 7)), false},
                      {"a palette with 8 bytes to the end", With32(bank, 12, uint32_t(bank.size() - 8)), true},
                      {"no table", With32(bank, 16, 0), false},
                      {"a second entry's tiles inside the table", With32(Sprites().Rom(), 40, 47), false},
                      {"a width of 0", With16(bank, 24, 0), false},
                      {"a height of 0", With16(bank, 26, 0), false},
                      {"a width of 1024", wide, true},
                      {"a width of 1025", With16(wide, 24, 1025), false},
                      {"a height of 1024", tall, true},
                      {"a height of 1025", With16(tall, 26, 1025), false}},
                     "sprite sheet", 0x220);
}

TEST(ShapeGuesser, AnImageTableNeedsRisingOffsetsOfImageHeaders) {
    const Bytes table = ImageTable().Rom();  // offsets 48 and 56 at 16 and 40
    auto converted = [](const Bytes& file, uint32_t number) {
        std::string log;
        return Guess(number, file, log) != file;
    };
    struct Case {
        const char* name;
        Bytes file;
        bool converted;
    };
    const Case cases[] = {
        {"the control", table, true},
        {"equal offsets", With32(table, 40, 48), false},
        {"an offset inside the table", With32(table, 40, 47), false},
        {"a header past the end", With32(table, 40, 57), false},
        {"a width of 0", With16(table, 48, 0), false},
        {"a height of 1025", With16(table, 58, 1025), false},
        {"a table of one entry", With32(table, 16, 24), false},
    };
    uint32_t number = 0x230;
    for (const Case& c : cases) EXPECT_EQ(converted(c.file, number++), c.converted) << c.name;
}

TEST(ShapeGuesser, AnOffsetListBeforeListsNeedsPlausibleOffsetsAndAZeroWord) {
    const Bytes lists = ListsWithOffsets().Rom();  // 0x10, a zero word, padding, the list at 16
    FieldFile two;
    two.U32(0x10).U32(0x14).Be32(0).Be32(0);
    Commands(two, DisplayList().PipeSync().Tri1(0, 1, 2).End());
    ExpectNearMisses({{"the control", lists, true},
                      {"two offsets", two.Rom(), true},
                      {"top byte 15", With32(lists, 0, 0x0F000010), true},
                      {"top byte 16", With32(lists, 0, 0x10000010), false},
                      {"an offset at its own word's end", With32(lists, 0, 4), true},
                      {"an offset inside its own word", With32(lists, 0, 3), false},
                      {"an offset at the end", With32(lists, 0, 40), false},
                      {"no zero word after it", With32(lists, 4, 0xFFFFFFFF), false}},
                     "(model: offset list too)", 0x240);
}

TEST(ShapeGuesser, TheBlockTestSeesTheWholeFileWhereTheEndCanStillDecide) {
    // 2,048 words: addresses, with the first ones other data. A twentieth of
    // the words may be other data: 102 pass, 103 do not; the first 1,024 words
    // alone would turn both down.
    struct Case {
        uint32_t other;
        bool typed;
    };
    uint32_t number = 0x250;
    for (const Case& c : {Case{102, true}, Case{103, false}}) {
        Bytes file(4 * 2048);
        for (uint32_t i = 0; i < 2048; ++i) zp2test::PutBe32(&file[4 * i], i < c.other ? 0x11223344 : 0x80100000 + 4 * i);
        std::string log;
        const Bytes got = Guess(number++, file, log);
        EXPECT_EQ(log.find("auto-typed") != std::string::npos, c.typed) << c.other << ": " << log;
        EXPECT_EQ(got != file, c.typed) << c.other;
    }
}

}  // namespace
