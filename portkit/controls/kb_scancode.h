#pragma once
// Keyboard keys as PC scancode set 1 numbers (0x100 added for the extended
// keys), the form key bindings are stored in; SDL's own scancodes are
// translated at the edge.

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <string>

namespace Ship {

enum class KbScancode : int32_t {
    Unknown = 0,
    Escape = 0x01,
    Num1 = 0x02, Num2 = 0x03, Num3 = 0x04, Num4 = 0x05, Num5 = 0x06,
    Num6 = 0x07, Num7 = 0x08, Num8 = 0x09, Num9 = 0x0A, Num0 = 0x0B,
    Minus = 0x0C, Equals = 0x0D, Backspace = 0x0E, Tab = 0x0F,
    Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16,
    I = 0x17, O = 0x18, P = 0x19, LeftBracket = 0x1A, RightBracket = 0x1B,
    Enter = 0x1C, LeftControl = 0x1D,
    A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24,
    K = 0x25, L = 0x26, Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29,
    LeftShift = 0x2A, Backslash = 0x2B,
    Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32,
    Comma = 0x33, Period = 0x34, Slash = 0x35, RightShift = 0x36,
    KeypadMultiply = 0x37, LeftAlt = 0x38, Space = 0x39, CapsLock = 0x3A,
    F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40,
    F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44,
    NumLock = 0x45, ScrollLock = 0x46,
    Keypad7 = 0x47, Keypad8 = 0x48, Keypad9 = 0x49, KeypadMinus = 0x4A,
    Keypad4 = 0x4B, Keypad5 = 0x4C, Keypad6 = 0x4D, KeypadPlus = 0x4E,
    Keypad1 = 0x4F, Keypad2 = 0x50, Keypad3 = 0x51, Keypad0 = 0x52,
    KeypadPeriod = 0x53, NonUsBackslash = 0x56, F11 = 0x57, F12 = 0x58,
    KeypadEnter = 0x11C, RightControl = 0x11D, KeypadDivide = 0x135,
    PrintScreen = 0x137, RightAlt = 0x138,
    Home = 0x147, Up = 0x148, PageUp = 0x149, Left = 0x14B, Right = 0x14D,
    End = 0x14F, Down = 0x150, PageDown = 0x151, Insert = 0x152, Delete = 0x153,
    LeftGui = 0x15B, RightGui = 0x15C, Application = 0x15D,
};

// Unknown for keys without a set-1 code here.
KbScancode KbScancodeFromSdl(SDL_Scancode sdl);
// SDL_SCANCODE_UNKNOWN for codes not in the table.
SDL_Scancode SdlScancodeFromKb(KbScancode kb);
// The key's name for binding labels ("Left Ctrl", "E"); "Unknown" when not known.
std::string KbScancodeName(KbScancode kb);

}  // namespace Ship
