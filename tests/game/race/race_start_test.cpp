// The staged start on the race kit's ring: the pre-race cameras, the countdown
// with its crowd, hold flag and light factor, the searchlights, the start
// area kept while a camera is behind the line, and the intro flight.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_thread.h"
#include "tests/support/race_kit.h"

// Checks the staged race start by driving the game's start functions over a small synthetic track
// and reading back the globals, calls, sounds and lights they leave. Two fixtures feed the tests:
// one fixes the grid frame by hand for the countdown, lights, start area and flight, the other
// builds a ring whose start line has to be found. The countdown, light and start area tests run
// the pre-race set-up before stepping frames, since the steps use the state it arms. Bodies run
// through RunGameThread and return their failure count, so an exit code of 0 is a pass.
ZP2_FAKE(void, func_80097F10, (u32 view, s32 snap), (view, snap))
ZP2_FAKE(u32, func_800ABE68, (u32 id), (id))
ZP2_FAKE(u32, func_800ABD7C, (u32 id), (id))
ZP2_FAKE(u32, func_8012EB58, (u32 racer), (racer))
ZP2_FAKE(u32, func_801262B0, (u32 racer), (racer))
ZP2_FAKE(u32, func_800FE2D8, (u32 racer), (racer))
ZP2_FAKE(u32, func_80137BCC, (u32 racer), (racer))

// The effects the kit's sound watch passes on: each start a new handle.
static u32 sNextHandle = 0x100;
// Handles count up from 0x101, so none is zero and no two sounds share one. The tests match a stop
// to its start by handle and read a zero loop word as no sound playing.
extern "C" u32 func_8005CCE0(s32, s32, s32, s32, f32) { return ++sNextHandle; }
extern "C" void func_8005CD90(u32, s32, s32, s32, f32) {}
extern "C" void func_8005CE14(u32) {}

