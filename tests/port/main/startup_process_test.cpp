// The program as a player starts it: each run in its own folder through the
// launcher folder, closed with SIGTERM (which SDL turns into a quit request).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/running_program.h"
#include "tests/support/synthetic_rom.h"

namespace fs = std::filesystem;

namespace {

using zp2test::FileGets;
using zp2test::ReadText;
using zp2test::Running;

}  // namespace

TEST(Startup, NoRomAndTheChooserClosedEndsWithZero) {
    zp2test::TempDir dir;
    Running game({ZP2_BRACKENMOOR}, {{"TARVOLAUNCHER_DATA", dir.path()}});
    ASSERT_TRUE(game.WaitFor("[zp2] renderer: OpenGL\n")) << game.err();
    EXPECT_EQ(game.Finish(), 0) << game.err();
    EXPECT_NE(game.err().find("You need your own copy of Zephrane 2."), std::string::npos) << game.err();
    EXPECT_NE(game.err().find("[zp2] closed normally\n"), std::string::npos) << game.err();
    EXPECT_FALSE(fs::exists(dir.File("rom/zp2.z64")));
}

TEST(Startup, AssetsFileInTheWayEndsWithOne) {
    zp2test::TempDir dir;
    dir.Write("assets", "not a folder");
    Running game({ZP2_BRACKENMOOR}, {{"TARVOLAUNCHER_DATA", dir.path()}});
    EXPECT_EQ(game.Finish(0), 1) << game.err();
    EXPECT_NE(game.err().find("[zp2] startup failed: "), std::string::npos) << game.err();
}

TEST(Startup, RomFromTheCommandLineIsInstalledThenTheConfiguredOneWins) {
    zp2test::TempDir dir, roms;
    std::string rom = zp2test::WriteSupportedRom(roms.File("my game.z64"));
    {
        Running game({ZP2_BRACKENMOOR, "--rom", rom}, {{"TARVOLAUNCHER_DATA", dir.path()}});
        ASSERT_TRUE(game.WaitFor("[zp2] ROM from the command line: " + rom + "\n")) << game.err();
        EXPECT_EQ(game.Finish(), 0) << game.err();
        EXPECT_NE(game.err().find("[zp2] closed normally\n"), std::string::npos);
    }
    EXPECT_EQ(fs::file_size(dir.File("rom/zp2.z64")), uint64_t(12) << 20);
    EXPECT_NE(ReadText(dir.File("zp2.cfg.json")).find("rom/zp2.z64"), std::string::npos);

    // Next start: the installed copy loads, so a --rom naming nothing usable is not even looked at.
    Running again({ZP2_BRACKENMOOR, "--rom=" + dir.File("missing.z64")}, {{"TARVOLAUNCHER_DATA", dir.path()}});
    ASSERT_TRUE(again.WaitFor("[zp2] renderer: OpenGL\n")) << again.err();
    EXPECT_EQ(again.Finish(), 0) << again.err();
    EXPECT_EQ(again.err().find("ROM from the command line"), std::string::npos) << again.err();
    EXPECT_EQ(again.err().find("You need your own copy"), std::string::npos) << again.err();
}

