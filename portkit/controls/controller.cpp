/*
 * Gathers the bindings of one port and passes each request on to its buttons and two sticks, which
 * keep their own mappings and id lists. Edits, event handling and pad reads hold the mutex of the
 * shared deck state for the whole pass, so a read cannot meet a half-finished change. The buttons
 * and sticks lock that same mutex again in their own methods, so it has to be recursive.
 */
#include "portkit/controls/controller.h"

namespace Ship {

Controller::Controller(uint8_t port, const std::vector<uint16_t>& bitmasks, std::shared_ptr<DeckShared> shared)
    : mPort(port), mShared(std::move(shared)) {
    // A mask listed twice ends up with one button, since the later one takes over the map entry.
    for (uint16_t mask : bitmasks) mButtons[mask] = std::make_shared<ControllerButton>(port, mask, mShared);
    mLeftStick = std::make_shared<ControllerStick>(port, LEFT_STICK, mShared);
    mRightStick = std::make_shared<ControllerStick>(port, RIGHT_STICK, mShared);
}

std::shared_ptr<ControllerButton> Controller::GetButton(uint16_t bitmask) const {
    auto it = mButtons.find(bitmask);
    return it == mButtons.end() ? nullptr : it->second;
}

void Controller::ClearAllMappings() {
    std::lock_guard lock(mShared->mutex);
    for (auto& [mask, b] : mButtons) b->ClearAllButtonMappings();
    mLeftStick->ClearAllMappings();
    mRightStick->ClearAllMappings();
}

void Controller::ClearAllMappingsForDeviceType(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    for (auto& [mask, b] : mButtons) b->ClearAllButtonMappingsForDeviceType(type);
    mLeftStick->ClearAllMappingsForDeviceType(type);
    mRightStick->ClearAllMappingsForDeviceType(type);
}

// Adds to the bindings already there instead of replacing them, so a reset to defaults has to
// clear first.
void Controller::AddDefaultMappings(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    for (auto& [mask, b] : mButtons) b->AddDefaultMappings(type);
    mLeftStick->AddDefaultMappings(type);
    mRightStick->AddDefaultMappings(type);
    // The id lists now stand for this port's bindings.
    mShared->config.SetInteger(DeckShared::PortKey(mPort, "HasConfig"), 1);
}

bool Controller::HasMappingsForPhysicalDeviceType(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    for (auto& [mask, b] : mButtons) {
        if (b->HasMappingsForPhysicalDeviceType(type)) return true;
    }
    return mLeftStick->HasMappingsForPhysicalDeviceType(type) || mRightStick->HasMappingsForPhysicalDeviceType(type);
}

// A port whose flag was never written counts as having no saved bindings, because the fallback is
// 0.
bool Controller::HasConfig() {
    return mShared->config.GetInteger(DeckShared::PortKey(mPort, "HasConfig"), 0) != 0;
}

void Controller::ReloadAllMappingsFromConfig() {
    std::lock_guard lock(mShared->mutex);
    for (auto& [mask, b] : mButtons) b->ReloadAllMappingsFromConfig();
    mLeftStick->ReloadAllMappingsFromConfig();
    mRightStick->ReloadAllMappingsFromConfig();
}

bool Controller::ProcessKeyboardEvent(KbScancode scancode) {
    std::lock_guard lock(mShared->mutex);
    bool taken = false;
    // The |= evaluates its right side even when taken is already true, so a press reaches each
    // button and both sticks instead of stopping at the first taker.
    for (auto& [mask, b] : mButtons) taken |= b->ProcessKeyboardEvent(scancode);
    taken |= mLeftStick->ProcessKeyboardEvent(scancode);
    taken |= mRightStick->ProcessKeyboardEvent(scancode);
    return taken;
}

bool Controller::ProcessMouseButtonEvent(MouseBtn button) {
    std::lock_guard lock(mShared->mutex);
    bool taken = false;
    for (auto& [mask, b] : mButtons) taken |= b->ProcessMouseButtonEvent(button);
    taken |= mLeftStick->ProcessMouseButtonEvent(button);
    taken |= mRightStick->ProcessMouseButtonEvent(button);
    return taken;
}

void Controller::ReadToPad(OSContPad& pad, const InputSnapshot& in) {
    std::lock_guard lock(mShared->mutex);
    uint16_t buttons = 0;
    // The buttons OR their masks into this word, so it starts at zero for each read; bits from an
    // earlier read cannot linger.
    for (auto& [mask, b] : mButtons) b->UpdatePad(buttons, in);
    pad.button = buttons;
    mLeftStick->UpdatePad(pad.stick_x, pad.stick_y, in);
    pad.errnum = 0;
    pad.pad = 0;
}

}  // namespace Ship
