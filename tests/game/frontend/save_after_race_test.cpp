// Saving after a race: the state machine over its states and the pak's
// answers, which parts of the live record reach the saved copy, the status
// texts, the rumble-pak reminder and the end of a record's name entry. The
// pak requests, pages and screens are recorded fakes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/pak/pak.h"
#include "tests/support/call_watch.h"
#include "zp2_data.h"

// Drives the save state machine one call at a time and checks the state it leaves, its return
// value and the pak requests it made. Requests end up in recorded fakes that finish nothing, so a
// test that needs a request to complete calls func_800CC3E8 itself, as the pak layer would. State,
// flags and both records are globals shared by the tests; the fixture's SetUp puts them back, and
// several table loops call it again for each row. A row's own values therefore have to be written
// after SetUp and before the call under test.
ZP2_FAKE(s32, func_80070ED4, (), ())
ZP2_FAKE(s32, func_8006216C, (u32 screen), (screen))
ZP2_FAKE(void, func_80070C88, (u32 ignored, u32 callback), (ignored, callback))
ZP2_FAKE(void, func_80070DC4, (u32 ignored, u32 callback, s32 port, s32 size, u32 writer),
         (ignored, callback, port, size, writer))
ZP2_FAKE(void, func_80070E40, (u32 ignored, u32 callback, s32 port, s32 message, s32 c1, s32 c2, s32 c3),
         (ignored, callback, port, message, c1, c2, c3))
ZP2_FAKE(void, func_800C9138, (u32 page, s32 back), (page, back))
ZP2_FAKE(s32, func_800DD984, (), ())
ZP2_FAKE(u32, func_800639B0, (u32 handle), (handle))

namespace {

using zp2test::SetAnswers;
using zp2test::WatchedCalls;

// The port lookup's answer when no pak is found. It is negative because 0 is a valid port.
constexpr s32 kNoPort = -1;
// The block the faked func_800639B0 hands back for a ghost; its whole length is compared with
// D_8018DBC8 after a save.
u8 sGhost[5800];

// Pointers reach the game code as 32-bit words, so expected pages and callbacks are converted the
// same way before they are compared with recorded arguments.
u32 Word(const void* p) { return GameWord(p); }
u32 Callback() { return Word(reinterpret_cast<const void*>(&func_800CC3E8)); }
u32 Writer() { return Word(reinterpret_cast<const void*>(&func_800DD9A0)); }

class SaveAfterRace : public ::testing::Test {
protected:
    // Baseline: both records zeroed, state 0, no save flag, nothing to ask, a pak on port 1 and no
    // pak screen open. Clearing the recorded calls lets each table row count its requests from
    // zero.
    void SetUp() override {
        zp2test::ClearWatchedCalls();
        std::memset(&D_80182EA8, 0, sizeof D_80182EA8);
        std::memset(&D_80184640, 0, sizeof D_80184640);
        std::memset(D_8018DBC8, 0, sizeof D_8018DBC8);
        D_800E6984 = 0;
        D_800E64FC = D_800E6500 = D_800E6504 = D_800E650C = 0;
        D_800E64C0 = 0;
        D_800E64BC = 0;
        for (s32& r : D_800E6520) r = 0;
        for (s32& s : D_80188AEC) s = kPakNone;
        // With 0 here a save leaves the stored ghost alone even if the ghost flag is set, so ghost
        // tests must set it to something else.
        D_800B3A20 = 0;
        // Any page but the text entry page D_800E1EF0 lets state 0 move on.
        D_800E1F30.currentPage = Word(&D_800E3F10);
        Port(1);
        SetAnswers("func_8006216C", {0});
        SetAnswers("func_800DD984", {9190});
        SetAnswers("func_800639B0", {Word(sGhost)});
    }
    // Answers are stored as u64; going through s64 extends the sign, so -1 becomes all ones and
    // still reads as -1 when cut back to s32.
    void Port(s32 port) { SetAnswers("func_80070ED4", {u64(s64(port))}); }
    static size_t Calls(const char* name) { return WatchedCalls(name).size(); }
    // Sum of the status, write and message requests, for tests that expect the pak to be left
    // alone.
    static size_t Requests() {
        return Calls("func_80070C88") + Calls("func_80070DC4") + Calls("func_80070E40");
    }