namespace {

using zp2test::ChildChecks;

// Fills three consecutive floats, so it serves both a view's own vectors and one entry of a table
// that keeps three floats per view.
void Put(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// The grid frame along +x with up +y, the start point at the origin; one
// human racer and its view, frame 0.
void Start(s32 mode = 0) {
    // The fakes are reset before the scene is built, and the recorded calls are dropped at the
    // end, so a test counts just the calls made after this fixture.
    racekit::ResetFakes();
    const racekit::Ring ring = racekit::BuildRing({});
    racekit::RaceOptions race;
    race.racers = 2;
    race.humans = 1;
    race.mode = mode;
    racekit::SetUpRace(race);
    RacerState& r = racekit::PlaceRacer(ring, 0, 3, 0.0f, kRacerHuman);
    ViewRecord& v = racekit::PlaceView(0, 0);
    v.mode = 0;
    // The start area rows depend on this value: their cut-off is far distance plus 500, here 4500.
    v.farDistance = 4000;
    D_8017C950 = 1;
    D_8017C958 = 0;
    D_80091E74 = 0;
    // Hold 3 and light 1 are the values before any start code runs. The light check after set-up
    // expects 0, so it can pass only if the set-up wrote the factor.
    D_80173BC8 = 3;
    D_80174728 = 1.0f;
    Put(D_8016B6F0, {0, 0, 0});
    // The three axes are forward, side and up. With forward on +x, a negative x is behind the
    // line, which is how the camera and light positions below are to be read.
    Put(D_8016B700, {1, 0, 0});
    Put(D_8016B710, {0, 0, 1});
    Put(D_8016B720, {0, 1, 0});
    // A recognisable progress value, set after the racer is placed, which the set-up test later
    // looks for in the eight tracker copies.
    r.tracker.lapProgress = 0x1234;
    zp2test::ClearWatchedCalls();
}

// What one start step did.
struct Frame {
    std::vector<s32> speech;
    std::vector<soundwatch::Post> posts;
    std::vector<u32> lights;
    // The hold flag and the light factor are read after the step has run, so they show that
    // frame's result and not its input.
    s32 hold;
    f32 light;
};

// Runs one start step at a chosen frame. The step takes its time from the frame counter, so a test
// may jump ahead or back; recorded calls are cleared first so that the result holds this step
// alone.
Frame StepAt(s32 frame) {
    D_80091E74 = u32(frame);
    D_8017C93C = 0;
    zp2test::ClearWatchedCalls();
    func_80134C30();
    Frame f;
    for (const auto& c : zp2test::WatchedCalls("func_8005CFE0")) f.speech.push_back(s32(c.args[0]));
    f.posts = soundwatch::Posts();
    f.lights = racekit::PushedLights();
    f.hold = D_80173BC8;
    f.light = D_80174728;
    return f;
}

// The volume a post of this kind gave the sound (start) or the handle (update).
s32 VolumeOf(const Frame& f, const std::string& kind, int64_t first) {
    // Returns the first match, or -1 when there is none. Since 0 is a real volume, -1 keeps a
    // missing post apart from a silent one.
    for (const auto& p : f.posts)
        if (p.kind == kind && p.first == first) return p.volume;
    return -1;
}

TEST(RaceStart, PreRaceSetUpHandsEachViewToTheIntroAndArmsTheLights) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        ViewRecord& v = D_80090EA0[0];
        Put(v.pos, {-900, 50, 5});
        Put(v.lookAt, {-800, 40, 5});
        Put(v.up, {0, 1, 0});
        // Set to a value other than 3 so that two things show: the old mode is saved in
        // D_8016B7C0, and the view is switched to mode 3 for the flight.
        v.mode = 2;
        func_80134A44();
        CHILD_CHECK_EQ(check, D_8016B730[0], -900.0f);
        CHILD_CHECK_EQ(check, D_8016B760[0], -800.0f);
        CHILD_CHECK_EQ(check, D_8016B790[1], 1.0f);
        CHILD_CHECK_EQ(check, D_8016B7C0[0], 2);
        CHILD_CHECK_EQ(check, v.mode, 3);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80097F10").size(), 1u);
        for (int k = 0; k < 8; ++k) {
            // Each light record must point at the tracker with its own index, and that tracker
            // must carry the racer's progress, so the eight lights do not share one tracker.
            CHILD_CHECK_EQ(check, D_8016B850[k].tracker, GameWord(&D_8016B9F0[k]));
            CHILD_CHECK_EQ(check, D_8016B9F0[k].lapProgress, 0x1234u);
        }
        CHILD_CHECK_EQ(check, D_80174728, 0.0f);
        CHILD_CHECK_EQ(check, D_8016BE30, 1);

        // A second view keeps copies of its own, beside the first's.
        check.Case("two views");
        Start();
        ViewRecord& w = racekit::PlaceView(1, 1);
        // This must follow the fixture call, which sets the view count back to 1; with a count of
        // 1 the second view's copies would not be called for.
        D_8017C950 = 2;
        Put(v.pos, {-900, 50, 5});
        Put(v.lookAt, {-800, 40, 5});
        Put(v.up, {0, 1, 0});
        Put(w.pos, {-700, 30, -5});
        Put(w.lookAt, {-600, 20, -5});
        Put(w.up, {0.6f, 0.8f, 0});
        w.mode = 1;
        func_80134A44();
        // Position, look point and up of the second view, three floats each. They are expected at
        // offset 3 of the three tables, so view 0 uses floats 0 to 2 and view 1 uses 3 to 5.
        const f32 second[9] = {-700, 30, -5, -600, 20, -5, 0.6f, 0.8f, 0};
        for (int c = 0; c < 3; ++c) {
            CHILD_CHECK_NEAR(check, D_8016B730[c], (c == 0 ? -900.0f : c == 1 ? 50.0f : 5.0f), 1e-6f);
            CHILD_CHECK_NEAR(check, D_8016B730[3 + c], second[c], 1e-6f);
            CHILD_CHECK_NEAR(check, D_8016B760[3 + c], second[3 + c], 1e-6f);
            CHILD_CHECK_NEAR(check, D_8016B790[3 + c], second[6 + c], 1e-6f);
        }
        CHILD_CHECK_EQ(check, D_8016B7C0[1], 1);
        CHILD_CHECK_EQ(check, w.mode, 3);

        // Game mode 14 starts released: no flight, no start area.
        Start(14);
        D_80091E74 = 661;
        // The 9 is a marker: if the set-up saved the view's mode as it does in mode 0, this would
        // become 2.
        D_8016B7C0[0] = 9;
        v.mode = 2;
        func_80134A44();
        CHILD_CHECK_EQ(check, v.mode, 2);
        CHILD_CHECK_EQ(check, D_8016B7C0[0], 9);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80097F10").size(), 0u);
        CHILD_CHECK_EQ(check, D_8016BE30, 0);
        // Frame 661 is one past the normal release, and the step is expected to stay silent and
        // leave the hold flag at 0.
        const Frame f = StepAt(661);
        CHILD_CHECK_EQ(check, f.speech.size(), 0u);
        CHILD_CHECK_EQ(check, f.posts.size(), 0u);
        CHILD_CHECK_EQ(check, f.hold, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceStart, TheCountdownSpeaksOnceAtEachStepAndReleasesAt660) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        func_80134A44();
        std::map<s32, Frame> seen;
        std::map<s32, s32> spokenAt;
        // The frames run one by one without a gap, because a speech line or loop start belongs to
        // a single frame and later checks look frames up by number.
        for (s32 frame = 0; frame <= 700; ++frame) {
            Frame f = StepAt(frame);
            for (s32 s : f.speech) {
                // A line must not have been spoken before. Together with the comparison against
                // the wanted table, this proves one announcement per step, 60 frames apart from
                // 480.
                CHILD_CHECK_EQ(check, spokenAt.count(s), 0u);
                spokenAt[s] = frame;
            }
            seen[frame] = std::move(f);
        }
        const std::map<s32, s32> want = {{106, 480}, {107, 540}, {108, 600}, {109, 660}};
        CHILD_CHECK_EQ(check, spokenAt == want, true);
        // The step counter ends at 4, one past the last step, and the 40 frames after the release
        // do not move it.
        CHILD_CHECK_EQ(check, D_8016B72C, 4);

        // Step 0 keeps sound 26's handle; step 3 stops it.
        u32 handle26 = 0;
        const Frame& s0 = seen[480];
        int starts = 0;
        for (const auto& p : s0.posts)
            if (p.kind == "start" && (p.first == 21 || p.first == 26 || p.first == 27)) ++starts;
        CHILD_CHECK_EQ(check, starts, 3);
        CHILD_CHECK_EQ(check, VolumeOf(s0, "start", 21), 40000);
        CHILD_CHECK_EQ(check, VolumeOf(s0, "start", 26), 30000);
        // Read after all 701 frames, so the word still holds its handle although the sound was
        // stopped at 660. The three loop words checked further down are cleared to 0 instead.
        handle26 = D_8016B83C;
        CHILD_CHECK_EQ(check, handle26 != 0, true);
        CHILD_CHECK_EQ(check, VolumeOf(seen[660], "start", 28), 0x10000);
        CHILD_CHECK_EQ(check, VolumeOf(seen[660], "start", 21), 30000);
        bool stopped = false;
        // A stop post carries the handle in its first field, where a start post carries the sound
        // number, so the comparison is with the saved handle and not with 26.
        for (const auto& p : seen[660].posts) stopped = stopped || (p.kind == "stop" && p.first == handle26);
        CHILD_CHECK_EQ(check, stopped, true);

        // Hold flag and light factor, single precision.
        const struct {
            // The factor eases over the 180 frames from 480 to 660. At 525, 45/180 is 0.25 and
            // twice its square is 0.125; at 570 it is half way at 0.5; at 659 it is 1 - 2/180²,
            // about 0.99994. The hold flag goes from 3 to 1 at 481 and to 0 at 660.
            s32 frame, hold;
            f32 light;
        } rows[] = {{0, 3, 0.0f},       {480, 3, 0.0f},   {481, 1, 2.0f * (1 / 180.0f) * (1 / 180.0f)},
                    {525, 1, 0.125f},   {570, 1, 0.5f},   {659, 1, 0.99993825f},
                    {660, 0, 1.0f},     {700, 0, 1.0f}};
        for (const auto& row : rows) {
            CHILD_CHECK_EQ(check, seen[row.frame].hold, row.hold);
            CHILD_CHECK_NEAR(check, seen[row.frame].light, row.light, 1e-7f);
        }
        // Checked apart from the table because its tolerance could let a value that rounds to 1
        // too early pass; the last held frame must be strictly below 1.
        CHILD_CHECK_EQ(check, seen[659].light < 1.0f, true);
        CHILD_CHECK_EQ(check, seen[660].light, 1.0f);

        // The crowd: each loop started once, then only its volume follows;
        // all three stop at the release.
        const struct {
            // Each row gives a loop's start frame and the volume expected at one later frame.
            // Sound 101, for example, is at 20000 on frame 15, 40000 on frame 300 and back to
            // 20000 on frame 570.
            s32 sound, startFrame, frame, volume;
        } crowd[] = {{101, 0, 15, 20000}, {101, 0, 300, 40000}, {101, 0, 570, 20000},
                     {103, 301, 450, 30000}, {103, 301, 480, 0},     {103, 301, 550, 0},
                     {104, 61, 200, 60000}, {104, 61, 450, 30000}};
        for (const auto& c : crowd) {
            int started = 0;
            // Each loop has a pan and a mix of its own.
            const s32 pan = c.sound == 101 ? 64 : c.sound == 103 ? 100 : 8, mix = c.sound == 103 ? 48 : 0;
            for (s32 frame = 0; frame <= 700; ++frame)
                for (const auto& p : seen[frame].posts)
                    if (p.kind == "start" && p.first == c.sound) {
                        ++started;
                        CHILD_CHECK_EQ(check, frame, c.startFrame);
                        CHILD_CHECK_EQ(check, p.mix, mix);
                    }
            // One start over the whole run: a loop whose volume falls to 0, as 103 does at frame
            // 480, must keep its handle and not be started again.
            CHILD_CHECK_EQ(check, started, 1);
            // Both begin at -1, so a frame with no update for this loop fails the check, even
            // where the expected volume is 0.
            s32 volume = -1, updateMix = -1;
            for (const auto& p : seen[c.frame].posts)
                if (p.kind == "update" && p.pan == pan) {
                    volume = p.volume;
                    updateMix = p.mix;
                }
            CHILD_CHECK_EQ(check, volume, c.volume);
            CHILD_CHECK_EQ(check, updateMix, mix);
        }
        int stops = 0;
        for (const auto& p : seen[660].posts) stops += p.kind == "stop" ? 1 : 0;
        CHILD_CHECK_EQ(check, stops, 4);  // sound 26 and the three loops
        CHILD_CHECK_EQ(check, D_8016B840 == 0 && D_8016B844 == 0 && D_8016B848 == 0, true);
        CHILD_CHECK_EQ(check, seen[661].posts.size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceStart, SearchlightsSweepTheGridUntilTheRelease) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        Start();
        func_80134A44();
        // The 7 is a marker that the step has to overwrite with 0 for each record.
        for (int k = 0; k < 8; ++k) D_8016B850[k].light.kind = 7;
        const Frame f = StepAt(64);
        CHILD_CHECK_EQ(check, f.lights.size(), 8u);
        for (int k = 0; k < 8; ++k) {
            int pushed = 0;
            // Counts how often a record's address appears among the pushed lights, so the test
            // asks for one push per record without fixing the order.
            for (u32 l : f.lights) pushed += l == GameWord(&D_8016B850[k]) ? 1 : 0;
            CHILD_CHECK_EQ(check, pushed, 1);
            CHILD_CHECK_EQ(check, D_8016B850[k].light.kind, 0);
        }
        // Record 0: u = 0.5, full brightness, a = 64/240; red.
        const DynamicLight& l0 = D_8016B850[0].light;
        CHILD_CHECK_EQ(check, int(l0.red), 34);
        CHILD_CHECK_EQ(check, int(l0.green), 8);
        CHILD_CHECK_EQ(check, int(l0.blue), 8);
        // The reach is held squared: 589824 is 768², while record 2 has 512² and the centre pair
        // 2048².
        CHILD_CHECK_EQ(check, l0.reach2, 589824.0f);
        CHILD_CHECK_NEAR(check, l0.pos[0], -2600.0f, 1e-3f);
        CHILD_CHECK_EQ(check, l0.pos[2], -490.0f);
        // Record 2: u = 0.171875, brightness 0.6875; white.
        const DynamicLight& l2 = D_8016B850[2].light;
        CHILD_CHECK_EQ(check, int(l2.red), 35);
        CHILD_CHECK_EQ(check, int(l2.green), 35);
        CHILD_CHECK_EQ(check, int(l2.blue), 35);
        CHILD_CHECK_EQ(check, l2.reach2, 262144.0f);
        // The sweep covers 5200 units behind the line. For record 2 the phase at frame 64 is 2 ·
        // 42 + 2 · 64 = 212, so u is 1 - 212/256 = 0.171875 and x is -893.75.
        CHILD_CHECK_NEAR(check, l2.pos[0], -5200.0f * 0.171875f, 1e-3f);
        CHILD_CHECK_EQ(check, l2.pos[2], -490.0f);
        CHILD_CHECK_EQ(check, D_8016B850[1].light.pos[2], 490.0f);
        // The blue pair on the centre line, half a sweep apart.
        CHILD_CHECK_EQ(check, int(D_8016B850[6].light.red) + int(D_8016B850[6].light.green), 0);
        CHILD_CHECK_EQ(check, D_8016B850[6].light.pos[2], 0.0f);
        CHILD_CHECK_NEAR(check, D_8016B850[6].light.pos[0], -5200.0f * 85.0f / 256.0f, 1e-3f);
        // The two lights differ by 128 of the 256 phase steps: 85/256 puts the first at about
        // -1726.6, and 213/256 puts the second at about -4326.6.
        CHILD_CHECK_NEAR(check, D_8016B850[7].light.pos[0], -5200.0f * (85.0f + 128.0f) / 256.0f, 1e-3f);
        CHILD_CHECK_EQ(check, D_8016B850[7].light.reach2, 4194304.0f);
        // At frame 10 the six sweep at 42 k + 20 (even steps of 256).
        StepAt(10);
        for (int k = 0; k < 6; ++k) {
            // The phase moves 2 per frame, which gives the 20 at frame 10, and neighbours are 42
            // apart. For k = 3 it is 146, so u is 110/256 and x about -2234.4. Going back from
            // frame 64 to 10 also shows that the position follows the frame counter and is not
            // added up step by step.
            const f32 u = 1.0f - f32((42 * k + 20) & 0xFE) / 256.0f;
            CHILD_CHECK_NEAR(check, D_8016B850[k].light.pos[0], -5200.0f * u, 1e-2f);
        }
        // Fully lit, the lights are black; from the release none is pushed.
        const Frame lit = StepAt(659);
        // On the last held frame all eight records are still pushed although their red has reached
        // 0; the pushes end with the release and not with the brightness.
        CHILD_CHECK_EQ(check, lit.lights.size(), 8u);
        CHILD_CHECK_EQ(check, int(D_8016B850[0].light.red), 0);
        CHILD_CHECK_EQ(check, StepAt(660).lights.size(), 0u);
        CHILD_CHECK_EQ(check, StepAt(661).lights.size(), 0u);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceStart, TheStartAreaStaysWhileACameraIsBehindOrLooksBackAtTheLine) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            // The forward axis is +x, so the sign of look.x - pos.x tells whether a camera faces
            // on or back. With the far distance of 4000 the limit is 4500: x = -4400 keeps the
            // area and x = -5000 drops it.
            Vec3 pos, look;
            s32 flag;
        } rows[] = {
            {{-100, 20, 0}, {200, 20, 0}, 1},     // behind the line
            {{300, 20, 0}, {0, 20, 0}, 1},        // past it, looking back
            {{-5000, 20, 0}, {-4000, 20, 0}, 0},  // behind, but beyond far + 500
            {{-4400, 0, 0}, {-4000, 0, 0}, 1},    // behind, just within
            {{300, 20, 0}, {600, 20, 0}, 0},      // past it, looking on
        };
        for (const auto& row : rows) {
            Start();
            // The set-up raises the flag to 1 again for each row, so a 0 read afterwards comes
            // from the step at frame 660 and not from the row before.
            func_80134A44();
            ViewRecord& v = D_80090EA0[0];
            Put(v.pos, row.pos);
            Put(v.lookAt, row.look);
            StepAt(660);
            CHILD_CHECK_EQ(check, D_8016BE30, row.flag);
        }
        // Once cleared it stays cleared, wherever the camera goes.
        ViewRecord& v = D_80090EA0[0];
        // This relies on the last table row having cleared the flag. The camera now stands where
        // the first row kept the area, and the flag must still be 0.
        Put(v.pos, {-100, 20, 0});
        StepAt(700);
        CHILD_CHECK_EQ(check, D_8016BE30, 0);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The intro flight with the chase camera held still: from a chase position
