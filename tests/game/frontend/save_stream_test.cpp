// The save stream: its fixed layout, known bytes, a write and read back, the
// refusals and short streams, and the reader's guard against button numbers
// that no controller has. Streams lie against an inaccessible page, so a read
// or write past the stream's end faults.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "port/assets/assets.h"
#include "tests/support/call_watch.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

// Round trips between two process-wide records, the live D_80182EA8 and its copy D_80184640, are
// checked here. Reset comes first: it zeroes the live record, fills the copy and the ghost with
// distinct values and empties the call log. Written then turns the copy into a stream, a test may
// patch the stream's bytes, and Read loads it into the live record. The volume setters are fakes,
// so what the reader passes to them is judged from the call log.
ZP2_FAKE(u32, func_80061884, (), ())
ZP2_FAKE(void, func_8005C8D4, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF84, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF9C, (s32 volume), (volume))
ZP2_WATCH(void, zp2_save_ghost, (void* record, uint32_t length, int32_t direction), (record, length, direction))

namespace {

// The sum of 3,390 bytes of settings and profiles and the 5,800 ghost bytes. As a plain number it
// does not follow the code under test, so a changed layout fails the length checks.
constexpr s32 kStreamBytes = 9190;
constexpr u32 kGhostBytes = 5800;
constexpr u32 kPage = 4096;
// Three usable pages, 12,288 bytes, lie before the guard page: room for the 9,190-byte stream and
// the ten extra bytes of the overlong case.
constexpr u32 kArea = 4 * kPage;
constexpr u32 kMarker = 0x656E554B;

// Pages below 4 GB with the last one inaccessible.
u8* Area() {
    // The mapping is made once, on the first call, and kept, so stream addresses stay the same
    // between tests. MAP_32BIT is needed because streams are passed as 32-bit game words.
    static u8* sArea = [] {
        void* p = mmap(nullptr, kArea, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) std::abort();
        mprotect(static_cast<u8*>(p) + kArea - kPage, kPage, PROT_NONE);
        return static_cast<u8*>(p);
    }();
    return sArea;
}
// n bytes that end where the guard page starts.
u8* Stream(u32 n) { return Area() + kArea - kPage - n; }

u8* Ghost() { return GamePtr<u8>(GameWord(D_8018DBC8)); }
// The live record and its saved copy after it.
const void* Records() { return GamePtr<const void>(GameWord(&D_80182EA8)); }

// Derives each field from the profile's number, so a shifted or swapped profile shows. The values
// stay within what the stream and the reader keep: i = 35, the highest used, gives 995 points,
// port -1, bike 1 and a last word of -35.
void Profile(ProfileRecord& p, s32 i) {
    p = {};
    p.w0 = u32(s32(-300 + 37 * i));
    p.port = i % 5 - 1;
    p.model = (3 * i) % 26;
    for (s32 k = 0; k < 8; ++k) p.places[k] = u8(i + k);
    p.b20 = u8(i % 5);
    for (s32 k = 0; k < 8; ++k) p.name[k] = char('A' + (i + k) % 26);
    p.w32 = u32(s32(i % 3 - 1));
    p.human = u32(i & 1);
    // One button for each control slot, wrapped to sixteen bits: profile 20 gives slot 10 bit 30 %
    // 16 = 14.
    for (s32 k = 0; k < kControlCount; ++k) p.buttons.mask[k] = 1u << ((i + k) % 16);
    // Multiples of 0.125 are exact in binary, so the float can be compared byte for byte after the
    // trip.
    p.follow = 0.25f + 0.125f * f32(i);
    p.w88 = u32(s32(-i));
}

// A record of distinct values, each inside the range the reader keeps.
void Distinct(SavedRecord& r) {
    // Clearing the raw bytes also zeroes what is not set below, which matters because whole
    // records are compared as bytes.
    std::memset(&r, 0, sizeof r);
    for (s32 t = 0; t < 13; ++t)
        for (s32 k = 0; k < 6; ++k) {
            BestTimeRow& row = r.bestTimes[t];
            row.layoutFlags[k] = (t + k) & 1;
            row.entries[k].time = 1000 * t + k;
            // Negative numbers check that the sign survives: row 1, layout 0 holds 1000 in entries
            // and -2000 in second.
            row.second[k].time = -(2000 * t + k);
            row.entries[k].bike = s8(t + k);
            row.second[k].bike = s8(-t);
            for (s32 c = 0; c < 8; ++c) {
                row.entries[k].name[c] = char('a' + (t + c) % 26);
                row.second[k].name[c] = char('A' + (k + c) % 26);
            }
        }
    r.musicVolume = 0x1111;
    r.effectsVolume = 0x2222;
    r.speechVolume = 0x3333;
    r.songChoice = -1;
    r.twoPlayerSplit = 1;
    r.threePlayerLayout = 3;
    r.raceOption = 2;
    r.laps = 5;
    r.highRes = 1;
    for (s32 i = 0; i < 5; ++i) r.leagueWords[i] = i % 5;
    for (s32 i = 0; i < 13; ++i) r.secondRiders[i] = i & 1;
    r.raceClass = 1;
    r.optionWord = 6;
    r.contestMode = 8;
    r.contestHumans = 2;
    r.contestIndex = 11;
    r.contestRunning = 0;
    r.contestSplit = -2;
    r.contestRaceOption = 1;
    r.contestLaps = 6;
    r.contestClass = 2;
    r.contestOption = 9;
    for (s32 i = 0; i < 8; ++i) r.setup.startOrder[i] = 7 - i;
    // One pointer runs through fifteen consecutive profiles, so this relies on the three arrays
    // staying adjacent and in this order in SavedRecord.
    ProfileRecord* run = r.humans;  // players, contest copies, computer riders
    for (s32 i = 0; i < 15; ++i) Profile(run[i], i);
    r.tournamentEntrants = 16;
    r.tournamentRace = -1;
    r.tournamentVariant = 3;
    r.tournamentLaps = 2;
    r.tournamentRunning = 0;
    // Numbering starts at 20 so that no entrant equals one of the profiles above, numbered 0 to
    // 14.
    for (s32 i = 0; i < 16; ++i) Profile(r.saved[i], 20 + i);
    r.optionSnapshot = 4;
    r.setup.mode = 3;
    r.setup.track = 17;
    r.setup.layout = 4;
}

void Reset() {
    std::memset(&D_80182EA8, 0, sizeof D_80182EA8);
    Distinct(D_80184640);
    for (u32 i = 0; i < kGhostBytes; ++i) Ghost()[i] = u8(i * 7 + 3);
    D_80092B74 = kMarker;
    // 0 here and 5 below are start values that a successful read replaces with kMarker and 0; a
    // refused one must leave them alone.
    D_80092CD8 = 0;
    D_80092B7C = 5;
    zp2test::ClearWatchedCalls();
    zp2test::SetAnswers("func_80061884", {kMarker});
}

u32 Be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// The copy's stream at the end of the area.
u8* Written() {
    // Each call writes the stream anew at the same address, so patches made through an earlier
    // pointer are lost. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    u8* s = Stream(kStreamBytes);
    EXPECT_EQ(func_800DD418(GameWord(s)), kStreamBytes);
    return s;
}

s32 Read(const u8* s, s32 length) { return func_800DDC5C(GameWord(s), length); }

std::vector<u8> Bytes(const void* p, size_t n) {
    const u8* b = static_cast<const u8*>(p);
    return {b, b + n};
}

// Eight header bytes, 13 rows of 162 and 58 bytes of settings lead to 2172. Fifteen profiles of 39
// bytes end at 2757, and six tournament bytes later the entrants begin.
constexpr s32 kProfiles = 2172, kEntrants = 2763, kProfileBytes = 39, kRowBytes = 162;
// The eleven button bytes start at 23 and the four float bytes follow at 34; one byte at 38
// completes the 39.
constexpr s32 kFloat = 34, kButtons = 23;  // within a profile

TEST(SaveStream, CountingWritesNothingAndAStreamFillsItsBytesExactly) {
    Reset();
    const auto record = Bytes(Records(), 2 * sizeof(SavedRecord));
    const auto ghost = Bytes(Ghost(), kGhostBytes);
    // Address 0 asks for the length without writing a stream.
    EXPECT_EQ(func_800DD418(0), kStreamBytes);
    EXPECT_EQ(func_800DD984(), kStreamBytes);
    u8* s = Stream(kStreamBytes);
    // The fill is a tripwire: the byte in front of the stream must still be 0xA5 after the write.
    std::memset(Area(), 0xA5, kArea - kPage);
    EXPECT_EQ(func_800DD418(GameWord(s)), kStreamBytes);
    EXPECT_EQ(s[-1], 0xA5) << "nothing before the stream";
    EXPECT_EQ(Bytes(Records(), 2 * sizeof(SavedRecord)), record);
    EXPECT_EQ(Bytes(Ghost(), kGhostBytes), ghost) << "the best ghost stays in host order";
    const auto calls = zp2test::WatchedCalls("zp2_save_ghost");
    ASSERT_EQ(calls.size(), 3u);  // the two counts and the stream
    // The conversion rewrites the buffer it is given, so the writer must hand it something other
    // than the live ghost.
    EXPECT_NE(calls[2].args[0], GameWord(Ghost()));
    EXPECT_EQ(calls[2].args[1], kGhostBytes);
    EXPECT_EQ(calls[2].args[2], 1u);
}

TEST(SaveStream, FieldsLieAtTheirOffsets) {
    Reset();
    SavedRecord& c = D_80184640;
    c.bestTimes[0].layoutFlags[0] = 1;
    c.bestTimes[1].layoutFlags[0] = 1;
    // Four different bytes expose the byte order. The offset is 36: 8 for the header, 27 for
    // layout 0 and 1 for layout 1's flag.
    c.bestTimes[0].entries[1].time = 0x01020304;
    // These two differ from the copy's 1 and 6, which proves that offsets 2153 and 2154 are taken
    // from the live record.
    D_80182EA8.raceClass = 2;
    D_80182EA8.optionWord = 0x44;
    const u8* s = Written();
    struct Case {
        const char* name;
        s32 offset;
        std::vector<u8> bytes;
    };
    // Integers go out high byte first, so -300 points are FE D4. The profile's float is the
    // exception: 0.25 is 0x3E800000 and goes out as 00 00 80 3E.
    const std::vector<Case> cases = {
        {"magic and version", 0, {'Z', 'P', '0', '1'}},
        {"the loaded bank's marker", 4, {0x65, 0x6E, 0x55, 0x4B}},
        {"row 0, layout 0: flag and time", 8, {1, 0, 0, 0, 0}},
        {"row 0, layout 0: racer and name", 13, {0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
        {"row 0, layout 0: best score", 22, {0, 0, 0, 0, 0, 'A'}},
        {"row 0, layout 1: time", 8 + 27 + 1, {1, 2, 3, 4}},
        {"row 1 after 162 bytes", 8 + kRowBytes, {1, 0, 0, 0x03, 0xE8, 1, 'b'}},
        {"music, effects, speech, song", 2114, {0, 0, 0x11, 0x11, 0, 0, 0x22, 0x22, 0, 0, 0x33, 0x33, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"split, three, option, laps, high resolution", 2130, {1, 3, 2, 5, 1}},
        {"progress", 2135, {0, 1, 2, 3, 4}},
        {"second riders, then the live class and option word", 2151, {1, 0, 2, 0x44}},
        {"contest mode, humans, index, in progress", 2155, {8, 2, 11, 0}},
        {"contest snapshot", 2159, {0xFE, 1, 6, 2, 9}},
        {"grid order", 2164, {7, 6, 5, 4, 3, 2, 1, 0}},
        {"first profile: points, port, bike", kProfiles, {0xFE, 0xD4, 0xFF, 0}},
        {"first profile: finishes", kProfiles + 4, {0, 1, 2, 3, 4, 5, 6, 7, 0}},
        {"first profile: name, flags", kProfiles + 13, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0xFF, 0}},
        {"first profile: buttons", kProfiles + kButtons, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"first profile: float 0.25, flag word", kProfiles + kFloat, {0, 0, 0x80, 0x3E, 0}},
        {"second profile after 39 bytes", kProfiles + kProfileBytes, {0xFE, 0xF9, 0, 3}},
        {"tournament words and snapshot", 2757, {16, 0xFF, 3, 2, 0, 4}},
        {"first entrant", kEntrants, {0x01, 0xB8, 0xFF, 60 % 26}},
        {"mode, track, layout", 3387, {3, 17, 4}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Bytes(s + k.offset, k.bytes.size()), k.bytes) << k.name;
    // The ghost goes out in the N64's order: what the conversion makes of it.
    std::vector<u8> ghost = Bytes(Ghost(), kGhostBytes);
    zp2_save_ghost(ghost.data(), kGhostBytes, 1);
    EXPECT_EQ(Bytes(s + 3390, kGhostBytes), ghost);
}

TEST(SaveStream, KnownValuesReadBackByTheirRules) {
    struct Case {
        const char* name;
        void (*arrange)(SavedRecord& copy);
        bool (*holds)(const SavedRecord& live);
    };
    // Values outside a range move to its nearest end, as bike 30 to 25 or volume -5 to 0. Points
    // keep their low 16 bits as a signed number: 0x18000 leaves 0x8000, which widens to
    // 0xFFFF8000.
    const Case cases[] = {
        {"button 0x2000 is bit 13 and back", [](SavedRecord& c) { c.humans[0].buttons.mask[4] = 0x2000; },
         [](const SavedRecord& r) { return r.humans[0].buttons.mask[4] == 0x2000; }},
        {"bike 30 reads as 25", [](SavedRecord& c) { c.humans[1].model = 30; },
         [](const SavedRecord& r) { return r.humans[1].model == 25; }},
        {"port -1 stays -1", [](SavedRecord& c) { c.computers[2].port = -1; },
         [](const SavedRecord& r) { return r.computers[2].port == -1; }},
        {"port 7 reads as 3", [](SavedRecord& c) { c.saved[3].port = 7; },
         [](const SavedRecord& r) { return r.saved[3].port == 3; }},
        {"volume 0x20000 reads as 0x10000", [](SavedRecord& c) { c.speechVolume = 0x20000; },
         [](const SavedRecord& r) { return r.speechVolume == 0x10000; }},
        {"a negative volume reads as 0", [](SavedRecord& c) { c.musicVolume = -5; },
         [](const SavedRecord& r) { return r.musicVolume == 0; }},
        {"mode 9 with a contest in progress reads as 12",
         [](SavedRecord& c) {
             // Modes 12 and 13 continue a kept contest or tournament, so a mode saved with its
             // event in progress comes back as the continuation. The flag has to suit the mode: a
             // running contest does not alter mode 11.
             c.setup.mode = 9;
             c.contestRunning = 1;
         },
         [](const SavedRecord& r) { return r.setup.mode == 12; }},
        {"mode 11 with a tournament reads as 13",
         [](SavedRecord& c) {
             c.setup.mode = 11;
             c.tournamentRunning = 1;
         },
         [](const SavedRecord& r) { return r.setup.mode == 13; }},
        {"mode 11 with only a contest stays 11",
         [](SavedRecord& c) {
             c.setup.mode = 11;
             c.contestRunning = 1;
         },
         [](const SavedRecord& r) { return r.setup.mode == 11; }},
        {"mode 20 reads as 14", [](SavedRecord& c) { c.setup.mode = 20; },
         [](const SavedRecord& r) { return r.setup.mode == 14; }},
        {"contest mode 11 reads as 10", [](SavedRecord& c) { c.contestMode = 11; },
         [](const SavedRecord& r) { return r.contestMode == 10; }},
        {"contest mode 5 reads as 6", [](SavedRecord& c) { c.contestMode = 5; },
         [](const SavedRecord& r) { return r.contestMode == 6; }},
        {"laps 9 and 0 read as 7 and 1",
         [](SavedRecord& c) {
             c.laps = 9;
             c.contestLaps = 0;
         },
         [](const SavedRecord& r) { return r.laps == 7 && r.contestLaps == 1; }},
        {"points beyond 16 bits read sign-extended", [](SavedRecord& c) { c.humans[0].w0 = 0x18000; },
         [](const SavedRecord& r) { return r.humans[0].w0 == 0xFFFF8000u; }},
        {"grid 9 reads as 7, -1 as 0",
         [](SavedRecord& c) {
             c.setup.startOrder[0] = 9;
             c.setup.startOrder[1] = -1;
         },
         [](const SavedRecord& r) { return r.setup.startOrder[0] == 7 && r.setup.startOrder[1] == 0; }},
    };
    for (const Case& c : cases) {
        Reset();
        c.arrange(D_80184640);
        const u8* s = Written();
        EXPECT_EQ(Read(s, kStreamBytes), 1) << c.name;
        EXPECT_TRUE(c.holds(D_80182EA8)) << c.name;
    }
    Reset();
    D_80184640.humans[0].follow = 0.5f;
    EXPECT_EQ(Bytes(Written() + kProfiles + kFloat, 4), (std::vector<u8>{0, 0, 0, 0x3F}));
    EXPECT_EQ(Written()[kProfiles + kButtons + 4], 4) << "bit number of 0x10";
}

TEST(SaveStream, AWrittenRecordReadsBackWithItsMerges) {
    Reset();
    SavedRecord& live = D_80182EA8;
    // The stream takes class and option word from the live record, so both get the copy's values
    // here; otherwise want, which starts as the copy, could not match.
    live.raceClass = 1;
    live.optionWord = 6;
    // The stream carries the copy's 1, yet the live 7 must survive the read, while savedHighRes
    // drops from 5 to 0.
    live.highRes = 7;
    live.savedHighRes = 5;
    live.bestTimes[2].layoutFlags[2] = 1;  // open; the copy has it closed
    // Progress merges to the larger value: 3 against a stored 0 stays 3, and 1 against a stored 3
    // becomes 3.
    live.leagueWords[0] = 3;               // the copy has 0
    live.leagueWords[3] = 1;               // the copy has 3
    live.raceFactor = 0.75f;
    live.opponent.port = 2;
    const u8* s = Written();
    SavedRecord want = D_80184640;
    want.highRes = 7;
    want.savedHighRes = 0;
    want.bestTimes[2].layoutFlags[2] = 1;
    want.leagueWords[0] = 3;
    want.raceFactor = 0.75f;
    want.opponent.port = 2;
    const auto ghost = Bytes(Ghost(), kGhostBytes);
    // Wiping the ghost first proves that its bytes come back from the stream and were not merely
    // left in place.
    std::memset(Ghost(), 0, kGhostBytes);
    SavedRecord& copy = D_80184640;
    copy.opponent.port = 3;  // the copy's tail is left
    zp2test::ClearWatchedCalls();

    ASSERT_EQ(Read(s, kStreamBytes), 1);
    EXPECT_EQ(Bytes(&live, sizeof live), Bytes(&want, sizeof want));
    EXPECT_EQ(Bytes(Ghost(), kGhostBytes), ghost);
    EXPECT_EQ(Bytes(&copy, offsetof(SavedRecord, opponent)), Bytes(&live, offsetof(SavedRecord, opponent)));
    EXPECT_EQ(copy.opponent.port, 3);
    EXPECT_EQ(D_80092CD8, kMarker);
    EXPECT_EQ(D_80092B7C, 0);
    const auto volumes = zp2test::WatchedCalls();
    std::vector<std::pair<std::string, u64>> heard;
    for (const auto& v : volumes)
        if (v.name != "zp2_save_ghost") heard.push_back({v.name, v.args.at(0)});
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, u64>>{
                         {"func_8005C8D4", 0x1111}, {"func_8005CF84", 0x2222}, {"func_8005CF9C", 0x3333}}));
    const auto ghostCalls = zp2test::WatchedCalls("zp2_save_ghost");
    ASSERT_EQ(ghostCalls.size(), 1u);
    EXPECT_EQ(ghostCalls[0].args, (std::vector<u64>{GameWord(Ghost()), kGhostBytes, 0}));
}

TEST(SaveStream, TheWriteRequestWriterMarksTheRecordSaved) {
    Reset();
    // Reset leaves w0 at 0, where the clearing would not show.
    D_80182EA8.w0 = 1;
    u8* s = Stream(kStreamBytes);
    EXPECT_EQ(func_800DD9A0(GameWord(s)), 1);
    EXPECT_EQ(D_80182EA8.w0, 0u);
    EXPECT_EQ(Be32(s), 0x5A503031u);
}

TEST(SaveStream, AWrongMagicOrOldVersionChangesNothing) {
    struct Case {
        const char* name;
        u16 first, second;
        s32 answer;
    };
    // The first 16 bits must match in full. The second are an unsigned minimum: 0x3030 is below
    // 0x3031 and is refused, while 0xFFFF passes, though as a signed number it would be -1.
    const Case cases[] = {
        {"version 0x3030", 0x5A50, 0x3030, 0},
        {"wrong magic", 0x5A51, 0x3031, 0},
        {"magic with the top bit", 0xDA50, 0x3031, 0},
        {"version 0x3032", 0x5A50, 0x3032, 1},
        {"version 0xFFFF (unsigned)", 0x5A50, 0xFFFF, 1},
    };
    for (const Case& c : cases) {
        Reset();
        u8* s = Written();
        s[0] = u8(c.first >> 8);
        s[1] = u8(c.first);
        s[2] = u8(c.second >> 8);
        s[3] = u8(c.second);
        // Unlike the stream's 0x1111, so a value stored before the refusal would show in the
        // comparison below.
        D_80182EA8.musicVolume = 77;
        const auto record = Bytes(Records(), 2 * sizeof(SavedRecord));
        const auto ghost = Bytes(Ghost(), kGhostBytes);
        zp2test::ClearWatchedCalls();
        EXPECT_EQ(Read(s, kStreamBytes), c.answer) << c.name;
        if (c.answer != 0) continue;
        EXPECT_EQ(Bytes(Records(), 2 * sizeof(SavedRecord)), record) << c.name;
        EXPECT_EQ(Bytes(Ghost(), kGhostBytes), ghost) << c.name;
        EXPECT_EQ(D_80092CD8, 0u) << c.name;
        EXPECT_EQ(D_80092B7C, 5) << c.name;
        EXPECT_TRUE(zp2test::WatchedCalls().empty()) << c.name;
    }
}

TEST(SaveStream, AShortStreamReadsZerosUpToItsLength) {
    struct Case {
        const char* name;
        s32 length;
    };
    // Every length ends against the guard page: no byte past it is read.
    const Case cases[] = {{"10 bytes", 10}, {"inside a 32-bit time", 10 + 2}, {"inside the profiles", 2200},
                          {"one byte short", kStreamBytes - 1}, {"whole", kStreamBytes}};
    // The cuts fall at awkward places: 10 bytes end after the first byte of a time, 12 end one
    // byte before that time is complete, and 2200 lies 28 bytes into the first profile, among its
    // buttons.
    for (const Case& c : cases) {
        Reset();
        const u8* whole = Written();
        u8* s = Stream(u32(c.length));
        // Both streams end at the same guard page and overlap, hence memmove.
        std::memmove(s, whole, size_t(c.length));
        D_80182EA8.bestTimes[0].layoutFlags[0] = 1;
        D_80182EA8.leagueWords[4] = 2;
        D_80182EA8.laps = 4;
        EXPECT_EQ(Read(s, c.length), 1) << c.name;
        // Missing fields read as 0 and then pass through the usual rules, so laps become 1 and the
        // contest mode 6, while the live flag and the live progress of 2 outlast the zeros.
        if (c.length != 10) continue;
        const SavedRecord& r = D_80182EA8;
        EXPECT_EQ(r.musicVolume, 0);
        EXPECT_EQ(r.effectsVolume, 0);
        EXPECT_EQ(r.speechVolume, 0);
        EXPECT_EQ(r.laps, 1);
        EXPECT_EQ(r.contestMode, 6);
        EXPECT_EQ(r.contestHumans, 1);
        EXPECT_EQ(r.bestTimes[0].layoutFlags[0], 1) << "a flag is never closed";
        EXPECT_EQ(r.leagueWords[4], 2);
        EXPECT_EQ(r.humans[0].buttons.mask[0], 1u);
        EXPECT_EQ(r.bestTimes[0].entries[0].time, 0);
        EXPECT_EQ(D_80092CD8, kMarker);
        EXPECT_EQ(std::vector<u8>(Ghost(), Ghost() + 16), std::vector<u8>(16, 0));
        EXPECT_EQ(Bytes(&D_80184640, offsetof(SavedRecord, opponent)), Bytes(&r, offsetof(SavedRecord, opponent)));
    }
    // A longer stream is read up to the 9,190 bytes it holds.
    Reset();
    u8* s = Stream(kStreamBytes + 10);
    func_800DD418(GameWord(s));
    EXPECT_EQ(Read(s, kStreamBytes + 10), 1);
    EXPECT_EQ(D_80182EA8.setup.track, 17);
}

TEST(SaveStream, AButtonNumberNoControllerHasGivesTheSlotsDefault) {
    struct Case {
        const char* name;
        u8 number;
        u32 want;  // in slot 6, whose default is A (0x8000)
    };
    // Button 15 and the slot's default give the same mask, so 14 is the row that shows a valid
    // number winning over the default. 33 & 31 is 1, hence mask 0x2.
    const Case cases[] = {
        {"15 is a button", 15, 0x8000}, {"14", 14, 0x4000},    {"16 is none", 16, 0x8000},
        {"31 is none", 31, 0x8000},     {"33 keeps its low five bits", 33, 0x2},
    };
    for (const Case& c : cases) {
        Reset();
        u8* s = Written();
        // Two bad numbers in one stream, in a player's and an entrant's profile, let the log check
        // show that a single message covers the read.
        s[kProfiles + kButtons + 6] = c.number;
        s[kEntrants + kButtons + 10] = c.number;  // an entrant's slot 10 (C-up by default)
        zp2test::LogCapture log;
        ASSERT_EQ(Read(s, kStreamBytes), 1);
        EXPECT_EQ(D_80182EA8.humans[0].buttons.mask[6], c.want) << c.name;
        const bool bad = (c.number & 31) > 15;
        EXPECT_EQ(D_80182EA8.saved[0].buttons.mask[10], bad ? 0x8u : 1u << (c.number & 31)) << c.name;
        const std::string line = "[zp2] saved data: button " + std::to_string(c.number & 31) +
                                 " of a profile is not a controller button\n";
        EXPECT_EQ(log.Text(), bad ? line : "") << c.name << ": once per read";
    }
    // The writer gives a word's own bit number, the highest bit included.
    Reset();
    D_80184640.humans[0].buttons.mask[0] = 0x80000000u;
    D_80184640.humans[0].buttons.mask[1] = 0;
    D_80184640.humans[0].buttons.mask[2] = 0x3000;  // two buttons: the next bit above
    D_80184640.humans[0].buttons.mask[3] = 0xC0000000u;  // above every bit: the search ends at 31
    const u8* s = Written();
    // The answers fit a search for the first n whose 1 << n reaches the mask: 0 gives 0, and
    // 0x3000 lies between 1 << 13 and 1 << 14, so it gives 14.
    EXPECT_EQ(Bytes(s + kProfiles + kButtons, 4), (std::vector<u8>{31, 0, 14, 31}));
}

}  // namespace
