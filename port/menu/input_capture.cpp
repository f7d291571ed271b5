// The two input captures of the options window: a binding cell waiting for
// the key, button or stick to bind, and a device choice waiting for the next
// key or button. Their steps run before any page is drawn.
#include "port/input/zp2_input.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/mapping_factory.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/imgui_ex.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

namespace {

// Runs two captures as small state machines, advanced once per frame: 1 waits for the starting
// press to be released, 2 listens, 3 waits for the final release, and 0 is idle. KeyCaptureStep
// hands a new mapping to BindingDone, while DeviceChoiceStep lets TakeInput act on the press. Both
// hold ImGui's keyboard and gamepad navigation off while they run and put the saved flags back at
// the end of state 3. The steps are for a running capture only, since they switch navigation off
// before looking at the state.
constexpr ImGuiConfigFlags kNavFlags = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
// A capture waits this long for a press, a device choice kChoiceSeconds.
constexpr double kCaptureSeconds = 6.0;
constexpr double kChoiceSeconds = 5.0;
// Releasing what started it, and letting go of what was bound.
constexpr double kSettleSeconds = 0.15;
// Upper limit on the wait for release, so a key that stays down cannot keep navigation off.
constexpr double kEndSeconds = 2.0;

// Puts back just the two navigation bits; other flags changed during the capture keep their
// current values.
void RestoreNav(ImGuiConfigFlags saved) {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags = (io.ConfigFlags & ~kNavFlags) | (saved & kNavFlags);
}

// Checks only Enter, Space and Escape, the keys that work the menu itself. Other keys may be down.
bool KeysQuiet() {
    return !ImGuiEx::IsKeyDown(ImGuiEx::Key_Enter) && !ImGuiEx::IsKeyDown(ImGuiEx::Key_KeypadEnter) &&
           !ImGuiEx::IsKeyDown(ImGuiEx::Key_Space) && !ImGuiEx::IsKeyDown(ImGuiEx::Key_Escape);
}

bool AnyKeyDown() {
    for (int key = ImGuiEx::Key_Tab; key < ImGuiEx::Key_Keyboard_END; ++key)
        if (ImGuiEx::IsKeyDown(key)) return true;
    return false;
}

// The first keyboard key pressed this frame (repeats aside), 0 for none.
int KeyPressed() {
    for (int key = ImGuiEx::Key_Tab; key < ImGuiEx::Key_Keyboard_END; ++key)
        if (ImGuiEx::IsKeyPressed(key, false)) return key;
    return 0;
}

}  // namespace

// Ends a capture without a binding. Navigation stays off until state 3 has seen the release. The
// kit's pending raw press is cleared only for a keyboard or mouse capture, and not when
// keepKitCapture is set.
void Zp2Menu::StopListening(bool keepKitCapture) {
    if (!keepKitCapture && !mBindController && mDeck && mBindAction >= 0 && mBindAction < zp2menu::kActionCount) {
        if (std::shared_ptr<Ship::Controller> controller = mDeck->GetControllerByPort(static_cast<uint8_t>(mBindPort))) {
            const Action& action = ActionsFor(mKeybindsPlayer)[mBindAction];
            std::shared_ptr<Ship::RawPressBinder> binder;
            if (action.stick < 0) binder = controller->GetButton(static_cast<uint16_t>(action.bit));
            else binder = controller->GetLeftStick();
            if (binder) {
                // Forgets the key or mouse button noted so far, so that the next capture does not
                // begin with a stale press.
                binder->SetUseEventInputToCreateNewMapping(false);
                binder->SetKeyboardScancodeForNewMapping(Ship::KbScancode::Unknown);
                binder->SetMouseButtonForNewMapping(Ship::MouseBtn::Unknown);
            }
        }
    }
    mCapture = 3;
    mCaptureFrom = ImGui::GetTime();
}

