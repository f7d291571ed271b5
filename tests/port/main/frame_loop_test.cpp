#include "port/main/frame_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr double kRetrace = 50.0 / 3.0;

// A scripted window, renderer and hand-off on a clock the test moves.
struct FakeHost : FrameLoopHost {
    double now = 1000.0;
    int hz = 60;
    int rate = 30;
    bool running = true;
    struct Frame {
        double arrival;
        uint32_t stamp;
        int id;
    };
    std::deque<Frame> frames;
    uint32_t stamp = 0;
    int gfxDone = 0, guiOnly = 0, draws = 0, afterRunCalls = 1;
    std::vector<int> targets;
    std::vector<std::string> lines;
    struct Blend {
        int slot;
        float t;
    };
    std::vector<Blend> blends;
    double drawCost = 1.0;
    bool drawAnswer = true;  // whether the window drew the frame
    uint32_t race = 0;       // the game's race frame counter
    void (*afterRun)() = nullptr;

    double NowMs() override { return now; }
    bool IsRunning() override { return running; }
    int events = 0;
    void HandleEvents() override { ++events; }
    int RefreshRate() override { return hz; }
    void SetTargetFps(int fps) override { targets.push_back(fps); }
    void RunGuiOnly() override { ++guiOnly; }
    bool limiter = false;  // Draw waits for the frame limiter's next deadline, as the window does
    double lastPresent = 0;
    bool Draw(const void*, bool) override {
        ++draws;
        now += drawCost;
        if (limiter && !targets.empty()) now = std::max(now, lastPresent + 1000.0 / targets.back());
        lastPresent = now;
        return drawAnswer;
    }
    int doneInsideRuns = 0;  // frames reported done before their run returned
    void RunOnly(const void*) override {
        int before = gfxDone;
        for (int i = 0; i < afterRunCalls; ++i)
            if (afterRun) afterRun();
        doneInsideRuns += gfxDone - before;
    }
    std::vector<int> waits;  // what each take was allowed to wait
    const void* TakeGfx(int waitMs) override {
        waits.push_back(waitMs);
        if (!frames.empty() && frames.front().arrival <= now + waitMs) {
            now = std::max(now, frames.front().arrival);
            stamp = frames.front().stamp;
            static int ids[1024];
            const void* list = &ids[frames.front().id % 1024];
            frames.pop_front();
            return list;
        }
        now += waitMs;
        return nullptr;
    }
    void GfxDone() override { ++gfxDone; }
    uint32_t GfxStamp() override { return stamp; }
    double RetraceTimeMs(uint32_t n) override { return 1000.0 + n * kRetrace; }
    void InterpNewFrame(int) override {}
    void InterpBlend(int slot, float t) override { blends.push_back({slot, t}); }
    void FlareSpotsNote() override {}
    std::vector<int> flareKinds;
    void FlareDepthUpdate(int kind) override { flareKinds.push_back(kind); }
    void SetRunMode(int, int, void (*op)()) override { afterRun = op; }
    int FrameRate(int) override { return rate; }
    bool hudEdges = false;
    bool HudEdges() override { return hudEdges; }
    std::vector<bool> pictureTestRun;
    void PictureApply(bool testRun) override { pictureTestRun.push_back(testRun); }
    uint32_t RaceFrameCounter() override { return race; }
    void Log(const char* line) override { lines.push_back(line); }

    // Game frames every `retraces` retraces from now on.
    void Produce(int count, int retraces, double from) {
        for (int i = 0; i < count; ++i) {
            uint32_t s = uint32_t((from - 1000.0) / kRetrace) + uint32_t(i * retraces);
            frames.push_back({1000.0 + s * kRetrace + 2.0, s, int(frames.size())});
        }
    }
    // One game frame that arrives at `arrival`, started at retrace `retrace`.
    void Arrives(double arrival, uint32_t retrace) { frames.push_back({arrival, retrace, int(frames.size())}); }
};

