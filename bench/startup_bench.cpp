// Start-up: process start to the first presented frame, for the game (no ROM,
// so the chooser opens; and the ROM in place) against a trivial SDL2 + OpenGL
// program, alternating; then the CPU an idle chooser takes against the
// trivial program waiting for events. Needs a display (scripts/bench starts
// an Xvfb when there is none).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/alternate.h"
#include "tests/support/synthetic_rom.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A started program whose chosen output stream comes back through a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string seen;

    // Reads until a line holds `marker`; false when the program ended first.
    bool WaitFor(const char* marker) {
        char buf[4096];
        while (seen.find(marker) == std::string::npos) {
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, size_t(n));
        }
        return true;
    }
    void End() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
        pid = -1;
        out = -1;
    }
    // User plus system CPU time so far, in seconds.
    double CpuSeconds() const {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long ticks = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i >= 14) ticks += std::stoull(field);
        return double(ticks) / double(sysconf(_SC_CLK_TCK));
    }
};

// Starts program with its standard error (or output) on a pipe, in folder.
Child Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool errorStream) {
    Child c;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], errorStream ? 2 : 1);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> all(env);
    for (char** e = environ; *e; ++e) all.push_back(*e);
    for (std::string& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&c.pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    c.out = fds[0];
    return c;
}

// A data folder for the game: HOME and the launcher folder point there, so it
// finds no ROM of the machine's and keeps its files to itself.
struct GameFolder {
    fs::path root;
    explicit GameFolder(bool withRom) {
        char tmpl[] = "/tmp/zp2-startup-XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "home");
        if (withRom) zp2test::WriteSupportedRom((root / "data/rom/zp2.z64").string());
    }
    ~GameFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::vector<std::string> Env() const {
        return {"ZP2_STARTUP_LOG=1", "HOME=" + (root / "home").string(), "TARVOLAUNCHER_DATA=" + (root / "data").string()};
    }
};

constexpr const char* kGameFrame = "first frame shown";  // also ends the chooser's step name

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double GameToFirstFrame(benchmark::State& state, const GameFolder& folder, const char* exe = ZP2_GAME_EXE) {
    const auto t0 = Clock::now();
    Child c = Start({exe}, folder.Env(), true);
    const bool ok = c.WaitFor(kGameFrame);
    const double ms = MsSince(t0);
    c.End();
    if (!ok) state.SkipWithError("the game ended before its first frame");
    return ms;
}

double TrivialToFirstFrame(benchmark::State& state) {
    const auto t0 = Clock::now();
    Child c = Start({ZP2_TRIVIAL_EXE}, {}, false);
    const bool ok = c.WaitFor("presented");
    const double ms = MsSince(t0);
    c.End();
    if (!ok) state.SkipWithError("the trivial program did not present");
    return ms;
}

bool HaveDisplay(benchmark::State& state) {
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return true;
    state.SkipWithError("no DISPLAY");
    return false;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    const GameFolder folder(state.range(0) != 0);
    // game/trivial is the aim: at most 1.15. ZP2_BENCH_GAME_BEFORE may name an
    // earlier build of the game, to be timed in the same turns.
    std::vector<zp2bench::Side> sides{{"game", [&] { return GameToFirstFrame(state, folder); }},
                                      {"trivial", [&] { return TrivialToFirstFrame(state); }}};
    const char* before = std::getenv("ZP2_BENCH_GAME_BEFORE");
    if (before && *before) sides.push_back({"before", [&] { return GameToFirstFrame(state, folder, before); }});
    zp2bench::Alternate(state, sides);
    state.SetLabel(state.range(0) ? "ROM in place" : "no ROM: chooser");
}
BENCHMARK(BM_StartupToFirstFrame)->Arg(0)->Arg(1)->Iterations(21)->Unit(benchmark::kMillisecond);

// Percent of one core a program takes over `seconds` once it has shown its
// first frame and had a second to settle.
double IdleCpuPercent(Child c, const char* marker, double seconds) {
    if (!c.WaitFor(marker)) {
        c.End();
        return -1;
    }
    usleep(1000 * 1000);
    const double before = c.CpuSeconds();
    usleep(useconds_t(seconds * 1e6));
    const double used = c.CpuSeconds() - before;
    c.End();
    return 100.0 * used / seconds;
}

void BM_IdleChooserCpu(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    const GameFolder folder(false);
    // Percent of one core; the aim is a chooser below 5.
    zp2bench::Alternate(
        state,
        {{"chooser", [&] { return IdleCpuPercent(Start({ZP2_GAME_EXE}, folder.Env(), true), kGameFrame, 3); }},
         {"trivial", [&] { return IdleCpuPercent(Start({ZP2_TRIVIAL_EXE, "--stay"}, {}, false), "presented", 3); }}},
        "_cpu%");
}
BENCHMARK(BM_IdleChooserCpu)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
