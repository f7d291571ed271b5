#pragma once
// One N64 button of one port and every input bound to it.

#include "portkit/controls/controller_mapping.h"
#include "portkit/controls/controls_config.h"
#include "portkit/controls/raw_press.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace Ship {

class ControllerButton : public RawPressBinder {
  public:
    ControllerButton(uint8_t port, uint16_t bitmask, std::shared_ptr<DeckShared> shared);

    uint16_t GetBitmask() const { return mBitmask; }
    std::unordered_map<std::string, std::shared_ptr<ControllerButtonMapping>> GetAllButtonMappings();
    std::shared_ptr<ControllerButtonMapping> GetButtonMappingById(const std::string& id);

    // Adds without saving: callers save the mapping and the id list after.
    void AddButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping);
    // Removes one binding and saves the id list.
    void ClearButtonMapping(const std::string& id);
    // Removes one binding from the live set only.
    void ClearButtonMappingId(const std::string& id);
    void ClearAllButtonMappings();
    void ClearAllButtonMappingsForDeviceType(PhysicalDeviceType type);
    void AddDefaultMappings(PhysicalDeviceType type);
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType type);

    // Keyboard or mouse binding from the next key or mouse button pressed:
    // the first call arms the capture and answers false; once a press has
    // come in, the call that sees it makes the binding (replacing the mapping
    // id when one is given), saves it and answers true.
    bool AddOrEditButtonMappingFromRawPress(uint16_t bitmask, std::string id);

    void SaveButtonMappingIdsToConfig();
    void ReloadAllMappingsFromConfig();
    void UpdatePad(uint16_t& padButtons, const InputSnapshot& in);

    std::string ConfigKey() const;

  private:
    uint8_t mPort;
    uint16_t mBitmask;
    std::unordered_map<std::string, std::shared_ptr<ControllerButtonMapping>> mMappings;
};

// Ids kept as one comma-separated text.
std::string JoinMappingIds(const std::vector<std::string>& ids);
std::vector<std::string> SplitMappingIds(const std::string& text);

}  // namespace Ship
