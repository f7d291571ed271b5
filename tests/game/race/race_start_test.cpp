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

ZP2_FAKE(void, func_80097F10, (u32 view, s32 snap), (view, snap))

// The effects the kit's sound watch passes on: each start a new handle.
static u32 sNextHandle = 0x100;
extern "C" u32 func_8005CCE0(s32, s32, s32, s32, f32) { return ++sNextHandle; }
extern "C" void func_8005CD90(u32, s32, s32, s32, f32) {}
extern "C" void func_8005CE14(u32) {}

namespace {

using zp2test::ChildChecks;

void Put(f32* p, Vec3 v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// The grid frame along +x with up +y, the start point at the origin; one
// human racer and its view, frame 0.
void Start(s32 mode = 0) {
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
    v.farDistance = 4000;
    D_8017C950 = 1;
    D_8017C958 = 0;
    D_80091E74 = 0;
    D_80173BC8 = 3;
    D_80174728 = 1.0f;
    Put(D_8016B6F0, {0, 0, 0});
    Put(D_8016B700, {1, 0, 0});
    Put(D_8016B710, {0, 0, 1});
    Put(D_8016B720, {0, 1, 0});
    r.tracker.lapProgress = 0x1234;
    zp2test::ClearWatchedCalls();
}

// What one start step did.
struct Frame {
    std::vector<s32> speech;
    std::vector<soundwatch::Post> posts;
    std::vector<u32> lights;
    s32 hold;
    f32 light;
};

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
        v.mode = 2;
        func_80134A44();
        CHILD_CHECK_EQ(check, D_8016B730[0], -900.0f);
        CHILD_CHECK_EQ(check, D_8016B760[0], -800.0f);
        CHILD_CHECK_EQ(check, D_8016B790[1], 1.0f);
        CHILD_CHECK_EQ(check, D_8016B7C0[0], 2);
        CHILD_CHECK_EQ(check, v.mode, 3);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80097F10").size(), 1u);
        for (int k = 0; k < 8; ++k) {
            CHILD_CHECK_EQ(check, D_8016B850[k].tracker, GameWord(&D_8016B9F0[k]));
            CHILD_CHECK_EQ(check, D_8016B9F0[k].lapProgress, 0x1234u);
        }
        CHILD_CHECK_EQ(check, D_80174728, 0.0f);
        CHILD_CHECK_EQ(check, D_8016BE30, 1);

        // Game mode 14 starts released: no flight, no start area.
        Start(14);
        D_80091E74 = 661;
        D_8016B7C0[0] = 9;
        v.mode = 2;
        func_80134A44();
        CHILD_CHECK_EQ(check, v.mode, 2);
        CHILD_CHECK_EQ(check, D_8016B7C0[0], 9);
        CHILD_CHECK_EQ(check, zp2test::WatchedCalls("func_80097F10").size(), 0u);
        CHILD_CHECK_EQ(check, D_8016BE30, 0);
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
        for (s32 frame = 0; frame <= 700; ++frame) {
            Frame f = StepAt(frame);
            for (s32 s : f.speech) {
                CHILD_CHECK_EQ(check, spokenAt.count(s), 0u);
                spokenAt[s] = frame;
            }
            seen[frame] = std::move(f);
        }
        const std::map<s32, s32> want = {{106, 480}, {107, 540}, {108, 600}, {109, 660}};
        CHILD_CHECK_EQ(check, spokenAt == want, true);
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
        handle26 = D_8016B83C;
        CHILD_CHECK_EQ(check, handle26 != 0, true);
        CHILD_CHECK_EQ(check, VolumeOf(seen[660], "start", 28), 0x10000);
        CHILD_CHECK_EQ(check, VolumeOf(seen[660], "start", 21), 30000);
        bool stopped = false;
        for (const auto& p : seen[660].posts) stopped = stopped || (p.kind == "stop" && p.first == handle26);
        CHILD_CHECK_EQ(check, stopped, true);

        // Hold flag and light factor, single precision.
        const struct {
            s32 frame, hold;
            f32 light;
        } rows[] = {{0, 3, 0.0f},       {480, 3, 0.0f},   {481, 1, 2.0f * (1 / 180.0f) * (1 / 180.0f)},
                    {525, 1, 0.125f},   {570, 1, 0.5f},   {659, 1, 0.99993825f},
                    {660, 0, 1.0f},     {700, 0, 1.0f}};
        for (const auto& row : rows) {
            CHILD_CHECK_EQ(check, seen[row.frame].hold, row.hold);
            CHILD_CHECK_NEAR(check, seen[row.frame].light, row.light, 1e-7f);
        }
        CHILD_CHECK_EQ(check, seen[659].light < 1.0f, true);
        CHILD_CHECK_EQ(check, seen[660].light, 1.0f);

        // The crowd: each loop started once, then only its volume follows;
        // all three stop at the release.
        const struct {
            s32 sound, startFrame, frame, volume;
        } crowd[] = {{101, 0, 15, 20000}, {101, 0, 300, 40000}, {101, 0, 570, 20000},
                     {103, 301, 450, 30000}, {104, 61, 200, 60000}, {104, 61, 450, 30000}};
        for (const auto& c : crowd) {
            int started = 0;
            for (s32 frame = 0; frame <= 700; ++frame)
                for (const auto& p : seen[frame].posts)
                    if (p.kind == "start" && p.first == c.sound) {
                        ++started;
                        CHILD_CHECK_EQ(check, frame, c.startFrame);
                    }
            CHILD_CHECK_EQ(check, started, 1);
            // Each loop has a pan of its own.
            const s32 pan = c.sound == 101 ? 64 : c.sound == 103 ? 100 : 8;
            s32 volume = -1;
            for (const auto& p : seen[c.frame].posts)
                if (p.kind == "update" && p.pan == pan) volume = p.volume;
            CHILD_CHECK_EQ(check, volume, c.volume);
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

}  // namespace