    // A live record whose every byte differs from the copy's zeros.
    static void FillLive() {
        u8* live = reinterpret_cast<u8*>(&D_80182EA8);
        // Values run from 1 to 251 and then start again: byte 250 holds 251 and byte 251 holds 1.
        // None is 0, so a copied field can't be mistaken for an untouched one.
        for (size_t i = 0; i < sizeof D_80182EA8; ++i) live[i] = u8(1 + i % 251);
    }
};

// Each row is a single update from a given state. States 1, 3, 5, 7 and 9 hold until something
// outside the update moves them; an open pak screen holds states 0 and 2, which would otherwise
// advance.
TEST_F(SaveAfterRace, OneStepForEachStateAndAnswer) {
    struct Case {
        const char* what;
        s32 state;
        s32 port;
        bool naming;  // the text entry page is current
        bool pakScreen;
        s32 next;
        s32 finished;
        size_t status, writes;
    } cases[] = {
        {"naming goes on", 0, 1, true, false, 0, 0, 0, 0},
        {"named, a pak", 0, 1, false, false, 2, 0, 0, 0},
        {"named, no pak", 0, kNoPort, false, false, 1, 0, 0, 0},
        {"no pak waits", 1, kNoPort, false, false, 1, 0, 0, 0},
        {"a pak: saved at once", 2, 1, false, false, 7, 0, 0, 1},
        {"no pak port: asked", 2, kNoPort, false, false, 3, 0, 1, 0},
        {"asking waits", 3, kNoPort, false, false, 3, 0, 0, 0},
        {"status known, a pak", 4, 2, false, false, 7, 0, 0, 1},
        {"status known, none", 4, kNoPort, false, false, 8, 0, 0, 0},
        {"question waits", 5, 1, false, false, 5, 0, 0, 0},
        {"answered", 6, 1, false, false, 7, 0, 0, 1},
        {"writing waits", 7, 1, false, false, 7, 0, 0, 0},
        {"written", 8, 1, false, false, 10, 1, 0, 0},
        {"reminder waits", 9, 1, false, false, 9, 0, 0, 0},
        {"finished", 10, 1, false, false, 10, 1, 0, 0},
        {"past finished", 12, 1, false, false, 12, 1, 0, 0},
        {"pak screen open", 2, 1, false, true, 2, 0, 0, 0},
        {"pak screen open while named", 0, 1, false, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the row's port, page and state, which it would otherwise overwrite.
        SetUp();
        Port(c.port);
        SetAnswers("func_8006216C", {c.pakScreen ? 1u : 0u});
        if (c.naming) D_800E1F30.currentPage = Word(&D_800E1EF0);
        D_800E6984 = c.state;
        EXPECT_EQ(func_800CC98C(0), c.finished);
        EXPECT_EQ(D_800E6984, c.next);
        EXPECT_EQ(Calls("func_80070C88"), c.status);
        EXPECT_EQ(Calls("func_80070DC4"), c.writes);
        // No row expects a reminder, since SetUp leaves D_800E64C0 and D_800E64BC at 0.
        EXPECT_EQ(Calls("func_80070E40"), 0u);
    }
}

TEST_F(SaveAfterRace, TheWriteRequestCarriesTheStreamAndTheCompletion) {
    Port(2);
    D_800E6984 = 2;
    func_800CC98C(0);
    const auto write = WatchedCalls("func_80070DC4");
    ASSERT_EQ(write.size(), 1u);
    EXPECT_EQ(write[0].args[1], Callback());
    EXPECT_EQ(write[0].args[2], 2u);
    EXPECT_EQ(write[0].args[3], 9190u);
    EXPECT_EQ(write[0].args[4], Writer());
    // The fake only records the write, so the completion is called by hand: it moves 7 to 8, and
    // the next update finishes.
    func_800CC3E8(0, 0);  // the pak layer's completion
    EXPECT_EQ(D_800E6984, 8);
    EXPECT_EQ(func_800CC98C(0), 1);
}

TEST_F(SaveAfterRace, WithoutAPakOneStatusRequestThenFinished) {
    Port(kNoPort);
    D_800E6984 = 2;
    // Three updates are enough: 2 to 3 with the status request, whose completion gives 4; then 4
    // to 8; then 8 to 10, which returns 1. The limit of 6 keeps a stuck machine from looping for
    // ever.
    for (int update = 0; update < 6; ++update) {
        if (func_800CC98C(0) != 0) break;
        if (D_800E6984 == 3) func_800CC3E8(0, 0);  // the status request ends
    }
    EXPECT_EQ(D_800E6984, 10);
    EXPECT_EQ(Calls("func_80070C88"), 1u);
    EXPECT_EQ(WatchedCalls("func_80070C88")[0].args[1], Callback());
    EXPECT_EQ(Calls("func_80070DC4"), 0u);
}

// A port counts as lost when its before entry is set and its pak is now anything but kPakRumble.
// In the first row port 0 held none, ports 1 and 2 both lost theirs, and only port 1 is reminded.
// In the second, port 3 counts although a working pak has taken the place of the rumble pak. The
// reminder also needs D_800E64C0 set and D_800E64BC at 2.
TEST_F(SaveAfterRace, TheRumbleReminderGoesToTheFirstPortThatLostItsRumblePak) {
    struct Case {
        const char* what;
        s32 goesOn, pending;
        s32 before[4];
        s32 now[4];
        s32 next;
        s64 port;  // of the reminder; -1 none
    } cases[] = {
        {"second and third lost", 1, 2, {0, 1, 1, 1}, {kPakNone, kPakNone, kPakNone, kPakRumble}, 9, 1},
        {"only the last lost", 1, 2, {1, 0, 1, 1}, {kPakRumble, kPakNone, kPakRumble, kPakWorking}, 9, 3},
        {"all kept", 1, 2, {1, 1, 0, 0}, {kPakRumble, kPakRumble, kPakNone, kPakNone}, 10, -1},
        {"none held one", 1, 2, {0, 0, 0, 0}, {kPakNone, kPakNone, kPakNone, kPakNone}, 10, -1},
        {"leaving the results", 1, 1, {1, 1, 1, 1}, {kPakNone, kPakNone, kPakNone, kPakNone}, 10, -1},
        {"the contest is over", 0, 2, {1, 1, 1, 1}, {kPakNone, kPakNone, kPakNone, kPakNone}, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        D_800E64C0 = c.goesOn;
        D_800E64BC = c.pending;
        for (int p = 0; p < 4; ++p) {
            D_800E6520[p] = c.before[p];
            D_80188AEC[p] = c.now[p];
        }
        D_800E6984 = 8;
        // State 9 waits for the message to close and returns 0; without a reminder the same update
        // already reaches 10 and returns 1.
        EXPECT_EQ(func_800CC98C(0), c.next >= 10 ? 1 : 0);
        EXPECT_EQ(D_800E6984, c.next);
        const auto reminders = WatchedCalls("func_80070E40");
        ASSERT_EQ(reminders.size(), c.port < 0 ? 0u : 1u);
        if (c.port < 0) continue;
        EXPECT_EQ(reminders[0].args[1], Callback());
        EXPECT_EQ(s64(reminders[0].args[2]), c.port);
        EXPECT_EQ(reminders[0].args[3], 70u);
        EXPECT_EQ(reminders[0].args[4], 185u);
        func_800CC3E8(0, 0);  // the message closed
        EXPECT_EQ(D_800E6984, 10);
        EXPECT_EQ(func_800CC98C(0), 1);
    }
}

// When several flags are set, contest wins over tournament and tournament over ghost; the first
// row sets all three and expects only the contest. The save routine is called directly, without
// the state machine.
TEST_F(SaveAfterRace, OnlyOneOfContestTournamentAndGhostIsSavedAndTheRestAlways) {
    struct Case {
        s32 contest, tournament, ghost;
        char saved;  // 'c', 't', 'g' or '-'
    } cases[] = {{1, 1, 1, 'c'}, {1, 0, 0, 'c'}, {0, 1, 1, 't'}, {0, 0, 1, 'g'}, {0, 0, 0, '-'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "saved " << c.saved);
        SetUp();
        FillLive();
        for (size_t i = 0; i < sizeof sGhost; ++i) sGhost[i] = u8(7 + i % 241);
        D_800B3A20 = 5;
        // Saving also changes the live record, so expectations are taken from this earlier copy
        // and not from the live one.
        const SavedRecord before = D_80182EA8;
        D_800E64FC = c.contest;
        D_800E6500 = c.tournament;
        D_800E6504 = c.ghost;
        func_800CC3FC(0);
        const SavedRecord &live = D_80182EA8, &copy = D_80184640;
        EXPECT_EQ(D_800E6984, 7);
        ASSERT_EQ(Calls("func_80070DC4"), 1u);

        // Always.
        EXPECT_EQ(std::memcmp(copy.bestTimes, before.bestTimes, sizeof copy.bestTimes), 0);
        EXPECT_EQ(std::memcmp(copy.humans, before.humans, sizeof copy.humans), 0);
        // Compares 36 bytes from effectsVolume on, so it depends on the record's field order.
        EXPECT_EQ(std::memcmp(&copy.effectsVolume, &before.effectsVolume, 2848 - 2812), 0);  // volumes..+2844
        // The live value is not 0 here, so a 0 shows that this field is left out of the copy.
        EXPECT_EQ(copy.savedHighRes, 0);
        EXPECT_EQ(std::memcmp(copy.leagueWords, before.leagueWords, 2924 - 2852), 0);
        EXPECT_EQ(copy.raceClass, before.raceClass);
        EXPECT_EQ(copy.optionWord, before.optionWord);
        EXPECT_EQ(copy.setup.mode, before.setup.mode);
        EXPECT_EQ(copy.setup.track, before.setup.track);
        EXPECT_EQ(copy.setup.layout, before.setup.layout);
        // The setup is copied field by field: mode, track and layout go over, racers does not.
        EXPECT_EQ(copy.setup.racers, 0);

        const bool contest = c.saved == 'c', tournament = c.saved == 't', ghost = c.saved == 'g';
        // The contest's mode comes from the current setup, not from the live record's own
        // contestMode.
        EXPECT_EQ(copy.contestMode, contest ? before.setup.mode : 0);
        EXPECT_EQ(copy.contestHumans, contest ? before.contestHumans : 0);
        EXPECT_EQ(copy.contestIndex, contest ? before.contestIndex : 0);
        EXPECT_EQ(copy.contestRunning, contest ? 1 : 0);
        EXPECT_EQ(live.contestRunning, contest ? 1 : before.contestRunning);
        // A contest save takes these five current settings into the live record and the copy
        // alike. They are read back as five consecutive s32 from contestSplit on, so the order
        // here must match the record's layout.
        const s32 snapshot[5] = {before.twoPlayerSplit, before.raceOption, before.laps, before.raceClass,
                                 before.optionWord};
        const s32* liveSnap = &live.contestSplit;
        const s32* copySnap = &copy.contestSplit;
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(liveSnap[k], contest ? snapshot[k] : (&before.contestSplit)[k]) << k;
            EXPECT_EQ(copySnap[k], contest ? snapshot[k] : 0) << k;
        }
        EXPECT_EQ(std::memcmp(live.humans2, contest ? before.humans : before.humans2, sizeof live.humans2), 0);
        // Comparing the match with the flag tests both directions: equal for a contest, and
        // different for the other rows, where the copy still holds zeros.
        EXPECT_EQ(std::memcmp(copy.humans2, before.humans, sizeof copy.humans2) == 0, contest);
        EXPECT_EQ(std::memcmp(copy.computers, before.computers, sizeof copy.computers) == 0, contest);
        EXPECT_EQ(std::memcmp(copy.setup.startOrder, before.setup.startOrder, sizeof copy.setup.startOrder) == 0,
                  contest);

        EXPECT_EQ(copy.tournamentEntrants, tournament ? before.tournamentEntrants : 0);
        EXPECT_EQ(copy.tournamentRace, tournament ? before.tournamentRace : 0);
        EXPECT_EQ(copy.tournamentVariant, tournament ? before.tournamentVariant : 0);
        EXPECT_EQ(copy.tournamentLaps, tournament ? before.laps : 0);
        // The laps and the running mark are written to the live record as well; unless a
        // tournament is saved, the live values must stay as they were.
        EXPECT_EQ(live.tournamentLaps, tournament ? before.laps : before.tournamentLaps);
        EXPECT_EQ(copy.tournamentRunning, tournament ? 1 : 0);
        EXPECT_EQ(live.tournamentRunning, tournament ? 1 : before.tournamentRunning);
        EXPECT_EQ(copy.optionSnapshot, tournament ? before.optionWord : 0);
        EXPECT_EQ(std::memcmp(copy.saved, before.saved, sizeof copy.saved) == 0, tournament);

        // The ghost goes to its own buffer, outside the saved record, and its block is looked up
        // only when the ghost is what gets saved, even if its flag is set in other rows.
        EXPECT_EQ(std::memcmp(D_8018DBC8, sGhost, sizeof sGhost) == 0, ghost);
        EXPECT_EQ(WatchedCalls("func_800639B0").size(), ghost ? 1u : 0u);
        EXPECT_EQ(copy.opponent.w0, 0u);  // the duel opponent is never saved
    }
}

// With D_800E650C at 0, state 2 and a pak would go straight to the write and state 7. Set to 1, it
// stops at 5 with the question page open, and neither record has been touched.
TEST_F(SaveAfterRace, AQuestionStillToAskOpensItsPageAndWritesNothing) {
    FillLive();
    const SavedRecord before = D_80182EA8;
    D_800E650C = 1;
    D_800E64FC = 1;
    D_800E6984 = 2;
    EXPECT_EQ(func_800CC98C(0), 0);
    EXPECT_EQ(D_800E6984, 5);
    const auto pages = WatchedCalls("func_800C9138");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].args[0], Word(&D_800E3F5C));
    EXPECT_EQ(Requests(), 0u);
    const SavedRecord empty{};
    EXPECT_EQ(std::memcmp(&D_80184640, &empty, sizeof empty), 0);
    EXPECT_EQ(std::memcmp(&D_80182EA8, &before, sizeof before), 0);
}

