// Where the log goes, checked in children whose standard error points where
// the case needs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "port/log/log.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Points standard error at `target` (a path, or a pipe when empty), opens the
// log in `folder` and writes one line.
zp2test::ChildResult RunWithStderr(const std::string& target, const std::string& folder, const std::string& line) {
    // Descriptor 2 is replaced in the child only, so the test runner keeps its own standard error.
    // Exit code 2 means the redirection failed and the log was never opened.
    return zp2test::RunInChild([&] {
        if (!target.empty()) {
            int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) return 2;
            close(fd);
        }
        zp2_open_log(folder.c_str());
        zp2_log("%s", line.c_str());
        return 0;
    });
}

TEST(LogFile, StandardErrorToAFileOrPipeStaysWhereItIs) {
    zp2test::TempDir dir;
    // With a previous log already in place, the checks also show that nothing is rotated when the
    // log stays on standard error.
    dir.Write("logs/zp2-previous.log", "older run\n");
    auto r = RunWithStderr(dir.File("redirected.txt"), dir.File("logs"), "[zp2] to the file\n");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(dir.Read("redirected.txt"), "[zp2] to the file\n");
    EXPECT_FALSE(fs::exists(dir.File("logs/zp2.log")));
    EXPECT_EQ(dir.Read("logs/zp2-previous.log"), "older run\n");

    auto p = RunWithStderr("", dir.File("logs"), "[zp2] to the pipe\n");
    ASSERT_EQ(p.exitCode, 0);
    EXPECT_EQ(p.err, "[zp2] to the pipe\n");
    EXPECT_FALSE(fs::exists(dir.File("logs/zp2.log")));
}

TEST(LogFile, TerminalLikeStandardErrorGetsTheLogAndKeepsThePreviousRun) {
    zp2test::TempDir dir;
    // /dev/null is a character device, like a terminal and unlike a file or pipe, so it stands in
    // for one. The logs folder does not exist yet and has to be made by the call.
    auto first = RunWithStderr("/dev/null", dir.File("logs"), "[zp2] first run\n");
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(dir.Read("logs/zp2.log"), "[zp2] first run\n");
    // The expected mode is 0755, which is 0777 less a umask of 022. The mask drops the set-id and
    // sticky bits from the comparison.
    EXPECT_EQ(fs::status(dir.File("logs")).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec)
        << "with the usual umask";
    // The first run's file has to be renamed before the new one is started, so that each file ends
    // up with exactly one run.
    auto second = RunWithStderr("/dev/null", dir.File("logs"), "[zp2] second run\n");
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_EQ(dir.Read("logs/zp2.log"), "[zp2] second run\n");
    EXPECT_EQ(dir.Read("logs/zp2-previous.log"), "[zp2] first run\n");
}

TEST(LogFile, ClosedStandardErrorGetsTheLogAndKeepsIt) {
    zp2test::TempDir dir;
    auto r = zp2test::RunInChild([&] {
        // With 2 closed, the next file opened can land on descriptor 2 itself. The log must then
        // stay open there rather than be closed as a spare copy.
        close(2);
        zp2_open_log(dir.File("logs").c_str());
        zp2_log("%s", "[zp2] after the set-up\n");
        // A restarted process inherits standard error.
        int flags = fcntl(2, F_GETFD);
        // A result of 0 or more shows that descriptor 2 is open, and a clear FD_CLOEXEC that it
        // survives an exec.
        return flags >= 0 && !(flags & FD_CLOEXEC) ? 0 : 1;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(dir.Read("logs/zp2.log"), "[zp2] after the set-up\n");
}

TEST(LogFile, FolderThatCannotBeMadeLeavesStandardErrorAlone) {
    zp2test::TempDir dir;
    // A regular file in the place of the parent folder makes creating blocker/logs fail.
    dir.Write("blocker", "a file where the folder should be\n");
    auto r = zp2test::RunInChild([&] {
        int fd = open("/dev/null", O_WRONLY);
        if (fd < 0 || dup2(fd, 2) < 0) return 2;
        close(fd);
        struct stat before{}, after{};
        fstat(2, &before);
        zp2_open_log(dir.File("blocker/logs").c_str());
        fstat(2, &after);
        // Descriptor 2 must still be the same character device; a log file put there would fail
        // S_ISCHR.
        return before.st_rdev == after.st_rdev && S_ISCHR(after.st_mode) ? 0 : 1;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(dir.File("blocker/logs")));
}

}  // namespace
