#include "portkit/core/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace Ship {

namespace {

std::atomic<RenameFunction> sRename{nullptr};

bool Fail(std::string* error, const std::string& what, int err) {
    if (error) {
        *error = what + ": " + std::strerror(err);
    }
    return false;
}

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The rename itself is only durable once the folder's entry is on disk too;
// a failure here does not undo the save, so it is not reported.
void SyncFolder(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

void SetAtomicRenameForTesting(RenameFunction rename) { sRename.store(rename); }

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    const std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail(error, "cannot create " + tmp, errno);
    }
    if (!WriteAll(fd, data) || fsync(fd) != 0) {
        int err = errno;
        close(fd);
        unlink(tmp.c_str());
        return Fail(error, "cannot write " + tmp, err);
    }
    if (close(fd) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return Fail(error, "cannot write " + tmp, err);
    }
    RenameFunction doRename = sRename.load();
    if ((doRename ? doRename : &std::rename)(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return Fail(error, "cannot replace " + path, err);
    }
    SyncFolder(path);
    return true;
}

}  // namespace Ship
