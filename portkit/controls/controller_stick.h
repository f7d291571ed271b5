#pragma once
// One stick of one port: the inputs bound to each of its four directions, and
// the dead zone and sensitivity that shape the value the game sees.

#include "portkit/controls/controller_mapping.h"
#include "portkit/controls/controls_config.h"
#include "portkit/controls/raw_press.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace Ship {

constexpr uint8_t kDefaultDeadzonePercentage = 20;
constexpr uint8_t kDefaultSensitivityPercentage = 100;
constexpr uint8_t kMaxDeadzonePercentage = 50;
constexpr uint8_t kMinSensitivityPercentage = 100;
constexpr uint8_t kMaxSensitivityPercentage = 200;

// The stick value from the four direction values (each 0..MAX_AXIS_RANGE):
// a round dead zone whose edge becomes zero, the rest stretched back to the
// full range, then scaled by the sensitivity and held within the range.
std::pair<int8_t, int8_t> StickFromDirections(float left, float right, float up, float down,
                                              uint8_t deadzonePercentage, uint8_t sensitivityPercentage);

class ControllerStick : public RawPressBinder {
  public:
    ControllerStick(uint8_t port, StickIndex stick, std::shared_ptr<DeckShared> shared);

    StickIndex GetStickIndex() const { return mStick; }

    std::unordered_map<Direction, std::unordered_map<std::string, std::shared_ptr<ControllerAxisDirectionMapping>>>
    GetAllAxisDirectionMappings();
    std::unordered_map<std::string, std::shared_ptr<ControllerAxisDirectionMapping>>
    GetAllAxisDirectionMappingByDirection(Direction direction);
    std::shared_ptr<ControllerAxisDirectionMapping> GetAxisDirectionMappingById(Direction direction,
                                                                                const std::string& id);

    // Adds without saving, like ControllerButton::AddButtonMapping.
    void AddAxisDirectionMapping(Direction direction, std::shared_ptr<ControllerAxisDirectionMapping> mapping);
    // Removes one binding and saves the id list.
    void ClearAxisDirectionMapping(Direction direction, const std::string& id);
    void ClearAxisDirectionMappingId(Direction direction, const std::string& id);
    void ClearAllMappings();
    void ClearAllMappingsForDeviceType(PhysicalDeviceType type);
    void AddDefaultMappings(PhysicalDeviceType type);
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType type);

    // Same capture as ControllerButton::AddOrEditButtonMappingFromRawPress.
    bool AddOrEditAxisDirectionMappingFromRawPress(Direction direction, std::string id);

    void SaveAxisDirectionMappingIdsToConfig();
    void ReloadAllMappingsFromConfig();

    // Clamped to 0..50 and 100..200; stored in the configuration at once.
    void SetDeadzone(uint8_t percentage);
    uint8_t GetDeadzonePercentage();
    void SetSensitivity(uint8_t percentage);
    uint8_t GetSensitivityPercentage();

    void UpdatePad(int8_t& x, int8_t& y, const InputSnapshot& in);

  private:
    std::string Key(const std::string& rest) const;

    uint8_t mPort;
    StickIndex mStick;
    std::unordered_map<Direction, std::unordered_map<std::string, std::shared_ptr<ControllerAxisDirectionMapping>>>
        mMappings;
    uint8_t mDeadzone = kDefaultDeadzonePercentage;
    uint8_t mSensitivity = kDefaultSensitivityPercentage;
};

}  // namespace Ship
