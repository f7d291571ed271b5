/*
 * Holds one table for each pairing of an input kind (key, gamepad button, gamepad axis half) with
 * a target kind (N64 button or stick direction). Button tables are keyed by the button's bitmask,
 * stick tables by the stick. The constructor fills them and no method changes them afterwards; the
 * mapping factories read them through the getters and build one mapping object for each entry.
 */
#pragma once
// The bindings a port starts with (and goes back to on a reset). Each of the
// six tables passed empty stands for the built-in table of its kind, so a
// keyboard or an ordinary gamepad works on the first start.

#include "portkit/controls/kb_scancode.h"
#include "portkit/controls/mapping_id.h"

#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Ship {

using DefaultKeyboardToButton = std::unordered_map<uint16_t, std::unordered_set<KbScancode>>;
using DefaultKeyboardToAxisDirection =
    std::unordered_map<StickIndex, std::vector<std::pair<Direction, KbScancode>>>;
using DefaultSdlButtonToButton = std::unordered_map<uint16_t, std::unordered_set<SDL_GameControllerButton>>;
using DefaultSdlButtonToAxisDirection =
    std::unordered_map<StickIndex, std::vector<std::pair<Direction, SDL_GameControllerButton>>>;
// Axis sign: 1 for the positive half, -1 for the negative half.
using DefaultSdlAxisDirectionToButton =
    std::unordered_map<uint16_t, std::vector<std::pair<SDL_GameControllerAxis, int32_t>>>;
using DefaultSdlAxisDirectionToAxisDirection =
    std::unordered_map<StickIndex, std::vector<std::tuple<Direction, SDL_GameControllerAxis, int32_t>>>;

// No row names a port: the port is supplied when a mapping is created, so one object can serve all
// of them. Key and button sets drop duplicates and have no fixed order, while the vector tables
// keep both the order and any repeated entry.
class ControllerDefaultMappings {
  public:
    // With no arguments the whole built-in set is used. To change a single row, take a copy from
    // the matching BuiltIn function, edit it and pass it in, because a non-empty table is used
    // exactly as given.
    ControllerDefaultMappings(DefaultKeyboardToButton keyboardKeyToButton = {},
                              DefaultKeyboardToAxisDirection keyboardKeyToAxisDirection = {},
                              DefaultSdlButtonToButton sdlButtonToButton = {},
                              DefaultSdlButtonToAxisDirection sdlButtonToAxisDirection = {},
                              DefaultSdlAxisDirectionToButton sdlAxisDirectionToButton = {},
                              DefaultSdlAxisDirectionToAxisDirection sdlAxisDirectionToAxisDirection = {});

    // The getters return references into this object, so iterators and references taken from them
    // last only as long as it does.
    const DefaultKeyboardToButton& GetDefaultKeyboardKeyToButtonMappings() const { return mKeyboardToButton; }
    const DefaultKeyboardToAxisDirection& GetDefaultKeyboardKeyToAxisDirectionMappings() const {
        return mKeyboardToAxis;
    }
    const DefaultSdlButtonToButton& GetDefaultSDLButtonToButtonMappings() const { return mSdlButtonToButton; }
    const DefaultSdlButtonToAxisDirection& GetDefaultSDLButtonToAxisDirectionMappings() const {
        return mSdlButtonToAxis;
    }
    const DefaultSdlAxisDirectionToButton& GetDefaultSDLAxisDirectionToButtonMappings() const {
        return mSdlAxisToButton;
    }
    const DefaultSdlAxisDirectionToAxisDirection& GetDefaultSDLAxisDirectionToAxisDirectionMappings() const {
        return mSdlAxisToAxis;
    }

    // The built-in tables.
    static DefaultKeyboardToButton BuiltInKeyboardKeyToButton();
    static DefaultKeyboardToAxisDirection BuiltInKeyboardKeyToAxisDirection();
    static DefaultSdlButtonToButton BuiltInSdlButtonToButton();
    static DefaultSdlButtonToAxisDirection BuiltInSdlButtonToAxisDirection();
    static DefaultSdlAxisDirectionToButton BuiltInSdlAxisDirectionToButton();
    static DefaultSdlAxisDirectionToAxisDirection BuiltInSdlAxisDirectionToAxisDirection();

  private:
    // Written only by the constructor's initialiser list, each independently of the others.
    DefaultKeyboardToButton mKeyboardToButton;
    DefaultKeyboardToAxisDirection mKeyboardToAxis;
    DefaultSdlButtonToButton mSdlButtonToButton;
    DefaultSdlButtonToAxisDirection mSdlButtonToAxis;
    DefaultSdlAxisDirectionToButton mSdlAxisToButton;
    DefaultSdlAxisDirectionToAxisDirection mSdlAxisToAxis;
};

}  // namespace Ship

namespace LUS {
using ControllerDefaultMappings = Ship::ControllerDefaultMappings;
}
