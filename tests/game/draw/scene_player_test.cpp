// The scene player on builder scripts: binding, advancing, positioning,
// orientation and the sorted draw list; the element entry points and the draw
// pass watched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/draw/draw.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/scene_script.h"
#include "zp2_data.h"

// Each ScenePlayer body describes a script, places it in test memory, binds it with func_8009E098,
// steps it with func_8009E3E4 and, where drawing matters, runs func_8009EDA8, then reads the
// channels back. The helpers share one instance, so Fresh has to run before each bind of a new
// case. Arguments of the draw pass collect in sDrawn, while calls to the element functions are
// looked up by name. The bodies run inside RunGameThread and return their failure count, which the
// test expects as exit code 0. The SceneCurves tests call the geometry functions directly on local
// arrays.
ZP2_WATCH(void, func_800A0F84, (s32 element, u32 channel, s32 isNew), (element, channel, isNew))
ZP2_WATCH(void, func_800A11EC, (s32 element, u32 channel, s32 kind, s32 trigger), (element, channel, kind, trigger))
ZP2_WATCH(void, func_800A1028, (s32 element, u32 channel, s32 flag), (element, channel, flag))

namespace {

using zp2test::ChildChecks;
using zp2test::SceneScriptSpec;

// Each draw-pass call: the listed channels' element numbers and channel indices.
struct Drawn {
    // Parallel arrays: the same index in both describes the same list entry, in the order the list
    // had it.
    std::vector<s32> elements, channels;
};
// Grows by one per call of the draw pass. A draw that lists nothing makes no call, so it leaves no
// empty entry here.
std::vector<Drawn> sDrawn;

// The functions under test take the instance as a 32-bit game address; Scene and Ch turn the same
// word into a host reference.
u32 Inst() { return zp2test::TestWord(0); }
SceneInstance& Scene() { return *GamePtr<SceneInstance>(Inst()); }
SceneChannel& Ch(int i) { return Scene().channels[i]; }
// Turns a channel's game address back into its index by its distance from channel 0: two channel
// sizes past it gives 2. It holds for addresses of this instance's channels, not for another's.
s32 IndexOf(u64 channel) { return s32((channel - GameWord(&Scene().channels[0])) / sizeof(SceneChannel)); }

// The default offset keeps the script clear of the instance at offset 0. Two scripts needed at
// once must have different offsets, or the second overwrites the first.
u32 Place(const SceneScriptSpec& s, u32 offset = 0x10000) {
    return zp2test::PlaceSceneScript(s, zp2test::TestWord(offset));
}

// The 0x5A fill comes before the set-up call, so a field the set-up leaves out shows as garbage
// and not as a lucky zero. The records are cleared last, so a test counts from its own first bind.
void Fresh() {
    std::memset(GamePtr(Inst()), 0x5A, sizeof(SceneInstance));
    func_8009DC54(Inst());
    sDrawn.clear();
    zp2test::ClearWatchedCalls();
}

std::vector<zp2test::WatchedCall> Calls(const char* name) { return zp2test::WatchedCalls(name); }

}  // namespace

// Stands in for the draw pass under the linker's wrap naming and does not call on to the real one.
// The element numbers are copied during the call, because a later bind or release can change the
// channels the list points to.
extern "C" void __wrap_func_800A6064(u32 instance, u32 list, s32 count) {
    Drawn d;
    const u32* entries = GamePtr<const u32>(list);
    for (s32 i = 0; i < count; ++i) {
        d.elements.push_back(GamePtr<SceneChannel>(entries[i])->element);
        d.channels.push_back(IndexOf(entries[i]));
    }
    (void)instance;
    sDrawn.push_back(d);
}

