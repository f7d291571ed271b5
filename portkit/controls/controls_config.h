#pragma once
// Where a deck keeps its bindings: the console variables (and through them
// the configuration file). Every controller, button and stick of one deck
// shares this record and its lock, since the game reads the pads on its own
// thread while the options window edits the bindings on the main thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Ship {

class ConsoleVariable;
class ControllerDefaultMappings;

class ControlsConfig {
  public:
    explicit ControlsConfig(std::shared_ptr<ConsoleVariable> cvars) : mCvars(std::move(cvars)) {}
    // Without console variables nothing is kept and every read is its default.
    int32_t GetInteger(const std::string& key, int32_t defaultValue) const;
    void SetInteger(const std::string& key, int32_t value);
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    void SetString(const std::string& key, const std::string& value);
    const std::shared_ptr<ConsoleVariable>& GetConsoleVariables() const { return mCvars; }

  private:
    std::shared_ptr<ConsoleVariable> mCvars;
};

struct DeckShared {
    DeckShared(std::shared_ptr<ConsoleVariable> cvars, std::shared_ptr<ControllerDefaultMappings> defaults,
               std::unordered_map<uint16_t, std::string> names)
        : config(std::move(cvars)), defaultMappings(std::move(defaults)), buttonNames(std::move(names)) {}

    std::recursive_mutex mutex;
    ControlsConfig config;
    std::shared_ptr<ControllerDefaultMappings> defaultMappings;
    std::unordered_map<uint16_t, std::string> buttonNames;

    // "gControllers.Port<port+1>.<rest>"
    static std::string PortKey(uint8_t port, const std::string& rest) {
        return "gControllers.Port" + std::to_string(port + 1) + "." + rest;
    }
};

}  // namespace Ship
