// The results after a race: rows from the finish table the test writes,
// ranked and recorded by game mode, contest and duel progress, unlocks, what
// may be saved, the music and the first page. Resources, texts, pages, the
// name entry and the music are recorded fakes; texts read "<id>" ("<id>:%1"
// for the templates).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "tests/support/call_watch.h"
#include "tests/support/log_capture.h"
#include "zp2_data.h"

// Drives func_800CD200 with finish tables written by hand and checks the rows, profiles, progress
// words, texts and fake calls it leaves behind. The Results fixture holds the common path: SetUp
// rebuilds the game globals, eight racers with profiles and the answers of the fakes, Finish
// writes the table, and Run sets the mode, calls Finish and then the function under test. Globals
// carry over between runs, so the tables of cases call SetUp again for each case and apply their
// own changes after it, before Run. Results are read through Row and Ordered, calls through
// WatchedCalls, and texts through Read.
ZP2_FAKE(u32, func_80063730, (u32 size), (size))
ZP2_FAKE(u32, func_800669F8, (s32 mode), (mode))
ZP2_FAKE(s32, func_80070ED4, (), ())
ZP2_FAKE(u32, func_8004E6C8, (s32 n), (n))
ZP2_FAKE(u32, func_8004E6F4, (s32 n), (n))
ZP2_FAKE(void, func_800AE368, (s32 n), (n))
ZP2_FAKE(void, func_8005C88C, (s32 song), (song))
ZP2_FAKE(void, func_800DFEFC, (u32 profile, u32 target, u32 argument, s32 flag), (profile, target, argument, flag))
ZP2_FAKE(void, func_800DF4C0, (u32 text), (text))
ZP2_FAKE(s32, func_800DF2B0, (), ())
ZP2_FAKE(void, func_800C9138, (u32 page, s32 back), (page, back))

namespace {

// Blocks of game memory by handle (1 the rows); resources load into 2 on.
u8 sBlocks[8][1024];
// Load handles start at 2 because 0 means no block and 1 is what the faked allocation answers for
// the rows. SetUp resets this, which lets tests expect exact handles such as 2, 3 and 4 for the
// first three loads.
s32 sNextHandle = 2;
// 24 units hold an id, the ":%1" of a template and the terminator; longer strings must go to
// sLongTexts with the sLong entry set.
u16 sTexts[400][24];
u16 sLong[400];  // any text set long, by id; 0 none
u16 sLongTexts[400][1000];
u8 sPraise[] = "Ace";
// The league's races as func_800669F8 answers them for any mode. A track of -1 ends the list, so
// tests make race 0 the last one or not by setting the track of entry 1.
ContestEntry sList[12];

}  // namespace

extern "C" {
void func_80056424() { zp2test::RecordCall("func_80056424", {}); }
// Handle 0 and handles from 8 up resolve to 0, so a failed allocation or load reads as a null
// address and not as block 0.
u32 func_800639B0(u32 handle) { return handle > 0 && handle < 8 ? GameWord(sBlocks[handle]) : 0; }
// Handles run 2 to 7 and then wrap to 2, skipping 1, so a load does not land on the block that
// holds the rows. After six loads an earlier handle is given out again.
u32 func_80063B0C(u32 n) {
    zp2test::RecordCall("func_80063B0C", {n});
    const s32 h = sNextHandle;
    sNextHandle = sNextHandle == 7 ? 2 : sNextHandle + 1;
    return u32(h);
}
// An id outside the table answers 0, a null text, where indexing would read past the arrays.
u32 func_80061894(s32 id) {
    if (id < 0 || id >= 400) return 0;
    return sLong[id] != 0 ? GameWord(sLongTexts[id]) : GameWord(sTexts[id]);
}
}

namespace {

using zp2test::SetAnswers;
using zp2test::WatchedCalls;

constexpr s32 kOut = kRacerOut;
// The answer of func_80070ED4 when no port qualifies. It is negative, so it is widened through s64
// before it goes into the u64 answer and arrives as -1.
constexpr s32 kNoPort = -1;

u32 Word(const void* p) { return GameWord(p); }

// Goes through u8 so that a char above 127 is not sign-extended into the 16-bit unit. There is no
// bound here: the destination needs room for the string and its terminator.
void SetText(u16* out, const std::string& s) {
    for (char c : s) *out++ = u16(u8(c));
    *out = 0;
}
// Narrows each unit to a char, so it suits plain ASCII only, and it runs until a zero unit: the
// buffer has to be terminated.
std::string Read(const u16* s) {
    std::string out;
    while (*s != 0) out += char(*s++);
    return out;
}

SavedRecord& Live() { return D_80182EA8; }
// Rows in the order they were built. Valid only while D_800E6484 holds a block; after a failed
// allocation it is 0 and must not be followed.
ResultRow& Row(s32 i) { return GamePtr<ResultRow>(D_800E6484)[i]; }
// The same rows in standings order: D_800E6490 holds addresses of rows, not copies, so a change
// made through one view shows in the other.
ResultRow& Ordered(s32 i) { return *GamePtr<ResultRow>(D_800E6490[i]); }

// One entry of the finish table. A time of -1 means the racer has none: a survivor in the arena
// modes, no finish in a race.
struct Finisher {
    s32 racer;
    s32 time;
};

class Results : public ::testing::Test {
protected:
    // Runs before each test and is called again by the case loops. A global that a new test
    // changes should be reset here, or its value leaks into the next case.
    void SetUp() override {
        zp2test::ClearWatchedCalls();
        std::memset(&D_80182EA8, 0, sizeof D_80182EA8);
        std::memset(D_80170880, 0, sizeof D_80170880);
        std::memset(sBlocks, 0, sizeof sBlocks);
        std::memset(D_801822E0, 0, sizeof D_801822E0);
        std::memset(D_80181FD0, 0, sizeof D_80181FD0);
        std::memset(D_80182280, 0, sizeof D_80182280);
        std::memset(D_80181F00, 0, sizeof D_80181F00);
        // Filled with nonzero bytes, not zeros, so that an expected empty message proves the code
        // wrote the terminator itself.
        std::memset(D_800E6990, 0xAB, sizeof D_800E6990);
        sNextHandle = 2;
        std::memset(sLong, 0, sizeof sLong);
        for (s32 id = 0; id < 400; ++id) {
            // These five ids are the templates that take an insert, so a message such as "306:Ace"
            // shows both which text was picked and what was put into it.
            const bool format = id == 305 || id == 306 || id == 311 || id == 312 || id == 313;
            SetText(sTexts[id], std::to_string(id) + (format ? ":%1" : ""));
        }
        SetText(D_800E3E40, "|");
        SetText(D_800E3E80, "/");
        // Each praise word points at the same "Ace", so the expected messages do not depend on
        // which one is chosen.
        for (u32& w : D_800E3E88) w = Word(sPraise);
        // The formats are written again for each case because one test overwrites them with a
        // longer one.
        std::strcpy(reinterpret_cast<char*>(D_800B6814), "%d:%i.%i");
        std::strcpy(reinterpret_cast<char*>(D_800B6820), "%d");
        D_800E6484 = D_800E6480 = 0;
        D_80093350 = 0;
        D_801786C8 = 0;
        D_800E64B0 = 0;
        D_80173D08 = 0;
        D_8017C958 = 0;
        D_80174C28 = 0;
        D_80174C24 = 0;
        D_80092B8C = 0;
        D_800B3A20 = 0;
        D_800B3320 = 0;
        D_800E654C = 0;
        D_800E6554 = 0;
        D_800E6984 = 0;
        D_800E1F30.currentPage = Word(&D_800E3F10);
        for (s32& s : D_80188AEC) s = kPakNone;
        // The rows' allocation succeeds with handle 1. These answers are renewed on each SetUp, so
        // a test that needs others must set them after it.
        SetAnswers("func_80063730", {1});
        SetAnswers("func_80070ED4", {u64(s64(1))});
        SetAnswers("func_800DF2B0", {1});
        SetAnswers("func_800669F8", {Word(sList)});
        for (ContestEntry& e : sList) e = {1, 0, {}, 1.0f, {}};
        sList[1].track = -1;  // race 0 is the league's last
        // Racer i rides profile i: humans first (ports 0, 1), then computers.
        for (s32 i = 0; i < 8; ++i) {
            // Profiles sit in two arrays, so racer 2 maps to computers[0] and racer 7 to
            // computers[5]. The tests reach them through setup.players, as Profile does, and do
            // not need to know the split.
            ProfileRecord& p = i < 2 ? Live().humans[i] : Live().computers[i - 2];
            p.human = i < 2 ? 1 : 0;
            p.port = i < 2 ? i : -1;
            // Model, profile and racer share one number, so a row's bike or the shown model tells
            // directly which racer it came from.
            p.model = i;
            std::snprintf(p.name, sizeof p.name, "RIDER%d", i);
            Live().setup.players[i] = Word(&p);
            // A lap of -1 has not been run. Zeroed laps would not do as the default, since 0 is a
            // value one test uses to end a lap list.
            for (s32& t : D_80170880[i].lapTimes) t = -1;
            D_80170880[i].state = i < 2 ? kRacerHuman : kRacerComputer;
        }
        Live().setup.mode = 0;
    }

