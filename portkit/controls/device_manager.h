#pragma once
// The gamepads SDL has connected, and which deck ports listen to each. A new
// pad is heard on port 0 only until it is given a port of its own.

#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ship {

class ConnectedPhysicalDeviceManager {
  public:
    ConnectedPhysicalDeviceManager() = default;
    ~ConnectedPhysicalDeviceManager();
    ConnectedPhysicalDeviceManager(const ConnectedPhysicalDeviceManager&) = delete;
    ConnectedPhysicalDeviceManager& operator=(const ConnectedPhysicalDeviceManager&) = delete;

    // Opens the gamepads SDL lists that are not open yet and lets go of the
    // ones that are gone; the deck calls it on SDL's device events.
    void RefreshConnectedSDLGamepads();
    void HandlePhysicalDeviceConnect(int32_t sdlDeviceIndex);
    void HandlePhysicalDeviceDisconnect(int32_t sdlJoystickInstanceId);

    // By SDL joystick instance id; the name is SDL's (empty when it has none).
    std::unordered_map<int32_t, std::string> GetConnectedSDLGamepadNames();
    std::unordered_map<int32_t, SDL_GameController*> GetConnectedSDLGamepadsForPort(uint8_t port);
    std::vector<SDL_GameController*> GamepadsForPort(uint8_t port);

    void IgnoreInstanceIdForPort(uint8_t port, int32_t instanceId);
    void UnignoreInstanceIdForPort(uint8_t port, int32_t instanceId);
    bool PortIsIgnoringInstanceId(uint8_t port, int32_t instanceId);

  private:
    std::mutex mMutex;
    std::map<int32_t, SDL_GameController*> mPads;
    std::map<int32_t, std::string> mNames;
    std::set<int32_t> mIgnored[4];
    // Pads that went away stay open until the end: another thread may still
    // hold the pointer it was given a moment ago, and SDL answers calls on a
    // detached pad harmlessly.
    std::vector<SDL_GameController*> mRetired;
};

}  // namespace Ship
