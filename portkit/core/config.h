#pragma once
// The kit's configuration file (JSON). Keys are dotted paths into nested
// objects: "Window.Backend.Id" is {"Window": {"Backend": {"Id": ...}}}.
//
// Reads never fail: a missing key, or a value of another type, gives the
// default and leaves the stored value alone. A file that does not parse (or
// whose top level is not an object) is moved aside to "<file>.bad" and the
// configuration starts empty, with a line in the kit's log. Save writes
// "<file>.tmp" in the same folder, flushes it to disk and renames it over the
// file, so an interrupted save leaves the old settings whole.
//
// Safe to use from several threads (one lock).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "portkit/core/context.h"

namespace Ship {

// A whole number that fits in 32 bits (signed); nothing for any other value.
// The console variables read their section with the same rule.
std::optional<int32_t> JsonInt32(const nlohmann::json& value);

class Config : public Component {
  public:
    // Loads path at once (a missing file is an empty configuration).
    explicit Config(std::string path);

    const std::string& GetPath() const { return mPath; }

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    bool GetBool(const std::string& key, bool defaultValue = false) const;

    // Setting a key replaces whatever stood at that path (a value standing
    // where an object is needed on the way is replaced by an object).
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetBool(const std::string& key, bool value);

    bool Contains(const std::string& key) const;
    void Erase(const std::string& key);

    // The JSON value at key (a copy; null when missing) and its replacement;
    // the console variables keep their whole section this way.
    nlohmann::json GetJson(const std::string& key) const;
    void SetJson(const std::string& key, nlohmann::json value);

    // Writes the file as described above; false (with a log line) when the
    // file could not be written, and then the old file is untouched.
    bool Save();

    // Re-reads the file, as at construction. False when it was damaged.
    bool Reload();

  private:
    bool LoadLocked();

    std::string mPath;
    mutable std::mutex mMutex;
    std::mutex mSaveMutex;  // one writer of the .tmp file at a time
    nlohmann::json mJson = nlohmann::json::object();
};

}  // namespace Ship