// straight above the anchor, with the player's up along F.
struct Flight {
    Vec3 pos, look, up;
    s32 mode;
    size_t chaseSteps;
};
// Places the saved chase camera at an offset from the anchor {-256, 24, 0}, then runs the intro
// camera once. A zero offset makes start and end the same point, so what is left of the motion is
// the arc.
Flight FlyAt(s32 frame, Vec3 chaseOffset, s32 player = 0) {
    Start();
    ViewRecord& v = D_80090EA0[0];
    const Vec3 a0 = {-256, 24, 0};
    Put(&D_8016B730[0], {a0.x + chaseOffset.x, a0.y + chaseOffset.y, a0.z + chaseOffset.z});
    Put(&D_8016B760[0], {a0.x + chaseOffset.x + 100, a0.y + chaseOffset.y, a0.z + chaseOffset.z});
    Put(&D_8016B790[0], {1, 0, 0});
    D_8016B7C0[0] = 0;
    // The 7s mark a position the intro camera has not written; the stray player case looks for
    // them.
    Put(v.pos, {7, 7, 7});
    v.mode = 3;
    D_80170880[0].player = player;
    D_80091E74 = u32(frame);
    func_80137228(GameWord(&v));
    // Start cleared the recorded calls, so the count here is the number of chase camera steps in
    // this one flight frame.
    return {{v.pos[0], v.pos[1], v.pos[2]}, {v.lookAt[0], v.lookAt[1], v.lookAt[2]},
            {v.up[0], v.up[1], v.up[2]}, v.mode, zp2test::WatchedCalls("func_80097F10").size()};
}

