/*
 * Checks how arguments are split and searched for a ROM path, the launcher folder, the profiler
 * note and the restart. The restart runs as real processes: a test starts a program with
 * ZP2T_RESTART set, a hook that runs before main starts a second instance, and that one writes its
 * own arguments to a file for the test to compare.
 */
#include "port/cmdline/cmdline.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/child_process.h"

namespace {

// A started copy of this program writes its own arguments to the file named
// by ZP2T_ECHO and ends; with ZP2T_RESTART it first restarts itself.
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

__attribute__((constructor)) void RestartHook() {
    // ZP2T_ECHO must be looked at first. The new instance inherits both variables, and with
    // ZP2T_RESTART first it would restart itself without end.
    if (const char* out = std::getenv("ZP2T_ECHO")) {
        // The temporary stream is closed at the end of this statement, so the data is written
        // before _exit, which runs no destructors.
        std::ofstream(out, std::ios::binary) << ReadFile("/proc/self/cmdline");
        _exit(0);
    }
    if (const char* out = std::getenv("ZP2T_RESTART")) {
        setenv("ZP2T_ECHO", out, 1);
        bool ok = zp2_start_new_instance();
        int status = 0;
        // Waiting makes sure the file is complete before the test, which waits only for this
        // process, reads it.
        if (ok) wait(&status);
        _exit(ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
    }
}

TEST(CommandLine, RomOption) {
    struct Case {
        std::vector<std::string> args;
        std::string rom;
    } cases[] = {
        {{"prog", "--rom", "a"}, "a"},
        {{"prog", "--rom=b"}, "b"},
        {{"prog", "--rom", "--rom=c"}, "--rom=c"},  // the next argument is the path
        {{"prog", "--romx"}, ""},
        {{"prog", "--rom="}, ""},
        {{"prog", "--rom"}, ""},
        {{"prog", "--rom", "a", "--rom="}, ""},  // the last one counts, and names nothing
        {{"prog", "--rom", "first", "--rom=second"}, "second"},
        {{"prog", "--rom=a", "--rom"}, "a"},   // a trailing "--rom" is ignored
        {{"--rom=z"}, ""},                      // the program's own name is never read
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2RomFromArgs(c.args), c.rom) << testing::PrintToString(c.args);
}

TEST(CommandLine, SplitKeepsEmptyArguments) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Zp2SplitArgs(""), V{});
    // The length is given because a string made from the literal alone would stop at the first
    // zero byte.
    EXPECT_EQ(Zp2SplitArgs(std::string("a\0", 2)), V{"a"});
    EXPECT_EQ(Zp2SplitArgs(std::string("a\0\0b\0", 5)), (V{"a", "", "b"}));
    EXPECT_EQ(Zp2SplitArgs(std::string("a\0b", 3)), (V{"a", "b"}));
}

TEST(CommandLine, ReadsTheRunningProcess) {
    auto args = Zp2CommandLineArgs();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(Zp2CommandLineRom(), "");  // the test runner passes no --rom
}

TEST(CommandLine, LauncherDataAndProfilerNote) {
    zp2test::ChildOptions o;
    o.env = {{"TARVOLAUNCHER_DATA", "/data/x"}, {"ZP2_PROFILE", "1"}};
    auto r = zp2test::RunInChild(
        [] {
            // Each failed check has its own exit code. The second profiler start, with the
            // variable gone, must print nothing, so the note appears once.
            if (Zp2LauncherDataDir() != "/data/x") return 2;
            unsetenv("TARVOLAUNCHER_DATA");
            if (!Zp2LauncherDataDir().empty()) return 3;
            Zp2ProfilerStart();
            unsetenv("ZP2_PROFILE");
            Zp2ProfilerStart();
            return 0;
        },
        o);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "[zp2] ZP2_PROFILE is Windows only (on Linux: perf record)\n");
}

TEST(Restart, NewInstanceHasTheSameArguments) {
    zp2test::TempDir dir;
    char exe[4096];
    // readlink writes no closing zero, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    std::vector<std::string> argv = {exe, "", "two words", "--rom=x", ""};
    zp2test::ChildOptions o;
    o.env = {{"ZP2T_RESTART", dir.File("args")}};
    auto r = zp2test::RunProgram(argv, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    // The system ends every argument with a zero byte, the empty last one too.
    for (const std::string& a : argv) expected += a + '\0';
    EXPECT_EQ(dir.Read("args"), expected);
}

TEST(Restart, NoArgumentsNoInstance) { EXPECT_FALSE(Zp2StartInstance({})); }

}  // namespace
