#pragma once
// One binding of a physical input (key, mouse button, gamepad button or
// gamepad axis direction) to an N64 button or to one direction of a stick.

#include "portkit/controls/kb_scancode.h"
#include "portkit/controls/mapping_id.h"

#include <SDL2/SDL_gamecontroller.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace Ship {

// Full deflection of one stick direction, in N64 stick units.
constexpr float MAX_AXIS_RANGE = 85.0f;
// Gamepad axis travel (of 32767) beyond which an axis counts as a pressed button.
constexpr int32_t kAxisButtonThreshold = 16384;

// What the mappings of one port read during one controller read.
struct InputSnapshot {
    std::bitset<0x200> keys;              // by KbScancode
    uint32_t mouseButtons = 0;            // bit per MouseBtn
    std::vector<SDL_GameController*> pads;  // the gamepads this port listens to

    bool KeyDown(KbScancode k) const {
        auto i = static_cast<size_t>(k);
        return i < keys.size() && keys[i];
    }
    bool MouseDown(MouseBtn b) const { return (mouseButtons >> static_cast<int>(b)) & 1u; }
};

std::string MouseButtonName(MouseBtn b);
std::string SdlButtonName(int32_t button);
std::string SdlAxisDirectionName(int32_t axis, int32_t sign);

class ControllerMapping {
  public:
    explicit ControllerMapping(const MappingKey& key);
    virtual ~ControllerMapping() = default;

    std::string GetMappingId() const { return mId; }
    PhysicalDeviceType GetPhysicalDeviceType() const;
    std::string GetPhysicalInputName() const;
    std::string GetPhysicalDeviceName() const;
    uint8_t GetPortIndex() const { return mKey.port; }
    const MappingKey& GetKey() const { return mKey; }

    // The id carries the whole mapping, so the id lists of the buttons and
    // sticks are all the configuration needs; this keeps the calling order
    // of code written for a kit that stores mapping records separately.
    void SaveToConfig() {}

  protected:
    bool SourceActive(const InputSnapshot& in) const;
    float SourceValue(const InputSnapshot& in) const;  // 0..MAX_AXIS_RANGE

    MappingKey mKey;
    std::string mId;
};

class ControllerButtonMapping : public ControllerMapping {
  public:
    using ControllerMapping::ControllerMapping;
    uint16_t GetBitmask() const { return mKey.bitmask; }
    void UpdatePad(uint16_t& padButtons, const InputSnapshot& in) const {
        if (SourceActive(in)) padButtons |= mKey.bitmask;
    }
};

class ControllerAxisDirectionMapping : public ControllerMapping {
  public:
    using ControllerMapping::ControllerMapping;
    StickIndex GetStickIndex() const { return mKey.stick; }
    Direction GetDirection() const { return mKey.direction; }
    float GetNormalizedAxisDirectionValue(const InputSnapshot& in) const { return SourceValue(in); }
};

// The concrete kinds, each named for what it binds.
class KeyboardKeyToButtonMapping : public ControllerButtonMapping {
  public:
    KeyboardKeyToButtonMapping(uint8_t port, uint16_t bitmask, KbScancode scancode);
    KbScancode GetKbScancode() const { return static_cast<KbScancode>(mKey.input); }
};
class MouseButtonToButtonMapping : public ControllerButtonMapping {
  public:
    MouseButtonToButtonMapping(uint8_t port, uint16_t bitmask, MouseBtn button);
};
class SDLButtonToButtonMapping : public ControllerButtonMapping {
  public:
    SDLButtonToButtonMapping(uint8_t port, uint16_t bitmask, int32_t sdlButton);
};
class SDLAxisDirectionToButtonMapping : public ControllerButtonMapping {
  public:
    SDLAxisDirectionToButtonMapping(uint8_t port, uint16_t bitmask, int32_t sdlAxis, int32_t axisSign);
};

class KeyboardKeyToAxisDirectionMapping : public ControllerAxisDirectionMapping {
  public:
    KeyboardKeyToAxisDirectionMapping(uint8_t port, StickIndex stick, Direction direction, KbScancode scancode);
    KbScancode GetKbScancode() const { return static_cast<KbScancode>(mKey.input); }
};
class MouseButtonToAxisDirectionMapping : public ControllerAxisDirectionMapping {
  public:
    MouseButtonToAxisDirectionMapping(uint8_t port, StickIndex stick, Direction direction, MouseBtn button);
};
class SDLButtonToAxisDirectionMapping : public ControllerAxisDirectionMapping {
  public:
    SDLButtonToAxisDirectionMapping(uint8_t port, StickIndex stick, Direction direction, int32_t sdlButton);
};
class SDLAxisDirectionToAxisDirectionMapping : public ControllerAxisDirectionMapping {
  public:
    SDLAxisDirectionToAxisDirectionMapping(uint8_t port, StickIndex stick, Direction direction, int32_t sdlAxis,
                                           int32_t axisSign);
};

}  // namespace Ship