TEST(RaceStart, TheIntroCameraEasesFromTheGridToTheChasePosition) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        // t = 0.25: ease 0.0625, the arc 32 up; t = 0.75: ease 0.9375.
        const struct {
            s32 frame;
            // Time is the frame over 480, so 120 gives 0.25 and 360 gives 0.75. The ease is 0.25²
            // = 0.0625 for the first and 1 - 0.25² = 0.9375 for the second.
            f32 e;
        } rows[] = {{120, 0.0625f}, {360, 0.9375f}};
        for (const auto& row : rows) {
            const Flight f = FlyAt(row.frame, {0, 0, 0});
            CHILD_CHECK_EQ(check, f.chaseSteps, 1u);
            CHILD_CHECK_EQ(check, f.mode, 3);
            CHILD_CHECK_NEAR(check, f.pos.x, -256.0f, 1e-3f);
            CHILD_CHECK_NEAR(check, f.pos.y, 24.0f + 32.0f, 1e-3f);
            CHILD_CHECK_NEAR(check, f.up.x, row.e, 1e-6f);
            // Up is a straight blend from {0, 1, 0} to {1, 0, 0} and is not brought back to unit
            // length: at e = 0.0625 it is {0.0625, 0.9375, 0}, about 0.94 long.
            CHILD_CHECK_NEAR(check, f.up.y, 1.0f - row.e, 1e-6f);
            // Along F the flight has covered 0.5 e + 0.5 (1 - e'^2) of the way.
            const f32 en = 1.0f - row.e;
            const Flight g = FlyAt(row.frame, {100, 0, 0});
            // With e = 0.0625 the share is 0.03125 + 0.5 · (1 - 0.9375²), about 0.0918, so x is
            // near -246.82. With e = 0.9375 it is about 0.9668, giving -159.32.
            CHILD_CHECK_NEAR(check, g.pos.x, -256.0f + 100.0f * (0.5f * row.e + 0.5f * (1 - en * en)), 1e-3f);
        }
        // At frame 0 the camera looks from the anchor at the intro point.
        const Flight first = FlyAt(0, {0, 300, 0});
        CHILD_CHECK_NEAR(check, first.pos.y, 24.0f, 1e-4f);
        CHILD_CHECK_NEAR(check, first.up.y, 1.0f, 1e-6f);
        // The look point lies 256 units from the camera along a unit vector. Its x part is
        // -1/√1.04, a direction that leaves the backward axis by 0.2 per unit, so x comes to about
        // -507.03.
        CHILD_CHECK_NEAR(check, first.look.x, -256.0f - 256.0f / std::sqrt(1.04f), 1e-2f);
        // At frame 480 it has arrived.
        const Flight arrived = FlyAt(480, {50, 300, 20});
        CHILD_CHECK_NEAR(check, arrived.pos.x, -206.0f, 1e-3f);
        CHILD_CHECK_NEAR(check, arrived.pos.y, 324.0f, 1e-3f);
        CHILD_CHECK_NEAR(check, arrived.pos.z, 20.0f, 1e-3f);
        // Past frame 480 the player's own camera and mode come back.
        const Flight after = FlyAt(481, {50, 300, 20});
        CHILD_CHECK_EQ(check, after.chaseSteps, 0u);
        CHILD_CHECK_EQ(check, after.mode, 0);
        CHILD_CHECK_NEAR(check, after.pos.y, 324.0f, 1e-3f);
        // A player word beyond the four copies leaves the view alone.
        const Flight stray = FlyAt(120, {0, 0, 0}, 5);
        CHILD_CHECK_EQ(check, stray.chaseSteps, 0u);
        CHILD_CHECK_EQ(check, stray.mode, 3);
        CHILD_CHECK_EQ(check, stray.pos.x, 7.0f);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The ring's grid: the start line moved to section 8, racers on sections
