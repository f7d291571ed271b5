// Rumble requests and the per-frame rumble-pak service, with the motor and
// rumble-open calls watched (forced results where a case needs a rumble pak)
// and the controller status records the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/pak/pak.h"
#include "port/ultra/ultra64.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace {

// Each open takes one result from the front, 0 meaning that a rumble pak opened, so the order must
// match the order of the opens.
std::deque<int32_t> sRumbleOpens;  // forced results of the rumble open, else 1 (none)
// Four bytes for each port. The tests set the third: bit 1 says a pak is present, bit 2 that it
// was pulled.
u8 sStatus[16];

}  // namespace

ZP2_WATCH(void, func_8007CF98, (uint32_t event, uint32_t queue, uint32_t message), (event, queue, message))
ZP2_WATCH(int32_t, func_8008CA00, (uint32_t handle), (handle))
ZP2_WATCH(int32_t, func_8008C898, (uint32_t handle), (handle))

extern "C" {
// The channel is logged as args[2], which is how the polling test learns the port.
int32_t __wrap_func_8008CCE8(uint32_t queue, uint32_t handle, int32_t channel) {
    zp2test::RecordCall("func_8008CCE8", {queue, handle, uint64_t(channel)});
    if (sRumbleOpens.empty()) return 1;
    const int32_t r = sRumbleOpens.front();
    sRumbleOpens.pop_front();
    return r;
}
// Overwrites all 16 bytes of the caller's records, so every query sees the state the test has set
// at that moment.
void __wrap_func_80087C4C(uint32_t status) {
    zp2test::RecordCall("func_80087C4C", {status});
    std::memcpy(GamePtr<void>(status), sStatus, sizeof sStatus);
}
}

