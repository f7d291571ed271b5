// The progress step on the race kit's ring: the first crossing, laps timed
// and heard, crossings undone, finishing and its place, lap flags, contest
// records and the time trial's countdown, records, nitro and Head Lamp.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/weapons/weapons.h"
#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

// These three stand in for the game's functions and log their arguments, so the tests can check
// the tint (func_8012A290) and the handed item (func_801114B0) without running the real effects.
ZP2_FAKE(void, func_80097F10, (u32 view, s32 snap), (view, snap))
ZP2_FAKE(void, func_8012A290, (u32 racer, s32 colour, f32 intensity, f32 hold), (racer, colour, intensity, hold))
ZP2_FAKE(void, func_801114B0, (u32 racer, s32 code), (racer, code))
// Test records are in host order already.
extern "C" void* __wrap_zp2_stray_view(void* address, uint32_t) { return address; }

namespace {

using racekit::Ring;
using zp2test::ChildChecks;

// The best-time entry's default lap time in frames. A time trial lap begun at frame 1000 therefore
// counts down to frame 4000.
constexpr s32 kRecord = 3000;
// Positions along the ring are written as section / kSections, so 31.6 / 32 is just short of the
// start line and 32.2 / 32 just past it.
constexpr int kSections = 32;

// The call log keeps arguments as 64-bit integers; a float sits there as its bit pattern in the
// low 32 bits, so it is reinterpreted, not converted.
float FloatOf(uint64_t arg) { return std::bit_cast<float>(uint32_t(arg)); }

// Keeps the best-time entry's address even when the race runs without a record, so a test can
// write the entry's time in either case.
struct Race {
    Ring ring;
    u32 bestEntry = 0;
};

struct Options {
    s32 mode = 0, track = 0, laps = 3, racers = 8, humans = 2;
    bool record = true;
};

// Brings the globals to a known state for one race. The order matters: the fakes are reset and the
// ring built before SetUpRace, and the values below are written after it so that they stand. Tests
// that loop over cases call this once per case to drop what the last case left.
Race Start(const Options& o = {}) {
    racekit::ResetFakes();
    Race race;
    race.ring = racekit::BuildRing();
    racekit::RaceOptions ro;
    ro.mode = o.mode;
    ro.track = o.track;
    ro.racers = o.racers;
    ro.humans = o.humans;
    racekit::SetUpRace(ro);
    D_80091E58 = o.laps;
    D_8017C958 = 0;
    D_801786C8 = 0;
    // After the crossings this holds the lap count reached, 1 after the first crossing and 11 in
    // the nine-lap test, so -1 marks it as not yet touched.
    D_8017CA40 = -1;
    // A marker value: laps outside the time trial must leave it at 77, while a time trial crossing
    // sets it to 0.
    D_80170874 = 77;
    std::memset(D_80173D10, 0, sizeof D_80173D10);
    race.bestEntry = zp2test::TestWord(0x3000);
    BestTimeEntry& best = *GamePtr<BestTimeEntry>(race.bestEntry);
    best.time = kRecord;
    // A 0 word here is how the race sees that there is no best-time entry.
    D_80093350 = o.record ? race.bestEntry : 0;
    // The two frame counters bound a message: D_80091E7C is its first frame and D_80091E74 its
    // last. Equal values make crossings land on that one frame.
    D_80091E74 = 2000;
    D_80091E7C = 2000;
    return race;
}

// Racer n on the ring's last section, lap count `laps`, timing from `from`.
RacerState& Racer(const Race& race, int n, s32 laps, s32 from, bool view = false, int section = kSections - 1) {
    // Racers below the human count D_80173C28 are placed as humans, the rest as computers. The
    // default section, 31, is the one right before the start line, ready for Forward().
    RacerState& r = racekit::PlaceRacer(race.ring, n, section, 0.0f, n < D_80173C28 ? kRacerHuman : kRacerComputer);
    // The lap count is the upper half of lapProgress; the lower half, set when the racer was
    // placed, is kept.
    r.tracker.lapProgress = (r.tracker.lapProgress & 0xFFFFu) | (u32(laps) << 16);
    r.lapStartFrame = from;
    // Place 1 keeps the lap flags out of the way, as those need place 6 or worse.
    r.racePlace = 1;
    if (view) {
        // Racers 0 to 3 use the view of their own number; higher ones share view 3. Mode 2 is a
        // starting value that the finish is later seen to change.
        ViewRecord& v = racekit::PlaceView(n < 4 ? n : 3, n);
        v.mode = 2;
    }
    return r;
}

// Read as a signed 16-bit value from the upper half of the word.
s32 LapCount(const RacerState& r) { return s16(r.tracker.lapProgress >> 16); }

// Moves the racer's front point and heading to t, measured in turns of the ring, then runs the
// progress step once. Taking off the whole turns lets callers pass 32.2 / 32 for a point just past
// the line. No frame passes, so time moves only when a test sets the frame counters.
void Step(const Race& race, RacerState& r, float t) {
    const float u = t - std::floor(t);
    // The remainder keeps the section index in range should the product round up to 32.
    const Vec3 p = race.ring.PointAt(u), f = race.ring.Forward(int(u * kSections) % kSections);
    r.frontPoint[0] = p.x, r.frontPoint[1] = p.y, r.frontPoint[2] = p.z;
    r.heading[0] = f.x, r.heading[1] = f.y, r.heading[2] = f.z;
    f32 out[3];
    func_800F3938(GameWord(&r), GameWord(out));
}

// Over the start line and back, in steps within one message.
void Forward(const Race& race, RacerState& r) {
    // The line lies between the second and third step. The racer ends at 0.5 in section 0, which
    // is where Backward() and Lap() take over.
    for (float t : {31.6f, 31.9f, 32.2f, 32.5f}) Step(race, r, t / kSections);
}
void Backward(const Race& race, RacerState& r) {
    // Retraces Forward() from its end point, ending at 31.6, so that a following Forward() crosses
    // the line again.
    for (float t : {32.5f, 32.2f, 31.9f, 31.6f}) Step(race, r, t / kSections);
}
// From just past the line round to it and over it again.
void Lap(const Race& race, RacerState& r) {
    // Visits the middle of sections 1 to 30 in turn, so the racer goes round without jumps and
    // reaches 31.6 from 30.5.
    for (int k = 1; k < kSections - 1; ++k) Step(race, r, (float(k) + 0.5f) / kSections);
    Forward(race, r);
}

void Clear() {
    zp2test::ClearWatchedCalls();
}

// The sound posts of kind "start" since the last Clear().
std::vector<soundwatch::Post> Starts() { return soundwatch::Posts("start"); }

// Volume and pitch matter here: the time trial's countdown beep is sound 21 too, but at volume
// 50000 and pitch 0.8.
bool IsLapSound(const soundwatch::Post& p) {
    return p.first == 21 && p.volume == 55000 && p.pan == 64 && p.mix == 0 && p.pitch == 1.0f;
}

TEST(RaceProgress, TheGridsFirstCrossingStartsTheTimingWithoutALap) {
    // The body runs on a game thread in a child, and its return value, the number of failed
    // checks, comes back as the exit code. Checks inside therefore use CHILD_CHECK, and their text
    // arrives in r.err.
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Race race = Start();
        // Lap count 0 with a start frame of -1 is a racer on the grid that has not been timed yet.
        // Its first crossing sets the start frame to 2000 and shows, stores and sounds nothing.
        RacerState& racer = Racer(race, 0, 0, -1, true);
        Clear();
        Forward(race, racer);
        CHILD_CHECK_EQ(check, LapCount(racer), 1);
        CHILD_CHECK_EQ(check, racer.lapStartFrame, 2000);
        CHILD_CHECK_EQ(check, racer.lapShowTicks, 0);
        CHILD_CHECK_EQ(check, racer.lapTimes[0], -1);
        CHILD_CHECK_EQ(check, racer.lapTimes[1], -1);
        CHILD_CHECK_EQ(check, D_8017CA40, 1);
        CHILD_CHECK_EQ(check, Starts().size(), 0u);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_801114B0").size(), 0u);
        CHILD_CHECK_EQ(check, D_80170874, 77);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceProgress, ACompletedLapIsStoredShownAndHeardWithAView) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (bool view : {true, false}) {
            check.Case(view ? "with a view" : "without a view");
            const Race race = Start();
            // The lap runs from frame 1500 to 2000, so 500 is stored. Racer 4 is used for the case
            // without a view, where the lap is timed the same but no sound starts.
            RacerState& racer = Racer(race, view ? 0 : 4, 2, 1500, view);
            D_80091E74 = D_80091E7C = 2000;
            Clear();
            Forward(race, racer);
            CHILD_CHECK_EQ(check, LapCount(racer), 3);
            CHILD_CHECK_EQ(check, racer.lapTimes[0], 500);
            // Slot 0 holds the latest lap, and the lap that brings the count to n also goes to
            // slot n - 1. Count 3 means slot 2, read here by its raw offset, +692, to pin the
            // layout as well.
            CHILD_CHECK_EQ(check, s32(GameLoad32(GameWord(&racer) + 692)), 500);
            CHILD_CHECK_EQ(check, racer.lapTimes[1], -1);
            CHILD_CHECK_EQ(check, racer.lapTimes[3], -1);
            CHILD_CHECK_EQ(check, racer.lapShowTicks, 120);
            CHILD_CHECK_EQ(check, racer.lapStartFrame, 2000);
            CHILD_CHECK_EQ(check, racer.backCrossings, 0);
            CHILD_CHECK_EQ(check, racer.recordTicks, 0);
            CHILD_CHECK_EQ(check, racer.finished, 0);
            CHILD_CHECK_EQ(check, D_80170874, 77);
            const auto starts = Starts();
            CHILD_CHECK_EQ(check, starts.size(), view ? 1u : 0u);
            if (!starts.empty()) CHILD_CHECK(check, IsLapSound(starts[0]));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceProgress, BackwardsThenForwardsOverTheLineCountsNothing) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Race race = Start();
        RacerState& racer = Racer(race, 0, 1, 1000, true);
        Forward(race, racer);  // lap count 2, timing from 2000
        // A copy taken after a proper lap, at count 2 and timed from 2000. After the round trip
        // over the line the timing fields must equal it.
        const RacerState kept = racer;
        Clear();
        D_80091E74 = D_80091E7C = 2600;
        Backward(race, racer);
        CHILD_CHECK_EQ(check, LapCount(racer), 1);
        CHILD_CHECK_EQ(check, racer.backCrossings, -1);
        // The step is on the near side of the line already, so moving further back must not count
        // a second backward crossing.
        Step(race, racer, 30.5f / kSections);  // further back, behind the line
        CHILD_CHECK_EQ(check, racer.backCrossings, -1);
        Step(race, racer, 31.6f / kSections);
        Forward(race, racer);
        CHILD_CHECK_EQ(check, LapCount(racer), 2);
        CHILD_CHECK_EQ(check, racer.backCrossings, 0);
        // The start frame is still 2000, not 2600: the forward crossing pays off the backward one
        // and is not taken as a new lap. Mode 0 behaves this way; the time trial restarts the lap
        // instead.
        CHILD_CHECK_EQ(check, racer.lapStartFrame, kept.lapStartFrame);
        CHILD_CHECK(check, std::memcmp(racer.lapTimes, kept.lapTimes, sizeof kept.lapTimes) == 0);
        CHILD_CHECK_EQ(check, racer.lapShowTicks, kept.lapShowTicks);
        CHILD_CHECK_EQ(check, Starts().size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Finishing.

TEST(RaceFinish, AFinisherTakesItsPlaceAmongTheRacersNotOut) {
    // One earlier entry of the finish order and the state that racer is in now. In these cases
    // state 1 counts towards the place and state 5 does not.
    struct Prior {
        s32 racer, state;
    };
    struct Case {
        const char* name;
        int racer;  // 0 and 1 human, others computers; each with a view
        std::vector<Prior> prior;
        s32 count;  // D_801786C8 before, -1: the prior's size
        s32 wantPlace;
        bool appended;
        s32 wantSpeech;  // 0 none
        bool winner;     // finish hold, tint and the trackside camera
    };
    // The place is 1 plus the earlier finishers not in state 5: with 3 and 5 out and 4 in, the
    // next is second. Speech is 110, 111 or 112 for the first three places and absent for the
    // fourth. The hold, tint and camera need a human in the first three. The order has ten
    // entries, and a larger count such as 40 leaves it untouched.
    const std::vector<Case> kCases = {
        {"first human", 0, {}, -1, 1, true, 110, true},
        {"second human", 1, {{3, 1}}, -1, 2, true, 111, true},
        {"third human", 0, {{3, 1}, {4, 1}}, -1, 3, true, 112, true},
        {"fourth human", 0, {{3, 1}, {4, 1}, {5, 1}}, -1, 4, true, 0, false},
        {"racers out do not count", 0, {{3, 5}, {4, 1}, {5, 5}}, -1, 2, true, 111, true},
        {"computer first", 6, {}, -1, 1, true, 110, false},
        {"order full: nothing appended", 0, {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {2, 1}},
         -1, 2, false, 111, true},
        {"a count past the order is taken as full", 0, {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}},
         40, 1, false, 110, true},
    };
    auto r = zp2test::RunGameThread([&kCases] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            const Race race = Start();
            // Undoes the states and views the previous case gave to racers 2 to 7, before this
            // case's own states are applied.
            for (int n = 2; n < 8; ++n) {
                D_80170880[n].state = kRacerComputer;
                D_80170880[n].view = 0;
            }
            for (const Prior& p : c.prior) D_80170880[p.racer].state = p.state;
            for (size_t i = 0; i < c.prior.size(); ++i) D_80173D10[i] = {c.prior[i].racer, 100 + s32(i)};
            D_801786C8 = c.count >= 0 ? c.count : s32(c.prior.size());
            // The whole order is copied, so the full cases can show that no entry was overwritten.
            const FinishEntry before[10] = {D_80173D10[0], D_80173D10[1], D_80173D10[2], D_80173D10[3], D_80173D10[4],
                                            D_80173D10[5], D_80173D10[6], D_80173D10[7], D_80173D10[8], D_80173D10[9]};
            // Comes after the prior states so the racer under test gets its own state. Three laps
            // are set, so this crossing takes the count from 3 to 4, which is the finish.
            RacerState& racer = Racer(race, c.racer, 3, 1000, true);
            ViewRecord& view = *GamePtr<ViewRecord>(racer.view);
            D_80091E74 = D_80091E7C = 2000;
            Clear();
            Forward(race, racer);
            CHILD_CHECK_EQ(check, racer.finished, 1);
            CHILD_CHECK_EQ(check, racer.finishFrame, 2000);
            CHILD_CHECK_EQ(check, racer.lastLapTime, 1000);
            CHILD_CHECK_EQ(check, racer.finishPlace, c.wantPlace);
            const size_t n = c.prior.size();
            if (c.appended) {
                CHILD_CHECK_EQ(check, D_801786C8, s32(n + 1));
                CHILD_CHECK_EQ(check, D_80173D10[n].racer, c.racer);
                // The time entered is 660 below the finish frame: 2000 gives 1340.
                CHILD_CHECK_EQ(check, D_80173D10[n].time, 2000 - 660);
            } else {
                // A full order leaves the count as it was, whether that is 10 or the oversized 40.
                CHILD_CHECK_EQ(check, D_801786C8, c.count >= 0 ? c.count : 10);
                CHILD_CHECK(check, std::memcmp(before, D_80173D10, sizeof before) == 0);
            }
            const auto speech = racekit::Speech();
            CHILD_CHECK_EQ(check, speech.size(), c.wantSpeech != 0 ? 1u : 0u);
            if (!speech.empty()) {
                CHILD_CHECK_EQ(check, s32(speech[0].args[0]), c.wantSpeech);
                CHILD_CHECK_EQ(check, s32(speech[0].args[1]), c.racer);
            }
            CHILD_CHECK_EQ(check, racer.finishTicks, c.winner ? 600 : 0);
            const auto tint = zp2test::WatchedCalls("func_8012A290");
            CHILD_CHECK_EQ(check, tint.size(), c.winner ? 1u : 0u);
            if (!tint.empty()) {
                CHILD_CHECK_EQ(check, tint[0].args[0], GameWord(&racer));
                CHILD_CHECK_EQ(check, s32(tint[0].args[1]), 6);
                CHILD_CHECK_EQ(check, FloatOf(tint[0].args[2]), 1.0f);
                CHILD_CHECK_EQ(check, FloatOf(tint[0].args[3]), 0.0f);
            }
            // Racer() left the view in mode 2, so mode 0 for the others is a change made by the
            // finish as well.
            CHILD_CHECK_EQ(check, view.mode, c.winner ? 4 : 0);
            // The finishing lap is a lap like the others.
            CHILD_CHECK_EQ(check, racer.lapTimes[3], 1000);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceFinish, TwoFinishersInOneMessageKeepIndexOrder) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const Race race = Start();
        RacerState& a = Racer(race, 2, 3, 900);
        RacerState& b = Racer(race, 5, 3, 800);
        // Both cross at frame 2000, so the entry times are equal and the place follows from who is
        // stepped first.
        Forward(race, a);
        Forward(race, b);
        CHILD_CHECK_EQ(check, D_801786C8, 2);
        CHILD_CHECK_EQ(check, D_80173D10[0].racer, 2);
        CHILD_CHECK_EQ(check, D_80173D10[1].racer, 5);
        CHILD_CHECK_EQ(check, D_80173D10[0].time, D_80173D10[1].time);
        CHILD_CHECK_EQ(check, a.finishPlace, 1);
        CHILD_CHECK_EQ(check, b.finishPlace, 2);
        // A finished racer crossing again is not entered twice.
        Lap(race, a);
        CHILD_CHECK_EQ(check, LapCount(a), 5);
        CHILD_CHECK_EQ(check, D_801786C8, 2);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceFinish, SomeModesAndArenasNeverFinishByLaps) {
    struct Case {
        const char* name;
        s32 mode;
        s32 arena;
        bool finishes;
    };
    static const Case kCases[] = {
        {"mode 0", 0, 0, true},   {"mode 3", 3, 0, true},         {"a contest league", 7, 0, true},
        {"demo race", 14, 0, true}, {"time trial", 1, 0, false}, {"drone targets", 2, 0, false},
        {"elimination only", 4, 0, false}, {"an arena race", 0, 1, false},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Options o;
            o.mode = c.mode;
            const Race race = Start(o);
            // Set after Start(), which clears it.
            D_8017C958 = c.arena;
            RacerState& racer = Racer(race, 3, 3, 1000);
            Forward(race, racer);
            CHILD_CHECK_EQ(check, racer.finished, c.finishes ? 1 : 0);
            CHILD_CHECK_EQ(check, D_801786C8, c.finishes ? 1 : 0);
            // Crossings are still counted and timed where laps do not end the race; the finish
            // alone is left out.
            CHILD_CHECK_EQ(check, LapCount(racer), 4);
            CHILD_CHECK_EQ(check, racer.lapTimes[0], 1000);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Lap flags, contest records and the lap-time store.

TEST(RaceLaps, LapFlagsAreSetOnlyAtPlaceSixOrWorse) {
    struct Case {
        const char* name;
        s32 entering, place;
        u8 want;
    };
    // Entering lap 2 can set 0x20 and entering lap 3 can set 0x40, both from place 6 downwards.
    // Lap 4 sets nothing even in place 7.
    static const Case kCases[] = {
        {"lap 2 in place 6", 2, 6, 0x20}, {"lap 3 in place 8", 3, 8, 0x40}, {"lap 2 in place 5", 2, 5, 0},
        {"lap 3 in place 1", 3, 1, 0},    {"lap 4 in place 7", 4, 7, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Options o;
            // With nine laps, entering lap 4 is not the finish, so the lap flags are tested alone.
            o.laps = 9;
            const Race race = Start(o);
            RacerState& racer = Racer(race, 3, c.entering - 1, 1000);
            // A bit already set shows that the flags are added to the byte and do not replace it.
            racer.eventFlags = 0x01;
            racer.racePlace = c.place;
            Forward(race, racer);
            CHILD_CHECK_EQ(check, int(racer.eventFlags), int(0x01 | c.want));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceLaps, ContestLeaguesMarkALapThatBeatsEveryHumansLaps) {
    struct Case {
        const char* name;
        s32 mode;
        s32 entering;
        s32 own[3], other[3], computer;  // +688 to +696 of racer 0, racer 1 (human), racer 2's +688
        bool record;
        s32 recordTime;
        s32 want;
    };
    // The lap under test takes 500 frames. To be marked it must be strictly faster than the record
    // and the compared laps, so an equal 500 fails, and -1 stands for a lap not driven. Entering
    // lap 3 stores into slot 2, which overwrites the 100 there and is skipped. Entering lap 5
    // stores outside slots 1 to 3, so a 499 in slot 3 counts against it.
    static const Case kCases[] = {
        {"unset laps count as beaten", 6, 3, {-1, -1, -1}, {-1, -1, -1}, -1, true, kRecord, 60},
        {"slower laps of the other human", 8, 3, {-1, -1, -1}, {600, 501, 900}, -1, true, kRecord, 60},
        {"a faster lap of the other human", 7, 3, {-1, -1, -1}, {600, 400, -1}, -1, true, kRecord, 0},
        {"an equal lap of the other human", 6, 3, {-1, -1, -1}, {-1, -1, 500}, -1, true, kRecord, 0},
        {"an own faster lap", 6, 3, {450, -1, -1}, {-1, -1, -1}, -1, true, kRecord, 0},
        {"the lap just stored is not compared", 6, 3, {-1, 100, -1}, {-1, -1, -1}, -1, true, kRecord, 60},
        {"a computer's laps do not count", 6, 3, {-1, -1, -1}, {-1, -1, -1}, 100, true, kRecord, 60},
        {"past lap 4 every own lap is compared", 6, 5, {600, 700, 499}, {-1, -1, -1}, -1, true, kRecord, 0},
        {"past lap 4, all slower", 6, 5, {600, 700, 800}, {-1, -1, -1}, -1, true, kRecord, 60},
        {"not below the record", 6, 3, {-1, -1, -1}, {-1, -1, -1}, -1, true, 500, 0},
        {"mode 9 keeps no contest record", 9, 3, {-1, -1, -1}, {-1, -1, -1}, -1, true, kRecord, 0},
        {"mode 0 keeps none", 0, 3, {-1, -1, -1}, {-1, -1, -1}, -1, true, kRecord, 0},
        {"no best-time entry", 6, 3, {-1, -1, -1}, {-1, -1, -1}, -1, false, kRecord, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Options o;
            o.mode = c.mode;
            o.laps = 9;
            o.record = c.record;
            const Race race = Start(o);
            GamePtr<BestTimeEntry>(race.bestEntry)->time = c.recordTime;
            RacerState& other = Racer(race, 1, 0, -1);
            RacerState& computer = Racer(race, 2, 0, -1);
            RacerState& racer = Racer(race, 0, c.entering - 1, 1500, true);
            // Written after the racers are placed, so that placing them cannot disturb the times.
            // Table column k goes to slot k + 1, since slot 0 is the latest lap.
            for (int k = 0; k < 3; ++k) {
                racer.lapTimes[1 + k] = c.own[k];
                other.lapTimes[1 + k] = c.other[k];
            }
            computer.lapTimes[1] = c.computer;
            Forward(race, racer);
            CHILD_CHECK_EQ(check, racer.lapTimes[0], 500);
            CHILD_CHECK_EQ(check, racer.recordTicks, c.want);
            CHILD_CHECK_EQ(check, racekit::Speech().size(), 0u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Drives more laps than the lap-time slots hold and checks the bytes behind them. Slot 0 is at
// +684, so slot 7 ends at +716, where the time for lap count 9 would go if it were stored like the
// earlier ones.
TEST(RaceLaps, ANineLapRaceKeepsTheScoreThroughLapCountTen) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Options o;
        o.laps = 9;
        const Race race = Start(o);
        RacerState& racer = Racer(race, 3, 0, -1);
        racer.score = 12345;
        racer.eventFlags = 0x81;
        racer.w724 = 0x5A5A5A5A;
        u8 kept[12];
        // The 12 bytes from +716 are kept raw, so a stray write is caught whichever field it hits.
        std::memcpy(kept, GamePtr<u8>(GameWord(&racer) + 716), sizeof kept);
        s32 frame = 1000;
        for (int crossing = 1; crossing <= 11; ++crossing) {
            D_80091E74 = D_80091E7C = u32(frame);
            // The racer starts in front of the line, so the first crossing needs no trip round the
            // ring; the later ones do.
            if (crossing == 1)
                Forward(race, racer);
            else
                Lap(race, racer);
            CHILD_CHECK_EQ(check, LapCount(racer), crossing);
            // Makes each lap a different length: the one after crossing 1 takes 101 frames, the
            // one after crossing 9 takes 109. A time in the wrong slot therefore shows.
            frame += 100 + crossing;
        }
        CHILD_CHECK(check, std::memcmp(kept, GamePtr<u8>(GameWord(&racer) + 716), sizeof kept) == 0);
        CHILD_CHECK_EQ(check, racer.score, 12345);
        // Lap counts 2 to 8 keep their times; 9 and 10 only the last lap.
        for (int k = 2; k <= 8; ++k) CHILD_CHECK_EQ(check, racer.lapTimes[k - 1], 100 + (k - 1));
        CHILD_CHECK_EQ(check, racer.finished, 1);
        // Count 10 is the finish of a nine-lap race, and the lap that led to it took 109 frames.
        CHILD_CHECK_EQ(check, racer.lastLapTime, 100 + 9);
        // Lap count 11 is past the race's laps + 1: not timed.
        CHILD_CHECK_EQ(check, racer.lapTimes[0], 100 + 9);
        // The counter goes on past the finish, although the eleventh crossing is not timed.
        CHILD_CHECK_EQ(check, D_8017CA40, 11);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---------------------------------------------------------------------------
// Time trial.

struct Beep {
    s32 frame;
    s32 sound, volume;
    float pitch;
    s32 pan;
};

// Messages of the given lengths in frames from `from`; the racer stays mid-lap.
std::vector<Beep> Countdown(const Race& race, RacerState& racer, s32 from, s32 to, const std::vector<s32>& lengths) {
    std::vector<Beep> out;
    s32 f = from;
    for (size_t i = 0; f < to; ++i) {
        const s32 n = lengths[i % lengths.size()];
        // The message covers the frames after f up to f + n, so the next one starts exactly where
        // this one ended.
        D_80091E7C = u32(f);
        D_80091E74 = u32(f + n);
        Clear();
        Step(race, racer, 10.5f / kSections);
        for (const auto& p : Starts())
            out.push_back({f + n, s32(p.first), p.volume, p.pitch, p.pan});
        f += n;
    }
    return out;
}

TEST(RaceTimeTrial, BeepsQuickenTowardsTheReferenceTime) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Options o;
        o.mode = 1;
        o.humans = o.racers = 1;
        const Race race = Start(o);
        RacerState& racer = Racer(race, 0, 1, 1000, true, 10);
        std::vector<Beep> want;
        // The reference is frame 1000 + 3000 = 4000, and the beeps lie n squared frames before it:
        // 3471 for n = 23, 3516 for 22, and so on to 3996 and 3999. The gaps shrink by two frames
        // each time. Sound 9 marks the reference itself.
        for (int n = 23; n >= 1; --n) want.push_back({4000 - n * n, 21, 50000, 0.8f, 64});
        want.push_back({4000, 9, 65536, 1.0f, 64});

        check.Case("a frame a message");
        const std::vector<Beep> single = Countdown(race, racer, 3400, 4100, {1});
        CHILD_CHECK_EQ(check, single.size(), want.size());
        for (size_t i = 0; i < single.size() && i < want.size(); ++i) {
            CHILD_CHECK_EQ(check, single[i].frame, want[i].frame);
            CHILD_CHECK_EQ(check, single[i].sound, want[i].sound);
            CHILD_CHECK_EQ(check, single[i].volume, want[i].volume);
            CHILD_CHECK_EQ(check, single[i].pitch, want[i].pitch);
            CHILD_CHECK_EQ(check, single[i].pan, 64);
        }
        check.Case("messages of one to four frames");
        // Messages now skip over beep frames, and one may hold two sounds: the one from 3998 to
        // 4000 covers both 3999 and 4000. The totals must match all the same.
        const std::vector<Beep> several = Countdown(race, racer, 3400, 4100, {3, 1, 4, 2});
        CHILD_CHECK_EQ(check, several.size(), want.size());
        for (size_t i = 0; i < several.size() && i < want.size(); ++i) {
            CHILD_CHECK_EQ(check, several[i].sound, want[i].sound);
            // Heard in the message that covers its frame.
            CHILD_CHECK(check, several[i].frame >= want[i].frame && several[i].frame < want[i].frame + 4);
        }
        CHILD_CHECK_EQ(check, racer.lapStartFrame, 1000);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceTimeTrial, TheReferenceIsTheBetterOfBestLapAndRecord) {
    struct Case {
        const char* name;
        s32 best;
        bool record;
        s32 wantFrame;  // of sound 9; 0 none
    };
    // The reference is the smaller of slot 1, the best lap, and the record, with an unset one
    // passed over. A best of 2500 gives 1000 + 2500 = 3500. With neither there is no countdown at
    // all.
    static const Case kCases[] = {
        {"record alone", -1, true, 4000},
        {"a better best lap", 2500, true, 3500},
        {"a worse best lap", 3300, true, 4000},
        {"no best-time entry: the best lap", 2000, false, 3000},
        {"neither", -1, false, 0},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Options o;
            o.mode = 1;
            o.humans = o.racers = 1;
            o.record = c.record;
            const Race race = Start(o);
            RacerState& racer = Racer(race, 0, 1, 1000, true, 10);
            racer.lapTimes[1] = c.best;
            s32 at = 0;
            int beeps = 0;
            // Messages of five frames end exactly on 3000, 3500 and 4000, so the frame of sound 9
            // can be compared for equality. Starting at 2000 leaves room for the earliest beep,
            // 2471.
            for (const Beep& b : Countdown(race, racer, 2000, 4500, {5})) {
                if (b.sound == 9) at = b.frame;
                if (b.sound == 21) ++beeps;
            }
            CHILD_CHECK_EQ(check, at, c.wantFrame);
            CHILD_CHECK_EQ(check, beeps, c.wantFrame != 0 ? 23 : 0);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceTimeTrial, ALapAgainstTheBestLapAndTheRecord) {
    struct Case {
        const char* name;
        s32 best;
        bool record;
        s32 recordTime;
        s32 nitros;
        s32 wantBest, wantTicks;
        bool wantSpeech;
    };
    // The lap takes 2500 frames. The best lap is replaced when beaten, but the record mark and
    // speech 114 need both the best lap and an existing record to be beaten. A best of 2400
    // therefore blocks them even though 2500 is under 3000.
    static const Case kCases[] = {
        {"beats best and record, empty", -1, true, kRecord, 0, 2500, 60, true},
        {"beats best, not the record", 3500, true, 2400, 2, 2500, 0, false},
        {"slower than the best", 2000, true, kRecord, 0, 2000, 0, false},
        {"slower than the best, beats the record", 2400, true, kRecord, 0, 2400, 0, false},
        {"no best-time entry", -1, false, kRecord, 0, 2500, 0, false},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Options o;
            o.mode = 1;
            o.humans = o.racers = 1;
            o.record = c.record;
            const Race race = Start(o);
            RacerState& racer = Racer(race, 0, 1, 1000, true);
            GamePtr<BestTimeEntry>(race.bestEntry)->time = c.recordTime;
            racer.lapTimes[1] = c.best;
            // A racer with no nitro is given one at the crossing, and one that has some keeps what
            // it has. The 200 in the first slot shows whether that slot was rewritten: it turns to
            // -1 when the nitro is given.
            racer.nitroCount = c.nitros;
            racer.nitroSlots = c.nitros != 0 ? 3 : 0;
            racer.nitroSlot[0] = 200;
            D_80091E74 = D_80091E7C = 3500;
            Clear();
            Forward(race, racer);
            CHILD_CHECK_EQ(check, racer.lapTimes[0], 2500);
            CHILD_CHECK_EQ(check, racer.lapTimes[1], c.wantBest);
            // In the time trial slot 1 holds the best lap, and the later slots stay unset.
            CHILD_CHECK_EQ(check, racer.lapTimes[2], -1);
            CHILD_CHECK_EQ(check, racer.recordTicks, c.wantTicks);
            const auto speech = racekit::Speech();
            CHILD_CHECK_EQ(check, speech.size(), c.wantSpeech ? 1u : 0u);
            if (!speech.empty()) CHILD_CHECK_EQ(check, s32(speech[0].args[0]), 114);
            CHILD_CHECK_EQ(check, racer.nitroCount, c.nitros != 0 ? c.nitros : 1);
            CHILD_CHECK_EQ(check, racer.nitroSlots, c.nitros != 0 ? 3 : 1);
            CHILD_CHECK_EQ(check, racer.nitroSlot[0], c.nitros != 0 ? 200 : -1);
            CHILD_CHECK_EQ(check, D_80170874, 0);
            CHILD_CHECK_EQ(check, racer.lapStartFrame, 3500);
            CHILD_CHECK_EQ(check, racer.finished, 0);
            const auto starts = Starts();
            CHILD_CHECK_EQ(check, starts.size(), 1u);
            if (!starts.empty()) CHILD_CHECK(check, IsLapSound(starts[0]));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceTimeTrial, ForwardAgainAfterABackwardCrossingRestartsTheLap) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Options o;
        o.mode = 1;
        o.humans = o.racers = 1;
        const Race race = Start(o);
        RacerState& racer = Racer(race, 0, 1, 1000, true);
        // A full lap first, from 1000 to 2000, so there is a time of 1000 to compare with after
        // the restart.
        Forward(race, racer);
        D_80091E74 = D_80091E7C = 2600;
        Backward(race, racer);
        // Emptied by hand, with 55 as a marker in D_80170874, so that the refill and the reset can
        // be put down to the coming crossing.
        racer.nitroCount = racer.nitroSlots = 0;
        D_80170874 = 55;
        D_80091E74 = D_80091E7C = 2700;
        Clear();
        Forward(race, racer);
        CHILD_CHECK_EQ(check, racer.backCrossings, 0);
        // The lap starts anew at 2700, with the lap sound and a nitro, yet no time is stored: slot
        // 0 still holds the 1000 of the lap before.
        CHILD_CHECK_EQ(check, racer.lapStartFrame, 2700);
        CHILD_CHECK_EQ(check, D_80170874, 0);
        CHILD_CHECK_EQ(check, racer.nitroCount, 1);
        CHILD_CHECK_EQ(check, racer.lapShowTicks, 120);  // from the lap before
        CHILD_CHECK_EQ(check, racer.lapTimes[0], 1000);
        const auto starts = Starts();
        CHILD_CHECK_EQ(check, starts.size(), 1u);
        if (!starts.empty()) CHILD_CHECK(check, IsLapSound(starts[0]));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceTimeTrial, TrackElevensFirstCrossingHandsTheHeadLamp) {
    struct Case {
        const char* name;
        s32 mode, track;
        s32 lapStart;
        bool wantLamp;
    };
    // Three conditions have to meet: mode 1, track 11 and a start frame of -1. The other rows each
    // break one of them.
    static const Case kCases[] = {
        {"time trial on track 11", 1, 11, -1, true},
        {"a later crossing", 1, 11, 1000, false},
        {"another track", 1, 10, -1, false},
        {"another mode", 0, 11, -1, false},
    };
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            Options o;
            o.mode = c.mode;
            o.track = c.track;
            o.humans = o.racers = 1;
            const Race race = Start(o);
            RacerState& racer = Racer(race, 0, 0, c.lapStart, true);
            Clear();
            Forward(race, racer);
            const auto given = zp2test::WatchedCalls("func_801114B0");
            CHILD_CHECK_EQ(check, given.size(), c.wantLamp ? 1u : 0u);
            if (!given.empty()) {
                CHILD_CHECK_EQ(check, given[0].args[0], GameWord(&racer));
                // The Head Lamp is handed over as code 26.
                CHILD_CHECK_EQ(check, s32(given[0].args[1]), 26);
            }
            // The crossing starts the timing in the four cases alike, whether or not the lamp is
            // given.
            CHILD_CHECK_EQ(check, racer.lapStartFrame, 2000);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
