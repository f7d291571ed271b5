#include "portkit/core/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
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

// The file a chain of symbolic links ends at, so that saving replaces it and
// leaves the links in place. Empty for a chain that loops.
std::string FollowLinks(const std::string& path) {
    std::filesystem::path at = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return at.string();
        const std::filesystem::path to = std::filesystem::read_symlink(at, ec);
        if (ec) return at.string();
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    return {};
}

}  // namespace

bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Mode bits first: access(2) grants root everything but a read-only mount.
    return (st.st_mode & 0222) == 0 || (access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS));
}

void SetAtomicRenameForTesting(RenameFunction rename) { sRename.store(rename); }

bool WriteFileAtomically(const std::string& given, std::string_view data, std::string* error) {
    const std::string path = FollowLinks(given);
    if (path.empty()) {
        return Fail(error, "cannot follow " + given, ELOOP);
    }
    if (IsReadOnlyFile(path)) {
        return Fail(error, path + " is read-only", EACCES);
    }
    struct stat old;
    const bool existed = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail(error, "cannot create " + tmp, errno);
    }
    // The new file takes the old one's permissions, whatever the umask.
    if (!WriteAll(fd, data) || (existed && fchmod(fd, old.st_mode & 0777) != 0) || fsync(fd) != 0) {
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
