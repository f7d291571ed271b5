// Scene elements: the wrapped objects their set-up creates through the
// spawners (fakes handing out test objects), the riders' clocks, and the
// sounds of every trigger with their upkeep.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "game/race/race.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/scene_script.h"
#include "tests/support/sound_watch.h"
#include "zp2_data.h"

// Drives the scene set-up, rider clock and sound routines inside a game thread and judges them by
// the globals, spawn records and sound posts they leave. The fake spawners copy the row they are
// given into sSpawns and publish sNextObject through D_800B2A28, which the set-up under test then
// stores in the channel. Checks gather in a ChildChecks, and its failure count is what the lambda
// hands back for the outer EXPECT_EQ on r.exitCode. State outlives a case, so FreshChannel must
// run before each new one, and func_800A1194 as well where a sound may still be held.
ZP2_FAKE(u16, func_800AE614, (s32 n), (n))
ZP2_FAKE(void, func_80065224, (u32 list), (list))
ZP2_FAKE(void, func_80065274, (u32 list), (list))

namespace {

using zp2test::ChildChecks;

// What a spawner saw: its row's bytes and the scene flag during the call.
struct Spawn {
    std::string name;
    // A copy taken during the call, so later writes to the game's row cannot change what the test
    // compares.
    std::vector<u8> row;
    // D_800B2A20 as it stood while the spawner ran. The set-up raises it only around the call, so
    // it cannot be checked afterwards.
    s32 sceneFlag;
    // Stays -1 for spawners that have no such argument; only the glow fake fills it in.
    s32 sun = -1;
};
// In call order. FreshChannel empties it, so a case can demand exactly one entry.
std::vector<Spawn> sSpawns;
u32 sNextObject = 0;  // what the spawners create; 0: no room
// Counts runs of CountUpdate since the last FreshChannel, which is how the tests see how far a new
// object was run ahead.
s32 sUpdates = 0;

// Installed as a test object's update routine. Both arguments are ignored because only the number
// of calls is compared.
void CountUpdate(u32, u32) { ++sUpdates; }

// Shared body of the spawner fakes: it records the call, then publishes the new object the way the
// set-up expects to find it. The row must have at least length readable bytes at its game address.
s32 Spawned(const char* name, u32 row, size_t length, s32 sun = -1) {
    const u8* p = GamePtr<const u8>(row);
    sSpawns.push_back({name, std::vector<u8>(p, p + length), D_800B2A20, sun});
    // Made nothing (no room, or the row is not for this race): the last object stays.
    if (sNextObject != 0) D_800B2A28 = sNextObject;
    // The length comes back even when nothing was made, so the return value does not reveal a
    // failure. Only an unchanged D_800B2A28 does, and the no-room case relies on that.
    return s32(length);
}

// Builds an object in test memory whose only filled field is its update routine. The offset must
// keep clear of the channel at 0x8000; the tests use 0x9000 and 0xA000.
u32 NewObject(u32 offset) {
    const u32 o = zp2test::TestWord(offset);
    // Clearing has to come before the update word is stored, or it would wipe it. Only the first
    // 64 bytes are reset.
    std::memset(GamePtr(o), 0, 64);
    GamePtr<GameObject>(o)->update = GameWord(reinterpret_cast<void*>(&CountUpdate));
    return o;
}

// One fixed place for the channel, so a test that skips FreshChannel would inherit the previous
// case's fields.
u32 ChannelWord() { return zp2test::TestWord(0x8000); }
SceneChannel& Ch() { return *GamePtr<SceneChannel>(ChannelWord()); }

// Resets the channel and the records, but not sNextObject, D_800B2A28 or the held-sound words. A
// case that depends on those must set them itself or call func_800A1194 first.
void FreshChannel() {
    std::memset(&Ch(), 0, sizeof(SceneChannel));
    sSpawns.clear();
    sUpdates = 0;
    zp2test::ClearWatchedCalls();
}

// Reads through memcpy, so the field needs no alignment within the byte vector. There is no bounds
// check: at + 2 must not pass the copied row length.
s16 Get16(const std::vector<u8>& row, size_t at) {
    s16 v;
    std::memcpy(&v, &row[at], 2);
    return v;
}
// Same reading rule as Get16, with four bytes needed from the given position.
u32 Get32(const std::vector<u8>& row, size_t at) {
    u32 v;
    std::memcpy(&v, &row[at], 4);
    return v;
}

}  // namespace