// before it.
struct Grid {
    racekit::Ring ring;
};
// Bit n of shipMask picks the model of racer n, and layouts from 3 up set D_80091FCC, the mirrored
// case. The player words start at -7 so that a test can tell which racers the start code has
// written.
Grid GridRace(s32 racers, s32 mode, s32 layout, u32 shipMask) {
    racekit::ResetFakes();
    racekit::RingOptions ro;
    ro.layout = layout;
    ro.extentNeg = ro.extentPos = 255;
    Grid g{racekit::BuildRing(ro)};
    racekit::RaceOptions race;
    race.racers = racers;
    race.humans = 1;
    race.mode = mode;
    race.layout = layout;
    racekit::SetUpRace(race);
    D_80091FCC = layout >= 3 ? 1 : 0;
    for (int n = 0; n < racers; ++n) {
        RacerState& r = racekit::PlaceRacer(g.ring, n, 2, 0.0f, n == 0 ? kRacerHuman : kRacerComputer);
        r.model = racekit::Model((shipMask >> n) & 1);
        r.player = -7;
    }
    // A lap distance of 0 marks the start line. Section 8 alone gets it; the others hold 100 and
    // up, so a fixed choice of section 0 would be noticed.
    for (int i = 0; i < TrackSectionCount(); ++i) SectionAt(i)->lapDistance = u16(i == 8 ? 0 : 100 + i);
    zp2test::ClearWatchedCalls();
    return g;
}