// Finishes a capture once the mapping with this ID exists. If the ID is not found, nothing changes
// and the capture goes on listening.
void Zp2Menu::BindingDone(Ship::Controller& controller, const Action* actions, const std::string& id) {
    const Action& action = actions[mBindAction];
    const Mappings now = MappingsOf(controller, action);
    const auto made = std::find_if(now.begin(), now.end(), [&](const auto& m) { return m.first == id; });
    if (made == now.end()) return;
    const std::string name = made->second->GetPhysicalInputName();
    // Clashes count only within the same kind of device: a keyboard key and a gamepad button may
    // share a name and both stay bound. Keyboard and mouse form one kind here.
    const bool gamepad = made->second->GetPhysicalDeviceType() == Ship::SDLGamepad;
    // The new binding replaces what the cell had.
    for (const std::string& old : mReplacedIds)
        if (old != id) Unbind(controller, action, old);
    // One key or button serves one action of the player.
    for (int j = 0; j < zp2menu::kActionCount; ++j) {
        if (j == mBindAction) continue;
        for (const auto& [otherId, m] : MappingsOf(controller, actions[j]))
            if ((m->GetPhysicalDeviceType() == Ship::SDLGamepad) == gamepad && m->GetPhysicalInputName() == name)
                Unbind(controller, actions[j], otherId);
    }
    char key[48];
    // Ports count from 0 in the code and from 1 in the setting name, so port 0 marks Port1.
    std::snprintf(key, sizeof key, "gControllers.Port%d.HasConfig", mBindPort + 1);
    mCvars->SetInteger(key, 1);
    mCvars->Save();
    mCapture = 3;
    mCaptureFrom = ImGui::GetTime();
}

void Zp2Menu::KeyCaptureStep() {
    ImGuiIO& io = ImGui::GetIO();
    // Cleared again on each step, so that the press being captured does not also move through the
    // menu.
    io.ConfigFlags &= ~kNavFlags;
    bool menuHeld = false;
    const bool padHeld = Zp2GamepadHeld(&menuHeld);
    const bool quiet = KeysQuiet();
    const double now = ImGui::GetTime();
    const double elapsed = now - mCaptureFrom;

    // The press that opened the capture must be let go first, or it would be bound itself. If it
    // is held past the limit, the capture ends.
    if (mCapture == 1) {
        if (quiet && !padHeld && elapsed > kSettleSeconds) {
            mCapture = 2;
            // The clock restarts, so listening gets its full time however long the release took.
            mCaptureFrom = now;
        } else if (elapsed > kCaptureSeconds) {
            StopListening(false);
        }
        return;
    }
    // Waiting for release keeps the key just bound from also activating the menu cell once
    // navigation is back.
    if (mCapture == 3) {
        if ((!padHeld && quiet) || elapsed > kEndSeconds) {
            RestoreNav(mCaptureNav);
            mCapture = 0;
        }
        return;
    }
    if (menuHeld || elapsed > kCaptureSeconds) {
        StopListening(false);
        return;
    }
    std::shared_ptr<Ship::Controller> controller =
        mDeck ? mDeck->GetControllerByPort(static_cast<uint8_t>(mBindPort)) : nullptr;
    if (!controller || mBindAction < 0 || mBindAction >= zp2menu::kActionCount) return;
    const Action* actions = ActionsFor(mKeybindsPlayer);
    const Action& action = actions[mBindAction];
    std::string made;
    if (!mBindController) {
        // A held gamepad input must not end up in a keyboard or mouse cell.
        if (padHeld) return;
        // The kit reports only that something was added, not its ID, so the IDs from before and
        // after are compared to find the new one.
        const Mappings before = MappingsOf(*controller, action);
        bool added = false;
        if (action.stick < 0) {
            if (auto button = controller->GetButton(static_cast<uint16_t>(action.bit)))
                added = button->AddOrEditButtonMappingFromRawPress(static_cast<uint16_t>(action.bit), "");
        } else if (auto stick = controller->GetLeftStick()) {
            added = stick->AddOrEditAxisDirectionMappingFromRawPress(static_cast<Ship::Direction>(action.stick), "");
        }
        if (!added) return;
        for (const auto& [id, m] : MappingsOf(*controller, action))
            if (std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.first == id; })) made = id;
    } else if (action.stick < 0) {
        auto button = controller->GetButton(static_cast<uint16_t>(action.bit));
        auto mapping = button ? Ship::ButtonMappingFactory::CreateButtonMappingFromSDLInput(
                                    static_cast<uint8_t>(mBindPort), static_cast<uint16_t>(action.bit), mCvars, mDeck)
                              : nullptr;
        // No mapping means no usable input on this frame; the next step tries again until the time
        // runs out.
        if (!mapping) return;
        button->AddButtonMapping(mapping);
        mapping->SaveToConfig();
        button->SaveButtonMappingIdsToConfig();
        made = mapping->GetMappingId();
    } else {
        auto stick = controller->GetLeftStick();
        auto mapping = stick ? Ship::AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(
                                   static_cast<uint8_t>(mBindPort), Ship::LEFT_STICK,
                                   static_cast<Ship::Direction>(action.stick), mCvars, mDeck)
                             : nullptr;
        if (!mapping) return;
        stick->AddAxisDirectionMapping(static_cast<Ship::Direction>(action.stick), mapping);
        mapping->SaveToConfig();
        stick->SaveAxisDirectionMappingIdsToConfig();
        made = mapping->GetMappingId();
    }
    // Without a new ID the state stays at 2 and listening continues.
    if (!made.empty()) BindingDone(*controller, actions, made);
}

