#pragma once
// A mapping's id is its whole record: port, target (an N64 button mask, or a
// stick and direction) and the physical input. Ids are what the configuration
// stores, and the game side reads the key ("...KB29") and gamepad-button
// ("...-SDLB10") forms back out of them.
//
//   button:         P<port>-B<mask>-KB<scancode> | -MB<mouse> | -SDLB<button> | -SDLA<axis>-AD<1|-1>
//   axis direction: P<port>-S<stick>-D<dir>-KB<scancode> | ...same sources

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Ship {

enum PhysicalDeviceType : int32_t { Keyboard = 0, Mouse = 1, SDLGamepad = 2 };
enum StickIndex : int32_t { LEFT_STICK = 0, RIGHT_STICK = 1 };
enum Direction : int32_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
enum class MouseBtn : int32_t { Left = 0, Middle = 1, Right = 2, Back = 3, Forward = 4, Unknown = 5 };

enum class InputSource { Keyboard, Mouse, SdlButton, SdlAxis };

struct MappingKey {
    bool axisDirection = false;  // false: maps onto an N64 button
    uint8_t port = 0;
    uint16_t bitmask = 0;        // button mappings
    StickIndex stick = LEFT_STICK;  // axis-direction mappings
    Direction direction = LEFT;
    InputSource source = InputSource::Keyboard;
    int32_t input = 0;           // scancode, mouse button, SDL button or SDL axis
    int32_t axisSign = 1;        // SDL axis sources: 1 or -1

    bool operator==(const MappingKey&) const = default;
};

std::string MappingIdFor(const MappingKey& key);
// Nothing for an id that is not exactly one of the forms above, or whose
// numbers are out of range.
std::optional<MappingKey> ParseMappingId(std::string_view id);

}  // namespace Ship
