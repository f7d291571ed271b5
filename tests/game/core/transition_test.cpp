// The transition thread driven message by message from the test, with its
// replies read back from the test's own reply queue; the screen list and the
// fades are real, the neighbours recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/romdata.h"
#include "port/ultra/mtx.h"
#include "port/ultra/ultra64.h"
#include "tests/game/core/screen_fixture.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_reader.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

using zp2test::CallArgs;
using zp2test::RecordCall;

// ---- the neighbours, as recording fakes
ZP2_FAKE(void, func_8005CF84, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CF9C, (s32 volume), (volume))
ZP2_FAKE(void, func_8005CFB4, (), ())
ZP2_FAKE(void, func_8005C8EC, (s32 outFrames, s32 inFrames), (outFrames, inFrames))
ZP2_FAKE(void, func_8005C8B8, (), ())
ZP2_FAKE(void, func_8005C8D4, (s32 volume), (volume))
ZP2_FAKE(void, func_8005C88C, (s32 song), (song))
ZP2_FAKE(u32, func_8005CCE0, (s32 sound, s32 volume, s32 pan, s32 mix, f32 pitch), (sound, volume, pan, mix, pitch))
ZP2_FAKE(void, func_800B0F10, (), ())
ZP2_FAKE(s32, func_800B1558, (s32 frames), (frames))
ZP2_FAKE(void, func_800AE150, (), ())
ZP2_FAKE(void, func_80063DF0, (), ())
ZP2_FAKE(s32, func_80061800, (), ())
ZP2_FAKE(void, func_8009F528, (s32 kind), (kind))
ZP2_FAKE(void, func_800AE1C8, (), ())
ZP2_FAKE(void, func_800AE368, (s32 n), (n))
ZP2_FAKE(void, func_800C9138, (u32 page, s32 flag), (page, flag))
ZP2_FAKE(void, func_800C0810, (s32 state), (state))
ZP2_FAKE(void, func_800CD200, (s32 flag), (flag))
ZP2_FAKE(s32, func_80066FD0, (s32 track, s32 layout), (track, layout))
ZP2_FAKE(void, func_80070C88, (u32 context, u32 callback), (context, callback))
ZP2_FAKE(void, func_80072E00, (s32 reset), (reset))
ZP2_FAKE(u32, func_8004E6C8, (s32 n), (n))
ZP2_FAKE(u32, func_8004E6F4, (s32 n), (n))
ZP2_FAKE(void, func_8004D420, (), ())
ZP2_FAKE(void, func_8004D358, (), ())
ZP2_FAKE(u32, func_8004D4A8, (s32 size), (size))
ZP2_FAKE(void, func_80063650, (), ())
ZP2_FAKE(u32, func_80063800, (u32 size), (size))
ZP2_FAKE(s32, func_8005B224, (u32 rom, u32 destination, u32 size), (rom, destination, size))
// The ghost check's resource calls; that path runs through the real resource
// code in transition_ghost_test.cpp.
ZP2_FAKE(u32, func_80063B0C, (u32 n), (n))
ZP2_FAKE(u32, func_800639B0, (u32 handle), (handle))
ZP2_FAKE(void, func_80063878, (u32 handle), (handle))

extern "C" {
// The fill appends a marker, so its place in the list shows.
void func_80052C88(s32 red, s32 green, s32 blue) {
    RecordCall("func_80052C88", CallArgs(red, green, blue));
    // D_80173CC0 is the write position of the display list. The marker takes the room of one
    // 8-byte command, so the position moves on by 8; otherwise the next command would overwrite
    // it.
    u32* cmd = GamePtr<u32>(D_80173CC0);
    cmd[0] = 0xF1110000;
    cmd[1] = u32(red << 16 | green << 8 | blue);
    D_80173CC0 += 8;
}
// A text bank whose text n is the two characters {n, 0x4000 + n}.
u32 func_80061894(s32 id) {
    // The texts are static because the caller gets their address and reads them later. There is
    // room for ids 0 to 399; the highest the tests look at is 318.
    static u16 texts[400][3];
    texts[id][0] = u16(id);
    texts[id][1] = u16(0x4000 + id);
    texts[id][2] = 0;
    return GameWord(texts[id]);
}
// Copies up to and including the closing zero and returns the address of that zero, so a further
// copy to the returned address would extend the text.
u32 func_80065618(u32 destination, u32 source) {
    u16* d = GamePtr<u16>(destination);
    const u16* s = GamePtr<u16>(source);
    while ((*d = *s) != 0) ++d, ++s;
    return GameWord(d);
}
void __wrap_zp2_rumble_frame(int32_t reset) { RecordCall("zp2_rumble_frame", CallArgs(reset)); }
void __wrap_zp2_race_over() { RecordCall("zp2_race_over", {}); }
}
ZP2_WATCH(void, func_80062F4C, (s32 alpha, s32 red, s32 green, s32 blue), (alpha, red, green, blue))
ZP2_WATCH(void, func_80062878, (s32 fill), (fill))
ZP2_WATCH(void, func_80062A6C, (), ())

