// Race initialisation on a game thread: the set-up written by the test, every
// loader and service a recording fake that hands out test blocks.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/crash/crash.h"
#include "port/romdata/romdata.h"
#include "port/testmode/big_buffer.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_child.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::ChildChecks;
using zp2test::TestWord;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

// Test blocks: player records, bike definitions, the best-time entry, the
// models the fakes load and the race data module.
uint32_t PlayerRecord(int n) { return TestWord(0x1000 + 0x40 * uint32_t(n)); }
// Blocks lie 0x40 bytes apart, so the model index at offset 32 fits. The 21 codes end at 0x2540,
// below the best-time entry at 0x3000; a larger stride or more codes must keep clear of it.
uint32_t Definition(int c) { return TestWord(0x2000 + 0x40 * uint32_t(c)); }
// An offset into the test memory, not a game word, so it goes through TestWord before use. The
// ghost tests write the ghost's bike code into the byte at offset 4.
constexpr uint32_t kBestEntry = 0x3000;
// The tests compare these words only as identities: equal words mean two racers share one model.
uint32_t BikeModel(int m) { return TestWord(0x4000 + 0x10 * uint32_t(m)); }
// The 22 records of 0x40 bytes end at 0x5580, short of the vehicle models at 0x6000. WriteSetUp
// puts the model word at offset 48 of each.
uint32_t VehicleRecord(int m) { return TestWord(0x5000 + 0x40 * uint32_t(m)); }
uint32_t VehicleModel(int m) { return TestWord(0x6000 + 0x10 * uint32_t(m)); }
// Kept apart from BikeModel so that a check can tell a word returned by func_8004E6C8 from one
// that func_8004E5F0 wrote into a racer.
uint32_t CachedBike(int n) { return TestWord(0x7000 + 0x10 * uint32_t(n)); }
// WriteSetUp puts a marker in the first word here, and the init is expected to copy that word, not
// the module's address, into D_80174720.
constexpr uint32_t kModule = 0x8000;

// Racer records are 1640 bytes apart, so racer 2 starts 3280 bytes into the array. Nothing checks
// n against the array's end.
uint32_t RacerWord(int n) { return GameWord(&D_80170880[0]) + 1640u * uint32_t(n); }
// Gives a reference straight into game memory, so it serves for seeding a field and for reading it
// back. T has to match the field's width, as a wider type would take in the neighbouring field:
// offset 1428 is read as 16 bits.
template <typename T>
T& R(int n, uint32_t offset) {
    return *GamePtr<T>(RacerWord(n) + offset);
}
// Geometry records are 212 bytes apart and go by the same number as the racers: racer 1 uses the
// record at offset 212.
uint32_t GeometryWord(int n) { return GameWord(&D_8016BE58[0]) + 212u * uint32_t(n); }
// The same access as R, for a block known by its game word instead of a racer number.
template <typename T>
T& At(uint32_t word, uint32_t offset) {
    return *GamePtr<T>(word + offset);
}
// Turns an N64 address into the game word of the same place in this process, which is the form in
// which the init passes addresses to the fakes.
uint32_t Host(uint32_t n64) { return GameWord(zp2_n64_to_pc(n64)); }

// Heap tops the fakes of step 10's sky load and step 27's palettes put in
// place (0: left alone).
uint32_t gTopAtSky = 0, gTopAtPalettes = 0;

// The defaults give a race with the start sequence, one human and two computer racers. A test
// changes only the fields it is about.
struct Race {
    int mode = 0, track = 3, layout = 1, racers = 3, humans = 1, raceClass = 2;
    // Must hold eight entries even for a shorter race, because WriteSetUp reads bikes[0] to
    // bikes[7] without a check. Computer racers have 13 added to their entry by the init; humans
    // do not.
    std::vector<int> bikes = {0, 1, 2, 3, 4, 5, 6, 7};
};

// Writes the set-up: racer n rides bikes[n]; the definition of bike code c
// has model index c mod 13 unless the test changes it.
void WriteSetUp(const Race& race) {
    RaceSetup& s = D_80182EA8.setup;
    s.mode = race.mode;
    s.track = race.track;
    s.layout = race.layout;
    s.racers = race.racers;
    s.humans = race.humans;
    D_80182EA8.raceClass = race.raceClass;
    // All eight player slots are filled whatever the racer count, so a slot beyond it holds
    // plausible data and the init has to go by the count.
    for (int n = 0; n < 8; ++n) {
        s.players[n] = PlayerRecord(n);
        At<int32_t>(PlayerRecord(n), 8) = race.bikes[size_t(n)];
        // The 44 control bytes at offset 40 differ between players at the same position: byte 3 is
        // 3 for player 0 and 19 for player 1. Copying from the wrong player therefore shows. The
        // largest value, 16 * 7 + 43 = 155, fits a byte.
        for (uint32_t b = 0; b < 44; ++b) At<uint8_t>(PlayerRecord(n), 40 + b) = uint8_t(16 * n + b);
    }
    // Codes 13 to 20 wrap to model indexes 0 to 7, so computer code 15 has the same model index as
    // bike 2.
    for (int c = 0; c < 21; ++c) {
        D_80091DFC[c] = Definition(c);
        At<int32_t>(Definition(c), 32) = c % 13;
    }
    for (int m = 0; m < 22; ++m) At<uint32_t>(VehicleRecord(m), 48) = VehicleModel(m);
    D_80093350 = TestWord(kBestEntry);
    // A base that the load address is built on: the plain race expects func_8005B224 to be given
    // 0x00A00018, which is 0x18 further.
    D_8004BA1C = 0x00A00000;
    At<uint32_t>(TestWord(kModule), 0) = 0xC0DE0001;
    // A test that wants another answer has to set it after WriteSetUp, as the one for the module
    // that does not load does.
    zp2test::SetAnswers("func_8004D7A0", {TestWord(kModule)});
    // Nonzero junk in every model word, different for each slot, so a word that the init neither
    // set nor cleared cannot pass for a result.
    for (int n = 0; n < 8; ++n) R<uint32_t>(n, 12) = 0xDEAD0000u + uint32_t(n);
    // The limit that the heap top is compared with. The heap tests put their own limit here, and
    // must do so after WriteSetUp.
    D_8018D878 = GameWord(D_803DA400);
}