// The frame log written to memory.
struct MemoryLog {
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    ~MemoryLog() {
        if (file) std::fclose(file);
        std::free(text);
    }
    std::string Text() {
        std::fflush(file);
        return std::string(text, size);
    }
};

}  // namespace

TEST(FramePacing, PlainTargetFollowsTheGameFrameLength) {
    struct Case {
        int retraces, target;
    } cases[] = {{2, 30}, {3, 20}, {4, 15}, {5, 15}};  // at most four retraces a frame
    for (auto c : cases) {
        FakeHost h;
        FrameLoop loop(h, 0, 0);
        h.Produce(60, c.retraces, h.now);
        for (int i = 0; i < 400 && !h.frames.empty(); ++i) loop.Pass();
        EXPECT_EQ(loop.AppliedTarget(), c.target) << c.retraces;
        EXPECT_EQ(h.gfxDone, 60);
    }
}

TEST(FramePacing, TargetFromRateAndDisplay) {
    struct Case {
        int rate, hz, target;
    } cases[] = {{60, 60, 62},    {60, 59, 61},  {60, 144, 60}, {120, 120, 123}, {144, 144, 148},
                 {100, 100, 103}, {61, 60, 62},  {90, 60, 90}};
    for (auto c : cases) {
        FakeHost h;
        h.rate = c.rate;
        h.hz = c.hz;
        FrameLoop loop(h, 0, 0);
        loop.Pass();
        EXPECT_EQ(loop.AppliedTarget(), c.target) << c.rate << " on " << c.hz;
        if (c.target != 60) EXPECT_EQ(h.targets, std::vector<int>{c.target}) << c.rate << " on " << c.hz;
        if (c.target == 60) EXPECT_TRUE(h.lines.empty()) << "the first pass at 60 logs nothing";
        else {
            ASSERT_EQ(h.lines.size(), 1u);
            EXPECT_EQ(h.lines[0], "[zp2] frame pacing: " + std::to_string(c.target) + " fps (display " +
                                      std::to_string(c.hz) + " Hz)\n");
        }
    }
}

TEST(FramePacing, UnpacedTestRunTargetsAThousand) {
    FakeHost h;
    FrameLoop loop(h, 1, 0);
    loop.Pass();
    EXPECT_EQ(loop.AppliedTarget(), 1000);
}

TEST(FramePacing, SmoothTestRunTakesTheInterpolatedPathAndSaysSo) {
    FakeHost h;
    FrameLoop loop(h, 2, 60);
    h.Produce(4, 2, h.now);
    for (int i = 0; i < 10; ++i) loop.Pass();
    ASSERT_FALSE(h.lines.empty());
    EXPECT_EQ(h.lines[0], "[zp2] test with smooth frame pacing at 60\n");
    EXPECT_EQ(std::count(h.lines.begin(), h.lines.end(), h.lines[0]), 1) << "said once";
    EXPECT_FALSE(h.blends.empty());
    // 30 is no smooth rate: the plain path, and nothing said.
    FakeHost plain;
    FrameLoop plainLoop(plain, 2, 30);
    plain.Produce(4, 2, plain.now);
    for (int i = 0; i < 10; ++i) plainLoop.Pass();
    EXPECT_TRUE(plain.blends.empty());
    for (const std::string& l : plain.lines) EXPECT_EQ(l.find("smooth"), std::string::npos) << l;
}

