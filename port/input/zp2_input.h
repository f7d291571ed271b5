// The input layer as the options window sees it: the connected gamepads, who
// plays with which device, and the gamepad buttons' names and labels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ship {
class ConsoleVariable;
class Window;
}  // namespace Ship

struct Zp2Pad {
    int32_t id = -1;    // SDL joystick instance id
    std::string key;    // identity key, remembered per player
    std::string name;
    std::string label;  // name, with " #n" when pads share it
    int player = -1;    // 0..3, -1 when the pad drives nobody
};

void Zp2InputUse(std::shared_ptr<Ship::Window> window, std::shared_ptr<Ship::ConsoleVariable> cvars);
std::vector<Zp2Pad> Zp2Pads();
int Zp2PadPressed();
int Zp2KeyboardPlayer();
// device: a gamepad id, or negative for the keyboard. Players outside 0..3 change nothing.
void Zp2ChooseInput(int player, int device);
void Zp2Unassign(int player);
int Zp2PortOfPlayer(int player);
bool Zp2PortHasN64Pad(int port);
bool Zp2GamepadHeld(bool* menuHeld);
int Zp2GamepadButtonDown();
bool Zp2GamepadButtonHeld(int button);
std::string Zp2GamepadButtonKey(int button);
int Zp2GamepadButtonFromKey(const std::string& key);
std::string Zp2GamepadButtonLabel(int button);
bool Zp2GamepadButtonIsMenu(int button);

void Zp2PadBuzz(int gamepadId);
void Zp2RumbleTest();

extern "C" {
void zp2_rumble(unsigned port, float value);
int zp2_rumble_on();
}
