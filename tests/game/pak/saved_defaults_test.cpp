// The saved record's defaults against a record built here from the layout
// table, with default names of several lengths (one too long for its field),
// and the cup lists and built-in ghost entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

// The copy is shorter than the record by 96 bytes: 6040 - 5944. Everything from 5944 on must stay
// untouched in the copy, though most of it is written in the record itself.
constexpr u32 kRecordBytes = 6040, kSavedBytes = 5944;
// "Maximilian0123" has 14 characters and is cut to "Maximilian"; "Fitzgerald" has exactly 10 and
// must survive whole, with its terminator in the eleventh byte.
const char* const kNames[7] = {"Ana", "Bertrand", "Cy", "Dominika", "Eustace", "Fitzgerald", "Maximilian0123"};
// Both records are filled with this byte before the call, and the expected image starts from it. A
// byte the code should leave alone must therefore still read 0xA5, and a stray write shows as a
// difference.
constexpr u8 kUnwritten = 0xA5;

// The default racer names in test memory, D_80093318 pointing at them.
void PlaceNames() {
    for (int n = 0; n < 7; ++n) {
        // Slots are 32 bytes apart, so the longest name, 15 bytes with its terminator, cannot run
        // into the next one.
        const u32 at = zp2test::TestWord(0x1000 + 32 * u32(n));
        std::strcpy(GamePtr<char>(at), kNames[n]);
        // The table holds game address words and not host pointers, so the word is stored as it is
        // and turned into a pointer only for the strcpy.
        D_80093318[n] = at;
    }
}

// A byte image of the record, filled in by offset. Whatever no helper writes keeps the fill byte,
// so a gap in the layout is itself an expectation.
struct Expected {
    std::vector<u8> b = std::vector<u8>(kRecordBytes, kUnwritten);
    void Word(u32 at, u32 v) { std::memcpy(&b[at], &v, 4); }
    void Float(u32 at, float v) { std::memcpy(&b[at], &v, 4); }
    // All eleven bytes are written: at most ten characters, then zeros to the end. "Cy" gives two
    // letters and nine zeros, so leftovers behind a short name count as a difference.
    void Name(u32 at, const std::string& s) {
        const std::string cut = s.substr(0, 10);
        for (u32 i = 0; i < 11; ++i) b[at + i] = i < cut.size() ? u8(cut[i]) : 0;
    }
    // One 92-byte profile. A human gets index % 4 as port and index % 8 in the next word; a
    // computer gets -1 and index % 7. Human index 9 gives port 1, then 1, and the name "Player10".
    // For a computer the index must stay below 7, as it also picks the name.
    void Profile(u32 at, int index, bool human) {
        Word(at, 0);
        Word(at + 4, human ? u32(index % 4) : u32(-1));
        Word(at + 8, u32(human ? index % 8 : index % 7));
        for (u32 i = 12; i < 21; ++i) b[at + i] = 0;
        Name(at + 21, human ? "Player" + std::to_string(index + 1) : kNames[index]);
        Word(at + 32, 0);
        Word(at + 36, human ? 1 : 0);
        const u32 masks[10] = {0x2000, 0x10, 0x800, 0x400, 0x4000, 0x4, 0x8000, 0x1, 0x2, 0x20};
        for (u32 i = 0; i < 10; ++i) Word(at + 40 + 4 * i, masks[i]);
        Word(at + 80, 8);
        Float(at + 84, 0.5f);
        Word(at + 88, 0);
    }
};