// What every pass hands the rest of the program: the main loop's beat for the
// watchdog, two retraces a frame for the game's scheduler, the HUD edge
// option (off in test runs), the picture style and the window's events.
TEST(FramePacing, ValuesWrittenEveryPass) {
    struct Case {
        int testMode;
        bool hudEdges;
        uint32_t edgesOn;
    } cases[] = {{0, true, 1}, {0, false, 0}, {2, true, 0}};
    for (auto c : cases) {
        FakeHost h;
        h.hudEdges = c.hudEdges;
        FrameLoop loop(h, c.testMode, 0);
        const uint32_t beats = zp2_main_beats;
        zp2_frame_retraces = 7;
        zp2_hud_edges_on = 9;
        for (int i = 0; i < 3; ++i) loop.Pass();
        EXPECT_EQ(zp2_main_beats, beats + 3);
        EXPECT_EQ(zp2_frame_retraces, 2u);
        EXPECT_EQ(zp2_hud_edges_on, c.edgesOn) << c.testMode << " " << c.hudEdges;
        EXPECT_EQ(h.events, 3);
        EXPECT_EQ(h.pictureTestRun, std::vector<bool>(3, c.testMode != 0));
    }
}

// Ten early frames in a row at two retraces a frame: P drops to one retrace
// and the target becomes 60 at once. With the window taking 25 ms a frame and
// every frame already waiting, each is taken as soon as the last one ended.
TEST(FramePacing, TenEarlyFramesAtThirtyGoToSixty) {
    FakeHost h;
    h.drawCost = 25;
    FrameLoop loop(h, 0, 0);
    for (int i = 0; i < 12; ++i) h.Arrives(1000.0, 0);
    for (int i = 0; i < 10; ++i) loop.Pass();
    EXPECT_EQ(loop.EarlyCount(), 10);
    EXPECT_EQ(loop.AppliedTarget(), 30);
    loop.Pass();
    EXPECT_EQ(loop.AppliedTarget(), 60);
    EXPECT_EQ(h.targets, (std::vector<int>{30, 60}));
    // P = 16.67 + (25 - 16.67) x 0.1; one retrace a frame is never early.
    EXPECT_NEAR(loop.GamePeriod(), 50.0 / 3 + (25 - 50.0 / 3) * 0.1, 1e-9);
    EXPECT_EQ(loop.EarlyCount(), 0);
}

TEST(FramePacing, RecoversFromTwentyToThirtyAfterTenEarlyFrames) {
    FakeHost h;
    FrameLoop loop(h, 0, 0);
    h.Produce(40, 3, h.now);
    while (!h.frames.empty()) loop.Pass();
    ASSERT_EQ(loop.AppliedTarget(), 20);
    // The game speeds up: with the limiter still at 20, each new frame is already waiting.
    h.limiter = true;
    h.Produce(30, 2, h.now + 1);
    int taken = 0;
    while (!h.frames.empty() && loop.AppliedTarget() != 30) {
        size_t before = h.frames.size();
        loop.Pass();
        taken += int(before - h.frames.size());
    }
    EXPECT_EQ(loop.AppliedTarget(), 30);
    EXPECT_LE(taken, 12) << "ten early frames switch back at once";
    EXPECT_LE(loop.EarlyCount(), 1) << "the count starts afresh";
}

TEST(FramePacing, NoFrameDrawsTheGuiAloneOnEveryFourthWait) {
    FakeHost h;
    FrameLoop loop(h, 0, 0);
    for (int i = 0; i < 8; ++i) loop.Pass();
    EXPECT_EQ(h.guiOnly, 2);
    EXPECT_EQ(h.draws, 0);
}

TEST(FrameInterpolation, EachGameFrameIsReportedDoneExactlyOnce) {
    for (int hookCalls : {0, 1, 2}) {
        FakeHost h;
        h.rate = 60;
        h.afterRunCalls = hookCalls;
        FrameLoop loop(h, 0, 0);
        h.Produce(10, 2, h.now);
        for (int i = 0; i < 5000 && !h.frames.empty(); ++i) loop.Pass();
        EXPECT_EQ(h.gfxDone, 10) << "after-run called " << hookCalls << " times";
        // The renderer's after-run reports the frame at the end of its list, before the run returns.
        EXPECT_EQ(h.doneInsideRuns, hookCalls ? 10 : 0);
        // Recorded frames feed the lens-flare test as kind 0.
        EXPECT_EQ(h.flareKinds, std::vector<int>(10, 0));
    }
}