// The body returns its number of failures, so 0 is a pass. Tests that expect the process itself to
// stop use RunInChild directly instead.
void RunChild(const std::function<int()>& body) { zp2test::RunOnGameCore(body); }

// The names of all recorded calls in the order they were made. Comparing the whole list catches a
// call that is missing, added or moved.
std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const WatchedCall& c : WatchedCalls()) out.push_back(c.name);
    return out;
}
size_t Count(const std::string& name) { return WatchedCalls(name).size(); }
// A call that was not made gives an empty list instead of reading past the end. A call without
// arguments gives the same, so use Count for those.
std::vector<uint64_t> Args(const std::string& name, size_t i = 0) {
    auto calls = WatchedCalls(name);
    return i < calls.size() ? calls[i].args : std::vector<uint64_t>{};
}

TEST(RaceInit, LoadsAPlainRaceInTheGameOrder) {
    RunChild([] {
        ChildChecks check;
        Race race;
        // Layout 4 separates the two values derived from it: 4 mod 3 is 1, giving the mask 1 << 1
        // = 2, and being 3 or more it sets the mirror word to 1.
        race.layout = 4;
        WriteSetUp(race);
        for (int n = 0; n < 3; ++n) R<uint16_t>(n, 1428) = 0xFFFF;
        // Cleared right before the init, so that the list of names starts with the init's first
        // call.
        zp2test::ClearWatchedCalls();
        func_80052F5C();
        const std::vector<std::string> expected = {
            "zp2_log_race",  "func_8004D358", "func_8005B224", "func_800ABA58", "func_8004D3A8",
            "func_800AC1E8", "func_800A6C30", "func_800A666C", "func_800A9AE8", "func_8004E5F0",
            "func_8004E5F0", "func_8004E5F0", "func_80097040", "func_800EAFE8", "func_800EAFE8",
            "func_801342B8", "func_800521BC", "func_80146CFC", "func_80097430", "func_801343BC",
            "func_8004EFFC", "func_8004EFFC", "func_8004E830", "func_8009B230", "func_8004D7A0",
            "func_8005CFC4", "func_8005E5A4", "func_80102850", "func_80134A44"};
        CHILD_CHECK(check, Names() == expected);
        CHILD_CHECK(check, Args("zp2_log_race") == zp2test::CallArgs(0, 3, 4, 2, 3));
        // ROM address, destination and size, with the destination translated to this process by
        // Host.
        CHILD_CHECK(check, Args("func_8005B224") == zp2test::CallArgs(0x00A00018u, Host(0x800E6E40), 545672u));
        CHILD_CHECK(check, Args("func_8004D3A8") == zp2test::CallArgs(Host(0x800B55C0), 202880));
        CHILD_CHECK(check, Args("func_800ABA58") == zp2test::CallArgs(0));
        CHILD_CHECK(check, Args("func_800A666C") == zp2test::CallArgs(3));
        CHILD_CHECK(check, Args("func_800EAFE8", 0) == zp2test::CallArgs(7u));
        CHILD_CHECK(check, Args("func_800EAFE8", 1) == zp2test::CallArgs(4u));
        CHILD_CHECK(check, Args("func_800521BC") == zp2test::CallArgs(3));
        CHILD_CHECK(check, Args("func_8004D7A0") == zp2test::CallArgs(GameWord(&D_8004B7A0[0])));
        // One view: view 1 follows racer 0 as well, then view 0.
        CHILD_CHECK(check, Args("func_8004EFFC", 0) == zp2test::CallArgs(GameWord(&D_80090EA0[1]), RacerWord(0)));
        CHILD_CHECK(check, Args("func_8004EFFC", 1) == zp2test::CallArgs(GameWord(&D_80090EA0[0]), RacerWord(0)));
        CHILD_CHECK_EQ(check, D_80090EA0[1].eventView, 1);
        CHILD_CHECK_EQ(check, D_80174720, 0xC0DE0001u);
        CHILD_CHECK_EQ(check, D_80174550, GameWord(&D_80091F84[0]) + 48u);
        CHILD_CHECK_EQ(check, D_80091E68, 3);
        CHILD_CHECK_EQ(check, D_80091FCC, 1);
        CHILD_CHECK_EQ(check, D_80091FD0, 2);
        CHILD_CHECK_EQ(check, D_80173C28, 1);
        CHILD_CHECK_EQ(check, D_80091968, 3);
        CHILD_CHECK_EQ(check, D_8017CA40, -1);
        CHILD_CHECK_EQ(check, D_8017C110, 1);
        CHILD_CHECK_EQ(check, D_80174C14, 1);
        for (int n = 0; n < 3; ++n) {
            check.Case("racer " + std::to_string(n));
            CHILD_CHECK_EQ(check, R<uint16_t>(n, 1428), 0);
            // Racer 0 is the human and keeps code 0. Racers 1 and 2 are computers and get codes 14
            // and 15, whose model indexes are 1 and 2, which is why the model checked next is
            // still BikeModel(n).
            CHILD_CHECK_EQ(check, R<uint32_t>(n, 276), Definition(n == 0 ? 0 : n + 13));
            CHILD_CHECK_EQ(check, R<uint32_t>(n, 12), BikeModel(n));
            CHILD_CHECK_EQ(check, R<int32_t>(n, 84), n);
            // Offset 1416 tells the kinds of racer apart: 0 for a human, 1 for a computer. The
            // drone test expects 3 there.
            CHILD_CHECK_EQ(check, R<int32_t>(n, 1416), n == 0 ? 0 : 1);
        }
        return check.Failures();
    });
}

