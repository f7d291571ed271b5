// "interp_log.txt", line by line against its exact text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/interp/interp_log.h"
#include "tests/port/interp/game_frames.h"

namespace {

using namespace interptest;

// The clock the log reads, in milliseconds, moved by hand so that the intervals come out exact.
double sNow;
double Now() { return sNow; }

std::vector<std::string> Lines(std::FILE* f) {
    // The stream was being written, so it is flushed and rewound before reading. The lines keep
    // their newline, which the expected texts include.
    std::fflush(f);
    std::rewind(f);
    std::vector<std::string> lines;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, f)) lines.push_back(buf);
    return lines;
}

constexpr uint32_t kCam = 0x80070000;
constexpr uint32_t kFar = 0x80071000;
constexpr uint32_t kNew = 0x80072000;

TEST(InterpLog, OneLinePerFrameWithCameraAndCountedKeys) {
    Game g;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    sNow = 1000.0;
    zp2interp::UseLog(f, Now);
    g.EndFrame(1);  // an empty frame starts the counts afresh

    g.Mtx(kCam, Perspective(0));
    g.Mtx(kFar, At(0, 0, 0));
    g.Mtx(kFar, At(10, 0, 0));
    // Counted in the line the next EndFrame writes, as one draw with a last t of 0.50.
    Blend(1, 0.5f);
    sNow = 1033.3;
    g.EndFrame(0);

    // The two far ones jumped 500; then they stay, and the camera turns 60°.
    for (const double heading : {10.0, 70.0}) {
        // The first turn, 10°, is blended. The second, from 10° to 70°, is 60° or 1.0472 radians:
        // the camera still counts as paired but is listed under turn.
        g.Mtx(kCam, Perspective(heading));
        g.Mtx(kFar, At(0, 500, 0));
        g.Mtx(kFar, At(10, 500, 0));
        g.Mtx(kNew, At(0, 0, 0));
        if (heading == 10.0) {
            Blend(0, 0.25f);
            Blend(0, 0.75f);
        }
        // The intervals are differences: 1066.7 - 1033.3 = 33.4 and 1083.4 - 1066.7 = 16.7.
        sNow = heading == 10.0 ? 1066.7 : 1083.4;
        g.EndFrame(heading == 10.0 ? 1 : 0);
    }

    const std::vector<std::string> lines = Lines(f);
    // Detached before the file is closed, so that no later frame writes to a closed stream.
    zp2interp::UseLog(nullptr, Now);
    std::fclose(f);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 9), "   0.0 ms");
    EXPECT_EQ(lines[1], "  33.3 ms  draws   1  last t 0.50     3 mtx     0 paired  NO CAMERA PAIR"
                        "  new 80070000 x1  new 80071000 x2\n");
    EXPECT_EQ(lines[2], "  33.4 ms  draws   2  last t 0.75     4 mtx     1 paired  cam -0.1745 turn -0.1745"
                        "  far 80071000 x2  new 80072000 x1\n");
    EXPECT_EQ(lines[3], "  16.7 ms  draws   0  last t 0.75     4 mtx     4 paired  cam -1.2217 turn -1.0472"
                        " (rotation not blended)  turn 80070000 x1\n");
}

TEST(InterpLog, NothingIsWrittenWithoutALog) {
    Game g;
    zp2interp::UseLog(nullptr, Now);
    g.Mtx(kCam, Perspective(0));
    // A frame with a new camera matrix has something to report, yet no log may be opened for it.
    g.EndFrame(0);
    EXPECT_EQ(zp2interp::LogFile(), nullptr);
}

}  // namespace