TEST(FrameInterpolation, BlendsTheNewerUsableFrameWithAFractionUpToOne) {
    FakeHost h;
    h.rate = 60;
    FrameLoop loop(h, 0, 0);
    h.Produce(20, 2, h.now);
    for (int i = 0; i < 120 && !h.frames.empty(); ++i) loop.Pass();
    ASSERT_GT(h.blends.size(), 10u);
    for (auto& b : h.blends) {
        EXPECT_GE(b.t, 0.0f);
        EXPECT_LE(b.t, 1.0f);
    }
    // Between game frames the fraction grows while the slot stays.
    bool grew = false;
    for (size_t i = 1; i < h.blends.size(); ++i)
        if (h.blends[i].slot == h.blends[i - 1].slot && h.blends[i].t > h.blends[i - 1].t) grew = true;
    EXPECT_TRUE(grew);
}

TEST(FrameInterpolation, StoppedGameShowsTheLastFrameThenGoesIdle) {
    FakeHost h;
    h.rate = 60;
    FrameLoop loop(h, 0, 0);
    h.Produce(6, 2, h.now);
    for (int i = 0; i < 60 && !h.frames.empty(); ++i) loop.Pass();
    int before = h.draws;
    for (int i = 0; i < 40; ++i) {
        h.now += 16.0;
        loop.Pass();
    }
    EXPECT_GT(h.draws, before) << "the last frame stays on screen for a while";
    EXPECT_GT(h.guiOnly, 0) << "then only the GUI is drawn";
}

TEST(FrameInterpolation, LateFrameResetsTheDisplayClock) {
    FakeHost h;
    h.rate = 60;
    FrameLoop loop(h, 0, 0);
    h.Produce(4, 2, h.now);
    for (int i = 0; i < 1000 && !h.frames.empty(); ++i) loop.Pass();
    h.now += 500;  // the game paused
    h.Produce(1, 2, h.now);
    double arrival = h.frames.front().arrival;
    loop.Pass();
    EXPECT_NEAR(loop.DisplayClock(), arrival - 1000.0 + 1.0, 60.0);
}

TEST(FrameLoop, EndsWhenTheWindowStops) {
    FakeHost h;
    FrameLoop loop(h, 0, 0);
    EXPECT_TRUE(loop.Pass());
    h.running = false;
    EXPECT_FALSE(loop.Pass());
}

// Hand-worked, times from loop entry (ms), nothing but the waits moving the
// clock. Pass 1 at 0 takes frame A (retrace 0): P = 33.33 + (0 - 33.33) x 0.1
// = 30, K = 0 then 0 + 16.67 pulled 5 % towards 0 = 15.833, T = K - 0.4 P =
// 3.833, t = 3.833 / 30. Pass 2 at 34 takes B (retrace 2, start 33.33, lasting
// 33.33): P = 30.4, K = 32.5 + 1.5 x 0.05 = 32.575, T = 20.415, before B's
// start: A with t = 0.6805; the pass end moves D to 16.67 + (34 - 16.67) x 0.02
// = 17.0133. Pass 3 at 60: K = 49.588 + 10.412 x 0.05 = 50.1089, T = 37.9489,
// both usable: the newer, B, with t = (37.9489 - 33.333) / 33.333.
TEST(FrameInterpolation, DisplayClockLagAndTheNewerOfTwoUsableFrames) {
    FakeHost h;
    h.rate = 60;
    h.drawCost = 0;
    MemoryLog log;
    FrameLoop loop(h, 0, 0, log.file);
    h.Arrives(1000.0, 0);
    loop.Pass();
    EXPECT_NEAR(loop.GamePeriod(), 30.0, 1e-9);
    h.now = 1034.0;
    h.Arrives(1034.0, 2);
    loop.Pass();
    EXPECT_NEAR(loop.GamePeriod(), 30.4, 1e-9);
    EXPECT_NEAR(loop.DisplayClock(), 32.575, 1e-9);
    h.now = 1060.0;
    loop.Pass();
    EXPECT_NEAR(loop.DisplayClock(), 50.108917, 1e-5);
    ASSERT_EQ(h.blends.size(), 3u);
    EXPECT_EQ(h.blends[0].slot, 0);
    EXPECT_NEAR(h.blends[0].t, 3.833333 / 30, 1e-5);
    EXPECT_EQ(h.blends[1].slot, 0);
    EXPECT_NEAR(h.blends[1].t, 0.6805, 1e-5);
    EXPECT_EQ(h.blends[2].slot, 1);
    EXPECT_NEAR(h.blends[2].t, (37.948917 - 100.0 / 3) / (100.0 / 3), 1e-5);
    EXPECT_EQ(log.Text(), "# t0 1000.000\n"
                          "# rec 0.000 0.000\n"
                          "     0.000 0.128 0.000\n"
                          "# rec 34.000 0.000\n"
                          "    34.000 0.680 0.000\n"
                          "    60.000 1.138 0.000\n");
}

