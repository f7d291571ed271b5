/*
 * Gathers keyboard, mouse and gamepad input and turns it into one pad record per controller port.
 * HandleSdlEvent keeps the held keys and buttons up to date; WriteToPad copies them into a
 * snapshot, adds each port's gamepads and lets the controllers fill in the pads. Init loads or
 * creates the mappings this relies on. The mutex shared with the controllers guards the held
 * input, the blockers and the start-up.
 */
#include "portkit/controls/control_deck.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace Ship {
namespace {

constexpr uint16_t kN64Buttons[] = {BTN_A,     BTN_B,      BTN_Z,     BTN_START, BTN_DUP,   BTN_DDOWN, BTN_DLEFT,
                                    BTN_DRIGHT, BTN_L,     BTN_R,     BTN_CUP,   BTN_CDOWN, BTN_CLEFT, BTN_CRIGHT};

MouseBtn MouseFromSdl(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseBtn::Left;
        case SDL_BUTTON_MIDDLE: return MouseBtn::Middle;
        case SDL_BUTTON_RIGHT: return MouseBtn::Right;
        case SDL_BUTTON_X1: return MouseBtn::Back;
        case SDL_BUTTON_X2: return MouseBtn::Forward;
        default: return MouseBtn::Unknown;
    }
}

}  // namespace

ControlDeck::ControlDeck(std::vector<uint16_t> additionalBitmasks,
                         std::shared_ptr<ControllerDefaultMappings> defaultMappings,
                         std::unordered_map<uint16_t, std::string> buttonNames, std::shared_ptr<Window> window,
                         std::shared_ptr<ConsoleVariable> cvars)
    : Component("ControlDeck"), mWindow(std::move(window)), mDevices(std::make_shared<ConnectedPhysicalDeviceManager>()) {
    // Later code can then count on a mappings object, even when the caller passed none.
    if (!defaultMappings) defaultMappings = std::make_shared<ControllerDefaultMappings>();
    mShared = std::make_shared<DeckShared>(std::move(cvars), std::move(defaultMappings), std::move(buttonNames));
    mBitmasks.assign(std::begin(kN64Buttons), std::end(kN64Buttons));
    for (uint16_t mask : additionalBitmasks) {
        // Zero and masks already listed are skipped, so each button appears once.
        if (mask != 0 && std::find(mBitmasks.begin(), mBitmasks.end(), mask) == mBitmasks.end()) {
            mBitmasks.push_back(mask);
        }
    }
    // The controllers get the finished mask list, so it has to be complete before this loop.
    for (uint8_t port = 0; port < kPortCount; port++) {
        mPorts.push_back(std::make_shared<Controller>(port, mBitmasks, mShared));
    }
}

void ControlDeck::Init(uint8_t* controllerBits) {
    std::lock_guard lock(mShared->mutex);
    // Set-up happens once; a later call only sets the caller's bit again.
    if (!mStarted) {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        for (auto& controller : mPorts) {
            // Saved mappings win over defaults. Without any, only port 0 gets default keys and
            // gamepad buttons, and the other ports stay unmapped.
            if (controller->HasConfig()) {
                controller->ReloadAllMappingsFromConfig();
            } else if (controller->GetPortIndex() == 0) {
                controller->AddDefaultMappings(Keyboard);
                controller->AddDefaultMappings(SDLGamepad);
            }
        }
        mDevices->RefreshConnectedSDLGamepads();
        mStarted = true;
    }
    // Bit 0 reports the first port as connected, whether or not a gamepad is plugged in. Other
    // bits are left as they were.
    if (controllerBits) *controllerBits |= 1;
}

void ControlDeck::WriteToPad(void* pads) {
    auto* out = static_cast<OSContPad*>(pads);
    // Cleared before the blocker test, so blocked input reads as pads at rest and not as old data.
    // The caller's array must have room for kPortCount pads.
    std::memset(out, 0, sizeof(OSContPad) * kPortCount);
    std::lock_guard lock(mShared->mutex);
    if (!mBlockers.empty()) return;
    InputSnapshot in;
    in.keys = mKeys;
    in.mouseButtons = mMouseButtons;
    for (uint8_t port = 0; port < kPortCount; port++) {
        // Keys and mouse buttons are the same for all ports; only the gamepads change from port to
        // port.
        in.pads = mDevices->GamepadsForPort(port);
        mPorts[port]->ReadToPad(out[port], in);
    }
}

std::shared_ptr<Controller> ControlDeck::GetControllerByPort(uint8_t port) {
    return port < mPorts.size() ? mPorts[port] : nullptr;
}

void ControlDeck::BlockGameInput(int32_t blockId) {
    std::lock_guard lock(mShared->mutex);
    // Blocks are kept by id: input comes back when the last id is removed, and one unblock undoes
    // repeated blocks with the same id.
    mBlockers.insert(blockId);
}

void ControlDeck::UnblockGameInput(int32_t blockId) {
    std::lock_guard lock(mShared->mutex);
    mBlockers.erase(blockId);
}

bool ControlDeck::IsBlockingGameInput() {
    std::lock_guard lock(mShared->mutex);
    return !mBlockers.empty();
}

bool ControlDeck::IsKeyDown(KbScancode key) {
    std::lock_guard lock(mShared->mutex);
    auto i = static_cast<size_t>(key);
    // The range test turns a scancode outside the table into "not down".
    return i < mKeys.size() && mKeys[i];
}

bool ControlDeck::HandleSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KbScancode key = KbScancodeFromSdl(event.key.keysym.scancode);
            if (key == KbScancode::Unknown) return false;
            std::lock_guard lock(mShared->mutex);
            const bool down = event.type == SDL_KEYDOWN;
            mKeys[static_cast<size_t>(key)] = down;
            // The held state is stored before this exit. Only a fresh press is offered to the
            // controllers; releases and auto-repeats are not.
            if (!down || event.key.repeat) return false;
            bool taken = false;
            // The |= does not short-circuit, so the remaining controllers still see the key after
            // one has taken it.
            for (auto& controller : mPorts) taken |= controller->ProcessKeyboardEvent(key);
            return taken;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseBtn button = MouseFromSdl(event.button.button);
            if (button == MouseBtn::Unknown) return false;
            std::lock_guard lock(mShared->mutex);
            // One bit per button, at the position of its enum value; Unknown was turned away
            // above, so it never reaches the shift.
            const uint32_t bit = 1u << static_cast<int>(button);
            if (event.type == SDL_MOUSEBUTTONUP) {
                mMouseButtons &= ~bit;
                return false;
            }
            mMouseButtons |= bit;
            bool taken = false;
            for (auto& controller : mPorts) taken |= controller->ProcessMouseButtonEvent(button);
            return taken;
        }
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            // The gamepad list is read afresh on a change, so the event's own device number is not
            // needed.
            mDevices->RefreshConnectedSDLGamepads();
            return false;
        case SDL_WINDOWEVENT:
            // Releases that happen while another window has the focus never
            // arrive here; without this the key would stay held.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                std::lock_guard lock(mShared->mutex);
                mKeys.reset();
                mMouseButtons = 0;
            }
            return false;
        default: return false;
    }
}

}  // namespace Ship
