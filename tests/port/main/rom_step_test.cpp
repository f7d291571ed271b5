// The ROM step's ends: the chooser closed, a chosen ROM that fails, a good one,
// and the command line's ROM.
#include "port/main/rom_step.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "port/log/log.h"
#include "port/romdata/rom_intake.h"
#include "portkit/core/config.h"
#include "portkit/platform/message_box.h"
#include "tests/support/child_process.h"
#include "tests/support/synthetic_rom.h"

namespace {

// Chunks are appended as they arrive, so a search over the whole string still finds a line that
// was logged in several pieces.
std::string sLog;
void Capture(const char* text, size_t len, void*) { sLog.append(text, len); }

// Holds what the message box handler was last given. The count rises for the Error kind alone,
// while title and text are replaced by a box of whatever kind.
struct Box {
    std::string title, text;
    int count = 0;
};

// Runs the step's checks in a child working in its own folder (the step
// installs "rom/zp2.z64" and fills game memory), with the log captured and
// printed for the parent.
zp2test::ChildResult InFolder(const zp2test::TempDir& dir, const std::function<int()>& checks) {
    // The sink goes in before the checks, so that what the step logs is caught, and the log is
    // printed after them, so that the parent can show it when the exit code is not 0. The checks'
    // own result becomes the child's.
    return zp2test::RunInChild(
        [&] {
            Zp2SetLogSink(Capture, nullptr);
            int result = checks();
            std::printf("%s", sLog.c_str());
            return result;
        },
        {.env = {}, .unsetEnv = {}, .workDir = dir.path(), .input = {}});
}

// Matches a substring. A caller that means a whole line has to include its "\n", as "[zp2] closed
// normally\n" does; a fragment also matches in the middle of a line.
bool Logged(const std::string& line) { return sLog.find(line) != std::string::npos; }

}  // namespace