// The race start's own log lines, in order.
std::vector<std::string> StartLines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        // A last line without a newline makes find return npos, and the minimum turns that into
        // the final index. The subtraction cannot wrap, because the loop is not entered for empty
        // text. Returned lines keep their newline.
        const size_t end = std::min(text.find('\n', at), text.size() - 1);
        const std::string line = text.substr(at, end + 1 - at);
        if (line.rfind("[zp2] race start: ", 0) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

Vec3 Anchor(int slot) { return {D_8016B7D0[3 * slot], D_8016B7D0[3 * slot + 1], D_8016B7D0[3 * slot + 2]}; }
// Signed distance from the start point along an axis, which must have unit length for the result
// to be in track units. Behind the line it is negative on the forward axis.
f32 Along(Vec3 p, const f32* axis) {
    return (p.x - D_8016B6F0[0]) * axis[0] + (p.y - D_8016B6F0[1]) * axis[1] + (p.z - D_8016B6F0[2]) * axis[2];
}

TEST(RaceStart, TheGridStandsInTwoStaggeredColumnsBehindTheLine) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        const struct {
            int slot;
            // Distance behind the line and sideways offset of the racer itself, before the anchor
            // offset. Slot 0 stands 1300 back, so its anchor is expected at 120 - 1300 = -1180
            // along F.
            f32 back, side;
        } rows[] = {{0, 1300, -240}, {1, 1785, 240}, {2, 2278, -240}, {7, 4719, 240}};
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            GridRace(8, 0, mirrored ? 3 : 0, 0);
            func_801343BC();
            const TrackSection* s8 = SectionAt(8);
            CHILD_CHECK_EQ(check, D_8016B6F0[0], f32(s8->position[0]));
            CHILD_CHECK_EQ(check, D_8016B6F0[2], f32(s8->position[2]));
            for (const auto& row : rows) {
                // A bike's anchor: Q + 120 F + 88 U.
                const Vec3 a = Anchor(row.slot);
                CHILD_CHECK_NEAR(check, Along(a, D_8016B700), 120.0f - row.back, 0.05f);
                // A mirrored layout swaps the columns and leaves the distances behind the line as
                // they are, so the side alone changes sign.
                CHILD_CHECK_NEAR(check, Along(a, D_8016B710), mirrored ? -row.side : row.side, 0.05f);
                CHILD_CHECK_EQ(check, D_80170880[row.slot].player, row.slot);
            }
            for (int n = 0; n < 8; ++n) {
                const f32 up = Along(Anchor(n), D_8016B720);
                // The anchor adds 88, so this range lets a racer stand from 0 to 16 above the
                // start point's plane, with 0.05 for rounding.
                CHILD_CHECK_EQ(check, up >= 88.0f - 0.05f && up <= 88.0f + 16.05f, true);
            }
        }
        // A ship stands 48 up, its anchor 48 ahead and 48 higher again.
        GridRace(2, 0, 0, 0x2);
        func_801343BC();
        // Racer 1 is the ship here, as the mask 0x2 sets bit 1. It keeps the slot distance of
        // 1785, giving -1737 forward, and its height is 48 + 48 = 96.
        CHILD_CHECK_NEAR(check, Along(Anchor(1), D_8016B700), 48.0f - 1785.0f, 0.05f);
        CHILD_CHECK_NEAR(check, Along(Anchor(1), D_8016B720), 96.0f, 0.05f);
        // Game mode 2 places the player's racer only.
        GridRace(4, 2, 0, 0);
        func_801343BC();
        CHILD_CHECK_EQ(check, D_80170880[0].player, 0);
        // Racer 1 still has the -7 from the fixture, which shows that the placement passed it
        // over.
        CHILD_CHECK_EQ(check, D_80170880[1].player, -7);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceStart, SetUpLoadsTheGantryAndGivesEachSlotItsAttachmentsInOrder) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        GridRace(3, 0, 0, 0);
        // The first load is answered with this record's address, and D_8016B830 must end up with
        // the word stored in it. The second and third loads are kept as the plain addresses they
        // returned.
        static u32 bannerRecord[2] = {0x0600ABCD, 0};
        zp2test::SetAnswers("func_800ABE68", {GameWord(bannerRecord), 0x80300000});
        zp2test::SetAnswers("func_800ABD7C", {0x80310000});
        zp2test::SetAnswers("func_801262B0", {0x80400001, 0x80400002, 0x80400003});
        D_80182EA8.setup.startOrder[0] = 2;
        D_80182EA8.setup.startOrder[1] = 0;
        D_80182EA8.setup.startOrder[2] = 1;
        func_801342B8();
        CHILD_CHECK_EQ(check, D_8016B830, 0x0600ABCDu);
        CHILD_CHECK_EQ(check, D_8016B834, 0x80300000u);
        CHILD_CHECK_EQ(check, D_8016B838, 0x80310000u);
        std::vector<std::string> names;
        std::vector<uint64_t> loaded;
        for (const auto& c : zp2test::WatchedCalls()) {
            // Splits the recorded calls in two: asset loads by their id, and the remaining
            // one-argument game calls by name. Order is kept in both, as the checks compare whole
            // sequences.
            if (c.name == "func_800ABE68" || c.name == "func_800ABD7C") loaded.push_back(c.args[0]);
            else if (c.name.rfind("func_8", 0) == 0 && c.args.size() == 1) names.push_back(c.name);
        }
        CHILD_CHECK_EQ(check, loaded == (std::vector<uint64_t>{0x10047, 0x10048, 0x10049}), true);
        const std::vector<std::string> each = {"func_8012EB58", "func_801262B0", "func_800FE2D8", "func_80137BCC"};
        CHILD_CHECK_EQ(check, names.size(), 12u);
        // Three racers with four calls give 12 names. The repeating pattern means one slot gets
        // its four attachments before the next slot begins.
        for (size_t i = 0; i < names.size() && i < 12; ++i) CHILD_CHECK_EQ(check, names[i] == each[i % 4], true);
        // Slot order names the racers: slot 0 is racer 2.
        const auto shadows = zp2test::WatchedCalls("func_801262B0");
        CHILD_CHECK_EQ(check, shadows.size(), 3u);
        if (shadows.size() == 3) CHILD_CHECK_EQ(check, shadows[0].args[0], uint64_t(GameWord(&D_80170880[2])));
        // Answers are handed out in slot order, while the result is stored with the racer named by
        // that slot: the order 2, 0, 1 gives the first shadow to racer 2 and the second to racer
        // 0.
        CHILD_CHECK_EQ(check, D_80170880[2].shadow, 0x80400001u);
        CHILD_CHECK_EQ(check, D_80170880[0].shadow, 0x80400002u);
        // Racer 1 stands in slot 2, yet its player word is 1, so the word holds the racer's own
        // index and not its slot.
        CHILD_CHECK_EQ(check, D_80170880[1].player, 1);
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceStart, AStartOrderOutsideTheRosterNamesTheSlotsOwnRacerOnce) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        zp2test::LogCapture log;
        GridRace(3, 0, 0, 0);
        // Both ends of the range are covered: 9 is past the three racers and -1 is below zero.
        // Either slot then falls back to the racer with the slot's own number.
        D_80182EA8.setup.startOrder[1] = 9;
        D_80182EA8.setup.startOrder[2] = -1;
        func_801342B8();
        func_801343BC();
        const auto shadows = zp2test::WatchedCalls("func_801262B0");
        CHILD_CHECK_EQ(check, shadows.size(), 3u);
        if (shadows.size() == 3) {
            CHILD_CHECK_EQ(check, shadows[1].args[0], uint64_t(GameWord(&D_80170880[1])));
            CHILD_CHECK_EQ(check, shadows[2].args[0], uint64_t(GameWord(&D_80170880[2])));
        }
        CHILD_CHECK_NEAR(check, Along(Anchor(1), D_8016B710), 240.0f, 0.05f);
        const std::string line = "[zp2] race start: start slot 1 names racer 9; the slot's own racer is used\n";
        // Two slots are bad and two functions read the order, but a single line is expected, the
        // one for slot 1 that is met first.
        CHILD_CHECK_EQ(check, StartLines(log.Text()).size(), 1u);
        CHILD_CHECK(check, StartLines(log.Text()) == std::vector<std::string>{line});
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RaceStart, WithoutAStartLineTheGridStandsAtSectionZero) {
    auto r = zp2test::RunGameThread([] {
        ChildChecks check;
        zp2test::LogCapture log;
        GridRace(1, 0, 0, 0);
        // With 7 everywhere no section has a lap distance of 0, so the search finds no start line
        // and has to fall back to section 0 and log it once.
        for (int i = 0; i < TrackSectionCount(); ++i) SectionAt(i)->lapDistance = 7;
        func_801343BC();
        CHILD_CHECK_EQ(check, D_8016B6F0[0], f32(SectionAt(0)->position[0]));
        CHILD_CHECK_EQ(check, D_8016B6F0[2], f32(SectionAt(0)->position[2]));
        CHILD_CHECK(check, StartLines(log.Text()) ==
                               std::vector<std::string>{"[zp2] race start: no start line; section 0 used\n"});
        return check.Failures();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
