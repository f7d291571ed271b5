// The game's pak calls over the pak store, on records in game memory. Each
// case runs in a child in a fresh working folder, so the pak starts empty.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "game/core/address.h"
#include "port/input/pak_calls.h"
#include "port/assets/assets.h"
#include "port/input/pak_store.h"
#include "port/input/save_checksum.h"
#include "tests/port/input/pak_test_kit.h"
#include "tests/support/game_core.h"
#include "zp2_data.h"

namespace {

using zp2test::FileBytes;
using zp2test::MakeNote;
using zp2test::TestWord;

// These helpers return game addresses, which GamePtr turns into host pointers. The areas are
// spaced so that the handle, out words, name, extension and buffer do not overlap; a few cases use
// 0x400 for a second handle.
uint32_t Handle() { return TestWord(0); }
uint32_t Out(int i) { return TestWord(0x100 + 4 * i); }
uint32_t Name() { return TestWord(0x200); }
uint32_t Ext() { return TestWord(0x210); }
uint32_t Buffer() { return TestWord(0x1000); }
int32_t OutWord(int i) {
    int32_t v;
    std::memcpy(&v, GamePtr<void>(Out(i)), 4);
    return v;
}

// The note the calls name: codes 0x3459 / 0x4E5A324F with the name and
// extension at Name() and Ext().
constexpr uint16_t kCompany = 0x3459;
constexpr uint32_t kGame = 0x4E5A324F;
// Besides returning a note, this writes its name and a zero extension to the game memory that the
// calls read. Allocate cases therefore call Named(0) just for that effect and drop the note.
PakNote Named(size_t bytes) {
    PakNote n = MakeNote(kGame, kCompany, bytes);
    std::memcpy(GamePtr<void>(Name()), n.name.data(), 16);
    std::memset(GamePtr<void>(Ext()), 0, 4);
    return n;
}

// A handle opened on port 0, the pak loaded (no file), the notes given.
void Arrange(std::initializer_list<std::pair<int, PakNote>> notes) {
    // The 0x200 bytes end right below Name(). Named() in the argument list has already run by now,
    // so clearing any further would wipe the name it wrote.
    std::memset(GamePtr<void>(TestWord(0)), 0, 0x200);  // the handle and out words; Named() set the name
    // Opening comes before the slots are filled, because the first call loads the pak; a load
    // after that point could replace the notes. PakSave then puts the same notes on disk.
    func_8008B858(0, Handle(), 0);
    for (const auto& [slot, note] : notes) gPak[slot] = note;
    PakSave();
}

// On success, and also when the note already exists, the slot number arrives in Out(0).
int32_t Allocate(int32_t length) { return func_800884E8(Handle(), kCompany, kGame, Name(), Ext(), length, Out(0)); }
// With write 0 the note's bytes go to Buffer(); with write 1 they come from it. Offset and length
// must be multiples of 32, otherwise the result is 5.
int32_t Io(int32_t file, int32_t write, int32_t offset, int32_t length) {
    return func_8008A994(Handle(), file, write, offset, length, Buffer());
}

// The call and the check after it are separate functions because the check looks at what the call
// left in game memory, in gPak and on disk. Both must run in the same child.
struct CallCase {
    const char* name;
    std::function<int32_t()> call;  // arranges and calls
    int32_t result;
    std::function<bool()> after;  // what else must hold
};

bool Always() { return true; }

const std::vector<CallCase>& Cases() {
    // Built once, and building it runs no pak call: the work sits in lambdas that first execute
    // inside the child.
    static const std::vector<CallCase> kCases = {
        {"open port 1: no pak, handle untouched",
         [] {
             Arrange({});
             // The pattern shows whether the failed open wrote anything: the first and last of the
             // 104 bytes must still be 0xAA.
             std::memset(GamePtr<void>(TestWord(0x400)), 0xAA, 104);
             return func_8008B858(7, TestWord(0x400), 1);
         },
         1, [] { return *GamePtr<uint8_t>(TestWord(0x400)) == 0xAA && *GamePtr<uint8_t>(TestWord(0x400 + 103)) == 0xAA; }},
        {"open port 0",
         [] {
             // Filled with non-zero bytes so that the zeros found in the rest of the handle
             // afterwards must come from the open itself.
             std::memset(GamePtr<void>(TestWord(0x400)), 0xAA, 104);
             return func_8008B858(0x1234, TestWord(0x400), 0);
         },
         0,
         [] {
             const PakHandle* h = GamePtr<PakHandle>(TestWord(0x400));
             for (uint8_t b : h->rest)
                 if (b != 0) return false;
             return h->status == 1 && h->queue == 0x1234 && h->channel == 0 && gPakLoaded;
         }},
        {"presence: port 0 only",
         [] {
             *GamePtr<uint8_t>(Out(0)) = 0;
             return func_8008B248(0, Out(0));
         },
         0, [] { return *GamePtr<uint8_t>(Out(0)) == 1; }},
        {"allocate, null handle", [] { return func_800884E8(0, 1, 1, Name(), Ext(), 256, Out(0)); }, 1, Always},
        {"allocate, handle of port 1",
         [] {
             Arrange({});
             // Arrange opened the handle on port 0, so the channel is changed afterwards. The
             // calls take the port from the handle and answer 1 for any but port 0.
             GamePtr<PakHandle>(Handle())->channel = 1;
             return Allocate(256);
         },
         1, Always},
        {"allocate 0 bytes", [] { Arrange({}); Named(0); return Allocate(0); }, 5, Always},
        {"allocate -1 bytes", [] { Arrange({}); Named(0); return Allocate(-1); }, 5, Always},
        {"allocate with codes 0 and 0",
         [] {
             Arrange({});
             Named(0);
             // The low 16 bits of 0x10000 are zero, so this counts as company code 0. Code 5 needs
             // both codes to be zero: the next case has company 1 with game 0 and succeeds.
             return func_800884E8(Handle(), 0x10000, 0, Name(), Ext(), 256, Out(0));
         },
         5, [] { return !gPak[0].used; }},
        {"allocate with a company code alone",
         [] {
             Arrange({});
             Named(0);
             return func_800884E8(Handle(), 1, 0, Name(), Ext(), 256, Out(0));
         },
         0, [] { return gPak[0].used; }},
        {"allocate an existing note",
         [] {
             Arrange({{4, Named(256)}});
             // Asks for 512 bytes, but the note in slot 4 keeps its 256: the call reports the slot
             // with code 9 and resizes nothing.
             return Allocate(512);
         },
         9, [] { return OutWord(0) == 4 && gPak[4].data.size() == 256; }},
        {"allocate 1 byte takes one page in the lowest free slot, on disk at once",
         [] {
             Arrange({{0, MakeNote(1, 1, 256)}});
             Named(0);
             // Slot 0 is taken, so slot 1 is the lowest free one, and 1 byte is rounded up to a
             // zeroed page of 256. The file is parsed afterwards to show that the call saved
             // without a PakSave from the test.
             return Allocate(1);
         },
         0,
         [] {
             PakTable disk;
             return OutWord(0) == 1 && gPak[1].data == std::vector<uint8_t>(256, 0) && gPak[1].game == kGame &&
                    PakParse(FileBytes("saves/zp2.mpk"), disk, nullptr) && disk[1].used;
         }},
        {"allocate 1,000 bytes with 120 pages used",
         [] {
             Arrange({{0, MakeNote(1, 1, 120 * 256)}});
             Named(0);
             // The pak has 123 pages for notes (31488 / 256), so 120 used pages leave 3. 1,000
             // bytes need 4 and give code 7; the 768 of the next case need exactly 3 and fit.
             return Allocate(1000);
         },
         7, [] { return !gPak[1].used; }},
        {"allocate 768 bytes with 120 pages used",
         [] {
             Arrange({{0, MakeNote(1, 1, 120 * 256)}});
             Named(0);
             return Allocate(768);
         },
         0, Always},
        {"allocate the largest length", [] { Arrange({}); Named(0); return Allocate(0x7FFFFFFF); }, 7, Always},
        {"allocate with every slot used",
         [] {
             Arrange({});
             // Sixteen notes of one page leave plenty of space, so the refusal is about slots:
             // code 8, not the 7 of a full pak.
             for (int i = 0; i < 16; ++i) gPak[i] = MakeNote(100 + i, 1, 256);
             Named(0);
             return Allocate(256);
         },
         8, Always},
        {"delete, handle of port 1",
         [] {
             Arrange({{2, Named(256)}});
             GamePtr<PakHandle>(Handle())->channel = 1;
             return func_8008A288(Handle(), kCompany, kGame, Name(), Ext());
         },
         1, [] { return gPak[2].used; }},
        {"delete a missing note",
         [] {
             Arrange({{2, Named(256)}});
             // A game code that is off by one matches no note, so the note in slot 2 must survive.
             return func_8008A288(Handle(), kCompany, kGame + 1, Name(), Ext());
         },
         5, [] { return gPak[2].used; }},
        {"delete, on disk at once",
         [] {
             // The second note shows that only the named one goes, in memory and in the file. No
             // backup is expected, since this case does not set D_80093EC0 and its neighbours to
             // the note, as the backup test further down does.
             Arrange({{2, Named(256)}, {3, MakeNote(9, 9, 256)}});
             return func_8008A288(Handle(), kCompany, kGame, Name(), Ext());
         },
         0,
         [] {
             PakTable disk;
             return !gPak[2].used && gPak[2].data.empty() && PakParse(FileBytes("saves/zp2.mpk"), disk, nullptr) &&
                    !disk[2].used && disk[3].used && zp2test::BackupNames().empty();
         }},
        {"read or write, file -1", [] { Arrange({{0, Named(256)}}); return Io(-1, 0, 0, 32); }, 5, Always},
        {"read or write, file 16", [] { Arrange({{0, Named(256)}}); return Io(16, 1, 0, 32); }, 5, Always},
        {"read at offset 16", [] { Arrange({{0, Named(256)}}); return Io(0, 0, 16, 32); }, 5, Always},
        {"read 16 bytes", [] { Arrange({{0, Named(256)}}); return Io(0, 0, 0, 16); }, 5, Always},
        {"read at offset -32", [] { Arrange({{0, Named(256)}}); return Io(0, 0, -32, 32); }, 5, Always},
        {"read -32 bytes", [] { Arrange({{0, Named(256)}}); return Io(0, 0, 32, -32); }, 5, Always},
        {"read an unused slot", [] { Arrange({{0, Named(256)}}); return Io(1, 0, 0, 32); }, 5, Always},
        {"read past the note's end", [] { Arrange({{0, Named(256)}}); return Io(0, 0, 224, 64); }, 5, Always},
        {"read to the note's end exactly",
         [] {
             Arrange({{0, Named(256)}});
             // The end is inclusive: 224 + 32 = 256 is the note's size and passes, while 224 + 64
             // = 288 in the case above gives 5.
             return Io(0, 0, 224, 32);
         },
         0, [] { return std::memcmp(GamePtr<void>(Buffer()), gPak[0].data.data() + 224, 32) == 0; }},
        {"read where offset + length wraps 32 bits",
         [] {
             Arrange({{0, Named(256)}});
             // Both values are multiples of 32, so the alignment rule lets them through. Their sum
             // 0xFFFFFFC0 is -64 as a signed 32-bit number, which a plain comparison with the
             // note's size would accept.
             return Io(0, 0, 0x7FFFFFE0, 0x7FFFFFE0);
         },
         5, Always},
        {"write 32 bytes at 0, on disk at once",
         [] {
             Arrange({{0, Named(512)}});
             for (int i = 0; i < 32; ++i) GamePtr<uint8_t>(Buffer())[i] = uint8_t(0xC0 + i);
             return Io(0, 1, 0, 32);
         },
         0,
         [] {
             const auto disk = FileBytes("saves/zp2.mpk");
             // Slot 0 is the only note, so its data starts at page 5 of the image, byte 1280; the
             // 5 pages before it and the 123 for notes make up the 32768 bytes. Byte 31 of the
             // write is 0xC0 + 31 = 0xDF, and byte 32 must keep its old value.
             return disk.size() == 32768 && disk[5 * 256] == 0xC0 && disk[5 * 256 + 31] == 0xDF &&
                    gPak[0].data[32] == MakeNote(0, 0, 512).data[32];
         }},
        {"state, file -1", [] { Arrange({{0, Named(256)}}); return func_8008AD98(Handle(), -1, Out(0)); }, 5, Always},
        {"state, unused slot", [] { Arrange({{0, Named(256)}}); return func_8008AD98(Handle(), 3, Out(0)); }, 5, Always},
        {"state of a note",
         [] {
             PakNote n = Named(512);
             n.extension = {26, 0, 0, 0};
             Arrange({{6, n}});
             // The fill lets the check see that byte 30, behind the fields of the state, is left
             // alone.
             std::memset(GamePtr<void>(Out(0)), 0xEE, 32);
             return func_8008AD98(Handle(), 6, Out(0));
         },
         0,
         [] {
             PakNoteState s;
             std::memcpy(&s, GamePtr<void>(Out(0)), sizeof s);
             return s.size == 512 && s.game == kGame && s.company == kCompany && s.extension[0] == 26 &&
                    std::memcmp(s.name, gPak[6].name.data(), 16) == 0 && *GamePtr<uint8_t>(Out(0) + 30) == 0xEE;
         }},
        {"find the lowest slot",
         [] {
             // Two notes with the same codes, name and extension: the search must stop at slot 9
             // and not report 12.
             Arrange({{9, Named(256)}, {12, Named(256)}});
             return func_8008B088(Handle(), kCompany, kGame, Name(), Ext(), Out(0));
         },
         0, [] { return OutWord(0) == 9; }},
        {"find a missing note",
         [] {
             Arrange({{9, Named(256)}});
             *GamePtr<uint8_t>(Ext()) = 1;
             // Ext() was changed after Named() had zeroed it, so codes and name still match and
             // the extension alone makes the search fail.
             return func_8008B088(Handle(), kCompany, kGame, Name(), Ext(), Out(0));
         },
         5, Always},
        {"free space of an empty pak",
         [] {
             Arrange({});
             return func_8008B5B8(Handle(), Out(0));
         },
         0, [] { return OutWord(0) == 31488; }},
        {"free space counts a part page whole",
         [] {
             Arrange({});
             // 257 bytes occupy two pages, so 512 are missing from the free space. The note is put
             // in gPak without a save, so the count has to come from memory.
             gPak[1] = MakeNote(1, 1, 257);
             return func_8008B5B8(Handle(), Out(0));
         },
         0, [] { return OutWord(0) == 31488 - 512; }},
        {"free space, handle of port 1",
         [] {
             Arrange({});
             GamePtr<PakHandle>(Handle())->channel = 1;
             return func_8008B5B8(Handle(), Out(0));
         },
         1, Always},
        {"note count of an empty pak", [] { Arrange({}); return func_8008B708(Handle(), Out(0), Out(1)); }, 0,
         [] { return OutWord(0) == 16 && OutWord(1) == 0; }},
        {"note count",
         [] {
             // Out(0) receives the number of slots, 16 whatever the pak holds, and Out(1) the
             // number of notes in use.
             Arrange({{3, MakeNote(1, 1, 256)}, {15, MakeNote(2, 2, 256)}});
             return func_8008B708(Handle(), Out(0), Out(1));
         },
         0, [] { return OutWord(0) == 16 && OutWord(1) == 2; }},
        {"note count, null handle", [] { return func_8008B708(0, Out(0), Out(1)); }, 1, Always},
        {"rumble pak open", [] { return func_8008CCE8(0, Handle(), 0); }, 1, Always},
        {"motor start", [] { return func_8008CA00(Handle()); }, 0, Always},
        {"motor stop", [] { return func_8008C898(Handle()); }, 0, Always},
    };
    return kCases;
}

TEST(PakCalls, EachCallWithItsCodes) {
    for (const CallCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A child per case keeps gPak, gPakLoaded, game memory and the files of one case from
        // reaching the next.
        zp2test::RunInFreshFolder([&] {
            const int32_t r = c.call();
            CHILD_EXPECT_EQ(r, c.result);
            CHILD_EXPECT(c.after());
            return 0;
        });
    }
}

// Whichever call comes first in a run reads the image file.
TEST(PakCalls, TheFirstCallOfARunLoadsThePak) {
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t result;
        std::function<bool()> after;
    };
    // The results depend on the note in the file: allocate, for instance, can answer 9 with slot 0
    // only if that note was loaded first. Opening port 1 fails but must load the pak all the same.
    const Case kCases[] = {
        {"open, port 1", [] { return func_8008B858(0, Handle(), 1); }, 1, Always},
        {"allocate", [] { return Allocate(256); }, 9, [] { return OutWord(0) == 0; }},
        {"delete", [] { return func_8008A288(Handle(), kCompany, kGame, Name(), Ext()); }, 0,
         [] { return !gPak[0].used; }},
        {"read", [] { return Io(0, 0, 0, 32); }, 0, Always},
        {"state", [] { return func_8008AD98(Handle(), 0, Out(0)); }, 0, Always},
        {"find", [] { return func_8008B088(Handle(), kCompany, kGame, Name(), Ext(), Out(0)); }, 0, Always},
        {"free space", [] { return func_8008B5B8(Handle(), Out(0)); }, 0, [] { return OutWord(0) == 31488 - 512; }},
        {"note count", [] { return func_8008B708(Handle(), Out(0), Out(1)); }, 0, [] { return OutWord(1) == 1; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        zp2test::RunInFreshFolder([&] {
            PakTable t;
            // Named() also sets Name() and Ext() here, so the calls that search by name find the
            // note in slot 0.
            t[0] = Named(512);
            zp2test::PutFile("saves/zp2.mpk", PakImage(t));
            // The handle is zeroed by hand because opening it with func_8008B858 would already
            // load the pak and spoil the test.
            std::memset(GamePtr<void>(Handle()), 0, sizeof(PakHandle));  // a handle of port 0
            CHILD_EXPECT_EQ(c.call(), c.result);
            CHILD_EXPECT(gPakLoaded);
            CHILD_EXPECT(c.after());
            return 0;
        });
    }
}

// Writing its save at another size, the game deletes its note and creates
// it anew: the note is backed up first, another game's note is not.
TEST(PakCalls, DeletingTheGamesOwnNoteBacksUpThePakFirst) {
    zp2test::RunInFreshFolder([] {
        PakNote own = Named(512);
        own.extension = {0, 0, 0, 0};
        // These four globals tell the store which note is the game's own: company, game, name and
        // extension.
        D_80093EC0 = kCompany;
        D_80093EC4 = kGame;
        std::memcpy(D_80093ECC, own.name.data(), 16);
        std::memset(D_80093EC8, 0, 4);
        // Differs from the own note in the extension alone, so a comparison that skipped the
        // extension would back up the pak here too.
        PakNote foreign = own;
        foreign.extension = {51, 0, 0, 0};  // the pak check's test note
        Arrange({{0, foreign}, {1, own}});
        const auto before = FileBytes("saves/zp2.mpk");
        *GamePtr<uint8_t>(Ext()) = 51;
        CHILD_EXPECT_EQ(func_8008A288(Handle(), kCompany, kGame, Name(), Ext()), 0);
        CHILD_EXPECT(zp2test::BackupNames().empty());
        // The state between the two deletes. The backup must equal it byte for byte, which shows
        // that it was taken after the first delete and before the second changed the file.
        const auto middle = FileBytes("saves/zp2.mpk");
        *GamePtr<uint8_t>(Ext()) = 0;
        CHILD_EXPECT_EQ(func_8008A288(Handle(), kCompany, kGame, Name(), Ext()), 0);
        const auto backups = zp2test::BackupNames();
        CHILD_EXPECT_EQ(backups.size(), 1);
        CHILD_EXPECT(FileBytes("saves/backups/" + backups[0]) == middle);
        // Proves that the first delete reached the disk; with equal images the comparison above
        // could not tell the two moments apart.
        CHILD_EXPECT(middle != before);
        PakTable t;
        CHILD_EXPECT(PakParse(FileBytes("saves/backups/" + backups[0]), t, nullptr) && t[1].used);
        return 0;
    });
}

// With the save writer in the game the older file's note is brought to the
// stream's form: its ghost (the stream's last 5,800 bytes) to the N64's
// order, the pak write's filler after the stream, and a fresh checksum.
TEST(PakCalls, TheGameNoteOfAnOlderFileGetsTheStreamsGhostOrderAndFiller) {
    zp2test::RunInFreshFolder([] {
        constexpr uint32_t kStream = 9190, kGhost = 5800, kNote = 9216;
        CHILD_EXPECT_EQ(PakSaveStreamSize(), kStream);
        PakNote n = MakeNote(1, 1, kNote);
        std::vector<uint8_t> want = n.data;
        // The expected bytes are built by hand in the order that matters: ghost (bytes 3390 to
        // 9189), filler, then the checksum, which covers both.
        zp2_save_ghost(want.data() + kStream - kGhost, kGhost, 1);
        const uint8_t filler[4] = {0xDE, 0xAD, 0xBE, 0xEF};
        // The filler follows the offset in the note, not its own start: 9190 % 4 is 2, so the
        // first byte is 0xBE. It ends at 9211, before the 4 checksum bytes.
        for (uint32_t k = kStream; k < kNote - 4; ++k) want[k] = filler[k % 4];
        const uint32_t sum = zp2_save_checksum(want.data(), kNote - 4);
        // Stores the sum with its highest byte first, at 9212 to 9215.
        for (int i = 0; i < 4; ++i) want[kNote - 4 + i] = uint8_t(sum >> (24 - 8 * i));
        PakMigrateGame(n);
        CHILD_EXPECT(n.data == want);
        // A note too small for the stream and its checksum stays as it was.
        PakNote small = MakeNote(1, 1, kStream + 3);
        const auto before = small.data;
        // 9193 bytes are one short of the 9194 that the stream and a 4-byte checksum take, so this
        // is the largest note that must stay unchanged.
        PakMigrateGame(small);
        CHILD_EXPECT(small.data == before);
        return 0;
    });
}

}  // namespace