// "No" on the question page clears the three save flags and the ask flag,
// and moves the state on: the records and unlocks are written, the kept
// contest stays as it was.
TEST_F(SaveAfterRace, ANoStillWritesTheRecordsButKeepsTheStoredContest) {
    FillLive();
    // Marks in the stored copy that differ from both zero and the live pattern, so an overwrite or
    // a clearing of the contest would show.
    D_80184640.contestIndex = 4;
    D_80184640.contestRunning = 1;
    const SavedRecord before = D_80182EA8;
    // Starts where the answer leaves off: state 6, with the three save flags and the ask flag
    // already 0 from SetUp.
    D_800E6984 = 6;
    func_800CC98C(0);
    EXPECT_EQ(D_800E6984, 7);
    EXPECT_EQ(Calls("func_80070DC4"), 1u);
    EXPECT_EQ(std::memcmp(D_80184640.bestTimes, before.bestTimes, sizeof before.bestTimes), 0);
    EXPECT_EQ(std::memcmp(D_80184640.secondRiders, before.secondRiders, sizeof before.secondRiders), 0);
    EXPECT_EQ(D_80184640.contestIndex, 4);
    EXPECT_EQ(D_80184640.contestRunning, 1);
}

// A ghost offered while its block has gone since leaves the stored ghost.
TEST_F(SaveAfterRace, AGhostWhoseBlockIsGoneLeavesTheStoredOne) {
    // A fill that neither a cleared buffer nor a copy of sGhost would match throughout.
    for (u16& h : D_8018DBC8) h = 0x5A5A;
    D_800E6504 = 1;
    // Two ways for the block to be missing: first the handle itself is 0, then below the handle is
    // 9 but its lookup answers 0. The write request still goes out in the first case.
    D_800B3A20 = 0;
    func_800CC3FC(0);
    for (u16 h : D_8018DBC8) ASSERT_EQ(h, 0x5A5A);
    EXPECT_EQ(Calls("func_80070DC4"), 1u);
    D_800B3A20 = 9;
    SetAnswers("func_800639B0", {0});
    func_800CC3FC(0);
    for (u16 h : D_8018DBC8) ASSERT_EQ(h, 0x5A5A);
}