// Mode 5 loads its racers through func_8004E670 instead of func_8004E5F0, and the three calls
// func_801342B8, func_801343BC and func_80134A44 drop out of the order.
TEST(RaceInit, LoadsAnArenaRaceWithoutTheStartSequence) {
    RunChild([] {
        ChildChecks check;
        Race race;
        race.mode = 5;
        race.track = 2;
        race.racers = 2;
        race.humans = 2;
        // Two different bikes, so neither racer can share the other's vehicle and both loads
        // happen. Both racers are human, so the codes stay 0 and 3.
        race.bikes = {0, 3, 0, 0, 0, 0, 0, 0};
        WriteSetUp(race);
        zp2test::ClearWatchedCalls();
        func_80052F5C();
        const std::vector<std::string> expected = {
            "zp2_log_race",  "func_8004D358", "func_8005B224", "func_800ABA58", "func_8004D3A8",
            "func_800AC1E8", "func_800A6C30", "func_800A666C", "func_800A9AE8", "func_8004E670",
            "func_8004E670", "func_80097040", "func_800EAFE8", "func_800EAFE8", "func_800521BC",
            "func_80146CFC", "func_80097430", "func_8004EFFC", "func_8004EFFC", "func_8004E830",
            "func_8009B230", "func_8004D7A0", "func_8005CFC4", "func_8005E5A4", "func_80102850"};
        CHILD_CHECK(check, Names() == expected);
        CHILD_CHECK(check, Args("func_8004E670", 1) == zp2test::CallArgs(3, RacerWord(1), GeometryWord(1)));
        // With two views, view 1 follows racer 1 and is set up after view 0. With one view, view 1
        // comes first and follows racer 0.
        CHILD_CHECK(check, Args("func_8004EFFC", 1) == zp2test::CallArgs(GameWord(&D_80090EA0[1]), RacerWord(1)));
        for (int n = 0; n < 2; ++n) {
            CHILD_CHECK_EQ(check, At<uint32_t>(GeometryWord(n), 108), VehicleRecord(n == 0 ? 0 : 3));
            CHILD_CHECK_EQ(check, R<uint32_t>(n, 12), VehicleModel(n == 0 ? 0 : 3));
            CHILD_CHECK_EQ(check, R<int32_t>(n, 1612), 1);
            CHILD_CHECK_EQ(check, R<uint32_t>(n, 276), Definition(race.bikes[size_t(n)]));
        }
        return check.Failures();
    });
}

// With humans at 0, the demo number decides between one view and two. The split field matters for
// two views and, when three is 1, for three; the three field matters only with three humans. The
// case "one" sets both and still gets layout 0.
struct ViewCase {
    const char* name;
    int humans, demo, split, three;
    int views, layout;
};

// The layout numbers follow from the count and the choices: 0 for one view, 1 stacked and 2 side
// by side for two, 3 for four, and 4 to 6 for three. For three humans, choice 0 gives 4 whatever
// the split; choice 1 gives 5 or 6 by the split.
TEST(RaceInit, ChoosesViewsAndSplitByHumans) {
    const ViewCase cases[] = {
        {"demo 0", 0, 0, 0, 0, 2, 1},     {"demo 4 side by side", 0, 13, 1, 0, 2, 2},
        {"demo 6", 0, 6, 0, 0, 2, 1},     {"demo 1", 0, 1, 0, 0, 1, 0},
        {"demo 8", 0, 8, 1, 0, 1, 0},     {"demo 9", 0, 9, 0, 0, 2, 1},
        {"one", 1, 0, 1, 1, 1, 0},        {"two stacked", 2, 0, 0, 0, 2, 1},
        {"two side", 2, 0, 1, 0, 2, 2},   {"three choice 0", 3, 0, 1, 0, 3, 4},
        {"three stacked", 3, 0, 0, 1, 3, 5}, {"three side", 3, 0, 1, 1, 3, 6},
        {"four", 4, 0, 0, 0, 4, 3},
    };
    // All cases run one after another in the same child, so memory carries over from case to case.
    // Each case has to write again whatever it depends on.
    RunChild([&] {
        ChildChecks check;
        for (const ViewCase& c : cases) {
            Race race;
            race.humans = c.humans;
            // Four racers, so that the case with four humans has a racer for every view.
            race.racers = 4;
            WriteSetUp(race);
            D_80093334 = c.demo;
            D_80182EA8.twoPlayerSplit = c.split;
            D_80182EA8.threePlayerLayout = c.three;
            // A fill that none of the expected values matches, so fields the init skipped show up.
            // An untouched int reads 0x55555555, which is what the check on view 3 looks for.
            for (ViewRecord& v : D_80090EA0) std::memset(static_cast<void*>(&v), 0x55, sizeof v);
            zp2test::ClearWatchedCalls();
            func_80052F5C();
            check.Case(c.name);
            CHILD_CHECK_EQ(check, D_8017C950, c.views);
            CHILD_CHECK_EQ(check, D_80174C14, c.views);
            CHILD_CHECK_EQ(check, D_80091E5C, c.layout);
            // A single view still needs two calls, because view 1 is set up along with view 0.
            // Otherwise there is one call for each view.
            CHILD_CHECK_EQ(check, Count("func_8004EFFC"), size_t(c.views == 1 ? 2 : c.views));
            for (int v = 0; v < c.views; ++v) {
                const ViewRecord& r = D_80090EA0[v];
                // 4294967296 is 2 to the power 32, which a float holds exactly, so comparing for
                // equality is sound.
                CHILD_CHECK_EQ(check, r.pos[0], 4294967296.0f);
                CHILD_CHECK_EQ(check, r.lookAt[2], 4294967296.0f);
                CHILD_CHECK_EQ(check, r.up[0], 0.0f);
                CHILD_CHECK_EQ(check, r.up[1], 1.0f);
                // Compared by bits because -0.0f equals 0.0f as a float; this check accepts only
                // positive zero.
                CHILD_CHECK_EQ(check, std::bit_cast<u32>(r.up[2]), 0u);
                CHILD_CHECK_EQ(check, r.farDistance, 6000);
                CHILD_CHECK_EQ(check, r.w180, 920);
                CHILD_CHECK_EQ(check, r.w184, 1);
                CHILD_CHECK_EQ(check, r.racer, 0u);
                CHILD_CHECK_EQ(check, r.altSetup, 0);
            }
            // Views not in use keep what they held.
            if (c.views < 4) CHILD_CHECK_EQ(check, D_80090EA0[3].w184, 0x55555555);
            // The race buffer is asked for with three or four views only.
            CHILD_CHECK_EQ(check, Count("zp2_big_buffer"), size_t(c.views >= 3 ? 1 : 0));
        }
        return check.Failures();
    });
}

