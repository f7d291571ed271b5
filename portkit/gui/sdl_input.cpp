/*
 * Turns SDL2 keyboard and game-controller events into ImGuiEx input events by two routes. Keyboard
 * events are translated and queued as soon as ProcessSdlEvent sees them. Gamepad events only
 * update a table of values per pad, which QueueGamepadReport later merges into one queued entry
 * per gamepad key. A frame's SDL events therefore have to be processed before the report is
 * queued, and the report before ApplyInputEvents takes the queue. The table has no lock, so these
 * calls belong on one thread.
 */
#include "portkit/gui/sdl_input.h"

#include "portkit/gui/imgui_ex.h"

#include <algorithm>
#include <array>
#include <map>

namespace ImGuiEx {
namespace {

constexpr int kPadKeys = Key_Gamepad_END - Key_Gamepad_BEGIN;
using PadState = std::array<float, kPadKeys>;
// Last known value of each gamepad key, per pad, indexed by key - Key_Gamepad_BEGIN. An entry
// appears with the pad's first mapped event and starts out as zeros.
std::map<SDL_JoystickID, PadState> sPads;

// Sticks count from SDL's suggested dead zone; a key is down above 10 %.
constexpr float kStickDeadZone = 8000.0f;
constexpr float kDownAbove = 0.10f;

float Combined(int key) {
    float v = 0.0f;
    for (const auto& [id, pad] : sPads) v = std::max(v, pad[key - Key_Gamepad_BEGIN]);
    return v;
}

void SetPadKey(SDL_JoystickID id, int key, float value) { sPads[id][key - Key_Gamepad_BEGIN] = value; }

// Maps the travel beyond the dead zone to 0..1 for one direction. The divisors differ because
// SDL's axis runs from -32768 to 32767, so both ends reach exactly 1. For 20000 the positive half
// gives 12000 / 24767, about 0.48, while the negative half falls below zero and is clamped to 0.
float StickPart(int axisValue, bool negative) {
    const float v = negative ? (-static_cast<float>(axisValue) - kStickDeadZone) / (32768.0f - kStickDeadZone)
                             : (static_cast<float>(axisValue) - kStickDeadZone) / (32767.0f - kStickDeadZone);
    return std::clamp(v, 0.0f, 1.0f);
}

// One stick axis is two keys, one per direction.
void Stick(SDL_JoystickID id, int negativeKey, int positiveKey, int value) {
    SetPadKey(id, negativeKey, StickPart(value, true));
    SetPadKey(id, positiveKey, StickPart(value, false));
}

float TriggerPart(int value) { return std::clamp(static_cast<float>(value) / 32767.0f, 0.0f, 1.0f); }

void Axis(SDL_JoystickID id, int axis, int value) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: Stick(id, Key_GamepadLStickLeft, Key_GamepadLStickRight, value); break;
    case SDL_CONTROLLER_AXIS_LEFTY: Stick(id, Key_GamepadLStickUp, Key_GamepadLStickDown, value); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: Stick(id, Key_GamepadRStickLeft, Key_GamepadRStickRight, value); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: Stick(id, Key_GamepadRStickUp, Key_GamepadRStickDown, value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: SetPadKey(id, Key_GamepadL2, TriggerPart(value)); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: SetPadKey(id, Key_GamepadR2, TriggerPart(value)); break;
    default: break;
    }
}

// Goes by the modifier state SDL sends with the key event, where each mask covers the left and the
// right key: with both Ctrl keys held, letting go of one leaves Key_ModCtrl down.
void Modifiers(Uint16 mod) {
    AddKeyEvent(Key_ModCtrl, (mod & KMOD_CTRL) != 0);
    AddKeyEvent(Key_ModShift, (mod & KMOD_SHIFT) != 0);
    AddKeyEvent(Key_ModAlt, (mod & KMOD_ALT) != 0);
    AddKeyEvent(Key_ModSuper, (mod & KMOD_GUI) != 0);
}

}  // namespace

int KeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode) {
    if (sym >= SDLK_a && sym <= SDLK_z) return Key_A + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return Key_0 + (sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return Key_F1 + (sym - SDLK_F1);
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return Key_F13 + (sym - SDLK_F13);
    // SDL puts keypad 0 after keypad 9, while the Key enum puts it before 1, so 0 is left to the
    // switch below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return Key_Keypad1 + (sym - SDLK_KP_1);
    switch (sym) {
    case SDLK_TAB: return Key_Tab;
    case SDLK_LEFT: return Key_LeftArrow;
    case SDLK_RIGHT: return Key_RightArrow;
    case SDLK_UP: return Key_UpArrow;
    case SDLK_DOWN: return Key_DownArrow;
    case SDLK_PAGEUP: return Key_PageUp;
    case SDLK_PAGEDOWN: return Key_PageDown;
    case SDLK_HOME: return Key_Home;
    case SDLK_END: return Key_End;
    case SDLK_INSERT: return Key_Insert;
    case SDLK_DELETE: return Key_Delete;
    case SDLK_BACKSPACE: return Key_Backspace;
    case SDLK_SPACE: return Key_Space;
    case SDLK_RETURN: return Key_Enter;
    case SDLK_ESCAPE: return Key_Escape;
    case SDLK_QUOTE: return Key_Apostrophe;
    case SDLK_COMMA: return Key_Comma;
    case SDLK_MINUS: return Key_Minus;
    case SDLK_PERIOD: return Key_Period;
    case SDLK_SLASH: return Key_Slash;
    case SDLK_SEMICOLON: return Key_Semicolon;
    case SDLK_EQUALS: return Key_Equal;
    case SDLK_LEFTBRACKET: return Key_LeftBracket;
    case SDLK_BACKSLASH: return Key_Backslash;
    case SDLK_RIGHTBRACKET: return Key_RightBracket;
    case SDLK_BACKQUOTE: return Key_GraveAccent;
    case SDLK_CAPSLOCK: return Key_CapsLock;
    case SDLK_SCROLLLOCK: return Key_ScrollLock;
    case SDLK_NUMLOCKCLEAR: return Key_NumLock;
    case SDLK_PRINTSCREEN: return Key_PrintScreen;
    case SDLK_PAUSE: return Key_Pause;
    case SDLK_KP_0: return Key_Keypad0;
    case SDLK_KP_PERIOD: return Key_KeypadDecimal;
    case SDLK_KP_DIVIDE: return Key_KeypadDivide;
    case SDLK_KP_MULTIPLY: return Key_KeypadMultiply;
    case SDLK_KP_MINUS: return Key_KeypadSubtract;
    case SDLK_KP_PLUS: return Key_KeypadAdd;
    case SDLK_KP_ENTER: return Key_KeypadEnter;
    case SDLK_KP_EQUALS: return Key_KeypadEqual;
    case SDLK_LCTRL: return Key_LeftCtrl;
    case SDLK_LSHIFT: return Key_LeftShift;
    case SDLK_LALT: return Key_LeftAlt;
    case SDLK_LGUI: return Key_LeftSuper;
    case SDLK_RCTRL: return Key_RightCtrl;
    case SDLK_RSHIFT: return Key_RightShift;
    case SDLK_RALT: return Key_RightAlt;
    case SDLK_RGUI: return Key_RightSuper;
    case SDLK_APPLICATION: return Key_Menu;
    case SDLK_AC_BACK: return Key_AppBack;
    case SDLK_AC_FORWARD: return Key_AppForward;
    default: break;
    }
    // Layouts whose letter keys give other characters still reach the key by its place.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return Key_A + (scancode - SDL_SCANCODE_A);
    // The digit row's scancodes also run from 1 to 9 and then 0. On a French layout the unshifted
    // 1 key may send '&', which matches nothing above, and its place then gives Key_1.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return Key_1 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return Key_0;
    return Key_None;
}

int KeyFromSdlButton(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return Key_GamepadFaceDown;
    case SDL_CONTROLLER_BUTTON_B: return Key_GamepadFaceRight;
    case SDL_CONTROLLER_BUTTON_X: return Key_GamepadFaceLeft;
    case SDL_CONTROLLER_BUTTON_Y: return Key_GamepadFaceUp;
    case SDL_CONTROLLER_BUTTON_BACK: return Key_GamepadBack;
    case SDL_CONTROLLER_BUTTON_START: return Key_GamepadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return Key_GamepadL3;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return Key_GamepadR3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Key_GamepadL1;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key_GamepadR1;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key_GamepadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key_GamepadDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key_GamepadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key_GamepadDpadRight;
    default: return Key_None;
    }
}

bool ProcessSdlEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Queued ahead of the key itself, so the modifiers come first in the queue that
        // ApplyInputEvents takes.
        Modifiers(event.key.keysym.mod);
        const int key = KeyFromSdl(event.key.keysym.sym, event.key.keysym.scancode);
        if (key != Key_None) AddKeyEvent(key, event.type == SDL_KEYDOWN);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int key = KeyFromSdlButton(event.cbutton.button);
        if (key != Key_None)
            SetPadKey(event.cbutton.which, key, event.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION:
        Axis(event.caxis.which, event.caxis.axis, event.caxis.value);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Dropping the pad drops whatever it held; the next report then gives those keys as up
        // unless another pad holds them.
        sPads.erase(event.cdevice.which);
        return true;
    default:
        return false;
    }
}

// Queues idle keys too, with value 0, since that is how a release reaches the queue.
void QueueGamepadReport() {
    for (int key = Key_Gamepad_BEGIN; key < Key_Gamepad_END; ++key) {
        // A stick at 12000 gives 4000 / 24767, about 0.16, so its key is down; at 10000 it gives
        // about 0.08, which is still passed on as the analog value but counts as up.
        const float v = Combined(key);
        AddKeyAnalogEvent(key, v > kDownAbove, v);
    }
}

void ResetGamepads() { sPads.clear(); }

}  // namespace ImGuiEx