namespace {

using zp2test::ChildChecks;
using zp2test::WatchedCall;

uint32_t W(const void* p) { return GameWord(p); }

// The log stores arguments as unsigned 64-bit words; reading them back as signed lets a recorded
// -1 compare equal to -1. A call with fewer arguments than asked for makes at() throw.
std::vector<int64_t> Ints(const std::string& name, size_t arg = 0) {
    std::vector<int64_t> out;
    for (const WatchedCall& c : zp2test::WatchedCalls(name)) out.push_back(int64_t(c.args.at(arg)));
    return out;
}
size_t Count(const std::string& name) { return zp2test::WatchedCalls(name).size(); }

// The transition thread with a reply queue of the test's own.
class Transition {
public:
    // The order matters: the cells, the reply queue and its 32 message words must be in place
    // before func_80060834 starts the thread with that queue's address. The wait at the end makes
    // sure the thread is ready for the first Send.
    Transition() {
        screens::Reset();
        screens::Use<1>(D_80092D20);
        screens::Use<2>(D_80092BA0);
        // The reply codes' cells, as the main thread's set-up fills them.
        D_80173C40 = 9;
        D_80173CB8 = 13;
        D_801786C0 = 12;
        D_8017C108 = 28;
        D_80178450 = 14;
        D_8017C800 = 15;
        D_80173C20 = 16;
        D_801786A0 = 18;
        for (s32 code = 0; code < 32; ++code) *GamePtr<s32>(Cell(code)) = code;
        zp2_test_prestart();
        func_8007BCD8(Reply(), zp2test::TestWord(0x2000), 32);
        func_80060834(Reply());
        zp2test::WaitUntilAllWait();
    }
    // Offsets in the test area must not overlap: the cells take 0x1E00 to 0x1E7F, the reply queue
    // lies at 0x1F00, the word a reply is received into at 0x1F80 and the queue's message buffer
    // at 0x2000.
    static u32 Reply() { return zp2test::TestWord(0x1F00); }
    static u32 Cell(s32 code) { return zp2test::TestWord(0x1E00 + 4 * u32(code)); }

