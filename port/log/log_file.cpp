#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "port/log/log.h"

namespace {
bool sRotated = false;
}

bool Zp2LogRotated() { return sRotated; }

extern "C" void zp2_open_log(const char* folder) {
    struct stat st{};
    if (fstat(STDERR_FILENO, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) return;
    std::string dir = folder;
    mkdir(dir.c_str(), 0755);
    std::string log = dir + "/zp2.log";
    sRotated = std::rename(log.c_str(), (dir + "/zp2-previous.log").c_str()) == 0;
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (fd == STDERR_FILENO) {
        // Standard error was closed at launch and the log took its place: keep
        // it, and let a restarted process inherit it as dup2 would have.
        fcntl(fd, F_SETFD, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        return;
    }
    if (dup2(fd, STDERR_FILENO) >= 0) std::setvbuf(stderr, nullptr, _IONBF, 0);
    close(fd);
}
