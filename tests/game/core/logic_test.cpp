// The game-logic thread, started with a reply queue of the test's own and
// driven code by code; the racing, weapon, world, sound and drawing services
// are recording fakes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/ultra/ultra64.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_child.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

using zp2test::ChildChecks;
using zp2test::WatchedCall;
using zp2test::WatchedCalls;

// Runs the game-logic thread against fakes that record their calls, and checks its replies, the
// game's global words and the recorded arguments. Logic owns the reply queue and sends numbered
// codes; Race rewrites the racer records and race globals to a known state before a scenario. Most
// control passes through Logic::Send, which returns once the code has been handled, while the
// pause menu, wreck and race-over rules are also called directly. State lives in globals for the
// life of a child, so a scenario must reset what an earlier one changed.
constexpr uint16_t kA = 0x8000, kStart = 0x1000, kL = 0x0020, kR = 0x0010;

template <typename T>
T& F(int n, uint32_t offset) {
    // Racer records are 1640 bytes apart and are reached by byte offset: word 1416 of racer 2 lies
    // 2 * 1640 + 1416 = 4696 bytes in. Neither the type nor the offset is checked, so T must have
    // the width of the field.
    return *GamePtr<T>(GameWord(&D_80170880[0]) + 1640u * uint32_t(n) + offset);
}
uint32_t RacerWord(int n) { return GameWord(&D_80170880[0]) + 1640u * uint32_t(n); }

// A logic thread with the test's reply queue, in a child; the test's game
// thread runs below the logic thread, so a send runs the code at once.
class Logic {
public:
    // Lays out the test area without overlap: the queue at 0, its 32 message words from 0x100 to
    // 0x180, and 100 code cells from 0x200. A message is the address of a cell and not the code
    // itself, so the queue and cells must be ready before func_800555D8 starts the thread.
    Logic() {
        func_8007BCD8(reply_, zp2test::TestWord(0x100), 32);
        int32_t* cells = GamePtr<int32_t>(zp2test::TestWord(0x200));
        for (int c = 0; c < 100; ++c) cells[c] = c;
        // The reply cells, as the main thread's set-up numbers them.
        D_80173C40 = 9;
        D_8017C898 = 10;
        D_801747C8 = 11;
        D_80174BF0 = 17;
        func_800555D8(reply_);
    }
    // Sends a code and answers the replies it got.
    std::vector<int> Send(int code) {
        // Cell c holds c, so the code must be 0 to 99. The work is finished when this returns, and
        // the non-blocking receives below can collect the replies in order until the queue is
        // empty.
        func_8007CE48(GameWord(&D_80174BD0), zp2test::TestWord(0x200 + 4 * code), 0);
        std::vector<int> replies;
        uint32_t message = 0;
        while (func_8007CD08(reply_, GameWord(&message), 0) == 0) replies.push_back(*GamePtr<int32_t>(message));
        return replies;
    }
    // Going through Send drains the replies at each step, so long runs do not fill the queue.
    void Steps(int count, int code = 20) {
        for (int i = 0; i < count; ++i) Send(code);
    }

private:
    uint32_t reply_ = zp2test::TestWord(0);
};

// A race of h humans among n racers at race clock 100, unpaused, in mode 0
// without the start sequence.
void Race(int h, int n) {
    // Clearing the whole array also removes links, finish flags and wreck states left by an
    // earlier case in the same child. Fields not set below therefore start at 0.
    std::memset(static_cast<void*>(D_80170880), 0, sizeof D_80170880);
    D_80173C28 = h;
    D_80091968 = n;
    for (int i = 0; i < n; ++i) {
        // The tests use four values of this word: 0 for a human, 1 for a computer, 4 for a wrecked
        // racer and 5 for one that is out of play.
        F<int32_t>(i, 1416) = i < h ? 0 : 1;
        F<float>(i, 780) = 100.0f;
        F<int32_t>(i, 1376) = i;
    }
    D_80182EA8.setup.mode = 0;
    D_8017C958 = 1;
    // Well above 16, the first clock value at which Start can pause, so tests of other rules are
    // not affected by that limit.
    D_80091E74 = 100;
    D_8017CDF0 = 0;
    D_8017C940 = 0;
}

void RunChild(const std::function<int()>& body) { zp2test::RunOnGameCore(body); }

size_t Count(const std::string& name) { return WatchedCalls(name).size(); }

std::vector<std::vector<uint64_t>> Sounds() {
    std::vector<std::vector<uint64_t>> out;
    for (const WatchedCall& c : WatchedCalls("func_8005CCE0")) out.push_back(c.args);
    return out;
}
// Builds the expected arguments in the watcher's 64-bit form. The parameter types must match those
// of the fake, since an int and a float of equal value are stored differently.
std::vector<uint64_t> SoundCall(int sound, int volume, int pan, int mix, float pitch) {
    return zp2test::CallArgs(sound, volume, pan, mix, pitch);
}

TEST(LogicThread, AnswersEachCodeByTheProtocol) {
    RunChild([] {
        Logic logic;
        Race(1, 2);
        ChildChecks check;
        check.Case("19");
        CHILD_CHECK(check, logic.Send(19) == std::vector<int>{11});
        CHILD_CHECK_EQ(check, Count("func_80052F5C"), 1);
        CHILD_CHECK_EQ(check, D_8017C938, 1);
        check.Case("20 after 19 is a render step");
        // Code 19 raised D_8017C938, which turns the next 20 into a render step and is then
        // cleared. The second 20 shows this: func_800EFF00 stays at one call.
        CHILD_CHECK(check, logic.Send(20) == std::vector<int>{10});
        CHILD_CHECK_EQ(check, Count("func_800EFF00"), 1);
        CHILD_CHECK_EQ(check, D_8017C938, 0);
        check.Case("20 alone");
        CHILD_CHECK(check, logic.Send(20) == std::vector<int>{10});
        CHILD_CHECK_EQ(check, Count("func_800EFF00"), 1);
        check.Case("22");
        CHILD_CHECK(check, logic.Send(22) == std::vector<int>{10});
        CHILD_CHECK_EQ(check, Count("func_800EFF00"), 2);
        check.Case("23");
        CHILD_CHECK(check, logic.Send(23) == std::vector<int>{9});
        CHILD_CHECK_EQ(check, Count("func_8006D1EC"), 1);
        check.Case("21 and unknown codes");
        CHILD_CHECK(check, logic.Send(21).empty());
        CHILD_CHECK(check, logic.Send(99).empty());
        // Three codes advanced the clock from 100: the two 20s and the 22. Codes 19, 21, 23 and
        // the unknown 99 leave it alone.
        CHILD_CHECK_EQ(check, D_80091E74, 103u);
        return check.Failures();
    });
}