    // Sends a code and answers the codes replied since.
    std::vector<int> Send(s32 code) {
        // A render appends to the display list, so each one starts again at the head of sList;
        // without this the list would keep growing from frame to frame.
        if (code == 23) D_80173CC0 = W(screens::sList);
        zp2test::SendFromTest(W(&D_80174730), Cell(code));
        std::vector<int> got;
        for (;;) {
            // The receive does not block, so the loop drains the queue and ends at the first
            // non-zero answer. A reply still on its way would be missed, so this depends on
            // SendFromTest coming back after the thread has dealt with the message.
            const u32 out = zp2test::TestWord(0x1F80);
            if (func_8007CD08(Reply(), out, 0) != 0) return got;
            // Two steps: the receive word holds the address of a cell, and the cell holds the
            // code.
            got.push_back(*GamePtr<s32>(*GamePtr<u32>(out)));
        }
    }
    // n front-end frames, each followed by a render; the replies other than
    // the work's own 12 and 9.
    std::vector<int> Frames(int n) {
        std::vector<int> extra;
        for (int i = 0; i < n; ++i) {
            for (int c : Send(20))
                if (c != 12) extra.push_back(c);
            for (int c : Send(23))
                if (c != 9) extra.push_back(c);
        }
        return extra;
    }
};

// Each body gets a child process of its own, because the tests change the game's globals and start
// threads. The result of its checks becomes the exit code, and 0 means that none failed.
template <typename F>
void InChild(F body) {
    auto r = zp2test::RunInChild([&] { return body(); });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Transition, ProtocolRepliesByCode) {
    InChild([] {
        Transition t;
        ChildChecks check;
        check.Case("first 19");
        CHILD_CHECK(check, t.Send(19) == std::vector<int>{13});
        CHILD_CHECK_EQ(check, Count("func_800C0810") + Count("func_800CD200"), 0);  // boot entry, not after a race
        CHILD_CHECK_EQ(check, Count("func_80061800"), 1);
        CHILD_CHECK_EQ(check, D_80092B58, 1);
        check.Case("front-end frame");
        const s32 frames = D_80092B5C;
        CHILD_CHECK(check, t.Send(20) == std::vector<int>{12});
        CHILD_CHECK_EQ(check, D_80092B5C, frames + 1);
        check.Case("render");
        const s32 renders = D_80092CA8;
        CHILD_CHECK(check, t.Send(23) == std::vector<int>{9});
        CHILD_CHECK_EQ(check, D_80092CA8, renders + 1);
        check.Case("rumble");
        CHILD_CHECK(check, t.Send(27) == std::vector<int>{28});
        // D_80173C0C is the reset argument passed on by 27: the two messages, with 0 and then 1,
        // leave {0, 1} in both logs.
        D_80173C0C = 1;
        CHILD_CHECK(check, t.Send(27) == std::vector<int>{28});
        D_80173C0C = 0;
        CHILD_CHECK(check, Ints("func_80072E00") == (std::vector<int64_t>{0, 1}));
        CHILD_CHECK(check, Ints("zp2_rumble_frame") == (std::vector<int64_t>{0, 1}));
        check.Case("others");
        // These codes get no answer, among them 9, 12 and 28, which the thread itself sends as
        // replies.
        for (s32 code : {0, 3, 9, 12, 21, 22, 24, 28}) CHILD_CHECK(check, t.Send(code).empty());
        check.Case("11 then a later 19");
        // 11 has no reply of its own. The next 19 is answered with 13 at once as before, although
        // it now begins a fade and the front end comes later.
        CHILD_CHECK(check, t.Send(11).empty());
        CHILD_CHECK(check, t.Send(19) == std::vector<int>{13});
        // State 2 fades: the frame raises the level and scales the volumes.
        const size_t volumes = Count("func_8005CF84");
        t.Send(20);
        CHILD_CHECK_EQ(check, Count("func_8005CF84"), volumes + 1);
        return check.Failures();
    });
}

// After a race: 19 from state 1; the level rises 0x888 a frame.
TEST(Transition, FadeOutWaitsForTheRumbleAndKeepsVolumesInRange) {
    InChild([] {
        Transition t;
        ChildChecks check;
        D_80182EA8.effectsVolume = 0xC000;
        D_80182EA8.speechVolume = 0x8000;
        t.Send(19);
        t.Send(19);  // S = 2
        zp2test::ClearWatchedCalls();
        check.Case("held off");
        D_80093F08 = 1;
        // Thirty steps of 0x888 come to 65520, 16 short of 0x10000, so nothing is sent yet; the
        // 31st step goes past it and, with D_80093F08 at 1, sends 15.
        CHILD_CHECK(check, t.Frames(30).empty());
        CHILD_CHECK(check, t.Frames(1) == std::vector<int>{15});
        CHILD_CHECK_EQ(check, Count("func_8005CF84"), 30);
        CHILD_CHECK_EQ(check, Count("func_8005CFB4"), 1);
        check.Case("six renders");
        CHILD_CHECK_EQ(check, Count("zp2_race_over"), 0);
        // The frame that sent 15 was followed by one render; five more wait.
        for (int i = 0; i < 5; ++i) {
            t.Send(20);
            CHILD_CHECK_EQ(check, Count("zp2_race_over"), 0);
            t.Send(23);
        }
        t.Send(20);
        CHILD_CHECK_EQ(check, Count("zp2_race_over"), 1);
        CHILD_CHECK_EQ(check, Count("func_800CD200"), 1);
        CHILD_CHECK_EQ(check, D_80093F08, 0);
        const auto effects = Ints("func_8005CF84");
        CHILD_CHECK_EQ(check, effects.back(), 0xC000);  // restored
        return check.Failures();
    });
    InChild([] {
        Transition t;
        ChildChecks check;
        check.Case("not held off");
        D_80182EA8.effectsVolume = 0xC000;
        D_80182EA8.speechVolume = 0x8000;
        t.Send(19);
        t.Send(19);
        zp2test::ClearWatchedCalls();
        // With D_80093F08 at 0 the fade stays black and goes on scaling the volumes every frame:
        // 40 frames give 40 calls and no 15.
        D_80093F08 = 0;
        CHILD_CHECK(check, t.Frames(40).empty());
        const auto effects = Ints("func_8005CF84");
        const auto speech = Ints("func_8005CF9C");
        CHILD_CHECK_EQ(check, effects.size(), 40);
        for (size_t i = 0; i < effects.size(); ++i) {
            // The level ends above 0x10000, where the factor 1 - level / 0x10000 would turn
            // negative, so both volumes are checked to stay between 0 and their full setting.
            CHILD_CHECK(check, effects[i] >= 0 && effects[i] <= 0xC000);
            CHILD_CHECK(check, speech[i] >= 0 && speech[i] <= 0x8000);
        }
        // Frame 1: 0xC000 x (1 - 0x888 / 0x10000), truncated.
        CHILD_CHECK_EQ(check, effects[0], 0xC000 - 0x666);
        CHILD_CHECK_EQ(check, effects[30], 0);  // the 31st frame, past black
        check.Case("held off late");
        D_80093F08 = 1;
        CHILD_CHECK(check, t.Frames(1) == std::vector<int>{15});
        return check.Failures();
    });
}

// Runs the race start from the front end: the list emptied by the race-start
// check (demo or not), 14, then 11, the intro's end and 16.
void ToRace(Transition& t, bool demo) {
    t.Send(19);  // boot: S = 4
    D_80092B80 = demo ? 1 : 0;
    // func_8005FC3C is the callback that func_8005FCB8 hands to func_80070C88. Calling it here
    // takes the place of that check, whose fake only records the request.
    func_8005FC3C(0, 1);
    // Runs until the phase in D_80181E48 reaches 2. The limit of 8 frames keeps a start that never
    // gets there from hanging the child; the phase is then still too low when the caller looks at
    // it.
    for (int i = 0; i < 8 && D_80181E48 < 2; ++i) t.Frames(1);
}

TEST(Transition, RaceStartRequestsTheRaceAndFadesIn) {
    InChild([] {
        Transition t;
        ChildChecks check;
        D_80182EA8.musicVolume = 100;
        D_80182EA8.setup.track = 14;
        check.Case("emptied list");
        zp2test::SetAnswers("func_800B1558", {1});
        t.Send(19);
        zp2test::ClearWatchedCalls();
        func_8005FC3C(0, 1);
        CHILD_CHECK_EQ(check, D_80181E48, 1);
        D_80091E54 = 1;  // the frames of the closing screens clear it again
        // 14 need not come on the first frame, as the closing screens take some; the loop allows
        // six more and stops at the first reply other than 12 and 9.
        std::vector<int> sent = t.Frames(1);
        CHILD_CHECK_EQ(check, D_80091E54, 0);
        for (int i = 0; i < 6 && sent.empty(); ++i) sent = t.Frames(1);
        CHILD_CHECK(check, sent == std::vector<int>{14});
        CHILD_CHECK_EQ(check, D_80181E48, 2);
        CHILD_CHECK_EQ(check, Count("func_800B0F10"), 1);
        // The arguments are out frames and in frames, 240 and 0, so the front end's music fades
        // out. A demo skips this, as the second child checks.
        CHILD_CHECK(check, Ints("func_8005C8EC") == (std::vector<int64_t>{240}));
        CHILD_CHECK(check, Ints("func_8005C8EC", 1) == (std::vector<int64_t>{0}));
        CHILD_CHECK_EQ(check, Count("func_8005C8B8"), 1);
        check.Case("intro");
        const s32 began = D_80181E4C;
        // The fake must see the retraces since the phase began, so the count is put 7 past the
        // start recorded in D_80181E4C and 7 is the expected argument.
        D_80173D08 = began + 7;
        // Answers are handed out in turn: at the first render the 1 keeps the intro going and the
        // phase stays 2, at the second the 0 ends it and the phase becomes 3.
        zp2test::SetAnswers("func_800B1558", {1, 0});
        zp2test::ClearWatchedCalls();
        t.Send(23);
        CHILD_CHECK(check, Ints("func_800B1558") == (std::vector<int64_t>{7}));
        CHILD_CHECK_EQ(check, D_80181E48, 2);
        t.Send(23);
        CHILD_CHECK_EQ(check, D_80181E48, 3);
        CHILD_CHECK(check, t.Frames(1).empty());  // still S 5: waits for 11
        CHILD_CHECK(check, t.Send(11).empty());
        check.Case("race ready");
        zp2test::ClearWatchedCalls();
        // Both conditions are met now, the intro over and 11 received, so one frame sends 16 and
        // then its usual 12; the order is part of the check.
        CHILD_CHECK(check, t.Send(20) == (std::vector<int>{16, 12}));
        CHILD_CHECK_EQ(check, D_80091E54, 1);
        CHILD_CHECK_EQ(check, D_80181E48, 0);
        CHILD_CHECK(check, Ints("func_8005C88C") == (std::vector<int64_t>{3}));
        CHILD_CHECK(check, Ints("func_8005C8EC") == (std::vector<int64_t>{0}));
        CHILD_CHECK(check, Ints("func_8005C8EC", 1) == (std::vector<int64_t>{0}));
        CHILD_CHECK(check, Ints("func_8005C8D4") == (std::vector<int64_t>{100}));
        check.Case("fade in");
        std::vector<int> got;
        int frame = 0;
        // 18 must arrive on exactly the 61st frame. The limit of 70 turns a fade that never ends
        // into a failed check instead of an endless loop.
        while (got.empty() && frame < 70) {
            got = t.Frames(1);
            ++frame;
        }
        CHILD_CHECK_EQ(check, frame, 61);
        CHILD_CHECK(check, got == std::vector<int>{18});
        check.Case("race running");
        // The faded-in race is drawn clear: neither the overlay nor a fill.
        zp2test::ClearWatchedCalls();
        CHILD_CHECK(check, t.Frames(3).empty());
        CHILD_CHECK_EQ(check, Count("func_80062A6C"), 3);
        CHILD_CHECK_EQ(check, Count("func_80062F4C"), 0);
        CHILD_CHECK_EQ(check, Count("func_80052C88"), 0);
        return check.Failures();
    });
    InChild([] {
        Transition t;
        ChildChecks check;
        check.Case("demo keeps the music");
        ToRace(t, true);
        CHILD_CHECK(check, D_80181E48 >= 2);
        CHILD_CHECK_EQ(check, Count("func_8005C8EC"), 1);  // the set-up's only
        return check.Failures();
    });
}

TEST(Transition, RaceMusicBySetUp) {
    struct Case {
        const char* name;
        s32 track, humans, choice, retrace, volume, song;
    };
    // song is the argument expected, so -1 in the row past the arenas is a real call; -100 means
    // no call at all, with func_8005C8B8 called instead. The first arena, 13, gives 2 and the
    // last, 18, gives 7. Choice 12 gives the same song as track 11 and choice 13 the same as track
    // 12, so choices count from 1 where tracks count from 0. For the negative choice the retrace
    // count is 94, which leaves 10 when divided by 12.
    const Case kCases[] = {
        {"arena first", 13, 1, 0, 0, 100, 2},  {"arena last", 18, 1, 0, 0, 100, 7},
        {"past arenas", 19, 1, 0, 0, 100, -1}, {"three humans", 2, 3, 0, 0, 100, 18},
        {"choice", 2, 2, 5, 0, 100, 14},       {"negative", 0, 1, -1, 12 * 7 + 10, 100, 19},
        {"track 0", 0, 1, 0, 0, 100, 0},       {"track 1", 1, 1, 0, 0, 100, 1},
        {"track 6", 6, 1, 0, 0, 100, 8},       {"track 11", 11, 1, 0, 0, 100, 20},
        {"track 12", 12, 1, 0, 0, 100, 18},    {"choice 12", 3, 1, 12, 0, 100, 20},
        {"choice 13", 3, 1, 13, 0, 100, 18},   {"silent", 3, 1, 0, 0, 0, -100},
        {"quietest", 3, 1, 0, 0, 1, 13},
    };
    for (const Case& c : kCases) {
        InChild([&] {
            Transition t;
            ChildChecks check;
            check.Case(c.name);
            D_80182EA8.setup.track = c.track;
            D_80182EA8.setup.humans = c.humans;
            D_80182EA8.songChoice = c.choice;
            D_80182EA8.musicVolume = c.volume;
            ToRace(t, true);
            t.Send(11);
            // Setting phase 3 by hand leaves out the intro. With 11 already received, the next 20
            // picks the song, and the log is cleared first so that only its calls count.
            D_80181E48 = 3;
            D_80173D08 = c.retrace;
            zp2test::ClearWatchedCalls();
            t.Send(20);
            CHILD_CHECK(check, Ints("func_8005C8D4") == (std::vector<int64_t>{c.volume}));
            if (c.song == -100) {
                CHILD_CHECK_EQ(check, Count("func_8005C88C"), 0);
                CHILD_CHECK_EQ(check, Count("func_8005C8B8"), 1);
            } else {
                CHILD_CHECK(check, Ints("func_8005C88C") == (std::vector<int64_t>{c.song}));
            }
            return check.Failures();
        });
    }
}

TEST(Transition, SetUpBuildsTheMatrices) {
    InChild([] {
        ChildChecks check;
        // Filled with a non-zero pattern, just as the globals below get values other than their
        // reset ones, so the checks prove that func_8005F6B8 writes them.
        std::memset(D_801820D8, 0x5A, sizeof D_801820D8);
        D_80181E48 = 3;
        D_80181E4C = 77;
        D_80092CC4 = 4;
        D_80093F04 = 5;
        func_8005F6B8();
        const uint8_t zeros[144] = {};
        CHILD_CHECK_EQ(check, sizeof D_801820D8, 144);
        CHILD_CHECK(check, std::memcmp(D_801820D8, zeros, 144) == 0);
        u32 identity[16], ortho[16], persp[16], look[16], both[16];
        u16 norm = 0;
        func_8007A8E0(identity);
        func_8007AE7C(ortho, 0, 320, 240, 0, -1000, 1000, 1);
        func_8007B118(persp, &norm, 33, 1.3333334f, 1, 4000, 1);
        // The eye looks from z -406 at the middle of the screen. With a 33 degree view the plane z
        // = 0 is about 240 units high, 2 x 406 x tan 16.5 degrees being 240.5, so perspective
        // drawing at depth 0 lines up with the 240 screen lines.
        func_8007A210(look, 160, 120, -406, 160, 120, 0, 0, -1, 0);
        // The view comes first and the projection second; matrix products do not commute, so the
        // reverse order would give another matrix.
        func_8007AC38(look, persp, both);
        CHILD_CHECK(check, std::memcmp(D_80181EB0, identity, 64) == 0);
        CHILD_CHECK(check, std::memcmp(D_80182078, ortho, 64) == 0);
        CHILD_CHECK(check, std::memcmp(D_80181E70, both, 64) == 0);
        CHILD_CHECK_EQ(check, D_801822D8, norm);
        // Without this, two zeros would also pass the comparison above.
        CHILD_CHECK(check, norm != 0);
        CHILD_CHECK_EQ(check, D_80181E48, 0);
        CHILD_CHECK_EQ(check, D_80181E4C, 0);
        CHILD_CHECK_EQ(check, D_80092CC4, -1);
        CHILD_CHECK_EQ(check, D_80093F04, 0);
        CHILD_CHECK(check, Ints("func_8005C8EC") == (std::vector<int64_t>{40}));
        CHILD_CHECK(check, Ints("func_8005C8EC", 1) == (std::vector<int64_t>{0}));
        CHILD_CHECK_EQ(check, Count("func_8005C8B8"), 1);
        return check.Failures();
    });
}

TEST(Transition, LeadIntoARaceCopiesTheTextsAndChangesScreen) {
    InChild([] {
        ChildChecks check;
        screens::Reset();
        func_8005FF44(1);
        CHILD_CHECK_EQ(check, D_80092B80, 1);
        struct Slot {
            s32 text;
            const u16* slot;
        };
        // The fake bank makes text n the characters {n, 0x4000 + n}: 198 must arrive as 198,
        // 0x40C6 and a zero. A text in the wrong slot or without its end is thus noticed.
        const Slot kSlots[] = {{198, D_80182038}, {199, D_80182188}, {200, D_80181F90}, {237, D_801820B8},
                               {203, D_80181E50}, {207, D_801821C8}, {318, D_80182290}, {184, D_80182168},
                               {100, D_80182230}, {201, D_80182258}, {315, D_801821F0}, {316, D_80181F10},
                               {202, D_80181F50}, {317, D_801822B0}};
        for (const Slot& s : kSlots) {
            check.Case("text " + std::to_string(s.text));
            CHILD_CHECK_EQ(check, s.slot[0], s.text);
            CHILD_CHECK_EQ(check, s.slot[1], 0x4000 + s.text);
            CHILD_CHECK_EQ(check, s.slot[2], 0);
        }
        check.Case("fade");
        CHILD_CHECK_EQ(check, D_801823AC, W(&D_80092BA0));
        const u32 want[5] = {3, 4, 0, 256, 0};
        for (int k = 0; k < 5; ++k) CHILD_CHECK_EQ(check, D_80092CF4[k], want[k]);
        return check.Failures();
    });
}

// Best-time rows: the layout flags and entry times of tracks 0 to 12.
void FlagLayouts(std::initializer_list<std::pair<int, int>> pairs) {
    // All flags are cleared first, so a case sees only the pairs it was given; the best times
    // themselves stay as they are.
    for (auto& row : D_80182EA8.bestTimes) std::memset(row.layoutFlags, 0, sizeof row.layoutFlags);
    for (auto [t, l] : pairs) D_80182EA8.bestTimes[t].layoutFlags[l] = 1;
}

TEST(Transition, RaceStartOpenPicksTrackAndGhost) {
    InChild([] {
        ChildChecks check;
        RaceSetup& setup = D_80182EA8.setup;
        D_80092B80 = 0;
        D_80092B8C = 0x200;
        struct Pick {
            const char* name;
            s32 track, retrace, wantTrack, wantLayout;
        };
        // Of the four flagged layouts just three count, since track 12 is left out: (1, 2), (1, 4)
        // and (11, 0). The retrace count modulo 3 picks one, so 5 picks the third and 6 the first
        // again. From an arena the pick is among the six tracks 13 to 18: 11 modulo 6 is 5 and
        // gives 18, 12 gives 13, with layout 0.
        const Pick kPicks[] = {{"first", 3, 0, 1, 2},  {"second", 3, 1, 1, 4}, {"third", 3, 5, 11, 0},
                               {"wraps", 0, 6, 1, 2},  {"arena", 13, 11, 18, 0}, {"arena 0", 17, 12, 13, 0}};
        for (const Pick& p : kPicks) {
            check.Case(p.name);
            FlagLayouts({{1, 2}, {1, 4}, {11, 0}, {12, 3}});
            setup.track = p.track;
            setup.layout = 1;
            setup.mode = 0;
            D_80173D08 = p.retrace;
            func_8005FCB8(0x1234);
            CHILD_CHECK_EQ(check, setup.track, p.wantTrack);
            CHILD_CHECK_EQ(check, setup.layout, p.wantLayout);
            CHILD_CHECK_EQ(check, D_80092B88, 0x200);
        }
        check.Case("no flags");
        // The one flag is on track 12, which does not count, so there are no candidates. Track and
        // layout must then stay as they were, and no remainder by a count of zero may be taken.
        FlagLayouts({{12, 0}});
        setup.track = 4;
        setup.layout = 5;
        func_8005FCB8(0x1234);
        CHILD_CHECK_EQ(check, setup.track, 4);
        CHILD_CHECK_EQ(check, setup.layout, 5);
        check.Case("controller check");
        const auto requests = zp2test::WatchedCalls("func_80070C88");
        // The controller check receives the caller's 0x1234 as its context and func_8005FC3C as
        // its callback, which is how the race start goes on after it.
        CHILD_CHECK(check, !requests.empty() && requests.back().args[0] == 0x1234 &&
                               requests.back().args[1] == W(reinterpret_cast<const void*>(func_8005FC3C)));
        CHILD_CHECK_EQ(check, D_80093350, W(&D_80182EA8.bestTimes[4].entries[5]));
        return check.Failures();
    });
    // The ghost check runs through the real resource code in
    // transition_ghost_test.cpp.
    InChild([] {
        ChildChecks check;
        RaceSetup& setup = D_80182EA8.setup;
        check.Case("demo starts the loading");
        FlagLayouts({{1, 2}});
        setup.mode = 0;
        setup.track = 4;
        setup.layout = 5;
        D_80092B80 = 1;
        D_80092B8C = 0x200;  // not in force in a demo
        D_80181E48 = 0;
        // A demo asks for no controller check: the phase goes to 1 straight away, and neither the
        // flagged layout nor the 0x200 is used.
        func_8005FCB8(0);
        CHILD_CHECK_EQ(check, D_80092B88, 0);
        CHILD_CHECK_EQ(check, setup.track, 4);
        CHILD_CHECK_EQ(check, setup.layout, 5);
        CHILD_CHECK_EQ(check, Count("func_80070C88"), 0);
        CHILD_CHECK_EQ(check, D_80181E48, 1);
        return check.Failures();
    });
}

TEST(Transition, FrontEndEntryAfterARace) {
    struct Case {
        const char* name;
        s32 demo, quit, mode;
        u32 cheat;
        std::vector<std::string> calls;
    };
    // calls lists which of five watched functions run, in order. A demo ended by a button and a
    // plain quit in mode 0 both end in func_800C9138, the plain quit starting song 21 before it.
    // Quitting in mode 1 or 11, or with 0x2000 set, ends in func_800CD200 just as a finished race
    // does; a demo that timed out runs func_800C0810 alone.
    const Case kCases[] = {
        {"demo by button", 1, 1, 0, 0, {"func_8005CCE0", "func_800C9138"}},
        {"demo by time-out", 1, 0, 0, 0, {"func_800C0810"}},
        {"quit", 0, 1, 0, 0, {"func_8005C88C", "func_8005CCE0", "func_800C9138"}},
        {"quit mode 1", 0, 1, 1, 0, {"func_8005CCE0", "func_800CD200"}},
        {"quit mode 11", 0, 1, 11, 0, {"func_8005CCE0", "func_800CD200"}},
        {"quit with cheat", 0, 1, 3, 0x2000, {"func_8005CCE0", "func_800CD200"}},
        {"finished", 0, 0, 3, 0, {"func_8005CCE0", "func_800CD200"}},
    };
    for (const Case& c : kCases) {
        InChild([&] {
            ChildChecks check;
            check.Case(c.name);
            screens::Reset();
            D_80092B80 = c.demo;
            D_80174C28 = c.quit;
            D_80182EA8.setup.mode = c.mode;
            D_80092B8C = c.cheat;
            // Five values that the entry puts back into the set-up after a demo, all different, so
            // that each can be recognised in its own field.
            D_80093338 = 6;
            D_8009333C = 7;
            D_80093340 = 2;
            D_80093344 = 3;
            D_80093348 = 1;
            D_80091E74 = 4321;
            D_80092B64 = 0;
            func_8005F980(0);
            std::vector<std::string> got;
            for (const WatchedCall& w : zp2test::WatchedCalls())
                for (const char* n : {"func_8005C88C", "func_8005CCE0", "func_800C9138", "func_800C0810",
                                      "func_800CD200"})
                    if (w.name == n) got.push_back(w.name);
            CHILD_CHECK(check, got == c.calls);
            CHILD_CHECK_EQ(check, D_80092B5C, 4321);
            CHILD_CHECK_EQ(check, D_80092B58, 1);
            CHILD_CHECK_EQ(check, Count("func_800AE150"), 1);
            CHILD_CHECK(check, Ints("func_8005B224", 2) == (std::vector<int64_t>{202880}));
            if (c.demo) {
                CHILD_CHECK_EQ(check, D_80182EA8.setup.mode, 6);
                CHILD_CHECK_EQ(check, D_80182EA8.setup.track, 7);
                CHILD_CHECK_EQ(check, D_80182EA8.setup.layout, 2);
                CHILD_CHECK_EQ(check, D_80182EA8.raceClass, 3);
                CHILD_CHECK_EQ(check, D_80182EA8.twoPlayerSplit, 1);
            }
            if (!Ints("func_8005C88C").empty()) CHILD_CHECK(check, Ints("func_8005C88C") == (std::vector<int64_t>{21}));
            for (const WatchedCall& w : zp2test::WatchedCalls("func_800C9138"))
                CHILD_CHECK(check, w.args == (std::vector<uint64_t>{W(&D_800E3848), 0}));
            for (const WatchedCall& w : zp2test::WatchedCalls("func_8005CCE0"))
                CHILD_CHECK(check, w.args == (std::vector<uint64_t>{14, 0x10000, 64, 0, zp2test::FloatArg(1.0f)}));
            for (const WatchedCall& w : zp2test::WatchedCalls("func_800C0810")) CHILD_CHECK_EQ(check, w.args[0], 1);
            for (const WatchedCall& w : zp2test::WatchedCalls("func_800CD200")) CHILD_CHECK_EQ(check, w.args[0], 0);
            CHILD_CHECK(check, Ints("func_8005C8EC") == (std::vector<int64_t>{0}));
            CHILD_CHECK(check, Ints("func_8005C8D4") == (std::vector<int64_t>{D_80182EA8.musicVolume}));
            const u32 fade[5] = {0, 256, 2, 4, 0};
            for (int k = 0; k < 5; ++k) CHILD_CHECK_EQ(check, D_80092D08[k], fade[k]);
            // The condition as a whole chooses 1 or 0. Three calls occur only in the plain quit,
            // so D_80092B64 is 1 after a demo or a plain quit and stays 0 otherwise.
            CHILD_CHECK_EQ(check, D_80092B64, c.demo || got.size() == 3 ? 1 : 0);
            return check.Failures();
        });
    }
}

TEST(Transition, FrontEndEntryAtBootSetsUpHeapViewAndBootScreen) {
    InChild([] {
        ChildChecks check;
        screens::Reset();
        zp2test::SetAnswers("func_8004D4A8", {0x11110000, 0x22220000});
        zp2test::SetAnswers("func_80063800", {0x33330000});
        D_8017C950 = 4;
        D_80091FCC = 1;
        D_80092B78 = 9;
        D_80091E74 = 77;
        func_8005F980(1);
        check.Case("order");
        // Keeps the game functions and leaves out the zp2_ ones. The wanted names must open the
        // log without any other between them; later calls are allowed.
        std::vector<std::string> got;
        for (const WatchedCall& w : zp2test::WatchedCalls())
            if (w.name.rfind("func_", 0) == 0) got.push_back(w.name);
        const std::vector<std::string> want = {"func_8004D420", "func_8004D358", "func_80063650", "func_8004D4A8",
                                               "func_8004D4A8", "func_80063DF0", "func_80063800", "func_80061800"};
        CHILD_CHECK(check, got.size() >= want.size() && std::equal(want.begin(), want.end(), got.begin()));
        CHILD_CHECK(check, Ints("func_8004D4A8") == (std::vector<int64_t>{131072, 131072}));
        CHILD_CHECK(check, Ints("func_80063800") == (std::vector<int64_t>{512}));
        CHILD_CHECK_EQ(check, D_80181EF0[0], 0x11110000);
        CHILD_CHECK_EQ(check, D_80181EF0[1], 0x22220000);
        CHILD_CHECK_EQ(check, D_801821E8, 0x33330000);
        CHILD_CHECK_EQ(check, D_80092B78, 0);
        CHILD_CHECK_EQ(check, Count("func_800AE150") + Count("func_8005B224") + Count("func_800CD200"), 0);
        check.Case("view");
        CHILD_CHECK_EQ(check, D_8017C950, 1);
        CHILD_CHECK_EQ(check, D_80091FCC, 0);
        CHILD_CHECK_EQ(check, D_8017CC58, 1);
        const ViewportRecord& v = D_8017C968[0];
        CHILD_CHECK(check, v.x == 0 && v.y == 0 && v.width == 320 && v.height == 240);
        CHILD_CHECK(check, v.halfWidth == 160.0f && v.halfHeight == 120.0f && v.centreX == 160.0f &&
                               v.centreY == 120.0f);
        check.Case("boot screen");
        CHILD_CHECK_EQ(check, D_801823AC, W(&D_80092D20));
        const u32 fade[5] = {0, 85, 0, 4, 0};
        for (int k = 0; k < 5; ++k) CHILD_CHECK_EQ(check, D_80092CF4[k], fade[k]);
        CHILD_CHECK_EQ(check, D_80092B58, 1);
        CHILD_CHECK_EQ(check, D_80092B5C, 77);
        return check.Failures();
    });
}

TEST(Transition, FrontEndOverlayLoadServesTheOverlayAreaAndTheModelSlots) {
    InChild([] {
        ChildChecks check;
        screens::Reset();
        // The overlay is read from 24 bytes past the ROM address in D_8004BA18, and its
        // destination is an N64 address that has to be turned into a host one.
        D_8004BA18 = 0x10400000;
        zp2test::SetAnswers("func_8004E6C8", {0xB1CE0000});
        zp2test::SetAnswers("func_8004E6F4", {0x7EC00000});
        std::memset(D_80181FD0, 0x77, sizeof D_80181FD0);
        std::memset(D_80181F00, 0x77, sizeof D_80181F00);
        func_8005F838();
        const auto load = zp2test::WatchedCalls("func_8005B224");
        CHILD_CHECK_EQ(check, load.size(), 1);
        if (load.size() == 1) {
            CHILD_CHECK_EQ(check, load[0].args[0], 0x10400000 + 24);
            CHILD_CHECK_EQ(check, load[0].args[1], W(zp2_n64_to_pc(0x800B55C0)));
            CHILD_CHECK_EQ(check, load[0].args[2], 202880);
        }
        CHILD_CHECK(check, Ints("func_8009F528") == (std::vector<int64_t>{19}));
        CHILD_CHECK_EQ(check, Count("func_800AE1C8"), 1);
        CHILD_CHECK(check, Ints("func_800AE368") == (std::vector<int64_t>{0}));
        // Two groups of 13 slots: the first of each, index 0 and index 13, takes the answer of
        // func_8004E6C8 or func_8004E6F4, and the other 24 are zero. Both tables must hold the
        // same.
        for (const u32* slot : {D_80181FD0, D_801822E0}) {
            CHILD_CHECK_EQ(check, slot[0], 0xB1CE0000);
            CHILD_CHECK_EQ(check, slot[13], 0x7EC00000);
            for (int i = 1; i < 26; ++i)
                if (i != 13) CHILD_CHECK_EQ(check, slot[i], 0);
        }
        for (const u8* state : {D_80181F00, D_80182280}) {
            CHILD_CHECK_EQ(check, state[0], 1);
            for (int i = 1; i < 13; ++i) CHILD_CHECK_EQ(check, state[i], 0);
        }
        return check.Failures();
    });
}

TEST(Transition, DrawByPhaseAndState) {
    InChild([] {
        ChildChecks check;
        screens::Reset();
        D_801822D8 = 0x1234;
        struct Case {
            const char* name;
            s32 phase, state, entered, fade;
            int fills;
            bool list;
            s64 alpha;  // -1: no overlay
        };
        // Phases 1 and 3 and states 3 and 5 only fill; state 4 in phase 0 draws the screen list,
        // after a fill when entered is 1. alpha is the fade level shifted right by 8, so 0x8080
        // gives 0x80 and 0xFF gives 0, an overlay that is drawn but clear. Within phase 0, a level
        // of 0 draws no overlay.
        const Case kCases[] = {
            {"S 3", 0, 3, 0, 0, 1, false, -1},       {"S 5", 0, 5, 0, 0, 1, false, -1},
            {"S 4 entered", 0, 4, 1, 0, 1, true, -1}, {"S 4", 0, 4, 0, 0xFF, 0, true, 0},
            {"S 1", 0, 1, 0, 0x100, 0, false, 1},     {"mid", 0, 7, 0, 0x8080, 0, false, 0x80},
            {"nearly", 0, 7, 0, 0xFEFF, 0, false, 0xFE}, {"black", 0, 2, 0, 0xFF00, 0, false, 255},
            {"phase 1", 1, 4, 1, 0x8000, 1, false, -1}, {"phase 3", 3, 6, 0, 0, 1, false, -1},
        };
        for (const Case& c : kCases) {
            check.Case(c.name);
            D_80181E48 = c.phase;
            D_80092B58 = c.entered;
            D_80092CA8 = 0;
            zp2test::ClearWatchedCalls();
            D_80173CC0 = W(screens::sList);
            func_800600D8(c.state, c.fade);
            const auto cmds = zp2test::AppendedCommands(W(screens::sList));
            CHILD_CHECK(check, cmds.size() >= 2);
            if (cmds.size() < 2) continue;
            // In F3DEX2 0xDE calls another display list and 0xDB0E sets the perspective
            // normalisation, which must be the value held in D_801822D8.
            CHILD_CHECK_EQ(check, cmds[0].w0, 0xDE000000);
            CHILD_CHECK_EQ(check, cmds[0].w1, W(D_80092BB8));
            CHILD_CHECK_EQ(check, cmds[1].w0, 0xDB0E0000);
            CHILD_CHECK_EQ(check, cmds[1].w1, 0x1234);
            CHILD_CHECK_EQ(check, Count("func_80052C88"), c.fills);
            // The fill's marker has to be the third command, ahead of the list and the overlay, or
            // the fill would paint over them.
            if (c.fills) CHILD_CHECK_EQ(check, cmds[2].w0, 0xF1110000);
            CHILD_CHECK_EQ(check, Count("func_80062878"), c.list ? 1 : 0);
            const auto alpha = Ints("func_80062F4C");
            if (c.alpha < 0) CHILD_CHECK(check, alpha.empty());
            else CHILD_CHECK(check, alpha == (std::vector<int64_t>{c.alpha}));
            CHILD_CHECK_EQ(check, Count("func_80062A6C"), 1);
            CHILD_CHECK(check, zp2test::WatchedCalls().back().name == "func_80062A6C");
        }
        check.Case("list fill from the fifth render");
        D_80181E48 = 0;
        zp2test::ClearWatchedCalls();
        // The three draws begin with the render count at 3, 4 and 5 and end with it at 6; only the
        // last passes 1 to func_80062878.
        D_80092CA8 = 3;
        for (int i = 0; i < 3; ++i) {
            D_80173CC0 = W(screens::sList);
            func_800600D8(4, 0);
        }
        CHILD_CHECK(check, Ints("func_80062878") == (std::vector<int64_t>{0, 0, 1}));
        CHILD_CHECK_EQ(check, D_80092CA8, 6);
        return check.Failures();
    });
}

TEST(Transition, FrontEndFadeFromBlackClearsAfterSevenFrames) {
    InChild([] {
        Transition t;
        ChildChecks check;
        D_80093F08 = 1;
        t.Send(19);
        t.Send(19);
        t.Frames(31);  // 15 sent: S 3, F black
        // Five frames complete the six renders after 15; the sixth enters the front end and draws
        // once, so the clearing shows in the eight frames that follow.
        t.Frames(6);   // into the front end
        zp2test::ClearWatchedCalls();
        t.Frames(8);
        // The seventh frame leaves F below 0x100 (a clear overlay), the
        // eighth at 0 (none).
        const auto alpha = Ints("func_80062F4C");
        CHILD_CHECK_EQ(check, Count("func_80062A6C"), 8);
        CHILD_CHECK_EQ(check, alpha.size(), 7);
        if (alpha.size() == 7) {
            // 0x2492 is 9362, a seventh of 0x10000 rounded down. One step leaves 56174, alpha 219;
            // six leave 9364, alpha 36; seven leave 2, alpha 0, still drawn. The eighth reaches 0
            // and draws no overlay, hence 7 alphas for 8 renders.
            CHILD_CHECK_EQ(check, alpha[0], (0x10000 - 0x2492) >> 8);
            CHILD_CHECK_EQ(check, alpha[5], (0x10000 - 6 * 0x2492) >> 8);
            CHILD_CHECK_EQ(check, alpha[6], 0);
        }
        return check.Failures();
    });
}

}  // namespace