TEST(Startup, WorkingFolderRules) {
    // A launcher folder that does not exist yet is made and used.
    {
        zp2test::TempDir dir;
        std::string nested = dir.File("a/b/data");
        Running game({ZP2_BRACKENMOOR}, {{"TARVOLAUNCHER_DATA", nested}});
        ASSERT_TRUE(game.WaitFor("[zp2] renderer: OpenGL\n")) << game.err();
        game.Finish();
        EXPECT_TRUE(fs::is_directory(nested + "/assets"));
        // The archive list also names the assets beside the executable.
        const std::string kit = ReadText(nested + "/logs/libultraship.txt");
        const std::string beside = (fs::path(ZP2_BRACKENMOOR).parent_path() / "assets").string();
        EXPECT_TRUE(kit.find("Resource manager: 2 archive(s)") != std::string::npos ||
                    kit.find("Resource archive " + beside + " is not a folder") != std::string::npos)
            << kit;
    }
    // A folder holding the configuration stays the working folder.
    {
        zp2test::TempDir dir;
        dir.Write("zp2.cfg.json", "{}");
        Running game({ZP2_BRACKENMOOR}, {}, dir.path());
        ASSERT_TRUE(game.WaitFor("[zp2] renderer: OpenGL\n")) << game.err();
        game.Finish();
        EXPECT_TRUE(fs::is_directory(dir.File("assets")));
    }
    // Any other folder: the executable's own folder.
    {
        zp2test::TempDir exeDir, elsewhere;
        std::string copy = exeDir.File("brackenmoor");
        fs::copy_file(ZP2_BRACKENMOOR, copy);
        fs::permissions(copy, fs::perms::owner_all);
        Running game({copy}, {}, elsewhere.path());
        ASSERT_TRUE(game.WaitFor("[zp2] renderer: OpenGL\n")) << game.err();
        game.Finish();
        EXPECT_TRUE(fs::is_directory(exeDir.File("assets")));
        EXPECT_FALSE(fs::exists(elsewhere.File("assets")));
        // Started from its own folder: one archive path only.
        const std::string kit = ReadText(exeDir.File("logs/libultraship.txt"));
        EXPECT_NE(kit.find("Resource manager: 1 archive(s)"), std::string::npos) << kit;
        EXPECT_EQ(kit.find("is not a folder"), std::string::npos) << kit;
    }
}

// A music mode whose tracks are missing falls back to the game's music at
// 22,050 Hz, as the kit's log shows.
TEST(Startup, MusicModeWithoutTracksPlaysAt22050) {
    zp2test::TempDir dir;
    zp2test::WriteSupportedRom(dir.File("rom/zp2.z64"));
    dir.Write("zp2.cfg.json", R"({"CVars": {"gZp2": {"Music": 2}}})");
    Running game({ZP2_BRACKENMOOR}, {{"TARVOLAUNCHER_DATA", dir.path()}});
    ASSERT_TRUE(game.WaitFor("[zp2] data filled from the ROM")) << game.err();
    ASSERT_EQ(game.Finish(), 0) << game.err();
    const std::string kit = ReadText(dir.File("logs/libultraship.txt"));
    EXPECT_NE(kit.find("audio: 22050 Hz"), std::string::npos) << kit;
}

// A run that left a log without an end line is reported at the next start,
// when the log rotates (standard error is neither a file nor a pipe).
TEST(Startup, PreviousRunWithoutAnEndIsReported) {
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string note =
        "[zp2] NOTE: the last run ended unexpectedly: no crash report and not closed normally (it froze, or was "
        "ended from outside). Its log is zp2-previous.log; it ended with:\n";
    struct Case {
        const char* what;
        std::string planted;
        bool reported;
    } cases[] = {
        {"ended mid-race", "[zp2] Brackenmoor 0.1 on Linux\n" + lines, true},
        {"closed normally", "[zp2] Brackenmoor 0.1 on Linux\n" + lines + "[zp2] closed normally\n", false},
    };
    for (const Case& c : cases) {
        zp2test::TempDir dir;
        dir.Write("logs/zp2.log", c.planted);
        Running game({ZP2_BRACKENMOOR}, {{"TARVOLAUNCHER_DATA", dir.path()}}, "", true);
        ASSERT_TRUE(FileGets(dir.File("logs/zp2.log"), "[zp2] renderer: OpenGL\n")) << c.what;
        EXPECT_EQ(game.Finish(), 0) << c.what;
        EXPECT_EQ(ReadText(dir.File("logs/zp2-previous.log")), c.planted) << c.what;
        const std::string log = ReadText(dir.File("logs/zp2.log"));
        std::string tail;
        for (int i = 15; i <= 20; ++i) tail += "line " + std::to_string(i) + "\n";
        if (c.reported)
            EXPECT_NE(log.find(note + "\n" + tail + "\n"), std::string::npos) << c.what << "\n" << log;
        else
            EXPECT_EQ(log.find("[zp2] NOTE"), std::string::npos) << c.what << "\n" << log;
    }
}