// A frame whose retrace gap is below 5 ms or above 200 ms is blended over the
// game period instead. The clock starts so that the second frame B (retrace
// 13) starts at 65.6 ms. Pass 1 at 0 takes A; pass 2 at 90 takes B: P = 30 +
// (90 - 30) x 0.1 = 36, K jumps to 90 (more than 50 ms from its prediction),
// T = 90 - 0.4 x 36 = 75.6, and B is shown with t = 10 / its duration.
TEST(FrameInterpolation, RetraceGapOutOfRangeBlendsOverTheGamePeriod) {
    struct Case {
        uint32_t retraceA;
        double duration;
    } cases[] = {{11, 100.0 / 3}, {12, 50.0 / 3}, {13, 36.0}, {0, 36.0}};
    for (auto c : cases) {
        FakeHost h;
        h.rate = 60;
        h.drawCost = 0;
        h.now = 1000.0 + 13 * kRetrace - 65.6;
        const double t0 = h.now;
        FrameLoop loop(h, 0, 0);
        h.Arrives(t0, c.retraceA);
        loop.Pass();
        h.now = t0 + 90;
        h.Arrives(h.now, 13);
        loop.Pass();
        EXPECT_NEAR(loop.DisplayClock(), 90.0, 1e-9);
        ASSERT_EQ(h.blends.size(), 2u);
        EXPECT_EQ(h.blends[1].slot, 1) << c.retraceA;
        EXPECT_NEAR(h.blends[1].t, 10.0 / c.duration, 1e-4) << c.retraceA;
    }
}

// With P = 36 after the second frame (taken at 90), the frames stay on screen
// until three game periods (108 ms) have passed since it was taken.
TEST(FrameInterpolation, StaleAfterThreeGamePeriods) {
    FakeHost h;
    h.rate = 60;
    h.drawCost = 0;
    FrameLoop loop(h, 0, 0);
    h.Arrives(1000.0, 0);
    loop.Pass();
    h.now = 1090.0;
    h.Arrives(h.now, 4);
    loop.Pass();
    ASSERT_NEAR(loop.GamePeriod(), 36.0, 1e-9);
    int draws = h.draws;
    h.now = 1000.0 + 90 + 107;
    loop.Pass();
    EXPECT_EQ(h.draws, draws + 1) << "107 ms after the last frame it is still shown";
    h.now = 1000.0 + 90 + 109;
    loop.Pass();
    EXPECT_EQ(h.draws, draws + 1) << "109 ms after, nothing is";
    // Both slots were emptied: the next pass waits for a frame again.
    h.waits.clear();
    loop.Pass();
    EXPECT_EQ(h.waits, std::vector<int>{16});
}

