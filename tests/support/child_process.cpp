/*
 * Forks a child with pipes as its standard streams, then feeds its input and collects both outputs
 * in a single poll loop until they close or the time runs out. RunProgram and RunInChild share
 * that path and differ in the function they hand to it: one replaces the process image, the other
 * calls fn and exits with its result. TempDir makes a uniquely named folder for test files and
 * removes it in its destructor.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zp2test {
namespace {

ChildResult Run(const std::function<void()>& inChild, const ChildOptions& o) {
    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) || pipe2(in, O_CLOEXEC)) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (auto& [k, v] : o.env) setenv(k.c_str(), v.c_str(), 1);
        for (auto& k : o.unsetEnv) unsetenv(k.c_str());
        if (!o.workDir.empty() && chdir(o.workDir.c_str()) != 0) _exit(126);
        if (o.fixedAddresses) {
            // The argument 0xffffffff only queries the current flags. The added flag takes effect
            // at the next exec, so it changes the layout of a started program, not of a function
            // run in the fork.
            int now = personality(0xffffffff);
            if (now == -1 || personality(unsigned(now) | ADDR_NO_RANDOMIZE) == -1) _exit(125);
        }
        inChild();
        _exit(127);
    }
    // While the parent itself held a write end, the output pipes would never report end of file
    // and the loop would run to its deadline.
    close(out[1]);
    close(err[1]);
    close(in[0]);
    size_t written = 0;
    // With input to send, the pipe is made non-blocking: a large write could otherwise block the
    // parent while the child waits on a full output pipe that nobody reads.
    if (o.input.empty()) close(in[1]);
    else fcntl(in[1], F_SETFL, O_NONBLOCK);
    bool inOpen = !o.input.empty();

    ChildResult r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
        if (!outOpen) fds[0].fd = -1;
        if (!errOpen) fds[1].fd = -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // Output read so far is kept. The child is still reaped below, where the kill normally
            // shows as signal 9 with exitCode left at -1.
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        int n = poll(fds, 3, int(std::min<long>(left.count(), 1000)));
        if (n < 0 && errno != EINTR) break;
        char buf[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) (i == 0 ? r.out : r.err).append(buf, size_t(got));
            else if (got == 0 || errno != EINTR) (i == 0 ? outOpen : errOpen) = false;
        }
        if (inOpen && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(in[1], o.input.data() + written, o.input.size() - written);
            if (w > 0) written += size_t(w);
            if (w < 0 || written == o.input.size()) {
                close(in[1]);
                inOpen = false;
            }
        }
    }
    if (inOpen) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

}  // namespace

ChildResult RunProgram(const std::vector<std::string>& argv, const ChildOptions& options) {
    return Run(
        [&] {
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
        },
        options);
}

ChildResult RunInChild(const std::function<int()>& fn, const ChildOptions& options) {
    return Run(
        [&] {
            int code = fn();
            // _exit does not flush stdio, so buffered output would be lost without this.
            fflush(nullptr);
            _exit(code);
        },
        options);
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zp2test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

void WriteWhole(const std::string& path, const char* bytes, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes, static_cast<std::streamsize>(size));
    // Flushing here brings out a late write error while it can still be thrown; a failed open ends
    // up here too, as the stream stays in its failed state.
    if (!f.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    WriteWhole(File(name), bytes.data(), bytes.size());
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    WriteWhole(File(name), reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Sized once and read in one go: the ROM tests read 12 MiB files.
std::string TempDir::Read(const std::string& name) const {
    std::ifstream f(File(name), std::ios::binary | std::ios::ate);
    const std::streamoff size = f ? std::streamoff(f.tellg()) : -1;
    if (size <= 0) return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    f.seekg(0);
    f.read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(f.gcount()));
    return bytes;
}

}  // namespace zp2test
