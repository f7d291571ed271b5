// ZP2_INTERP_LOG (set for this binary) makes the first new frame create
// "interp_log.txt" in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/port/interp/game_frames.h"

namespace {

TEST(InterpLogSwitch, FirstNewFrameCreatesTheLogInTheWorkingFolder) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zp2_interp_log_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    Zp2InterpNewFrame(0);
    Zp2InterpNewFrame(1);
    fs::current_path(before);
    std::ifstream in(dir / "interp_log.txt");
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_NE(first.find(" ms  draws   0  last t 0.00     0 mtx     0 paired  NO CAMERA PAIR"), std::string::npos)
        << first;
    EXPECT_NE(second.find("NO CAMERA PAIR"), std::string::npos);
    // The first interval runs from the log's creation, not from the clock's zero.
    EXPECT_LT(std::stod(first), 60000.0) << first;
    EXPECT_FALSE(std::getline(in, third));
    fs::remove_all(dir);
}

}  // namespace