// Plain frames count as early when taken less than (m' - 1) retraces less
// 4 ms after the last plain frame ended; here m' = 2, so 12.667 ms.
TEST(FramePacing, EarlyFrameThreshold) {
    FakeHost h;
    h.drawCost = 0;
    FrameLoop loop(h, 0, 0);
    struct Step {
        double pass, arrival;  // from loop entry
        int early;
    } steps[] = {
        {0, 0, 1},            // P 30, m' 2: right after loop entry
        {20, 32.5, 0},        // P 29: 32.5 ms after
        {35, 45.0, 1},        // P 27.6: 12.5 ms after
        {50, 57.9, 0},        // P 26.34: 12.9 ms after
    };
    for (auto st : steps) {
        h.now = 1000.0 + st.pass;
        h.Arrives(1000.0 + st.arrival, 0);
        loop.Pass();
        EXPECT_EQ(loop.EarlyCount(), st.early) << "pass at " << st.pass;
    }
}

// The statistics window: shown and dropped frames and game ticks per second
// over each second, counted afresh in the next window. Race counter jumps
// (above 30, or back to 0) add no ticks; over 999 ticks in a window give 0.
TEST(FramePacing, StatisticsOverEachSecond) {
    FakeHost h;
    h.drawCost = 0;
    h.race = 5000;  // at loop entry: the first pass counts from here
    FrameLoop loop(h, 0, 0);
    auto pass = [&](double at, uint32_t race, bool drawn) {
        h.now = 1000.0 + at;
        h.Arrives(h.now, 0);
        h.race = race;
        h.drawAnswer = drawn;
        loop.Pass();
    };
    const uint32_t races[] = {5002, 5004, 5006, 5008, 5010, 5060, 5062, 5064, 0, 2, 4};
    for (int i = 0; i <= 10; ++i) pass(i * 100.0, races[i], i != 3 && i != 7);
    // 11 passes in 1 s, two not drawn, ticks 5 x 2 + 2 x 2 + 2 x 2.
    EXPECT_FLOAT_EQ(loop.Stats().shownPerSecond, 9);
    EXPECT_FLOAT_EQ(loop.Stats().droppedPerSecond, 2);
    EXPECT_FLOAT_EQ(loop.Stats().ticksPerSecond, 18);
    EXPECT_FLOAT_EQ(loop.Stats().ticksPerShown, 18.0f / 11);

    for (int i = 1; i <= 8; ++i) pass(1000 + i * 250.0, 4 + uint32_t(i), true);
    // The windows ending at 2,000 and 3,000 ms: four passes each, one tick each.
    EXPECT_FLOAT_EQ(loop.Stats().shownPerSecond, 4);
    EXPECT_FLOAT_EQ(loop.Stats().droppedPerSecond, 0);
    EXPECT_FLOAT_EQ(loop.Stats().ticksPerSecond, 4);
    EXPECT_FLOAT_EQ(loop.Stats().ticksPerShown, 1);

    uint32_t race = 12;
    for (int i = 1; i <= 40; ++i) pass(3000 + i * 25.0, race += 30, true);
    EXPECT_FLOAT_EQ(loop.Stats().shownPerSecond, 40);
    EXPECT_FLOAT_EQ(loop.Stats().ticksPerSecond, 0) << "1,200 ticks in a second is not a game rate";
    EXPECT_FLOAT_EQ(loop.Stats().ticksPerShown, 0);
}

TEST(FramePacing, PlainFramesInTheFrameLog) {
    FakeHost h;
    h.drawCost = 2.5;
    MemoryLog log;
    FrameLoop loop(h, 0, 0, log.file);
    h.Arrives(1000.0, 0);
    loop.Pass();
    EXPECT_EQ(log.Text(), "# t0 1000.000\n     2.500 -1.000 0.000\n");
    EXPECT_EQ(h.flareKinds, std::vector<int>{1});
}