TEST(LogicThread, AFullReplyQueueNeverHoldsTheThread) {
    RunChild([] {
        Logic logic;
        Race(1, 1);
        // Nobody reads the replies: the queue fills and later replies are dropped.
        for (int i = 0; i < 40; ++i) func_8007CE48(GameWord(&D_80174BD0), zp2test::TestWord(0x200 + 4 * 23), 0);
        // The first 32 replies to code 23 already fill the queue, so none of these 40 finds room.
        // Their work must still be done, which the clock shows by going from 100 to 140.
        for (int i = 0; i < 40; ++i) func_8007CE48(GameWord(&D_80174BD0), zp2test::TestWord(0x200 + 4 * 22), 0);
        CHILD_EXPECT_EQ(Count("func_8006D1EC"), 40);
        CHILD_EXPECT_EQ(D_80091E74, 140u);
        // Send reads the queue only after its own code has run, so the reply to this 23 is dropped
        // too and just the 32 old ones come out.
        const std::vector<int> replies = logic.Send(23);
        CHILD_EXPECT_EQ(replies.size(), 32);
        CHILD_EXPECT_EQ(Count("func_8006D1EC"), 41);  // the thread still runs
        return 0;
    });
}

TEST(LogicThread, RendersWhilePausedRepeatTheRandomState) {
    RunChild([] {
        Logic logic;
        Race(1, 1);
        ChildChecks check;
        D_80091F7C = 0x1111;
        D_80091F7E = 0x2222;
        // An unpaused render copies the two random words to D_80091F80 and D_80091F82. Those
        // copies are what the paused renders below go back to.
        logic.Send(23);
        check.Case("unpaused render keeps the state");
        CHILD_CHECK_EQ(check, D_80091F80, 0x1111);
        CHILD_CHECK_EQ(check, D_80091F82, 0x2222);
        D_8017C940 = 1;
        for (int i = 0; i < 3; ++i) {
            // Disturbs the state before each paused render. Since the saved pair must return three
            // times in a row, restoring it may not use it up.
            D_80091F7C = 0x7777;  // what a render would have drawn
            D_80091F7E = 0x8888;
            logic.Send(23);
            check.Case("paused render " + std::to_string(i));
            CHILD_CHECK_EQ(check, D_80091F7C, 0x1111);
            CHILD_CHECK_EQ(check, D_80091F7E, 0x2222);
        }
        return check.Failures();
    });
}

TEST(LogicThread, StartPausesFromClockSixteenAndThePauseFadesTheSound) {
    RunChild([] {
        Logic logic;
        ChildChecks check;
        Race(2, 2);
        D_80182EA8.musicVolume = 0xC000;
        D_80182EA8.effectsVolume = 0x10000;
        D_80182EA8.speechVolume = 0x8000;
        check.Case("clock 15");
        // A step advances the clock before Start is judged: 14 becomes 15, one short of the limit,
        // so this press is ignored.
        D_80091E74 = 14;
        D_8017CA08[1].button = kStart;
        logic.Send(20);
        CHILD_CHECK_EQ(check, D_8017C940, 0);
        check.Case("held Start is not new");
        // The clock now reaches 16, but Start was already down in the step before. A pause needs
        // the button to go from up to down.
        D_80091E74 = 15;
        logic.Send(20);
        CHILD_CHECK_EQ(check, D_8017C940, 0);
        check.Case("clock 16, racer over");
        D_8017CA08[1].button = 0;
        // This step with the button up makes the next Start a new press, leaving the finished
        // racer as the one reason to refuse it.
        logic.Send(20);
        F<int32_t>(1, 1104) = 1;
        D_8017CA08[1].button = kStart;
        logic.Send(20);
        CHILD_CHECK_EQ(check, D_8017C940, 0);
        check.Case("clock 16");
        F<int32_t>(1, 1104) = 0;
        D_8017CA08[1].button = 0;
        logic.Send(20);
        // Puts the clock back so that the next step lands exactly on 16, the lowest value that
        // allows a pause.
        D_80091E74 = 15;
        // Nonzero leftovers, so that the zeros checked after the pause can come only from the
        // pause itself. D_80178750 is set as well but is not among the words checked.
        D_80178750 = D_80174C38 = D_8017C954 = D_80174BEC = D_80174C20 = D_8017C1A8 = 9;
        D_8017CA08[1].button = kStart;
        zp2test::ClearWatchedCalls();
        logic.Send(20);
        CHILD_CHECK_EQ(check, D_80091E74, 16u);
        CHILD_CHECK_EQ(check, D_8017C940, 1);
        CHILD_CHECK_EQ(check, D_80174C24, 1);
        CHILD_CHECK_EQ(check, D_80093F04, 1);
        CHILD_CHECK_EQ(check, D_8017C938, 1);
        for (int32_t w : {D_80174C38, D_8017C954, D_80174BEC, D_80174C20, D_8017C1A8}) CHILD_CHECK_EQ(check, w, 0);
        CHILD_CHECK(check, (Sounds() == std::vector<std::vector<uint64_t>>{SoundCall(25, 0x10000, 64, 32, 1.0f),
                                                                            SoundCall(16, 50000, 64, 0, 1.5f)}));

        check.Case("paused steps");
        D_8017C954 = 255;
        D_80178750 = 230;
        logic.Steps(3);
        CHILD_CHECK_EQ(check, D_80091E74, 16u);
        // The music volume was set to 0xC000, which is 49152. Three paused steps bring it to 0.7
        // of that, 34406.4, cut to 34406.
        CHILD_CHECK_EQ(check, WatchedCalls("func_8005C8D4").back().args[0], 34406u);
        CHILD_CHECK_EQ(check, WatchedCalls("func_8005C8D4").size(), 3);
        CHILD_CHECK_EQ(check, D_80174C38, 144);
        CHILD_CHECK_EQ(check, D_80178750, 255);
        // Three steps raised D_80174C38 from 0 to 144. Three more at that pace would give 288, so
        // the expected 255 shows the cap.
        logic.Steps(3);
        CHILD_CHECK_EQ(check, D_80174C38, 255);
        return check.Failures();
    });
}

