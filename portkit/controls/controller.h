#pragma once
// One controller port of the deck: its N64 buttons and its two sticks.

#include "portkit/controls/controller_button.h"
#include "portkit/controls/controller_stick.h"
#include "portkit/controls/os_cont_pad.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Ship {

class Controller {
  public:
    Controller(uint8_t port, const std::vector<uint16_t>& bitmasks, std::shared_ptr<DeckShared> shared);

    uint8_t GetPortIndex() const { return mPort; }
    std::unordered_map<uint16_t, std::shared_ptr<ControllerButton>> GetAllButtons() const { return mButtons; }
    // Nothing for a mask the deck has no button for.
    std::shared_ptr<ControllerButton> GetButton(uint16_t bitmask) const;
    std::shared_ptr<ControllerStick> GetLeftStick() const { return mLeftStick; }
    std::shared_ptr<ControllerStick> GetRightStick() const { return mRightStick; }

    void ClearAllMappings();
    void ClearAllMappingsForDeviceType(PhysicalDeviceType type);
    void AddDefaultMappings(PhysicalDeviceType type);
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType type);
    // Whether the configuration holds this port's bindings.
    bool HasConfig();
    void ReloadAllMappingsFromConfig();

    bool ProcessKeyboardEvent(KbScancode scancode);
    bool ProcessMouseButtonEvent(MouseBtn button);

    // Buttons and the left stick, which is the N64 stick.
    void ReadToPad(OSContPad& pad, const InputSnapshot& in);

  private:
    uint8_t mPort;
    std::shared_ptr<DeckShared> mShared;
    std::unordered_map<uint16_t, std::shared_ptr<ControllerButton>> mButtons;
    std::shared_ptr<ControllerStick> mLeftStick;
    std::shared_ptr<ControllerStick> mRightStick;
};

}  // namespace Ship
