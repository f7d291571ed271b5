// BMC animations and the rider animation table, on buffers of exactly the
// file's length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "port/assets/converters.h"
#include "tests/port/assets/asset_run.h"
#include "tests/support/asset_files.h"

namespace {

using assettest::Convert;
using Bytes = std::vector<uint8_t>;
using zp2test::Bmc;
using zp2test::BmcKey;
using zp2test::FieldFile;

// Checks how BMC animations, and the table that points at them, turn from big-endian ROM bytes
// into host order. Each test file is described once as a FieldFile: its Rom() bytes go through
// Convert and its Host() bytes are the expected result. The log is compared as well, because it
// shows how many keys the walk counted and whether it stopped early. The table tests join such
// files behind a table of offsets and check which of them are reached and where each one ends.
constexpr BmcKey kSpecial18{BmcKey::kSpecial, 18};
constexpr BmcKey kSpecial16{BmcKey::kSpecial, 16};
constexpr BmcKey kRaw8{BmcKey::kRaw, 8};
// The end key has size 0. The log counts it as a key but not as a raw one, so a special, a raw and
// an end key read as 3 keys (1 raw).
constexpr BmcKey kEnd{BmcKey::kEnd, 0};

Bytes Cat(const Bytes& a, const Bytes& b) {
    Bytes c = a;
    c.insert(c.end(), b.begin(), b.end());
    return c;
}

TEST(BmcAnimation, KeysAreConvertedByTheirSize) {
    struct Case {
        const char* name;
        FieldFile file;
        std::string log;
    };
    // Frames 10: sizes 18 and 16 are the special keys.
    FieldFile early = Bmc("RUN", 10, 10, {kSpecial18});
    // The size of 1 ends the walk after the special key. These words are written with Be16 because
    // they must stay big-endian.
    early.Be16(1).Be16(0x1234).Be16(0x5678);
    FieldFile past = Bmc("RUN", 10, 10, {kRaw8});
    // The key claims 10 bytes but only these 6 are left, so it is neither counted nor converted.
    past.Be16(10).Be16(0x1234).Be16(0x5678);
    FieldFile oneLeft = Bmc("RUN", 10, 10, {kSpecial16});
    // One byte cannot hold a 16-bit size, so this counts as the normal end of the file.
    oneLeft.Bytes({0x77});
    FieldFile sizeAlone = Bmc("RUN", 10, 10, {kRaw8});
    sizeAlone.Be16(0);
    FieldFile noRoomForTheEnd = Bmc("RUN", 10, 10, {kRaw8});
    // Only 4 of the end key's 6 bytes are present, so the raw key before it is the only one
    // counted.
    noRoomForTheEnd.Be16(0).Be16(0x1234);
    // The last number given to Bmc, g, decides where the keys start. With 10 frames, g = 10 gives
    // 24, g = 7 gives 7 + 25 = 32, and g = 8 gives 33, which rounds down to 32 as well.
    const Case cases[] = {
        {"keys from 24 when g equals the frames", Bmc("RIDER01", 10, 10, {kSpecial18, kRaw8, kEnd}),
         "[zp2] animation RIDER01: 10 frames, 3 keys (1 raw)\n"},
        {"keys from (g + 25) rounded down to even", Bmc("RIDER02", 10, 7, {kSpecial16, kRaw8, kEnd}),
         "[zp2] animation RIDER02: 10 frames, 3 keys (1 raw)\n"},
        {"keys from an odd g + 25", Bmc("RIDER03", 10, 8, {kRaw8, kEnd}),
         "[zp2] animation RIDER03: 10 frames, 2 keys (1 raw)\n"},
        {"a twelve-letter name", Bmc("ABCDEFGHIJKL", 10, 10, {kEnd}), "[zp2] animation ABCDEFGHIJKL: 10 frames, 1 keys (0 raw)\n"},
        {"odd raw keys put the next one at an odd offset", Bmc("ODD", 10, 10, {{BmcKey::kRaw, 5}, kSpecial18, kEnd}),
         "[zp2] animation ODD: 10 frames, 3 keys (1 raw)\n"},
        {"a size of 1 stops the walk early", early, "[zp2] animation RUN: 10 frames, 1 keys (0 raw) - stopped early\n"},
        {"a key past the end stops it early", past, "[zp2] animation RUN: 10 frames, 1 keys (1 raw) - stopped early\n"},
        {"an end key without its 6 bytes stops it early", noRoomForTheEnd,
         "[zp2] animation RUN: 10 frames, 1 keys (1 raw) - stopped early\n"},
        {"one byte left is no early stop", oneLeft, "[zp2] animation RUN: 10 frames, 1 keys (0 raw)\n"},
        {"no room for a key", Bmc("NONE", 10, 10, {}), "[zp2] animation NONE: 10 frames, 0 keys (0 raw)\n"},
        {"a size alone at the end stops it early", sizeAlone,
         "[zp2] animation RUN: 10 frames, 1 keys (1 raw) - stopped early\n"},
        // Odd frames: both special sizes are frames + 7; the sizes around it are raw.
        {"nine frames",
         Bmc("NINE", 9, 9, {{BmcKey::kSpecial, 16}, {BmcKey::kRaw, 14}, {BmcKey::kRaw, 18}, {BmcKey::kRaw, 17}, kEnd}),
         "[zp2] animation NINE: 9 frames, 5 keys (3 raw)\n"},
    };
    for (const Case& c : cases) {
        std::string log;
        // Whole files are compared, so a byte changed inside a raw key or after the stopping point
        // fails too.
        EXPECT_EQ(Convert(c.file.Rom(), log, ConvertBmc), c.file.Host()) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(BmcAnimation, AKeyStartBeyondTheFileReadsNothing) {
    FieldFile f;
    // The key start is 0xFFFF + 25 = 65560, far beyond the 64 bytes. The two header halfwords at
    // 16 and 18 are still converted, and the log reports no early stop.
    f.Bytes({0x42, 0x4D, 0x43, 0x80}).Str("FAR").At(16).U16(10).U16(0xFFFF).Size(64);
    std::string log;
    EXPECT_EQ(Convert(f.Rom(), log, ConvertBmc), f.Host());
    EXPECT_EQ(log, "[zp2] animation FAR: 10 frames, 0 keys (0 raw)\n");
}

// The table's entries (three converted words each), then the animations.
FieldFile Table(const std::vector<uint32_t>& offsets) {
    FieldFile t;
    // An entry takes 12 bytes. The first offset is also where the table ends, so that offset
    // divided by 12 is the number of entries.
    for (uint32_t o : offsets) t.U32(o).U32(0x80001000).U32(7);
    return t;
}

TEST(AnimationTable, EachAnimationRunsToTheNearestOffsetAboveIt) {
    // Entries 1 and 2 name the third and the second animation; the first two
    // have no end key, so they stop only at their extents.
    const FieldFile a = Bmc("A", 10, 10, {kSpecial18, kRaw8});
    const FieldFile b = Bmc("B", 10, 10, {kRaw8, kSpecial16});
    const FieldFile c = Bmc("C", 10, 10, {kRaw8, kEnd});
    // Three entries of 12 bytes put A at 36. A then ends where B starts, B where C starts, and C
    // at the end of the file.
    const uint32_t aAt = 36, bAt = aAt + uint32_t(a.Rom().size()), cAt = bAt + uint32_t(b.Rom().size());
    // The entries are not in file order, so taking the next entry's offset as an animation's end
    // would be wrong: A would run on to C, across B.
    const FieldFile table = Table({aAt, cAt, bAt});
    const Bytes rom = Cat(Cat(Cat(table.Rom(), a.Rom()), b.Rom()), c.Rom());
    const Bytes want = Cat(Cat(Cat(table.Host(), a.Host()), b.Host()), c.Host());
    std::string log;
    EXPECT_EQ(Convert(rom, log, zp2_convert_anim_table), want);
    // The lines come in the order of the offsets (A, B, C), not in that of the entries (A, C, B).
    EXPECT_EQ(log,
              "[zp2] animation A: 10 frames, 2 keys (1 raw)\n"
              "[zp2] animation B: 10 frames, 2 keys (1 raw)\n"
              "[zp2] animation C: 10 frames, 2 keys (1 raw)\n"
              "[zp2] animation table: 3 entries, 3 animations converted\n");
}

TEST(AnimationTable, OffsetsAreTakenOnceAndOnlyBmcFilesInsideTheTableConvert) {
    const FieldFile a = Bmc("A", 10, 10, {kRaw8, kEnd});
    const uint32_t at = 72;
    // Entries: a shared one twice, one past the end, one whose extent is
    // under 24 bytes, and one on bytes that are no BMC animation.
    const uint32_t tail = at + uint32_t(a.Rom().size());
    // Six entries of 12 bytes give the first offset, 72. Converting the shared animation twice
    // would log it twice and reverse its header fields back.
    const FieldFile table = Table({at, at, 0x1000, tail, tail + 23, tail + 47});
    Bytes rom = Cat(table.Rom(), a.Rom()), want = Cat(table.Host(), a.Host());
    // The first piece has the BMC signature but too few bytes. The second has 24 bytes, but its
    // fourth byte is 00 instead of 80.
    const Bytes shortOne = Bytes{0x42, 0x4D, 0x43, 0x80}, notBmc = Cat({0x42, 0x4D, 0x43, 0x00}, Bytes(20, 0x42));
    // 4 + 19 bytes make the extent 23, one short of the 24 that an animation needs; the next piece
    // therefore starts at tail + 23 and the last at tail + 47.
    rom = Cat(Cat(Cat(rom, shortOne), Bytes(19, 0)), notBmc);
    want = Cat(Cat(Cat(want, shortOne), Bytes(19, 0)), notBmc);
    // The last one is exactly 24 bytes.
    const FieldFile last = Bmc("Z", 10, 10, {});
    // With no keys the file is a bare header, which is just long enough to be converted and logged
    // with 0 keys.
    rom = Cat(rom, last.Rom());
    want = Cat(want, last.Host());
    std::string log;
    EXPECT_EQ(Convert(rom, log, zp2_convert_anim_table), want);
    EXPECT_EQ(log,
              "[zp2] animation A: 10 frames, 2 keys (1 raw)\n"
              "[zp2] animation Z: 10 frames, 0 keys (0 raw)\n"
              "[zp2] animation table: 6 entries, 2 animations converted\n");
}

TEST(AnimationTable, ATableThatFillsTheFileHasNoAnimations) {
    // A first offset of 44 makes three entries, whatever follows them.
    FieldFile padded = Table({44, 0x1000, 0x1000});
    // 44 / 12 is 3, and the 4 bytes from 44 to 48 are too few for an animation.
    padded.Size(48);
    // The offset 12 equals the length of its file, and the second entry of {24, 0} points back
    // into the table. Neither names an animation.
    for (const FieldFile& table : {Table({12}), Table({24, 0}), padded}) {
        std::string log;
        EXPECT_EQ(Convert(table.Rom(), log, zp2_convert_anim_table), table.Host());
        EXPECT_EQ(log, "[zp2] animation table: " + std::to_string(zp2test::GetBe32(table.Rom().data()) / 12) +
                           " entries, 0 animations converted\n");
    }
}

TEST(AnimationTable, AnImplausibleFirstOffsetConvertsNothing) {
    struct Case {
        const char* name;
        Bytes file;
        std::string log;
    };
    // A first word of 11 leaves no room for even one 12-byte entry, and 36 lies past a file of 20
    // bytes. A file of 11 bytes is left alone without a log line.
    const Case cases[] = {
        {"a first word of 11", Cat(zp2test::BeBytes().U32(11).U32(0).U32(0), Bytes(12, 1)),
         "[zp2] animation table: unexpected first offset 0000000B (24 bytes)\n"},
        {"a table longer than the file", zp2test::BeBytes().U32(36).U32(0).U32(0).U32(0).U32(0),
         "[zp2] animation table: unexpected first offset 00000024 (20 bytes)\n"},
        {"11 bytes", Bytes(11, 0x30), ""},
    };
    for (const Case& c : cases) {
        std::string log;
        // The input is also the expected output: once the first offset is refused, not even the
        // table's own words are converted.
        EXPECT_EQ(Convert(c.file, log, zp2_convert_anim_table), c.file) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

}  // namespace
