// Racer placement and reset, and the finishing order for the results page.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

// The neighbours placement calls, recorded.
ZP2_FAKE(void, func_8004E594, (u32 lights), (lights))
ZP2_FAKE(void, func_8004E5D8, (u32 vector), (vector))
// The down vector goes to a scratch vector on the stack, not recorded.
ZP2_FAKE(s32, func_800F1604, (u32 tracker, u32 point, [[maybe_unused]] u32 down), (tracker, point))
ZP2_FAKE(void, func_800EEC78, (u32 lights), (lights))
ZP2_FAKE(void, func_8004F2F0, (u32 record), (record))
ZP2_FAKE(u32, func_801114CC, (u32 racer), (racer))
ZP2_FAKE(u32, func_801304A8, (u32 racer), (racer))

// The tracker start also notes the point's z as it stood at the call.
extern "C" void func_8004EF78(u32 point, u32 tracker, s32 search) {
    // The signed search value is widened through int64_t, so a negative one is recorded
    // sign-extended. The third float is read during the call and shows whether the point was
    // already written when the tracker started.
    zp2test::RecordCall("func_8004EF78", {point, tracker, uint64_t(int64_t(search)),
                                          zp2test::FloatArg(GamePtr<f32>(point)[2])});
}

namespace {

using zp2test::TestWord;

// ---- placement

constexpr int kRacer = 3;
constexpr u32 kModel = 0x100, kBike = 0x200, kHeading = 0x300, kPosition = 0x310;
// These pass through double and are compared with a signed 32-bit read, so each must stay below
// 0x80000000; a larger one would be expected as positive but read back as negative.
constexpr u32 kBikeWord24 = 0x0BADF00D, kHolder = 0x1111, kMarker = 0x2222;

// Seven is odd, so 256 consecutive offsets give 256 different bytes: offset 0 gives 3, offset 1
// gives 10, and offset 37 wraps from 262 to 6.
u8 PatternByte(u32 offset) { return u8(offset * 7 + 3); }

void PutFloats(u32 offset, std::initializer_list<f32> v) {
    f32* p = GamePtr<f32>(TestWord(offset));
    for (f32 x : v) *p++ = x;
}

RacerState& Racer() { return D_80170880[kRacer]; }
u32 RacerWord() { return GameWord(&Racer()); }

// A record full of a byte pattern, with a model, a bike and a state.
void PrepareRacer(s32 state) {
    // The pattern goes in first because the fields set below must survive it. created is cleared
    // because a record already marked as created keeps its holder and gun without asking for them.
    u8* b = reinterpret_cast<u8*>(&Racer());
    for (u32 i = 0; i < sizeof(RacerState); ++i) b[i] = PatternByte(i);
    Racer().model = TestWord(kModel);
    Racer().bikeData = TestWord(kBike);
    Racer().state = state;
    Racer().created = 0;
    // The front point is 10 along the model's +z and the rear point 10 the other way. Placement
    // turns the model's +z against the heading, so from a position z of 50 the front lands at 40
    // and the rear at 60.
    PutFloats(kModel + 52, {0, 0, 10});
    PutFloats(kModel + 64, {0, 0, -10});
    GamePtr<u32>(TestWord(kBike))[6] = kBikeWord24;
    PutFloats(kHeading, {0, 0, 1});
    PutFloats(kPosition, {100, 0, 50});
}

// One expected value at a byte offset in the record. A double holds each s32 and f32 exactly, so
// one member serves all four kinds.
struct Field {
    u32 offset;
    char kind;  // 'i' s32, 'f' f32, 'h' s16, 'u' u16
    double value;
};

void Ints(std::vector<Field>& f, u32 from, u32 to, s32 v) {
    for (u32 o = from; o <= to; o += 4) f.push_back({o, 'i', double(v)});
}
void Vec(std::vector<Field>& f, u32 offset, f32 x, f32 y, f32 z) {
    f.push_back({offset, 'f', x});
    f.push_back({offset + 4, 'f', y});
    f.push_back({offset + 8, 'f', z});
}

// What the worked example leaves in the record; every other byte keeps the
// pattern.
std::vector<Field> ExpectedFields(s32 count, s32 score, s32 variant, u32 holder, u32 marker) {
    std::vector<Field> f;
    Vec(f, 0, 100, 0, 50);
    f.push_back({12, 'i', double(s32(TestWord(kModel)))});
    for (u32 o : {16u, 40u, 1304u, 1328u}) Vec(f, o, 100, 0, 40);
    for (u32 o : {28u, 52u, 1316u, 1340u}) Vec(f, o, 100, 0, 60);
    for (u32 o : {64u, 1532u, 1544u}) Vec(f, o, 0, 1, 0);
    f.push_back({76, 'i', 5});
    f.push_back({80, 'i', 0});
    Ints(f, 184, 240, 0);
    // The facing is the reverse of the heading passed in, and the next vector follows from it: (0,
    // 0, -1) crossed with the up vector (0, 1, 0) is (1, 0, 0).
    Vec(f, 244, 0, 0, -1);
    Vec(f, 256, 1, 0, 0);
    f.push_back({268, 'f', 20});
    f.push_back({272, 'i', 0});
    f.push_back({276, 'i', double(s32(TestWord(kBike)))});
    f.push_back({392, 'i', 0});
    f.push_back({676, 'i', -1});
    f.push_back({680, 'i', 0});
    Ints(f, 684, 712, -1);
    f.push_back({716, 'i', double(score)});
    Ints(f, 720, 732, 0);
    f.push_back({736, 'i', double(count)});
    f.push_back({740, 'i', double(count)});
    // One s16 of -1 per counted entry. A count of 6 fills +744 to +755, right up to the next
    // field; a count of 3 stops at +749, and the bytes from +750 must still hold the pattern.
    for (s32 i = 0; i < count; ++i) f.push_back({744 + 2 * u32(i), 'h', -1});
    f.push_back({756, 'i', 0});
    f.push_back({776, 'i', 0});
    f.push_back({780, 'f', 100});
    f.push_back({784, 'i', double(marker)});
    f.push_back({788, 'i', double(kBikeWord24)});
    f.push_back({792, 'f', 100});
    f.push_back({800, 'i', 0});
    f.push_back({804, 'i', 60});
    Vec(f, 820, 0, 0, -1);
    Vec(f, 832, 0, 0, -1);
    f.push_back({844, 'i', -1});
    f.push_back({848, 'i', 0});
    f.push_back({912, 'i', double(holder)});
    f.push_back({1080, 'i', 1});
    f.push_back({1096, 'i', 0});
    f.push_back({1104, 'i', 0});
    f.push_back({1108, 'i', -1});
    f.push_back({1116, 'i', -1});
    Ints(f, 1240, 1244, 0);
    f.push_back({1248, 'i', -1});
    Ints(f, 1252, 1260, 0);
    f.push_back({1264, 'f', 1});
    f.push_back({1268, 'i', 0});
    f.push_back({1352, 'i', 0});
    Ints(f, 1364, 1372, 0);
    Ints(f, 1380, 1412, 0);
    f.push_back({1416, 'i', 0});  // replaced by the case's state
    f.push_back({1428, 'u', 1});
    Ints(f, 1432, 1448, 0);
    f.push_back({1452, 'i', -1});
    f.push_back({1456, 'i', -1});
    Ints(f, 1460, 1468, 0);
    f.push_back({1472, 'i', 1020});
    f.push_back({1476, 'i', 0});
    Ints(f, 1556, 1564, 0);
    f.push_back({1608, 'i', 0});
    f.push_back({1612, 'i', double(variant)});
    f.push_back({1616, 'i', 0});
    f.push_back({1624, 'i', 0});
    return f;
}

// Compares each listed field by its kind while noting the bytes it spans, then sweeps the record
// and demands the pattern in the bytes not noted. A write outside the table is caught without
// being listed.
void CheckRecord(zp2test::ChildChecks& check, std::vector<Field> fields, s32 state) {
    const u8* b = reinterpret_cast<const u8*>(&Racer());
    std::set<u32> covered;
    for (Field& f : fields) {
        if (f.offset == 1416) f.value = state;
        const u32 width = f.kind == 'h' || f.kind == 'u' ? 2 : 4;
        for (u32 i = 0; i < width; ++i) covered.insert(f.offset + i);
        const std::string what = "+" + std::to_string(f.offset);
        switch (f.kind) {
        case 'f': {
            f32 v;
            std::memcpy(&v, b + f.offset, 4);
            check.True(v == f32(f.value), (what + " is " + std::to_string(v)).c_str(), __LINE__);
            break;
        }
        case 'i': {
            s32 v;
            std::memcpy(&v, b + f.offset, 4);
            check.Eq(v, s64(f.value), what.c_str(), __LINE__);
            break;
        }
        case 'h': {
            s16 v;
            std::memcpy(&v, b + f.offset, 2);
            check.Eq(v, s64(f.value), what.c_str(), __LINE__);
            break;
        }
        default: {
            u16 v;
            std::memcpy(&v, b + f.offset, 2);
            check.Eq(v, s64(f.value), what.c_str(), __LINE__);
        }
        }
    }
    for (u32 i = 0; i < sizeof(RacerState); ++i)
        if (!covered.count(i)) check.Eq(b[i], PatternByte(i), ("untouched byte +" + std::to_string(i)).c_str(), __LINE__);
}

void Place(s32 search = 1) { func_8005252C(RacerWord(), TestWord(kHeading), TestWord(kPosition), search); }

TEST(RacerPlacement, WorkedExampleFillsTheFieldTableAndLeavesTheRest) {
    struct Case {
        const char* name;
        s32 state, mode, noStartSequence;
        s32 count, score, variant;
    };
    // The expected count is 6 for a computer in each mode listed and 3 for a human, except 1 for a
    // human in mode 1. The score is 10800 in mode 4 and 0 in the others; variant follows
    // noStartSequence.
    static const Case kCases[] = {
        {"computer", 1, 0, 0, 6, 0, 0},
        {"human", 0, 0, 0, 3, 0, 0},
        {"human in time trial", 0, 1, 0, 1, 0, 0},
        {"computer in time trial", 1, 1, 0, 6, 0, 0},
        {"human in mode 4", 0, 4, 0, 3, 10800, 0},
        {"computer in mode 4", 1, 4, 0, 6, 10800, 0},
        {"without the start sequence", 0, 0, 1, 3, 0, 1},
    };
    auto r = zp2test::RunGameThread([] {
        zp2test::ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Rebuilt for each case, since placing sets created to 1 and the next case would then
            // skip the two questions whose answers it checks.
            PrepareRacer(c.state);
            D_80182EA8.setup.mode = c.mode;
            D_8017C958 = c.noStartSequence;
            zp2test::SetAnswers("func_801114CC", {kHolder});
            zp2test::SetAnswers("func_801304A8", {kMarker});
            Place();
            CheckRecord(check, ExpectedFields(c.count, c.score, c.variant, kHolder, kMarker), c.state);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerPlacement, SubRecordsStartAgainAtTheNewRearPoint) {
    auto r = zp2test::RunGameThread([] {
        PrepareRacer(1);
        zp2test::ClearWatchedCalls();
        Place(7);
        const u32 rw = RacerWord();
        struct Call {
            const char* name;
            std::vector<uint64_t> args;
        };
        // The order is part of the expectation. The tracker start sees z = 60, the new rear point,
        // though the record held pattern bytes there before the call; that fails if the tracker
        // starts before the points are written.
        const std::vector<Call> want = {
            {"func_8004E594", {rw + 400}},
            {"func_8004E5D8", {rw + 664}},
            {"func_8004EF78", {rw + 28, rw + 944, 7, zp2test::FloatArg(60)}},
            {"func_800F1604", {rw + 944, rw + 28}},
            {"func_800EEC78", {rw + 400}},
            {"func_8004F2F0", {rw + 280}},
            {"func_8004F2F0", {rw + 336}},
            {"func_8004F2F0", {rw + 1128}},
            {"func_8004F2F0", {rw + 1184}},
            {"func_801114CC", {rw}},
            {"func_801304A8", {rw}},
        };
        const auto calls = zp2test::WatchedCalls();
        CHILD_EXPECT_EQ(calls.size(), want.size());
        zp2test::ChildChecks check;
        for (size_t i = 0; i < want.size(); ++i) {
            check.Case(want[i].name);
            CHILD_CHECK(check, calls[i].name == want[i].name);
            CHILD_CHECK(check, calls[i].args == want[i].args);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerPlacement, PlacedTwiceKeepsItsWeaponHolderAndMarker) {
    auto r = zp2test::RunGameThread([] {
        PrepareRacer(0);
        zp2test::ClearWatchedCalls();
        // A second answer is queued for each so that asking again would be visible: the fields
        // would read 0x3333 and 0x4444.
        zp2test::SetAnswers("func_801114CC", {kHolder, 0x3333});
        zp2test::SetAnswers("func_801304A8", {kMarker, 0x4444});
        Place();
        PutFloats(kPosition, {-20, 5, 0});
        Place();
        CHILD_EXPECT_EQ(zp2test::WatchedCalls("func_801114CC").size(), 1u);
        CHILD_EXPECT_EQ(zp2test::WatchedCalls("func_801304A8").size(), 1u);
        CHILD_EXPECT_EQ(Racer().holder, kHolder);
        CHILD_EXPECT_EQ(Racer().mainGun, kMarker);
        CHILD_EXPECT_EQ(Racer().created, 1);
        // The second place moved it all the same.
        CHILD_EXPECT(Racer().position[0] == -20 && Racer().position[1] == 5 && Racer().position[2] == 0);
        CHILD_EXPECT(Racer().frontPoint[2] == -10 && Racer().rearPoint[2] == 10);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerPlacement, ATurnedHeadingTurnsTheBodyAndNotThePosition) {
    auto r = zp2test::RunGameThread([] {
        PrepareRacer(1);
        PutFloats(kHeading, {3, 0, 0});  // any length
        PutFloats(kModel + 52, {0, 2, 10});
        PutFloats(kModel + 64, {0, 2, -6});
        Place();
        const RacerState& s = Racer();
        // Facing +x, the model's +z lies along -x.
        CHILD_EXPECT(s.frontPoint[0] == 90 && s.frontPoint[1] == 2 && s.frontPoint[2] == 50);
        // The front is 100 - 10 = 90 and the rear 100 + 6 = 106 along x. The stored position is
        // their midpoint, 98, not the 100 passed in, and the body length is 10 + 6 = 16. The y of
        // 2 comes from the model's points over a position y of 0.
        CHILD_EXPECT(s.rearPoint[0] == 106 && s.rearPoint[1] == 2 && s.rearPoint[2] == 50);
        CHILD_EXPECT(s.position[0] == 98 && s.position[1] == 2 && s.position[2] == 50);
        CHILD_EXPECT(s.bodyLength == 16);
        CHILD_EXPECT(s.forward[0] == -1 && s.forward[1] == 0 && s.forward[2] == 0);
        CHILD_EXPECT(s.heading[0] == -1 && s.aim[0] == -1);
        CHILD_EXPECT(s.side[0] == 0 && s.side[1] == 0 && s.side[2] == -1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RacerPlacement, ARacerWithoutAModelIsLeftAlone) {
    auto r = zp2test::RunGameThread([] {
        PrepareRacer(1);
        // Cleared before the snapshot is taken, so the comparison below covers the record exactly
        // as placement receives it.
        Racer().model = 0;
        static RacerState before;
        before = Racer();
        zp2test::ClearWatchedCalls();
        Place();
        CHILD_EXPECT(std::memcmp(&before, &Racer(), sizeof before) == 0);
        CHILD_EXPECT(zp2test::WatchedCalls().empty());
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- the results order

constexpr s32 kUnset = 0x5A5A5A5A;

// Input for one racer. In these tests state 0 is a human, 1 a computer and 5 an eliminated racer,
// and lapProgress counts 65536 to the lap, so 98304 is one and a half laps.
struct Runner {
    s32 racer;
    s32 state;
    s32 raceOver;
    s32 lapProgress;
};

// Sets up a race of 3 laps with the clock at 6000. The results tests call the code directly in the
// test process, so state from an earlier test stays until it is overwritten here.
void SetUpRace(s32 mode, s32 noStartSequence, s32 humans, const std::vector<Runner>& runners,
               const std::vector<FinishEntry>& earlier) {
    D_80182EA8.setup.mode = mode;
    D_80182EA8.setup.humans = humans;
    D_8017C958 = noStartSequence;
    D_80091E58 = 3;
    D_80091E74 = 6000;
    D_80091968 = s32(runners.size());
    for (const Runner& r : runners) {
        RacerState& s = D_80170880[r.racer];
        std::memset(&s, 0, sizeof s);
        s.state = r.state;
        s.finished = r.raceOver;
        s.tracker.lapProgress = u32(r.lapProgress);
        // The marker value tells a slot left alone from one that was given -1 or a time.
        for (s32& t : s.lapTimes) t = kUnset;
        s.score = kUnset;
    }
    D_801786C8 = s32(earlier.size());
    for (size_t i = 0; i < earlier.size(); ++i) D_80173D10[i] = earlier[i];
}

std::vector<FinishEntry> Table() { return {D_80173D10, D_80173D10 + D_801786C8}; }

std::string Show(const std::vector<FinishEntry>& t) {
    std::string s;
    for (const FinishEntry& e : t) s += "{" + std::to_string(e.racer) + ", " + std::to_string(e.time) + "} ";
    return s;
}

bool Same(const std::vector<FinishEntry>& a, const std::vector<FinishEntry>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(FinishEntry)) == 0;
}

// Two humans, one still running; finishers; two eliminated; computers at
// three laps and at one and a half; one exactly a lap in.
const std::vector<Runner> kMixed = {
    {0, 0, 0, 150000}, {1, 0, 1, 0}, {2, 1, 1, 0},      {3, 1, 0, 196608},
    {4, 1, 0, 98304},  {5, 5, 1, 0}, {6, 5, 1, 0},      {7, 1, 0, 65536},
};
// In order of arrival, not of time: the eliminated 5 and 6 are mixed in with the finishers 1 and
// 2, so the ordering has to separate them.
const std::vector<FinishEntry> kEarlier = {{1, 8000}, {5, 3000}, {2, 8500}, {6, 4500}};

// The first lap is left out of the pace. Progress 196608 is 3.0 laps, 2 beyond the first, so 6000
// / 2 = 3000 a lap and 9000 for three; 98304 is 0.5 beyond, so 6000 / 0.5 = 12000 a lap and 36000
// in all.
TEST(ResultsOrder, RunningComputersAreTimedByTheirPace) {
    // Clock 6,000 over 3 laps: at 3.0 laps 3,000 a lap, at 1.5 laps 12,000.
    SetUpRace(0, 0, 0, {{0, 1, 0, 196608}, {1, 1, 0, 98304}}, {});
    func_80056424();
    EXPECT_TRUE(Same(Table(), {{0, 9000}, {1, 36000}})) << Show(Table());
}

TEST(ResultsOrder, FinishersThenTimedThenUntimedThenTheOutLaterFirst) {
    struct Case {
        const char* name;
        s32 mode, noStartSequence;
        std::vector<FinishEntry> want;
    };
    // Human 0 is still running and 7 is exactly one lap in, which leaves no distance to divide by,
    // so both show -1. The eliminated come last, 6 (out at 4500) before 5 (3000); the cases vary
    // whether those times are kept or become -1.
    const Case kCases[] = {
        {"start sequence", 0, 0, {{1, 8000}, {2, 8500}, {3, 9000}, {4, 36000}, {0, -1}, {7, -1}, {6, -1}, {5, -1}}},
        {"mode 4 keeps the out times", 4, 0,
         {{1, 8000}, {2, 8500}, {3, 9000}, {4, 36000}, {0, -1}, {7, -1}, {6, 4500}, {5, 3000}}},
        {"no start sequence keeps them", 0, 1,
         {{1, 8000}, {2, 8500}, {3, 9000}, {4, 36000}, {0, -1}, {7, -1}, {6, 4500}, {5, 3000}}},
    };
    for (const Case& c : kCases) {
        SetUpRace(c.mode, c.noStartSequence, 2, kMixed, kEarlier);
        func_80056424();
        EXPECT_TRUE(Same(Table(), c.want)) << c.name << ": " << Show(Table());
    }
}

// The untimed racers come out as 5, 0, 1, 2, which is neither racer nor progress order, so a
// stable sort would fail here. Racer 6 is out but has no entry in the table, and it shows -1
// although a race without the start sequence keeps out times.
TEST(ResultsOrder, UntimedEntriesTradePlacesWheneverTheyMeet) {
    // Humans 0 and 1 running, 2 exactly a lap in, 5 short of it, 6 out
    // though its race is not over; 4 finished. The order of the untimed
    // entries is the one the exchanges give.
    SetUpRace(0, 1, 2,
              {{0, 0, 0, 196608}, {1, 0, 0, 98304}, {2, 1, 0, 65536}, {3, 1, 0, 196608}, {4, 1, 1, 0},
               {5, 1, 0, 30000}, {6, 5, 0, 196608}},
              {{4, 8000}});
    func_80056424();
    EXPECT_TRUE(Same(Table(), {{4, 8000}, {3, 9000}, {5, -1}, {0, -1}, {1, -1}, {2, -1}, {6, -1}})) << Show(Table());
}

// An equal time must not move an entry: 2 goes ahead with 50, while 0 and 1 tie at 100 and stay as
// they were. Among eliminated racers the larger time goes first, with the same rule for ties.
TEST(ResultsOrder, EqualTimesKeepTheirOrder) {
    SetUpRace(0, 0, 0, {{0, 1, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}}, {{0, 100}, {1, 100}, {2, 50}});
    func_80056424();
    EXPECT_TRUE(Same(Table(), {{2, 50}, {0, 100}, {1, 100}})) << Show(Table());
    // Out racers too, the later out first (mode 4 keeps their times).
    SetUpRace(4, 0, 0, {{0, 5, 1, 0}, {1, 5, 1, 0}, {2, 5, 1, 0}}, {{0, 100}, {1, 100}, {2, 200}});
    func_80056424();
    EXPECT_TRUE(Same(Table(), {{2, 200}, {0, 100}, {1, 100}})) << Show(Table());
}

// The first slot written is the number of whole laps done and the last is slot 3. Racer 4 at 98304
// / 65536 = 1.5 fills 1 to 3, racer 3 at 3.0 fills slot 3 alone, and human 0 at about 2.29 gets -1
// in 2 and 3. Slots hold the time per lap, 12000 or 3000, not the total.
TEST(ResultsOrder, LapTimeSlotsFromTheCurrentLapToTheLast) {
    SetUpRace(0, 0, 2, kMixed, kEarlier);
    func_80056424();
    struct Slots {
        s32 racer;
        s32 want[5];  // +684 to +700
    };
    const Slots kSlots[] = {
        {4, {kUnset, 12000, 12000, 12000, kUnset}},
        {3, {kUnset, kUnset, kUnset, 3000, kUnset}},
        {0, {kUnset, kUnset, -1, -1, kUnset}},    // a human: no time
        {7, {kUnset, -1, -1, -1, kUnset}},        // one lap in: no time
        {1, {kUnset, kUnset, kUnset, kUnset, kUnset}},  // finished
        {5, {kUnset, kUnset, kUnset, kUnset, kUnset}},
    };
    for (const Slots& s : kSlots)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(D_80170880[s.racer].lapTimes[k], s.want[k]) << s.racer << " slot " << k;
    EXPECT_EQ(D_80170880[4].score, kUnset);

    // Setting up again puts kUnset back in each slot, so a time left by the first call cannot be
    // mistaken for one written in mode 1.
    SetUpRace(1, 0, 2, kMixed, kEarlier);
    func_80056424();
    for (const Runner& r : kMixed)
        for (s32 t : D_80170880[r.racer].lapTimes) EXPECT_EQ(t, kUnset) << "time trial writes none: " << r.racer;
}

TEST(ResultsOrder, ARacerBehindTheStartLineGetsSlotsFromTheFirst) {
    // Rounded down, -100 is lap -1, which would start one slot before the array; the expected run
    // is 0 to 3, with -1 in each as the racer has no pace to time.
    SetUpRace(0, 0, 0, {{0, 1, 0, -100}}, {});
    func_80056424();
    EXPECT_TRUE(Same(Table(), {{0, -1}}));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(D_80170880[0].lapTimes[k], -1) << k;
    EXPECT_EQ(D_80170880[0].lapTimes[4], kUnset);
}

}  // namespace