// The base is the record's own game address. It is needed because eight words near the end point
// back into the record and so depend on where it lies.
Expected Defaults(u32 base) {
    Expected e;
    e.Word(0, 0);
    for (u32 t = 0; t < 13; ++t) {
        const u32 row = 4 + 216 * t;
        for (u32 j = 0; j < 6; ++j) {
            // The flag word is 1 for all six entries of row 12 and for the first entry of rows 0
            // and 8, and 0 elsewhere.
            e.Word(row + 4 * j, t == 12 || (j == 0 && (t == 0 || t == 8)) ? 1 : 0);
            // The seven names run on from row to row without starting again. Row 1 starts at 6 % 7
            // = 6, then goes on with 0, 1, 2, 3, 4.
            const u32 n = (6 * t + j) % 7;
            for (u32 set = 0; set < 2; ++set) {
                const u32 at = row + 24 + 96 * set + 16 * j;
                // The two sets of six differ only in this word, 3600 against 0. Names and the bike
                // byte are the same in both.
                e.Word(at, set == 0 ? 3600 : 0);
                e.b[at + 4] = u8(13 + n);
                e.Name(at + 5, kNames[n]);
            }
        }
    }
    // Single words by offset. Offsets 2932 and 5876 are absent on purpose of the check: nothing
    // here writes them, so they are expected to keep the fill byte.
    const u32 words[][2] = {{2812, 0xC000}, {2816, 0xC000}, {2820, 0xC000}, {2824, 0}, {2828, 0}, {2832, 0},
                            {2836, 2},      {2840, 3},      {2924, 0},      {2928, 1}, {2936, 6}, {2940, 0},
                            {2944, u32(-1)}, {2948, 0},     {5844, 1},      {5848, 6}, {5852, 0}, {5856, 0},
                            {5860, 0},      {5864, 0},      {5868, 0},      {5872, 0}};
    for (const auto& w : words) e.Word(w[0], w[1]);
    for (u32 at = 2844; at < 2924; ++at) e.b[at] = 0;
    // The three runs of profiles lie end to end: 2952 + 4 * 92 = 3320, 3320 + 4 * 92 = 3688, and
    // 3688 + 7 * 92 = 4332, where the ten extra words begin.
    for (int i = 0; i < 4; ++i) e.Profile(2952 + 92 * i, i, true);
    for (int i = 0; i < 4; ++i) e.Profile(3320 + 92 * i, i, true);
    for (int i = 0; i < 7; ++i) e.Profile(3688 + 92 * i, i, false);
    const u32 extra[10] = {0, 2, 3, 0, 1, 0, u32(-1), 0, 3, 0};
    for (u32 i = 0; i < 10; ++i) e.Word(4332 + 4 * i, extra[i]);
    for (int i = 0; i < 16; ++i) {
        e.Profile(4372 + 92 * i, i, true);
        // These sixteen are built like human profiles but carry no port. The -1 has to be written
        // after Profile, which would otherwise put index % 4 back.
        e.Word(4372 + 92 * i + 4, u32(-1));
    }
    // Seven words hold the addresses of the computers' profiles, and the eighth the address of the
    // ten words at 4332.
    for (u32 k = 0; k < 7; ++k) e.Word(5880 + 4 * k, base + 3688 + 92 * k);
    e.Word(5880 + 28, base + 4332);
    for (u32 i = 0; i < 8; ++i) e.Word(5912 + 4 * i, i);
    // This profile lies wholly past the saved bytes. It ends at 6036, so the record's last four
    // bytes keep the fill.
    e.Profile(5944, 0, false);
    return e;
}

// Gives the lowest differing offset with both values, or an empty string when the first n bytes
// agree. Both buffers must hold at least n bytes.
std::string FirstDifference(const u8* got, const std::vector<u8>& want, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (got[i] != want[i])
            return "byte " + std::to_string(i) + " is " + std::to_string(got[i]) + ", expected " +
                   std::to_string(want[i]);
    return "";
}