// The step asks for a ROM through a callback that receives the reason and returns a path. An empty
// path stands for a closed chooser. With no command-line ROM the reason has to be the no-ROM text
// for this folder.
TEST(RomStep, ChooserClosedEndsWithZeroWithoutTouchingTheConfiguration) {
    zp2test::TempDir dir;
    auto r = InFolder(dir, [&] {
        Ship::Config config(dir.File("zp2.cfg.json"));
        std::string reasonSeen;
        int end = Zp2RomStep(config, dir.path(), "", [&](const std::string& reason) {
            reasonSeen = reason;
            return std::string();
        });
        CHILD_EXPECT_EQ(end, 0);
        CHILD_EXPECT(reasonSeen == Zp2NoRomText(dir.path()));
        CHILD_EXPECT(Logged("[zp2] closed normally\n"));
        // The Config was built on a path with no file behind it, so a save anywhere on this way
        // out would leave the file there.
        CHILD_EXPECT(!std::filesystem::exists(dir.File("zp2.cfg.json")));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(RomStep, ChosenRomThatFailsShowsTheBoxAndEndsWithOne) {
    zp2test::TempDir dir;
    dir.Write("bad.z64", std::string(63, 'x'));
    auto r = InFolder(dir, [&] {
        Box box;
        Ship::SetMessageBoxHandler([&](Ship::MessageBoxKind kind, const std::string& title, const std::string& text) {
            // The braces are evaluated before the assignment, so the old count is read before the
            // box is overwritten. The comparison adds 1 for an Error box and 0 for another kind.
            box = {title, text, box.count + (kind == Ship::MessageBoxKind::Error)};
        });
        Ship::Config config(dir.File("zp2.cfg.json"));
        int picks = 0;
        int end = Zp2RomStep(config, dir.path(), "", [&](const std::string&) {
            ++picks;
            return dir.File("bad.z64");
        });
        CHILD_EXPECT_EQ(end, 1);
        // One pick means the failure ends the step: the chooser is not opened a second time.
        CHILD_EXPECT_EQ(picks, 1);
        CHILD_EXPECT_EQ(box.count, 1);
        CHILD_EXPECT(box.title == "Brackenmoor");
        CHILD_EXPECT(box.text == "That is not an N64 ROM.");
        CHILD_EXPECT(Logged("[zp2] That is not an N64 ROM.\n"));
        // This end line differs from the plain one: the text in brackets comes before the newline,
        // so a search for "closed normally\n" would not match it.
        CHILD_EXPECT(Logged("[zp2] closed normally (the ROM error above)\n"));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(RomStep, ChosenGoodRomIsInstalledAndRemembered) {
    zp2test::TempDir dir, elsewhere;  // a ROM in the program's folder would load without the chooser
    std::string good = zp2test::WriteSupportedRom(elsewhere.File("good.z64"));
    auto r = InFolder(dir, [&] {
        Ship::Config config(dir.File("zp2.cfg.json"));
        int end = Zp2RomStep(config, dir.path(), "", [&](const std::string&) { return good; });
        CHILD_EXPECT_EQ(end, -1);
        // A second Config on the same path shows that the choice reached the disk and not just the
        // first object's memory.
        Ship::Config reread(dir.File("zp2.cfg.json"));
        // What is remembered is the installed copy, relative to the working folder, and not the
        // path the player picked.
        CHILD_EXPECT(reread.GetString("Game.ROM") == "rom/zp2.z64");
        // 12 << 20 is 12 * 1,048,576 = 12,582,912 bytes, the size of the installed copy.
        CHILD_EXPECT_EQ(std::filesystem::file_size(dir.File("rom/zp2.z64")), 12u << 20);
        CHILD_EXPECT(Logged("[zp2] ROM chosen: " + good + "\n"));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(RomStep, FailingCommandLineRomLeadsToTheChooserWithItsError) {
    zp2test::TempDir dir;
    dir.Write("bad.z64", std::string(63, 'x'));
    auto r = InFolder(dir, [&] {
        Ship::Config config(dir.File("zp2.cfg.json"));
        std::string reasonSeen;
        // The file given on the command line is tried first. Its error then becomes the chooser's
        // reason, in place of the no-ROM text. Closing the chooser still ends with 0, not with the
        // 1 of a failed choice.
        int end = Zp2RomStep(config, dir.path(), dir.File("bad.z64"), [&](const std::string& reason) {
            reasonSeen = reason;
            return std::string();
        });
        CHILD_EXPECT_EQ(end, 0);
        CHILD_EXPECT(reasonSeen == "That is not an N64 ROM.");
        // The command line answered the no-ROM text: only its own error is told.
        CHILD_EXPECT(!Logged("You need your own copy"));
        CHILD_EXPECT(Logged("[zp2] That is not an N64 ROM.\n"));
        // This line belongs to a ROM that was accepted, so a refused one must not produce it.
        CHILD_EXPECT(!Logged("ROM from the command line"));
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(RomStep, GoodCommandLineRomIsInstalledWithoutTheNoRomText) {
    zp2test::TempDir dir, elsewhere;
    std::string good = zp2test::WriteSupportedRom(elsewhere.File("good.z64"));
    auto r = InFolder(dir, [&] {
        Ship::Config config(dir.File("zp2.cfg.json"));
        int picks = 0;
        // The callback would return an empty path, which ends the step with 0. The -1 below
        // therefore has to come from the command line's ROM, and picks confirms that the chooser
        // stayed shut.
        int end = Zp2RomStep(config, dir.path(), good, [&](const std::string&) {
            ++picks;
            return std::string();
        });
        CHILD_EXPECT_EQ(end, -1);
        CHILD_EXPECT_EQ(picks, 0);
        CHILD_EXPECT(!Logged("You need your own copy"));
        CHILD_EXPECT(Logged("[zp2] ROM from the command line: " + good + "\n"));
        CHILD_EXPECT_EQ(std::filesystem::file_size(dir.File("rom/zp2.z64")), 12u << 20);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}
