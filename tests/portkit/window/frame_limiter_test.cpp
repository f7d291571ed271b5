// The frame limiter's deadlines, on a clock the test moves.
#include "portkit/window/frame_limiter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ship::FrameLimiter;

// Sleeps land a little late, as real ones do; work between frames moves time on.
class FakeClock : public Ship::FrameClock {
public:
    int64_t now = 1000000000;
    int64_t overshoot = 0;
    int sleeps = 0;
    int64_t NowNs() override { return now; }
    void SleepUntilNs(int64_t deadline) override {
        ++sleeps;
        if (deadline > now) now = deadline + overshoot;
    }
};

// Presents n frames, each after `work` ns of work; returns when each was presented.
std::vector<int64_t> Present(FakeClock& clock, FrameLimiter& limiter, int n, int64_t work) {
    std::vector<int64_t> shown;
    for (int i = 0; i < n; ++i) {
        clock.now += work;
        limiter.Wait();
        shown.push_back(clock.now);
    }
    return shown;
}

TEST(FrameLimiter, DeadlinesFollowAGridSoOvershootNeverAddsUp) {
    for (int fps : {60, 144}) {
        SCOPED_TRACE(fps);
        FakeClock clock;
        clock.overshoot = 80000;  // every sleep wakes 80 us late
        FrameLimiter limiter(clock);
        limiter.SetTargetFps(fps);
        const int n = 10 * fps;  // ten seconds of frames
        const std::vector<int64_t> shown = Present(clock, limiter, n, 1000000);
        const int64_t period = limiter.PeriodNs();
        for (int i = 1; i < n; ++i) {
            const int64_t due = shown[0] + i * period;
            ASSERT_GE(shown[i], due) << i;
            ASSERT_LE(shown[i], due + clock.overshoot) << i;
        }
    }
}

TEST(FrameLimiter, PeriodIsTheNearestNanosecond) {
    FakeClock clock;
    FrameLimiter limiter(clock);
    limiter.SetTargetFps(60);
    EXPECT_EQ(limiter.PeriodNs(), 16666667);
    limiter.SetTargetFps(144);
    EXPECT_EQ(limiter.PeriodNs(), 6944444);
    limiter.SetTargetFps(0);
    EXPECT_EQ(limiter.GetTargetFps(), 0);
    limiter.SetTargetFps(-5);
    EXPECT_EQ(limiter.GetTargetFps(), 0);
}

TEST(FrameLimiter, ALittleLateKeepsTheGridAndVeryLateStartsAnewWithoutABurst) {
    FakeClock clock;
    FrameLimiter limiter(clock);
    limiter.SetTargetFps(100);  // 10 ms
    limiter.Wait();
    const int64_t t0 = clock.now;

    // 4 ms late: shown at once, and the next frame is due on the old grid.
    clock.now = t0 + 14000000;
    limiter.Wait();
    EXPECT_EQ(clock.now, t0 + 14000000);
    limiter.Wait();
    EXPECT_EQ(clock.now, t0 + 20000000);

    // A 55 ms stall: the missed slots are not made up.
    clock.now += 55000000;
    const int64_t late = clock.now;
    limiter.Wait();
    EXPECT_EQ(clock.now, late);
    std::vector<int64_t> after = Present(clock, limiter, 5, 0);
    int64_t prev = late;
    for (int64_t t : after) {
        EXPECT_EQ(t - prev, 10000000);
        prev = t;
    }
}

TEST(FrameLimiter, NoTargetMeansNoWaitAndAChangedTargetCountsFromTheLastFrame) {
    FakeClock clock;
    FrameLimiter limiter(clock);
    Present(clock, limiter, 10, 1000);
    EXPECT_EQ(clock.sleeps, 0);

    limiter.SetTargetFps(50);  // 20 ms
    limiter.Wait();
    const int64_t first = clock.now;
    limiter.Wait();
    EXPECT_EQ(clock.now, first + 20000000);
    limiter.SetTargetFps(100);
    limiter.Wait();
    EXPECT_EQ(clock.now, first + 30000000);
}

TEST(FrameLimiter, ResetStartsAFreshGrid) {
    FakeClock clock;
    FrameLimiter limiter(clock);
    limiter.SetTargetFps(60);
    limiter.Wait();
    clock.now += 1000;
    limiter.Reset();
    const int64_t before = clock.now;
    limiter.Wait();
    EXPECT_EQ(clock.now, before);
}

}  // namespace