// Clock and hold are separate outcomes: message mode starts its clock at 661 like the races
// without a start sequence, yet keeps the hold of 3 that goes with the sequence.
struct ClockCase {
    const char* name;
    int mode, track, layout;
    int clock, hold;
    bool startSequence;
    int mask, mirror;
};

// The mask and mirror columns follow the layout alone: the mask is 1 << (layout mod 3) and the
// mirror is 1 from layout 3 up. Layout 5 gives 4 and 1, layout 3 gives 1 and 1. Mode 5 and tracks
// 13 and 18 go without the start sequence.
TEST(RaceInit, SetsTheClockAndStartByTrackAndMode) {
    const ClockCase cases[] = {
        {"plain", 0, 4, 0, 0, 3, true, 1, 0},       {"track 12", 3, 12, 5, 0, 3, true, 4, 1},
        {"track 13", 0, 13, 2, 661, 0, false, 4, 0}, {"track 18", 0, 18, 3, 661, 0, false, 1, 1},
        {"arena", 5, 0, 1, 661, 0, false, 2, 0},     {"message mode", 14, 4, 0, 661, 3, true, 1, 0},
    };
    RunChild([&] {
        ChildChecks check;
        for (const ClockCase& c : cases) {
            Race race;
            race.mode = c.mode;
            race.track = c.track;
            race.layout = c.layout;
            race.racers = 2;
            WriteSetUp(race);
            // Seeded with 9 so that a word left uncleared shows in the sum checked below.
            D_80091E78 = D_80170874 = D_80174C4C = D_80174C48 = 9;
            zp2test::ClearWatchedCalls();
            func_80052F5C();
            check.Case(c.name);
            CHILD_CHECK_EQ(check, D_80091E74, uint32_t(c.clock));
            CHILD_CHECK_EQ(check, D_80091E7C, uint32_t(c.clock));
            CHILD_CHECK_EQ(check, D_80173BC8, c.hold);
            // This word is the inverse of the case's flag: 1 means that the race has no start
            // sequence.
            CHILD_CHECK_EQ(check, D_8017C958, c.startSequence ? 0 : 1);
            CHILD_CHECK_EQ(check, D_80091E78 + D_80170874 + D_80174C4C + D_80174C48, 0u);
            // The three start calls go together: each is made once or not at all.
            const size_t start = c.startSequence ? 1 : 0;
            CHILD_CHECK_EQ(check, Count("func_801342B8"), start);
            CHILD_CHECK_EQ(check, Count("func_801343BC"), start);
            CHILD_CHECK_EQ(check, Count("func_80134A44"), start);
            // Racer 0 has model index 0 and racer 1, a computer on code 14, has index 1. They
            // share nothing, so both load a vehicle when there is no start sequence.
            CHILD_CHECK_EQ(check, Count("func_8004E670"), c.startSequence ? 0u : 2u);
            CHILD_CHECK_EQ(check, R<int32_t>(1, 1612), c.startSequence ? 0 : 1);
            CHILD_CHECK_EQ(check, Count("func_8010AAC8"), size_t(c.mode == 14 ? 1 : 0));
            CHILD_CHECK_EQ(check, D_80091FD0, c.mask);
            CHILD_CHECK_EQ(check, D_80091FCC, c.mirror);
        }
        return check.Failures();
    });
}

