// Shared by the pak store's tests: a child in a fresh working folder (the
// store's state and its files start empty there), and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "port/input/pak_store.h"
#include "tests/support/child_process.h"

namespace zp2test {

using PakBytes = std::vector<uint8_t>;

// Gives tests an isolated run of the pak store and the pieces to build and compare its data.
// RunInFreshFolder runs the body in a child process whose working folder is a new TempDir, so
// relative paths such as saves/backups resolve inside it. Only the child's exit code carries the
// verdict: a nonzero one fails the calling test and prints the child's error text.
inline void RunInFreshFolder(const std::function<int()>& body) {
    TempDir dir;
    ChildOptions options;
    options.workDir = dir.path();
    const ChildResult r = RunInChild(body, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

inline PakBytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return PakBytes(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders first, because an ofstream creates the file but not its folders;
// an existing file is replaced whole.
inline void PutFile(const std::string& path, const PakBytes& bytes) {
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The names in saves/backups that start with prefix, sorted.
inline std::vector<std::string> BackupNames(const std::string& prefix = "") {
    // A missing folder sets ec and gives an empty list instead of throwing. Directory order is
    // unspecified, hence the sort.
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("saves/backups", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.compare(0, prefix.size(), prefix) == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline PakNote MakeNote(uint32_t game, uint16_t company, size_t bytes, uint8_t fill = 0x11) {
    PakNote n;
    n.used = 1;
    n.game = game;
    n.company = company;
    n.name = {30, 41, 28};
    n.data.assign(bytes, fill);
    // Steps of 7 make neighbouring bytes differ, so shifted data shows up: the default fill gives
    // 0x11, 0x18, 0x1F. The cast wraps past 255.
    for (size_t i = 0; i < bytes; ++i) n.data[i] = uint8_t(fill + i * 7);
    return n;
}

inline bool SameTable(const PakTable& a, const PakTable& b) {
    for (int i = 0; i < 16; ++i) {
        // Two unused slots count as equal whatever else they hold.
        if (a[i].used != b[i].used) return false;
        if (a[i].used && (!PakSameNote(a[i], b[i]) || a[i].data != b[i].data)) return false;
    }
    return true;
}

}  // namespace zp2test
