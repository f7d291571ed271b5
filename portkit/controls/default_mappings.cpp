/*
 * Settles which inputs each N64 button and stick direction gets by default, choosing table by
 * table between what the caller passed and the built-in rows below. The choice is made once, in
 * the constructor; the mapping factories later look rows up by button bitmask or by stick. A
 * button or stick without a row gets no default from that table.
 */
#include "portkit/controls/default_mappings.h"

#include "portkit/controls/os_cont_pad.h"

namespace Ship {

// A passed table replaces the built-in one whole; the two are not merged. A keyboard table holding
// only BTN_A leaves BTN_B without a key, while the gamepad tables still fall back on their own.
// Since empty means built-in, a caller who wants no bindings of one kind has to pass a row that
// lists nothing, such as BTN_A with an empty set.
ControllerDefaultMappings::ControllerDefaultMappings(DefaultKeyboardToButton keyboardKeyToButton,
                                                     DefaultKeyboardToAxisDirection keyboardKeyToAxisDirection,
                                                     DefaultSdlButtonToButton sdlButtonToButton,
                                                     DefaultSdlButtonToAxisDirection sdlButtonToAxisDirection,
                                                     DefaultSdlAxisDirectionToButton sdlAxisDirectionToButton,
                                                     DefaultSdlAxisDirectionToAxisDirection sdlAxisToAxis)
    : mKeyboardToButton(keyboardKeyToButton.empty() ? BuiltInKeyboardKeyToButton() : std::move(keyboardKeyToButton)),
      mKeyboardToAxis(keyboardKeyToAxisDirection.empty() ? BuiltInKeyboardKeyToAxisDirection()
                                                         : std::move(keyboardKeyToAxisDirection)),
      mSdlButtonToButton(sdlButtonToButton.empty() ? BuiltInSdlButtonToButton() : std::move(sdlButtonToButton)),
      mSdlButtonToAxis(sdlButtonToAxisDirection.empty() ? BuiltInSdlButtonToAxisDirection()
                                                        : std::move(sdlButtonToAxisDirection)),
      mSdlAxisToButton(sdlAxisDirectionToButton.empty() ? BuiltInSdlAxisDirectionToButton()
                                                        : std::move(sdlAxisDirectionToButton)),
      mSdlAxisToAxis(sdlAxisToAxis.empty() ? BuiltInSdlAxisDirectionToAxisDirection() : std::move(sdlAxisToAxis)) {}

DefaultKeyboardToButton ControllerDefaultMappings::BuiltInKeyboardKeyToButton() {
    using K = KbScancode;
    return {
        {BTN_A, {K::LeftControl}}, {BTN_B, {K::LeftShift}}, {BTN_L, {K::E}},       {BTN_R, {K::R}},
        {BTN_Z, {K::Space}},       {BTN_START, {K::Enter}}, {BTN_CLEFT, {K::Left}}, {BTN_CRIGHT, {K::Right}},
        {BTN_CUP, {K::Up}},        {BTN_CDOWN, {K::Down}},  {BTN_DLEFT, {K::F}},    {BTN_DRIGHT, {K::H}},
        {BTN_DUP, {K::T}},         {BTN_DDOWN, {K::G}},
    };
}

// Only LEFT_STICK has a row. None of its four keys appears in the button table above; a shared key
// would press a button and steer at once.
DefaultKeyboardToAxisDirection ControllerDefaultMappings::BuiltInKeyboardKeyToAxisDirection() {
    return {{LEFT_STICK, {{LEFT, KbScancode::A}, {RIGHT, KbScancode::D}, {UP, KbScancode::W}, {DOWN, KbScancode::S}}}};
}

DefaultSdlButtonToButton ControllerDefaultMappings::BuiltInSdlButtonToButton() {
    // x also gives B: on an ordinary pad it sits where an N64 pad's B is.
    return {
        {BTN_A, {SDL_CONTROLLER_BUTTON_A}},
        {BTN_B, {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X}},
        {BTN_L, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}},
        {BTN_START, {SDL_CONTROLLER_BUTTON_START}},
        {BTN_DUP, {SDL_CONTROLLER_BUTTON_DPAD_UP}},
        {BTN_DDOWN, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}},
        {BTN_DLEFT, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
        {BTN_DRIGHT, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
    };
}

DefaultSdlButtonToAxisDirection ControllerDefaultMappings::BuiltInSdlButtonToAxisDirection() {
    // The D-pad stays the D-pad; only the left stick steers.
    return {};
}

// SDL's triggers rest at 0 and only go positive, so they take sign 1. Pushing the right stick up
// makes RIGHTY negative, hence -1 for BTN_CUP.
DefaultSdlAxisDirectionToButton ControllerDefaultMappings::BuiltInSdlAxisDirectionToButton() {
    // SDL's y axes grow downwards.
    return {
        {BTN_Z, {{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1}}},
        {BTN_R, {{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1}}},
        {BTN_CLEFT, {{SDL_CONTROLLER_AXIS_RIGHTX, -1}}},
        {BTN_CRIGHT, {{SDL_CONTROLLER_AXIS_RIGHTX, 1}}},
        {BTN_CUP, {{SDL_CONTROLLER_AXIS_RIGHTY, -1}}},
        {BTN_CDOWN, {{SDL_CONTROLLER_AXIS_RIGHTY, 1}}},
    };
}

// Opposite directions share an axis and differ in sign: a stick held left makes LEFTX negative,
// which is the half named by the LEFT row.
DefaultSdlAxisDirectionToAxisDirection ControllerDefaultMappings::BuiltInSdlAxisDirectionToAxisDirection() {
    return {{LEFT_STICK,
             {{LEFT, SDL_CONTROLLER_AXIS_LEFTX, -1},
              {RIGHT, SDL_CONTROLLER_AXIS_LEFTX, 1},
              {UP, SDL_CONTROLLER_AXIS_LEFTY, -1},
              {DOWN, SDL_CONTROLLER_AXIS_LEFTY, 1}}}};
}

}  // namespace Ship