// Each word is first given a value other than the one expected, since fresh memory could already
// hold zero and hide a missing reset.
TEST(RaceInit, ResetsTheRaceStateAndTheSmallTables) {
    RunChild([] {
        ChildChecks check;
        WriteSetUp(Race{});
        // Seeded the other way round from the words below, because the init has to set this one to
        // 1.
        D_8017C938 = 0;
        D_8017C940 = D_80174C28 = D_80093F04 = D_8017CDF0 = D_80174BEC = 7;
        std::memset(D_80163720, 0xAB, sizeof D_80163720);
        D_8014D6E8 = 5;
        D_80173C70 = 1;
        D_801786C8 = 4;
        D_8017C93C = 3;
        D_8017CDD8 = D_8017CDD0 = D_8017CDD4 = 1.0f;
        D_8017CDE0 = D_8017CDE4 = D_8017CDE8 = D_800B39B0 = 2;
        func_80052F5C();
        CHILD_CHECK_EQ(check, D_8017C938, 1);
        CHILD_CHECK_EQ(check, D_8017C940 + D_80174C28 + D_80093F04 + D_8017CDF0 + D_80174BEC, 0);
        CHILD_CHECK_EQ(check, D_80163720[0], 0);
        // Index 0 and index 1019 are both checked, so a clear that stops short is caught.
        CHILD_CHECK_EQ(check, D_80163720[1019], 0);
        CHILD_CHECK_EQ(check, D_8014D6E8, 0u);
        CHILD_CHECK_EQ(check, D_80173C70, 0u);
        CHILD_CHECK_EQ(check, D_801786C8, 0);
        CHILD_CHECK_EQ(check, D_8017C93C, 0);
        CHILD_CHECK_EQ(check, D_8017CDD8, -20.0f);
        CHILD_CHECK(check, D_8017CDD0 == 0.0f && D_8017CDD4 == 0.0f);
        CHILD_CHECK_EQ(check, D_8017CDE0 + D_8017CDE4 + D_8017CDE8 + D_800B39B0, 0);
        CHILD_CHECK_EQ(check, D_80174728, 1.0f);
        return check.Failures();
    });
}

// Four racers need two loads. Racer 0 loads model 2, racers 1 and 2 take over its word, and racer
// 3 has index 20, which is capped to 13 and loaded separately.
TEST(RaceInit, SharesBikeModelsByModelIndex) {
    RunChild([] {
        ChildChecks check;
        Race race;
        race.racers = 4;
        race.humans = 2;
        // The third entry is 2 because the init adds 13 for a computer racer, which makes code 15.
        race.bikes = {2, 2, 15 - 13, 0, 0, 0, 0, 0};
        WriteSetUp(race);
        // Bike 2 and computer bike code 15 (2 + 13) share model index 2;
        // computer code 13 (bike 0) has model index 13 capped from 20.
        At<int32_t>(Definition(13), 32) = 20;
        // A holder left made by the last race must be made again.
        for (int n = 0; n < 4; ++n) D_80170880[n].created = 0x0101;
        zp2test::ClearWatchedCalls();
        func_80052F5C();
        for (int n = 0; n < 4; ++n) CHILD_CHECK_EQ(check, D_80170880[n].created, 0);
        const auto loads = WatchedCalls("func_8004E5F0");
        CHILD_CHECK_EQ(check, loads.size(), 2u);
        // Guards the indexing, so a wrong number of loads is reported by the check above and does
        // not read past the end.
        if (loads.size() == 2) {
            CHILD_CHECK(check, loads[0].args == zp2test::CallArgs(2, RacerWord(0)));
            CHILD_CHECK(check, loads[1].args == zp2test::CallArgs(13, RacerWord(3)));
        }
        for (int n = 0; n < 3; ++n) CHILD_CHECK_EQ(check, R<uint32_t>(n, 12), BikeModel(2));
        CHILD_CHECK_EQ(check, R<uint32_t>(3, 12), BikeModel(13));
        // The racer keeps the index from its definition, 20. The cap to 13 applies to the model
        // that is loaded, not to this field.
        CHILD_CHECK_EQ(check, R<int32_t>(3, 84), 20);
        CHILD_CHECK_EQ(check, R<int32_t>(0, 84), 2);
        // D_8017CD30 is indexed by model index, not by racer or bike code.
        CHILD_CHECK_EQ(check, D_8017CD30[2], BikeModel(2));
        CHILD_CHECK_EQ(check, R<uint32_t>(2, 276), Definition(15));
        CHILD_CHECK_EQ(check, R<int32_t>(0, 1416), 0);
        CHILD_CHECK_EQ(check, R<int32_t>(2, 1416), 1);
        return check.Failures();
    });
}

// With bit 0x400 set, model 14 replaces both choices: the player's bike 0 in func_8004E5F0 and the
// ghost's bike 5 in func_8004E6C8.
TEST(RaceInit, TheShipsCheatLoadsModelFourteen) {
    RunChild([] {
        ChildChecks check;
        Race race;
        race.mode = 1;
        race.racers = 1;
        WriteSetUp(race);
        At<int8_t>(TestWord(kBestEntry), 4) = 5;
        D_80092B88 = 0x400;
        zp2test::ClearWatchedCalls();
        func_80052F5C();
        CHILD_CHECK(check, Args("func_8004E5F0") == zp2test::CallArgs(14, RacerWord(0)));
        CHILD_CHECK(check, Args("func_8004E6C8") == zp2test::CallArgs(14));
        CHILD_CHECK_EQ(check, Count("func_8014AFC8"), 1u);
        return check.Failures();
    });
}

