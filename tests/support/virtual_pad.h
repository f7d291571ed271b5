// The description of an SDL virtual gamepad with every SDL button and axis,
// in SDL's own numbering, under a name, vendor and product of the test's.
#pragma once

#include <SDL2/SDL_joystick.h>
#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>

namespace zp2test {

inline SDL_VirtualJoystickDesc VirtualPadDesc(const char* name, uint16_t vendor, uint16_t product) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = name;
    d.vendor_id = vendor;
    d.product_id = product;
    return d;
}

}  // namespace zp2test
