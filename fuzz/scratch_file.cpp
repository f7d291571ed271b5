/*
 * Puts the bytes of an input into a real file for readers that take a path. The first ScratchDir
 * call picks a base folder, clears folders of dead processes, makes one named after this pid and
 * registers its removal at exit. WriteScratch truncates and refills the named file there, so a
 * path's content lasts until the next write under that name.
 */
#include "fuzz/scratch_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zp2fuzz {

namespace {

constexpr char kPrefix[] = "zp2fuzz.";

// A run that ends on a finding or a time limit leaves without the clean-up
// at exit, so folders of processes that are gone are removed here.
void RemoveStale(const std::string& base) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + sizeof kPrefix - 1, nullptr, 10);
        // Signal 0 sends nothing and just tests for the process. ESRCH means it is gone; EPERM
        // would mean it lives under another user, so its folder stays.
        if (pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(e.path(), ec);
    }
}

}  // namespace

const std::string& ScratchDir() {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string& dir = *new std::string([] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
        if (base.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp && *tmp ? tmp : "/tmp";
        }
        RemoveStale(base);
        std::string path = base + "/" + kPrefix + std::to_string(getpid());
        std::error_code ec;
        // An earlier process may have had this same pid. RemoveStale keeps its folder, as the pid
        // is alive again, and mkdir would fail on it.
        std::filesystem::remove_all(path, ec);
        if (mkdir(path.c_str(), 0700) != 0) {
            std::perror("zp2fuzz: mkdir");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return path;
    }());
    return dir;
}

std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("zp2fuzz: open");
        std::abort();
    }
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::perror("zp2fuzz: write");
            std::abort();
        }
        data += n;
        size -= size_t(n);
    }
    close(fd);
    return path;
}

void ClearScratch() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ScratchDir(), ec)) std::filesystem::remove_all(e.path(), ec);
}

}  // namespace zp2fuzz
