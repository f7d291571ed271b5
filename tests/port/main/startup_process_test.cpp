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
#include "tests/support/synthetic_rom.h"

namespace fs = std::filesystem;

namespace {

// A running program whose standard error the test reads as it goes.
class Running {
public:
    Running(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& cwd = "") {
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(err[1], 2);
            for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(err[1]);
        fd_ = err[0];
    }
    ~Running() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }

    // Reads standard error until the text appears or the program ends; the
    // bound only keeps a hung program from hanging the test.
    bool WaitFor(const std::string& text, int seconds = 60) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (err_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(500)) return err_.find(text) != std::string::npos;
        }
        return true;
    }
    // Asks the program to close and gives its exit code (-1 on a signal).
    int Finish(int sig = SIGTERM, int seconds = 60) {
        if (sig) kill(pid_, sig);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (ReadSome(500) && std::chrono::steady_clock::now() < deadline) {
        }
        int status = 0;
        if (std::chrono::steady_clock::now() >= deadline) kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& err() const { return err_; }

private:
    bool ReadSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return true;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        err_.append(buf, size_t(n));
        return true;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string err_;
};

std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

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
    }
}
