// Kills a writer at a chosen moment: the child runs `work`, which reports
// each finished step with report(n); the parent waits for the child's first
// report (its start), lets it run `delayMicros` more, and kills it with
// SIGKILL. The delays come from a seeded generator, so a run is repeatable
// in what it asks; where each kill lands still depends on the machine, and
// nothing is asserted about time.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace zp2test {

struct KillResult {
    std::vector<uint32_t> reports;  // in order; the first is the start report
    bool killed = false;            // false: the child ended on its own (exitCode says how)
    int exitCode = -1;
};

// Seeded delays from 0 up to about 65 ms, spread over the orders of
// magnitude, so that both the short steps and the long ones get hit.
class KillDelays {
public:
    explicit KillDelays(uint32_t seed) : s_(seed ? seed : 1) {}
    unsigned NextMicros() {
        const uint32_t r = Next();
        return Next() % (1u << (r % 17));
    }

private:
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    uint32_t s_;
};

inline KillResult RunAndKill(const std::function<void(const std::function<void(uint32_t)>& report)>& work,
                             unsigned delayMicros) {
    KillResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        const int out = fds[1];
        work([out](uint32_t n) {
            // Four bytes are written whole to a pipe, or not at all.
            while (write(out, &n, sizeof n) < 0 && errno == EINTR) {
            }
        });
        _exit(0);
    }
    close(fds[1]);
    std::vector<uint8_t> bytes;
    const auto readSome = [&] {
        uint8_t buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) bytes.insert(bytes.end(), buf, buf + n);
        return n;
    };
    // Only a bound on the wait for the start report, never a speed check.
    pollfd p{fds[0], POLLIN, 0};
    while (bytes.size() < 4) {
        if (poll(&p, 1, 60000) <= 0 || readSome() <= 0) break;
    }
    if (bytes.size() >= 4) {
        timespec ts{time_t(delayMicros / 1000000), long(delayMicros % 1000000) * 1000};
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (readSome() > 0) {
    }
    close(fds[0]);
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        uint32_t n;
        std::memcpy(&n, &bytes[i], 4);
        result.reports.push_back(n);
    }
    return result;
}

}  // namespace zp2test