extern "C" {
// C linkage gives these fakes the plain names the game code calls. Each passes the number of row
// bytes to copy, which also bounds the indexes a test may read from Spawn::row.
s32 func_8009B928(u32 row) { return Spawned("billboard", row, 32); }
s32 func_8009C9D0(u32 row) { return Spawned("plume", row, 32); }
s32 func_800A89C8(u32 row) { return Spawned("image", row, 32); }
// The disc's row is 40 bytes, 8 more than the others, so the check on row[39] stays inside the
// copy.
s32 func_800A92A8(u32 row) { return Spawned("disc", row, 40); }
s32 func_800A6C8C(u32 row, s32 sun, u32 parent, s32 index) {
    // A parent or index other than 0 is turned into the wrong name, so the ordinary name check in
    // the test also catches bad values of these two arguments.
    return Spawned(parent == 0 && index == 0 ? "glow" : "glow?", row, 32, sun);
}
// Stands in for the formatted text call and records its list, its format and seven values after
// them, nine words in all.
s32 func_80066574(u32 list, u32 format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vector<uint64_t> args{list, format};
    // The caller must pass at least seven 32-bit values after the format. Each is sign-extended to
    // 64 bits, so -1 would be recorded as all ones rather than 0xFFFFFFFF.
    for (int i = 0; i < 7; ++i) args.push_back(uint64_t(int64_t(va_arg(ap, s32))));
    va_end(ap);
    zp2test::RecordCall("func_80066574", args);
    return 0;
}
}

