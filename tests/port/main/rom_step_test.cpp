// The ROM step's ends: the chooser closed, a chosen ROM that fails, a good one,
// and the command line's ROM.
#include "port/main/rom_step.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port/log/log.h"
#include "port/romdata/rom_intake.h"
#include "portkit/core/config.h"
#include "portkit/platform/message_box.h"
#include "tests/support/child_process.h"
#include "tests/support/synthetic_rom.h"

namespace {

std::string sLog;
void Capture(const char* text, size_t len, void*) { sLog.append(text, len); }

struct Box {
    std::string title, text;
    int count = 0;
};

// Runs the step in a child in its own folder (it installs "rom/zp2.z64" and
// fills game memory), reporting through the exit code and a file.
struct Outcome {
    int code;
    std::string log;
};

std::string WriteGoodRom(const zp2test::TempDir& dir) {
    zp2test::SyntheticRom rom;
    auto image = rom.Build({.checksum1 = kZp2RomCheck1, .checksum2 = kZp2RomCheck2});
    dir.Write("good.z64", std::string(image.begin(), image.end()));
    return dir.File("good.z64");
}

}  // namespace

TEST(RomStep, ChooserClosedEndsWithZeroWithoutTouchingTheConfiguration) {
    zp2test::TempDir dir;
    auto r = zp2test::RunInChild(
        [&] {
            Zp2SetLogSink(Capture, nullptr);
            Ship::Config config(dir.File("zp2.cfg.json"));
            std::string reasonSeen;
            int end = Zp2RomStep(config, dir.path(), "", [&](const std::string& reason) {
                reasonSeen = reason;
                return std::string();
            });
            bool ok = end == 0 && reasonSeen == Zp2NoRomText(dir.path()) &&
                      sLog.find("[zp2] closed normally\n") != std::string::npos &&
                      !std::filesystem::exists(dir.File("zp2.cfg.json"));
            return ok ? 0 : 10;
        },
        {.env = {}, .unsetEnv = {}, .workDir = dir.path(), .input = {}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(RomStep, ChosenRomThatFailsShowsTheBoxAndEndsWithOne) {
    zp2test::TempDir dir;
    dir.Write("bad.z64", std::string(63, 'x'));
    auto r = zp2test::RunInChild(
        [&] {
            Zp2SetLogSink(Capture, nullptr);
            Box box;
            Ship::SetMessageBoxHandler([&](Ship::MessageBoxKind kind, const std::string& title, const std::string& text) {
                box = {title, text, box.count + (kind == Ship::MessageBoxKind::Error)};
            });
            Ship::Config config(dir.File("zp2.cfg.json"));
            int picks = 0;
            int end = Zp2RomStep(config, dir.path(), "", [&](const std::string&) {
                ++picks;
                return dir.File("bad.z64");
            });
            std::printf("%s", sLog.c_str());
            bool ok = end == 1 && picks == 1 && box.count == 1 && box.title == "Brackenmoor" &&
                      box.text == "That is not an N64 ROM." &&
                      sLog.find("[zp2] That is not an N64 ROM.\n") != std::string::npos &&
                      sLog.find("[zp2] closed normally (the ROM error above)\n") != std::string::npos;
            return ok ? 0 : 10;
        },
        {.env = {}, .unsetEnv = {}, .workDir = dir.path(), .input = {}});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(RomStep, ChosenGoodRomIsInstalledAndRemembered) {
    zp2test::TempDir dir, elsewhere;  // a ROM in the program's folder would load without the chooser
    std::string good = WriteGoodRom(elsewhere);
    auto r = zp2test::RunInChild(
        [&] {
            Zp2SetLogSink(Capture, nullptr);
            Ship::Config config(dir.File("zp2.cfg.json"));
            int end = Zp2RomStep(config, dir.path(), "", [&](const std::string&) { return good; });
            std::printf("%s", sLog.c_str());
            Ship::Config reread(dir.File("zp2.cfg.json"));
            bool ok = end == -1 && reread.GetString("Game.ROM") == "rom/zp2.z64" &&
                      std::filesystem::file_size(dir.File("rom/zp2.z64")) == (12u << 20) &&
                      sLog.find("[zp2] ROM chosen: " + good + "\n") != std::string::npos;
            return ok ? 0 : 10;
        },
        {.env = {}, .unsetEnv = {}, .workDir = dir.path(), .input = {}});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(RomStep, FailingCommandLineRomLeadsToTheChooserWithItsError) {
    zp2test::TempDir dir;
    dir.Write("bad.z64", std::string(63, 'x'));
    auto r = zp2test::RunInChild(
        [&] {
            Zp2SetLogSink(Capture, nullptr);
            Ship::Config config(dir.File("zp2.cfg.json"));
            std::string reasonSeen;
            int end = Zp2RomStep(config, dir.path(), dir.File("bad.z64"), [&](const std::string& reason) {
                reasonSeen = reason;
                return std::string();
            });
            std::printf("%s", sLog.c_str());
            bool ok = end == 0 && reasonSeen == "That is not an N64 ROM." &&
                      sLog.find("[zp2] " + Zp2NoRomText(dir.path()) + "\n") != std::string::npos &&
                      sLog.find("ROM from the command line") == std::string::npos;
            return ok ? 0 : 10;
        },
        {.env = {}, .unsetEnv = {}, .workDir = dir.path(), .input = {}});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}