// Human codes from 13 up are skinned riders: code 17 means skinned model 4 and definition 4. Both
// such racers point at the one record D_80092500, whose four floats depend on whether the race has
// a start sequence.
TEST(RaceInit, SkinnedRidersShareTheRiderRecordAndLoadEachModelOnce) {
    RunChild([] {
        ChildChecks check;
        // The second pass runs in memory left by the first, so WriteSetUp has to restore the model
        // words and the call list has to be cleared again.
        for (bool start : {true, false}) {
            Race race;
            race.racers = 3;
            race.humans = 2;
            race.track = start ? 2 : 15;
            // Racers 0 and 1 are humans on the same skinned code. Racer 2 is a computer, so its
            // entry 1 becomes code 14 with model index 1.
            race.bikes = {13 + 4, 13 + 4, 1, 0, 0, 0, 0, 0};
            WriteSetUp(race);
            zp2test::ClearWatchedCalls();
            func_80052F5C();
            check.Case(start ? "with start" : "without start");
            const uint32_t rider = GameWord(&D_80092500[0]);
            const float p = start ? -48.0f : 16.0f, q = start ? -52.0f : 12.0f;
            // Without the start sequence, the fake func_8004E670 also writes a vehicle model into
            // this word, so the rider's address has to be put in after that load to be found here.
            CHILD_CHECK_EQ(check, R<uint32_t>(0, 12), rider);
            CHILD_CHECK_EQ(check, R<uint32_t>(1, 12), rider);
            CHILD_CHECK_EQ(check, At<float>(rider, 92), p);
            CHILD_CHECK_EQ(check, At<float>(rider, 104), p);
            CHILD_CHECK_EQ(check, At<float>(rider, 164), q);
            CHILD_CHECK_EQ(check, At<float>(rider, 176), q);
            CHILD_CHECK(check, WatchedCalls("func_800AE368").size() == 1 && Args("func_800AE368") == zp2test::CallArgs(4));
            CHILD_CHECK_EQ(check, Count("func_800AE1C8"), 1u);
            // A human's skinned code loses 13 to find its definition, 17 to 4, while a computer's
            // entry gains 13.
            CHILD_CHECK_EQ(check, R<uint32_t>(0, 276), Definition(4));
            if (!start) {
                CHILD_CHECK_EQ(check, At<uint32_t>(GeometryWord(0), 108), VehicleRecord(4));
                CHILD_CHECK_EQ(check, At<uint32_t>(GeometryWord(1), 108), VehicleRecord(4));
                // The fake sets this field only in the racer it is called for. Racer 1 makes no
                // load of its own, so the init has to set it when sharing.
                CHILD_CHECK_EQ(check, R<int32_t>(1, 1612), 1);
                // Only the first of the two loads the vehicle.
                CHILD_CHECK_EQ(check, Count("func_8004E670"), 2u);
            }
        }
        return check.Failures();
    });
}

// ghostBike is a code, and from 13 up it means a skinned ghost. Those cases count func_800AE1C8
// and func_800AE368; a bike ghost counts func_8004E6C8.
struct GhostCase {
    const char* name;
    int mode, playerBike, ghostBike;
    bool animations;
    int skinnedLoads, ghostModelLoads;
};

// A ghost costs a load only when its model is not there yet: bike 3 against player bike 3 loads
// nothing more, and skinned code 20 for both loads model 7 once. Outside mode 1 the ghost's code
// is ignored.
TEST(RaceInit, TimeTrialGhostsGetTheirModel) {
    const GhostCase cases[] = {
        {"skinned ghost, bike player", 1, 3, 13 + 7, true, 1, 0},
        {"bike ghost", 1, 3, 9, false, 0, 1},
        {"ghost of the player's model", 1, 3, 3, false, 0, 0},
        {"skinned ghost as the player", 1, 13 + 7, 13 + 7, true, 1, 0},
        {"not a time trial", 0, 3, 13 + 7, false, 0, 0},
    };
    RunChild([&] {
        ChildChecks check;
        for (const GhostCase& c : cases) {
            Race race;
            race.mode = c.mode;
            race.racers = 1;
            race.bikes[0] = c.playerBike;
            WriteSetUp(race);
            At<int8_t>(TestWord(kBestEntry), 4) = int8_t(c.ghostBike);
            // The answer differs from BikeModel(9), so the check on D_8017CD30[9] proves that the
            // returned word is the one stored.
            zp2test::SetAnswers("func_8004E6C8", {CachedBike(9)});
            zp2test::ClearWatchedCalls();
            func_80052F5C();
            check.Case(c.name);
            CHILD_CHECK_EQ(check, Count("func_800AE1C8"), size_t(c.animations ? 1 : 0));
            CHILD_CHECK_EQ(check, Count("func_800AE368"), size_t(c.skinnedLoads));
            CHILD_CHECK_EQ(check, Count("func_8004E6C8"), size_t(c.ghostModelLoads));
            if (c.ghostModelLoads == 1) CHILD_CHECK_EQ(check, D_8017CD30[9], CachedBike(9));
        }
        return check.Failures();
    });
}

