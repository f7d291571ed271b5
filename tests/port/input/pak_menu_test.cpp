// The Saves page's side of the pak: listing, delete, export and import.
#include <gtest/gtest.h>

#include <filesystem>

#include "port/input/pak_store.h"
#include "port/input/zp2_pak.h"
#include "tests/port/input/pak_test_kit.h"
#include "tests/support/log_capture.h"
#include "tests/support/pak_image_shape.h"

namespace {

using zp2test::FileBytes;
using zp2test::PakBytes;
using zp2test::PakImageShape;
using zp2test::PutFile;
using zp2test::RunInFreshFolder;

// Letters count up from 26 for 'A', so 'S' is 26 + 18 = 44. The twelve entries not given are 0,
// which ends the name.
constexpr std::array<uint8_t, 16> kSave = {44, 26, 47, 30};  // "SAVE"

TEST(PakMenu, CharacterCodesForDisplay) {
    struct Case {
        uint8_t code;
        char shown;
    };
    // The rows stand at both ends of each run: 16 to 25 are digits, 26 to 51 letters, 52 to 65
    // punctuation. Code 0 gives a zero char and not '?', since it ends a name. Code 64 is a real
    // '?', while 1, 14, 66 and 255 show one for want of a character.
    const Case kCases[] = {{0, 0},     {15, ' '},  {16, '0'},  {25, '9'},  {26, 'A'},  {51, 'Z'}, {52, '!'},
                           {53, '"'},  {54, '#'},  {55, '\''}, {56, '*'},  {57, '+'},  {58, ','}, {59, '-'},
                           {60, '.'},  {61, '/'},  {62, ':'},  {63, '='},  {64, '?'},  {65, '@'}, {66, '?'},
                           {14, '?'},  {1, '?'},   {255, '?'}};
    // The cast prints the code as a number; a uint8_t would be streamed as a character.
    for (const Case& c : kCases) EXPECT_EQ(PakName(c.code), c.shown) << int(c.code);
}

TEST(PakMenu, ListShowsNamesPagesAndFreeSpace) {
    RunInFreshFolder([] {
        std::array<uint8_t, 16> spaces;
        spaces.fill(15);
        std::array<uint8_t, 16> trailing = kSave;
        trailing[4] = 15;
        trailing[5] = 15;
        trailing[6] = 0;
        trailing[7] = 26;  // after the end: not shown
        // Each note tries one rule. A name of spaces counts as no name, an extension stops at its
        // first 0 (so the 30 is not shown), spaces at the end of a name are dropped, and an
        // extension can stand without a name. In slot 7 the space belongs to the extension, where
        // it stays.
        PutFile("saves/zp2.mpk", PakImageShape()
                                     .Note(0, 1, 1, {5}, spaces)
                                     .Note(2, 1, 2, {6, 7}, kSave, {26, 0, 30, 0})
                                     .Note(5, 1, 3, {8}, trailing)
                                     .Note(6, 1, 4, {9}, {}, {26, 27, 28, 29})
                                     .Note(7, 1, 5, {10}, spaces, {15, 0})
                                     .Bytes());
        int freePages = -1;
        const auto list = Zp2PakList(&freePages);
        // The list holds used slots only, so its index is not the slot number: list[2] is slot 5.
        CHILD_EXPECT_EQ(list.size(), 5);
        CHILD_EXPECT(list[0].slot == 0 && list[0].name == "(no name)" && list[0].pages == 1);
        CHILD_EXPECT(list[1].slot == 2 && list[1].name == "SAVE.A" && list[1].pages == 2);
        CHILD_EXPECT(list[2].slot == 5 && list[2].name == "SAVE");
        CHILD_EXPECT(list[3].name == ".ABCD");
        CHILD_EXPECT(list[4].name == ". ");
        // A pak has 128 pages and keeps the first 5 for its own tables, which leaves 123 for
        // notes. The five notes here take 1 + 2 + 1 + 1 + 1 = 6 of them.
        CHILD_EXPECT_EQ(freePages, 123 - 6);
        return 0;
    });
}

TEST(PakMenu, DeleteBacksUpFirstAndRefusesWhatIsNotThere) {
    RunInFreshFolder([] {
        PutFile("saves/zp2.mpk", PakImageShape().Note(0, 1, 1, {5}).Note(3, 2, 2, {6}).Bytes());
        PakLoad();
        // A change since the start, so the backup before the delete shows.
        gPak[4] = zp2test::MakeNote(7, 7, 256);
        CHILD_EXPECT(PakSave());
        const PakBytes before = FileBytes("saves/zp2.mpk");

        // -1 and 16 lie just outside the slots 0 to 15; 1 and 15 are inside but empty.
        for (int slot : {-1, 16, 1, 15}) CHILD_EXPECT(!Zp2PakDelete(slot));
        CHILD_EXPECT(FileBytes("saves/zp2.mpk") == before);

        CHILD_EXPECT(Zp2PakDelete(3));
        CHILD_EXPECT(!gPak[3].used);
        PakTable back;
        CHILD_EXPECT(PakParse(FileBytes("saves/zp2.mpk"), back, nullptr));
        CHILD_EXPECT(back[0].used && !back[3].used && back[4].used);
        bool backedUp = false;
        // The load made a dated backup too, so all of them are searched for one that equals the
        // file just before the delete.
        for (const auto& name : zp2test::BackupNames("zp2-"))
            backedUp |= FileBytes("saves/backups/" + name) == before;
        CHILD_EXPECT(backedUp);
        return 0;
    });
}

TEST(PakMenu, ADeleteAsTheFirstCallLoadsThePakFirst) {
    RunInFreshFolder([] {
        PutFile("saves/zp2.mpk", PakImageShape().Note(0, 1, 1, {5}).Note(1, 2, 2, {6}).Bytes());
        // Without a load the table would be empty: slot 0 would look unused and the delete would
        // be refused, and a save from such a table would lose slot 1 as well.
        CHILD_EXPECT(Zp2PakDelete(0));
        PakTable back;
        CHILD_EXPECT(PakParse(FileBytes("saves/zp2.mpk"), back, nullptr));
        CHILD_EXPECT(!back[0].used && back[1].used);
        return 0;
    });
}

TEST(PakMenu, DeletingAnEmptySlotMakesNoBackupAndNoWrite) {
    RunInFreshFolder([] {
        PutFile("saves/zp2.mpk", PakImageShape().Note(0, 1, 1, {5}).Bytes());
        PakLoad();
        // The load made a backup of its own; with the folder gone, one made by the refused delete
        // would show.
        std::filesystem::remove_all("saves/backups");
        // The time stamp also catches a rewrite with the same bytes, which comparing contents
        // would miss.
        const auto stamp = std::filesystem::last_write_time("saves/zp2.mpk");
        CHILD_EXPECT(!Zp2PakDelete(1));
        CHILD_EXPECT(!std::filesystem::exists("saves/backups"));
        CHILD_EXPECT(std::filesystem::last_write_time("saves/zp2.mpk") == stamp);
        return 0;
    });
}

// The page asks for a restart after a delete or import that says true; one
// that never reached the file must say false and change nothing.
TEST(PakMenu, AFailedSaveGivesFalseAndLeavesTheTable) {
    RunInFreshFolder([] {
        PutFile("saves/zp2.mpk", PakImageShape().Note(0, 1, 1, {5}).Note(1, 2, 2, {6}).Bytes());
        PutFile("other.mpk", PakImageShape().Note(9, 3, 3, {7}).Bytes());
        PakLoad();
        // A folder where the temporary file belongs makes the save fail while the old image stays
        // readable.
        std::filesystem::create_directories("saves/zp2.mpk.tmp");
        CHILD_EXPECT(!Zp2PakDelete(1));
        // Memory has to agree with the file. Were the slot left empty, the note would be gone from
        // the list and yet come back at the next start.
        CHILD_EXPECT(gPak[1].used && gPak[1].game == 2);
        std::string error;
        CHILD_EXPECT(!Zp2PakImport("other.mpk", &error));
        CHILD_EXPECT(error == "could not write saves/zp2.mpk");
        CHILD_EXPECT(gPak[0].used && gPak[1].used && !gPak[9].used);
        CHILD_EXPECT_EQ(Zp2PakList().size(), 2);
        return 0;
    });
}

TEST(PakMenu, ExportWritesTheWholeImage) {
    RunInFreshFolder([] {
        PutFile("saves/zp2.mpk", PakImageShape().Note(0, 1, 1, {9, 7}).Bytes());
        std::string error = "untouched";
        CHILD_EXPECT(Zp2PakExport("copy.mpk", &error));  // the first call: it loads the pak
        CHILD_EXPECT(error == "untouched");
        PakTable copy;
        CHILD_EXPECT(PakParse(FileBytes("copy.mpk"), copy, nullptr));
        // The data comes in chain order, page 9 before page 7, although the export packs it into
        // pages 5 and 6.
        CHILD_EXPECT(copy[0].data == zp2test::PakPagesData({9, 7}));
        CHILD_EXPECT(FileBytes("copy.mpk") == PakImage(gPak));
        CHILD_EXPECT(!std::filesystem::exists("copy.mpk.tmp"));

        CHILD_EXPECT(!Zp2PakExport("missing/copy.mpk", &error));
        CHILD_EXPECT(error == "could not write missing/copy.mpk");
        // An export does not make the folders on its path; it fails instead.
        CHILD_EXPECT(!std::filesystem::exists("missing"));
        CHILD_EXPECT(!Zp2PakExport("missing/copy.mpk"));
        return 0;
    });
}

TEST(PakMenu, ImportReplacesEveryNoteAfterABackup) {
    struct Case {
        const char* name;
        bool dexDrive;
    };
    for (const Case& c : {Case{"image", false}, Case{"DexDrive file", true}}) {
        RunInFreshFolder([&] {
            const PakBytes current = PakImageShape().Note(0, 1, 1, {5}).Bytes();
            PutFile("saves/zp2.mpk", current);
            // A slot other than the current note's shows that the import replaces the table and
            // does not merge into it: slot 0 must end up empty.
            const PakImageShape incoming = PakImageShape().Note(4, 5, 6, {30, 10});
            PutFile("in.mpk", c.dexDrive ? incoming.DexDrive() : incoming.Bytes());
            zp2test::LogCapture log;
            std::string error;
            CHILD_EXPECT(Zp2PakImport("in.mpk", &error));
            CHILD_EXPECT(!gPak[0].used);
            CHILD_EXPECT(gPak[4].used && gPak[4].data == zp2test::PakPagesData({30, 10}));
            PakTable back;
            CHILD_EXPECT(PakParse(FileBytes("saves/zp2.mpk"), back, nullptr));
            CHILD_EXPECT(zp2test::SameTable(back, gPak));
            bool backedUp = false;
            for (const auto& name : zp2test::BackupNames("zp2-"))
                backedUp |= FileBytes("saves/backups/" + name) == current;
            CHILD_EXPECT(backedUp);
            CHILD_EXPECT(log.Text().find("[zp2] imported a Controller Pak from in.mpk\n") != std::string::npos);
            return 0;
        });
    }
}

TEST(PakMenu, ImportRefusalsLeaveThePak) {
    std::vector<int> shared;
    for (int p = 5; p < 67; ++p) shared.push_back(p);  // 62 pages, read twice: 124
    PakBytes small(32767, 0);
    struct Case {
        const char* name;
        PakBytes file;
        bool present;
        std::string error;
    };
    // The files fail at different stages: reading, the size check (one byte short of 32,768), a
    // chain that starts below page 5, and the page count.
    const Case kCases[] = {
        {"missing", {}, false, "could not read nothere.mpk"},
        {"too small", small, true, "not a Controller Pak file (too small)"},
        {"damaged", PakImageShape().Entry(0, 1, 1, 2).Bytes(), true,
         "a damaged Controller Pak file (a save points nowhere)"},
        {"124 pages", PakImageShape().Note(0, 1, 1, shared).Entry(1, 2, 2, 5).Bytes(), true,
         "not a Controller Pak file (more data than a pak holds)"},
    };
    for (const Case& c : kCases) {
        RunInFreshFolder([&] {
            const PakBytes current = PakImageShape().Note(2, 1, 1, {5}).Bytes();
            PutFile("saves/zp2.mpk", current);
            PakLoad();
            if (c.present) PutFile("nothere.mpk", c.file);
            std::string error;
            CHILD_EXPECT(!Zp2PakImport("nothere.mpk", &error));
            CHILD_EXPECT(error == c.error);
            // The error text is optional, so a refusal must also work without it.
            CHILD_EXPECT(!Zp2PakImport("nothere.mpk"));
            CHILD_EXPECT(gPak[2].used);
            CHILD_EXPECT(FileBytes("saves/zp2.mpk") == current);
            return 0;
        });
    }
    // 123 pages fit.
    RunInFreshFolder([] {
        // Pages 5 to 127 are all 123 data pages, so a single note can fill the pak.
        std::vector<int> all;
        for (int p = 5; p < 128; ++p) all.push_back(p);
        PutFile("full.mpk", PakImageShape().Note(0, 1, 1, all).Bytes());
        CHILD_EXPECT(Zp2PakImport("full.mpk"));
        int freePages = -1;
        Zp2PakList(&freePages);
        CHILD_EXPECT_EQ(freePages, 0);
        return 0;
    });
}

TEST(PakMenu, ImportReadsNoMoreThanADexDriveFileNeeds) {
    RunInFreshFolder([] {
        PakBytes big = PakImageShape().Note(0, 1, 1, {5}).Bytes();
        big.resize(8u << 20, 0x5A);
        PutFile("big.mpk", big);
        PakBytes head;
        CHILD_EXPECT(ReadAll("big.mpk", head));
        // A DexDrive file is a 4,160-byte header and a 32,768-byte image, 36,928 in all. The one
        // byte more lets a longer file be told from an exact one.
        CHILD_EXPECT_EQ(head.size(), 36929);
        CHILD_EXPECT(std::equal(head.begin(), head.end(), big.begin()));
        // The first 32,768 bytes are a whole image, and the bytes after them do not stop the
        // import.
        CHILD_EXPECT(Zp2PakImport("big.mpk"));
        CHILD_EXPECT(gPak[0].used);
        PakBytes empty;
        PutFile("empty.mpk", {});
        CHILD_EXPECT(ReadAll("empty.mpk", empty) && empty.empty());
        // The import above has made this folder. Reading a folder is a failure, whereas an empty
        // file is a good read of no bytes.
        CHILD_EXPECT(!ReadAll("saves", empty));
        return 0;
    });
}

}  // namespace
