#include "port/main/frame_loop.h"

#include <gtest/gtest.h>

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
    void (*afterRun)() = nullptr;

    double NowMs() override { return now; }
    bool IsRunning() override { return running; }
    void HandleEvents() override {}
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
        return true;
    }
    void RunOnly(const void*) override {
        for (int i = 0; i < afterRunCalls; ++i)
            if (afterRun) afterRun();
    }
    const void* TakeGfx(int waitMs) override {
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
    void FlareDepthUpdate(int) override {}
    void SetRunMode(int, int, void (*op)()) override { afterRun = op; }
    int FrameRate(int) override { return rate; }
    bool HudEdges() override { return false; }
    void PictureApply(bool) override {}
    uint32_t RaceFrameCounter() override { return 0; }
    void Log(const char* line) override { lines.push_back(line); }

    // Game frames every `retraces` retraces from now on.
    void Produce(int count, int retraces, double from) {
        for (int i = 0; i < count; ++i) {
            uint32_t s = uint32_t((from - 1000.0) / kRetrace) + uint32_t(i * retraces);
            frames.push_back({1000.0 + s * kRetrace + 2.0, s, int(frames.size())});
        }
    }
};

}  // namespace

TEST(FramePacing, GameAtTwoRetracesGivesThirtyAndAtThreeTwenty) {
    struct Case {
        int retraces, target;
    } cases[] = {{2, 30}, {3, 20}};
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
    } cases[] = {{60, 60, 62}, {60, 59, 61}, {60, 144, 60}, {120, 120, 123}, {144, 144, 148}, {61, 60, 62}, {90, 60, 90}};
    for (auto c : cases) {
        FakeHost h;
        h.rate = c.rate;
        h.hz = c.hz;
        FrameLoop loop(h, 0, 0);
        loop.Pass();
        EXPECT_EQ(loop.AppliedTarget(), c.target) << c.rate << " on " << c.hz;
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
    EXPECT_FALSE(h.blends.empty());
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
