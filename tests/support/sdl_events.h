// SDL input events as the window would hand them on, for tests that feed
// keys and gamepads without a device.
#pragma once

#include <SDL2/SDL.h>

#include <cstring>

namespace zp2test {

// Every field the builders leave alone reads as zero.
inline SDL_Event ZeroEvent(Uint32 type) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    return e;
}

// A key going down or up, by key code (and scancode when the code under test
// reads it).
inline SDL_Event KeyEvent(SDL_Keycode sym, bool down, SDL_Scancode sc = SDL_SCANCODE_UNKNOWN, bool repeat = false) {
    SDL_Event e = ZeroEvent(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    return e;
}
// By scancode alone, the way the controller deck reads keys.
inline SDL_Event KeyEvent(SDL_Scancode sc, bool down, bool repeat = false) {
    return KeyEvent(SDLK_UNKNOWN, down, sc, repeat);
}

inline SDL_Event PadButtonEvent(int button, bool down, SDL_JoystickID pad = 0) {
    SDL_Event e = ZeroEvent(down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

inline SDL_Event PadAxisEvent(int axis, int value, SDL_JoystickID pad = 0) {
    SDL_Event e = ZeroEvent(SDL_CONTROLLERAXISMOTION);
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

}  // namespace zp2test