TEST(SavedDefaults, WriteTheWholeRecordAndItsSavedCopy) {
    auto r = zp2test::RunGameThread([] {
        PlaceNames();
        std::memset(&D_80182EA8, kUnwritten, kRecordBytes);
        std::memset(&D_80184640, kUnwritten, kRecordBytes);
        // Cleared first, so the 0xFFFF checked at the end can only have come from the call.
        D_8018DBC8[0] = 0;
        func_80066C44();
        const u32 base = GameWord(&D_80182EA8);
        const Expected e = Defaults(base);
        const u8* record = reinterpret_cast<const u8*>(&D_80182EA8);
        const u8* copy = reinterpret_cast<const u8*>(&D_80184640);
        const std::string diff = FirstDifference(record, e.b, kRecordBytes);
        if (!diff.empty()) std::fprintf(stderr, "record: %s\n", diff.c_str());
        CHILD_EXPECT(diff.empty());
        // The copy is compared with the record byte for byte, address words included, so those
        // words in the copy still point into the first record.
        CHILD_EXPECT(std::memcmp(copy, record, kSavedBytes) == 0);
        for (u32 i = kSavedBytes; i < kRecordBytes; ++i) CHILD_EXPECT_EQ(copy[i], kUnwritten);
        CHILD_EXPECT_EQ(D_8018DBC8[0], 0xFFFF);

        // The table's own worked rows, read through the record's fields.
        const BestTimeRow& row3 = D_80182EA8.bestTimes[3];
        // Row 3 starts at (6 * 3) % 7 = 4 and wraps after 6. Reading it through the struct also
        // ties the field offsets to the byte layout used above.
        const int names[6] = {4, 5, 6, 0, 1, 2};
        for (int j = 0; j < 6; ++j) {
            CHILD_EXPECT_EQ(row3.entries[j].bike, 13 + names[j]);
            CHILD_EXPECT(std::string(row3.entries[j].name) == std::string(kNames[names[j]]).substr(0, 10));
            CHILD_EXPECT_EQ(row3.layoutFlags[j], 0);
            CHILD_EXPECT_EQ(D_80182EA8.bestTimes[12].layoutFlags[j], 1);
        }
        CHILD_EXPECT(std::string(D_80182EA8.saved[9].name) == "Player10");
        CHILD_EXPECT(std::string(D_80182EA8.computers[6].name) == "Maximilian");
        // Offset 4364 is the ninth of the ten extra words, 4332 + 4 * 8, whose value is 3.
        CHILD_EXPECT_EQ(*reinterpret_cast<const s32*>(record + 4364), 3);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SavedDefaults, ProfileNamesCountFromOne) {
    auto r = zp2test::RunGameThread([] {
        PlaceNames();
        const u32 at = zp2test::TestWord(0x2000);
        const char* const want[] = {"Player1", "Player2", "Player9", "Player10", "Player16"};
        const int index[] = {0, 1, 8, 9, 15};
        for (int i = 0; i < 5; ++i) {
            // The profile is refilled each round; otherwise the "Player1" left from an earlier
            // round could hide a digit that was not written.
            std::memset(GamePtr(at), 0x5A, 92);
            func_80066A60(at, index[i], 1);
            const ProfileRecord& p = *GamePtr<ProfileRecord>(at);
            CHILD_EXPECT(std::string(p.name) == want[i]);
            CHILD_EXPECT_EQ(p.port, index[i] % 4);
        }
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A zero name word must not be followed as an address: the whole name field is cleared instead.
TEST(SavedDefaults, AComputerWhoseNameWordIsZeroGetsAnEmptyName) {
    auto r = zp2test::RunGameThread([] {
        PlaceNames();
        D_80093318[2] = 0;
        const u32 at = zp2test::TestWord(0x2000);
        std::memset(GamePtr(at), 0x5A, 92);
        func_80066A60(at, 2, 0);
        const ProfileRecord& p = *GamePtr<ProfileRecord>(at);
        // Each byte is checked, not just the first, because the 0x5A fill would otherwise remain
        // behind an early terminator.
        for (char c : p.name) CHILD_EXPECT_EQ(c, 0);
        // The same memory is used again for index 3, which shows that the zero word affects only
        // its own racer.
        func_80066A60(at, 3, 0);
        CHILD_EXPECT(std::string(p.name) == "Dominika");
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(SavedDefaults, GhostEntriesByTrackAndLayout) {
    struct Case {
        s32 track, layout, want;
    };
    // For tracks 12, 13 and -1 the wanted value is the layout itself. Track 0 gives 172 for both
    // layouts tried.
    const Case kCases[] = {{3, 4, 194}, {12, 2, 2}, {11, 5, 207}, {0, 0, 172}, {0, 3, 172}, {2, 1, 191},
                           {6, 2, 180}, {9, 5, 189}, {10, 0, 202}, {13, 1, 1}, {-1, 0, 0}};
    for (const Case& c : kCases) EXPECT_EQ(func_80066FD0(c.track, c.layout), c.want) << c.track << " " << c.layout;
}

TEST(SavedDefaults, CupListsByMode) {
    auto r = zp2test::RunGameThread([] {
        // Only modes 6 to 9 have a list. The neighbours 5 and 10, and a negative mode, must give 0
        // and not read past the choices.
        CHILD_EXPECT_EQ(func_800669F8(5), 0);
        CHILD_EXPECT_EQ(func_800669F8(10), 0);
        CHILD_EXPECT_EQ(func_800669F8(-1), 0);
        CHILD_EXPECT_EQ(func_800669F8(6), GameWord(D_80093120));
        CHILD_EXPECT_EQ(func_800669F8(7), GameWord(D_8009315C));
        CHILD_EXPECT_EQ(func_800669F8(8), GameWord(D_800931C8));
        CHILD_EXPECT_EQ(func_800669F8(9), GameWord(D_80093264));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