TEST(LogicThread, PauseMenuActsOnTheSticksAndButtons) {
    struct Case {
        const char* name;
        // A push counts from 25 in either direction, and only if the last reading was below that.
        // From 24 to -25 moves the choice, -24 is too small, and 25 to 60 is a stick still held.
        int8_t previousY, stickY;
        uint16_t previous, buttons;
        // entry is 0 for the upper choice and 255 for the lower; box is 255 while the second box
        // is open. The upper entry continues the race in the menu but ends it in the box, where
        // the lower one resumes.
        int32_t entry, box, cheats, over;
        int32_t wantEntry, wantBox, wantPaused, wantOver, wantMenu, wantHidden;
        // -1 means that no sound may be played.
        int wantSound;
    };
    // Rows with the same button in previous and buttons check that a held button does nothing. In
    // the cheat row R is new while L is held, and the A pressed along with it is ignored: the race
    // stays paused and one sound is played.
    const Case kCases[] = {
        {"up from centre", 0, 25, 0, 0, 255, 0, 0, 0, 0, 0, 1, 0, 0, 0, 24},
        {"up at top", 0, 25, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1},
        {"down from centre", 24, -25, 0, 0, 0, 0, 0, 0, 255, 0, 1, 0, 0, 0, 24},
        {"down too small", 0, -24, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1},
        {"down at bottom", -24, -30, 0, 0, 255, 0, 0, 0, 255, 0, 1, 0, 0, 0, -1},
        {"held stick", 25, 60, 0, 0, 255, 0, 0, 0, 255, 0, 1, 0, 0, 0, -1},
        {"continue", 0, 0, 0, kA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15},
        {"held A", 0, 0, kA, kA, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1},
        {"quit opens the box", 0, 0, 0, kStart, 255, 0, 0, 0, 255, 255, 1, 0, 0, 0, 25},
        {"box: resume", 0, 0, 0, kA, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 15},
        {"box: end", 0, 0, 0, kA, 0, 255, 0, 0, 0, 255, 1, 1, 1, 0, 25},
        {"box: end, already over", 0, 0, 0, kA, 0, 255, 0, 1, 0, 255, 1, 1, 0, 0, 25},
        {"L with R, cheat", 0, 0, kL, kL | kR | kA, 0, 0, 0x4000, 0, 0, 0, 1, 0, 0, 1, 25},
        {"L with R, no cheat", 0, 0, kL, kL | kR, 0, 0, 0x2000, 0, 0, 0, 1, 0, 0, 0, -1},
        {"L and R held", 0, 0, kL | kR, kL | kR, 0, 0, 0x4000, 0, 0, 0, 1, 0, 0, 0, -1},
    };
    RunChild([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            zp2test::ClearWatchedCalls();
            D_8016DFD8[2] = c.previousY;
            // The handler works from the difference between last and current input, so both are
            // written for each row. Index 2 shows that it uses the records of the player passed to
            // it.
            D_8016DF88[2] = c.previous;
            D_8017CA08[2] = {c.buttons, 0, c.stickY, 0, 0};
            D_8017C954 = c.entry;
            D_8017C1A8 = c.box;
            D_80092B88 = uint32_t(c.cheats);
            D_8017CDF0 = c.over;
            D_8017C940 = D_80093F04 = 1;
            // Cleared for each row because the handler sets these words; a 1 left by an earlier
            // row would pass for a result.
            D_80174C28 = D_80174BEC = 0;
            func_80053F00(2);
            CHILD_CHECK_EQ(check, D_8017C954, c.wantEntry);
            CHILD_CHECK_EQ(check, D_8017C1A8, c.wantBox);
            CHILD_CHECK_EQ(check, D_8017C940, c.wantPaused);
            CHILD_CHECK_EQ(check, D_8017CDF0, c.wantOver);
            CHILD_CHECK_EQ(check, D_80174C28, c.wantMenu);
            CHILD_CHECK_EQ(check, D_80174BEC, c.wantHidden);
            const auto sounds = Sounds();
            CHILD_CHECK_EQ(check, sounds.size(), c.wantSound < 0 ? 0 : 1);
            if (!sounds.empty()) CHILD_CHECK_EQ(check, sounds[0][0], c.wantSound);
            // Sound 15 belongs to the rows that leave the pause, and those must also drop
            // D_80093F04.
            if (c.wantSound == 15) CHILD_CHECK_EQ(check, D_80093F04, 0);
        }
        return check.Failures();
    });
}

