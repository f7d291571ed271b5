/*
 * Turns a binding's key into its id, its display names and its current state. The concrete classes
 * only fill in a MappingKey; the base class then switches on the key's source to read the keyboard
 * and mouse from the snapshot, or to ask SDL about the port's gamepads. Button mappings use the
 * yes-or-no answer of SourceActive, stick mappings the graded one of SourceValue. A new input
 * source therefore needs a case in each of these switches, and one left to the default in
 * GetPhysicalDeviceType would count as a gamepad.
 */
#include "portkit/controls/controller_mapping.h"

#include <algorithm>

namespace Ship {
namespace {

// The sign matters only for a gamepad axis; other sources keep the default 1. The stick and
// direction fields are not filled in for a button binding.
MappingKey ButtonKey(uint8_t port, uint16_t bitmask, InputSource source, int32_t input, int32_t sign = 1) {
    MappingKey k;
    k.port = port;
    k.bitmask = bitmask;
    k.source = source;
    k.input = input;
    k.axisSign = sign;
    return k;
}

MappingKey AxisKey(uint8_t port, StickIndex stick, Direction dir, InputSource source, int32_t input,
                   int32_t sign = 1) {
    MappingKey k;
    k.axisDirection = true;
    k.port = port;
    k.stick = stick;
    k.direction = dir;
    k.source = source;
    k.input = input;
    k.axisSign = sign;
    return k;
}

// 0..1 of the axis's travel in the given direction.
float AxisTravel(SDL_GameController* pad, int32_t axis, int32_t sign) {
    // SDL reports -32768 to 32767, so each side has its own divisor and both reach exactly 1. A
    // raw value of -16384 gives 0.5 for sign -1 and 0 for sign 1, so the two directions of an axis
    // are never active together.
    int32_t raw = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis));
    if (sign > 0) return raw > 0 ? raw / 32767.0f : 0.0f;
    return raw < 0 ? -raw / 32768.0f : 0.0f;
}

}  // namespace

std::string MouseButtonName(MouseBtn b) {
    switch (b) {
        case MouseBtn::Left: return "Mouse Left";
        case MouseBtn::Middle: return "Mouse Middle";
        case MouseBtn::Right: return "Mouse Right";
        case MouseBtn::Back: return "Mouse Back";
        case MouseBtn::Forward: return "Mouse Forward";
        default: return "Mouse ?";
    }
}

std::string SdlButtonName(int32_t button) {
    // Indexed by SDL_GameControllerButton, so the order must follow that enum. Numbers beyond the
    // table get a generic name: 21 becomes "Button 21".
    static const char* const kNames[] = {
        "A", "B", "X", "Y", "View", "Guide", "Menu", "LS", "RS", "LB", "RB",
        "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "Share",
        "Paddle 1", "Paddle 2", "Paddle 3", "Paddle 4", "Touchpad",
    };
    if (button >= 0 && button < static_cast<int32_t>(std::size(kNames))) return kNames[button];
    return "Button " + std::to_string(button);
}

std::string SdlAxisDirectionName(int32_t axis, int32_t sign) {
    // SDL's vertical stick axes grow downwards, which is why plus reads as Down. A sign of 0
    // counts as minus, as it does in AxisTravel.
    const bool plus = sign > 0;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return plus ? "Left Stick Right" : "Left Stick Left";
        case SDL_CONTROLLER_AXIS_LEFTY: return plus ? "Left Stick Down" : "Left Stick Up";
        case SDL_CONTROLLER_AXIS_RIGHTX: return plus ? "Right Stick Right" : "Right Stick Left";
        case SDL_CONTROLLER_AXIS_RIGHTY: return plus ? "Right Stick Down" : "Right Stick Up";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return plus ? "LT" : "LT-";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return plus ? "RT" : "RT-";
        default: return "Axis " + std::to_string(axis) + (plus ? "+" : "-");
    }
}

// The id is worked out once from the key, so changing mKey later would leave the two out of step.
ControllerMapping::ControllerMapping(const MappingKey& key) : mKey(key), mId(MappingIdFor(key)) {}

// Gamepad buttons and axes share one device type, so clearing or looking up gamepad bindings
// covers both.
PhysicalDeviceType ControllerMapping::GetPhysicalDeviceType() const {
    switch (mKey.source) {
        case InputSource::Keyboard: return Keyboard;
        case InputSource::Mouse: return Mouse;
        default: return SDLGamepad;
    }
}

std::string ControllerMapping::GetPhysicalInputName() const {
    switch (mKey.source) {
        case InputSource::Keyboard: return KbScancodeName(static_cast<KbScancode>(mKey.input));
        case InputSource::Mouse: return MouseButtonName(static_cast<MouseBtn>(mKey.input));
        case InputSource::SdlButton: return SdlButtonName(mKey.input);
        case InputSource::SdlAxis: return SdlAxisDirectionName(mKey.input, mKey.axisSign);
    }
    return {};
}