// Sets up a new channel for each wrapping element and checks the row its spawner saw, the object
// kept, the frame stamp and the number of updates already run.
TEST(SceneElements, NewChannelsCreateTheirWrappedObjects) {
    struct Case {
        s32 element;
        const char* spawner;
        // behind is how many frames objectFrame lies before the current race frame; updates is how
        // often the object's update routine must have run by the time the set-up returns.
        s32 behind, updates;
    };
    // The plume and disc elements start 30 frames back and have been updated 512 times, the image
    // has been updated once, and the billboards and the glow not at all.
    const std::vector<Case> cases = {{42, "billboard", 0, 0}, {69, "billboard", 0, 0}, {67, "image", 0, 1},
                                     {68, "plume", 30, 512},  {72, "plume", 30, 512},  {70, "glow", 0, 0},
                                     {71, "disc", 30, 512}};
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        // A counting pattern makes a byte's origin visible: byte 5 of this table is 0xA0 + 5 =
        // 0xA5, which the billboard row must show.
        for (u32 i = 0; i < 32; ++i) GamePtr<u8>(GameWord(&D_80096880))[i] = u8(0xA0 + i);
        // A different base keeps the disc's table apart from the other one: its last byte is 0x40
        // + 39 = 0x67.
        for (u32 i = 0; i < 40; ++i) GamePtr<u8>(GameWord(&D_800968A0))[i] = u8(0x40 + i);
        // With the race frame at 1000, objectFrame must come out as 1000, or as 1000 - 30 = 970
        // for the plumes and the disc.
        D_80091E74 = 1000;
        for (const Case& c : cases) {
            check.Case("element " + std::to_string(c.element));
            FreshChannel();
            // A value that only the image row is expected to carry, in its halfword at 2; the
            // plume rows must hold 0 there.
            Ch().params[3] = 200;
            // Stale kind and clock values, so the later checks for 0 prove that the set-up clears
            // them.
            Ch().stateKind = 7;
            Ch().animClock = 99;
            sNextObject = NewObject(0x9000);
            // Starting from 0 separates the two checks below: the flag must read 1 inside the
            // spawner and 0 again after the set-up.
            D_800B2A20 = 0;
            // The last argument of 1 marks the channel as new. With 0 the plume element creates
            // nothing, as the reuse loop further down shows.
            func_800A0F84(c.element, ChannelWord(), 1);
            CHILD_CHECK_EQ(check, sSpawns.size(), 1u);
            // Without this the next line would index an empty vector when no spawner ran.
            if (sSpawns.size() != 1) continue;
            const Spawn& s = sSpawns[0];
            CHILD_CHECK(check, s.name == c.spawner);
            CHILD_CHECK_EQ(check, s.sceneFlag, 1);
            CHILD_CHECK_EQ(check, D_800B2A20, 0);
            CHILD_CHECK_EQ(check, Ch().object, sNextObject);
            CHILD_CHECK_EQ(check, Ch().objectFrame, 1000 - c.behind);
            // The object's own update routine does the counting, so this also proves that the
            // updates went to the object just made.
            CHILD_CHECK_EQ(check, sUpdates, c.updates);
            CHILD_CHECK_EQ(check, Ch().stateKind, 0);
            CHILD_CHECK_EQ(check, Ch().animClock, 0);
            if (c.element == 42 || c.element == 69) CHILD_CHECK_EQ(check, s.row[5], 0xA5);
            if (c.element == 71) CHILD_CHECK_EQ(check, s.row[39], 0x67);
            // The image row must take params[3] into its halfword at 2; the other fields are fixed
            // values.
            if (c.element == 67) {
                CHILD_CHECK_EQ(check, s.row[0], 9);
                CHILD_CHECK_EQ(check, s.row[1], 7);
                CHILD_CHECK_EQ(check, Get16(s.row, 2), 200);
                CHILD_CHECK_EQ(check, Get32(s.row, 16), 0x10000u);
                CHILD_CHECK_EQ(check, Get32(s.row, 20), 0u);
            }
            // Both plume elements share one row layout, so they share these checks.
            if (c.element == 68 || c.element == 72) {
                CHILD_CHECK_EQ(check, s.row[0], 3);
                CHILD_CHECK_EQ(check, s.row[1], 7);
                CHILD_CHECK_EQ(check, Get16(s.row, 2), 0);
                CHILD_CHECK_EQ(check, Get16(s.row, 4), 1);
                CHILD_CHECK_EQ(check, Get32(s.row, 20), 0x10000u);
                CHILD_CHECK_EQ(check, s.row[24], 0);
            }
            if (c.element == 70) {
                CHILD_CHECK_EQ(check, s.row[0], 6);
                CHILD_CHECK_EQ(check, s.row[1], 7);
                CHILD_CHECK_EQ(check, Get16(s.row, 20), 1);
                // Only the glow's spawner takes this argument. A missing pass-through would leave
                // another value here.
                CHILD_CHECK_EQ(check, s.sun, 1);
            }
        }
        // A reused channel keeps what it has; other elements create nothing.
        for (s32 element : {68, 13, 24, 66, 73}) {
            check.Case("no creation for " + std::to_string(element));
            FreshChannel();
            // An arbitrary word that is no real object. It must survive untouched, so any attempt
            // to create or clear shows up.
            Ch().object = 0x4444;
            // Element 68 does create on a new channel, so it is passed 0 to test reuse. The other
            // four are passed 1 and must still create nothing.
            func_800A0F84(element, ChannelWord(), element == 68 ? 0 : 1);
            CHILD_CHECK_EQ(check, sSpawns.size(), 0u);
            CHILD_CHECK_EQ(check, Ch().object, 0x4444u);
        }
        // No heap room: the channel holds no object and nothing is updated,
        // even when an earlier object is still the last one made.
        check.Case("no room");
        FreshChannel();
        // The fake now leaves D_800B2A28 alone, as a spawner that made nothing does.
        sNextObject = 0;
        // A leftover object that is still valid. If the set-up took D_800B2A28 without clearing it
        // first, the channel would adopt this object and sUpdates would rise.
        D_800B2A28 = NewObject(0xA000);
        D_800B2A20 = 1;  // a caller's own scene flag is put back
        func_800A0F84(68, ChannelWord(), 1);
        CHILD_CHECK_EQ(check, Ch().object, 0u);
        CHILD_CHECK_EQ(check, sUpdates, 0);
        CHILD_CHECK_EQ(check, D_800B2A20, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Binds the same script twice to one instance and requires one plume in total, kept in the first
// channel.
TEST(SceneElements, ARebindDoesNotCreateASecondPlume) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        sSpawns.clear();
        sNextObject = NewObject(0x9000);
        const u32 instance = zp2test::TestWord(0);
        // The instance must be prepared before the first bind, since nothing here clears its
        // memory by hand.
        func_8009DC54(instance);
        zp2test::SceneScriptSpec s;
        s.frameCount = 4;
        // One channel, standing still, with the plume element, so every recorded spawn belongs to
        // it.
        s.channels.push_back(zp2test::StillChannel(68, {1, 2, 3}, {0, 0, 1}));
        // Placed at 0x10000 to stay clear of the instance at offset 0 and the object at 0x9000.
        const u32 script = zp2test::PlaceSceneScript(s, zp2test::TestWord(0x10000));
        func_8009E098(script, instance);
        // The second bind meets a channel that is already bound to the same script. Creating again
        // here would give a second entry in sSpawns.
        func_8009E098(script, instance);
        func_8009E318(instance, 0, 1);
        CHILD_CHECK_EQ(check, sSpawns.size(), 1u);
        CHILD_CHECK_EQ(check, GamePtr<SceneInstance>(instance)->channels[0].object, sNextObject);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Steps the rider elements through repeated and changed states and checks when the clock restarts,
// advances, wraps or stands still.
TEST(SceneElements, RiderClocksRestartOnANewStateAndWrapAfterTheAnimation) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        // Gives each animation a length of 4 frames. At 256 clock units a frame the clock must
        // wrap at 1024.
        zp2test::SetAnswers("func_800AE614", {4});
        // Two distinct addresses, so the checks can tell which of these words func_800A1030
        // returned for a kind.
        D_8018D714 = zp2test::TestWord(0x7000);
        D_8018D70C = zp2test::TestWord(0x7100);
        for (s32 fast : {0, 1}) {
            check.Case(fast ? "whole frames" : "half frames");
            FreshChannel();
            // Selects the clock step: 256 a call when set, 128 when clear.
            D_800B332C = fast;
            // The first call with a kind the channel does not yet have only stores the kind and
            // restarts the clock; it does not advance it.
            func_800A11EC(24, ChannelWord(), 2, 0);
            CHILD_CHECK_EQ(check, Ch().stateKind, 2);
            CHILD_CHECK_EQ(check, Ch().animClock, 0);
            func_800A11EC(24, ChannelWord(), 2, 0);
            func_800A11EC(24, ChannelWord(), 2, 0);
            // Two calls after the restart: 2 x 256 = 512 at whole frames, 2 x 128 = 256 at half
            // frames.
            CHILD_CHECK_EQ(check, Ch().animClock, fast ? 512 : 256);
            // Animation 4 of the table for state 2.
            CHILD_CHECK_EQ(check, s32(zp2test::WatchedCalls("func_800AE614").back().args[0]), 4);
            // The clock stands above 0 here, so reading 0 afterwards proves the restart on a
            // changed kind.
            func_800A11EC(30, ChannelWord(), 5, 0);
            CHILD_CHECK_EQ(check, Ch().stateKind, 5);
            CHILD_CHECK_EQ(check, Ch().animClock, 0);
            // The number of calls to reach 4 x 256 = 1024: four steps of 256 or eight of 128.
            const s32 advances = fast ? 4 : 8;  // 4 frames of 256
            for (s32 i = 1; i <= advances; ++i) {
                func_800A11EC(30, ChannelWord(), 5, 0);
                // At whole frames the clock reads 256, 512, 768 and then 0. It returns to 0 on
                // reaching the length and never shows 1024.
                CHILD_CHECK_EQ(check, Ch().animClock, i == advances ? 0 : i * (fast ? 256 : 128));
            }
            // For kind 5 the length is asked for the animation held in D_8018D714.
            CHILD_CHECK_EQ(check, s32(zp2test::WatchedCalls("func_800AE614").back().args[0]), s32(D_8018D714));
            // Kind 0 holds the clock still.
            func_800A11EC(25, ChannelWord(), 0, 0);
            // The repeated call matters: with any kind that runs, a second call would have moved
            // the clock to 128 or 256.
            func_800A11EC(25, ChannelWord(), 0, 0);
            CHILD_CHECK_EQ(check, Ch().animClock, 0);
        }
        D_800B332C = 0;
        // Other elements only take the kind; the clock is the riders' alone.
        FreshChannel();
        func_800A11EC(13, ChannelWord(), 3, 0);
        // A rider's clock would stand at 128 after this second call, so 0 below shows that element
        // 13 does not run it.
        func_800A11EC(13, ChannelWord(), 3, 0);
        CHILD_CHECK_EQ(check, Ch().stateKind, 3);
        CHILD_CHECK_EQ(check, Ch().animClock, 0);
        // The table from kind to animation: kind 2 gives 4, kinds 4 and 5 read their words at call
        // time, and kinds 0 and 3 fall back to 5.
        CHILD_CHECK_EQ(check, func_800A1030(2), 4);
        CHILD_CHECK_EQ(check, func_800A1030(4), s32(D_8018D70C));
        CHILD_CHECK_EQ(check, func_800A1030(5), s32(D_8018D714));
        CHILD_CHECK_EQ(check, func_800A1030(0), 5);
        CHILD_CHECK_EQ(check, func_800A1030(3), 5);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// One trigger's sound starts: sound, volume, pitch.
struct Start {
    s32 sound, volume;
    f32 pitch;
    // Compares pitch exactly, without tolerance, so the expected values must be written as the
    // same f32 literals.
    bool operator==(const Start&) const = default;
};

// Fires each trigger on a silent channel and compares the full ordered list of sounds it starts.
TEST(SceneElements, EveryTriggerPlaysItsSounds) {
    struct Case {
        s32 trigger;
        u8 voice;  // the selected bike's byte
        std::vector<Start> want;
    };
    // Triggers 10, 11 and 13 appear twice because the bike's byte changes one of their sounds, for
    // example 44 against 45. Trigger 17 starts nothing at once; its sound comes later, which the
    // next test covers.
    const std::vector<Case> cases = {
        {0, 1, {}},
        {1, 1, {{15, 40000, 0.8f}}},
        {2, 1, {{8, 55000, 0.75f}}},
        {3, 1, {{30, 60000, 1.0f}}},
        {4, 1, {{11, 65536, 1.0f}, {11, 65536, 1.0f}}},
        {5, 1, {{22, 65536, 1.0f}}},
        {6, 1, {{27, 30000, 0.8f}, {26, 20000, 0.75f}}},
        {8, 1, {{23, 40000, 1.0f}}},
        {9, 1, {{23, 40000, 1.0f}}},
        {10, 1, {{44, 65536, 1.0f}}},
        {10, 0, {{45, 65536, 1.0f}}},
        {11, 1, {{30, 65536, 1.0f}, {42, 65536, 1.0f}}},
        {11, 0, {{30, 65536, 1.0f}, {43, 65536, 1.0f}}},
        {12, 1, {{39, 65536, 1.0f}}},
        {13, 1, {{40, 65536, 1.0f}}},
        {13, 0, {{41, 65536, 1.0f}}},
        {14, 1, {{50, 65536, 1.0f}}},
        {15, 1, {{61, 65536, 1.0f}}},
        {16, 1, {{14, 40000, 1.5f}}},
        {17, 1, {}},
        {18, 1, {}},
        {7, 1, {}},  // no loop held
    };
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        // The selection of 17 leads to index 4 of D_80092B38, the one byte set to the case's voice
        // below.
        D_800B3320 = 13 + 4;  // bike 4's byte
        for (const Case& c : cases) {
            check.Case("trigger " + std::to_string(c.trigger) + " voice " + std::to_string(c.voice));
            // Held sounds must be dropped before each case. Trigger 9 follows 8 in the table, and
            // while the sound from 8 is held it would start nothing.
            func_800A1194();
            FreshChannel();
            // Every other byte gets the opposite value (0 for voice 1, 1 for voice 0), so reading
            // the wrong bike's byte picks the wrong sound.
            std::memset(D_80092B38, 1 - c.voice, sizeof D_80092B38);
            D_80092B38[4] = c.voice;
            func_800A11EC(50, ChannelWord(), 0, c.trigger);
            std::vector<Start> got;
            for (const auto& p : soundwatch::Posts("start")) {
                got.push_back({s32(p.first), p.volume, p.pitch});
                CHILD_CHECK_EQ(check, p.pan, 64);
                CHILD_CHECK_EQ(check, p.mix, 0);
            }
            // Order counts as well as content: trigger 6 must start 27 before 26.
            CHILD_CHECK(check, got == c.want);
        }
        func_800A1194();
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Follows the two held sounds and the delayed one through repeat triggers, volume updates,
// time-out and the common stop. The steps build on each other's state, so their order matters.
TEST(SceneElements, HeldSoundsLoopTimeOutAndStop) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        func_800A1194();
        FreshChannel();
        // Trigger 6 twice: one loop, kept at 20,000 x the volume factor.
        func_800A11EC(50, ChannelWord(), 0, 6);
        // The handle of the running loop. Later posts name the sound by this value, so it is saved
        // before anything can clear it.
        const u32 loop = D_800B3330;
        CHILD_CHECK(check, loop != 0);
        func_800A11EC(50, ChannelWord(), 0, 6);
        // The first trigger accounts for both starts, 27 and 26. The repeat adds neither while the
        // loop is held.
        CHILD_CHECK_EQ(check, soundwatch::Posts("start").size(), 2u);
        CHILD_CHECK_EQ(check, D_800B3330, loop);
        soundwatch::ClearPosts();
        // The factor scales the loop's own volume: 20,000 x 0.5 = 10,000. Pitch and pan stay as
        // they were.
        func_800A109C(0.5f);
        auto updates = soundwatch::Posts("update");
        CHILD_CHECK(check, updates.size() == 1 && updates[0].first == loop && updates[0].volume == 10000 &&
                               updates[0].pitch == 0.75f && updates[0].pan == 64);
        // Trigger 7 stops it with sound 28.
        soundwatch::ClearPosts();
        func_800A11EC(50, ChannelWord(), 0, 7);
        const auto posts = soundwatch::Posts();
        // The closing sound must be started before the loop is stopped; the posts are compared in
        // that order.
        CHILD_CHECK(check, posts.size() == 2 && posts[0].kind == "start" && posts[0].first == 28 &&
                               posts[0].volume == 40000 && posts[1].kind == "stop" && posts[1].first == loop);
        CHILD_CHECK_EQ(check, D_800B3330, 0u);

        // Trigger 9 on race frame 1,000: kept through 1,025, stopped at 1,026.
        D_80091E74 = 1000;
        func_800A11EC(50, ChannelWord(), 0, 9);
        const u32 timed = D_800B3334;
        CHILD_CHECK(check, timed != 0);
        // Trigger 8 shares the timed slot with trigger 9, so the handle must not change.
        func_800A11EC(50, ChannelWord(), 0, 8);  // one timed sound at a time
        CHILD_CHECK_EQ(check, D_800B3334, timed);
        // The limit is 25 frames after the start: 1000 + 25 = 1025 still gets an update and 1026
        // gets the stop.
        for (u32 frame = 1001; frame <= 1026; ++frame) {
            soundwatch::ClearPosts();
            D_80091E74 = frame;
            func_800A109C(2.0f);
            const auto p = soundwatch::Posts();
            if (frame < 1026) {
                // The volume has a ceiling: 40,000 x 2.0 would be 80,000, but the update must
                // carry 70,000.
                CHILD_CHECK(check, p.size() == 1 && p[0].kind == "update" && p[0].volume == 70000);
            } else {
                CHILD_CHECK(check, p.size() == 1 && p[0].kind == "stop" && p[0].first == timed);
            }
        }
        CHILD_CHECK_EQ(check, D_800B3334, 0u);

        // Trigger 17: sound 100 once the retrace counter is 30 on.
        D_80173D08 = 500;
        // Only arms the sound and notes the counter at 500; the start is left to func_800A109C.
        func_800A11EC(50, ChannelWord(), 0, 17);
        soundwatch::ClearPosts();
        // 529 - 500 = 29, one short of the delay. No sound is held at this point, so there must be
        // no post of any kind.
        D_80173D08 = 529;
        func_800A109C(1.0f);
        CHILD_CHECK_EQ(check, soundwatch::Posts().size(), 0u);
        D_80173D08 = 530;
        func_800A109C(1.0f);
        // The second call at the same count proves that the sound fires once and is then disarmed.
        func_800A109C(1.0f);
        const auto shot = soundwatch::Posts("start");
        CHILD_CHECK(check, shot.size() == 1 && shot[0].first == 100 && shot[0].volume == 65536);

        // The stop: both held sounds and the armed one-shot.
        func_800A11EC(50, ChannelWord(), 0, 6);
        func_800A11EC(50, ChannelWord(), 0, 8);
        func_800A11EC(50, ChannelWord(), 0, 17);
        // Taken before the stop, which zeroes both words; the stop posts can only be matched
        // against saved handles.
        const u32 held[2] = {D_800B3330, D_800B3334};
        soundwatch::ClearPosts();
        func_800A1194();
        const auto stops = soundwatch::Posts("stop");
        // The loop is stopped first, then the timed sound. The armed sound has not started, so it
        // produces no stop post.
        CHILD_CHECK(check, stops.size() == 2 && stops[0].first == held[0] && stops[1].first == held[1]);
        // Adding the three words checks them together: each must have gone back to 0.
        CHILD_CHECK_EQ(check, D_800B3330 + D_800B3334 + u32(D_800B3344), 0u);
        // The sound was armed with the counter at 530 and would be due at 560. At 600 it would
        // fire if the stop had left it armed.
        D_80173D08 = 600;
        soundwatch::ClearPosts();
        func_800A109C(1.0f);
        CHILD_CHECK_EQ(check, soundwatch::Posts().size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Expects three calls in a row: one that opens the text run, the formatted call and one that
// closes it.
TEST(SceneElements, TheDebugLineIsOneFormattedRun) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        zp2test::ClearWatchedCalls();
        func_8009FE80(77, 3);
        const auto calls = zp2test::WatchedCalls();
        CHILD_CHECK_EQ(check, calls.size(), 3u);
        // Guards the indexing below when the number of calls is wrong.
        if (calls.size() == 3) {
            CHILD_CHECK(check, calls[0].name == "func_80065224");
            CHILD_CHECK(check, calls[2].name == "func_80065274");
            // The address of the list pointer, the format and seven values ending in the first
            // argument, 77. The second argument, 3, does not appear among them.
            const std::vector<uint64_t> want = {GameWord(&D_80173CC0), GameWord(D_800968C8), 32, 68, 320, 240, 5,
                                                0xFFFFFF, 77};
            CHILD_CHECK(check, calls[1].args == want);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