TEST(LogicThread, WreckedRacerSmokesExplodesAndLeavesPlay) {
    RunChild([] {
        Logic logic;
        ChildChecks check;
        Race(1, 2);
        // No energy left makes this racer a wreck at the next step. The 40 stored in word 676
        // returns below, taken off the clock in word 1116.
        F<float>(1, 780) = 0.0f;
        F<int32_t>(1, 1612) = 1;
        F<int32_t>(1, 676) = 40;
        // Five heights start at 2.0, so the check can tell a height raised by 1048576 from one
        // overwritten with it: the expected value is 1048578.
        for (uint32_t y : {4u, 20u, 32u, 44u, 56u}) F<float>(1, y) = 2.0f;
        // Bodies are 212 bytes apart and this is racer 1's. Its points are three floats each with
        // the height second, so the eight heights sit at indices 1, 4, 7 and so on up to 22.
        float* geometry = reinterpret_cast<float*>(D_8016BE58 + 212);
        D_801786C8 = 0;
        logic.Send(20);
        check.Case("wrecked");
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1416), 4);
        const auto smoke = WatchedCalls("func_80144DA0");
        CHILD_CHECK_EQ(check, smoke.size(), 2);
        if (smoke.size() == 2) {
            CHILD_CHECK(check, (smoke[0].args == std::vector<uint64_t>{RacerWord(1), 0, 0}));
            CHILD_CHECK(check, (smoke[1].args == std::vector<uint64_t>{RacerWord(1), 0, 1}));
        }
        // With the step above, the wreck has now had 255 steps and must still be in state 4. The
        // next one puts it out of play, 255 steps after the wreck began.
        logic.Steps(254);
        check.Case("254 steps on");
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1416), 4);
        CHILD_CHECK_EQ(check, Count("func_8005E04C"), 15);
        CHILD_CHECK_EQ(check, Count("func_80101CC0"), 0);
        logic.Steps(1);
        check.Case("255 steps on");
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1416), 5);
        CHILD_CHECK_EQ(check, Count("func_80101CC0"), 1);
        CHILD_CHECK_EQ(check, Count("func_8005CFE0"), 1);
        CHILD_CHECK_EQ(check, D_801786C8, 1);
        // The wreck adds one entry to the list at D_80173D10, and its time must equal the finish
        // time in word 1108, both being the clock of this very step.
        CHILD_CHECK_EQ(check, D_80173D10[0].racer, 1);
        const int32_t clock = int32_t(D_80091E74);
        CHILD_CHECK_EQ(check, D_80173D10[0].time, clock);
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1104), 1);
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1108), clock);
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1112), 255);
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1116), clock - 40);
        for (uint32_t y : {4u, 20u, 32u, 44u, 56u}) CHILD_CHECK(check, F<float>(1, y) == 1048578.0f);
        for (int k = 0; k < 8; ++k) CHILD_CHECK(check, geometry[1 + 3 * k] == 1048576.0f);
        // State 5 must be final: further steps may not add a second entry or repeat the explosion.
        logic.Steps(3);
        check.Case("recorded once");
        CHILD_CHECK_EQ(check, D_801786C8, 1);
        CHILD_CHECK_EQ(check, Count("func_80101CC0"), 1);
        return check.Failures();
    });
}

// Only four arena bodies exist; the data after them belongs to others.
TEST(LogicThread, AWreckRaisesOnlyABodyThatExists) {
    RunChild([] {
        Logic logic;
        ChildChecks check;
        Race(1, 6);
        // Reached by address, as the console reached it: the array ends at 848.
        u8* after = GamePtr<u8>(GameWord(D_8016BE58) + 848);
        // Marks the 848 bytes after the four bodies with a varying pattern. A body for racer 5
        // would begin at 5 * 212 = 1060 and end at 1272, inside this range, so a write to it would
        // be seen.
        for (int i = 0; i < 848; ++i) after[i] = uint8_t(0xA5 ^ i);
        float* body2 = reinterpret_cast<float*>(D_8016BE58 + 2 * 212);
        for (int k = 0; k < 8; ++k) body2[1 + 3 * k] = 3.0f;
        for (int n : {2, 5}) {
            F<float>(n, 780) = 0.0f;
            F<int32_t>(n, 1612) = 1;
        }
        // One step to become a wreck and 255 more to leave play.
        logic.Steps(256);
        check.Case("both out");
        CHILD_CHECK_EQ(check, F<int32_t>(2, 1416), 5);
        CHILD_CHECK_EQ(check, F<int32_t>(5, 1416), 5);
        // Racer 5 is still lifted away like any other wreck; just the body is left out, because it
        // has none.
        CHILD_CHECK(check, F<float>(5, 4) == 1048576.0f);
        check.Case("racer 2's body raised");
        for (int k = 0; k < 8; ++k) CHILD_CHECK(check, body2[1 + 3 * k] == 1048579.0f);
        check.Case("the data after the bodies untouched");
        int changed = 0;
        for (int i = 0; i < 848; ++i) changed += after[i] != uint8_t(0xA5 ^ i) ? 1 : 0;
        CHILD_CHECK_EQ(check, changed, 0);
        return check.Failures();
    });
}

TEST(LogicThread, WreckRule) {
    struct Case {
        const char* name;
        float energy;
        // otherState goes to racer 2 while the rule is asked about racer 0. In mode 11 another
        // racer in state 4 or 5 prevents the wreck; in mode 0 it makes no difference.
        int32_t over, mode, otherState, want;
    };
    const Case kCases[] = {
        {"energy left", 0.5f, 0, 0, 1, 0},  {"energy out", 0.0f, 0, 0, 1, 1},   {"below zero", -3.0f, 0, 0, 1, 1},
        {"race over", 0.0f, 1, 0, 1, 0},    {"demo", 0.0f, 0, 14, 1, 0},        {"mode 11", 0.0f, 0, 11, 1, 1},
        {"mode 11, other 4", 0.0f, 0, 11, 4, 0}, {"mode 11, other 5", 0.0f, 0, 11, 5, 0},
        {"mode 0, other 5", 0.0f, 0, 0, 5, 1},
    };
    RunChild([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Rebuilds the race before the row's values are written; in the other order Race would
            // overwrite them.
            Race(1, 3);
            F<float>(0, 780) = c.energy;
            F<int32_t>(0, 1104) = c.over;
            F<int32_t>(2, 1416) = c.otherState;
            D_80182EA8.setup.mode = c.mode;
            CHILD_CHECK_EQ(check, func_80052C04(RacerWord(0)), c.want);
        }
        return check.Failures();
    });
}

