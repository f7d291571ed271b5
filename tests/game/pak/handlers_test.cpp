// The controller-pak request handlers over the real pak: saves written and
// read back, the room check, the write test, the port check and the result
// check for the codes this pak never gives (forced through the watched calls).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "port/input/pak_calls.h"
#include "port/input/pak_store.h"
#include "port/input/save_checksum.h"
#include "tests/game/pak/handlers_fixture.h"
#include "tests/port/input/pak_test_kit.h"
#include "tests/support/call_watch.h"
#include "tests/support/pak_pages.h"
#include "zp2_data.h"

namespace {

// Each argument becomes one 64-bit word in parameter order, so a test reads a recorded argument by
// its position: for func_8008A994 (h, f, w, o, l, b), args[2] is the write flag and args[4] the
// length.
template <typename... A>
std::vector<uint64_t> Args(A... a) {
    return {zp2test::CallArg(a)...};
}

}  // namespace

// A watched pak call: recorded, then a forced result or the real call.
#define PAK_CALL(name, params, args)                              \
    extern "C" int32_t __real_##name params;                      \
    extern "C" int32_t __wrap_##name params {                     \
        zp2test::RecordCall(#name, Args args);                    \
        int32_t forced;                                           \
        if (hfix::Forced(#name, forced)) return forced;           \
        return __real_##name args;                                \
    }

// These follow the linker's --wrap naming: a call to the plain name lands in __wrap_ and __real_
// reaches the original. A forced result returns before the real call, so the pak is left untouched
// and output arguments stay unfilled. Recording comes first, so forced calls count as well. Calls
// a test makes directly are recorded too, which is why tests clear the watch after their own setup
// calls.
PAK_CALL(func_8008B858, (uint32_t q, uint32_t h, int32_t c), (q, h, c))
PAK_CALL(func_8008B248, (uint32_t q, uint32_t p), (q, p))
PAK_CALL(func_800884E8, (uint32_t h, uint32_t co, uint32_t g, uint32_t n, uint32_t e, int32_t l, uint32_t f),
         (h, co, g, n, e, l, f))
PAK_CALL(func_8008A288, (uint32_t h, uint32_t co, uint32_t g, uint32_t n, uint32_t e), (h, co, g, n, e))
PAK_CALL(func_8008A994, (uint32_t h, int32_t f, int32_t w, int32_t o, int32_t l, uint32_t b), (h, f, w, o, l, b))
PAK_CALL(func_8008AD98, (uint32_t h, int32_t f, uint32_t s), (h, f, s))
PAK_CALL(func_8008B088, (uint32_t h, uint32_t co, uint32_t g, uint32_t n, uint32_t e, uint32_t f),
         (h, co, g, n, e, f))
PAK_CALL(func_8008B5B8, (uint32_t h, uint32_t b), (h, b))
PAK_CALL(func_8008B708, (uint32_t h, uint32_t m, uint32_t u), (h, m, u))
PAK_CALL(func_8008CCE8, (uint32_t q, uint32_t h, int32_t c), (q, h, c))
PAK_CALL(func_8008CA00, (uint32_t h), (h))
PAK_CALL(func_8008C898, (uint32_t h), (h))
PAK_CALL(func_8008C528, (uint32_t h), (h))

extern "C" {
// The test's resource area: one block at BlockAddress, handle 1.
uint32_t __wrap_func_80063730(uint32_t size) {
    // The request is recorded even when the area is full, so a test can tell "asked and refused"
    // from "not asked at all".
    zp2test::RecordCall("func_80063730", Args(size));
    // Nothing tracks whether the block is already out: each grant is the same handle and the same
    // memory. This holds only as long as the handlers keep at most one block at a time.
    return hfix::sResourceFull ? 0 : 1;
}
// Handle 0, the refused request, gives address 0 rather than the block.
uint32_t __wrap_func_800639B0(uint32_t handle) { return handle == 1 ? hfix::BlockAddress() : 0; }
// Nothing is really freed; the record is all there is, and tests compare the number of releases
// with the number of blocks they expect to be taken.
void __wrap_func_80063878(uint32_t handle) { zp2test::RecordCall("func_80063878", Args(handle)); }
void __wrap_func_80087C4C(uint32_t status) {
    // The count of this call shows that a status query was made. The caller's buffer must hold all
    // 16 bytes, since the four records are copied whole.
    zp2test::RecordCall("func_80087C4C", Args(status));
    std::memcpy(GamePtr<void>(status), hfix::sStatus, sizeof hfix::sStatus);
}
}

namespace {

using hfix::Calls;
using hfix::Messages;
using hfix::Outcome;
using pakfix::CallbackWord;

// What the save stream's writer and reader did.
s32 sPayload = 0;
// A copy of the bytes handed to the reader, taken during the call because the handler gives the
// block back afterwards.
std::vector<u8> sRead;
s32 sReaderCalls = 0;
// 1 accepts the stream. 0 refuses it, which the load treats like a bad checksum and answers with
// message 53.
s32 sReaderAnswer = 1;

// The value wraps at 256: byte 0 is 5, byte 1 is 18 and byte 20 is 265 - 256 = 9. As 13 is odd,
// 256 bytes in a row are all different, so a stream shifted by a few bytes does not compare equal.
u8 PayloadByte(s32 i) { return u8(i * 13 + 5); }

// Fills only the payload. The bytes from sPayload up to the end of the note are the handler's to
// write, and WrittenNote works them out separately for comparison.
void Writer(u32 buffer) {
    for (s32 i = 0; i < sPayload; ++i) GamePtr<u8>(buffer)[i] = PayloadByte(i);
}
// The length comes from the handler, so the size of sRead afterwards shows how much of the note it
// passed on.
s32 Reader(u32 buffer, s32 length) {
    ++sReaderCalls;
    sRead.assign(GamePtr<u8>(buffer), GamePtr<u8>(buffer) + length);
    return sReaderAnswer;
}
// Requests carry the writer and the reader as 32-bit game words, so the host function pointers are
// converted before posting.
u32 WriterWord() { return GameWord(reinterpret_cast<const void*>(&Writer)); }
u32 ReaderWord() { return GameWord(reinterpret_cast<const void*>(&Reader)); }

// Comes first in each test body: hfix::Start clears the forced results, the status bytes and the
// resource flag, so anything a case sets before this call would be lost.
void Reset() {
    // With the 4 checksum bytes this makes 9194, which rounds up to 36 pages of 256 bytes, 9216.
    // The 22 bytes left over give the fill something to cover.
    sPayload = 9190;
    sRead.clear();
    sReaderCalls = 0;
    sReaderAnswer = 1;
    hfix::Start();
}

// Reads four bytes from at, the highest first; at + 3 must lie inside the vector.
u32 BigEndian(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | b[at + 3];
}

// The note a write of the payload leaves: the payload, the fill, the checksum.
std::vector<u8> WrittenNote(s32 payload, s32 size) {
    std::vector<u8> b(static_cast<size_t>(size));
    static const u8 kFill[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // The fill pattern is indexed by the position in the note, not by the distance from the
    // payload's end. After 9190 bytes it starts at 9190 % 4 = 2, with 0xBE; after 300 bytes it
    // starts at 0xDE. The last four bytes get fill here too and are replaced by the checksum
    // below.
    for (s32 i = 0; i < size; ++i) b[size_t(i)] = i < payload ? PayloadByte(i) : kFill[i % 4];
    // The sum covers the payload and the fill, everything but its own four bytes, so it has to be
    // taken after the fill is in place.
    const u32 sum = zp2_save_checksum(b.data(), u32(size - 4));
    // Stored highest byte first, with shifts of 24, 16, 8 and 0, whatever the host's byte order.
    for (int i = 0; i < 4; ++i) b[size_t(size - 4 + i)] = u8(sum >> (24 - 8 * i));
    return b;
}

// A round trip on an empty pak: the stored note is compared byte for byte with one built
// independently, then loaded again through the reader.
TEST(PakHandlers, WriteMakesTheNoteAndTheLoadHandsItsPayloadBack) {
    auto r = hfix::Run([] {
        Reset();
        // This posts the request; the work happens on the pak thread while Finish runs frames, so
        // results may be looked at only after that.
        func_80070DC4(0, CallbackWord(), 0, 9190, WriterWord());
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 1);
        CHILD_EXPECT(Messages().empty());
        CHILD_EXPECT(gPak[0].used && gPak[0].company == hfix::kCompany && gPak[0].game == hfix::kGame);
        // 9190 payload bytes and 4 of checksum need 9194, and notes are made in whole 256-byte
        // pages: 36 of them.
        CHILD_EXPECT_EQ(gPak[0].data.size(), 9216u);
        const std::vector<u8> want = WrittenNote(9190, 9216);
        CHILD_EXPECT(gPak[0].data == want);
        CHILD_EXPECT_EQ(gPak[0].data[9190], 0xBE);  // the fill goes on by position
        CHILD_EXPECT_EQ(BigEndian(gPak[0].data, 9212), zp2_save_checksum(want.data(), 9212));
        // The whole note goes out in a single call. The write test adds none here, because with
        // room on the pak it makes and deletes a note instead of writing through this call.
        CHILD_EXPECT_EQ(hfix::PakWrites(), 1u);
        CHILD_EXPECT_EQ(Calls("func_80063878"), 1u);  // the block given back

        // Finish stops as soon as sDone holds anything, so without this the load would seem
        // finished before running and Outcome would still report the write.
        pakfix::sDone.clear();
        pakfix::Frames(8);
        func_80070D50(0, CallbackWord(), 0, ReaderWord());
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 1);
        CHILD_EXPECT_EQ(sReaderCalls, 1);
        // The reader gets 9216 - 4 bytes: payload and fill, without the checksum. It is not told
        // where the payload ends.
        CHILD_EXPECT(sRead == std::vector<u8>(want.begin(), want.begin() + 9212));
        return 0;
    });
    // The checks above run in the child, so its exit code carries their verdict here and r.err the
    // text that goes with a failure.
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The game's own stream through the pak: the results' write (its size and
// writer) and the boot's read (its reader) take the saved copy back.
TEST(PakHandlers, TheSaveStreamIsWrittenToItsNoteAndReadBack) {
    auto r = hfix::Run([] {
        Reset();
        func_80066C44();
        SavedRecord& copy = D_80184640;
        copy.musicVolume = 0x4000;
        std::memcpy(copy.humans[1].name, "RIDERONE", 8);
        copy.bestTimes[4].entries[2].time = 1234;
        // Set so that the check after the write can see it cleared again.
        D_80182EA8.w0 = 1;
        const s32 size = func_800DD984();
        CHILD_EXPECT_EQ(size, 9190);
        // The size and the writer must belong together: the size asked for above decides how large
        // the note is and where the fill begins.
        func_80070DC4(0, CallbackWord(), 0, size, GameWord(reinterpret_cast<const void*>(&func_800DD9A0)));
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 1);
        CHILD_EXPECT_EQ(D_80182EA8.w0, 0u);
        const std::vector<u8>& note = gPak[0].data;
        CHILD_EXPECT(gPak[0].used && note.size() == 9216u);  // 36 pages
        CHILD_EXPECT_EQ(BigEndian(note, 0), 0x5A503031u);
        static const u8 kFill[4] = {0xDE, 0xAD, 0xBE, 0xEF};
        bool filled = true;
        // Covers the 22 bytes between the end of the stream and the checksum, gathered into one
        // flag so that a mismatch reports once.
        for (size_t i = 9190; i < 9212; ++i) filled = filled && note[i] == kFill[i % 4];
        CHILD_EXPECT(filled);
        CHILD_EXPECT_EQ(BigEndian(note, 9212), zp2_save_checksum(note.data(), 9212));

        // Clears two records' length from D_80182EA8 on, so the values expected there after the
        // load can only have come from the note.
        std::memset(GamePtr<void>(GameWord(&D_80182EA8)), 0, 2 * sizeof(SavedRecord));
        pakfix::sDone.clear();
        pakfix::Frames(8);
        func_80070D50(0, CallbackWord(), 0, GameWord(reinterpret_cast<const void*>(&func_800DDC5C)));
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 1);
        CHILD_EXPECT(Messages().empty());
        CHILD_EXPECT_EQ(D_80182EA8.musicVolume, 0x4000);
        // Nine bytes are compared although eight were stored, so the zero after the full-length
        // name is checked too.
        CHILD_EXPECT(std::memcmp(D_80182EA8.humans[1].name, "RIDERONE", 9) == 0);
        CHILD_EXPECT_EQ(D_80182EA8.bestTimes[4].entries[2].time, 1234);
        CHILD_EXPECT_EQ(D_80184640.bestTimes[4].entries[2].time, 1234);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A note of exactly the needed size is written over where it lies. One of another size is deleted
// and a new one made, and neither way may disturb the foreign notes.
TEST(PakHandlers, WriteOverwritesTheOwnNoteOfItsSizeInPlaceAndRemakesAnother) {
    struct Case {
        const char* name;
        size_t ownSize;
        bool inPlace;
        int slot;  // where the note is afterwards: remade in the first free slot
    };
    // Slots 0 and 5 are foreign and the own note starts in slot 3. At 9216 bytes it stays in 3; at
    // 4096 it is deleted and made again in slot 1, the lowest free one.
    for (const Case& c : {Case{"same size", 9216, true, 3}, Case{"other size", 4096, false, 1}}) {
        auto r = hfix::Run([&] {
            Reset();
            hfix::PutNotes({{0, hfix::Foreign(1)}, {3, hfix::OwnNote(c.ownSize)}, {5, hfix::Foreign(2, 512)}});
            const PakNote a = gPak[0], b = gPak[5];
            // Drops whatever the setup recorded, so the counts below belong to the write alone.
            zp2test::ClearWatchedCalls();
            func_80070DC4(0, CallbackWord(), 0, 9190, WriterWord());
            CHILD_EXPECT(hfix::Finish());
            CHILD_EXPECT_EQ(Outcome(), 1);
            CHILD_EXPECT(gPak[c.slot].used && gPak[c.slot].game == hfix::kGame);
            CHILD_EXPECT(gPak[c.slot].data == WrittenNote(9190, 9216));
            // The own note can only be in slot 3 or slot 1, and 4 - slot names the other one (4 -
            // 3 = 1, 4 - 1 = 3). That one must be empty, so no second own note is left over.
            CHILD_EXPECT_EQ(gPak[4 - c.slot].used, 0);
            CHILD_EXPECT(gPak[0].data == a.data && gPak[5].data == b.data && PakSameNote(gPak[5], b));
            CHILD_EXPECT_EQ(hfix::PakWrites(), 1u);
            // The write test's own note counts one create and one delete.
            CHILD_EXPECT_EQ(Calls("func_8008A288"), c.inPlace ? 1u : 2u);
            // In place leaves only the write test's create. Remaking adds the new note's own,
            // which makes two.
            CHILD_EXPECT_EQ(Calls("func_800884E8"), c.inPlace ? 1u : 2u);
            // The delete keeps a dated copy of the earlier file.
            CHILD_EXPECT_EQ(zp2test::BackupNames("").empty(), c.inPlace);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// Both handlers need a block before they can move any note data, so a refusal has to end them
// before the pak is changed.
TEST(PakHandlers, WithNoResourceBlockTheWriteAndLoadFailTouchingNothing) {
    auto r = hfix::Run([] {
        Reset();
        hfix::PutNotes({{2, hfix::OwnNote(9216)}});
        const PakNote before = gPak[2];
        // Set after Reset, which would put it back to false.
        hfix::sResourceFull = true;
        pakpages::sAnswers = {0};
        zp2test::ClearWatchedCalls();
        func_80070DC4(0, CallbackWord(), 0, 9190, WriterWord());
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 0);
        CHILD_EXPECT(Messages() == std::vector<s32>{86});
        CHILD_EXPECT_EQ(hfix::PakWrites(), 0u);
        // The block is asked for ahead of the open, so an existing save is not deleted or
        // overwritten when there is no memory to build the new one in.
        CHILD_EXPECT_EQ(Calls("func_8008B858"), 0u);  // the pak is not even opened
        CHILD_EXPECT(gPak[2].data == before.data);

        pakfix::sDone.clear();
        pakfix::Frames(8);
        func_80070D50(0, CallbackWord(), 0, ReaderWord());
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 0);
        CHILD_EXPECT_EQ(sReaderCalls, 0);
        CHILD_EXPECT_EQ(Calls("func_8008A994"), 0u);
        // The watch is not cleared between the two requests, so this covers both: a block that was
        // refused must not be given back.
        CHILD_EXPECT_EQ(Calls("func_80063878"), 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A pak with no save on it is an ordinary state, not an error: outcome 1 and no message. A caller
// that needs to know whether data arrived has to go by its reader having been called.
TEST(PakHandlers, LoadWithoutASaveNoteSucceedsWithoutCallingTheReader) {
    auto r = hfix::Run([] {
        Reset();
        hfix::PutNotes({{0, hfix::Foreign(1)}});
        func_80070D50(0, CallbackWord(), 0, ReaderWord());
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 1);
        CHILD_EXPECT_EQ(sReaderCalls, 0);
        CHILD_EXPECT(Messages().empty());
        // The note is looked for first, and a block is requested only once there is something to
        // read.
        CHILD_EXPECT_EQ(Calls("func_80063730"), 0u);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Both failures end in the same question. Answer 0 reads the note from the pak again and 1 gives
// up with outcome 0, so answers of 0 and 1 mean two reads and two messages.
TEST(PakHandlers, ABadChecksumOrARefusalAsksAndReadsAgainOnZero) {
    struct Case {
        const char* name;
        bool badSum;
        s32 readerAnswer;
        s32 readerCalls;  // over the two reads
    };
    // A wrong checksum stops the load before the reader, hence 0 calls. A refusal comes from the
    // reader itself, so each of the two reads calls it once.
    for (const Case& c : {Case{"checksum", true, 1, 0}, Case{"refused", false, 0, 2}}) {
        auto r = hfix::Run([&] {
            Reset();
            PakNote own = hfix::OwnNote(512);
            own.data = WrittenNote(300, 512);
            // Flips one bit in the last checksum byte, leaving the payload and fill intact.
            if (c.badSum) own.data[511] ^= 1;
            hfix::PutNotes({{1, own}});
            sReaderAnswer = c.readerAnswer;
            pakpages::sAnswers = {0, 1};
            zp2test::ClearWatchedCalls();
            func_80070D50(0, CallbackWord(), 0, ReaderWord());
            CHILD_EXPECT(hfix::Finish());
            CHILD_EXPECT_EQ(Outcome(), 0);
            CHILD_EXPECT(Messages() == (std::vector<s32>{53, 53}));
            // Words 2 to 4 of a message hold its choices, and an answer of n picks word 2 + n:
            // here 0 takes the choice 82 and 1 takes 101.
            CHILD_EXPECT_EQ(pakpages::sMessages[0].w[2], 82);
            CHILD_EXPECT_EQ(pakpages::sMessages[0].w[3], 101);
            CHILD_EXPECT_EQ(sReaderCalls, c.readerCalls);
            size_t reads = 0;
            // Counts only the calls with the length of the whole note, 512, so I/O of another
            // length does not count.
            for (const auto& call : zp2test::WatchedCalls("func_8008A994")) reads += call.args[4] == 512;
            CHILD_EXPECT_EQ(reads, 2u);
            // One release for each of the two reads. The repeat asks for a new block, so skipping
            // the release would leave the first one taken.
            CHILD_EXPECT_EQ(Calls("func_80063878"), 2u);  // freed before the second read and at the end
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// The room check counts the own note's pages as available, since a write may replace it. With no
// page free, 18 pages fit exactly and 19 do not.
TEST(PakHandlers, TheOwnNoteCountsAsRoomOnAFullPak) {
    struct Case {
        const char* name;
        s32 needed;
        std::vector<s32> messages;
        s32 outcome;
    };
    // 15 foreign notes of 7 pages and the own note of 18 fill the 123 pages.
    const std::vector<Case> cases = {
        {"own note as large as needed", 18 * 256, {}, 1},
        {"own note one page short", 19 * 256, {78}, 0},
    };
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            PakLoad();
            for (int i = 0; i < 15; ++i) gPak[i] = hfix::Foreign(i, 7 * 256);
            gPak[15] = hfix::OwnNote(18 * 256);
            PakSave();
            pakpages::sAnswers = {2};
            // The request gives the size without the checksum and the handler adds its 4 bytes: 18
            // * 256 - 4 = 4604 comes back to 4608, exactly 18 pages. Passing the full 4608 would
            // already ask for a 19th.
            func_80070CD4(0, CallbackWord(), 0, c.needed - 4);
            CHILD_EXPECT(hfix::Finish());
            CHILD_EXPECT(Messages() == c.messages);
            CHILD_EXPECT_EQ(Outcome(), c.outcome);
            if (!c.messages.empty()) {
                CHILD_EXPECT_EQ(pakpages::sMessages[0].w[2], 55);
                CHILD_EXPECT_EQ(pakpages::sMessages[0].w[4], 54);
                // Answer 2, the cancel, leaves the pak marked full, not given up.
                CHILD_EXPECT_EQ(D_80188AEC[0], kPakFull);
            }
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// With a free slot and a free page the write test makes a one-page note and deletes it again, so
// the table must end up as it was.
TEST(PakHandlers, TheWriteTestLeavesNoNoteBehind) {
    auto r = hfix::Run([] {
        Reset();
        hfix::PutNotes({{4, hfix::Foreign(3)}});
        const PakTable before = gPak;
        func_80070C3C(0, CallbackWord());  // presence checks port 0
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(D_80188AEC[0], kPakWorking);
        const auto made = zp2test::WatchedCalls("func_800884E8");
        CHILD_EXPECT_EQ(made.size(), 1u);
        CHILD_EXPECT_EQ(made[0].args[5], 256u);
        // The watch keeps the argument, not what it points to, so this reads the extension as it
        // stands now, after the request has finished.
        const u8* ext = GamePtr<u8>(u32(made[0].args[4]));
        // The first extension byte, 51, sets the test note apart from the save note. Both have the
        // same company, game and name, but the save note's first extension byte is 0.
        CHILD_EXPECT(ext[0] == 51 && ext[1] == 0 && ext[2] == 0 && ext[3] == 0);
        CHILD_EXPECT_EQ(Calls("func_8008A288"), 1u);
        CHILD_EXPECT(zp2test::SameTable(gPak, before));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A test note an earlier run left behind makes the create answer "exists":
// the note is found and deleted, and the pak counts as working.
TEST(PakHandlers, ALeftOverTestNoteIsFoundAndDeleted) {
    auto r = hfix::Run([] {
        Reset();
        PakNote left = hfix::OwnNote(256, 0x33);
        left.extension = {51, 0, 0, 0};
        hfix::PutNotes({{2, left}});
        // func_80071408 is called directly here, without the port check that would open the pak
        // first, so the test opens it itself and then clears that call from the watch.
        func_8008B858(0, GameWord(D_8018894C), 0);
        zp2test::ClearWatchedCalls();
        // The code 9 sends the test to look up the note by its identity and delete it, where a
        // successful create would otherwise come first.
        hfix::sForced["func_800884E8"] = {9};
        CHILD_EXPECT_EQ(func_80071408(0), 1);
        CHILD_EXPECT_EQ(Calls("func_8008B088"), 1u);
        CHILD_EXPECT_EQ(Calls("func_8008A288"), 1u);
        CHILD_EXPECT_EQ(gPak[2].used, 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Fifteen foreign notes and the own note: no room for the write test's note,
// so the test goes through the own note. What the pak holds is returned.
PakTable FullPakWithOwnNote() {
    // The 16 slots are what runs out, not the space: fifteen one-page notes and one of two pages
    // take only 17 of the 123 pages.
    PakLoad();
    for (int i = 0; i < 15; ++i) gPak[i] = hfix::Foreign(i);
    gPak[15] = hfix::OwnNote(512, 0x40);
    PakSave();
    return gPak;
}

TEST(PakHandlers, WriteTestOnAFullPakWritesTheOwnNoteChangedAndPutsItBack) {
    auto r = hfix::Run([] {
        Reset();
        // The whole table is copied, so the comparison after the test covers the foreign notes as
        // well as the own one.
        const PakTable before = FullPakWithOwnNote();
        func_8008B858(0, GameWord(D_8018894C), 0);
        zp2test::ClearWatchedCalls();
        CHILD_EXPECT_EQ(func_80071408(0), 1);
        CHILD_EXPECT(zp2test::SameTable(gPak, before));
        const auto io = zp2test::WatchedCalls("func_8008A994");
        // In order: read the original bytes, write them changed, read them back, write the
        // original again. Two of the four calls are writes.
        CHILD_EXPECT_EQ(io.size(), 4u);
        CHILD_EXPECT_EQ(hfix::PakWrites(), 2u);

        // A read that comes back wrong fails the test.
        hfix::sForced["func_8008A994"] = {0, 0, 5, 0};
        // One result for each of the four calls, the third being the read-back. The forced 0s only
        // report success: no bytes move in any of them.
        CHILD_EXPECT_EQ(func_80071408(0), 0);
        // A create failing otherwise fails it at once.
        hfix::sForced["func_800884E8"] = {3};
        // Code 3 is neither "no room" nor "exists", so there is no fallback through the own note
        // and no pak I/O.
        CHILD_EXPECT_EQ(func_80071408(0), 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A pak that answers every call with success but does not keep what is
// written fails the write test, and the port check gives the pak up; one
// that keeps it passes. The writes are the second and fourth pak I/O calls.
TEST(PakHandlers, WriteTestFailsOnAPakThatDoesNotKeepWhatIsWritten) {
    using hfix::kReal;
    struct Case {
        const char* name;
        // Take {kReal, 0, kReal, 0}: the original is really read, the changed write reports
        // success without storing, the read-back finds the old bytes, and the put-back is dropped
        // too. Only comparing the bytes can show the failure, since no call returns an error.
        std::vector<s32> io;  // forced results of the pak I/O calls
        s32 passed;
        std::vector<s32> messages;
        s32 status;
    } cases[] = {
        {"keeps what is written", {}, 1, {}, kPakWorking},
        {"drops both writes", {kReal, 0, kReal, 0}, 0, {62, 86}, kPakGivenUp},
        {"drops the changed bytes, keeps the put-back", {kReal, 0, kReal, kReal}, 0, {62, 86}, kPakGivenUp},
    };
    for (const Case& c : cases) {
        // Each case runs twice: once on the write test alone for its return value, once through
        // the port check for the messages and the status that follow from it.
        for (bool throughPortCheck : {false, true}) {
            auto r = hfix::Run([&] {
                Reset();
                const PakTable before = FullPakWithOwnNote();
                if (throughPortCheck) {
                    D_80188AEC[0] = kPakUnchecked;
                    hfix::sForced["func_8008A994"] = {c.io.begin(), c.io.end()};
                    // The 1 answers message 62 with its second choice, giving up; the 2 is there
                    // for message 86. The passing case shows no message and uses neither.
                    pakpages::sAnswers = {1, 2};  // 62: give up
                    func_80070C88(0, CallbackWord());
                    CHILD_EXPECT(hfix::Finish());
                    CHILD_EXPECT(Messages() == c.messages);
                    CHILD_EXPECT_EQ(D_80188AEC[0], c.status);
                } else {
                    func_8008B858(0, GameWord(D_8018894C), 0);
                    zp2test::ClearWatchedCalls();
                    hfix::sForced["func_8008A994"] = {c.io.begin(), c.io.end()};
                    CHILD_EXPECT_EQ(func_80071408(0), c.passed);
                }
                // The put-back is attempted even when the read-back did not match, so a failed
                // test still tries to restore the note.
                CHILD_EXPECT_EQ(hfix::PakWrites(), 2u);
                CHILD_EXPECT(zp2test::SameTable(gPak, before));
                return 0;
            });
            EXPECT_EQ(r.exitCode, 0) << c.name << (throughPortCheck ? ", through the port check" : "") << ": " << r.err;
        }
    }
}

// Presence starts from nothing known: earlier statuses do not count (port 0's
// pak is not announced, ports without a pak lose "working") and every port's
// motor and rumble words are cleared.
TEST(PakHandlers, PresenceForgetsEveryPortsEarlierState) {
    auto r = hfix::Run([] {
        Reset();
        for (s32 p = 0; p < 4; ++p) {
            // Both settings would show if they were remembered: a pak found on port 0 after
            // kPakNone would be announced with message 65, and ports 1 to 3 would still say
            // working although only port 0 has a pak.
            D_80188AEC[p] = p == 0 ? kPakNone : kPakWorking;
            D_80188AFC[p] = D_80188B0C[p] = D_80188B1C[p] = 1;
            D_80188B2C[p] = 30;
            D_80188B3C[p] = 2;
            D_80188B4C[p] = 22;
        }
        func_80070C3C(0, CallbackWord());
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT(Messages().empty());
        CHILD_EXPECT_EQ(Outcome(), 1);
        CHILD_EXPECT_EQ(D_80188AEC[0], kPakWorking);
        for (s32 p = 1; p < 4; ++p) CHILD_EXPECT_EQ(D_80188AEC[p], kPakNone);
        for (s32 p = 0; p < 4; ++p)
            CHILD_EXPECT_EQ(D_80188AFC[p] + D_80188B0C[p] + D_80188B1C[p] + D_80188B2C[p] + D_80188B3C[p] +
                                D_80188B4C[p],
                            0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The word set for port 0 makes presence open the note manager before it calls back. Leaving it at
// once must still end with a checked, working pak.
TEST(PakHandlers, StartHeldAtStartUpOpensTheNoteManagerBeforePresenceEnds) {
    auto r = hfix::Run([] {
        Reset();
        // Has to follow Reset, which sets this word to 0 for all four ports.
        D_80092CD0[0] = 1;
        pakpages::sNoteSteps = {{pakpages::NoteStep::kLeave}};
        func_80070C3C(0, CallbackWord());
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(pakpages::sNoteRequests.size(), 1u);
        CHILD_EXPECT_EQ(pakpages::sNoteRequests[0].w[0], 0);
        // No save is waiting for room here, so the size is -1; a manager opened from a failed
        // write gets the size needed instead. The words are unsigned, hence the cast.
        CHILD_EXPECT_EQ(s32(pakpages::sNoteRequests[0].w[1]), -1);
        CHILD_EXPECT(Messages().empty());
        CHILD_EXPECT_EQ(D_80188AEC[0], kPakWorking);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The port check through the status query (mode 1) or a room check (mode 2).
struct PortCase {
    const char* name;
    // 1 posts through func_80070C88 and 2 through func_80070CD4. The mode changes the choices
    // offered with message 61 and whether message 86 follows giving up.
    s32 mode;
    std::vector<s32> opens;  // open results, the real call after them
    std::vector<s32> creates;  // the write test's create results
    // A rumble pak met in mode 1 is opened twice, once by the check and once by the status query
    // turning its motor on again, so that case needs two results where mode 2 needs one.
    std::vector<s32> rumble;  // rumble open results
    // Each is the position of a choice in the message, so the same number differs between
    // messages: 1 gives up at 62 but repairs at 63, where giving up is 2.
    std::vector<s32> answers;
    std::vector<s32> messages;
    s32 status;
    size_t repairs = 0;
};

// Take the repair case: the open gives 10 and the rumble open 1, so 63 is shown; answer 1 repairs
// and checks again. The same codes return, but the repair is used up, so 64 comes instead, where
// answer 1 gives up. That marks the pak and, in mode 1, adds 86.
const std::vector<PortCase>& PortCases() {
    static const std::vector<PortCase> kCases = {
        {"0, test passed", 1, {0}, {}, {}, {}, {}, kPakWorking},
        {"0, test failed, retry then give up", 1, {0, 0}, {3, 3}, {}, {0, 1, 0}, {62, 62, 86}, kPakGivenUp},
        {"0, test failed in mode 2: no 86", 2, {0}, {3}, {}, {1}, {62}, kPakGivenUp},
        {"1, retry then done", 1, {1, 1}, {}, {}, {0, 1}, {74, 74}, kPakNone},
        {"1 then a working pak", 1, {1}, {}, {}, {0}, {74}, kPakWorking},
        {"2 retries at once", 1, {2, 2}, {}, {}, {}, {}, kPakWorking},
        {"3 retries after 60", 1, {3}, {}, {}, {0}, {60}, kPakWorking},
        {"9 retries after 60", 1, {9}, {}, {}, {0}, {60}, kPakWorking},
        {"12 retries after 60", 1, {12}, {}, {}, {0}, {60}, kPakWorking},
        {"11 retries after 61", 1, {11}, {}, {}, {0}, {61}, kPakWorking},
        {"10, rumble opens, mode 1", 1, {10}, {}, {0, 0}, {}, {}, kPakRumble},
        {"10, rumble opens, mode 2, kept", 2, {10}, {}, {0}, {1}, {61}, kPakRumble},
        {"10, rumble opens, mode 2, retry", 2, {10}, {}, {0}, {0}, {61}, kPakWorking},
        {"10, rumble fails, retry", 1, {10}, {}, {1}, {0}, {63}, kPakWorking},
        {"10, rumble fails, repair, again, give up", 1, {10, 10}, {}, {1, 1}, {1, 1}, {63, 64, 86}, kPakGivenUp, 1},
        {"10, rumble fails, cancel in mode 2", 2, {10}, {}, {1}, {2}, {63}, kPakGivenUp},
    };
    return kCases;
}

// The choices each message of the port check offers.
std::vector<u32> PortCheckChoices(s32 message, s32 mode) {
    switch (message) {
    case 61:
        // Only mode 2 has a save to make room for, so only there can the player pick between
        // trying again and keeping the pak that is in.
        return mode == 2 ? std::vector<u32>{82, 49, 0} : std::vector<u32>{0, 0, 0};
    case 62:
        return {82, 54, 0};
    case 63:
        // Three choices, the middle one being the repair. Message 64 drops it, which moves giving
        // up from position 2 to position 1.
        return {82, 80, 54};
    case 64:
        return {83, 54, 0};
    case 74:
        return {82, 49, 0};
    default:  // 60, 65, 81, 86
        return {0, 0, 0};
    }
}

TEST(PakHandlers, PortCheckActsOnEachOpenResult) {
    for (const PortCase& c : PortCases()) {
        auto r = hfix::Run([&] {
            Reset();
            D_80188AEC[0] = kPakUnchecked;
            // Leftovers from an earlier pak: each of these words is given a value other than 0 so
            // that the check can be seen to clear it.
            D_80188B2C[0] = 9;
            D_80188B3C[0] = 9;
            D_80188B4C[0] = 9;
            D_80188AFC[0] = 1;
            D_80188B0C[0] = 1;
            D_80188B1C[0] = 1;
            // A queue that has run empty lets calls through to the real pak, so a case lists only
            // the results that differ. With opens of {3}, the retry after message 60 meets the
            // working pak.
            hfix::sForced["func_8008B858"] = {c.opens.begin(), c.opens.end()};
            hfix::sForced["func_8008CCE8"] = {c.rumble.begin(), c.rumble.end()};
            hfix::sForced["func_800884E8"] = {c.creates.begin(), c.creates.end()};
            pakpages::sAnswers = {c.answers.begin(), c.answers.end()};
            pakpages::sAnswers.push_back(2);  // a cancel for what follows (the room check's)
            if (c.mode == 1)
                func_80070C88(0, CallbackWord());
            else
                func_80070CD4(0, CallbackWord(), 0, 100);
            CHILD_EXPECT(hfix::Finish());
            std::vector<s32> shown = Messages();
            CHILD_EXPECT(shown == c.messages);
            for (const PakRequest& m : pakpages::sMessages) {
                // The range stops before word 5, so it takes exactly the three choice words, 2 to
                // 4.
                CHILD_EXPECT(std::vector<u32>(m.w + 2, m.w + 5) == PortCheckChoices(s32(m.w[1]), c.mode));
                // Word 0 is the port the message is about.
                CHILD_EXPECT_EQ(m.w[0], 0u);
            }
            CHILD_EXPECT_EQ(D_80188AEC[0], c.status);
            CHILD_EXPECT_EQ(Calls("func_8008C528"), c.repairs);
            CHILD_EXPECT_EQ(D_80188B2C[0] + D_80188B3C[0] + D_80188B4C[0] + D_80188B1C[0], 0);
            // The status query marks a rumble pak's motor as on again (its open worked).
            CHILD_EXPECT_EQ(D_80188AFC[0], c.mode == 1 && c.status == kPakRumble ? 1 : 0);
            CHILD_EXPECT_EQ(D_80188B0C[0], 0);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// The result check, run through a write whose create gives the code.
struct ResultCase {
    const char* name;
    // Results for the create call whoever makes it, the save's own or the write test's. When a
    // case checks the pak again in between, kReal lets the write test's create through so that the
    // next code reaches the save.
    std::vector<s32> creates;
    std::vector<s32> answers;
    std::vector<s32> messages;
    s32 outcome;
    s32 status;
    size_t noteManagers = 0;
    size_t repairs = 0;
    // What the forced repair returns: 0 tries the write again, 2 means another pak is in and has
    // to be checked, and 3 is the same damage once more.
    std::vector<s32> repairGives = {3};
};

TEST(PakHandlers, ResultCheckActsOnEachCode) {
    const std::vector<ResultCase> cases = {
        {"2 checks the pak again, which announces it", {2}, {}, {65}, 1, kPakWorking},
        {"3, first time, 0 tries again", {3}, {0}, {63}, 1, kPakWorking},
        {"3, repair, then 3 again, give up", {3, 3}, {1, 1}, {63, 64, 86}, 0, kPakGivenUp, 0, 1},
        {"3, other answer gives up", {3}, {2}, {63, 86}, 0, kPakGivenUp},
        {"3, repair gives 0, tries again", {3}, {1}, {63}, 1, kPakWorking, 0, 1, {0}},
        // A new pak after the repair is checked again; the repair offer
        // changes its announcement.
        {"3, repair gives 2, announced as repaired", {3}, {1}, {63, 81}, 1, kPakWorking, 0, 1, {2}},
        // The announcement used up the offer: a damaged pak is offered a repair
        // anew (the write test's create between the two).
        {"3, repair gives 2, then 3: first time again", {3, hfix::kReal, 3}, {1, 0, 2}, {63, 81, 63, 86}, 0, kPakGivenUp, 0, 1,
         {2}},
        {"7, 0 tries again", {7}, {0}, {78}, 1, kPakWorking},
        {"8, 1 opens the note manager", {8}, {1}, {76}, 1, kPakWorking, 1},
        {"7, 2 marks the pak full", {7}, {2}, {78, 86}, 0, kPakFull},
        {"5, 60 then give up", {5}, {1}, {60, 86}, 0, kPakGivenUp},
        {"5, 60 then 0 tries again", {5}, {0}, {60}, 1, kPakWorking},
    };
    for (const ResultCase& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            // An already working pak gets no write test, so the first forced create result reaches
            // the save's own create. A 3 there shows 63 from the result check, not 62 from the
            // port check.
            D_80188AEC[0] = kPakWorking;
            hfix::sForced["func_800884E8"] = {c.creates.begin(), c.creates.end()};
            hfix::sForced["func_8008C528"] = {c.repairGives.begin(), c.repairGives.end()};
            pakpages::sAnswers = {c.answers.begin(), c.answers.end()};
            // One answer for the message that closes a case, such as 86 or the announcement 65,
            // which the cases do not list.
            pakpages::sAnswers.push_back(0);
            pakpages::sNoteSteps = {{pakpages::NoteStep::kLeave}};
            func_80070DC4(0, CallbackWord(), 0, 100, WriterWord());
            CHILD_EXPECT(hfix::Finish());
            CHILD_EXPECT(Messages() == c.messages);
            CHILD_EXPECT_EQ(Outcome(), c.outcome);
            CHILD_EXPECT_EQ(D_80188AEC[0], c.status);
            CHILD_EXPECT_EQ(pakpages::sNoteRequests.size(), c.noteManagers);
            // The note manager is told the size needed in whole pages: 100 bytes and 4 of checksum
            // round up to 256.
            if (c.noteManagers) CHILD_EXPECT_EQ(pakpages::sNoteRequests[0].w[1], 256);
            CHILD_EXPECT_EQ(Calls("func_8008C528"), c.repairs);
            // The pak starts empty, so a written save lands in slot 0. It must be there exactly
            // when the outcome says so; a failed write leaves no note.
            CHILD_EXPECT_EQ(gPak[0].used != 0, c.outcome == 1);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// A pak found on a port is not announced while a lower port holds a usable
// pak. Only port 0 answers here, so the higher port's calls are forced: it
// opens, passes the write test and has no room, which the test cancels.
TEST(PakHandlers, APakBehindAUsableLowerPortIsNotAnnounced) {
    struct Case {
        const char* name;
        s32 port;
        // Indexed by port, so its length equals the port under test.
        std::vector<s32> lower;  // the statuses of the ports below it
        bool announced;
    };
    // Working and full both count as usable; no pak, given up and rumble do not. One usable port
    // anywhere below is enough, as the last case shows: port 1 has none but port 0 still silences
    // the announcement.
    const std::vector<Case> cases = {
        {"port 0 working", 1, {kPakWorking}, false},
        {"port 0 full", 1, {kPakFull}, false},
        {"port 0 without a pak", 1, {kPakNone}, true},
        {"port 0 given up", 1, {kPakGivenUp}, true},
        {"port 0 a rumble pak", 1, {kPakRumble}, true},
        {"port 1 working", 2, {kPakNone, kPakWorking}, false},
        {"port 0 working, port 1 not", 2, {kPakWorking, kPakNone}, false},
    };
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            for (size_t p = 0; p < c.lower.size(); ++p) D_80188AEC[p] = c.lower[p];
            // The port must start without a pak, so that finding one is news; from kPakUnchecked
            // it would go unannounced whatever the lower ports hold.
            D_80188AEC[c.port] = kPakNone;
            hfix::sForced["func_8008B858"] = {0};
            // This create makes no real note, so the find and the delete that follow it in the
            // write test have to be forced as well.
            hfix::sForced["func_800884E8"] = {0};
            hfix::sForced["func_8008B088"] = {0, 5};  // the test note found; no own note
            hfix::sForced["func_8008A288"] = {0};
            hfix::sForced["func_8008B5B8"] = {0};
            hfix::sForced["func_8008B708"] = {0};
            // The first answers 65 where it is shown and 78 otherwise; the second is for the 78
            // after an announcement.
            pakpages::sAnswers = {pakpages::kCancel, pakpages::kCancel};
            func_80070CD4(0, CallbackWord(), c.port, 100);
            CHILD_EXPECT(hfix::Finish());
            const auto opens = zp2test::WatchedCalls("func_8008B858");
            // Exactly one open, on the port asked for; the lower ports' statuses are used as
            // stored, without opening their paks again.
            CHILD_EXPECT(opens.size() == 1 && opens[0].args[2] == u64(c.port));
            CHILD_EXPECT(Messages() == (c.announced ? std::vector<s32>{65, 78} : std::vector<s32>{78}));
            CHILD_EXPECT_EQ(s32(pakpages::sMessages[0].w[0]), c.port);
            CHILD_EXPECT_EQ(D_80188AEC[c.port], kPakFull);
            for (size_t p = 0; p < c.lower.size(); ++p) CHILD_EXPECT_EQ(D_80188AEC[p], c.lower[p]);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// Posts a note list for port 0 as a request of its own.
void PostNoteList() {
    // Clears all the words of port 0's request before it is posted, so nothing an earlier request
    // left there is taken as an argument.
    for (u32& w : D_801887D0[0].w) w = 0;
    func_80070BCC(0, kPakNoteList, CallbackWord());
}

// Only the game's company, game code and whole name with a first extension
// byte of 0 make a note the game's own.
TEST(PakHandlers, NoteListMarksOnlyTheExactIdentityAsOwn) {
    auto r = hfix::Run([] {
        Reset();
        PakNote lastNameByte = hfix::OwnNote(256), company = hfix::OwnNote(256), game = hfix::OwnNote(256);
        PakNote firstExtension = hfix::OwnNote(256), secondExtension = hfix::OwnNote(256);
        // The name uses five characters and zeros after them, so this note differs from the own
        // one in the 16th byte only and is caught only if the whole name is compared.
        lastNameByte.name[15] = 1;
        company.company ^= 1;
        game.game ^= 0x100;
        firstExtension.extension = {1, 0, 0, 0};
        // The first extension byte is still 0, so this note stays the game's own although its
        // second byte differs.
        secondExtension.extension = {0, 7, 0, 0};
        hfix::PutNotes({{0, lastNameByte}, {1, company}, {2, game}, {3, firstExtension}, {4, secondExtension},
                        {5, hfix::OwnNote(512)}});
        // A pak known to be working is listed at once; with another status the request would check
        // it first.
        D_80188AEC[0] = kPakWorking;
        PostNoteList();
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT_EQ(Outcome(), 1);
        const PakNoteEntry* e = reinterpret_cast<const PakNoteEntry*>(D_80188B5C);
        const u32 own[6] = {0, 0, 0, 0, 1, 1};
        for (int i = 0; i < 6; ++i) {
            CHILD_EXPECT_EQ(e[i].listed, 1u);
            // Slots 0 to 5 are all taken, so here the position in the list and the file number
            // agree. With gaps they differ.
            CHILD_EXPECT_EQ(e[i].file, i);
            CHILD_EXPECT_EQ(e[i].own, own[i]);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The note list on its own request: a new pak (2) met while listing is
// checked again and listed from the top; a failed check, or giving up after
// message 60, ends the listing with outcome 0 where it stood.
TEST(PakHandlers, NoteListChecksANewPakAgainOrEnds) {
    using hfix::kReal;
    struct Case {
        const char* name;
        std::vector<s32> free;  // free-bytes results
        std::vector<s32> states;  // note state results, by file number
        std::vector<s32> opens;  // the check's open results
        std::vector<s32> answers;
        std::vector<s32> messages;
        s32 outcome;
        // The status left on port 0, which shows how the listing ended: no pak, given up or still
        // working.
        s32 status;
        u32 listed;  // entries listed at the end
        s32 before = kPakWorking;
    };
    // The state call is made for empty slots too, so six kReal entries carry the listing past
    // files 0 to 5 and the next result falls on file 6.
    const std::vector<s32> toOwn(6, kReal);  // files 0 to 5; the own note is file 6
    auto then = [&](s32 r) {
        std::vector<s32> v = toOwn;
        v.push_back(r);
        return v;
    };
    // Free bytes are asked for before any note, so giving up there leaves 0 entries. A state
    // failing at file 6 leaves 1, the note in slot 1. Where the listing starts over it ends with
    // 2, not 3: the first pass's entry is written again, not added to.
    const std::vector<Case> cases = {
        {"free bytes 2, the pak works", {2}, {}, {}, {0}, {65}, 1, kPakWorking, 2},
        {"free bytes 2, no pak now", {2}, {}, {1}, {1}, {74}, 0, kPakNone, 0},
        {"a state 2, the pak works", {}, then(2), {}, {0}, {65}, 1, kPakWorking, 2},
        {"a state 2, no pak now", {}, then(2), {1}, {1}, {74}, 0, kPakNone, 1},
        {"free bytes 5, 0 lists again", {5}, {}, {}, {0}, {60}, 1, kPakWorking, 2},
        {"free bytes 5, 1 gives up", {5}, {}, {}, {1}, {60}, 0, kPakGivenUp, 0},
        {"a state 3, 0 lists again", {}, then(3), {}, {0}, {60}, 1, kPakWorking, 2},
        {"a state 3, 1 gives up", {}, then(3), {}, {1}, {60}, 0, kPakGivenUp, 1},
        {"not working, the check finds no pak", {}, {}, {1}, {1}, {74}, 0, kPakNone, 0, kPakNone},
    };
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            hfix::PutNotes({{1, hfix::Foreign(5)}, {6, hfix::OwnNote(1024)}});
            // Any status but working makes the request check the pak before it lists, which the
            // last case uses with kPakNone.
            D_80188AEC[0] = c.before;
            hfix::sForced["func_8008B5B8"] = {c.free.begin(), c.free.end()};
            hfix::sForced["func_8008AD98"] = {c.states.begin(), c.states.end()};
            hfix::sForced["func_8008B858"] = {c.opens.begin(), c.opens.end()};
            pakpages::sAnswers = {c.answers.begin(), c.answers.end()};
            PostNoteList();
            CHILD_EXPECT(hfix::Finish());
            CHILD_EXPECT(Messages() == c.messages);
            CHILD_EXPECT_EQ(Outcome(), c.outcome);
            CHILD_EXPECT_EQ(D_80188AEC[0], c.status);
            const PakNoteEntry* e = reinterpret_cast<const PakNoteEntry*>(D_80188B5C);
            // Counts the entries from the top up to the first that is not listed, at most the 16
            // the pak can hold.
            u32 listed = 0;
            while (listed < 16 && e[listed].listed == 1) ++listed;
            CHILD_EXPECT_EQ(listed, c.listed);
            // The entry after the last note must read 0, since that ends the list. With all 16 in
            // use there is no such entry, and the last one is checked for 1 instead.
            CHILD_EXPECT_EQ(e[listed < 16 ? listed : 15].listed, listed < 16 ? 0u : 1u);
            if (listed > 0) CHILD_EXPECT_EQ(e[0].file, 1);
            if (listed > 1) CHILD_EXPECT(e[1].file == 6 && e[1].own == 1);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// Goes through the whole path from a failed room check: list the notes, delete the chosen one,
// list again, check the room again.
TEST(PakHandlers, NoteListListsEveryNoteAndMarksTheOwn) {
    auto r = hfix::Run([] {
        Reset();
        hfix::PutNotes({{1, hfix::Foreign(5)}, {6, hfix::OwnNote(1024)}});
        D_80188AEC[0] = kPakWorking;
        pakpages::sNoteSteps = {{pakpages::NoteStep::kChoose, 0}, {pakpages::NoteStep::kLeave}};
        // No room: the note manager; confirm the delete; gone; still no room: cancel.
        pakpages::sAnswers = {1, 0, 0, 2};
        // 40000 bytes are more than the 31488 of all 123 pages, so the room check fails even after
        // the delete and has to be cancelled.
        func_80070CD4(0, CallbackWord(), 0, 40000);
        CHILD_EXPECT(hfix::Finish());
        CHILD_EXPECT(Messages() == (std::vector<s32>{78, 56, 58, 78}));
        CHILD_EXPECT_EQ(Outcome(), 0);
        CHILD_EXPECT(!gPak[1].used);  // listed first, deleted
        const PakNoteEntry* e = reinterpret_cast<const PakNoteEntry*>(D_80188B5C);
        // The list was made anew after the delete: the own note moved up to the first entry but
        // keeps its file number 6. A note must be addressed by that number, not by its place in
        // the list.
        CHILD_EXPECT(e[0].listed == 1 && e[0].own == 1 && e[0].file == 6);
        CHILD_EXPECT_EQ(e[1].listed, 0u);
        PakNoteState s;
        // The entry holds the state as raw bytes, so it is copied into a PakNoteState before its
        // size is read.
        std::memcpy(&s, e[0].state, sizeof s);
        CHILD_EXPECT_EQ(s.size, 1024u);
        // The free bytes were asked for again as well: only the own note's 1024 bytes, four pages,
        // are still taken.
        CHILD_EXPECT_EQ(D_80188E1C, kPakDataBytes - 4 * 256);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The query opens the pak only when the stored status may be out of date. A pak the player gave up
// on is left alone, so its messages do not come back with each query.
TEST(PakHandlers, StatusQueryChecksAPulledOrUncheckedPakAgain) {
    struct Case {
        const char* name;
        s32 before;
        u8 statusByte;
        bool checked;
    };
    // The status byte is 1 for a pak that is present and 3 for one that was pulled in the
    // meantime. The pulled case is checked again even though its stored status still says working.
    const std::vector<Case> cases = {
        {"working, untouched", kPakWorking, 1, false},
        {"working, pulled", kPakWorking, 3, true},
        {"unchecked", kPakUnchecked, 1, true},
        {"no pak before", kPakNone, 1, true},
        {"given up", kPakGivenUp, 1, false},
        {"no rumble pak", kPakNotRumble, 1, true},
    };
    for (const Case& c : cases) {
        auto r = hfix::Run([&] {
            Reset();
            D_80188AEC[0] = c.before;
            // Port 0's byte in the records the query copies out; set after Reset, which puts it
            // back to 1.
            hfix::sStatus[2] = c.statusByte;
            pakpages::sAnswers = {0};
            func_80070C88(0, CallbackWord());
            CHILD_EXPECT(hfix::Finish());
            CHILD_EXPECT_EQ(Calls("func_80087C4C"), 1u);
            // The open is the check's first step, so its count tells whether the pak was checked
            // at all.
            CHILD_EXPECT_EQ(Calls("func_8008B858"), c.checked ? 1u : 0u);
            // A pak found where the last check had none or another is announced.
            const bool announced = c.checked && c.before != kPakUnchecked;
            // A pak that was never checked is taken on silently, as at start-up; every other case
            // that is checked here shows 65 once the pak works.
            CHILD_EXPECT(Messages() == (announced ? std::vector<s32>{65} : std::vector<s32>{}));
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

}  // namespace
