// A program started as a player starts it, in a child process whose standard
// error the test reads as it goes; and waits on files it writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zp2test {

// A running program whose standard error the test reads as it goes.
class Running {
public:
    // errToNull: standard error goes to /dev/null, which is neither a file nor
    // a pipe, so the program keeps its log in logs/zp2.log.
    Running(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& cwd = "", bool errToNull = false) {
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(errToNull ? devnull : err[1], 2);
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
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            poll(nullptr, 0, 50);  // bounds the wait for the exit
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Reads standard error until the text has appeared `count` times.
    bool WaitForCount(const std::string& text, int count, int seconds = 60) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (Occurrences(text) < count) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(500)) return Occurrences(text) >= count;
        }
        return true;
    }
    // Waits for the program's own end without waiting for the end of its
    // standard error, which a program it started may still hold open.
    int WaitExit(int seconds = 60) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            ReadSome(50);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Keeps reading standard error for about `ms` milliseconds. A test that
    // does other work while the program runs calls this in its waits: a
    // program writing to a full pipe stops until someone reads it.
    void Drain(int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            if (!ReadSome(int(left) + 1)) {
                poll(nullptr, 0, int(left) + 1);  // the pipe has ended: only the wait is left
                return;
            }
        }
    }
    const std::string& err() const { return err_; }

private:
    int Occurrences(const std::string& text) const {
        int n = 0;
        for (size_t at = err_.find(text); at != std::string::npos; at = err_.find(text, at + text.size())) ++n;
        return n;
    }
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

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Waits until the file holds the text; the bound only keeps a hung program
// from hanging the test.
inline bool FileGets(const std::string& path, const std::string& text, int seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (ReadText(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        poll(nullptr, 0, 50);
    }
    return true;
}

}  // namespace zp2test
