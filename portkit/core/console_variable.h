#pragma once
// Console variables: named settings ("gZp2.DrawDistance", "gMSAAValue",
// "gSdlWindowedFullscreen", "gControllers.Port1.HasConfig", ...) of four
// kinds, kept in the configuration under "CVars" (the dotted name is the path
// inside that object) and written back by Save.
//
// Game threads read them while the options window writes them: every access
// takes one lock and values are copied in and out whole, so a reader sees
// either the old or the new value, never a mix. Strings are returned by value
// for the same reason.
//
// A read of a missing variable, or of one of another kind, gives the default.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

#include "portkit/core/context.h"

namespace Ship {

class Config;

struct Color_RGBA8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const Color_RGBA8&) const = default;
};

enum class ConsoleVariableType { Integer, Float, String, Color };

class ConsoleVariable : public Component {
  public:
    // Loads the variables stored in config (none without one).
    explicit ConsoleVariable(std::shared_ptr<Config> config);

    int32_t GetInteger(const std::string& name, int32_t defaultValue) const;
    float GetFloat(const std::string& name, float defaultValue) const;
    std::string GetString(const std::string& name, const std::string& defaultValue) const;
    Color_RGBA8 GetColor(const std::string& name, Color_RGBA8 defaultValue) const;

    // A set replaces the variable whatever its kind was.
    void SetInteger(const std::string& name, int32_t value);
    void SetFloat(const std::string& name, float value);
    void SetString(const std::string& name, const std::string& value);
    void SetColor(const std::string& name, Color_RGBA8 value);

    bool Has(const std::string& name) const;
    bool GetType(const std::string& name, ConsoleVariableType* type) const;  // false when missing
    void ClearVariable(const std::string& name);

    // Writes every variable into the configuration's "CVars" section (which
    // it replaces) and saves the configuration file. False when the file
    // could not be written or there is no configuration.
    bool Save();
    // Replaces the variables by what the configuration holds.
    void Load();

    const std::shared_ptr<Config>& GetConfig() const { return mConfig; }

  private:
    using Value = std::variant<int32_t, float, std::string, Color_RGBA8>;
    template <typename T> T Get(const std::string& name, T defaultValue) const;
    void Put(const std::string& name, Value value);

    std::shared_ptr<Config> mConfig;
    // A plain lock: a reader-preferring one let busy game threads starve the writer.
    mutable std::mutex mMutex;
    std::unordered_map<std::string, Value> mVars;
};

}  // namespace Ship
