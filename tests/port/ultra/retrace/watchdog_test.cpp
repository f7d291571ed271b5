/*
 * Checks the freeze watchdog's parts: when FreezeWatch reports a stall or a recovery, and how long
 * the texts from RawLog and Zp2FreezeThreads may get. Samples feeds pairs of frame count and loop
 * beat to one FreezeWatch and turns each step into lines numbered by second, starting at 1.
 */
#include "port/ultra/watchdog.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

namespace {

// What one run of samples (one a second) wrote.
std::vector<std::string> Samples(const std::vector<std::pair<uint32_t, uint32_t>>& samples) {
    // One watch for the whole run, since it must remember when each number last changed.
    FreezeWatch w;
    std::vector<std::string> out;
    for (size_t s = 0; s < samples.size(); ++s) {
        FreezeWatch::Step step = w.Sample(samples[s].first, samples[s].second);
        std::string at = std::to_string(s + 1) + ": ";
        if (step.framesAgain) out.push_back(at + "frames again");
        if (step.loopAgain) out.push_back(at + "loop again");
        if (step.report) out.push_back(at + step.report);
    }
    return out;
}

TEST(FreezeWatch, ReportsAndRecoveries) {
    using S = std::vector<std::pair<uint32_t, uint32_t>>;
    S noTaskYet, stalledGame, stalledLoop;
    uint32_t beat = 0;
    // A frame count of 0 means no task has come yet, so even 30 seconds of it is no stall.
    for (int i = 0; i < 30; ++i) noTaskYet.push_back({0, ++beat});
    // One task, then no new frame for 12 s while the loop turns, then a new task.
    stalledGame.push_back({1, ++beat});
    // The count last changed at sample 1, so the report comes at sample 11. Samples 12 and 13 stay
    // silent, as a stall is reported once.
    for (int i = 0; i < 12; ++i) stalledGame.push_back({1, ++beat});
    stalledGame.push_back({2, ++beat});
    stalledGame.push_back({2, ++beat});
    // The new stall is timed from sample 14, where the count became 2, so it is reported at 24.
    for (int i = 0; i < 10; ++i) stalledGame.push_back({2, ++beat});
    // Everything stops: one report for both, then both recover.
    for (int i = 0; i < 11; ++i) stalledLoop.push_back({7, 5});
    stalledLoop.push_back({8, 6});

    EXPECT_TRUE(Samples(noTaskYet).empty());
    EXPECT_EQ(Samples(stalledGame),
              (std::vector<std::string>{"11: no new frame from the game for 10 s", "14: frames again",
                                        "24: no new frame from the game for 10 s"}));
    EXPECT_EQ(Samples(stalledLoop),
              (std::vector<std::string>{"11: no new frame from the game for 10 s", "12: frames again",
                                        "12: loop again"}));
    S loopOnly;
    // Frames advance while the beat stays at 3, so only the loop is reported.
    for (int i = 0; i < 11; ++i) loopOnly.push_back({uint32_t(i + 1), 3});
    loopOnly.push_back({12, 4});
    EXPECT_EQ(Samples(loopOnly), (std::vector<std::string>{
                                 "11: the window's thread has not gone round its loop for 10 s", "12: loop again"}));
}

TEST(FreezeWatch, RawLogIsOneWriteOfAtMost1023Bytes) {
    auto r = zp2test::RunInChild([] {
        RawLog("[zp2] the game makes frames again\n");
        RawLog("%s", std::string(2000, 'x').c_str());
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0);
    // The long message is cut to 1023 characters, with nothing added after it.
    EXPECT_EQ(r.err, "[zp2] the game makes frames again\n" + std::string(1023, 'x'));
}

TEST(FreezeWatch, ThreadListStopsBefore512Bytes) {
    std::vector<Zp2ThreadView> threads;
    // An entry takes 10 characters, or 11 from id 10 on, so 100 threads would need 1090 and the
    // list has to stop early.
    for (int i = 0; i < 100; ++i) threads.push_back({i, 10, 1, false, 0, 0});
    std::string list = Zp2FreezeThreads(threads);
    EXPECT_GE(list.size(), 480u);
    EXPECT_LT(list.size(), 512u);
    EXPECT_EQ(list.substr(0, 20), " [0 p10 R] [1 p10 R]");
}

}  // namespace