std::string ControllerMapping::GetPhysicalDeviceName() const {
    switch (GetPhysicalDeviceType()) {
        case Keyboard: return "Keyboard";
        case Mouse: return "Mouse";
        default: return "Gamepad";
    }
}

// One gamepad with the input held is enough; with no gamepads in the snapshot, a gamepad source
// reads as not pressed.
bool ControllerMapping::SourceActive(const InputSnapshot& in) const {
    switch (mKey.source) {
        case InputSource::Keyboard: return in.KeyDown(static_cast<KbScancode>(mKey.input));
        case InputSource::Mouse: return in.MouseDown(static_cast<MouseBtn>(mKey.input));
        case InputSource::SdlButton:
            return std::any_of(in.pads.begin(), in.pads.end(), [&](SDL_GameController* p) {
                return SDL_GameControllerGetButton(p, static_cast<SDL_GameControllerButton>(mKey.input)) != 0;
            });
        case InputSource::SdlAxis:
            return std::any_of(in.pads.begin(), in.pads.end(), [&](SDL_GameController* p) {
                // Travel is scaled back to SDL units for the threshold. On the negative side a raw
                // -16384 becomes 16383.5 and is not pressed yet, while -16385 becomes about
                // 16384.5 and is.
                return AxisTravel(p, mKey.input, mKey.axisSign) * 32767.0f >= kAxisButtonThreshold;
            });
    }
    return false;
}

float ControllerMapping::SourceValue(const InputSnapshot& in) const {
    // Keys and buttons have no travel, so they push the stick direction fully: 85 when held, 0
    // otherwise.
    if (mKey.source != InputSource::SdlAxis) return SourceActive(in) ? MAX_AXIS_RANGE : 0.0f;
    float best = 0.0f;
    // The gamepad pushed furthest wins; values are not added up. With one pad at 0.5 and another
    // at 0.2 the result is 0.5 * 85 = 42.5, and without pads it is 0.
    for (SDL_GameController* p : in.pads) best = std::max(best, AxisTravel(p, mKey.input, mKey.axisSign));
    return std::min(best, 1.0f) * MAX_AXIS_RANGE;
}

KeyboardKeyToButtonMapping::KeyboardKeyToButtonMapping(uint8_t port, uint16_t bitmask, KbScancode scancode)
    : ControllerButtonMapping(ButtonKey(port, bitmask, InputSource::Keyboard, static_cast<int32_t>(scancode))) {}
MouseButtonToButtonMapping::MouseButtonToButtonMapping(uint8_t port, uint16_t bitmask, MouseBtn button)
    : ControllerButtonMapping(ButtonKey(port, bitmask, InputSource::Mouse, static_cast<int32_t>(button))) {}
SDLButtonToButtonMapping::SDLButtonToButtonMapping(uint8_t port, uint16_t bitmask, int32_t sdlButton)
    : ControllerButtonMapping(ButtonKey(port, bitmask, InputSource::SdlButton, sdlButton)) {}
SDLAxisDirectionToButtonMapping::SDLAxisDirectionToButtonMapping(uint8_t port, uint16_t bitmask, int32_t sdlAxis,
                                                                 int32_t axisSign)
    : ControllerButtonMapping(ButtonKey(port, bitmask, InputSource::SdlAxis, sdlAxis, axisSign)) {}

// The same four sources as above, but keyed by stick and direction; AxisKey sets axisDirection to
// tell these keys from button keys.
KeyboardKeyToAxisDirectionMapping::KeyboardKeyToAxisDirectionMapping(uint8_t port, StickIndex stick,
                                                                     Direction direction, KbScancode scancode)
    : ControllerAxisDirectionMapping(
          AxisKey(port, stick, direction, InputSource::Keyboard, static_cast<int32_t>(scancode))) {}
MouseButtonToAxisDirectionMapping::MouseButtonToAxisDirectionMapping(uint8_t port, StickIndex stick,
                                                                     Direction direction, MouseBtn button)
    : ControllerAxisDirectionMapping(
          AxisKey(port, stick, direction, InputSource::Mouse, static_cast<int32_t>(button))) {}
SDLButtonToAxisDirectionMapping::SDLButtonToAxisDirectionMapping(uint8_t port, StickIndex stick,
                                                                 Direction direction, int32_t sdlButton)
    : ControllerAxisDirectionMapping(AxisKey(port, stick, direction, InputSource::SdlButton, sdlButton)) {}
SDLAxisDirectionToAxisDirectionMapping::SDLAxisDirectionToAxisDirectionMapping(uint8_t port, StickIndex stick,
                                                                               Direction direction,
                                                                               int32_t sdlAxis, int32_t axisSign)
    : ControllerAxisDirectionMapping(AxisKey(port, stick, direction, InputSource::SdlAxis, sdlAxis, axisSign)) {}

}  // namespace Ship
