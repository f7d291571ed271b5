/*
 * Translates between SDL's key scancodes and the set-1 codes used in key bindings, in both
 * directions, and gives a key its label. One table drives everything: each lookup scans it from
 * the top and returns the other half of the first matching pair. The label goes through the same
 * table, turning the stored code into SDL's before asking SDL for the name. Nothing here changes
 * at run time, so no lock is needed.
 */
#include "portkit/controls/kb_scancode.h"

#include <SDL2/SDL_keyboard.h>

#include <array>
#include <utility>

namespace Ship {
namespace {

using K = KbScancode;

// Each key and each SDL scancode appears once, which makes the two lookups inverses of each other;
// a repeated entry on either side would let the earlier row win and break the round trip. A new
// key needs both an enumerator in the header and a row here. Keys that look alike stay apart:
// SDL_SCANCODE_RETURN pairs with Enter (0x1C), SDL_SCANCODE_KP_ENTER with KeypadEnter (0x11C).
constexpr std::pair<K, SDL_Scancode> kKeys[] = {
    {K::Escape, SDL_SCANCODE_ESCAPE},
    {K::Num1, SDL_SCANCODE_1}, {K::Num2, SDL_SCANCODE_2}, {K::Num3, SDL_SCANCODE_3},
    {K::Num4, SDL_SCANCODE_4}, {K::Num5, SDL_SCANCODE_5}, {K::Num6, SDL_SCANCODE_6},
    {K::Num7, SDL_SCANCODE_7}, {K::Num8, SDL_SCANCODE_8}, {K::Num9, SDL_SCANCODE_9},
    {K::Num0, SDL_SCANCODE_0},
    {K::Minus, SDL_SCANCODE_MINUS}, {K::Equals, SDL_SCANCODE_EQUALS},
    {K::Backspace, SDL_SCANCODE_BACKSPACE}, {K::Tab, SDL_SCANCODE_TAB},
    {K::Q, SDL_SCANCODE_Q}, {K::W, SDL_SCANCODE_W}, {K::E, SDL_SCANCODE_E},
    {K::R, SDL_SCANCODE_R}, {K::T, SDL_SCANCODE_T}, {K::Y, SDL_SCANCODE_Y},
    {K::U, SDL_SCANCODE_U}, {K::I, SDL_SCANCODE_I}, {K::O, SDL_SCANCODE_O},
    {K::P, SDL_SCANCODE_P},
    {K::LeftBracket, SDL_SCANCODE_LEFTBRACKET}, {K::RightBracket, SDL_SCANCODE_RIGHTBRACKET},
    {K::Enter, SDL_SCANCODE_RETURN}, {K::LeftControl, SDL_SCANCODE_LCTRL},
    {K::A, SDL_SCANCODE_A}, {K::S, SDL_SCANCODE_S}, {K::D, SDL_SCANCODE_D},
    {K::F, SDL_SCANCODE_F}, {K::G, SDL_SCANCODE_G}, {K::H, SDL_SCANCODE_H},
    {K::J, SDL_SCANCODE_J}, {K::K, SDL_SCANCODE_K}, {K::L, SDL_SCANCODE_L},
    {K::Semicolon, SDL_SCANCODE_SEMICOLON}, {K::Apostrophe, SDL_SCANCODE_APOSTROPHE},
    {K::Grave, SDL_SCANCODE_GRAVE}, {K::LeftShift, SDL_SCANCODE_LSHIFT},
    {K::Backslash, SDL_SCANCODE_BACKSLASH},
    {K::Z, SDL_SCANCODE_Z}, {K::X, SDL_SCANCODE_X}, {K::C, SDL_SCANCODE_C},
    {K::V, SDL_SCANCODE_V}, {K::B, SDL_SCANCODE_B}, {K::N, SDL_SCANCODE_N},
    {K::M, SDL_SCANCODE_M},
    {K::Comma, SDL_SCANCODE_COMMA}, {K::Period, SDL_SCANCODE_PERIOD},
    {K::Slash, SDL_SCANCODE_SLASH}, {K::RightShift, SDL_SCANCODE_RSHIFT},
    {K::KeypadMultiply, SDL_SCANCODE_KP_MULTIPLY}, {K::LeftAlt, SDL_SCANCODE_LALT},
    {K::Space, SDL_SCANCODE_SPACE}, {K::CapsLock, SDL_SCANCODE_CAPSLOCK},
    {K::F1, SDL_SCANCODE_F1}, {K::F2, SDL_SCANCODE_F2}, {K::F3, SDL_SCANCODE_F3},
    {K::F4, SDL_SCANCODE_F4}, {K::F5, SDL_SCANCODE_F5}, {K::F6, SDL_SCANCODE_F6},
    {K::F7, SDL_SCANCODE_F7}, {K::F8, SDL_SCANCODE_F8}, {K::F9, SDL_SCANCODE_F9},
    {K::F10, SDL_SCANCODE_F10},
    {K::NumLock, SDL_SCANCODE_NUMLOCKCLEAR}, {K::ScrollLock, SDL_SCANCODE_SCROLLLOCK},
    {K::Keypad7, SDL_SCANCODE_KP_7}, {K::Keypad8, SDL_SCANCODE_KP_8},
    {K::Keypad9, SDL_SCANCODE_KP_9}, {K::KeypadMinus, SDL_SCANCODE_KP_MINUS},
    {K::Keypad4, SDL_SCANCODE_KP_4}, {K::Keypad5, SDL_SCANCODE_KP_5},
    {K::Keypad6, SDL_SCANCODE_KP_6}, {K::KeypadPlus, SDL_SCANCODE_KP_PLUS},
    {K::Keypad1, SDL_SCANCODE_KP_1}, {K::Keypad2, SDL_SCANCODE_KP_2},
    {K::Keypad3, SDL_SCANCODE_KP_3}, {K::Keypad0, SDL_SCANCODE_KP_0},
    {K::KeypadPeriod, SDL_SCANCODE_KP_PERIOD},
    {K::NonUsBackslash, SDL_SCANCODE_NONUSBACKSLASH},
    {K::F11, SDL_SCANCODE_F11}, {K::F12, SDL_SCANCODE_F12},
    {K::KeypadEnter, SDL_SCANCODE_KP_ENTER}, {K::RightControl, SDL_SCANCODE_RCTRL},
    {K::KeypadDivide, SDL_SCANCODE_KP_DIVIDE}, {K::PrintScreen, SDL_SCANCODE_PRINTSCREEN},
    {K::RightAlt, SDL_SCANCODE_RALT},
    {K::Home, SDL_SCANCODE_HOME}, {K::Up, SDL_SCANCODE_UP}, {K::PageUp, SDL_SCANCODE_PAGEUP},
    {K::Left, SDL_SCANCODE_LEFT}, {K::Right, SDL_SCANCODE_RIGHT}, {K::End, SDL_SCANCODE_END},
    {K::Down, SDL_SCANCODE_DOWN}, {K::PageDown, SDL_SCANCODE_PAGEDOWN},
    {K::Insert, SDL_SCANCODE_INSERT}, {K::Delete, SDL_SCANCODE_DELETE},
    {K::LeftGui, SDL_SCANCODE_LGUI}, {K::RightGui, SDL_SCANCODE_RGUI},
    {K::Application, SDL_SCANCODE_APPLICATION},
};

}  // namespace

// The Pause key, for instance, has no row, so the scan runs off the end and gives Unknown.
KbScancode KbScancodeFromSdl(SDL_Scancode sdl) {
    for (const auto& [kb, s] : kKeys) {
        if (s == sdl) return kb;
    }
    return K::Unknown;
}

// Unknown itself has no row either, so it comes out as SDL_SCANCODE_UNKNOWN. The same happens to a
// number cast to KbScancode that matches no enumerator.
SDL_Scancode SdlScancodeFromKb(KbScancode kb) {
    for (const auto& [k, s] : kKeys) {
        if (k == kb) return s;
    }
    return SDL_SCANCODE_UNKNOWN;
}

std::string KbScancodeName(KbScancode kb) {
    SDL_Scancode sdl = SdlScancodeFromKb(kb);
    if (sdl == SDL_SCANCODE_UNKNOWN) return "Unknown";
    // SDL returns an empty string for a scancode it has no name for, hence the test of the first
    // character. These names follow the key's position and not the user's layout, so K::Q is
    // labelled "Q" even where that key types another letter.
    const char* name = SDL_GetScancodeName(sdl);
    return (name && *name) ? name : "Unknown";
}

}  // namespace Ship
