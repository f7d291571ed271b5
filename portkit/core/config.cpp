/*
 * Holds a JSON tree in memory, answers typed lookups by dotted path, and moves the tree to and
 * from disk. Reads walk the existing nodes and stop at the first gap, while the typed setters go
 * through SetJson, which creates nodes on the way. mMutex guards the tree, and LoadLocked expects
 * its caller to hold it. Save takes mSaveMutex first, then holds mMutex only while turning the
 * tree into text.
 */
#include "portkit/core/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <stdio.h>

#include <spdlog/spdlog.h>

#include "portkit/core/atomic_file.h"

namespace Ship {

namespace {

using json = nlohmann::json;

constexpr int kMaxDepth = 100;

// Moves path aside without ever replacing an earlier kept copy: ".bad"
// first, then ".bad-YYYYMMDD-HHMMSS", then that with "-2", "-3", ...
// kept ends as the name used, or the one that failed.
bool KeepDamaged(const std::string& path, std::string& kept) {
    // Reports through errno as well: EEXIST tells the code below to try the next name, and
    // anything else ends the search.
    const auto moveTo = [&path](const std::string& to) {
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the no-replace rename: look first.
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found) {
            errno = EEXIST;
            return false;
        }
        return std::rename(path.c_str(), to.c_str()) == 0;
    };
    kept = path + ".bad";
    if (moveTo(kept)) return true;
    if (errno != EEXIST) return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string dated = path + ".bad-" + stamp;
    // The first try is the bare stamp and the second ends in "-2". If every name is taken, errno
    // is still EEXIST for the caller's log line.
    for (int n = 1; n < 1000; ++n) {
        kept = n == 1 ? dated : dated + "-" + std::to_string(n);
        if (moveTo(kept)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// The result is never empty: a key without a dot gives one part, and an empty key gives one empty
// part. Erase depends on this when it takes the last part.
std::vector<std::string> SplitKey(const std::string& key) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        parts.push_back(key.substr(start, dot - start));
        if (dot == std::string::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

// The node reached by the first count parts, or nullptr.
template <typename Json> Json* Walk(Json& root, const std::vector<std::string>& parts, size_t count) {
    // Json is const or not according to the root passed in, so Find gets a read-only node and
    // Erase a writable one. A count of 0 returns the root, the parent of a key without a dot.
    Json* node = &root;
    for (size_t i = 0; i < count; i++) {
        if (!node->is_object()) {
            return nullptr;
        }
        auto it = node->find(parts[i]);
        if (it == node->end()) {
            return nullptr;
        }
        node = &*it;
    }
    return node;
}

// The pointer leads into the tree itself, so callers must hold the lock until they have copied the
// value out.
const json* Find(const json& root, const std::string& key) {
    const std::vector<std::string> parts = SplitKey(key);
    return Walk(root, parts, parts.size());
}

json& Make(json& root, const std::string& key) {
    json* node = &root;
    for (const std::string& part : SplitKey(key)) {
        // Covers both a scalar or array in the way and the null that operator[] has just added for
        // a missing part. Setting "A.B" while A is 5 drops the 5.
        if (!node->is_object()) {
            *node = json::object();
        }
        node = &(*node)[part];
    }
    return *node;
}

}  // namespace

std::optional<int32_t> JsonInt32(const nlohmann::json& value) {
    // Unsigned is tested first because is_number_integer is also true for unsigned values, and a
    // huge one would not fit int64_t. 3000000000 gives nothing, and so does 2.0, which is stored
    // as a float.
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return static_cast<int32_t>(u);
        }
    } else if (value.is_number_integer()) {
        const int64_t i = value.get<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
            return static_cast<int32_t>(i);
        }
    }
    return std::nullopt;
}

Config::Config(std::string path) : Component("Config"), mPath(std::move(path)) {
    std::lock_guard lock(mMutex);
    LoadLocked();
}

bool Config::Reload() {
    std::lock_guard lock(mMutex);
    return LoadLocked();
}

bool Config::LoadLocked() {
    // Emptied before anything can fail, so each early return leaves a usable tree and a reload
    // never mixes old settings with new.
    mJson = json::object();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(mPath, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    std::ifstream in;
    // Other kinds, such as a folder or a pipe, are never opened and end in the branch below;
    // opening a pipe could block.
    if (status.type() == std::filesystem::file_type::regular) {
        in.open(mPath, std::ios::binary);
    }
    if (!in.is_open()) {
        // Not a damaged file but one we cannot look at: leave it where it is.
        spdlog::error("Configuration {} cannot be read; using the defaults", mPath);
        return true;
    }
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    // Settings nest a few levels deep. A file nested far deeper is no
    // configuration of ours, and copying or writing it back would recurse
    // once per level until the stack ran out.
    bool tooDeep = false;
    json parsed = json::parse(
        text.str(),
        [&tooDeep](int depth, json::parse_event_t, json&) {
            // Returning false only makes the parser drop that value, so the rest could still look
            // like a good object. The flag is what rejects the file, and once set it stays set.
            tooDeep = tooDeep || depth > kMaxDepth;
            return !tooDeep;
        },
        false);
    // With exceptions turned off, a syntax error arrives as a discarded value. A valid [1, 2] is
    // refused too, since keys need an object at the top.
    if (!tooDeep && !parsed.is_discarded() && parsed.is_object()) {
        mJson = std::move(parsed);
        return true;
    }
    // Keep the damaged file for the user instead of overwriting it at the next save.
    std::string bad;
    if (KeepDamaged(mPath, bad)) {
        spdlog::error("Configuration {} is damaged; it was kept as {} and the defaults are used", mPath, bad);
    } else {
        spdlog::error("Configuration {} is damaged and could not be kept as {} ({}); the defaults are used", mPath,
                      bad, std::strerror(errno));
    }
    return false;
}

std::string Config::GetString(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(mMutex);
    const json* v = Find(mJson, key);
    return v && v->is_string() ? v->get<std::string>() : defaultValue;
}

int32_t Config::GetInt(const std::string& key, int32_t defaultValue) const {
    std::lock_guard lock(mMutex);
    const json* v = Find(mJson, key);
    return v ? JsonInt32(*v).value_or(defaultValue) : defaultValue;
}

float Config::GetFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(mMutex);
    const json* v = Find(mJson, key);
    // Whole numbers are accepted here, so a stored 2 reads as 2.0, whereas GetInt turns down a
    // stored 2.0.
    return v && v->is_number() ? v->get<float>() : defaultValue;
}

bool Config::GetBool(const std::string& key, bool defaultValue) const {
    std::lock_guard lock(mMutex);
    const json* v = Find(mJson, key);
    return v && v->is_boolean() ? v->get<bool>() : defaultValue;
}

void Config::SetString(const std::string& key, const std::string& value) { SetJson(key, value); }
void Config::SetInt(const std::string& key, int32_t value) { SetJson(key, value); }
void Config::SetFloat(const std::string& key, float value) { SetJson(key, value); }
void Config::SetBool(const std::string& key, bool value) { SetJson(key, value); }

bool Config::Contains(const std::string& key) const {
    std::lock_guard lock(mMutex);
    // A stored null counts as present, a difference GetJson cannot show.
    return Find(mJson, key) != nullptr;
}

void Config::Erase(const std::string& key) {
    std::lock_guard lock(mMutex);
    const std::vector<std::string> parts = SplitKey(key);
    // Walks to the parent without creating anything, so erasing a missing key changes nothing. A
    // parent left empty stays in the tree.
    json* parent = Walk(mJson, parts, parts.size() - 1);
    if (parent && parent->is_object()) {
        parent->erase(parts.back());
    }
}

nlohmann::json Config::GetJson(const std::string& key) const {
    std::lock_guard lock(mMutex);
    const json* v = Find(mJson, key);
    return v ? *v : json();
}

void Config::SetJson(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mMutex);
    Make(mJson, key) = std::move(value);
}

bool Config::Save() {
    // Held from the snapshot to the rename, so of two saves the later snapshot is also written
    // last.
    std::lock_guard saving(mSaveMutex);
    std::string text;
    {
        // Released before the disk work, so readers and setters do not wait for the flush.
        std::lock_guard lock(mMutex);
        // By default dump throws on invalid UTF-8 in a string; the replace handler writes a
        // substitute character instead, so one bad string cannot stop the save.
        text = mJson.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
    }
    std::string error;
    if (!WriteFileAtomically(mPath, text, &error)) {
        spdlog::error("Configuration not saved: {}", error);
        return false;
    }
    return true;
}

}  // namespace Ship