// Values for one racer: f, t and w go to words 1104, 1108 and 1444, and state to word 1416.
struct R {
    int32_t f, t, w, state;
};

TEST(LogicThread, RaceOverRules) {
    struct Case {
        const char* name;
        int32_t mode, noStart, h, n;
        std::vector<R> racers;
        int32_t clock;
        bool want;
    };
    // Waits end when the clock is past t plus the wait, not on it: with t = 10 and a wait of 60,
    // clock 70 is too early and 71 ends the race. The wait is 120 in mode 4, 30 in mode 2 and 180
    // for a human who is out. A nonzero w replaces the 60, so w = 200 gives 211. When all
    // computers are over, the race ends at once unless a human still has w running.
    const Case kCases[] = {
        {"mode 4, no human", 4, 0, 0, 2, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 5, true},
        {"mode 4, t + 120 = c", 4, 0, 2, 2, {{1, 10, 0, 0}, {0, 0, 0, 0}}, 130, false},
        {"mode 4, t + 120 < c", 4, 0, 2, 2, {{1, 10, 0, 0}, {0, 0, 0, 0}}, 131, true},
        {"no start, one human", 0, 1, 1, 2, {{1, 0, 0, 5}, {1, 0, 0, 5}}, 9999, false},
        {"no start, 3 of 4 at 180", 0, 1, 4, 4, {{1, 10, 0, 5}, {1, 10, 0, 5}, {1, 10, 0, 5}, {0, 0, 0, 0}}, 190, false},
        {"no start, 3 of 4 past 180", 0, 1, 4, 4, {{1, 10, 0, 5}, {1, 10, 0, 5}, {1, 10, 0, 5}, {0, 0, 0, 0}}, 191, true},
        {"no start, 2 of 4", 0, 1, 4, 4, {{1, 10, 0, 5}, {1, 10, 0, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 999, false},
        {"mode 1 at 180", 1, 0, 1, 1, {{1, 10, 0, 5}}, 190, false},
        {"mode 1 past 180", 1, 0, 1, 1, {{1, 10, 0, 5}}, 191, true},
        {"mode 1 not out", 1, 0, 1, 1, {{1, 10, 0, 0}}, 999, false},
        {"mode 2 at 30", 2, 0, 1, 1, {{1, 10, 0, 5}}, 40, false},
        {"mode 2 past 30", 2, 0, 1, 1, {{1, 10, 0, 5}}, 41, true},
        {"demo", 14, 0, 0, 2, {{1, 0, 0, 5}, {1, 0, 0, 5}}, 9999, false},
        {"no human at all", 0, 0, 0, 2, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 5, true},
        {"finished at 60", 0, 0, 1, 3, {{1, 10, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 70, false},
        {"finished past 60", 0, 0, 1, 3, {{1, 10, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 71, true},
        {"waited at w", 0, 0, 1, 3, {{1, 10, 200, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 210, false},
        {"waited past w", 0, 0, 1, 3, {{1, 10, 200, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 211, true},
        {"out at 180", 0, 0, 1, 3, {{1, 10, 0, 5}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 190, false},
        {"out past 180", 0, 0, 1, 3, {{1, 10, 0, 5}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 191, true},
        {"two humans, one done", 0, 0, 2, 4, {{1, 10, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}}, 999, false},
        {"computers: n - 1 over", 0, 0, 1, 3, {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}}, 5, true},
        {"computers: n - 2 over", 0, 0, 1, 3, {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 1}}, 5, false},
        {"waiting human holds n - 1", 0, 0, 1, 3, {{1, 10, 100, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}}, 50, false},
        {"finished human does not", 0, 0, 1, 3, {{1, 10, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}}, 50, true},
        {"all human: n - 1 out at 180", 0, 0, 3, 3, {{1, 10, 0, 5}, {1, 10, 0, 5}, {0, 0, 0, 0}}, 190, false},
        {"all human: n - 1 out past 180", 0, 0, 3, 3, {{1, 10, 0, 5}, {1, 10, 0, 5}, {0, 0, 0, 0}}, 191, true},
    };
    RunChild([&] {
        ChildChecks check;
        for (const Case& c : kCases) {
            check.Case(c.name);
            // Sets the defaults first, so rows need to give only what differs. The rule reads
            // globals and racer words, so no logic thread is started here.
            Race(c.h, c.n);
            D_80182EA8.setup.mode = c.mode;
            D_8017C958 = c.noStart;
            D_80091E74 = uint32_t(c.clock);
            for (size_t i = 0; i < c.racers.size(); ++i) {
                F<int32_t>(int(i), 1104) = c.racers[i].f;
                F<int32_t>(int(i), 1108) = c.racers[i].t;
                F<int32_t>(int(i), 1444) = c.racers[i].w;
                F<int32_t>(int(i), 1416) = c.racers[i].state;
            }
            CHILD_CHECK_EQ(check, zp2_logic_race_over(), c.want);
        }
        return check.Failures();
    });
}

TEST(LogicThread, DemoRaceEndsOnTimeOrAButton) {
    RunChild([] {
        ChildChecks check;
        Logic logic;
        Race(0, 2);
        D_80182EA8.setup.mode = 14;
        // The step counts first, so it is judged at 7200, which is still within the limit. The
        // next one, at 7201, ends the race.
        D_80091E74 = 7199;
        check.Case("7,200");
        CHILD_CHECK(check, logic.Send(20) == std::vector<int>{10});
        check.Case("7,201");
        CHILD_CHECK(check, (logic.Send(20) == std::vector<int>{17, 10}));
        CHILD_CHECK_EQ(check, D_80174C28, 0);
        // The end is reported again on each later step, with 17 ahead of the step's own reply.
        CHILD_CHECK(check, (logic.Send(20) == std::vector<int>{17, 10}));
        check.Case("A on port 3");
        // Lifts the race-over flag and moves the clock far from the limit, so the button is the
        // only cause left. D_80174C28 then tells the two endings apart: 0 for time, 1 for a
        // button.
        D_8017CDF0 = 0;
        D_80091E74 = 10;
        D_80192840[3].button = kA;
        CHILD_CHECK(check, (logic.Send(20) == std::vector<int>{17, 10}));
        CHILD_CHECK_EQ(check, D_80174C28, 1);
        return check.Failures();
    });
}

TEST(LogicThread, StartPenaltyTintsAndRestartsTheClock) {
    RunChild([] {
        ChildChecks check;
        Logic logic;
        Race(2, 3);
        // The count goes down on render steps alone, so the plain step leaves it at 4. The first
        // render step, at 4, tints the two humans and not the third racer, a computer.
        D_8017C888 = 4;
        logic.Send(20);
        check.Case("not a render step");
        CHILD_CHECK_EQ(check, D_8017C888, 4);
        logic.Send(22);
        check.Case("at 4");
        CHILD_CHECK_EQ(check, D_8017C888, 3);
        const auto tints = WatchedCalls("func_8012A290");
        CHILD_CHECK_EQ(check, tints.size(), 2);
        for (size_t i = 0; i < tints.size(); ++i)
            CHILD_CHECK(check, (tints[i].args == zp2test::CallArgs(RacerWord(int(i)), 4, 1.0f, 8.0f)));
        logic.Send(22);
        logic.Send(22);
        // An odd clock value just before the count runs out. The last render step must replace it:
        // the clock restarts at 420 and the same step then counts it to 421, while D_80091E7C
        // keeps the value before the count.
        D_80091E74 = 1000;
        logic.Send(22);
        check.Case("at 0");
        CHILD_CHECK_EQ(check, D_8017C888, 0);
        CHILD_CHECK_EQ(check, D_80091E74, 421u);
        CHILD_CHECK_EQ(check, D_80091E7C, 420);
        // Still the two calls from the first render step: the tint is not repeated as the count
        // falls.
        CHILD_CHECK_EQ(check, Count("func_8012A290"), 2);
        return check.Failures();
    });
}

TEST(LogicThread, PickupsOfNeighbouringBucketsAndRacerLists) {
    struct Case {
        const char* name;
        // Bits 11 and up give the bucket, modulo 32, and the low 11 bits the place within it.
        // Below 0x100 the bucket before is searched too, above 0x700 the one after. For 0x10020
        // the bucket is 32, which wraps to 0, and the place is 0x20, so bucket 31 follows.
        uint32_t progress;
        std::vector<int> buckets;  // of the pickups touched, in order
    };
    const Case kCases[] = {
        {"middle", 5u << 11 | 0x400, {5, 5}},       {"near the start", 5u << 11 | 0xFF, {5, 5, 4}},
        {"at 0x100", 5u << 11 | 0x100, {5, 5}},    {"at 0x700", 5u << 11 | 0x700, {5, 5}},
        {"near the end", 5u << 11 | 0x701, {5, 5, 6}}, {"bucket 0", 0x10000u | 0x20, {0, 31}},
        {"bucket 31", 31u << 11 | 0x7FF, {31, 0}},
    };
    RunChild([&] {
        ChildChecks check;
        Logic logic;
        // One pickup node per bucket, its bucket number in its first word.
        for (uint32_t b = 0; b < 32; ++b) {
            const uint32_t node = zp2test::TestWord(0x1000 + 64 * b);
            // The first word is for the test, which reads it back from the recorded node address.
            // The word at 52 links to the next node, and 0 ends the list.
            GameStore32(node, b);
            GameStore32(node + 52, 0);
            D_801605D8[b] = node;
        }
        // Bucket 5 holds a second node, linked behind the first.
        const uint32_t second = zp2test::TestWord(0x1000 + 64 * 32);
        GameStore32(second, 5);
        GameStore32(second + 52, 0);
        // With two nodes in bucket 5, the rows that list 5 twice show that the link is followed,
        // and that the racer's own bucket is finished before a neighbour is searched.
        GameStore32(D_801605D8[5] + 52, second);
        for (const Case& c : kCases) {
            check.Case(c.name);
            Race(1, 1);
            F<uint32_t>(0, 1072) = c.progress;
            zp2test::ClearWatchedCalls();
            logic.Send(20);
            std::vector<int> touched;
            for (const WatchedCall& call : WatchedCalls("func_800ED21C"))
                touched.push_back(int(GameLoad32(uint32_t(call.args[0]))));
            CHILD_CHECK(check, touched == c.buckets);
        }
        check.Case("racer lists");
        Race(1, 4);
        F<uint32_t>(0, 1072) = 3u << 11;
        F<uint32_t>(1, 1072) = 3u << 11;
        F<uint32_t>(2, 1072) = 3u << 11;
        // A nonzero word 1432 keeps racer 2 out of the lists, although it shares bucket 3 with
        // racers 0 and 1.
        F<int32_t>(2, 1432) = 1;
        F<uint32_t>(3, 1072) = 33u << 11;  // bucket 1
        // A leftover in a bucket without racers shows when the lists are rebuilt: it survives the
        // plain step and is cleared by the render step.
        D_80174748[7] = 0x1234;
        logic.Send(20);
        CHILD_CHECK_EQ(check, D_80174748[7], 0x1234u);  // not a render step
        logic.Send(22);
        CHILD_CHECK_EQ(check, D_80174748[7], 0u);
        // Racers are put in at the head, so the later racer 1 comes first and links to racer 0,
        // whose own link ends the list.
        CHILD_CHECK_EQ(check, D_80174748[3], RacerWord(1));
        CHILD_CHECK_EQ(check, F<uint32_t>(1, 1620), RacerWord(0));
        CHILD_CHECK_EQ(check, F<uint32_t>(0, 1620), 0u);
        CHILD_CHECK_EQ(check, D_80174748[1], RacerWord(3));
        return check.Failures();
    });
}

TEST(LogicThread, RacerPassFeedsEachRacerItsInputRecord) {
    RunChild([] {
        ChildChecks check;
        Logic logic;
        Race(2, 3);
        const uint32_t pad0 = GameWord(&D_8017CA08[0]), pad1 = GameWord(&D_8017CA08[1]);
        const uint32_t cpu1 = GameWord(&D_80173BD0[1]), cpu2 = GameWord(&D_80173BD0[2]);
        const uint32_t control0 = GameWord(&D_80091EA0[0]), control1 = GameWord(&D_80091EA0[1]);
        const uint32_t computerControl = GameWord(&D_80091F50);
        // A finished human is driven by the computer: racer 1 must get the record cpu1 in place of
        // its pad, yet keep its own control settings. Racer 2 is a computer throughout and uses
        // the shared ones.
        F<int32_t>(1, 1104) = 1;  // racer 1 finished, waiting
        F<int32_t>(1, 1444) = 5;
        D_80091EA0[1].mask[kControlMainGun] = 0x0004;  // its wait-ending buttons
        D_8017CA08[0] = {0x0200, 11, -12, 0, 0};
        // Player 1's pad holds 0x0004, the button allowed to end the wait. That cuts the remaining
        // wait in word 1444 from 5 to 1, so the pad is still read for this while the computer
        // drives.
        D_8017CA08[1] = {0x0004, 0, 0, 0, 0};
        D_80173BD0[2] = {0x0040, 3, 4, 0, 0};
        D_8016DF88[0] = 0x0100;
        // The step counter goes up before the racers are updated, so the calls below carry 41.
        D_80170874 = 40;
        logic.Send(22);

        check.Case("updates");
        const auto updates = WatchedCalls("func_800F3F74");
        CHILD_CHECK_EQ(check, updates.size(), 3);
        if (updates.size() == 3) {
            CHILD_CHECK(check, (updates[0].args == zp2test::CallArgs(pad0, 0, 0, 0x0100u, control0, 1, 41)));
            CHILD_CHECK(check, (updates[1].args == zp2test::CallArgs(cpu1, 1, 1, 0u, control1, 1, 41)));
            CHILD_CHECK(check, (updates[2].args == zp2test::CallArgs(cpu2, 2, 2, 0u, computerControl, 1, 41)));
        }
        check.Case("computer driver on a render step");
        const auto drivers = WatchedCalls("func_800F8088");
        CHILD_CHECK_EQ(check, drivers.size(), 2);
        if (drivers.size() == 2) {
            CHILD_CHECK(check, (drivers[0].args == zp2test::CallArgs(cpu1, RacerWord(1), control1)));
            CHILD_CHECK(check, (drivers[1].args == zp2test::CallArgs(cpu2, RacerWord(2), computerControl)));
        }
        check.Case("items");
        const auto items = WatchedCalls("func_80100A04");
        CHILD_CHECK_EQ(check, items.size(), 3);
        if (items.size() == 3) {
            CHILD_CHECK(check, (items[0].args == zp2test::CallArgs(pad0, RacerWord(0), 0x0100u, control0)));
            // The finished racer may not fire: its item call gets a record that is neither its pad
            // nor the computer's, and no previous buttons.
            CHILD_CHECK(check, items[1].args[0] != cpu1 && items[1].args[0] != pad1);  // an all-zero record
            CHILD_CHECK_EQ(check, items[1].args[2], 0);
            CHILD_CHECK(check, (items[2].args == zp2test::CallArgs(cpu2, RacerWord(2), 0u, computerControl)));
        }
        check.Case("wait and previous input");
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1444), 1);
        // Current input becomes previous input only after the racer has been handled; the calls
        // above still saw 0x0100. Buttons and both stick axes are kept.
        CHILD_CHECK_EQ(check, D_8016DF88[0], 0x0200);
        CHILD_CHECK_EQ(check, D_8016DFB0[0], 11);
        CHILD_CHECK_EQ(check, D_8016DFD8[0], -12);
        CHILD_CHECK_EQ(check, D_8016DF88[2], 0x0040);
        CHILD_CHECK_EQ(check, D_8016DFD8[2], 4);
        CHILD_CHECK_EQ(check, D_80091E98, 0x0040u);  // the record handled last

        check.Case("plain step: no driver, render flag 0 for computers");
        zp2test::ClearWatchedCalls();
        logic.Send(20);
        CHILD_CHECK_EQ(check, Count("func_800F8088"), 0);
        const auto plain = WatchedCalls("func_800F3F74");
        // The size check returns its result, so the index is used only when all three calls were
        // recorded.
        if (CHILD_CHECK_EQ(check, plain.size(), 3)) CHILD_CHECK_EQ(check, plain[2].args[5], 0);

        check.Case("start hold");
        // Earlier steps left 0x0200 and 0x0040 as previous buttons for racers 0 and 2, so zeros in
        // the item calls can come only from the hold.
        D_80173BC8 = 1;
        zp2test::ClearWatchedCalls();
        logic.Send(20);
        for (const WatchedCall& c : WatchedCalls("func_80100A04")) CHILD_CHECK_EQ(check, c.args[2], 0);
        return check.Failures();
    });
}

TEST(LogicThread, StepCountersTrackBlocksContactsAndCameras) {
    RunChild([] {
        ChildChecks check;
        Logic logic;
        Race(1, 2);
        const uint32_t camera = zp2test::TestWord(0x3000);
        F<uint32_t>(0, 1384) = camera;
        // Both racers carry a contact value but differ in word 1392; the step must clear the
        // contact of either.
        F<int32_t>(0, 1388) = 7;
        F<int32_t>(0, 1392) = 1;
        F<int32_t>(1, 1388) = 7;
        D_8017C950 = 1;
        D_80174C14 = 2;
        D_80170874 = 10;
        logic.Send(22);
        logic.Send(20);
        logic.Send(20);
        check.Case("counters");
        // One render step and two plain ones: the total goes from 10 to 13, while D_80091E78 shows
        // 1 and D_8017C1AC shows 2. D_80091E7C stays one behind the clock, at 102 for 103.
        CHILD_CHECK_EQ(check, D_80170874, 13);
        CHILD_CHECK_EQ(check, D_80091E78, 1);
        CHILD_CHECK_EQ(check, D_8017C1AC, 2);
        CHILD_CHECK_EQ(check, D_80091E7C, 102);
        check.Case("contacts cleared");
        CHILD_CHECK_EQ(check, F<int32_t>(0, 1388), 0);
        CHILD_CHECK_EQ(check, F<int32_t>(1, 1388), 0);
        check.Case("track blocks");
        const auto blocks = WatchedCalls("func_8013BD04");
        // The second argument is the step to compare with. A plain step passes the one just before
        // it, but a render step passes the last render step: 0 the first time, and 11 for step 14
        // below.
        CHILD_CHECK(check, blocks.size() == 3 && blocks[0].args == zp2test::CallArgs(11, 0) &&
                               blocks[1].args == zp2test::CallArgs(12, 11) && blocks[2].args == zp2test::CallArgs(13, 12));
        logic.Send(22);
        CHILD_CHECK(check, (WatchedCalls("func_8013BD04").back().args == zp2test::CallArgs(14, 11)));
        check.Case("the two words a step clears, at its start and its end");
        D_8017C93C = 5;
        D_8017CA20 = 5;
        logic.Send(20);
        CHILD_CHECK_EQ(check, D_8017C93C, 0);
        CHILD_CHECK_EQ(check, D_8017CA20, 0);
        check.Case("cameras");
        zp2test::ClearWatchedCalls();
        logic.Send(20);
        const uint32_t extra = GameWord(&D_80090EA0[0]) + 552;
        std::vector<uint64_t> views;
        for (const WatchedCall& c : WatchedCalls("func_80097F10")) views.push_back(c.args[0]);
        // The human's camera comes first, then the extra view, which lies 552 bytes past the start
        // of D_80090EA0. The computer racer adds none.
        CHILD_CHECK(check, (views == std::vector<uint64_t>{camera, extra}));
        return check.Failures();
    });
}

TEST(LogicThread, PausedStepsHandleViewButtonsAndTheMenuOnly) {
    RunChild([] {
        ChildChecks check;
        Logic logic;
        Race(2, 3);
        const uint32_t camera = zp2test::TestWord(0x3000);
        F<uint32_t>(0, 1384) = camera;
        F<uint32_t>(1, 1384) = camera;
        // The view handler must therefore be called for player 0 alone. Player 1's A goes to the
        // pause menu, which D_80174C24 assigns to that player.
        D_80091EA0[1].mask[kControlZoomIn] = 0x8000;  // player 1 has no view buttons
        D_8017C940 = 1;
        D_80174C24 = 1;
        D_8017CA08[1] = {kA, 0, 0, 0, 0};
        D_80174BEC = 1;
        // Less than one fade step above 0, so the fade must stop at 0 and not go below it.
        D_80178750 = 5;
        logic.Send(20);
        // The clock and the racers stand still during a pause, even in the step that ends it, but
        // both cameras are still updated and the input is still saved as previous.
        CHILD_CHECK_EQ(check, D_80091E74, 100u);
        CHILD_CHECK_EQ(check, Count("func_800F3F74"), 0);
        CHILD_CHECK_EQ(check, Count("func_800F2958"), 1);
        CHILD_CHECK_EQ(check, Count("func_80097F10"), 2);
        CHILD_CHECK_EQ(check, D_8017C940, 0);  // player 1's A continued the race
        CHILD_CHECK_EQ(check, D_8016DF88[1], kA);
        CHILD_CHECK_EQ(check, D_80178750, 0);  // hidden overlay fades
        return check.Failures();
    });
}

}  // namespace

// ---- the neighbours, as recording fakes

ZP2_FAKE(void, func_80052F5C, (), ())
ZP2_FAKE(void, func_80134C30, (), ())
ZP2_FAKE(void, func_8013BD04, (s32 step, s32 previous), (step, previous))
ZP2_FAKE(void, func_8013BD90, (), ())
ZP2_FAKE(void, func_8013D7E0, (), ())
ZP2_FAKE(void, func_800F8088, (u32 record, u32 racer, u32 control), (record, racer, control))
ZP2_FAKE(void, func_800F3F74, (u32 record, s32 n, s32 n2, u32 previous, u32 control, s32 render, s32 step),
         (record, n, n2, previous, control, render, step))
ZP2_FAKE(void, func_80100A04, (u32 record, u32 racer, u32 previous, u32 control), (record, racer, previous, control))
ZP2_FAKE(u32, func_80144DA0, (u32 racer, u32 followed, s32 mode), (racer, followed, mode))
ZP2_FAKE(void, func_80101CC0, (u32 racer, u32 position, u32 a, u32 b), (racer, position, a, b))
ZP2_FAKE(void, func_8012A290, (u32 racer, s32 colour, f32 intensity, f32 hold), (racer, colour, intensity, hold))
ZP2_FAKE(void, func_80097F10, (u32 view, s32 flag), (view, flag))
ZP2_FAKE(void, func_800F2958, (u32 racer, u32 pad, u32 previous, u32 control), (racer, pad, previous, control))
ZP2_FAKE(void, func_800ED21C, (u32 node, u32 racer), (node, racer))
ZP2_FAKE(void, func_8009B2BC, (), ())
ZP2_FAKE(void, func_800EFF00, (), ())
ZP2_FAKE(void, func_80097430, (), ())
ZP2_FAKE(void, func_8012A408, (), ())
ZP2_FAKE(void, func_8005E8AC, (), ())
ZP2_FAKE(void, func_800A6844, (), ())
ZP2_FAKE(void, func_800AD138, (), ())
ZP2_FAKE(void, func_8005D0C8, (), ())
ZP2_FAKE(void, func_8005CFE0, (s32 sample, s32 player), (sample, player))
ZP2_FAKE(u32, func_8005E04C, (u32 racer, s32 sound, s32 volume, f32 pitch), (racer, sound, volume, pitch))
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_8005C8D4, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF84, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF9C, (s32 volume), (volume))
ZP2_FAKE(void, func_8006D1EC, (), ())