// States 3 and 4 give 139 whatever the flags say. States 7 and 8 give 140 for a contest or
// tournament, 141 for a ghost and 142 when only the records are written. The other states give the
// empty text.
TEST_F(SaveAfterRace, TheStatusTextFollowsTheStateAndWhatIsSaved) {
    // The function returns either a text number or the address of a string as a word, so the empty
    // text is recognised by its address.
    const s32 empty = s32(Word(D_800E3E7C));
    struct Case {
        s32 state, contest, tournament, ghost, text;
    } cases[] = {
        {3, 0, 0, 0, 139}, {4, 1, 0, 1, 139}, {7, 1, 0, 0, 140}, {8, 0, 1, 0, 140}, {7, 0, 0, 1, 141},
        {8, 0, 0, 0, 142}, {0, 1, 0, 0, empty}, {1, 0, 0, 0, empty}, {2, 0, 0, 0, empty}, {5, 0, 0, 0, empty},
        {6, 0, 0, 0, empty}, {9, 0, 0, 0, empty}, {10, 1, 1, 1, empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        D_800E6984 = c.state;
        D_800E64FC = c.contest;
        D_800E6500 = c.tournament;
        D_800E6504 = c.ghost;
        EXPECT_EQ(func_800CCB0C(), c.text);
    }
    EXPECT_EQ(D_800E3E7C[0], 0);
}

// The question needs both a pak and something to ask; if either is missing, the results page opens
// and the state stays 0. No pak request is made on either path, so saving is left to later
// updates.
TEST_F(SaveAfterRace, TheEndOfARecordsNameEntryOpensTheQuestionOrTheResults) {
    struct Case {
        s32 port, ask;
        bool question;
    } cases[] = {{1, 1, true}, {1, 0, false}, {kNoPort, 1, false}, {kNoPort, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " ask " << c.ask);
        SetUp();
        Port(c.port);
        D_800E650C = c.ask;
        D_800E6984 = 0;
        func_800CCB8C();
        const auto pages = WatchedCalls("func_800C9138");
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].args[0], Word(c.question ? &D_800E3F5C : &D_800E3F10));
        EXPECT_EQ(D_800E6984, c.question ? 5 : 0);
        EXPECT_EQ(Requests(), 0u);
    }
}

}  // namespace