void Zp2Menu::DeviceChoiceStep() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags &= ~kNavFlags;
    const bool anyDown = Zp2GamepadHeld(nullptr) || AnyKeyDown();
    const double now = ImGui::GetTime();
    // Handled before the prompt, so the prompt is gone as soon as the choice has ended.
    if (mChoiceState == 3) {
        if (!anyDown || now - mChoiceEnd > kEndSeconds) {
            RestoreNav(mChoiceNav);
            mChoiceTarget = -1;
            mChoiceState = 0;
        }
        return;
    }
    // Targets below 100 are player numbers; from 100 up they are music key slots, with 100 as slot
    // 0.
    PortUi::Announce(mChoiceTarget > 99
                         ? "Press the keyboard key or controller button (not a stick or trigger) to use for this. "
                           "Esc cancels."
                         : "Press any key or button on the input this player will use. Esc cancels.");
    const double elapsed = now - mChoiceFrom;
    if (mChoiceState == 1) {
        // The clock is not restarted here, unlike in a key capture: release and press share the
        // five seconds, so holding on for two leaves three.
        if (!anyDown && elapsed > kSettleSeconds) {
            mChoiceState = 2;
        } else if (elapsed > kChoiceSeconds) {
            mChoiceState = 3;
            mChoiceEnd = now;
        }
    } else if (elapsed > kChoiceSeconds) {
        mChoiceState = 3;
        mChoiceEnd = now;
    } else {
        TakeInput();
    }
}

// Takes at most one press, looking at the gamepad before the keyboard. With nothing pressed it
// returns early and state 2 goes on; every other way through ends the choice, cancelling included.
void Zp2Menu::TakeInput() {
    if (mChoiceTarget < 0 || mChoiceState != 2) return;
    if (mChoiceTarget < 100) {
        const int player = mChoiceTarget;
        const int pad = Zp2PadPressed();
        if (pad >= 0) {
            Zp2ChooseInput(player, pad);
            Save();
            Zp2PadBuzz(pad);
        } else {
            const int key = KeyPressed();
            if (key == 0) return;
            if (key != ImGuiEx::Key_Escape) {
                // A pad index of -1 gives the player the keyboard.
                Zp2ChooseInput(player, -1);
                Save();
            }
        }
    } else {
        const int i = std::clamp(mChoiceTarget - 100, 0, 2);
        const int button = Zp2GamepadButtonDown();
        if (button >= 0) {
            // The call sets key and button together, so the one not being changed is passed back
            // in. A menu button changes nothing but still ends the choice, as do Escape, F1 and
            // F11 below.
            if (!Zp2GamepadButtonIsMenu(button)) SetMusicKey(i, mMusicKey[i], button);
        } else {
            const int key = KeyPressed();
            if (key == 0) return;
            if (key != ImGuiEx::Key_Escape && key != ImGuiEx::Key_F1 && key != ImGuiEx::Key_F11)
                SetMusicKey(i, key, mMusicButton[i]);
        }
    }
    mChoiceState = 3;
    mChoiceEnd = ImGui::GetTime();
}