TEST(RaceInit, CopiesControlsAndClearsComputerInput) {
    RunChild([] {
        ChildChecks check;
        Race race;
        race.racers = 5;
        race.humans = 2;
        WriteSetUp(race);
        for (OSContPad& pad : D_80173BD0) pad = OSContPad{0xFFFF, 5, 6, 0, 0};
        for (float& f : D_800924D8) f = 0.0f;
        // Ten distinct values, so a racer's copy shows which entry it came from. Entries count
        // computers, not racers: with two humans, racer 2 gets entry 0, 1.5, and racer 4 gets
        // entry 2, 3.5.
        for (int i = 0; i < 10; ++i) D_800924D8[i] = 1.5f + float(i);
        std::memset(D_80091EA0, 0x77, sizeof D_80091EA0);
        func_80052F5C();
        const auto* controls = reinterpret_cast<const uint8_t*>(D_80091EA0);
        CHILD_CHECK(check, std::memcmp(controls, GamePtr(PlayerRecord(0) + 40), 44) == 0);
        CHILD_CHECK(check, std::memcmp(controls + 44, GamePtr(PlayerRecord(1) + 40), 44) == 0);
        // Two humans take 2 * 44 = 88 bytes, so byte 88 is the first one the copy must leave
        // alone.
        CHILD_CHECK_EQ(check, controls[88], 0x77);
        for (int n = 0; n < 10; ++n) {
            check.Case(std::to_string(n).c_str());
            // Only the computer racers' pads, 2 to 4, are cleared. The humans' pads and those past
            // the racer count keep their input.
            const bool cleared = n >= 2 && n < 5;
            CHILD_CHECK_EQ(check, D_80173BD0[n].button, cleared ? 0 : 0xFFFF);
            CHILD_CHECK_EQ(check, D_80173BD0[n].stick_x, cleared ? 0 : 5);
            CHILD_CHECK_EQ(check, D_80173BD0[n].stick_y, cleared ? 0 : 6);
        }
        CHILD_CHECK(check, R<float>(2, 732) == 1.5f);
        CHILD_CHECK(check, R<float>(4, 732) == 3.5f);
        CHILD_CHECK_EQ(check, R<uint32_t>(4, 276), Definition(4 + 13));
        return check.Failures();
    });
}

TEST(RaceInit, ClearsTheModelWordOfUnusedSlotsInsideTheArrayOnly) {
    RunChild([] {
        ChildChecks check;
        Race race;
        race.racers = 3;
        WriteSetUp(race);
        // The model word of a slot 8 that would follow the array: the difference is 13132, which
        // is 8 * 1640 + 12. The next line does the same for slot 9, 9 * 1640 + 12 = 14772. Both
        // have to survive the clearing.
        uint32_t* past8 = GamePtr<uint32_t>(0x80173BCCu - 0x80170880u + GameWord(&D_80170880[0]));
        uint32_t* past9 = GamePtr<uint32_t>(0x80174234u - 0x80170880u + GameWord(&D_80170880[0]));
        *past8 = 0x5A5A5A5A;
        *past9 = 0xA5A5A5A5;
        func_80052F5C();
        for (int n = 3; n < 8; ++n) CHILD_CHECK_EQ(check, R<uint32_t>(n, 12), 0u);
        CHILD_CHECK_EQ(check, R<uint32_t>(2, 12), BikeModel(2));
        CHILD_CHECK_EQ(check, *past8, 0x5A5A5A5Au);
        CHILD_CHECK_EQ(check, *past9, 0xA5A5A5A5u);
        return check.Failures();
    });
}

// Mode 2 fills slots 1 to 7 with drones although the set-up names only two racers. They all use
// definition 20, whatever bikes their player slots hold.
TEST(RaceInit, DronesFillEightSlots) {
    RunChild([] {
        ChildChecks check;
        Race race;
        race.mode = 2;
        race.racers = 2;
        race.humans = 1;
        WriteSetUp(race);
        zp2test::ClearWatchedCalls();
        func_80052F5C();
        CHILD_CHECK_EQ(check, D_80173C1C, 1);
        for (int n = 1; n < 8; ++n) {
            CHILD_CHECK_EQ(check, R<int32_t>(n, 1416), 3);
            CHILD_CHECK_EQ(check, R<uint32_t>(n, 276), Definition(20));
        }
        CHILD_CHECK_EQ(check, Count("func_8013C2A0"), 1u);
        CHILD_CHECK_EQ(check, Count("func_8013C334"), 1u);
        return check.Failures();
    });
}

TEST(RaceInit, ThreeViewsTakeTheHeapBlockAndTheRaceBuffer) {
    RunChild([] {
        ChildChecks check;
        Race race;
        race.humans = 3;
        race.racers = 3;
        WriteSetUp(race);
        zp2test::ClearWatchedCalls();
        func_80052F5C();
        CHILD_CHECK(check, Args("func_8004D4A8") == zp2test::CallArgs(64000));
        CHILD_CHECK(check, Args("zp2_big_buffer") == zp2test::CallArgs(3u, 1u << 20));
        // This asks for the slot again and relies on getting the same address for the same slot
        // and size. The call is recorded too, so a count of zp2_big_buffer calls would have to
        // come before it.
        CHILD_CHECK_EQ(check, D_80178608, zp2_big_buffer(3, 1u << 20));
        CHILD_CHECK(check, D_80178608 != 0);
        return check.Failures();
    });
}

TEST(RaceInit, ARaceDataModuleThatDoesNotLoadLeavesItsWordZero) {
    RunChild([] {
        WriteSetUp(Race{});
        // Preset to a nonzero value, so the zero expected below must have been written by the
        // init.
        D_80174720 = 5;
        zp2test::SetAnswers("func_8004D7A0", {0});
        func_80052F5C();
        return D_80174720 == 0 && D_8017CA40 == -1 ? 0 : 1;
    });
}

struct HeapCase {
    const char* name;
    uint32_t atSky, atPalettes;  // N64 addresses of the heap top; 0 leaves it
};

