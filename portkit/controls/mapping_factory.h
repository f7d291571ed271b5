#pragma once
// Mappings made from a stored id, from the default tables, or from whatever
// is being pressed on a port's gamepads right now.

#include "portkit/controls/controller_mapping.h"
#include "portkit/controls/default_mappings.h"

#include <memory>
#include <string>
#include <vector>

namespace Ship {

class ConsoleVariable;
class ControlDeck;

class ButtonMappingFactory {
  public:
    static std::shared_ptr<ControllerButtonMapping> CreateButtonMappingFromKey(const MappingKey& key);
    // Nothing for an id that is not a button mapping of this port and mask.
    static std::shared_ptr<ControllerButtonMapping> CreateButtonMappingFromConfig(uint8_t port, uint16_t bitmask,
                                                                                   const std::string& id);
    static std::vector<std::shared_ptr<ControllerButtonMapping>> CreateDefaultMappings(
        const ControllerDefaultMappings& defaults, PhysicalDeviceType type, uint8_t port, uint16_t bitmask);
    // The first gamepad button held on the port's pads, else the first axis
    // pushed well into one direction; nothing when the pads are at rest.
    static std::shared_ptr<ControllerButtonMapping> CreateButtonMappingFromSDLInput(
        uint8_t port, uint16_t bitmask, std::shared_ptr<ConsoleVariable> cvars, std::shared_ptr<ControlDeck> deck);
};

class AxisDirectionMappingFactory {
  public:
    static std::shared_ptr<ControllerAxisDirectionMapping> CreateAxisDirectionMappingFromKey(const MappingKey& key);
    static std::shared_ptr<ControllerAxisDirectionMapping> CreateAxisDirectionMappingFromConfig(
        uint8_t port, StickIndex stick, const std::string& id);
    static std::vector<std::shared_ptr<ControllerAxisDirectionMapping>> CreateDefaultMappings(
        const ControllerDefaultMappings& defaults, PhysicalDeviceType type, uint8_t port, StickIndex stick);
    static std::shared_ptr<ControllerAxisDirectionMapping> CreateAxisDirectionMappingFromSDLInput(
        uint8_t port, StickIndex stick, Direction direction, std::shared_ptr<ConsoleVariable> cvars,
        std::shared_ptr<ControlDeck> deck);
};

// Travel (of 32767) an axis must pass to be taken by a capture, so that a
// resting stick's drift is never bound.
constexpr int32_t kCaptureAxisThreshold = 22938;

}  // namespace Ship
