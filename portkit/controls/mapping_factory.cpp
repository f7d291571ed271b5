/*
 * Builds the mapping objects that tie an input to an N64 button or a stick direction, from three
 * starting points: a stored id, the default tables, or whatever is held on a gamepad right now.
 * Ids and captured input both pass through a MappingKey, and the CreateFromKey functions pick the
 * class from its source; defaults already know their class and construct it directly. The button
 * and axis-direction factories mirror each other, and the key's axisDirection flag keeps their
 * keys apart. Failure is a null pointer or an empty list, which callers must check for.
 */
#include "portkit/controls/mapping_factory.h"

#include "portkit/controls/control_deck.h"

namespace Ship {
namespace {

// The first held button, else the first axis far enough into one direction,
// on the gamepads the port listens to: a key with its port and source set.
std::optional<MappingKey> PressedSdlInput(uint8_t port, const std::shared_ptr<ControlDeck>& deck) {
    if (!deck) return std::nullopt;
    // Only port, source, input and axisSign are filled in below; the target of the binding is left
    // for the caller to set.
    MappingKey key;
    key.port = port;
    auto pads = deck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(port);
    // Buttons on every pad are tried before an axis on any of them, so a stick leaning past the
    // threshold cannot win over a button being pressed. With buttons held on two pads, which pad
    // comes first is unspecified, as the map is unordered; on one pad the lowest button number
    // wins.
    for (const auto& [id, pad] : pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b))) {
                key.source = InputSource::SdlButton;
                key.input = b;
                return key;
            }
        }
    }
    for (const auto& [id, pad] : pads) {
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
            int32_t v = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
            // The sign records which half of the axis was moved, as in the default tables: a left
            // stick pushed fully up reads about -32768 on LEFTY and is captured with axisSign -1.
            if (v >= kCaptureAxisThreshold || v <= -kCaptureAxisThreshold) {
                key.source = InputSource::SdlAxis;
                key.input = a;
                key.axisSign = v > 0 ? 1 : -1;
                return key;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<ControllerButtonMapping> ButtonMappingFactory::CreateButtonMappingFromKey(const MappingKey& k) {
    // A key meant for a stick direction carries no button to press, so it is refused here instead
    // of becoming a button mapping with a meaningless bitmask.
    if (k.axisDirection) return nullptr;
    // The source decides how input is read: a set-1 key code, a mouse button, an SDL button number
    // or an SDL axis number. Only the axis case uses axisSign.
    switch (k.source) {
        case InputSource::Keyboard:
            return std::make_shared<KeyboardKeyToButtonMapping>(k.port, k.bitmask, static_cast<KbScancode>(k.input));
        case InputSource::Mouse:
            return std::make_shared<MouseButtonToButtonMapping>(k.port, k.bitmask, static_cast<MouseBtn>(k.input));
        case InputSource::SdlButton: return std::make_shared<SDLButtonToButtonMapping>(k.port, k.bitmask, k.input);
        case InputSource::SdlAxis:
            return std::make_shared<SDLAxisDirectionToButtonMapping>(k.port, k.bitmask, k.input, k.axisSign);
    }
    // Reached when source holds a value outside the four cases.
    return nullptr;
}

std::shared_ptr<ControllerButtonMapping> ButtonMappingFactory::CreateButtonMappingFromConfig(uint8_t port,
                                                                                          uint16_t bitmask,
                                                                                          const std::string& id) {
    auto key = ParseMappingId(id);
    // The id repeats the port and button it was made for, and both must agree with the slot being
    // loaded. An id written for port 1 but listed under port 0 gives null, so it cannot end up in
    // the wrong slot. The !key test must come first, since the others dereference it.
    if (!key || key->axisDirection || key->port != port || key->bitmask != bitmask) return nullptr;
    return CreateButtonMappingFromKey(*key);
}

// The bitmask is looked up as a whole, not bit by bit, so a combination of two buttons finds
// nothing unless a table has that exact key. A type other than Keyboard or SDLGamepad gives an
// empty list.
std::vector<std::shared_ptr<ControllerButtonMapping>> ButtonMappingFactory::CreateDefaultMappings(
    const ControllerDefaultMappings& defaults, PhysicalDeviceType type, uint8_t port, uint16_t bitmask) {
    std::vector<std::shared_ptr<ControllerButtonMapping>> out;
    if (type == Keyboard) {
        auto it = defaults.GetDefaultKeyboardKeyToButtonMappings().find(bitmask);
        if (it != defaults.GetDefaultKeyboardKeyToButtonMappings().end()) {
            for (KbScancode k : it->second) out.push_back(std::make_shared<KeyboardKeyToButtonMapping>(port, bitmask, k));
        }
    } else if (type == SDLGamepad) {
        auto b = defaults.GetDefaultSDLButtonToButtonMappings().find(bitmask);
        if (b != defaults.GetDefaultSDLButtonToButtonMappings().end()) {
            for (auto button : b->second) out.push_back(std::make_shared<SDLButtonToButtonMapping>(port, bitmask, button));
        }
        // Gamepad defaults add up from both tables. With the built-in ones BTN_B gets two button
        // mappings and no axis, while BTN_Z gets no button and one mapping for the left trigger.
        auto a = defaults.GetDefaultSDLAxisDirectionToButtonMappings().find(bitmask);
        if (a != defaults.GetDefaultSDLAxisDirectionToButtonMappings().end()) {
            for (auto [axis, sign] : a->second) {
                out.push_back(std::make_shared<SDLAxisDirectionToButtonMapping>(port, bitmask, axis, sign));
            }
        }
    }
    return out;
}

// Looks at the pads once and does not wait: null means nothing was held at that moment, and the
// caller has to call again to keep listening.
std::shared_ptr<ControllerButtonMapping> ButtonMappingFactory::CreateButtonMappingFromSDLInput(
    uint8_t port, uint16_t bitmask, std::shared_ptr<ConsoleVariable>, std::shared_ptr<ControlDeck> deck) {
    auto key = PressedSdlInput(port, deck);
    if (!key) return nullptr;
    // axisDirection is left as MappingKey initialises it; this path depends on that being false,
    // or the next call would return null.
    key->bitmask = bitmask;
    return CreateButtonMappingFromKey(*key);
}

std::shared_ptr<ControllerAxisDirectionMapping> AxisDirectionMappingFactory::CreateAxisDirectionMappingFromKey(
    const MappingKey& k) {
    // The reverse of the test in CreateButtonMappingFromKey: a key that targets a button has no
    // stick or direction to use.
    if (!k.axisDirection) return nullptr;
    switch (k.source) {
        case InputSource::Keyboard:
            return std::make_shared<KeyboardKeyToAxisDirectionMapping>(k.port, k.stick, k.direction,
                                                                       static_cast<KbScancode>(k.input));
        case InputSource::Mouse:
            return std::make_shared<MouseButtonToAxisDirectionMapping>(k.port, k.stick, k.direction,
                                                                       static_cast<MouseBtn>(k.input));
        case InputSource::SdlButton:
            return std::make_shared<SDLButtonToAxisDirectionMapping>(k.port, k.stick, k.direction, k.input);
        case InputSource::SdlAxis:
            return std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(k.port, k.stick, k.direction, k.input,
                                                                            k.axisSign);
    }
    return nullptr;
}

std::shared_ptr<ControllerAxisDirectionMapping> AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(
    uint8_t port, StickIndex stick, const std::string& id) {
    auto key = ParseMappingId(id);
    // Port and stick must match the caller's, but the direction is taken from the id as it stands,
    // so one call serves all directions of a stick and the caller learns which one from the
    // result.
    if (!key || !key->axisDirection || key->port != port || key->stick != stick) return nullptr;
    return CreateAxisDirectionMappingFromKey(*key);
}

// Returns the defaults for all directions of the stick in one list. With the built-in tables a
// gamepad gives LEFT_STICK four axis mappings and no button mappings; a stick without a row gets
// an empty list.
std::vector<std::shared_ptr<ControllerAxisDirectionMapping>> AxisDirectionMappingFactory::CreateDefaultMappings(
    const ControllerDefaultMappings& defaults, PhysicalDeviceType type, uint8_t port, StickIndex stick) {
    std::vector<std::shared_ptr<ControllerAxisDirectionMapping>> out;
    if (type == Keyboard) {
        auto it = defaults.GetDefaultKeyboardKeyToAxisDirectionMappings().find(stick);
        if (it != defaults.GetDefaultKeyboardKeyToAxisDirectionMappings().end()) {
            for (auto [dir, k] : it->second) {
                out.push_back(std::make_shared<KeyboardKeyToAxisDirectionMapping>(port, stick, dir, k));
            }
        }
    } else if (type == SDLGamepad) {
        auto b = defaults.GetDefaultSDLButtonToAxisDirectionMappings().find(stick);
        if (b != defaults.GetDefaultSDLButtonToAxisDirectionMappings().end()) {
            for (auto [dir, button] : b->second) {
                out.push_back(std::make_shared<SDLButtonToAxisDirectionMapping>(port, stick, dir, button));
            }
        }
        auto a = defaults.GetDefaultSDLAxisDirectionToAxisDirectionMappings().find(stick);
        if (a != defaults.GetDefaultSDLAxisDirectionToAxisDirectionMappings().end()) {
            for (auto [dir, axis, sign] : a->second) {
                out.push_back(std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(port, stick, dir, axis, sign));
            }
        }
    }
    return out;
}

std::shared_ptr<ControllerAxisDirectionMapping> AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(
    uint8_t port, StickIndex stick, Direction direction, std::shared_ptr<ConsoleVariable>,
    std::shared_ptr<ControlDeck> deck) {
    auto key = PressedSdlInput(port, deck);
    if (!key) return nullptr;
    // The flag has to be set before the key is handed on, or it would be refused as a button key.
    // The captured input and the target are independent: holding the left stick left while binding
    // UP makes LEFTX with sign -1 drive UP.
    key->axisDirection = true;
    key->stick = stick;
    key->direction = direction;
    return CreateAxisDirectionMappingFromKey(*key);
}

}  // namespace Ship