// The pack area top at N64 0x80300000; the sky's top passes it and is drawn
// back before the end (only the first check sees it), or only the last
// block passes it.
TEST(RaceInit, AHeapThatRunsIntoThePacksStopsTheProcess) {
    // Game words, so they can be compared with the heap top directly. The lower one is used as the
    // limit, and 16 bytes above it is enough to count as run into.
    const uint32_t packs = Host(0x80300000), past = packs + 16;
    for (const HeapCase& c : {HeapCase{"after the sky", past, packs - 16}, HeapCase{"after the last block", 0, past}}) {
        // The init is expected to end this child with exit code 3, so the test looks at the exit
        // code and the error output instead of counting failed checks.
        auto r = zp2test::RunInChild([&] {
            zp2_install_crash_handler();
            return zp2test::CallOnGameThread(
                [&] {
                    zp2test::GameCore core;
                    WriteSetUp(Race{});
                    D_8018D878 = packs;
                    gTopAtSky = c.atSky;
                    gTopAtPalettes = c.atPalettes;
                    func_80052F5C();
                    // Reached only if the init returned, which means that neither check stopped
                    // it.
                    return 0;
                },
                1);
        });
        EXPECT_EQ(r.exitCode, 3) << c.name;
        char line[120];
        // The expected line gives both tops as eight hex digits in this process's game words, not
        // as N64 addresses.
        std::snprintf(line, sizeof line, "[zp2] race set-up: the heap (top %08X) has run into the packs (top %08X)\n",
                      past, packs);
        EXPECT_NE(r.err.find(line), std::string::npos) << c.name << r.err;
    }
}

// The limit itself is allowed: a top equal to the pack top passes both checks, and only a higher
// one stops the process.
TEST(RaceInit, AHeapTopAtThePackTopIsFine) {
    RunChild([] {
        WriteSetUp(Race{});
        D_8018D878 = Host(0x80300000);
        gTopAtSky = gTopAtPalettes = Host(0x80300000);
        func_80052F5C();
        return D_8017CA40 == -1 ? 0 : 1;
    });
}

}  // namespace

// ---- the neighbours, as recording fakes

ZP2_WATCH(void, zp2_log_race, (int mode, int track, int layout, int raceClass, int bikes),
          (mode, track, layout, raceClass, bikes))
ZP2_WATCH(uint32_t, zp2_big_buffer, (uint32_t slot, uint32_t size), (slot, size))
ZP2_FAKE(void, func_8004D358, (), ())
ZP2_FAKE(void, func_8004D3A8, (u32 start, s32 size), (start, size))
ZP2_FAKE(u32, func_8004D4A8, (s32 size), (size))
ZP2_FAKE(s32, func_8005B224, (u32 romAddress, u32 destination, u32 size), (romAddress, destination, size))
ZP2_FAKE(void, func_8010AAC8, (), ())
ZP2_FAKE(void, func_800ABA58, (s32 flag), (flag))
ZP2_FAKE(void, func_800AC1E8, (), ())
ZP2_FAKE(void, func_800A6C30, (s32 flag), (flag))
ZP2_FAKE(void, func_800A666C, (s32 track), (track))
ZP2_FAKE(void, func_800AE1C8, (), ())
ZP2_FAKE(void, func_800AE368, (s32 n), (n))
ZP2_FAKE(u32, func_8004E6C8, (s32 n), (n))
ZP2_FAKE(void, func_80097040, (), ())
ZP2_FAKE(u32, func_800EAFE8, (u32 set), (set))
ZP2_FAKE(void, func_801342B8, (), ())
ZP2_FAKE(void, func_8013C2A0, (), ())
ZP2_FAKE(u32, func_800521BC, (s32 track), (track))
ZP2_FAKE(void, func_80146CFC, (), ())
ZP2_FAKE(void, func_80097430, (), ())
ZP2_FAKE(void, func_801343BC, (), ())
ZP2_FAKE(void, func_8014AFC8, (), ())
ZP2_FAKE(void, func_8013C334, (), ())
ZP2_FAKE(void, func_8004EFFC, (u32 view, u32 racer), (view, racer))
ZP2_FAKE(void, func_8004E830, (), ())
ZP2_FAKE(void, func_8009B230, (), ())
ZP2_FAKE(u32, func_8004D7A0, (u32 row), (row))
ZP2_FAKE(void, func_8005CFC4, (), ())
ZP2_FAKE(void, func_8005E5A4, (s32 flag), (flag))
ZP2_FAKE(void, func_80134A44, (), ())

extern "C" void func_800A9AE8(s32 flag) {
    zp2test::RecordCall("func_800A9AE8", zp2test::CallArgs(flag));
    // D_80090CF8 is the heap top that the init compares with the pack limit. Moving it here makes
    // the heap seem to grow during the sky load.
    if (gTopAtSky != 0) D_80090CF8 = gTopAtSky;
}
extern "C" void func_80102850() {
    zp2test::RecordCall("func_80102850", {});
    // Sets the top that the later heap check sees, replacing whatever the sky load left.
    if (gTopAtPalettes != 0) D_80090CF8 = gTopAtPalettes;
}
// Bike model n: its module root in the racer's model word.
extern "C" void func_8004E5F0(s32 bike, u32 racer) {
    zp2test::RecordCall("func_8004E5F0", zp2test::CallArgs(bike, racer));
    // Without this write the init would have no model word to hand to the racers sharing this
    // model.
    At<uint32_t>(racer, 12) = BikeModel(bike);
}
// Vehicle m of the second table: its record in the geometry record, its model
// in the racer.
extern "C" void func_8004E670(s32 m, u32 racer, u32 geometry) {
    zp2test::RecordCall("func_8004E670", zp2test::CallArgs(m, racer, geometry));
    At<uint32_t>(geometry, 108) = VehicleRecord(m);
    At<uint32_t>(racer, 12) = VehicleModel(m);
    // Marks the racer as loaded from the vehicle table; the tests expect 0 here in races with the
    // start sequence.
    At<int32_t>(racer, 1612) = 1;
}
