// The pak image format, the image file with its backups and kept copies, and
// the older file's conversion.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "port/input/pak_store.h"
#include "port/input/save_checksum.h"
#include "tests/port/input/pak_game_fake.h"
#include "tests/port/input/pak_test_kit.h"
#include "tests/support/log_capture.h"
#include "tests/support/pak_image_shape.h"

namespace {

using zp2test::FileBytes;
using zp2test::MakeNote;
using zp2test::PakBytes;
using zp2test::PakImageShape;
using zp2test::PutFile;
using zp2test::RunInFreshFolder;

// Numbers on the pak are big-endian whatever the host is, so they are put together byte by byte.
uint16_t Be16(const PakBytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
// The page table starts at 0x100 with two bytes for each page, so the entry of page 5 is at 0x10A.
// A note's entry names its next page, or holds 1 at the end of the chain; 3 marks a free page.
uint16_t Entry(const PakBytes& image, int page) { return Be16(image, 0x100 + 2 * page); }

// ---- The image as we write it --------------------------------------------

TEST(PakImage, EmptyPakKnownBytes) {
    const PakBytes image = PakImage(PakTable{});
    // 128 pages of 256 bytes.
    ASSERT_EQ(image.size(), 32768u);
    for (size_t i = 0; i < 0x20; ++i) EXPECT_EQ(image[i], 0) << i;
    // The identity block is there four times, and all four must be alike. Its last two words are a
    // checksum and its counterpart, which add up to 0xFFF2: 0xC511 + 0x3AE1. Changing any byte
    // before them means changing both.
    for (size_t at : {0x20, 0x60, 0x80, 0xC0}) {
        EXPECT_EQ(image[at], 0x58);
        EXPECT_EQ(image[at + 1], 0x5F);
        EXPECT_EQ(image[at + 23], 0xF9);
        EXPECT_EQ(Be16(image, at + 24), 0x0001);
        EXPECT_EQ(image[at + 26], 1);
        EXPECT_EQ(image[at + 27], 0);
        EXPECT_EQ(Be16(image, at + 28), 0xC511);
        EXPECT_EQ(Be16(image, at + 30), 0x3AE1);
    }
    for (size_t i = 0x40; i < 0x60; ++i) EXPECT_EQ(image[i], 0) << i;
    // The low byte of entry 0 is the checksum of the table, the sum of the bytes from entry 5 on.
    // With 123 free pages that is 123 * 3 = 369 = 0x171, of which 0x71 is kept.
    for (int p = 0; p < 5; ++p) EXPECT_EQ(Entry(image, p), p == 0 ? 0x0071 : 0) << p;
    for (int p = 5; p < 128; ++p) EXPECT_EQ(Entry(image, p), 0x0003) << p;
    // The page table is written twice, at 0x100 and 0x200, and the copies must match.
    EXPECT_TRUE(std::equal(image.begin() + 0x100, image.begin() + 0x200, image.begin() + 0x200));
    // The note table starts at 0x300 with 16 entries of 32 bytes, and the data pages follow from
    // 0x500. Both are blank on an empty pak.
    for (size_t i = 0x300; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
}

TEST(PakImage, NotesArePackedFromPageFiveWithTheirChains) {
    PakTable t;
    t[0] = MakeNote(0x4E5A324F, 0x3459, 1, 0xAB);
    PakBytes image = PakImage(t);
    // In a note's 32-byte entry the game code comes first, then the company code at 4, the start
    // page at 6 and 7, and a status byte at 8, where 2 marks the slot as used.
    EXPECT_EQ(image[0x300 + 7], 5);
    EXPECT_EQ(image[0x300 + 8], 2);
    EXPECT_EQ(Be16(image, 0x300), 0x4E5A);
    EXPECT_EQ(Be16(image, 0x304), 0x3459);
    EXPECT_EQ(Entry(image, 5), 0x0001);
    // One page now ends a chain and 122 are free: 1 + 122 * 3 = 367 = 0x16F, so the checksum byte
    // is 0x6F.
    EXPECT_EQ(image[1 * 256 + 1], 0x6F);
    EXPECT_EQ(image[5 * 256], 0xAB);
    EXPECT_EQ(image[5 * 256 + 1], 0);  // the rest of the last page stays zero

    // 512 bytes fill exactly two pages, 5 and 6, with no empty third one, so the second note
    // starts at 7.
    t[0] = MakeNote(1, 1, 512);
    t[1] = MakeNote(2, 2, 256);
    image = PakImage(t);
    EXPECT_EQ(Entry(image, 5), 0x0006);
    EXPECT_EQ(Entry(image, 6), 0x0001);
    EXPECT_EQ(Entry(image, 7), 0x0001);
    EXPECT_EQ(image[0x320 + 7], 7);
    // The entries add up to 6 + 1 + 1 for the notes and 120 * 3 for the free pages: 368 = 0x170.
    // The second copy of the table carries the same checksum.
    EXPECT_EQ(image[0x100 + 1], 0x70);
    EXPECT_EQ(image[0x200 + 1], 0x70);
}

// Whatever the table holds, the image is one pak: what has no room is left out.
TEST(PakImage, NotesWithoutRoomAreLeftOutOfTheImage) {
    PakTable t;
    // Slot 0 takes pages 5 to 104 and leaves 23. Slot 1 needs 100 and is passed over, but the
    // packing goes on: slot 2 needs 23 and fits exactly, in pages 105 to 127.
    t[0] = MakeNote(1, 1, 100 * 256);
    t[1] = MakeNote(2, 2, 100 * 256);
    t[2] = MakeNote(3, 3, 23 * 256, 0x77);
    const PakBytes image = PakImage(t);
    ASSERT_EQ(image.size(), 32768u);
    EXPECT_EQ(image[0x320 + 8], 0);  // slot 1 not written
    EXPECT_EQ(image[0x340 + 7], 105);
    EXPECT_EQ(Entry(image, 127), 0x0001);
    EXPECT_EQ(image[105 * 256], 0x77);
}

TEST(PakImage, FreeSpaceCountsPartPagesWhole) {
    RunInFreshFolder([] {
        // One byte takes a whole page and 257 bytes take two, so the count is 3 and not the 2 that
        // rounding the total of 258 bytes would give.
        gPak[3] = MakeNote(1, 1, 1);
        gPak[4] = MakeNote(2, 2, 257);
        CHILD_EXPECT_EQ(PakUsedPages(), 3);
        return 0;
    });
}

// ---- Reading other tools' images -------------------------------------------

TEST(PakParse, WhatWeWriteReadsBackTheSame) {
    PakTable t;
    // The sizes are whole pages (36, 1 and 8) because the image stores no byte length: a note of
    // 300 bytes would read back as 512 and the tables would differ.
    t[0] = MakeNote(0x4E5A324F, 0x3459, 9216);
    t[0].extension = {26, 0, 0, 0};
    t[2] = MakeNote(7, 8, 256, 0x40);
    // The last slot, with a company code of 0: one code other than 0 is enough for a note.
    t[15] = MakeNote(9, 0, 2048, 0x90);
    PakTable back;
    std::string why;
    ASSERT_TRUE(PakParse(PakImage(t), back, &why)) << why;
    EXPECT_TRUE(zp2test::SameTable(t, back));
    // Writing what was read must give the same bytes, or a load and save without a change would
    // alter the file.
    EXPECT_EQ(PakImage(back), PakImage(t));
}

TEST(PakParse, ScatteredNoteComesBackPackedFromPageFive) {
    // The links run 9, 20, 7. Reading has to follow them; taking the pages in number order would
    // mix up the note's data.
    const PakBytes shape = PakImageShape().Note(0, 0x11223344, 0x5566, {9, 20, 7}).Note(3, 1, 2, {30}).Bytes();
    PakTable t;
    ASSERT_TRUE(PakParse(shape, t, nullptr));
    EXPECT_EQ(t[0].data, zp2test::PakPagesData({9, 20, 7}));
    EXPECT_EQ(t[0].game, 0x11223344u);
    EXPECT_EQ(t[0].company, 0x5566);
    EXPECT_EQ(t[3].data, zp2test::PakPagesData({30}));
    const PakBytes image = PakImage(t);
    EXPECT_EQ(image[0x300 + 7], 5);
    // The three pages of slot 0 now lie at 5, 6 and 7, so slot 3 starts at 8. Its entry is at
    // 0x300 + 3 * 32 = 0x360.
    EXPECT_EQ(Entry(image, 5), 6);
    EXPECT_EQ(Entry(image, 6), 7);
    EXPECT_EQ(Entry(image, 7), 1);
    EXPECT_EQ(image[0x360 + 7], 8);
    EXPECT_TRUE(std::equal(t[0].data.begin(), t[0].data.end(), image.begin() + 5 * 256));
}

TEST(PakParse, ChainsThatLoopOrLeaveTheDataPagesEnd) {
    struct Case {
        const char* name;
        std::vector<int> chain;  // linked in order; the last links to `last`
        uint16_t last;
        std::vector<int> read;
    };
    // A link that goes wrong after the start page ends the note there, and the pages read so far
    // are kept. The reader must also notice a page it has already taken, or the two loops would
    // never end. This is milder than a bad start page, which fails the whole file.
    const Case kCases[] = {
        {"loops back to its start", {10, 11}, 10, {10, 11}},
        {"loops onto itself", {12}, 12, {12}},
        {"runs to page 3", {40, 41}, 3, {40, 41}},
        {"runs past the last page", {50}, 200, {50}},
        {"free mark", {60, 61}, 0x0003, {60, 61}},
    };
    for (const Case& c : kCases) {
        PakImageShape s;
        // The entry and page contents are laid down without links, so that the loop below can join
        // the pages and the last link can be set to the bad value.
        s.Entry(1, 5, 6, c.chain[0]).Fill(c.chain);
        // A chain of one page gets no link here; only the closing link after the loop applies to
        // it.
        for (size_t i = 0; i + 1 < c.chain.size(); ++i) s.Link(c.chain[i], uint16_t(c.chain[i + 1]));
        s.Link(c.chain.back(), c.last);
        PakTable t;
        ASSERT_TRUE(PakParse(s.Bytes(), t, nullptr)) << c.name;
        EXPECT_EQ(t[1].data, zp2test::PakPagesData(c.read)) << c.name;
    }
}

TEST(PakParse, DexDriveFilesAndSizes) {
    const PakImageShape shape = PakImageShape().Note(2, 0xA, 0xB, {5, 6});
    PakTable plain, dex;
    ASSERT_TRUE(PakParse(shape.Bytes(), plain, nullptr));
    ASSERT_TRUE(PakParse(shape.DexDrive(), dex, nullptr));
    EXPECT_TRUE(zp2test::SameTable(plain, dex));
    // PakImageSized asks whether a file has just the size its kind should have: 32,768 bytes, or
    // 36,928 with the signature. PakParse is looser and also takes longer files.
    EXPECT_TRUE(PakImageSized(shape.DexDrive()));

    // The same size without the signature is read from byte 0.
    PakBytes unsigned_ = shape.Bytes();
    // The 4,160 extra bytes are as many as a DexDrive header has, so size alone would point to the
    // wrong place for the image. Only the signature decides where reading starts.
    unsigned_.resize(36928, 0x77);
    PakTable fromZero;
    ASSERT_TRUE(PakParse(unsigned_, fromZero, nullptr));
    EXPECT_TRUE(zp2test::SameTable(plain, fromZero));
    EXPECT_FALSE(PakImageSized(unsigned_));

    // Ten of the signature's eleven characters are not a DexDrive file.
    PakBytes nearly = shape.DexDrive();
    nearly[10] = 'X';
    PakTable header;
    ASSERT_TRUE(PakParse(nearly, header, nullptr));
    // The header itself is now read as the image. The entry of slot 2 would be at 0x340, inside
    // the 4,160 header bytes, so the note further on is not found.
    EXPECT_FALSE(header[2].used);
    EXPECT_FALSE(PakImageSized(nearly));

    // One byte too many still parses, but it is not a size the pak is known by.
    PakBytes longer = shape.Bytes();
    longer.push_back(0);
    EXPECT_FALSE(PakImageSized(longer));
    EXPECT_TRUE(PakImageSized(shape.Bytes()));
}

TEST(PakParse, RefusalsLeaveTheTableAlone) {
    struct Case {
        const char* name;
        PakBytes bytes;
        const char* why;
    };
    PakBytes small = PakImageShape().Bytes();
    small.resize(32767);
    PakBytes dexSmall = PakImageShape().DexDrive();
    dexSmall.resize(36927);  // no longer a DexDrive file, and still an image
    const Case kCases[] = {
        {"32,767 bytes", small, "not a Controller Pak file (too small)"},
        {"empty", {}, "not a Controller Pak file (too small)"},
    };
    for (const Case& c : kCases) {
        PakTable t;
        // A note the caller already holds, to show that a file refused for its size does not touch
        // the table. A damaged chain is handled otherwise and clears it.
        t[7] = MakeNote(3, 3, 256);
        std::string why;
        EXPECT_FALSE(PakParse(c.bytes, t, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_TRUE(t[7].used) << c.name;
        EXPECT_FALSE(t[0].used) << c.name;
    }
    PakTable t;
    // Without its last byte the file is read from byte 0, and more than 32,768 bytes are there, so
    // it parses. The null pointer shows that the reason is optional.
    EXPECT_TRUE(PakParse(dexSmall, t, nullptr));
}

// A chain that gives no data fails the whole file: the table comes back
// empty, neither the caller's notes nor the ones read before the damage.
TEST(PakParse, ADamagedChainLeavesTheTableEmpty) {
    struct Case {
        const char* name;
        PakBytes bytes;
    };
    // The start pages sit on both sides of the data pages 5 to 127: 3 and 4 are too low, 128 and
    // 200 too high. In two rows a good note comes before the bad one, so it has been read by the
    // time the damage is found.
    const Case kCases[] = {
        {"start page 3 after a good note", PakImageShape().Note(0, 1, 1, {6}).Entry(4, 2, 2, 3).Bytes()},
        {"start page 200", PakImageShape().Entry(0, 1, 1, 200).Bytes()},
        {"start page 4, last slot", PakImageShape().Note(2, 5, 5, {9, 10}).Entry(15, 2, 2, 4).Bytes()},
        {"start page 128 in a DexDrive file", PakImageShape().Entry(3, 1, 1, 128).DexDrive()},
    };
    for (const Case& c : kCases) {
        PakTable t;
        t[7] = MakeNote(3, 3, 256);
        // The last slot is filled as well, so clearing only the slots up to the damage would show.
        t[15] = MakeNote(4, 4, 512);
        std::string why;
        EXPECT_FALSE(PakParse(c.bytes, t, &why)) << c.name;
        EXPECT_EQ(why, "a damaged Controller Pak file (a save points nowhere)") << c.name;
        for (int i = 0; i < 16; ++i) {
            EXPECT_FALSE(t[size_t(i)].used) << c.name << ", slot " << i;
            // The bytes must go too, and not just the used mark, so that nothing of a half-read
            // file stays behind.
            EXPECT_TRUE(t[size_t(i)].data.empty()) << c.name << ", slot " << i;
        }
    }
}

// The start page of slot 1 is good and its page is filled, so only the two zero codes can make the
// reader skip it.
TEST(PakParse, OnlyTheCodesMakeASlotUsed) {
    // A slot with a zero game code but a company code is a note; both zero is empty.
    const PakBytes b = PakImageShape().Note(0, 0, 7, {5}).Entry(1, 0, 0, 6).Fill({6}).Bytes();
    PakTable t;
    ASSERT_TRUE(PakParse(b, t, nullptr));
    EXPECT_TRUE(t[0].used);
    EXPECT_FALSE(t[1].used);
    EXPECT_TRUE(t[1].data.empty());
}

// ---- The image file ---------------------------------------------------------

TEST(PakFile, FirstLoadReadsTheImageAndBacksItUp) {
    RunInFreshFolder([] {
        const PakBytes file = PakImageShape().Note(0, 1, 2, {9, 8}).Bytes();
        PutFile("saves/zp2.mpk", file);
        zp2test::LogCapture log;
        PakLoad();
        CHILD_EXPECT(gPakLoaded);
        CHILD_EXPECT(gPak[0].data == zp2test::PakPagesData({9, 8}));
        const auto backups = zp2test::BackupNames();
        // The list is taken without a prefix, so the one name also proves that no kept copy was
        // made of a good file.
        CHILD_EXPECT_EQ(backups.size(), 1);
        CHILD_EXPECT(backups[0].compare(0, 4, "zp2-") == 0);
        // The backup holds the file's own bytes, with the note still in pages 9 and 8. An image
        // written again from the table would have it in 5 and 6.
        CHILD_EXPECT(FileBytes("saves/backups/" + backups[0]) == file);
        CHILD_EXPECT(log.Text().empty());
        // Read once per process: a changed file is not read again.
        PutFile("saves/zp2.mpk", PakImage(PakTable{}));
        PakLoad();
        CHILD_EXPECT(gPak[0].used);
        return 0;
    });
}

TEST(PakFile, ABackupKeepsTheNewestFiveAndClearsKilledBackups) {
    RunInFreshFolder([] {
        PutFile("saves/zp2.mpk", PakImage(PakTable{}));
        std::filesystem::create_directories("saves/backups");
        const char* const old[] = {"zp2-20200101-000000.mpk", "zp2-20200102-000000.mpk", "zp2-20200103-000000.mpk",
                                   "zp2-20200104-000000.mpk", "zp2-20200105-000000.mpk", "zp2-20200106-000000.mpk"};
        for (const char* n : old) PutFile(std::string("saves/backups/") + n, {1});
        // Left by writers killed mid-copy; a kept-aside file and other files are not the backups'.
        for (const char* n : {"zp2-20200107-000000.mpk.tmp", "zp2-20200101-000000.mpk.tmp", "kept-20200101-000000.mpk",
                              "notes.txt"})
            PutFile(std::string("saves/backups/") + n, {2});
        // With the new backup there are seven dated files, so the two oldest go and old[2] to
        // old[5] stay beside the new one.
        CHILD_EXPECT(PakBackup());
        const auto names = zp2test::BackupNames();
        // Four old backups, the new one, the kept file and notes.txt make 7. Both .tmp files must
        // be gone.
        CHILD_EXPECT_EQ(names.size(), 7);
        CHILD_EXPECT(names[0] == "kept-20200101-000000.mpk");
        CHILD_EXPECT(names[1] == "notes.txt");
        // The names come sorted, with the kept file and notes.txt first. The second bound keeps
        // the index inside the list should the count above be wrong.
        for (size_t i = 0; i < 4 && i + 2 < names.size(); ++i) CHILD_EXPECT(names[i + 2] == old[i + 2]);
        // The name is "zp2-", eight digits, a dash, six digits and ".mpk": 4 + 8 + 1 + 6 + 4 = 23
        // characters. Since the digits sort by age, the newest backup is the last name.
        CHILD_EXPECT(names.back().compare(0, 4, "zp2-") == 0 && names.back().size() == 23);
        CHILD_EXPECT(names.back() > "zp2-2020");
        return 0;
    });
}

TEST(PakFile, NoFilesGiveAnEmptyPakAndWriteNothing) {
    RunInFreshFolder([] {
        zp2test::LogCapture log;
        PakLoad();
        for (const PakNote& n : gPak) CHILD_EXPECT(!n.used);
        // A start without a pak must not leave an empty folder behind; the first save makes it.
        CHILD_EXPECT(!std::filesystem::exists("saves"));
        CHILD_EXPECT(log.Text().empty());
        // With no image to copy, a backup reports false.
        CHILD_EXPECT(!PakBackup());
        return 0;
    });
}

TEST(PakFile, SaveWritesTheImageThroughATemporaryFile) {
    RunInFreshFolder([] {
        PakLoad();
        // 300 bytes take two pages, so the written image also has a part page to fill with zeros.
        gPak[1] = MakeNote(5, 6, 300);
        CHILD_EXPECT(PakSave());
        CHILD_EXPECT(FileBytes("saves/zp2.mpk") == PakImage(gPak));
        CHILD_EXPECT(!std::filesystem::exists("saves/zp2.mpk.tmp"));
        struct stat st;
        // The mask drops the file type bits, so that only the permissions of the folder the save
        // made are compared.
        CHILD_EXPECT(stat("saves", &st) == 0 && (st.st_mode & 0777) == 0755);
        return 0;
    });
}

TEST(PakFile, AFailedSaveLeavesTheFileAndSaysSo) {
    RunInFreshFolder([] {
        const PakBytes file = PakImageShape().Note(0, 1, 2, {5}).Bytes();
        PutFile("saves/zp2.mpk", file);
        PakLoad();
        // The temporary file cannot be opened while a folder has its name, so the save fails
        // before it touches the real file.
        std::filesystem::create_directories("saves/zp2.mpk.tmp");
        gPak[0] = PakNote{};
        zp2test::LogCapture log;
        CHILD_EXPECT(!PakSave());
        // The capture starts after the load, so this is all that the failed save says.
        CHILD_EXPECT(log.Text() == "[zp2] could not write saves/zp2.mpk\n");
        CHILD_EXPECT(FileBytes("saves/zp2.mpk") == file);
        CHILD_EXPECT(!gPak[0].used);  // the change stays for the next save
        return 0;
    });
}

// A file we could not take whole is kept aside, under a name pruning leaves.
TEST(PakFile, DamagedOrWrongSizedImagesAreKeptBeforeTheyAreReplaced) {
    struct Case {
        const char* name;
        PakBytes file;
        const char* log;
    };
    PakBytes longer = PakImageShape().Note(0, 1, 2, {5}).Bytes();
    // This one parses, since a whole image comes first, but 36,928 bytes without the signature is
    // not a size a pak file has. A save would drop the extra bytes, so the file has to be kept as
    // well.
    longer.resize(36928, 0);
    PakBytes shorter(100, 0x42);
    const Case kCases[] = {
        {"damaged", PakImageShape().Entry(0, 1, 1, 3).Bytes(),
         "[zp2] saves/zp2.mpk: a damaged Controller Pak file (a save points nowhere); starting with an empty pak\n"},
        {"too small", shorter, "[zp2] saves/zp2.mpk: not a Controller Pak file (too small); starting with an empty pak\n"},
        {"36,928 bytes, no DexDrive signature", longer, ""},
    };
    for (const Case& c : kCases) {
        RunInFreshFolder([&] {
            PutFile("saves/zp2.mpk", c.file);
            zp2test::LogCapture log;
            PakLoad();
            CHILD_EXPECT(log.Text().compare(0, std::strlen(c.log), c.log) == 0);
            // The copy is made during the load, before anything can be saved over the file.
            const auto kept = zp2test::BackupNames("kept-");
            CHILD_EXPECT_EQ(kept.size(), 1);
            CHILD_EXPECT(FileBytes("saves/backups/" + kept[0]) == c.file);
            CHILD_EXPECT(log.Text().find("[zp2] kept a copy of saves/zp2.mpk as saves/backups/" + kept[0] + "\n") !=
                         std::string::npos);
            // The next change replaces the file; five more starts do not prune the copy.
            CHILD_EXPECT(PakSave());
            // The save may now replace the file, because the copy above holds its old bytes.
            CHILD_EXPECT(FileBytes("saves/zp2.mpk") == PakImage(gPak));
            // These names sort after any backup made now, and with them there are more than five
            // dated files, so the next backup has to prune. The kept copy must not be counted or
            // removed.
            for (int i = 0; i < 6; ++i)
                PutFile("saves/backups/zp2-2099010" + std::to_string(i) + "-000000.mpk", PakBytes(1, 1));
            CHILD_EXPECT(PakBackup());
            CHILD_EXPECT_EQ(zp2test::BackupNames("kept-").size(), 1);
            return 0;
        });
    }
}

// A copy that could not be made at load is made before the first save, or
// the save does not write over the file. One longer than the read limit is
// copied from the disk then, not from what was read.
TEST(PakFile, AKeptCopyThatFailedAtLoadIsMadeBeforeTheFirstSave) {
    // The first file is damaged but read whole. The second is longer than the reader takes, so a
    // copy made from memory would lack its end.
    for (const PakBytes& file : {PakImageShape().Entry(0, 1, 1, 3).Bytes(), PakBytes(kPakReadLimit + 100000, 0x33)}) {
        RunInFreshFolder([&file] {
            PutFile("saves/zp2.mpk", file);
            // The folder for backups cannot be made while a file has its name, so the copy at load
            // fails.
            PutFile("saves/backups", PakBytes(1, 0));  // a file where the folder should be
            zp2test::LogCapture log;
            PakLoad();
            gPak[0] = MakeNote(1, 2, 256);
            // The save is refused although the image itself could be written: it would destroy the
            // only copy of a file that was not fully understood.
            CHILD_EXPECT(!PakSave());
            CHILD_EXPECT(log.Text().find("[zp2] could not keep a copy of saves/zp2.mpk; not writing over it\n") !=
                         std::string::npos);
            CHILD_EXPECT(FileBytes("saves/zp2.mpk") == file);
            // With the way clear, the next save makes the missing copy first and then writes the
            // image, all in one call.
            std::filesystem::remove("saves/backups");
            CHILD_EXPECT(PakSave());
            const auto kept = zp2test::BackupNames("kept-");
            CHILD_EXPECT_EQ(kept.size(), 1);
            // The copy has the old bytes, not the new image, which proves that it was made before
            // the write.
            CHILD_EXPECT(FileBytes("saves/backups/" + kept[0]) == file);
            CHILD_EXPECT(FileBytes("saves/zp2.mpk") == PakImage(gPak));
            // Kept once: later saves do not copy again.
            std::filesystem::remove("saves/backups/" + kept[0]);
            CHILD_EXPECT(PakSave());
            CHILD_EXPECT(zp2test::BackupNames("kept-").empty());
            return 0;
        });
    }
}

// Far past the read limit: the kept copy and the backup come from the disk,
// byte for byte, before the first save writes over the file.
TEST(PakFile, AFileLargerThanAnyPakIsKeptWhole) {
    RunInFreshFolder([] {
        PakBytes file = PakImageShape().Note(0, 1, 2, {5}).Bytes();
        // 50 MiB. The first 32,768 bytes remain a good image, so the note loads and only the size
        // makes the file one to keep.
        file.resize(50u << 20);
        // The step of 4,093 bytes moves the marks against 4,096-byte blocks, and their value
        // changes with each block up to 1 MiB, so a block lost, repeated or swapped in copying
        // shows. The last byte is set apart to catch a cut end.
        for (size_t i = kPakImageSize; i < file.size(); i += 4093) file[i] = uint8_t(i >> 12);
        file.back() = 0x7E;
        PutFile("saves/zp2.mpk", file);
        PakLoad();
        // One load makes two copies: the kept one, which pruning leaves alone, and the usual dated
        // one, which later backups will push out.
        const auto kept = zp2test::BackupNames("kept-");
        const auto backups = zp2test::BackupNames("zp2-");
        CHILD_EXPECT_EQ(kept.size(), 1);
        CHILD_EXPECT_EQ(backups.size(), 1);
        CHILD_EXPECT(FileBytes("saves/backups/" + kept[0]) == file);
        CHILD_EXPECT(FileBytes("saves/backups/" + backups[0]) == file);
        CHILD_EXPECT(PakSave());
        CHILD_EXPECT(FileBytes("saves/zp2.mpk") == PakImage(gPak));
        return 0;
    });
}

// The player made the file read-only: it is never replaced, and the notes
// live on in memory.
TEST(PakFile, AReadOnlyFileIsNotWrittenAndSaidOnce) {
    RunInFreshFolder([] {
        const PakBytes file = PakImageShape().Note(0, 1, 2, {5}).Bytes();
        PutFile("saves/zp2.mpk", file);
        // Renaming over a file needs rights to the folder and not to the file, so mode 0444 alone
        // would not stop a save. The store has to look at the mode itself.
        chmod("saves/zp2.mpk", 0444);
        PakLoad();
        zp2test::LogCapture log;
        gPak[3] = MakeNote(7, 8, 512);
        CHILD_EXPECT(!PakSave());
        // The second try fails in the same way but must not add a second line to the log.
        CHILD_EXPECT(!PakSave());
        CHILD_EXPECT(log.Text() ==
                     "[zp2] the controller pak file is read-only; saves are kept until the game closes\n");
        CHILD_EXPECT(FileBytes("saves/zp2.mpk") == file);
        CHILD_EXPECT(!std::filesystem::exists("saves/zp2.mpk.tmp"));
        // Unlike a failed delete, the refused save leaves the table as the game changed it: the
        // new note and the loaded one are both there.
        CHILD_EXPECT(gPak[3].used && gPak[0].used);
        struct stat st;
        CHILD_EXPECT(stat("saves/zp2.mpk", &st) == 0 && (st.st_mode & 0777) == 0444);
        return 0;
    });
}

// A linked pak (say, onto a synced folder) stays linked; its file keeps its mode.
TEST(PakFile, SavingWritesThroughALinkAndKeepsTheMode) {
    RunInFreshFolder([] {
        PutFile("elsewhere/real.mpk", PakImageShape().Note(0, 1, 2, {5}).Bytes());
        chmod("elsewhere/real.mpk", 0600);
        std::filesystem::create_directories("saves");
        // A relative link is followed from the folder it lies in, so the target starts with "../"
        // although the file was made from the folder above.
        std::filesystem::create_symlink("../elsewhere/real.mpk", "saves/zp2.mpk");
        PakLoad();
        gPak[1] = MakeNote(5, 6, 300);
        CHILD_EXPECT(PakSave());
        // Renaming onto the link's own path would put a plain file in its place and leave the
        // linked file old. The save has to find the real path and replace the file there.
        CHILD_EXPECT(std::filesystem::is_symlink("saves/zp2.mpk"));
        CHILD_EXPECT(FileBytes("elsewhere/real.mpk") == PakImage(gPak));
        struct stat st;
        // A replacing file starts with a mode of its own, so the old one has to be carried over:
        // 0600 must not become readable for others.
        CHILD_EXPECT(stat("elsewhere/real.mpk", &st) == 0 && (st.st_mode & 0777) == 0600);
        CHILD_EXPECT(!std::filesystem::exists("elsewhere/real.mpk.tmp"));
        return 0;
    });
}

TEST(PakFile, AGoodImageIsNotKeptAside) {
    RunInFreshFolder([] {
        // The DexDrive form has its own right size and its signature, so it counts as whole
        // although it is longer than an image.
        PutFile("saves/zp2.mpk", PakImageShape().DexDrive());
        PakLoad();
        CHILD_EXPECT(zp2test::BackupNames("kept-").empty());
        CHILD_EXPECT_EQ(zp2test::BackupNames("zp2-").size(), 1);
        return 0;
    });
}

// Two notes sharing pages read as 200 pages: the console kept the first
// that fitted and dropped the rest unseen at the next save.
TEST(PakFile, NotesThatDoNotFitAreLeftOutAtLoadSaidAndKept) {
    RunInFreshFolder([] {
        std::vector<int> shared, fits, tooMany;
        // Pages 5 to 104 make 100 for slot 0, and slot 1 starts at the same page and reads the
        // same 100. Pages 105 to 124 make 20 for slot 2.
        for (int p = 5; p < 105; ++p) shared.push_back(p);
        for (int p = 105; p < 125; ++p) fits.push_back(p);
        for (int p = 125; p < 128; ++p) tooMany.push_back(p);
        // Slot 3 reads 125, 126, 127 and the shared page 104, so it needs 4. Slots 0 and 2 take
        // 120 of the 123 pages and leave 3, one too few.
        tooMany.push_back(104);
        const PakBytes file =
            PakImageShape().Note(0, 1, 1, shared).Entry(1, 2, 2, 5).Note(2, 3, 3, fits).Note(3, 4, 4, tooMany).Bytes();
        PutFile("saves/zp2.mpk", file);
        zp2test::LogCapture log;
        PakLoad();
        CHILD_EXPECT(gPak[0].used && gPak[0].data.size() == 100 * 256);
        // Slot 1 fails the count but does not end it: slot 2 comes later and is still taken.
        CHILD_EXPECT(!gPak[1].used);
        CHILD_EXPECT(gPak[2].used && gPak[2].data == zp2test::PakPagesData(fits));
        CHILD_EXPECT(!gPak[3].used);
        CHILD_EXPECT(log.Text().find("[zp2] saves/zp2.mpk: the save in slot 1 (100 pages) does not fit on the pak; "
                                     "left out\n") != std::string::npos);
        CHILD_EXPECT(log.Text().find("slot 3 (4 pages)") != std::string::npos);
        const auto kept = zp2test::BackupNames("kept-");
        CHILD_EXPECT_EQ(kept.size(), 1);
        CHILD_EXPECT(FileBytes("saves/backups/" + kept[0]) == file);
        // What the table shows is what the next save writes: nothing goes unseen.
        CHILD_EXPECT(PakSave());
        PakTable back;
        CHILD_EXPECT(PakParse(FileBytes("saves/zp2.mpk"), back, nullptr));
        // SameTable holds only if the save wrote every note the table shows, and no more.
        CHILD_EXPECT(zp2test::SameTable(back, gPak));
        return 0;
    });
}

// Codes both 0 mean an empty slot on the image: such a note (an older file
// can hold one) would vanish unseen at the next start.
TEST(PakFile, ANoteWithoutCodesIsLeftOutAndSaid) {
    PakTable t;
    // Only slot 0 has both codes 0. Slots 1 and 2 have one each, which is enough to be found
    // again.
    t[0] = MakeNote(0, 0, 256);
    t[1] = MakeNote(0, 5, 256);
    t[2] = MakeNote(5, 0, 256);
    zp2test::LogCapture log;
    EXPECT_EQ(PakLeaveOut(t, "old.sav"), 1);
    EXPECT_FALSE(t[0].used);
    EXPECT_TRUE(t[1].used && t[2].used);
    EXPECT_EQ(log.Text(), "[zp2] old.sav: the save in slot 0 has no game or company code; left out\n");
    // The image writer skips such a note too, without help from PakLeaveOut: slot 0 gets no start
    // page, and slot 1 takes page 5 as if nothing came before it.
    PakTable u;
    u[0] = MakeNote(0, 0, 256);
    u[1] = MakeNote(7, 7, 256);
    const PakBytes image = PakImage(u);
    EXPECT_EQ(image[0x300 + 7], 0);
    EXPECT_EQ(image[0x320 + 7], 5);
}

// ---- Backups ----------------------------------------------------------------

TEST(PakBackups, TheFiveNewestDatedBackupsStayOtherNamesAreNeverRemoved) {
    RunInFreshFolder([] {
        const PakBytes file = PakImage(PakTable{});
        PutFile("saves/zp2.mpk", file);
        // Six old backups and the new one make seven; the first two go.
        for (int i = 1; i <= 6; ++i)
            PutFile("saves/backups/zp2-2001010" + std::to_string(i) + "-120000.mpk", PakBytes(1, uint8_t(i)));
        // "zp2-old.txt" begins like a dated backup but is none, so it must neither be removed nor
        // use up one of the five places.
        const char* others[] = {"kept-20000101-000000.mpk", "notes.txt", "zp2-old.txt", "mine.mpk"};
        for (const char* o : others) PutFile(std::string("saves/backups/") + o, PakBytes(2, 9));
        CHILD_EXPECT(PakBackup());
        const auto dated = zp2test::BackupNames("zp2-");
        CHILD_EXPECT_EQ(dated.size(), 6);  // five .mpk and the .txt
        CHILD_EXPECT(!std::filesystem::exists("saves/backups/zp2-20010101-120000.mpk"));
        CHILD_EXPECT(!std::filesystem::exists("saves/backups/zp2-20010102-120000.mpk"));
        CHILD_EXPECT(std::filesystem::exists("saves/backups/zp2-20010103-120000.mpk"));
        for (const char* o : others) CHILD_EXPECT(std::filesystem::exists(std::string("saves/backups/") + o));
        // The new one is the file as it lies on disk.
        CHILD_EXPECT(FileBytes("saves/backups/" + dated[4]) == file);
        return 0;
    });
}

// ---- The older single file ---------------------------------------------------

std::vector<zp2test::OldPakRecord> ThreeOldRecords() {
    // Codes, names, lengths (300, 310, 320) and fill bytes differ by record, so a reader that
    // loses its place in the file gives a wrong value somewhere.
    std::vector<zp2test::OldPakRecord> r(3);
    for (int i = 0; i < 3; ++i) {
        r[i].company = uint16_t(0x100 + i);
        r[i].game = 0x200u + i;
        r[i].name = {uint8_t(26 + i)};
        r[i].extension = {uint8_t(16 + i)};
        r[i].data.assign(300 + 10 * i, uint8_t(0x30 + i));
    }
    return r;
}

TEST(PakOldFile, RecordsCutShortAreKeptOrLeftByWhereTheCutFalls) {
    const PakBytes whole = zp2test::OldPakShape(ThreeOldRecords());
    // The file is an 8-byte magic, then for each record a 31-byte header and its data. The third
    // header starts at 8 + 331 + 341 = 680.
    const size_t third = 8 + (31 + 300) + (31 + 310);
    struct Case {
        const char* name;
        size_t length;
        int notes;
        size_t padFrom;  // of the third note's data
    };
    // A record counts once at least one byte of its data is there. With 100 of 320 bytes present
    // the note keeps its full length and the other 220 are zero; with a header alone it is
    // dropped. The magic alone is a good file without notes.
    const Case kCases[] = {
        {"whole", whole.size(), 3, 320},
        {"cut in the third header", third + 20, 2, 0},
        {"cut right after the third header", third + 31, 2, 0},
        {"cut in the third note's data", third + 31 + 100, 3, 100},
        {"magic only", 8, 0, 0},
    };
    for (const Case& c : kCases) {
        PakTable t;
        ASSERT_TRUE(PakLoadOld(PakBytes(whole.begin(), whole.begin() + c.length), t)) << c.name;
        int notes = 0;
        for (const PakNote& n : t) notes += n.used;
        EXPECT_EQ(notes, c.notes) << c.name;
        // The magic-only file has no second note to look at; the records before a cut must be
        // untouched by it.
        if (c.notes < 2) continue;
        EXPECT_EQ(t[1].company, 0x101) << c.name;
        EXPECT_EQ(t[1].game, 0x201u) << c.name;
        EXPECT_EQ(t[1].name[0], 27) << c.name;
        EXPECT_EQ(t[1].extension[0], 17) << c.name;
        EXPECT_EQ(t[1].data, PakBytes(310, 0x31)) << c.name;
        if (c.notes < 3) continue;
        ASSERT_EQ(t[2].data.size(), 320u) << c.name;
        for (size_t i = 0; i < 320; ++i) ASSERT_EQ(t[2].data[i], i < c.padFrom ? 0x32 : 0) << c.name << " " << i;
    }
}

TEST(PakOldFile, UnusedTooLongAndForeignFiles) {
    auto records = ThreeOldRecords();
    records[0].used = 0;
    // 123 pages hold 31,488 bytes, so this is one byte more than a pak can store. Only the length
    // in the header changes; the record is left out for what it claims.
    records[2].length = 31489;
    PakTable t;
    ASSERT_TRUE(PakLoadOld(zp2test::OldPakShape(records), t));
    EXPECT_FALSE(t[0].used);
    EXPECT_TRUE(t[1].used);
    EXPECT_FALSE(t[2].used);

    records = ThreeOldRecords();
    // The largest length that is still taken, exactly 123 pages.
    records[0].data.assign(31488, 1);
    ASSERT_TRUE(PakLoadOld(zp2test::OldPakShape(records), t));
    EXPECT_EQ(t[0].data.size(), 31488u);

    // An empty note, used: nothing to copy, nothing on the image.
    records = ThreeOldRecords();
    records[1].data.clear();
    ASSERT_TRUE(PakLoadOld(zp2test::OldPakShape(records), t));
    EXPECT_TRUE(t[1].used && t[1].data.empty());
    // A record without data must not upset the reading of the one after it.
    EXPECT_TRUE(t[2].used);
    PakTable back;
    // The older format can hold a used note of no bytes, but on the image a note needs a start
    // page, so it is gone after one write and read.
    ASSERT_TRUE(PakParse(PakImage(t), back, nullptr));
    EXPECT_FALSE(back[1].used);

    PakBytes bad = zp2test::OldPakShape(records);
    // Any change in the magic makes the file foreign, and so does a file too short to hold it.
    bad[6] = '2';
    EXPECT_FALSE(PakLoadOld(bad, t));
    EXPECT_FALSE(PakLoadOld(PakBytes{'Z', 'P', '2'}, t));
}

TEST(PakOldFile, TheGamesNoteIsBroughtToTheFormTheGameWrites) {
    // The same identity that the store asks for, so that the first record is taken for the game's
    // own note.
    auto& own = zp2test::FakeGameNote();
    std::vector<zp2test::OldPakRecord> records(2);
    records[0].company = own.company;
    records[0].game = own.game;
    records[0].data.assign(9216, 0x55);
    // Only the company differs, so a check of the game code alone would wrongly convert this note.
    records[1].company = 1;  // another game's note stays as it is
    records[1].game = own.game;
    records[1].data.assign(9216, 0x55);
    zp2test::gFakeStreamSize = 9190;
    // The list of calls is shared by the whole test program, so it is emptied before counting.
    zp2test::gGhostCalls.clear();
    PakTable t;
    ASSERT_TRUE(PakLoadOld(zp2test::OldPakShape(records), t));
    ASSERT_EQ(zp2test::gGhostCalls.size(), 1u);
    EXPECT_EQ(zp2test::gGhostCalls[0].length, 5800u);
    EXPECT_EQ(zp2test::gGhostCalls[0].direction, 1);
    const PakBytes& d = t[0].data;
    ASSERT_EQ(d.size(), 9216u);
    // The stream ends at 9190, so 9189 is its last byte and must stay.
    EXPECT_EQ(d[9189], 0x55);
    // The bytes from the stream's end to 9211 repeat DE AD BE EF by their place in the note, not
    // from where the filling starts. 9190 is 2 past a multiple of 4 and gets BE; 9192 is a
    // multiple of 4 and gets DE.
    EXPECT_EQ(d[9190], 0xBE);
    EXPECT_EQ(d[9191], 0xEF);
    EXPECT_EQ(d[9192], 0xDE);
    EXPECT_EQ(d[9211], 0xEF);
    // The sum covers the first 9,212 bytes, padding included, so it can be worked out only after
    // the padding is written. It goes big-endian into the last four bytes.
    const uint32_t sum = zp2_save_checksum(d.data(), 9212);
    EXPECT_EQ(d[9212], uint8_t(sum >> 24));
    EXPECT_EQ(d[9213], uint8_t(sum >> 16));
    EXPECT_EQ(d[9214], uint8_t(sum >> 8));
    EXPECT_EQ(d[9215], uint8_t(sum));
    EXPECT_EQ(t[1].data, PakBytes(9216, 0x55));

    // The block converted is the 5,800 bytes ending at the stream's end.
    PakNote note;
    // Called directly, so that the recorded address can be compared with this note's own buffer:
    // it must be 9190 - 5800 = 3390 bytes in, converted in place.
    note.data.assign(9216, 0);
    zp2test::gGhostCalls.clear();
    PakMigrateGame(note);
    ASSERT_EQ(zp2test::gGhostCalls.size(), 1u);
    EXPECT_EQ(zp2test::gGhostCalls[0].at, note.data.data() + 9190 - 5800);

    // Too small a stream or too small a note: left as it was.
    for (uint32_t stream : {0u, 5799u, 9213u}) {
        zp2test::gFakeStreamSize = stream;
        zp2test::gGhostCalls.clear();
        PakNote n;
        n.data.assign(9216, 0x55);
        PakMigrateGame(n);
        EXPECT_TRUE(zp2test::gGhostCalls.empty()) << stream;
        EXPECT_EQ(n.data, PakBytes(9216, 0x55)) << stream;
    }
    zp2test::gFakeStreamSize = 9212;  // fits exactly: the checksum only
    PakNote n;
    n.data.assign(9216, 0x55);
    PakMigrateGame(n);
    // The stream reaches right up to the checksum, so there is no padding and its last byte stays.
    EXPECT_EQ(n.data[9211], 0x55);
    // Back to the starting value, so that later tests in the same program do not convert notes by
    // accident.
    zp2test::gFakeStreamSize = 0;
}

TEST(PakOldFile, IsConvertedOnceAndRenamedOnlyAfterTheImageIsWritten) {
    struct Case {
        const char* name;
        bool magic;
        bool writable;
        bool renamed;
    };
    const Case kCases[] = {
        {"converted", true, true, true},
        {"the image cannot be written", true, false, false},
        {"not the older format", false, true, false},
    };
    for (const Case& c : kCases) {
        RunInFreshFolder([&] {
            PakBytes old = zp2test::OldPakShape(ThreeOldRecords());
            if (!c.magic) old[0] = 'X';
            PutFile(kOldPakPath, old);
            // This makes the image write fail after the older file has been read.
            if (!c.writable) std::filesystem::create_directories("saves/zp2.mpk.tmp");
            zp2test::LogCapture log;
            PakLoad();
            // Were the older file renamed before the image is on disk, a failed write would leave
            // the next start with neither file to load.
            CHILD_EXPECT_EQ(std::filesystem::exists(kOldPakPath), !c.renamed);
            CHILD_EXPECT_EQ(std::filesystem::exists(kOldPakDone), c.renamed);
            CHILD_EXPECT_EQ(std::filesystem::exists("saves/zp2.mpk"), c.magic && c.writable);
            CHILD_EXPECT_EQ(log.Text().find("[zp2] converted zp2_controller_pak.sav to saves/zp2.mpk\n") !=
                                std::string::npos,
                            c.renamed);
            // The notes are in memory even when the image could not be written, so the game can
            // use them in this run.
            CHILD_EXPECT_EQ(gPak[2].used, c.magic);
            if (c.renamed) {
                PakTable back;
                CHILD_EXPECT(PakParse(FileBytes("saves/zp2.mpk"), back, nullptr));
                // The third note has 320 bytes, which take two pages, and an image gives back
                // whole pages: 512.
                CHILD_EXPECT(back[2].data.size() == 512);  // whole pages on the pak
                CHILD_EXPECT(FileBytes(kOldPakDone) == old);
            }
            return 0;
        });
    }
}

TEST(PakOldFile, AnOverfullOlderFileKeepsWhatFitsAndSaysWhatItLeftOut) {
    RunInFreshFolder([] {
        std::vector<zp2test::OldPakRecord> records(16);
        for (int i = 0; i < 16; ++i) {
            // The company code keeps each note from being left out as one without codes; only the
            // room decides.
            records[i].company = uint16_t(i + 1);
            // Two notes of 60 pages leave 3 of the 123 free. Each of the other fourteen needs all
            // 123, so none of them fits.
            records[i].data.assign(i < 2 ? 60 * 256 : 31488, uint8_t(i));
        }
        PutFile(kOldPakPath, zp2test::OldPakShape(records));
        zp2test::LogCapture log;
        PakLoad();
        CHILD_EXPECT(gPak[0].used && gPak[1].used);
        for (int i = 2; i < 16; ++i) CHILD_EXPECT(!gPak[i].used);
        CHILD_EXPECT(log.Text().find("[zp2] zp2_controller_pak.sav: the save in slot 15 (123 pages) does not fit") !=
                     std::string::npos);
        PakTable back;
        CHILD_EXPECT(PakParse(FileBytes("saves/zp2.mpk"), back, nullptr));
        // The kept notes are whole pages long, so the image reads back exactly as the table.
        CHILD_EXPECT(zp2test::SameTable(back, gPak));
        // The older file, renamed, still holds every note.
        CHILD_EXPECT(std::filesystem::exists(kOldPakDone));
        return 0;
    });
}

}  // namespace