TEST(ScenePlayer, ThirtyHeadersFillTheTwentyFourChannels) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 5;
        // Elements run from 100 to 129. The first 24 headers take channels 0 to 23 in order, and
        // the last six find no channel left.
        for (int i = 0; i < 30; ++i) s.channels.push_back(zp2test::StillChannel(uint16_t(100 + i), {1, 2, 3}, {0, 0, 1}));
        func_8009E098(Place(s), Inst());
        for (int i = 0; i < 24; ++i) {
            CHILD_CHECK_EQ(check, Ch(i).active, 1);
            CHILD_CHECK_EQ(check, Ch(i).element, 100 + i);
        }
        const auto setups = Calls("func_800A0F84");
        CHILD_CHECK_EQ(check, setups.size(), 24u);
        // The third argument is 1 because each channel was empty before; for the same reason no
        // release is expected below.
        for (const auto& c : setups) CHILD_CHECK_EQ(check, c.args[2], 1u);
        CHILD_CHECK_EQ(check, Calls("func_800A1028").size(), 0u);
        // The count is the script's own, not the number of channels bound, so code that loops over
        // channels cannot use it as a bound.
        CHILD_CHECK_EQ(check, Scene().channelCount, 30);
        CHILD_CHECK_EQ(check, Scene().frameCount, 5);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, ARebindReusesEveryChannelAndRestartsItsState) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 5;
        for (int i = 0; i < 3; ++i) s.channels.push_back(zp2test::StillChannel(uint16_t(24 + i), {0, 0, 0}, {0, 0, 1}));
        const u32 script = Place(s);
        func_8009E098(script, Inst());
        for (int i = 0; i < 3; ++i) {
            // Leaves marks that tell a restart from a plain reuse: the state and the clock must go
            // back to 0, while the object must survive, since the channel keeps its element.
            Ch(i).stateKind = 4;
            Ch(i).animClock = 900;
            Ch(i).object = 0x1234;
        }
        zp2test::ClearWatchedCalls();
        func_8009E098(script, Inst());
        const auto setups = Calls("func_800A0F84"), releases = Calls("func_800A1028");
        CHILD_CHECK_EQ(check, setups.size(), 3u);
        CHILD_CHECK_EQ(check, releases.size(), 3u);
        // A failed count does not end the body, so the sizes are tested again here before the
        // calls are indexed.
        for (int i = 0; i < 3 && i < int(setups.size()) && i < int(releases.size()); ++i) {
            CHILD_CHECK_EQ(check, IndexOf(setups[i].args[1]), i);
            // Reuse for the same element passes 0 to both set-up and release, where an eviction
            // passes 1 to both. That flag is what separates a restart from a change of element.
            CHILD_CHECK_EQ(check, setups[i].args[2], 0u);
            CHILD_CHECK_EQ(check, releases[i].args[2], 0u);
            CHILD_CHECK_EQ(check, Ch(i).stateKind, 0);
            CHILD_CHECK_EQ(check, Ch(i).animClock, 0);
            // The object is kept over the rebind; losing it would mean building the element's
            // object again for each restart.
            CHILD_CHECK_EQ(check, Ch(i).object, 0x1234u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, AnElementIdleNineFramesIsEvictedOneIdleEightIsNot) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        // The two values sit on either side of the limit: a channel idle for 8 advances is kept,
        // one idle for 9 may be taken.
        for (int idle : {8, 9}) {
            check.Case("idle " + std::to_string(idle));
            Fresh();
            SceneScriptSpec full;
            for (int i = 0; i < 24; ++i) full.channels.push_back(zp2test::StillChannel(uint16_t(200 + i), {}, {0, 0, 1}));
            SceneScriptSpec other;
            // Fifty frames keep the nine advances well short of the last frame.
            other.frameCount = 50;
            other.channels.push_back(zp2test::StillChannel(300, {}, {0, 0, 1}));
            func_8009E098(Place(full), Inst());
            const u32 second = Place(other, 0x20000);
            // This bind also takes the first script's channels out of play, so the advances that
            // follow count as idle time for them.
            func_8009E098(second, Inst());  // no room: every channel holds an element
            for (int i = 0; i < idle; ++i) func_8009E3E4(Inst(), 1.0f);
            CHILD_CHECK_EQ(check, Ch(0).idle, idle);
            zp2test::ClearWatchedCalls();
            func_8009E098(second, Inst());
            const bool evicted = idle > 8;
            CHILD_CHECK_EQ(check, Ch(0).element, evicted ? 300 : 200);
            CHILD_CHECK_EQ(check, Ch(0).active, evicted ? 1 : 0);
            const auto releases = Calls("func_800A1028"), setups = Calls("func_800A0F84");
            // All 24 channels are equally idle, but one header needs one channel, so a single
            // release is expected, that of channel 0.
            CHILD_CHECK_EQ(check, releases.size(), evicted ? 1u : 0u);
            CHILD_CHECK_EQ(check, setups.size(), evicted ? 1u : 0u);
            if (evicted && releases.size() == 1 && setups.size() == 1) {
                CHILD_CHECK_EQ(check, s32(releases[0].args[0]), 200);
                CHILD_CHECK_EQ(check, releases[0].args[2], 1u);
                CHILD_CHECK_EQ(check, s32(setups[0].args[0]), 300);
                CHILD_CHECK_EQ(check, setups[0].args[2], 1u);
            }
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, AMovingChannelStartsFacingAlongItsFirstStepAStaticOneAtP0) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 3;
        s.channels.push_back(zp2test::MovingChannel(13, {0, 0, 0}, {30, 0, 0}, 3));  // frame 1 at x 15
        s.channels.push_back(zp2test::StillChannel(14, {3, 2, -3}, {0, 0, 5}));
        func_8009E098(Place(s), Inst());
        CHILD_CHECK_NEAR(check, Ch(0).pos[0], 0.0f, 1e-4f);
        // The previous position is set one first step behind the start: 0 - 15 = -15. The
        // direction is then 0 - (-15) = 15, the raw step.
        CHILD_CHECK_NEAR(check, Ch(0).prevPos[0], -15.0f, 1e-3f);
        CHILD_CHECK_NEAR(check, Ch(0).dir[0], 15.0f, 1e-3f);  // not normalised
        CHILD_CHECK_NEAR(check, Ch(0).dir[1], 0.0f, 1e-6f);
        const f32 want[3] = {3, 2, -3};
        for (int i = 0; i < 3; ++i) {
            CHILD_CHECK_NEAR(check, Ch(1).pos[i], want[i], 1e-6f);
            CHILD_CHECK_NEAR(check, Ch(1).prevPos[i], want[i], 1e-6f);
        }
        // Binding does not yet take over the script's direction, whose y is 0. A static channel
        // gets that from the orientation pass in func_8009EDA8.
        CHILD_CHECK_EQ(check, Ch(1).dir[1], -1.0f);
        // A static channel has no key array, and 0 marks that.
        CHILD_CHECK_EQ(check, Ch(1).keys, 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, AdvancingMovesAtMostOneFrameAndStopsOnTheLast) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 100;
        s.channels.push_back(zp2test::MovingChannel(13, {0, 0, 0}, {99, 0, 0}, 100));
        const u32 script = Place(s);
        func_8009E098(script, Inst());
        // A step of 2.5 is cut to one whole frame and the rest is dropped, not carried over: frame
        // 1 with fraction 0, so x is 1 and not 2.5.
        func_8009E3E4(Inst(), 2.5f);
        CHILD_CHECK_EQ(check, Scene().frame, 1);
        CHILD_CHECK_EQ(check, Scene().fraction, 0.0f);
        CHILD_CHECK_NEAR(check, Ch(0).pos[0], 1.0f, 2e-3f);
        func_8009E3E4(Inst(), 0.5f);
        CHILD_CHECK_NEAR(check, Ch(0).pos[0], 1.5f, 2e-3f);  // between frames 1 and 2
        // Far more steps than frames are left, so the scene must rest on the last index, 99,
        // without wrapping or reading past the keys.
        for (int i = 0; i < 300; ++i) func_8009E3E4(Inst(), 1.0f);
        CHILD_CHECK_EQ(check, Scene().frame, 99);
        CHILD_CHECK_NEAR(check, Ch(0).pos[0], 99.0f, 3e-3f);

        func_8009E318(Inst(), 0, 1);
        CHILD_CHECK_EQ(check, Scene().frame, 0);
        CHILD_CHECK_EQ(check, Ch(0).active, 1);
        func_8009E318(Inst(), 99, 0);
        CHILD_CHECK_EQ(check, Scene().frame, 99);
        CHILD_CHECK_EQ(check, Scene().fraction, 0.0f);
        // A jump past the end is held to the last frame, 100 - 1 = 99.
        func_8009E318(Inst(), 500, 0);
        CHILD_CHECK_EQ(check, Scene().frame, 99);
        func_8009E318(Inst(), 4, 1);
        CHILD_CHECK_EQ(check, Scene().frame, 4);
        // The console landed on frame -1 here and never moved again.
        func_8009E318(Inst(), 0, 0);
        CHILD_CHECK_EQ(check, Scene().frame, 0);
        CHILD_CHECK_EQ(check, Scene().fraction, 0.0f);
        CHILD_CHECK_NEAR(check, Ch(0).pos[0], 0.0f, 2e-3f);
        // After the jump to frame 0 the scene must still be able to move on.
        func_8009E3E4(Inst(), 1.0f);
        CHILD_CHECK_EQ(check, Scene().frame, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, ATriggerFiresOnceOnTheAdvanceThatLandsOnItsFirstFrame) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 4;
        zp2test::SceneChannelSpec c = zp2test::MovingChannel(50, {0, 0, 0}, {3, 0, 0}, 4);
        // Each record gives its first frame, visibility, scale, kind and trigger, in that order.
        // Segment 1 begins at frame 1 with kind 6 and trigger 5.
        c.segments = {{0, 1, 4096, 0, 9}, {1, 1, 4096, 6, 5}, {3, 1, 4096, 0, 0}};
        // The keys of frames 1 to 3 point at segment 1, which therefore needs a curve of its own
        // next to segment 0's.
        c.curves.push_back(c.curves[0]);
        c.keys[0].segment = 0;
        for (int f = 1; f < 4; ++f) c.keys[f].segment = 1;
        s.channels.push_back(c);
        func_8009E098(Place(s), Inst());
        std::vector<int> fired;
        for (int step = 1; step <= 12; ++step) {
            zp2test::ClearWatchedCalls();
            // A quarter is exact in binary, so four steps make exactly 1.0 and the landing on
            // frame 1 falls on step 4 without rounding.
            func_8009E3E4(Inst(), 0.25f);
            const auto steps = Calls("func_800A11EC");
            CHILD_CHECK_EQ(check, steps.size(), 1u);
            if (steps.empty()) continue;
            // Packs step and trigger into one number: trigger 5 on step 4 is 4 * 100 + 5 = 405. A
            // repeat on a later step would add a second entry.
            if (steps[0].args[3] != 0) fired.push_back(step * 100 + int(steps[0].args[3]));
            // The kind follows the key's segment, not the record's first frame: step 12 reaches
            // frame 3, where the last record has kind 0, yet the key still names segment 1 and the
            // kind stays 6.
            CHILD_CHECK_EQ(check, s32(steps[0].args[2]), Scene().frame >= 1 ? 6 : 0);
        }
        // Trigger 5 on the fourth quarter step; segment 0's trigger 9 never.
        CHILD_CHECK(check, fired == std::vector<int>{405});
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// One channel drawn at frame 0 with its orientation pass.
struct Orientation {
    const char* name;
    zp2test::SceneChannelSpec channel;
    // Roll in degrees and scale as a factor; the script stores 64ths of a degree, and 4096 for a
    // scale of 1.0.
    f32 wantRoll, wantScale;
    f32 wantDir[3], wantUp[3];
};

TEST(ScenePlayer, OrientationRollScaleAndUpVector) {
    auto rolled = zp2test::MovingChannel(13, {0, 0, 0}, {3, 0, 0}, 2);  // along x: up (0, 0, 1) before the roll
    rolled.segments = {{0, 1, 4096, 0, 0, 170 * 64}, {1, 1, 4096, 0, 0, -170 * 64}};
    // 32768 is half of 65536, the full length of a segment. The roll takes the short way round,
    // from 170 to 190, so halfway is 180, reported as -180; a plain average would give 0.
    rolled.keys[0].segmentPos = 32768;
    auto scaled = zp2test::MovingChannel(13, {0, 0, 0}, {3, 0, 0}, 2);
    scaled.segments = {{0, 1, 4096}, {1, 1, 8192}};
    // A quarter of the way from 1.0 to 2.0: 1 + 0.25 * (2 - 1) = 1.25.
    scaled.keys[0].segmentPos = 16384;
    auto quarter = zp2test::MovingChannel(13, {0, 0, 0}, {3, 0, 0}, 2);
    // With the same roll at both ends the position in the segment does not matter. The sense is
    // left-handed about the direction: 90 degrees about +x takes up from +z to +y.
    quarter.segments = {{0, 1, 4096, 0, 0, 90 * 64}, {1, 1, 4096, 0, 0, 90 * 64}};
    const std::vector<Orientation> cases = {
        {"170 to -170 halfway is -180: the up vector turned over", rolled, -180.0f, 1.0f, {1, 0, 0}, {0, 0, -1}},
        {"a quarter roll turns up about the direction", quarter, 90.0f, 1.0f, {1, 0, 0}, {0, 1, 0}},
        {"scale blended between the segment records", scaled, 0.0f, 1.25f, {1, 0, 0}, {0, 0, 1}},
        {"a static direction along z takes its up from x", zp2test::StillChannel(13, {0, 0, 0}, {0, 0, 2}), 0.0f, 1.0f,
         {0, 0, 1}, {1, 0, 0}},
        {"a static direction along y", zp2test::StillChannel(13, {5, 5, 5}, {0, 4, 0}), 0.0f, 1.0f, {0, 1, 0},
         {0, 0, 1}},
    };
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        for (const Orientation& c : cases) {
            check.Case(c.name);
            Fresh();
            SceneScriptSpec s;
            s.frameCount = 2;
            s.channels.push_back(c.channel);
            func_8009E098(Place(s), Inst());
            func_8009EDA8(Inst());
            // The sign counts: 180 describes the same turn as -180 but would not pass.
            CHILD_CHECK_NEAR(check, Ch(0).roll, c.wantRoll, 1e-3f);
            CHILD_CHECK_NEAR(check, Ch(0).scale, c.wantScale, 1e-5f);
            for (int i = 0; i < 3; ++i) {
                CHILD_CHECK_NEAR(check, Ch(0).dir[i], c.wantDir[i], 1e-5f);
                CHILD_CHECK_NEAR(check, Ch(0).up[i], c.wantUp[i], 1e-4f);
            }
            CHILD_CHECK_EQ(check, sDrawn.size(), 1u);
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, AnInvisibleSegmentKeepsTheLastOrientationAndIsNotListed) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 3;
        auto c = zp2test::MovingChannel(13, {0, 0, 0}, {6, 0, 0}, 3);
        c.curves[0].direction = zp2test::Line({1, 0, 0}, {0, 1, 0});
        // The middle record is invisible and both later ones have scale 8192, so orienting frame 1
        // would set the scale to 2.0 in place of the first draw's value.
        c.segments = {{0, 1, 4096}, {1, 0, 8192}, {2, 1, 8192}};
        c.curves.push_back(c.curves[0]);
        // Puts frame 1, reached by the single advance below, into the invisible segment.
        c.keys[1].segment = 1;
        s.channels.push_back(c);
        func_8009E098(Place(s), Inst());
        func_8009EDA8(Inst());
        const f32 dir[3] = {Ch(0).dir[0], Ch(0).dir[1], Ch(0).dir[2]};
        const f32 up[3] = {Ch(0).up[0], Ch(0).up[1], Ch(0).up[2]};
        const f32 scale = Ch(0).scale;
        func_8009E3E4(Inst(), 1.0f);
        func_8009EDA8(Inst());
        CHILD_CHECK_EQ(check, Ch(0).visible, 0);
        CHILD_CHECK_EQ(check, Ch(0).scale, scale);
        for (int i = 0; i < 3; ++i) CHILD_CHECK_EQ(check, Ch(0).up[i], up[i]);
        // The position step moved the direction; the orientation pass did not normalise or turn it.
        CHILD_CHECK_NEAR(check, Ch(0).dir[0], 3.0f, 1e-3f);
        // x runs 0, 3, 6 over the three frames, so the raw step is 3 long, where an orientation
        // pass would have left a unit vector.
        CHILD_CHECK(check, dir[0] != Ch(0).dir[0]);
        CHILD_CHECK_EQ(check, sDrawn.size(), 1u);  // the second draw listed nothing
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, TheCameraAimsAtTheFirstTargetAndTheListIsSortedStably) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 2;
        for (uint16_t e : {30, 5, 2, 30, 1, 5, 2}) s.channels.push_back(zp2test::StillChannel(e, {0, 0, 0}, {0, 0, 1}));
        // Two channels hold element 2, and the first in channel order is the target. From (4, 0,
        // 0) to (10, 0, 0) the aim is (1, 0, 0); the other, at (0, 10, 0), would have turned it
        // towards +y.
        s.channels[2].curves[0].position[0] = {10, 0, 0};
        s.channels[6].curves[0].position[0] = {0, 10, 0};
        s.channels[4].curves[0].position[0] = {4, 0, 0};
        func_8009E098(Place(s), Inst());
        func_8009EDA8(Inst());
        CHILD_CHECK_NEAR(check, Ch(4).dir[0], 1.0f, 1e-6f);
        CHILD_CHECK_NEAR(check, Ch(4).dir[1], 0.0f, 1e-6f);
        CHILD_CHECK_NEAR(check, Ch(4).dir[2], 0.0f, 1e-6f);
        // Other elements keep their own aim.
        CHILD_CHECK_NEAR(check, Ch(0).dir[2], 1.0f, 1e-6f);
        CHILD_CHECK_EQ(check, sDrawn.size(), 1u);
        if (!sDrawn.empty()) {
            // Sorted by element number, with equal elements left in channel order: the two 30s
            // come from channels 0 and 3 and must stay that way round.
            CHILD_CHECK(check, (sDrawn[0].elements == std::vector<s32>{1, 2, 2, 5, 5, 30, 30}));
            CHILD_CHECK(check, (sDrawn[0].channels == std::vector<s32>{4, 2, 6, 1, 5, 0, 3}));
        }
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, ReleaseEmptiesEveryHeldChannel) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        Fresh();
        SceneScriptSpec s;
        for (uint16_t e : {3, 4}) s.channels.push_back(zp2test::StillChannel(e, {}, {0, 0, 1}));
        func_8009E098(Place(s), Inst());
        zp2test::ClearWatchedCalls();
        func_8009EEFC(Inst());
        CHILD_CHECK_EQ(check, Calls("func_800A1028").size(), 2u);
        for (int i = 0; i < 24; ++i) CHILD_CHECK_EQ(check, Ch(i).element, -1);
        // A second release finds each channel at -1 and calls nothing, so the total stays at 2.
        func_8009EEFC(Inst());
        CHILD_CHECK_EQ(check, Calls("func_800A1028").size(), 2u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, AKeyPastGameMemoryDropsItsChannelAndIsSaidOnce) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        zp2test::LogCapture log;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 3;
        s.channels.push_back(zp2test::MovingChannel(13, {0, 0, 0}, {3, 0, 0}, 3));
        s.channels.push_back(zp2test::MovingChannel(14, {0, 0, 0}, {3, 0, 0}, 3));
        s.channels.push_back(zp2test::StillChannel(15, {}, {0, 0, 1}));
        // Just the last key is bad, yet the whole channel is refused when it is bound, before
        // playback could reach that frame.
        s.channels[1].keys[2].segment = 60000;
        // Placed high up, so that segment 60000, counted from the script's segment array, lies
        // beyond game memory.
        const u32 script = Place(s, 0x300000);
        func_8009E098(script, Inst());
        // The second bind meets the same bad key and must stay silent about it.
        func_8009E098(script, Inst());
        CHILD_CHECK_EQ(check, Ch(0).element, 13);
        // A dropped header uses up no channel: element 15 moves up into channel 1 and channel 2
        // stays empty.
        CHILD_CHECK_EQ(check, Ch(1).element, 15);
        CHILD_CHECK_EQ(check, Ch(2).element, -1);
        for (int i = 0; i < 3; ++i) func_8009E3E4(Inst(), 1.0f);
        func_8009EDA8(Inst());
        size_t said = 0;
        // Counts the messages by searching on from one character past each match; starting at the
        // match itself would find it again for ever.
        for (size_t at = log.Text().find("[zp2] scene script"); at != std::string::npos;
             at = log.Text().find("[zp2] scene script", at + 1))
            ++said;
        CHILD_CHECK_EQ(check, said, 1u);
        char want[64];
        std::snprintf(want, sizeof want, "[zp2] scene script %08X: ", script);
        CHILD_CHECK(check, log.Text().find(want) != std::string::npos);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, ArraysOutsideGameMemoryDropTheirChannel) {
    struct Case {
        const char* name;
        zp2test::SceneChannelSpec channel;
    };
    auto keysOut = zp2test::MovingChannel(13, {}, {3, 0, 0}, 3);
    keysOut.keysAt = 0xF0000000u;
    auto segmentsOut = zp2test::StillChannel(13, {}, {0, 0, 1});
    // So close to the top of the 32-bit range that adding an array's size can wrap to a small
    // number, which a test of the end address alone would let through.
    segmentsOut.segmentsAt = 0xFFFFFFF8u;
    auto curvesOut = zp2test::StillChannel(13, {}, {0, 0, 1});
    curvesOut.curvesAt = 0x7FFFFFFFu;
    const std::vector<Case> cases = {{"keys", keysOut}, {"segments", segmentsOut}, {"curves", curvesOut}};
    auto r = zp2test::RunGameThread([&] {
        zp2test::GameCore core;
        ChildChecks check;
        zp2test::LogCapture log;
        u32 offset = 0x100000;
        for (const Case& c : cases) {
            check.Case(c.name);
            Fresh();
            SceneScriptSpec s;
            s.frameCount = 3;
            s.channels.push_back(c.channel);
            // Each case gets its own script address, starting at 0x101000, because a script
            // already reported is not reported again.
            func_8009E098(Place(s, offset += 0x1000), Inst());
            CHILD_CHECK_EQ(check, Ch(0).active, 0);
            CHILD_CHECK_EQ(check, Calls("func_800A0F84").size(), 0u);
        }
        CHILD_CHECK(check, log.Text().find("channel dropped") != std::string::npos);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(ScenePlayer, AFrameCountOfZeroBindsNothing) {
    auto r = zp2test::RunGameThread([] {
        zp2test::GameCore core;
        ChildChecks check;
        zp2test::LogCapture log;
        Fresh();
        SceneScriptSpec s;
        s.frameCount = 0;
        s.channels.push_back(zp2test::StillChannel(13, {}, {0, 0, 1}));
        const u32 script = Place(s);
        func_8009E098(script, Inst());
        func_8009E098(script, Inst());
        CHILD_CHECK_EQ(check, Scene().script, 0u);
        CHILD_CHECK_EQ(check, Ch(0).element, -1);
        CHILD_CHECK_EQ(check, Calls("func_800A0F84").size(), 0u);
        // With no script bound an advance must do nothing; there are no frames to move through.
        func_8009E3E4(Inst(), 1.0f);
        CHILD_CHECK_EQ(check, Scene().frame, 0);
        CHILD_CHECK(check, log.Text().find("frame count 0") != std::string::npos);
        // First and last match at the same place means the message was logged exactly once over
        // the two binds.
        CHILD_CHECK_EQ(check, log.Text().find("frame count 0"), log.Text().rfind("frame count 0"));
        // A null script leaves the instance alone too.
        func_8009E098(0, Inst());
        CHILD_CHECK_EQ(check, Scene().script, 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The geometry routines on hand-worked values.
TEST(SceneCurves, DeCasteljauSamplesAndVectors) {
    // The control points are packed as x, y, z triples. func_8009F07C reads every third value from
    // the pointer it is given, so passing the array's start evaluates x alone.
    const f32 control[12] = {0, 1, -4, 3, 0, 0, 6, 0, 0, 12, 2, 4};  // x 0 3 6 12, y 1 0 0 2, z -4 0 0 4
    EXPECT_EQ(func_8009F07C(0.0f, control), 0.0f);
    EXPECT_EQ(func_8009F07C(1.0f, control), 12.0f);
    EXPECT_FLOAT_EQ(func_8009F07C(0.5f, control), 39.0f / 8.0f);  // (0 + 9 + 18 + 12) / 8
    f32 out[9];
    func_8009F11C(0.5f, control, out);
    // At one half the weights are 1, 3, 3, 1 over 8: y is (1 + 0 + 0 + 2) / 8, and z is (-4 + 0 +
    // 0 + 4) / 8 = 0.
    EXPECT_FLOAT_EQ(out[1], 3.0f / 8.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    // Three samples fall at 0, 0.5 and 1, both ends included, which makes the spacing 1 / (count -
    // 1).
    func_8009F184(control, 3, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 39.0f / 8.0f);
    EXPECT_EQ(out[6], 12.0f);
    // One sample is the start (the console divided by zero).
    f32 one[3] = {7, 7, 7};
    func_8009F184(control, 1, one);
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_EQ(one[1], 1.0f);
    EXPECT_EQ(one[2], -4.0f);

    // A vector this short has no usable direction and becomes (0, 0, 1), not a division by almost
    // nothing. The next one, at 0.0011, is just long enough to be scaled to length 1.
    f32 tiny[3] = {0.001f, 0, 0};
    func_8009EFA0(tiny);
    EXPECT_EQ(tiny[0], 0.0f);
    EXPECT_EQ(tiny[2], 1.0f);
    f32 small[3] = {0, 0.0011f, 0};
    func_8009EFA0(small);
    EXPECT_FLOAT_EQ(small[1], 1.0f);
    f32 v[3] = {3, 0, 4};
    EXPECT_EQ(func_8009EF78(v), 5.0f);
    const f32 x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    f32 cx, cy, cz;
    func_8009F020(x, y, &cx, &cy, &cz);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(cy, 0.0f);
    EXPECT_EQ(cz, 1.0f);
    // The nines show whether the output was written. A return of 0 means no up vector was found,
    // and the caller's old one stands.
    f32 up[3] = {9, 9, 9};
    EXPECT_EQ(func_8009DB60(up, x, x), 0);  // parallel: output left alone
    EXPECT_EQ(up[0], 9.0f);
    // Taking away the part along x leaves (1, 1, 0) - (1, 0, 0) = (0, 1, 0), already of length 1.
    const f32 slanted[3] = {1, 1, 0};
    EXPECT_EQ(func_8009DB60(up, slanted, x), 1);  // the reference's part perpendicular to x
    EXPECT_NEAR(up[0], 0.0f, 1e-6f);
    EXPECT_NEAR(up[1], 1.0f, 1e-6f);
    EXPECT_EQ(func_8009DC4C(), 0);
}

TEST(SceneCurves, SmoothSegmentsThroughFourPoints) {
    const f32 prev[3] = {-10, 0, 0}, cur[3] = {0, 0, 0}, next[3] = {10, 0, 0}, after[3] = {10, 10, 0};
    f32 p1[3], p2[3];
    // 0.25 is the tension and the distance from cur to next is 10, so the control point lies 2.5
    // along. The 0.5 weighs the directions of the two neighbouring steps, which are equal here.
    func_8009F20C(prev, cur, next, 0.5f, 0.25f, p1);
    EXPECT_FLOAT_EQ(p1[0], 2.5f);  // straight on: tension x distance along x
    EXPECT_EQ(p1[1], 0.0f);
    // Without a previous point the control point falls on cur itself, just as a missing point
    // after next leaves it on next below.
    func_8009F20C(nullptr, cur, next, 0.5f, 0.25f, p1);
    EXPECT_EQ(p1[0], 0.0f);
    func_8009F3DC(cur, next, nullptr, 0.5f, 0.25f, p2);
    EXPECT_EQ(p2[0], 10.0f);
    func_8009F3DC(cur, next, after, 0.5f, 0.25f, p2);
    // Back from next along the blend of (1, 0, 0) and (0, 1, 0).
    EXPECT_NEAR(p2[0], 10.0f - 2.5f / std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(p2[1], -2.5f / std::sqrt(2.0f), 1e-5f);
    f32 samples[9];
    // The outer points shape the tangents but are not on the curve: the samples begin exactly at
    // cur and end exactly at next, so neighbouring segments join without a gap.
    func_8009F4B4(prev, cur, next, after, 0.5f, 0.25f, 3, samples);
    EXPECT_EQ(samples[0], 0.0f);
    EXPECT_EQ(samples[6], 10.0f);
    EXPECT_EQ(samples[7], 0.0f);
}