namespace {

u32 Relay() { return zp2test::TestWord(0x40); }
// Racers lie 0x800 bytes apart from 0x1000 on, past the player records, the last of which starts
// at 0x480.
u32 RacerAt(int i) { return zp2test::TestWord(0x1000 + 0x800 * u32(i)); }
u32 PlayerRecord(int p) { return zp2test::TestWord(0x400 + 0x40 * u32(p)); }
RacerState& Racer(int i) { return *GamePtr<RacerState>(RacerAt(i)); }

// Two humans on ports 2 and 0, the third player's record with port -1; the
// queues; all ports unchecked and quiet.
void Arrange() {
    sRumbleOpens.clear();
    std::memset(sStatus, 0, sizeof sStatus);
    // The number of human players. A racer whose player is 2 counts as a computer until a test
    // raises this to 3.
    D_80173C28 = 2;
    const s32 ports[3] = {2, 0, -1};
    for (int p = 0; p < 3; ++p) {
        D_80182EA8.setup.players[p] = PlayerRecord(p);
        // The port is the second word of a player's record.
        GamePtr<u32>(PlayerRecord(p))[1] = u32(ports[p]);
    }
    for (int i = 0; i < 3; ++i) {
        std::memset(&Racer(i), 0, sizeof(RacerState));
        // Racer i is driven by player i, so requests for racer 0 land on port 2 and those for
        // racer 1 on port 0.
        Racer(i).player = i;
    }
    for (s32 p = 0; p < 4; ++p) {
        D_80188AEC[p] = kPakUnchecked;
        PakClearPortWords(p);
    }
    // The service keeps state between frames in these words, such as its place in the polling
    // round, so frame numbers in the tests count from zero.
    D_80093EFC = D_80093F00 = D_80093F04 = D_80093F08 = 0;
    D_800925C8 = 0;
    D_8017C940 = 0;
    func_8007BCD8(GameWord(&D_801887A0), GameWord(D_80188780), 8);
    func_8007BCD8(Relay(), zp2test::TestWord(0x60), 8);
    D_80188770 = Relay();
    // Comes last, so that calls made while arranging are not counted.
    zp2test::ClearWatchedCalls();
}

// The body runs in a child process, so whatever it does to the game's globals ends with it.
zp2test::ChildResult OnGameThread(const std::function<int()>& body) {
    return zp2test::RunInChild([&] { return zp2test::CallOnGameThread(body, 1); });
}

// One port's frames remaining, its period and its fade point.
std::vector<s32> Words(s32 port) {
    return {D_80188B2C[port], D_80188B3C[port], D_80188B4C[port]};
}

// The fade point is three quarters of the length, rounded down: 30 gives 22 and 9 gives 6. A
// request that does not win changes none of the three words.
TEST(RumbleRequest, TheLongestRequestWinsPerPort) {
    auto r = OnGameThread([] {
        Arrange();
        func_800732D8(RacerAt(0), 20, 5);
        func_800732D8(RacerAt(0), 30, 7);
        CHILD_EXPECT(Words(2) == (std::vector<s32>{30, 7, 22}));
        // Sets the count as if 18 of the 30 frames had passed; the next requests are measured
        // against this 12, not against the original length.
        D_80188B2C[2] = 12;
        func_800732D8(RacerAt(0), 10, 3);  // shorter than what remains
        CHILD_EXPECT(Words(2) == (std::vector<s32>{12, 7, 22}));
        func_800732D8(RacerAt(0), 12, 3);  // as long: no change either
        CHILD_EXPECT(Words(2) == (std::vector<s32>{12, 7, 22}));
        func_800732D8(RacerAt(1), 9, 0);
        CHILD_EXPECT(Words(0) == (std::vector<s32>{9, 0, 6}));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RumbleRequest, ComputerFinishedAndPortlessRacersAreIgnored) {
    struct Case {
        const char* name;
        int racer;
        std::function<void()> arrange;
    };
    // Each case leaves one reason for refusal. The computer racer gets a valid port, and the two
    // port cases raise the human count to 3 so that racer 2 passes that test.
    const std::vector<Case> cases = {
        {"a computer racer", 2, [] { GamePtr<u32>(PlayerRecord(2))[1] = 1; }},
        {"a negative player", 0, [] { Racer(0).player = -1; }},
        {"a finished racer", 0, [] { Racer(0).finished = 1; }},
        {"port -1", 2, [] { D_80173C28 = 3; }},
        {"port 4", 2, [] {
             D_80173C28 = 3;
             GamePtr<u32>(PlayerRecord(2))[1] = 4;
         }},
    };
    for (const Case& c : cases) {
        auto r = OnGameThread([&] {
            Arrange();
            // Must follow Arrange, which would otherwise undo the case's changes.
            c.arrange();
            // The words around the arrays as well: a port outside 0..3 would land there.
            D_80188B1C[3] = 77;
            // With four words to an array, index -1 of D_80188B2C is D_80188B1C[3], and index 4 of
            // D_80188B4C is this word.
            D_80188B5C[0] = 0x55;
            func_800732D8(RacerAt(c.racer), 40, 2);
            for (s32 p = 0; p < 4; ++p) CHILD_EXPECT(Words(p) == (std::vector<s32>{0, 0, 0}));
            CHILD_EXPECT_EQ(D_80188B1C[3], 77);
            CHILD_EXPECT_EQ(D_80188B5C[0], 0x55);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    }
}

// Motor calls of one frame as "on"/"off" (handles checked: port 0's).
std::vector<std::string> MotorCalls() {
    std::vector<std::string> out;
    // Walks the whole log, so the order between on and off calls is kept; other watched calls are
    // skipped.
    for (const auto& c : zp2test::WatchedCalls()) {
        if (c.name == "func_8008CA00") out.push_back("on");
        if (c.name == "func_8008C898") out.push_back("off");
    }
    return out;
}

// A request of 40 has its fade point at 30. Frames 0 to 10 run with 40 to 30 remaining and are on
// outright. In frame 11, with 29 left, the draw is modulo 1 and so still on; from frame 12 on,
// modulo 2 and rising, pulses thin out.
TEST(RumbleService, ContinuousThenEverRarerPulsesFromTheGenerator) {
    auto r = OnGameThread([] {
        Arrange();
        D_80188AEC[0] = kPakRumble;
        func_800732D8(RacerAt(1), 40, 0);
        func_80061904(1234);
        std::vector<bool> on;
        // Five frames more than the request lasts, to see the motor stay off afterwards.
        for (int f = 0; f < 45; ++f) {
            zp2test::ClearWatchedCalls();
            func_80072E00(0);
            const auto calls = MotorCalls();
            // The motor is only called when its state changes, which is why frames 1 to 11 make no
            // call at all.
            CHILD_EXPECT(calls.size() <= 1u);
            on.push_back(D_80188AFC[0] != 0);
            if (f == 0) CHILD_EXPECT(calls == std::vector<std::string>{"on"});
            if (f > 0 && f < 12) CHILD_EXPECT(calls.empty());
        }
        // The same seed replayed: continuous while at least the fade point
        // remains, then on when the draw below (fade point - remaining) is 0.
        func_80061904(1234);
        // The generator must be drawn from only below the fade point, as the short-circuit here
        // does; one draw too many would shift all the later ones.
        std::vector<bool> want;
        for (s32 remaining = 40; remaining > 0; --remaining)
            want.push_back(remaining >= 30 || u32(func_80061924()) % u32(30 - remaining) == 0);
        while (want.size() < on.size()) want.push_back(false);
        for (int f = 0; f < 12; ++f) CHILD_EXPECT(want[size_t(f)]);
        CHILD_EXPECT(on == want);
        CHILD_EXPECT_EQ(D_80188B2C[0], 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// With a period of 3, each frame draws once and is on when the draw divides by 3, even in the
// first frames, which lie above the fade point of 15.
TEST(RumbleService, APeriodDrawsFromItAndAPauseHoldsTheCount) {
    auto r = OnGameThread([] {
        Arrange();
        D_80188AEC[0] = kPakRumble;
        func_800732D8(RacerAt(1), 20, 3);
        func_80061904(99);
        std::vector<bool> on;
        for (int f = 0; f < 10; ++f) {
            func_80072E00(0);
            on.push_back(D_80188AFC[0] != 0);
        }
        func_80061904(99);
        std::vector<bool> want;
        for (int f = 0; f < 10; ++f) want.push_back(u32(func_80061924()) % 3 == 0);
        CHILD_EXPECT(on == want);
        // Ten of the 20 frames are used up, whether the motor was on in them or not.
        CHILD_EXPECT_EQ(D_80188B2C[0], 10);

        D_8017C940 = 1;
        func_80072E00(0);
        func_80072E00(0);
        CHILD_EXPECT_EQ(D_80188B2C[0], 10);
        CHILD_EXPECT_EQ(D_80188AFC[0], 0);  // stopped while paused
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RumbleService, HoldOffReopensOnItsFirstFrameAndStopsThreeTimesEachFrame) {
    auto r = OnGameThread([] {
        Arrange();
        D_80188AEC[0] = kPakRumble;
        // Set directly rather than by a request; a hold-off must leave it at 50.
        D_80188B2C[0] = 50;
        D_800925C8 = 1;
        // Covers the first reopen only. The later one finds the queue empty and gets 1, a failure.
        sRumbleOpens = {0};
        func_80072E00(0);
        CHILD_EXPECT_EQ(zp2test::WatchedCalls("func_8008CCE8").size(), 1u);
        CHILD_EXPECT(MotorCalls() == (std::vector<std::string>{"off", "off", "off"}));
        CHILD_EXPECT_EQ(D_80188B0C[0], 0);
        zp2test::ClearWatchedCalls();
        func_80072E00(0);
        // The reopen belongs to the start of a hold-off; the three stops are repeated in every
        // frame of it.
        CHILD_EXPECT_EQ(zp2test::WatchedCalls("func_8008CCE8").size(), 0u);
        CHILD_EXPECT(MotorCalls() == (std::vector<std::string>{"off", "off", "off"}));
        CHILD_EXPECT_EQ(D_80188B2C[0], 50);

        // A reset holds off as well, and keeps the suppression set.
        D_800925C8 = 0;
        // This frame outside the hold-off makes the next one count as new, so it reopens again.
        func_80072E00(0);  // released: a frame of rumble
        zp2test::ClearWatchedCalls();
        func_80072E00(1);
        CHILD_EXPECT_EQ(D_80093F04, 1);
        CHILD_EXPECT_EQ(zp2test::WatchedCalls("func_8008CCE8").size(), 1u);  // a failed reopen
        // The failed reopen marks the port as faulted.
        CHILD_EXPECT_EQ(D_80188B0C[0], 1);
        CHILD_EXPECT_EQ(D_80093F08, 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// One port is queried every 16 frames: port 0 in frame 15, then 1, 2 and 3 in frames 31, 47 and
// 63. Only a port whose status shows a pak is then opened.
TEST(RumbleService, EachPortIsPolledOnceIn64FramesAndTheSerialEventComesBack) {
    auto r = OnGameThread([] {
        Arrange();
        sStatus[4 + 2] = 1;  // port 1: a pak that is no rumble pak
        sStatus[12 + 2] = 1;  // port 3: a rumble pak
        // Taken in polling order: port 1 fails to open as a rumble pak, and port 3 succeeds.
        sRumbleOpens = {1, 0};
        D_80188AEC[3] = kPakNone;
        std::vector<std::pair<int, s32>> polls;  // frame, ports opened
        for (int f = 0; f < 64; ++f) {
            zp2test::ClearWatchedCalls();
            func_80072E00(0);
            const auto routes = zp2test::WatchedCalls("func_8007CF98");
            // Each frame takes the serial event for the service's own queue and hands it back to
            // the relay queue, even when no port is queried.
            CHILD_EXPECT_EQ(routes.size(), 2u);
            CHILD_EXPECT(routes.front().args == (std::vector<uint64_t>{5, GameWord(&D_801887A0), GameWord(&D_8017C890)}));
            CHILD_EXPECT(routes.back().args == (std::vector<uint64_t>{5, Relay(), GameWord(&D_8017C890)}));
            const size_t queries = zp2test::WatchedCalls("func_80087C4C").size();
            CHILD_EXPECT_EQ(queries, f % 16 == 15 ? 1u : 0u);
            for (const auto& c : zp2test::WatchedCalls("func_8008CCE8")) polls.push_back({f, s32(c.args[2])});
        }
        CHILD_EXPECT(polls == (std::vector<std::pair<int, s32>>{{31, 1}, {63, 3}}));
        CHILD_EXPECT_EQ(D_80188AEC[1], kPakNotRumble);
        CHILD_EXPECT_EQ(D_80188AEC[3], kPakRumble);
        CHILD_EXPECT_EQ(D_80188AEC[0], kPakUnchecked);  // no pak there
        // Both words are back at 0 after 64 frames, so the next round starts again at port 0.
        CHILD_EXPECT_EQ(D_80093EFC, 0);
        CHILD_EXPECT_EQ(D_80093F00, 0);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The port starts out faulted, so the motor is left alone until the poll in the sixteenth frame
// opens the pak and clears the fault.
TEST(RumbleService, AFaultedRumblePakIsOnlyPolledAndRecoversWhenItOpens) {
    auto r = OnGameThread([] {
        Arrange();
        D_80188AEC[0] = kPakRumble;
        D_80188B0C[0] = 1;
        D_80188B2C[0] = 100;
        sStatus[2] = 1 | 2;  // present, and pulled since
        sRumbleOpens = {0};
        for (int f = 0; f < 16; ++f) func_80072E00(0);
        CHILD_EXPECT(MotorCalls().empty());
        CHILD_EXPECT_EQ(D_80188B0C[0], 0);
        CHILD_EXPECT_EQ(D_80188AFC[0], 1);
        CHILD_EXPECT_EQ(D_80188B1C[0], 1);  // the pulled bit marks it changed
        // The count runs on during the fault: 100 less 16 frames.
        CHILD_EXPECT_EQ(D_80188B2C[0], 84);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