    // Follows the address in setup.players without a check, so it must not be called for a racer
    // whose entry a test has set to 0.
    static ProfileRecord& Profile(s32 racer) { return *GamePtr<ProfileRecord>(Live().setup.players[racer]); }

    // Entries past the end of the order keep what an earlier case wrote there; only the count in
    // D_801786C8 marks them as not part of the table.
    static void Finish(const std::vector<Finisher>& order) {
        D_801786C8 = s32(order.size());
        for (size_t i = 0; i < order.size(); ++i) D_80173D10[i] = {order[i].racer, order[i].time};
    }
    // The caller must have set the arena flag, racer states, laps and profiles already, because
    // the results are computed inside this call.
    static void Run(s32 mode, const std::vector<Finisher>& order) {
        Live().setup.mode = mode;
        Finish(order);
        func_800CD200(0);
    }
    // Walks D_800E64B0 rows, so it gives an empty list when none were built, whichever view is
    // asked for.
    static std::vector<s32> Racers(bool ordered = false) {
        std::vector<s32> out;
        for (s32 i = 0; i < D_800E64B0; ++i) out.push_back(ordered ? Ordered(i).racer : Row(i).racer);
        return out;
    }
    static std::vector<s32> Times() {
        std::vector<s32> out;
        for (s32 i = 0; i < D_800E64B0; ++i) out.push_back(Row(i).time);
        return out;
    }
    // Takes the last request because that is the music left playing. -100 stands for no request at
    // all and matches none of the expected songs.
    static s32 LastSong() {
        const auto songs = WatchedCalls("func_8005C88C");
        return songs.empty() ? -100 : s32(songs.back().args[0]);
    }
};

// Times are 100 apart and strictly rising, so the tie rule changes none of them and row i has a
// gap of 100 * i.
const std::vector<Finisher> kEight = {{0, 3000}, {1, 3100}, {2, 3200}, {3, 3300},
                                      {4, 3400}, {5, 3500}, {6, 3600}, {7, 3700}};

// A single race starts from globals dirtied on purpose, so the zeros, ones and -1s checked at the
// end must have been written by this call and not left over from SetUp.
TEST_F(Results, RowsFromTheFinishTable) {
    for (s32 i = 0; i < 8; ++i) D_80170880[i].score = 10 * i;
    D_80170880[6].state = kOut;
    // The state words as a previous contest race left them.
    D_800E64C8 = 7;
    D_800E64C4 = 1;
    D_800E64D0 = D_800E64D4 = D_800E64D8 = D_800E64DC = D_800E64E0 = 2;
    D_800E64F0 = D_800E64F4 = D_800E64F8 = 2;
    D_800E64C0 = 0;
    D_800E6508 = D_800E6540 = 1;
    D_800E6510 = 6;
    Run(0, kEight);
    ASSERT_EQ(D_800E64B0, 8);
    // One block for all rows, at 40 bytes a row: 320 bytes for eight.
    EXPECT_EQ(WatchedCalls("func_80063730")[0].args[0], 8u * 40u);
    // Points by finishing place; the winner gets two more than the second and the last gets none.
    // Row 2 therefore ends on 20 for its score plus 5 for its place, 25, while row 6 would have 61
    // but is out and gets 0.
    const s32 place[8] = {8, 6, 5, 4, 3, 2, 1, 0};
    for (s32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const ResultRow& r = Row(i);
        EXPECT_EQ(r.racer, i);
        EXPECT_EQ(r.profile, Live().setup.players[i]);
        EXPECT_EQ(r.state, Word(&D_80170880[i]));
        EXPECT_EQ(r.place, i);
        EXPECT_EQ(r.gap, 100 * i);
        EXPECT_EQ(r.points, i == 6 ? 0 : 10 * i + place[i]);  // out of the race: none
        EXPECT_EQ(r.pointsCopy, r.points);
        EXPECT_EQ(r.fastestLap, -1);
        EXPECT_EQ(r.bike, i);
        // In mode 0 the order array is not sorted: it lists the rows as they were built.
        EXPECT_EQ(D_800E6490[i], Word(&r));
    }
    EXPECT_EQ(D_800E64CC, 1);
    EXPECT_EQ(D_800E6510, 3);
    EXPECT_EQ(D_800E64C8, -1);
    EXPECT_EQ(D_800E64C4, 0);
    EXPECT_EQ(D_800E64C0, 1);
    EXPECT_EQ(D_800E6508 + D_800E6540, 0);
    for (s32 w : {D_800E64D0, D_800E64D4, D_800E64D8, D_800E64DC, D_800E64E0}) EXPECT_EQ(w, 0);
    for (s32 w : {D_800E64F0, D_800E64F4, D_800E64F8}) EXPECT_EQ(w, -1);
    EXPECT_EQ(D_80092B64, 1);
    EXPECT_EQ(WatchedCalls("func_80056424").size(), 1u);
}

// A time that is not above the one in the row before becomes that time plus one: 1000, 1000, 999
// turn into 1000, 1001, 1002, and 2000 stays. The cap of 359999 comes before this step, which is
// why the second of two capped times ends on 360000. Gaps are taken from the adjusted times, and a
// negative time stays as it is with a gap of 0xFFFF.
TEST_F(Results, SameRetraceTimesCapsAndGaps) {
    struct Case {
        const char* what;
        s32 mode;
        s32 arena;
        std::vector<Finisher> order;
        std::vector<s32> times, gaps;
    } cases[] = {
        {"same retrace", 0, 0, {{0, 1000}, {1, 1000}, {2, 999}, {3, 2000}}, {1000, 1001, 1002, 2000}, {0, 1, 2, 1000}},
        {"arena race keeps them", 0, 1, {{0, 1000}, {1, 1000}}, {1000, 1000}, {0, 0}},
        {"mode 4 keeps them", 4, 0, {{0, 1000}, {1, 1000}}, {1000, 1000}, {0, 0}},
        {"a negative time", 0, 0, {{0, 1000}, {1, -1}}, {1000, -1}, {0, 0xFFFF}},
        {"capped", 0, 0, {{0, 359998}, {1, 400000}, {2, 500000}}, {359998, 359999, 360000}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Has to follow SetUp, which clears the arena flag.
        D_8017C958 = c.arena;
        Run(c.mode, c.order);
        if (c.mode == 4) {
            // Rows in elimination order; the times are the table's.
            EXPECT_EQ(Row(0).time, 1000);
            EXPECT_EQ(Row(1).time, 1000);
            continue;
        }
        EXPECT_EQ(Times(), c.times);
        for (size_t i = 0; i < c.gaps.size(); ++i) EXPECT_EQ(Row(s32(i)).gap, c.gaps[i]) << i;
    }
}

// Only indexes 1 to 3 are capped, at 35999: 36000 drops by one, 35999 stays, and the 90000 at
// indexes 0 and 4 is left alone.
TEST_F(Results, LapTimesCappedToTheFirstThree) {
    RacerState& r = D_80170880[0];
    r.lapTimes[0] = 90000;
    r.lapTimes[1] = 36000;
    r.lapTimes[2] = 35999;
    r.lapTimes[3] = 90000;
    r.lapTimes[4] = 90000;
    Run(0, {{0, 3000}});
    EXPECT_EQ(r.lapTimes[0], 90000);
    EXPECT_EQ(r.lapTimes[1], 35999);
    EXPECT_EQ(r.lapTimes[2], 35999);
    EXPECT_EQ(r.lapTimes[3], 35999);
    EXPECT_EQ(r.lapTimes[4], 90000);
}

// Rows and standings are separate orders. Modes 4 and 5 sort the rows themselves, a survivor first
// and then the later time first: times 500, -1 and 900 give racers 1, 2, 0. Mode 3 keeps the rows
// as the table has them and sorts only the order array, by points. The point goes to a lone
// survivor or to a mode 3 winner who is not out; with two survivors nobody gets one.
TEST_F(Results, ModesRankAndScore) {
    struct Case {
        const char* what;
        s32 mode;
        std::vector<Finisher> order;
        std::vector<s32> outRacers;
        std::vector<s32> rows, standings;  // racers in row order and in the order array
        std::vector<s32> pointsAfter;  // profile points of racers 0..2
        s32 pages;
        // What D_800E6548 should hold: 1 for a win, 0 for neither. The lost value, -1, does not
        // occur in this table.
        s32 outcome;
    } cases[] = {
        {"mode 4: lone survivor first, a point", 4, {{0, 500}, {1, -1}, {2, 900}}, {}, {1, 2, 0}, {1, 2, 0}, {0, 1, 0}, 1, 1},
        {"mode 4: two survivors, no point", 4, {{0, -1}, {1, -1}, {2, 900}}, {}, {0, 1, 2}, {0, 1, 2}, {0, 0, 0}, 1, 1},
        {"mode 5: lone survivor", 5, {{2, 300}, {0, -1}, {1, 700}}, {}, {0, 1, 2}, {0, 1, 2}, {1, 0, 0}, 1, 1},
        // Equal points fall back to the knock-out order: the later time first.
        {"mode 3: the winner's point", 3, {{2, 300}, {0, 400}, {1, 500}}, {}, {2, 0, 1}, {2, 1, 0}, {0, 0, 1}, 2, 1},
        {"mode 3: out, no point", 3, {{2, 300}, {0, 400}, {1, 500}}, {2}, {2, 0, 1}, {1, 0, 2}, {0, 0, 0}, 2, 0},
        {"mode 0: as built", 0, {{2, 300}, {0, 400}}, {}, {2, 0}, {2, 0}, {0, 0, 0}, 1, 0},
        {"mode 1: no standings", 1, {{0, 300}}, {}, {0}, {0}, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (s32 r : c.outRacers) D_80170880[r].state = kOut;
        // Only the mode 5 case sets the arena flag; the mode 4 cases sort survivors first without
        // it.
        if (c.mode == 5) D_8017C958 = 1;
        Run(c.mode, c.order);
        EXPECT_EQ(Racers(), c.rows);
        EXPECT_EQ(Racers(true), c.standings);
        // The points live in the profile, not in the row, so they would carry on into the next
        // round.
        for (s32 r = 0; r < 3; ++r) EXPECT_EQ(s32(Profile(r).w0), c.pointsAfter[size_t(r)]) << r;
        EXPECT_EQ(D_800E64CC, c.pages);
        EXPECT_EQ(D_800E6548, c.outcome);
    }
}

// Builds a full tie: racer 1 earns 8 for the win, racer 0 has 2 and earns 6 for second, and both
// then hold one first and one second place. With nothing left to separate them the row order
// decides, and the next race's start order follows the standings.
TEST_F(Results, ContestStandingsKeepTheLeaderWhoFinishedAhead) {
    // After this race both have equal points and place counts; racer 1 won it.
    Profile(0).w0 = 2;
    Profile(0).places[0] = 1;
    Profile(1).places[1] = 1;
    sList[0].b1 = -1;
    sList[1].track = 5;  // more races follow
    D_80170880[0].eventFlags = D_80170880[1].eventFlags = 0x05;  // no bonus
    Run(6, {{1, 3000}, {0, 3100}});
    EXPECT_EQ(Profile(0).w0, Profile(1).w0);
    EXPECT_EQ(Racers(true), (std::vector<s32>{1, 0}));
    EXPECT_EQ(Live().setup.startOrder[0], 1);
    EXPECT_EQ(Live().setup.startOrder[1], 0);
    for (s32 r = 0; r < 2; ++r) {
        EXPECT_EQ(Profile(r).places[0], 1) << r;
        EXPECT_EQ(Profile(r).places[1], 1) << r;
    }
}

// The flags cost or earn a point each: 0x00 gives 2, setting 0x05 takes both away, and 0x80 adds
// one, so 0x85 gives 1. The bonus goes only to a human with a time in the first seven rows, in
// modes 6 to 8; mode 9 pays none.
TEST_F(Results, ContestBonusFromTheRaceFlags) {
    struct Case {
        const char* what;
        s32 mode;
        u8 flags;
        s32 time;
        s32 row;  // where the human finishes
        bool human;
        s32 bonus;
    } cases[] = {
        {"nothing fired, no hazard", 6, 0x00, 3000, 0, true, 2},
        {"all three", 6, 0x80, 3000, 0, true, 3},
        {"nitro and hazard", 7, 0x05, 3000, 0, true, 0},
        {"speed effect only", 8, 0x85, 3000, 0, true, 1},
        {"row 6 still counts", 6, 0x00, 3000, 6, true, 2},
        {"row 7 does not", 6, 0x00, 3000, 7, true, 0},
        {"no time", 6, 0x00, -1, 0, true, 0},
        {"league 4", 9, 0x00, 3000, 0, true, 0},
        {"a computer rider", 6, 0x00, 3000, 0, false, 0},
    };
    const s32 place[8] = {8, 6, 5, 4, 3, 2, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        sList[1].track = 5;
        const s32 subject = c.human ? 0 : 2;
        std::vector<Finisher> order;
        // The other seven racers fill the table at 100 apart, and i advances only for them, so
        // skipping the subject leaves no hole in the times.
        for (s32 r = 0, i = 0; r < 8; ++r)
            if (r != subject) order.push_back({r, 3000 + 100 * i++});
        // The subject keeps its time of 3000 even when put behind slower racers, because the
        // table's order and not the time decides the row.
        order.insert(order.begin() + c.row, {subject, c.time});
        // Cleared of bonus for the whole field first; the subject's own flags must be set after
        // this loop.
        for (RacerState& r : D_80170880) r.eventFlags = 0x05;
        D_80170880[subject].eventFlags = c.flags;
        Run(c.mode, order);
        const ResultRow& row = Row(c.row);
        EXPECT_EQ(row.racer, subject);
        // Place points plus bonus, in the row and in the profile alike: the human in row 6 gets 1
        // + 2 = 3.
        EXPECT_EQ(row.points, place[c.row] + c.bonus);
        EXPECT_EQ(row.pointsCopy, row.points);
        EXPECT_EQ(s32(Profile(subject).w0), place[c.row] + c.bonus);
        EXPECT_EQ(Profile(subject).places[c.row], 1);
    }
}

// SetUp leaves race 0 as the league's last, so this win ends the contest. Progress becomes the
// class plus one, or 4 in class 2 when the firsts, this win included, reach 4 in league 6, 8 in
// league 7 or 12 in mode 9. It does not go down, and cheats or a bike above 9 leave it alone. In
// mode 9, class 2 also sets the bike's second rider flag.
TEST_F(Results, ContestEndAndUnlocks) {
    struct Case {
        const char* what;
        s32 mode;
        s32 raceClass;
        // One less than the count that matters, since the race run here adds the last one: 3
        // before makes the four firsts of league 6.
        u8 firsts;  // the leader's before this race (which it wins)
        s32 bike;
        u32 cheats;
        s32 progressBefore;
        s32 secondRider;  // the leader's bike's flag before
        s32 progressAfter;
        s32 secondRiderAfter;
        // Three texts joined by "/": 310, then a middle one, then an ending. The middle is praise,
        // unless the win gained something new: 313 when league 6, 7 or 8 had no progress before,
        // 305 when the rider flag was not set yet. Cheats end on 308 and a bike above 9 on 307.
        const char* message;
    } cases[] = {
        {"league 6, class 2, four firsts", 6, 2, 3, 0, 0, 1, 0, 4, 0, "310/306:Ace/311:157"},
        {"league 6, class 2, three firsts", 6, 2, 2, 0, 0, 1, 0, 3, 0, "310/306:Ace/311:157"},
        {"league 6, first win", 6, 0, 0, 0, 0, 0, 0, 1, 0, "310/313:18/311:157"},
        {"league 6 keeps a higher progress", 6, 0, 0, 0, 0, 3, 0, 3, 0, "310/306:Ace/311:157"},
        {"league 7, class 2, eight firsts", 7, 2, 7, 0, 0, 0, 0, 4, 0, "310/313:19/311:168"},
        {"league 8, class 1", 8, 1, 0, 0, 0, 0, 0, 2, 0, "310/313:20/311:175"},
        {"bike above 9", 6, 2, 3, 10, 0, 1, 0, 1, 0, "310/306:Ace/307"},
        {"cheats", 6, 2, 3, 0, 1, 1, 0, 1, 0, "310/306:Ace/308"},
        {"league 4, class 0", 9, 0, 0, 0, 0, 0, 0, 1, 0, "310/306:Ace/312:169"},
        {"league 4, class 2, rider won", 9, 2, 0, 3, 0, 0, 0, 3, 1, "310/305:24/309"},
        {"league 4, class 2, rider held", 9, 2, 0, 3, 0, 0, 1, 3, 1, "310/306:Ace/309"},
        {"league 4, class 2, twelve firsts", 9, 2, 11, 3, 0, 0, 0, 4, 1, "310/305:24/309"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Live().raceClass = c.raceClass;
        D_80092B8C = c.cheats;
        Profile(0).places[0] = c.firsts;
        Profile(0).model = c.bike;
        Live().humans[0].model = c.bike;
        Live().leagueWords[c.mode - 6] = c.progressBefore;
        Live().secondRiders[c.bike % 13] = c.secondRider;
        // The 5 points asked for here must not show up: once the contest is over, D_800E64C8 is
        // expected to be -1.
        sList[0].b1 = 5;
        Run(c.mode, {{0, 3000}, {2, 3100}, {1, 3200}});
        EXPECT_EQ(Live().leagueWords[c.mode - 6], c.progressAfter);
        EXPECT_EQ(Live().secondRiders[c.bike % 13], c.secondRiderAfter);
        EXPECT_EQ(D_800E6510, 6);
        EXPECT_EQ(D_800E6508, 1);
        EXPECT_EQ(D_800E64C0, 0);
        EXPECT_EQ(D_800E64C8, -1);
        EXPECT_EQ(D_800B3320, c.bike % 13);
        EXPECT_EQ(D_800E4700, 0);
        EXPECT_EQ(Read(D_800E6990), c.message);
        EXPECT_EQ(LastSong(), 22);
        EXPECT_EQ(D_800E6548, 1);
    }
}

// Without bonuses the points are 8, 6 and 5 down the table. With more races to come, one human
// reaching the needed points is enough: racer 1's 6 meets a need of 6 but not of 9. In the last
// race the needed points do not matter, because a computer leading the standings loses the
// contest.
TEST_F(Results, ContestGoesOnOrIsLost) {
    struct Case {
        const char* what;
        bool lastRace;
        s32 needed;
        std::vector<Finisher> order;
        s32 entry, carryOn, pointsNeeded, shownBike, song;
    } cases[] = {
        {"enough points, more races", false, 8, {{1, 3000}, {0, 3100}, {2, 3200}}, 3, 1, 8, 1, 22},
        {"second human qualifies", false, 6, {{2, 3000}, {1, 3100}, {0, 3200}}, 3, 1, 6, 1, 21},
        {"nobody qualifies", false, 9, {{2, 3000}, {1, 3100}, {0, 3200}}, 5, 0, 9, 0, 16},
        {"a computer leads the last race", true, 0, {{2, 3000}, {1, 3100}, {0, 3200}}, 5, 0, -1, 1, 16},
        // The walk ends on the last human; the first human is shown.
        {"a computer leads, nobody qualified", true, 9, {{2, 3000}, {1, 3100}, {0, 3200}}, 5, 0, -1, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The points needed come from the entry of the race just run, here entry 0 since
        // contestIndex is 0.
        sList[0].b1 = s8(c.needed);
        sList[1].track = c.lastRace ? -1 : 4;
        // Takes the flag bonus away, so the humans' totals are just the place points and can be
        // set against the needed value.
        for (RacerState& r : D_80170880) r.eventFlags = 0x05;
        Run(7, c.order);
        EXPECT_EQ(D_800E6510, c.entry);
        EXPECT_EQ(D_800E64C0, c.carryOn);
        EXPECT_EQ(D_800E64C8, c.pointsNeeded);
        EXPECT_EQ(D_800E6508, 0);
        EXPECT_EQ(D_800B3320, c.shownBike);
        EXPECT_EQ(Read(D_800E6990), "");
        EXPECT_EQ(LastSong(), c.song);
        EXPECT_EQ(D_800E64C4, 1);
    }
}

// A duel is lost at once when the human is not first or is out, even if the table lists them
// first. The race index counts from 0, so index 11 is the twelfth race and a win there takes the
// series. D_800E64C0 stays 1 on that win, unlike at the end of a league, where it is 0.
TEST_F(Results, DuelSeries) {
    struct Case {
        const char* what;
        s32 race;
        bool humanFirst;
        bool out;
        s32 bike;
        u32 cheats;
        s32 entry, carryOn, won, progress;
        const char* message;
        s32 shownBike;
    } cases[] = {
        {"won a race, more follow", 5, true, false, 0, 0, 3, 1, 0, 0, "", 0},
        {"out of the race loses", 5, true, true, 0, 0, 5, 0, 0, 0, "", 0},
        {"a computer first loses", 5, false, false, 4, 0, 5, 0, 0, 0, "", 4},
        {"the eleventh goes on", 10, true, false, 0, 0, 3, 1, 0, 0, "", 0},
        {"the twelfth win wins", 11, true, false, 4, 0, 6, 1, 1, 2, "310/306:Ace/311:169", 4},
        {"the twelfth with cheats", 11, true, false, 4, 1, 6, 1, 1, 0, "310//308", 4},
        {"the twelfth, bike above 9", 11, true, false, 11, 0, 6, 1, 1, 0, "310/306:Ace/307", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Live().contestIndex = c.race;
        // Class 1 makes the progress of a won series 2, one above the class. Cheats or a bike
        // above 9 still win the series but leave the progress at 0.
        Live().raceClass = 1;
        D_80092B8C = c.cheats;
        Profile(0).model = c.bike;
        if (c.out) D_80170880[0].state = kOut;
        Run(10, c.humanFirst ? std::vector<Finisher>{{0, 3000}, {2, 3100}} : std::vector<Finisher>{{2, 3000}, {0, 3100}});
        EXPECT_EQ(D_800E6510, c.entry);
        EXPECT_EQ(D_800E64C0, c.carryOn);
        EXPECT_EQ(D_800E6508, c.won);
        // The duel's progress is word 4 of the league words, following the same mode minus 6 as
        // the leagues.
        EXPECT_EQ(Live().leagueWords[4], c.progress);
        EXPECT_EQ(Read(D_800E6990), c.message);
        EXPECT_EQ(D_800B3320, c.shownBike);
        EXPECT_EQ(D_800E4700, 0);
    }
}

// The loser's profile gets the margin from 1 to 4 and the number of the race. In variants 0 to 2
// it comes from the gap in time, with steps at 120, 240 and 600, so 1239 against 1000 is still 2.
// In variant 3 it comes from the energy the winner has left, with steps at 15, 33 and 66. A loser
// without a time counts as 4.
TEST_F(Results, TournamentMargins) {
    struct Case {
        const char* what;
        s32 variant;
        s32 loserTime;  // the winner's is 1000 (variant 3: -1, a survivor)
        f32 energy;
        s32 margin;
    } cases[] = {
        {"gap 119", 0, 1119, 0, 1}, {"gap 120", 1, 1120, 0, 2}, {"gap 239", 2, 1239, 0, 2},
        {"gap 240", 0, 1240, 0, 3}, {"gap 599", 0, 1599, 0, 3}, {"gap 600", 0, 1600, 0, 4},
        {"no finish", 0, -1, 0, 4},   {"energy 14", 3, 800, 14, 1}, {"energy 15", 3, 800, 15, 2},
        {"energy 32", 3, 800, 32, 2}, {"energy 33", 3, 800, 33, 3}, {"energy 65", 3, 800, 65, 3},
        {"energy 66", 3, 800, 66, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Live().tournamentVariant = c.variant;
        Live().tournamentRace = 6;
        // Racer 1 is the winner in these cases, and the energy that counts is the survivor's.
        D_80170880[1].energy = c.energy;
        const bool arena = c.variant == 3;
        // Variant 3 lists the loser first: the rows are sorted survivor first.
        Run(11, arena ? std::vector<Finisher>{{0, c.loserTime}, {1, -1}}
                      : std::vector<Finisher>{{1, 1000}, {0, c.loserTime}});
        EXPECT_EQ(Row(0).racer, 1);
        EXPECT_EQ(Racers(true), (std::vector<s32>{1, 0}));
        EXPECT_EQ(Profile(0).b20, c.margin);
        EXPECT_EQ(Profile(0).w0, 6u);
        EXPECT_EQ(Profile(1).b20, 0);
        EXPECT_EQ(D_800E64CC, arena ? 0 : 1);
        // The winner's model is shown; the arena adds 13, which picks the second half of the model
        // numbers.
        EXPECT_EQ(D_800B3320, arena ? 1 + 13 : 1);
        EXPECT_EQ(D_800E4700, 1);
        EXPECT_EQ(D_800E6548, 1);  // the winner in the first row
    }
}

// The player named by D_80174C24 is moved to second although the table has them first, and the
// largest margin, 4, is recorded. The times are replaced to match: in the arena the winner gets -1
// like a survivor and the loser 0, in a race the winner gets 0 and the loser -1 for no finish.
TEST_F(Results, TournamentEndedEarlyPutsThePlayerSecond) {
    for (s32 variant : {0, 3}) {
        SCOPED_TRACE(variant);
        SetUp();
        Live().tournamentVariant = variant;
        Live().tournamentRace = 3;
        D_80174C28 = 1;
        D_80174C24 = 0;  // racer 0's port
        for (s32 r = 0; r < 2; ++r) D_80170880[r].lapTimes[1] = D_80170880[r].lapTimes[3] = 2000;
        Run(11, {{0, 1000}, {1, 1200}});
        EXPECT_EQ(Racers(), (std::vector<s32>{1, 0}));
        EXPECT_EQ(Times(), variant == 3 ? (std::vector<s32>{-1, 0}) : (std::vector<s32>{0, -1}));
        EXPECT_EQ(Profile(0).b20, 4);
        EXPECT_EQ(Profile(0).w0, 3u);
        // Laps 1 to 3 of both racers are wiped, so the laps of an unfinished race cannot be taken
        // for results.
        for (s32 r = 0; r < 2; ++r)
            for (s32 lap = 1; lap <= 3; ++lap) EXPECT_EQ(D_80170880[r].lapTimes[lap], -1);
        EXPECT_EQ(D_800E4700, 1);
    }
}

// The middle lap is the fastest and has index 1, counted from lapTimes[1]. Times run at 60 to the
// second: 3725 is 62 seconds and 5 sixtieths, shown as 1:02.08, and 3719 gives 1:01.98. Only a lap
// strictly below the record is stored, with no cheats and a bike of 12 or less; the drone record
// stops at bike 9.
TEST_F(Results, TimeTrialBestLap) {
    struct Case {
        const char* what;
        u32 cheats;
        s32 bike;
        s32 record;
        bool stored;
        s32 lap = 3725;
        const char* text = "1:02.08";
    } cases[] = {
        {"a new record", 0, 4, 4000, true},
        {"hundredths round down", 0, 4, 4000, true, 3719, "1:01.98"},
        {"cheats: marked, not kept", 1, 4, 4000, false},
        {"not below the record", 0, 4, 3725, false},
        {"bike 12 still counts", 0, 12, 4000, true},
        {"bike 13 does not", 0, 13, 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        BestTimeEntry& entry = Live().bestTimes[2].entries[1];
        // The old bike is 7, which no case rides, so a stored entry can be told from an untouched
        // one by its bike too.
        entry = {c.record, 7, "OLDHOLDER9"};
        D_80093350 = Word(&entry);
        D_80092B8C = c.cheats;
        Profile(0).model = c.bike;
        RacerState& r = D_80170880[0];
        r.lapTimes[1] = 3800;
        r.lapTimes[2] = c.lap;
        r.lapTimes[3] = 3900;
        Run(1, {{0, 11425}});
        EXPECT_EQ(Row(0).fastestLap, 1);
        // The old entry is copied out before it is overwritten, so the copy holds the previous
        // record even after a new one is stored.
        EXPECT_EQ(D_800E6530.time, c.record);  // the entry as it was
        EXPECT_EQ(D_800E6540, c.stored ? 1 : 0);
        const auto names = WatchedCalls("func_800DFEFC");
        if (c.stored) {
            EXPECT_EQ(entry.time, c.lap);
            EXPECT_EQ(entry.bike, c.bike);
            EXPECT_STREQ(entry.name, "RIDER0");
            EXPECT_EQ(Read(D_800E6560), c.text);
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0].args[0], Live().setup.players[0]);
            // The name entry is given the address of the name inside the entry itself, already
            // filled with the profile's name.
            EXPECT_EQ(names[0].args[1], Word(entry.name));
            EXPECT_EQ(names[0].args[2], Word(D_800E6560));
            EXPECT_EQ(names[0].args[3], 1u);
            EXPECT_EQ(D_800E6984, 0);  // the name entry runs first
            EXPECT_EQ(D_800E6548, 1);
            // A stored record is worth one point on top of the 8 for first place.
            EXPECT_EQ(Row(0).points, 9);
        } else {
            EXPECT_EQ(entry.time, c.record);
            EXPECT_STREQ(entry.name, "OLDHOLDER9");
            EXPECT_TRUE(names.empty());
            EXPECT_EQ(D_800E6984, 2);
            EXPECT_EQ(Row(0).points, 8);
        }
    }
}

// A lap of 3000 beats the entry's 4000 in every mode listed. It is still marked on the row, but
// the entry stays and the name entry is not called.
TEST_F(Results, OnlyTimeTrialKeepsTheBestLap) {
    for (s32 mode : {0, 3, 6, 10, 11}) {
        SCOPED_TRACE(mode);
        SetUp();
        BestTimeEntry& entry = Live().bestTimes[1].entries[0];
        entry = {4000, 7, "OLD"};
        D_80093350 = Word(&entry);
        D_80170880[0].lapTimes[1] = 3000;
        Run(mode, {{0, 9000}, {1, 9100}});
        EXPECT_EQ(Row(0).fastestLap, 0);
        EXPECT_EQ(entry.time, 4000);
        EXPECT_EQ(D_800E6540, 0);
        EXPECT_TRUE(WatchedCalls("func_800DFEFC").empty());
    }
}

// In a race variant the first row wins unless its racer is out. In the arena a win takes a
// survivor, so a table where both racers have a time counts as lost.
TEST_F(Results, TournamentOutcome) {
    struct Case {
        const char* what;
        s32 variant;
        std::vector<Finisher> order;
        bool firstOut;  // racer 0's state
        s32 outcome;
    } cases[] = {
        {"race won", 0, {{0, 1000}, {1, 1100}}, false, 1},
        {"race, the first out", 1, {{0, 1000}, {1, 1100}}, true, -1},
        {"arena, a survivor", 3, {{0, 1000}, {1, -1}}, false, 1},
        {"arena, no survivor", 3, {{0, 1000}, {1, 1100}}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Live().tournamentVariant = c.variant;
        if (c.firstOut) D_80170880[0].state = kOut;
        Run(11, c.order);
        EXPECT_EQ(D_800E6548, c.outcome);
    }
}

// Seven laps per racer are looked at, from index 1 on, and a racer's list ends at the first lap
// that is not positive. Racer 0's 500 therefore lies behind a 0 and does not count, and racer 1's
// 599 wins with index 6. Only that row is marked; the others keep -1.
TEST_F(Results, FastestLapMarkedOnTheFastestRow) {
    D_80093350 = Word(&Live().bestTimes[0].entries[0]);
    const s32 laps[3][7] = {{900, 800, 0, 500}, {850, 700, 650, 600, 640, 610, 599}, {-1, 100}};
    for (s32 r = 0; r < 3; ++r)
        for (s32 k = 0; k < 7; ++k) D_80170880[r].lapTimes[1 + k] = laps[r][k];
    Run(0, {{0, 3000}, {1, 3100}, {2, 3200}});
    // Racer 0 stops at its third lap (0); racer 2's laps stop at once.
    EXPECT_EQ(Row(0).fastestLap, -1);
    EXPECT_EQ(Row(1).fastestLap, 6);
    EXPECT_EQ(Row(2).fastestLap, -1);
}

// Mode 2 records a score, not a time, so higher is better: 55 beats 40, and an equal 55 does not
// count. The entry is picked by track and layout from the second set of records. Cheats or a bike
// above 9 keep it from being stored, but the outcome and the song still treat it as a win.
TEST_F(Results, DroneScoreRecord) {
    struct Case {
        const char* what;
        u32 cheats;
        s32 bike;
        s32 stored;  // the entry's value before
        bool kept;
    } cases[] = {
        {"a new best score", 0, 9, 40, true},
        {"cheats", 1, 9, 40, false},
        {"bike above 9", 0, 10, 40, false},
        {"not above", 0, 9, 55, false},
        {"above the stored one, cheats", 1, 9, 54, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Live().setup.track = 3;
        Live().setup.layout = 2;
        BestTimeEntry& entry = Live().bestTimes[3].second[2];
        entry = {c.stored, 1, "OLD"};
        D_80092B8C = c.cheats;
        Live().humans[0].model = c.bike;
        Profile(0).model = c.bike;
        D_80170880[0].score = 55;
        Run(2, {});
        ASSERT_EQ(D_800E64B0, 1);
        EXPECT_EQ(Row(0).racer, 0);
        EXPECT_EQ(Row(0).time, 0);
        // The row's points stay 0 although the racer's score is 55: the score only goes to the
        // record.
        EXPECT_EQ(Row(0).points, 0);
        EXPECT_EQ(D_800E6530.time, c.stored);
        EXPECT_EQ(entry.time, c.kept ? 55 : c.stored);
        EXPECT_EQ(entry.bike, c.kept ? c.bike : 1);
        EXPECT_EQ(D_800E6540, c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(Read(D_800E6560), "55");
        }
        // A score above the stored one is a win even when it is not kept.
        const bool won = c.kept || 55 > c.stored;
        EXPECT_EQ(D_800E6548, won ? 1 : -1);
        EXPECT_EQ(LastSong(), won ? 22 : 16);
        EXPECT_EQ(D_800E64CC, 0);
    }
}

// Saving is offered after certain races only: index 1 in league 6, 3 in league 7 and in the duel,
// 7 in league 8, and not when func_800DF2B0 answers 0. A running tournament still sets its own
// flag but does not ask again. A ghost needs both D_800B3A20 set and the matching current page.
TEST_F(Results, SaveFlagsByModeAndRace) {
    struct Case {
        const char* what;
        s32 mode;
        s32 race;
        bool further;
        bool ghost;
        s32 running;
        s32 contest, tournament, ghostFlag, ask;
    } cases[] = {
        {"league 6 after race 1", 6, 1, true, false, 0, 1, 0, 0, 1},
        {"league 6 after race 2", 6, 2, true, false, 0, 0, 0, 0, 0},
        {"league 7 after race 3", 7, 3, true, false, 0, 1, 0, 0, 1},
        {"league 7 after race 1", 7, 1, true, false, 0, 0, 0, 0, 0},
        {"league 8 after race 7", 8, 7, true, false, 0, 1, 0, 0, 1},
        {"duel after race 3", 10, 3, true, false, 0, 1, 0, 0, 1},
        {"duel after race 5", 10, 5, true, false, 0, 0, 0, 0, 0},
        {"no further race", 6, 1, false, false, 0, 0, 0, 0, 0},
        {"tournament, first save", 11, 0, true, false, 0, 0, 1, 0, 1},
        {"tournament running", 11, 0, true, false, 1, 0, 1, 0, 0},
        {"time trial ghost", 1, 0, true, true, 0, 0, 0, 1, 1},
        {"time trial without ghost", 1, 0, true, false, 0, 0, 0, 0, 0},
        {"single race", 0, 0, true, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Live().contestIndex = c.race;
        Live().tournamentRunning = c.running;
        sList[1].track = 4;
        // Replaces the answer of 1 that SetUp gives, so it has to stand after that call.
        SetAnswers("func_800DF2B0", {c.further ? 1u : 0u});
        if (c.ghost) {
            D_800B3A20 = 5;
            D_800E1F30.currentPage = Word(&D_800E1EF0);
        }
        Run(c.mode, c.mode == 1 ? std::vector<Finisher>{{0, 3000}} : std::vector<Finisher>{{0, 3000}, {2, 3100}});
        EXPECT_EQ(D_800E64FC, c.contest);
        EXPECT_EQ(D_800E6500, c.tournament);
        EXPECT_EQ(D_800E6504, c.ghostFlag);
        EXPECT_EQ(D_800E650C, c.ask);
        // The question when one is asked and a pak is there, else the results.
        const auto pages = WatchedCalls("func_800C9138");
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].args[0], c.ask != 0 ? Word(&D_800E3F5C) : Word(&D_800E3F10));
        EXPECT_EQ(pages[0].args[1], 0u);
        // 5 while the question is open, 2 when the results come up straight away.
        EXPECT_EQ(D_800E6984, c.ask != 0 ? 5 : 2);
    }
}

// With no port to save to, the state is 1 and the results page opens. A port is marked for rumble
// only when its pak is a rumble pak; a working memory pak leaves its word at 0.
TEST_F(Results, SaveStateAndRumblePorts) {
    D_80188AEC[1] = kPakRumble;
    D_80188AEC[2] = kPakWorking;
    SetAnswers("func_80070ED4", {u64(s64(kNoPort))});
    Run(0, {{0, 3000}});
    EXPECT_EQ(D_800E6984, 1);
    EXPECT_EQ(D_800E6520[0], 0);
    EXPECT_EQ(D_800E6520[1], 1);
    EXPECT_EQ(D_800E6520[2], 0);
    ASSERT_EQ(WatchedCalls("func_800C9138").size(), 1u);
    EXPECT_EQ(WatchedCalls("func_800C9138")[0].args[0], Word(&D_800E3F10));
    EXPECT_EQ(WatchedCalls("func_800DF4C0")[0].args[0], Word(D_800E4438));
}

// First place is a win, second and third are neither, and fourth is a loss. Unlike a lost contest,
// which plays 16, a lost single race keeps song 21.
TEST_F(Results, OutcomeAndSongBySingleRacePlace) {
    struct Case {
        s32 place;  // of the first human
        s32 outcome, song;
        s32 value;
    } cases[] = {{0, 1, 22, 96}, {1, 0, 21, 64}, {2, 0, 21, 64}, {3, -1, 21, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        SetUp();
        std::vector<Finisher> order = {{2, 3000}, {3, 3100}, {4, 3200}, {5, 3300}};
        // Racer 1 is the only human in the table, so the outcome depends on the row it is inserted
        // at.
        order.insert(order.begin() + c.place, {1, 2000 + 100 * c.place});
        Run(0, order);
        EXPECT_EQ(D_800E6548, c.outcome);
        EXPECT_EQ(LastSong(), c.song);
        EXPECT_EQ(D_800E654C, 1);
        EXPECT_EQ(D_800E6550, c.value);
        if (c.outcome == 0) {
            EXPECT_EQ(D_800E6554, 5);
        }
        // The portrait banks take 2..4, so an outcome image is the next handle.
        EXPECT_EQ(D_800E6558, c.outcome == 0 ? 0 : 5);
        const auto loads = WatchedCalls("func_80063B0C");
        // Three loads are the portrait banks; a win or a loss adds a fourth for its image, 171 or
        // 84, and the middle outcome loads none.
        ASSERT_EQ(loads.size(), c.outcome == 0 ? 3u : 4u);
        if (c.outcome != 0) {
            EXPECT_EQ(loads[3].args[0], c.outcome > 0 ? 171u : 84u);
        }
    }
}

// The items and their count depend on how the session can go on: four for a single race or time
// trial, two while a league goes on, one when it is over. The hints are texts joined by "|", and
// the save hint puts one more in front: 147 as a rule, 146 when a ghost can be saved, and 145 at
// the end of a league.
TEST_F(Results, FirstPageItemsAndHints) {
    struct Case {
        const char* what;
        s32 mode;
        bool lastRace;
        u32 items;
        s32 count;
        const char* views;
        const char* save;
    } cases[] = {
        {"single race", 0, false, Word(D_800E3E5C), 4, "151|152", "147|151|152"},
        {"time trial", 1, false, Word(D_800E3E5C), 4, "151", "147|151"},
        {"league going on", 6, false, Word(D_800E3E4C), 2, "151|152", "147|151|152"},
        {"league over", 6, true, Word(D_800E3E44), 1, "152", "145|152"},
        {"time trial ghost offered", 1, false, Word(D_800E3E5C), 4, "151", "146|151"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        sList[1].track = c.lastRace ? -1 : 4;
        // Moved off the first item so that the 0 checked below must come from the page being set
        // up.
        D_800E3F10.cursor[0] = 3;
        // The ghost is set up by a match on the case's description, so renaming that case without
        // "ghost" would silently drop it.
        if (std::string(c.what).find("ghost") != std::string::npos) {
            D_800B3A20 = 5;
            D_800E1F30.currentPage = Word(&D_800E1EF0);
        }
        Run(c.mode, c.mode == 1 ? std::vector<Finisher>{{0, 3000}} : std::vector<Finisher>{{0, 3000}, {2, 3100}});
        EXPECT_EQ(D_800E3F10.items, c.items);
        EXPECT_EQ(D_800E3F10.count, c.count);
        EXPECT_EQ(D_800E3F10.cursor[0], 0);
        EXPECT_EQ(Read(D_800E6580), c.views);
        EXPECT_EQ(Read(D_800E6780), c.save);
    }
}

// Block contents tell where bytes came from, so the first 24 bytes found at 0xD8 show which offset
// was copied: 0x1E0 for bank 102 and 0x138 for bank 140. The second bank always copies from 0x138.
// Models of 13 and above are the same index plus 13, so 14 loads vehicle 1.
TEST_F(Results, PortraitBanksAndModels) {
    struct Case {
        const char* what;
        s32 mode;
        s32 variant;
        std::vector<Finisher> order;
        u32 bank;
        u8 from;  // the first bank's bytes moved to +0xD8: 0x40.. from +0x138, 0x80.. from +0x1E0
        s32 model;
    } cases[] = {
        {"tournament race", 11, 0, {{1, 900}, {0, 1000}}, 102, 0x80, 1},
        {"arena", 5, 0, {{1, -1}, {0, 900}}, 140, 0x40, 13},
        {"arena tournament", 11, 3, {{0, 900}, {1, -1}}, 140, 0x40, 1 + 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Live().tournamentVariant = c.variant;
        for (u8(&b)[1024] : sBlocks)
            for (u32 i = 0; i < 24; ++i) b[0x138 + i] = u8(0x40 + i), b[0x1E0 + i] = u8(0x80 + i);
        if (c.mode == 5) D_8017C958 = 1;
        D_80170880[1].energy = 50;
        SetAnswers("func_8004E6C8", {1000});
        SetAnswers("func_8004E6F4", {2000});
        Run(c.mode, c.order);
        const auto loads = WatchedCalls("func_80063B0C");
        ASSERT_GE(loads.size(), 3u);
        EXPECT_EQ(loads[0].args[0], c.bank);
        EXPECT_EQ(loads[1].args[0], 132u);
        EXPECT_EQ(loads[2].args[0], 110u);
        EXPECT_EQ(D_800E64B4, 2);
        EXPECT_EQ(D_800E64B6, 3);
        EXPECT_EQ(D_800E655A, 4);
        for (u32 i = 0; i < 24; ++i) {
            EXPECT_EQ(sBlocks[2][0xD8 + i], c.from + i) << i;
            EXPECT_EQ(sBlocks[3][0xD8 + i], 0x40 + i) << i;
        }
        EXPECT_EQ(D_800B3320, c.model);
        // Bikes 0..12 from the bike table, 13..25 from the vehicle table at index mod 13.
        const u32 want = c.model < 13 ? 1000u : 2000u;
        // Both arrays are indexed by the full model number, while the flags below use the number
        // mod 13, so a bike and its vehicle share the rider's flag.
        EXPECT_EQ(D_801822E0[c.model], want);
        EXPECT_EQ(D_80181FD0[c.model], want);
        const auto from = WatchedCalls(c.model < 13 ? "func_8004E6C8" : "func_8004E6F4");
        ASSERT_EQ(from.size(), 1u);
        EXPECT_EQ(from[0].args[0], u64(c.model % 13));
        EXPECT_EQ(D_80182280[c.model % 13], 1);
        EXPECT_EQ(D_80181F00[c.model % 13], 1);
        EXPECT_EQ(D_80182280[0], 1);  // the rider posed
        std::vector<u64> riders;
        for (const auto& call : WatchedCalls("func_800AE368")) riders.push_back(call.args[0]);
        // Rider 0 is posed in all three cases, with the model's own rider added only when it is
        // another one: model 13 comes down to rider 0 and must not pose it twice.
        EXPECT_EQ(riders, c.model % 13 == 0 ? std::vector<u64>{0} : (std::vector<u64>{0, u64(c.model % 13)}));
    }
}

// A nonzero model word counts as loaded: 77 is kept and neither table is asked. The riders go by
// their own flags, so both rider 0 and rider 1 have to be marked to keep func_800AE368 from being
// called.
TEST_F(Results, ModelsAlreadyCachedAreNotLoadedAgain) {
    D_801822E0[1] = 77;
    D_80182280[1] = 1;
    D_80182280[0] = 1;
    Run(11, {{1, 900}, {0, 1000}});
    EXPECT_EQ(D_800B3320, 1);
    EXPECT_EQ(D_801822E0[1], 77u);
    EXPECT_EQ(D_80181FD0[1], 0u);
    EXPECT_TRUE(WatchedCalls("func_8004E6C8").empty());
    EXPECT_TRUE(WatchedCalls("func_8004E6F4").empty());
    EXPECT_TRUE(WatchedCalls("func_800AE368").empty());
}

// --- The faults the console had.

TEST_F(Results, NoRoomForTheRowsShowsNone) {
    zp2test::LogCapture log;
    SetAnswers("func_80063730", {0});
    // The rows of the race before.
    D_800E6484 = Word(sBlocks[5]);
    D_800E64B0 = 3;
    sList[1].track = 4;
    Run(6, {{0, 3000}, {2, 3100}, {1, 3200}});
    // The message gives the number of rows asked for, and the log must be captured before Run for
    // it to be seen.
    EXPECT_EQ(log.Text(), "[zp2] results: no room for 3 rows\n");
    EXPECT_EQ(D_800E6484, 0u);
    EXPECT_EQ(D_800E64B0, 0);
    EXPECT_EQ(D_800E64CC, 0);
    EXPECT_EQ(D_800E64FC + D_800E6500 + D_800E6504 + D_800E650C, 0);
    EXPECT_EQ(D_800E6548, 0);
    EXPECT_EQ(LastSong(), 21);
    EXPECT_EQ(Profile(0).w0, 0u);  // nothing earned
    EXPECT_EQ(Live().leagueWords[0], 0);
}

// A tournament needs a winner and a loser. With one row the function gives up before allocating,
// which is why nothing is logged, unlike when the allocation fails, and no margin or race number
// is stored.
TEST_F(Results, ATournamentTableOfOneRowShowsNone) {
    zp2test::LogCapture log;
    Live().tournamentRace = 4;
    Run(11, {{0, 3000}});
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(WatchedCalls("func_80063730").empty());
    EXPECT_EQ(D_800E64B0, 0);
    EXPECT_EQ(D_800E64CC, 0);
    EXPECT_EQ(D_800E6500, 0);
    EXPECT_EQ(D_800E6548, 0);
    EXPECT_EQ(Profile(0).b20, 0);
    EXPECT_EQ(Profile(1).w0, 0u);
}

// Mode 2 does not use the finish table, so one row of 40 bytes is built for racer 0 even when the
// count is 0.
TEST_F(Results, TheDroneRunGetsItsRowWhateverTheTable) {
    D_801786C8 = 0;
    Run(2, {});
    EXPECT_EQ(WatchedCalls("func_80063730")[0].args[0], 40u);
    ASSERT_EQ(D_800E64B0, 1);
    EXPECT_EQ(Row(0).profile, Live().setup.players[0]);
}

// A racer whose setup entry is 0 still gets a row, with profile and bike 0, but earns no points
// and stores no record. Such rows sort behind those with a profile.
TEST_F(Results, ARowWithoutAProfileEarnsAndStoresNothing) {
    Live().setup.players[2] = 0;
    Live().setup.players[1] = 0;
    sList[1].track = -1;
    sList[0].b1 = 0;
    D_80093350 = Word(&Live().bestTimes[0].entries[0]);
    Live().bestTimes[0].entries[0].time = 99999;
    D_80170880[1].lapTimes[1] = 100;
    Profile(0).model = 5;
    // Racer 1 (a player without a profile) wins the last race of the league.
    Run(6, {{1, 2000}, {2, 2100}, {0, 3000}});
    EXPECT_EQ(Row(0).profile, 0u);
    EXPECT_EQ(Row(0).bike, 0);
    EXPECT_EQ(Row(1).bike, 0);
    EXPECT_EQ(Row(2).bike, 5);
    EXPECT_EQ(Row(0).fastestLap, 0);  // marked; nothing to keep it for
    EXPECT_EQ(Live().bestTimes[0].entries[0].time, 99999);
    // Third place gives 5, and flags of 0 add the bonus of 2.
    EXPECT_EQ(s32(Profile(0).w0), 5 + 2);
    EXPECT_EQ(Ordered(2).racer, 2);
    // The standings lead falls to racer 0, the one profile left.
    EXPECT_EQ(Ordered(0).racer, 0);
    EXPECT_EQ(D_800E6510, 6);

    // The time trial needs a fresh state: here the lap of 3725 does beat the stored 99999, and
    // only the absent profile keeps it from being stored.
    SetUp();
    Live().setup.players[0] = 0;
    D_80093350 = Word(&Live().bestTimes[0].entries[0]);
    Live().bestTimes[0].entries[0].time = 99999;
    D_80170880[0].lapTimes[1] = 3725;
    Run(1, {{0, 3000}});
    EXPECT_EQ(Live().bestTimes[0].entries[0].time, 99999);
    EXPECT_TRUE(WatchedCalls("func_800DFEFC").empty());
    EXPECT_EQ(Row(0).bike, 0);
    EXPECT_EQ(D_800E6540, 0);
}

// Each text is cut to its buffer less one unit for the terminator: 15 characters for the record
// text and 255 for the hints and the message.
TEST_F(Results, TextsAreCutAtTheirBuffers) {
    const auto lengthen = [](s32 id, const std::string& text) {
        sLong[id] = 1;
        SetText(sLongTexts[id], text);
    };
    // The fill letter follows from the id, so the result shows which text came first: 151 leaves
    // 21 when divided by 26, which is 'v', and 147 leaves 17, which is 'r'.
    for (s32 id : {151, 152, 147}) lengthen(id, std::string(900, char('a' + id % 26)));
    // The record format runs on past its own bytes.
    const char format[] = "ABCDEFGHIJKLMNOPQ%d";
    // Copies 20 bytes, more than the usual format has; SetUp writes both formats afresh for the
    // parts that follow.
    std::memcpy(GamePtr<char>(GameWord(D_800B6814)), format, sizeof format);
    D_80093350 = Word(&Live().bestTimes[0].entries[0]);
    Live().bestTimes[0].entries[0].time = 99999;
    D_80170880[0].lapTimes[1] = 3725;
    Run(1, {{0, 3000}});
    // 17 letters and a number are cut after the fifteenth letter, so the number is not reached.
    EXPECT_EQ(Read(D_800E6560), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(Read(D_800E6580), std::string(255, 'v'));
    EXPECT_EQ(Read(D_800E6780), std::string(255, 'r'));
    EXPECT_EQ(D_800E6984, 0);  // the word after the hints

    SetUp();
    lengthen(310, std::string(300, 'z'));
    lengthen(311, std::string(300, 'y') + "%1");
    // A marker in the unit right behind the message buffer; one unit written too far would change
    // it.
    D_800E6B90 = 0x1234;
    // The twelfth duel, won below, is the shortest way to have a message built.
    Live().contestIndex = 11;
    Run(10, {{0, 3000}, {2, 3100}});
    EXPECT_EQ(Read(D_800E6990), std::string(255, 'z'));
    EXPECT_EQ(D_800E6B90, 0x1234);
    // A template's insert is cut too.
    SetUp();
    lengthen(311, "311:%1");
    lengthen(169, std::string(600, 'q'));
    Live().contestIndex = 11;
    Run(10, {{0, 3000}, {2, 3100}});
    // The text up to the insert is 16 characters long, so 239 of the 600 letters still fit into
    // the 255.
    EXPECT_EQ(Read(D_800E6990), "310/306:Ace/311:" + std::string(255 - 16, 'q'));
}

}  // namespace
