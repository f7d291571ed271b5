// The rider animation of one racer, one logic frame at a time, over a table
// of eight animations of known lengths; the rider sounds recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/weapons/weapons.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/skinned_model.h"
#include "zp2_data.h"

// Calls func_800AEDFC on one racer and checks the animation it chooses, the time it leaves, its
// answer and the sounds it asks for. The sound call is faked and recorded, and the clip lengths
// come from a table built here and hung on D_8018F270. Each test runs on a game thread in a child
// process, where ChildChecks counts the failures that become the exit code. Globals and recorded
// calls carry over between calls, so the case loop sets its inputs anew and clears the record
// first.
ZP2_FAKE(u32, func_8005E004, (u32 racer, s32 sound), (racer, sound))

namespace {

using zp2test::ChildChecks;

// Animation n lasts kFrames[n] frames.
constexpr uint16_t kFrames[8] = {20, 20, 20, 20, 10, 20, 20, 20};

// Builds the eight clips in host byte order and copies them into test memory. The normal and the
// empty table have separate addresses, so both can stay in place while the cases switch between
// them.
u32 PlaceTable(bool empty) {
    std::vector<zp2test::SkinClipShape> clips;
    for (uint16_t f : kFrames) {
        zp2test::SkinClipShape c;
        // A clip of no frames has a cycle length of zero, which the function must survive without
        // dividing by it or wrapping for ever.
        c.frames = empty ? 0 : f;
        clips.push_back(c);
    }
    const std::vector<uint8_t> host = zp2test::BuildAnimTable(clips).file.Host();
    const u32 at = zp2test::TestWord(empty ? 0x20000 : 0x10000);
    std::memcpy(GamePtr(at), host.data(), host.size());
    return at;
}

// A weapon holder in the given state holding the given code.
u32 Holder(s32 state, s32 code) {
    // Every call reuses the same address, so a new holder overwrites the previous one. Just the
    // state and code are set.
    const u32 h = zp2test::TestWord(0x30000);
    GamePtr<WeaponHolder>(h)->state = state;
    GamePtr<WeaponHolder>(h)->code = code;
    return h;
}

// One call: the racer's inputs first, then the animation, time, answer and sounds expected. The
// defaults describe a racer on the road with no boost, start hold or holder, so a case spells out
// only what departs from that.
struct Case {
    const char* name;
    s32 state, time;
    f32 speed;
    s32 wantState, wantTime, wantResult;
    std::vector<s32> wantSounds;
    // With 0 here the cases treat the racer as airborne; the default of 10 keeps it on the road.
    s32 ticks = 10;  // +1240
    f32 boost = 0;
    bool hold = false;
    s32 holderKind = -1, holderCount = 0;  // the holder's state and code; -1: no holder
    bool arena = false;
    s32 soundFrame = 0;
    u8 voice = 1;  // the model row's byte
    bool emptyTable = false;
};

TEST(RiderStates, EachFrameStepsAndChoosesTheNextAnimation) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // Time counts 256 to a frame, so 20 frames last 5120 and animation 4's ten last 2560. A step
    // is speed times the state's rate, capped at 512 either way and halved: 10 * 16 / 2 = 80. The
    // answer counts wraps within the animation just chosen: 5000 + 256 = 5256 in animation 4 loses
    // 2560 twice, leaving 136 and answering 2. Going below zero instead adds one cycle and answers
    // its length: 50 - 75 + 2560 = 2535.
    const std::vector<Case> cases = {
        {"speed 0.5 holds frame 0 of animation 5", 1, 1000, 0.5f, 5, 0, 0, {}},
        {"still again: reset on every call", 5, 0, 0.5f, 5, 0, 0, {}},
        {"rate 6 at speed 100 steps 256", 1, 0, 100, 1, 256, 0, {}},
        {"rate 16 at speed 10 steps 80", 7, 0, 10, 7, 80, 0, {}},
        {"rate 16 at speed 100 is capped at 512, then halved", 7, 0, 100.0f, 7, 256, 0, {}},
        {"backwards by the same cap", 1, 1000, -100, 1, 744, 0, {}},
        {"NaN does not step (and is no speed band)", 1, 1000, nan, 4, 1000, 0, {}},
        {"landing on half the cycle from below sounds", 1, 2304, 100, 1, 2560, 0, {39}},
        {"crossing half downwards sounds", 1, 2600, -100, 1, 2344, 0, {39}},
        {"no crossing, no sound", 1, 1000, 100, 1, 1256, 0, {}},
        {"state 2 has no cycle sound", 2, 2400, 100, 2, 2600, 0, {}, 3},
        {"the cycle's end sounds; finished, on to 4 and wrapped", 1, 5000, 100, 4, 136, 2, {39}},
        {"the wrap of 5,200 with g' 2,560 leaves 80 and answers 2", 4, 5125, 50, 4, 80, 2, {39}},
        {"a negative time wraps up and answers g'", 4, 50, -50, 4, 2535, 2560, {39}},
        {"the start hold is state 6", 1, 700, 100, 6, 0, 0, {}, 10, 0, true},
        {"state 6 keeps its time while held", 6, 700, 100, 6, 764, 0, {}, 10, 0, true},
        {"a boost is state 3", 1, 700, 100, 3, 0, 0, {}, 10, 0.2f},
        {"a holder not settled is state 0", 1, 700, 100, 0, 0, 0, {}, 10, 0, false, 2, 10},
        {"a holder taking up is settled", 1, 700, 100, 1, 956, 0, {}, 10, 0, false, 1, 10},
        {"holding no weapon is settled", 1, 700, 100, 1, 956, 0, {}, 10, 0, false, 2, 31},
        {"airborne from 1 lands with voice 44", 1, 700, 100, 2, 0, 0, {44}, 0},
        {"airborne from 7, voice byte 0: 45", 7, 700, 20, 2, 0, 0, {45}, 0, 0, false, -1, 0, false, 0, 0},
        {"the voice waits 20 race frames", 4, 700, 100, 2, 0, 0, {}, 0, 0, false, -1, 0, false, 81},
        {"never in an arena", 4, 700, 100, 2, 0, 0, {}, 0, 0, false, -1, 0, true},
        {"2 goes to 0 once finished", 2, 5100, 100, 0, 0, 0, {}, 0},
        {"2 not finished stays", 2, 100, 100, 2, 300, 0, {}, 0},
        {"6 goes to 0 in the air", 6, 100, 100, 0, 0, 0, {}, 0},
        {"0 stays in the air without moving", 0, 100, 100, 0, 100, 0, {}, 0},
        {"slow: from 0 (settled counts as finished) to 7, time kept", 0, 300, 5, 7, 307, 0, {}},
        {"slow from 3 resets", 3, 300, 5, 7, 0, 0, {}},
        {"cruise: 4 not finished stays", 4, 300, 20, 4, 330, 0, {}},
        {"cruise: 4 finished goes to 1", 4, 2550, 20, 1, 2580, 0, {39}},
        {"fast from 5 resets to 4", 5, 0, 60, 4, 0, 0, {}},
        {"fast: 1 stays at full step", 1, 0, 60, 1, 180, 0, {}},
        {"48 is fast already", 7, 5100, 48, 4, 236, 2, {39}},
        {"just below 48 cruises", 7, 5100, 47.9f, 1, 236, 1, {39}},
        {"a holder dropping its weapon is settled", 1, 700, 100, 1, 956, 0, {}, 10, 0, false, 6, 10},
        {"a holder firing is not", 1, 700, 100, 0, 0, 0, {}, 10, 0, false, 4, 10},
        {"a clip of no frames: time 0, answer 0, no sound", 1, 700, 100, 4, 0, 0, {}, 10, 0, false, -1, 0, false, 0, 1,
         true},
    };
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        const u32 table = PlaceTable(false), empty = PlaceTable(true);
        const u32 profile = zp2test::TestWord(0x40000);
        *GamePtr<s32>(profile + 8) = 13 + 6;  // model row 6
        // The racer reaches its voice byte through its player number, this profile and the model
        // row: player 2, then 19 in the profile, then row 6. The loop sets the same player and the
        // same row.
        D_80182EA8.setup.players[2] = profile;
        for (const Case& c : cases) {
            check.Case(c.name);
            D_8018F270 = c.emptyTable ? empty : table;
            RacerState& racer = D_80170880[2];
            // Clears what the previous case left in the racer, such as its boost or the frame of
            // its last voice.
            std::memset(&racer, 0, sizeof racer);
            racer.player = 2;
            racer.riderAnim = c.state;
            racer.riderAnimTime = c.time;
            racer.forwardSpeed = c.speed;
            racer.frontMemoTicks = c.ticks;
            racer.boost = c.boost;
            racer.holder = c.holderKind >= 0 ? Holder(c.holderKind, c.holderCount) : 0;
            racer.soundFrame = c.soundFrame;
            D_80092B38[6] = c.voice;
            D_80173BC8 = c.hold ? 1 : 0;
            D_8017C958 = c.arena ? 1 : 0;
            // The voice cases measure from frame 100: a last voice at 81 is 19 frames old and
            // keeps the rider silent, while 0 is long enough ago.
            D_80091E74 = 100;
            zp2test::ClearWatchedCalls();
            const s32 result = func_800AEDFC(GameWord(&racer));
            CHILD_CHECK_EQ(check, racer.riderAnim, c.wantState);
            CHILD_CHECK_EQ(check, racer.riderAnimTime, c.wantTime);
            CHILD_CHECK_EQ(check, result, c.wantResult);
            const auto calls = zp2test::WatchedCalls("func_8005E004");
            CHILD_CHECK_EQ(check, calls.size(), c.wantSounds.size());
            // Stops at the shorter list, so a wrong number of sounds is reported by the check
            // above without reading past either end.
            for (size_t i = 0; i < calls.size() && i < c.wantSounds.size(); ++i) {
                CHILD_CHECK_EQ(check, calls[i].args[0], GameWord(&racer));
                CHILD_CHECK_EQ(check, s32(calls[i].args[1]), c.wantSounds[i]);
            }
            // Voices 44 and 45 store the current race frame for the waiting time. The cycle sound
            // 39 leaves the stored frame as it was.
            const bool voiced = !c.wantSounds.empty() && c.wantSounds.back() >= 44;
            CHILD_CHECK_EQ(check, racer.soundFrame, voiced ? 100 : c.soundFrame);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A saved value of -1 has to wrap to row 12, the last of 13, and not index in front of the voice
// table.
TEST(RiderStates, ANegativeSavedBikeTakesItsRowWithinTheTable) {
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        D_8018F270 = PlaceTable(false);
        const u32 profile = zp2test::TestWord(0x40000);
        *GamePtr<s32>(profile + 8) = -1;  // bike 12's row
        D_80182EA8.setup.players[1] = profile;
        // With 1 in the other rows and 0 in row 12, voice 45 can come only from row 12; another
        // row's byte would give 44.
        std::memset(D_80092B38, 1, sizeof D_80092B38);
        D_80092B38[12] = 0;
        D_80092AB0[33] = -1;  // the byte before the table: not a voice byte
        RacerState& racer = D_80170880[1];
        racer.player = 1;
        racer.riderAnim = 1;
        racer.forwardSpeed = 30;
        // Airborne from animation 1, which is the change that calls for a voice. The time starts
        // at 0 and the step is small, so no cycle sound joins it and exactly one call is expected.
        racer.frontMemoTicks = 0;
        D_80091E74 = 100;
        zp2test::ClearWatchedCalls();
        func_800AEDFC(GameWord(&racer));
        const auto calls = zp2test::WatchedCalls("func_8005E004");
        CHILD_CHECK(check, calls.size() == 1 && calls[0].args[1] == 45);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Plays 60 frames in a row on one racer, so the stored voice frame carries over from call to call,
// unlike in the cases above.
TEST(RiderStates, TheVoiceIsNotRepeatedWithinTwentyFrames) {
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        D_8018F270 = PlaceTable(false);
        RacerState& racer = D_80170880[0];
        racer.forwardSpeed = 30;
        racer.frontMemoTicks = 0;
        D_80092B38[0] = 1;
        std::vector<s32> voicedAt;
        for (s32 frame = 100; frame < 160; ++frame) {
            D_80091E74 = u32(frame);
            racer.riderAnim = 1;  // back on the road and airborne again each frame
            zp2test::ClearWatchedCalls();
            func_800AEDFC(GameWord(&racer));
            // Keeps the voice alone, so that a cycle sound could not be taken for a repeat.
            for (const auto& c : zp2test::WatchedCalls("func_8005E004"))
                if (c.args[1] == 44) voicedAt.push_back(frame);
        }
        // A gap of exactly 20 frames is still too short: after a voice at 100, frame 120 stays
        // silent and 121 speaks, and the same gap of 21 leads to 142. The next would be 163, past
        // the end of the loop.
        CHILD_CHECK(check, voicedAt == (std::vector<s32>{100, 121, 142}));
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
