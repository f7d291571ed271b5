/*
 * Keeps SDL's open gamepads keyed by joystick instance id, together with their names and the ids
 * each port ignores. A refresh brings this state in line with what SDL lists; the getters then
 * hand out the pads a port does not ignore. One mutex guards all of it, and it is not recursive,
 * so a method holding it must not call another that locks.
 */
#include "portkit/controls/device_manager.h"

#include <SDL2/SDL.h>

namespace Ship {

// Retired pads were left open on purpose, so they are closed here along with the current ones.
ConnectedPhysicalDeviceManager::~ConnectedPhysicalDeviceManager() {
    std::lock_guard lock(mMutex);
    for (auto& [id, pad] : mPads) SDL_GameControllerClose(pad);
    for (auto* pad : mRetired) SDL_GameControllerClose(pad);
}

void ConnectedPhysicalDeviceManager::RefreshConnectedSDLGamepads() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    std::lock_guard lock(mMutex);
    std::set<int32_t> listed;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        if (!SDL_IsGameController(i)) continue;
        int32_t id = SDL_JoystickGetDeviceInstanceID(i);
        // The index i is only a position in SDL's present list and can shift as devices come and
        // go; the instance id stays with one connection, so it serves as the key.
        if (id < 0) continue;
        listed.insert(id);
        if (mPads.count(id)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (pad == nullptr) continue;
        mPads[id] = pad;
        const char* name = SDL_GameControllerName(pad);
        mNames[id] = name ? name : "";
        // Starts at 1 so that port 0 hears the new pad. A pad plugged in again has a new instance
        // id and gets this treatment afresh.
        for (uint8_t port = 1; port < 4; port++) mIgnored[port].insert(id);
    }
    for (auto it = mPads.begin(); it != mPads.end();) {
        if (listed.count(it->first) && SDL_GameControllerGetAttached(it->second)) {
            ++it;
            continue;
        }
        mRetired.push_back(it->second);
        mNames.erase(it->first);
        for (auto& ignored : mIgnored) ignored.erase(it->first);
        // erase returns the next iterator; advancing the erased one would be invalid.
        it = mPads.erase(it);
    }
}

// The argument is not needed, since a refresh compares the full lists.
void ConnectedPhysicalDeviceManager::HandlePhysicalDeviceConnect(int32_t) { RefreshConnectedSDLGamepads(); }

void ConnectedPhysicalDeviceManager::HandlePhysicalDeviceDisconnect(int32_t) { RefreshConnectedSDLGamepads(); }

std::unordered_map<int32_t, std::string> ConnectedPhysicalDeviceManager::GetConnectedSDLGamepadNames() {
    std::lock_guard lock(mMutex);
    return {mNames.begin(), mNames.end()};
}

std::unordered_map<int32_t, SDL_GameController*> ConnectedPhysicalDeviceManager::GetConnectedSDLGamepadsForPort(
    uint8_t port) {
    std::unordered_map<int32_t, SDL_GameController*> out;
    if (port >= 4) return out;
    std::lock_guard lock(mMutex);
    for (auto& [id, pad] : mPads) {
        if (!mIgnored[port].count(id)) out[id] = pad;
    }
    return out;
}

std::vector<SDL_GameController*> ConnectedPhysicalDeviceManager::GamepadsForPort(uint8_t port) {
    std::vector<SDL_GameController*> out;
    if (port >= 4) return out;
    std::lock_guard lock(mMutex);
    for (auto& [id, pad] : mPads) {
        if (!mIgnored[port].count(id)) out.push_back(pad);
    }
    return out;
}

void ConnectedPhysicalDeviceManager::IgnoreInstanceIdForPort(uint8_t port, int32_t instanceId) {
    if (port >= 4) return;
    std::lock_guard lock(mMutex);
    mIgnored[port].insert(instanceId);
}

void ConnectedPhysicalDeviceManager::UnignoreInstanceIdForPort(uint8_t port, int32_t instanceId) {
    if (port >= 4) return;
    std::lock_guard lock(mMutex);
    mIgnored[port].erase(instanceId);
}

bool ConnectedPhysicalDeviceManager::PortIsIgnoringInstanceId(uint8_t port, int32_t instanceId) {
    // Agrees with the getters, which return no pads for a port outside 0..3.
    if (port >= 4) return true;
    std::lock_guard lock(mMutex);
    return mIgnored[port].count(instanceId) != 0;
}

}  // namespace Ship
