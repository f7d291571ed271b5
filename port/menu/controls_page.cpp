// The Controls page: what each player plays with, one player's keybinds on
// the keyboard and the controller, the stick's shaping, and rumble.
#include "port/input/zp2_input.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/controls/control_deck.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/imgui_ex.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

// Draws the players' devices, one player's keybinds and the controller settings, in that order.
// Two things can wait for a press and last over many drawings: choosing a device (the mChoice
// members) and binding a slot (mCapture with the mBind members). Here they are started and shown,
// each only after a check for the other. Both first store ImGui's keyboard and gamepad navigation
// flags and switch them off, so that the awaited press doesn't also move the menu. Players and
// controller ports are separate numbers; Zp2PortOfPlayer turns one into the other.
constexpr float kControlEm = 14;
constexpr ImGuiConfigFlags kNavFlags = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
constexpr const char* kPlayers[4] = {"Player 1", "Player 2", "Player 3", "Player 4"};
constexpr const char* kHasConfig = "gControllers.Port%d.HasConfig";

// Ports count from 0 and the names from 1: port 0 gives gControllers.Port1.HasConfig. Even the
// longest int makes 38 characters, which fits the buffer.
std::string HasConfigKey(int port) {
    char key[48];
    std::snprintf(key, sizeof key, kHasConfig, port + 1);
    return key;
}

int Countdown(double left) { return static_cast<int>(std::ceil(std::max(left, 0.0))); }

// A group heading or column heading of the keybinds table.
void Heading(const char* text) {
    ImGui::PushFont(PortUi::Font(16));
    ImGui::TextColored(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), "%s", text);
    ImGui::PopFont();
}

}  // namespace

// Writes the name of the player who has this entry over the right end of ImGui's last item, so it
// must follow the Selectable directly. It goes through the draw list, which leaves the layout
// cursor and the last item untouched. Nothing is written for a negative player, meaning nobody, or
// for the player whose list it is.
void Zp2Menu::OtherPlayer(int other, int self) {
    if (other < 0 || other == self) return;
    const char* text = kPlayers[std::clamp(other, 0, 3)];
    const ImVec2 size = ImGui::CalcTextSize(text);
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const ImVec2 at(max.x - 0.4f * PortUi::Em() - size.x, (min.y + max.y - size.y) / 2);
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled), text);
}

// Stores the navigation flags before clearing them. A second call while they are off would store
// empty flags and lose the ones to put back, so no choice or capture may be running already.
void Zp2Menu::StartDeviceChoice(int target) {
    ImGuiIO& io = ImGui::GetIO();
    mChoiceNav = io.ConfigFlags & kNavFlags;
    io.ConfigFlags &= ~kNavFlags;
    mChoiceTarget = target;
    mChoiceState = 1;
    mChoiceFrom = ImGui::GetTime();
}

// Draws one cell of the keybinds table, and starts or shows its capture. A press only records
// which cell is listening and which bindings it had; no new binding is made here, though the
// cell's bindings can be cleared.
void Zp2Menu::DrawSlot(Ship::Controller& controller, int port, int i, const Slot& slot, bool controllerColumn) {
    const double now = ImGui::GetTime();
    const bool here = (mCapture == 1 || mCapture == 2) && mBindPort == port && mBindAction == i &&
                      mBindController == controllerColumn;
    std::string text = slot.text;
    if (here) {
        // State 1 shows a fixed 6; after that the time counts from mCaptureFrom: 2.5 s in, 6 - 2.5
        // = 3.5 shows as 4.
        const int left = mCapture == 1 ? 6 : Countdown(6 - (now - mCaptureFrom));
        text = std::string(controllerColumn ? "Press a button..." : "Press a key...") + "  " + std::to_string(left);
    }
    // Only the text from ### on makes the id, so the cell stays the same item while its label
    // counts down.
    text += "###slot";

    // Two ids for an action, one for each column: action 3 has 6 for the keyboard and 7 for the
    // controller.
    ImGui::PushID(i * 2 + (controllerColumn ? 1 : 0));
    if (here) {
        const ImVec4 active = ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive);
        ImGui::PushStyleColor(ImGuiCol_Button, active);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, active);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
    }
    const bool pressed = ImGui::Button(text.c_str(), ImVec2(-FLT_MIN, 0));
    if (here) ImGui::PopStyleColor(3);

    ImGuiIO& io = ImGui::GetIO();
    if (pressed && mChoiceTarget < 0) {
        const bool wasIdle = mCapture == 0;
        // Moving from one cell to another ends the old capture first. The flags are stored only
        // when coming from idle, because starting the earlier capture cleared them and storing
        // them now could forget the real ones.
        if (mCapture == 1 || mCapture == 2) StopListening(false);
        if (wasIdle) mCaptureNav = io.ConfigFlags & kNavFlags;
        io.ConfigFlags &= ~kNavFlags;
        mCapture = 1;
        mBindPort = port;
        mBindAction = i;
        mBindController = controllerColumn;
        mReplacedIds = slot.ids;
        mCaptureFrom = now;
    }
    const bool focused = ImGui::IsItemFocused();
    if (ImGui::IsItemHovered() || (focused && io.NavVisible)) mHotCell = true;
    // DrawKeybinds has just built this player's table.
    const Action& action = mActions[std::clamp(mKeybindsPlayer, 0, 3)][i];
    PortUi::Describe(action.help);
    if (here)
        PortUi::Announce(controllerColumn
                             ? "Press the controller button to use (or push a stick or trigger). View or Home cancels."
                             : "Press the key to use. Esc cancels.");

    const bool clear = (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ||
                       (focused && (ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadFaceLeft, false) ||
                                    ImGuiEx::IsKeyPressed(ImGuiEx::Key_Delete, false) ||
                                    ImGuiEx::IsKeyPressed(ImGuiEx::Key_Backspace, false)));
    // Only when idle, so that Delete or Backspace can be pressed as the key to bind without
    // emptying the cell.
    if (mCapture == 0 && clear && !slot.ids.empty()) {
        for (const std::string& id : slot.ids) Unbind(controller, action, id);
        mCvars->SetInteger(HasConfigKey(port).c_str(), 1);
        mCvars->Save();
    }
    ImGui::PopID();
}

// Takes the controller port, while mKeybindsPlayer says whose table and layout to show; the two
// need not be equal. Without a deck or a controller on that port nothing is drawn, the reset
// question included.
void Zp2Menu::DrawKeybinds(int port) {
    std::shared_ptr<Ship::Controller> controller = mDeck ? mDeck->GetControllerByPort(port) : nullptr;
    if (!controller) return;
    const int kb = Zp2KeyboardPlayer();
    // The keyboard belongs to one player at a time. For the others its column holds greyed, empty
    // buttons and the heading names the owner: a kb of 1 gives "Keyboard: Player 2's".
    const bool keyboardHere = kb == mKeybindsPlayer;
    const bool n64Pad = Zp2PortHasN64Pad(port);
    const std::string keyboardHeading =
        keyboardHere ? std::string("Keyboard") : "Keyboard: Player " + std::to_string(kb + 1) + "'s";
    const char* controllerHeading = n64Pad ? "N64 Controller" : "Controller";

    const Action* actions = ActionsFor(mKeybindsPlayer);
    const float em = PortUi::Em();
    const float width = std::min(ImGui::GetContentRegionAvail().x, 54 * em);
    if (ImGui::BeginTable("##keybinds", 4, ImGuiTableFlags_SizingFixedFit, ImVec2(width, 0))) {
        ImGui::TableSetupColumn("##action", ImGuiTableColumnFlags_WidthFixed, 9.5f * em);
        ImGui::TableSetupColumn("##n64", ImGuiTableColumnFlags_WidthFixed, 6 * em);
        ImGui::TableSetupColumn("##key", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("##button", ImGuiTableColumnFlags_WidthStretch);
        ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0, 0.5f));
        bool firstGroup = true;
        for (int i = 0; i < zp2menu::kActionCount; ++i) {
            const Action& a = actions[i];
            ImGui::PushID(i);
            // An action with a group text opens a new group, and those after it with an empty text
            // belong to it. The first group's row carries the column headings too.
            if (a.group[0] != '\0') {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                if (!firstGroup) ImGui::Dummy(ImVec2(0, 0.3f * em));
                Heading(a.group);
                if (firstGroup) {
                    ImGui::TableSetColumnIndex(1);
                    Heading("N64 Button");
                    ImGui::TableSetColumnIndex(2);
                    Heading(keyboardHeading.c_str());
                    ImGui::TableSetColumnIndex(3);
                    Heading(controllerHeading);
                }
                firstGroup = false;
            }
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(a.name);
            ImGui::TableSetColumnIndex(1);
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), "%s", a.label);
            ImGui::TableSetColumnIndex(2);
            if (keyboardHere) {
                DrawSlot(*controller, port, i, SlotOf(*controller, a, false, false), false);
            } else {
                ImGui::BeginDisabled();
                ImGui::Button("###nokey", ImVec2(-FLT_MIN, 0));
                ImGui::EndDisabled();
            }
            ImGui::TableSetColumnIndex(3);
            DrawSlot(*controller, port, i, SlotOf(*controller, a, true, n64Pad), true);
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
        ImGui::EndTable();
    }

    if (PortUi::BeginRows("##keybindsfoot", 11)) {
        PortUi::Row("", kControlEm);
        std::string layout = "Showing the game's standard button layout. A custom driver profile may make adjustments "
                             "to it when loaded.";
        if (const ProfileRecord* profile = LayoutProfile(mKeybindsPlayer))
            layout = "Showing the button layout of driver profile \"" + zp2menu::ProfileName(*profile) +
                     "\", set with R on the bike select.";
        PortUi::Hint(layout.c_str());

        std::shared_ptr<Ship::ControllerStick> stick = controller->GetLeftStick();
        PortUi::Row("Stick Dead Zone", kControlEm);
        int deadzone = stick->GetDeadzonePercentage();
        // A typed value can go past the slider's ends, so it is clamped before the cast to 8 bits:
        // 300 would otherwise turn into 44.
        if (ImGui::SliderInt("##deadzone", &deadzone, 0, 50, "%d%%"))
            stick->SetDeadzone(static_cast<uint8_t>(std::clamp(deadzone, 0, 50)));
        PortUi::Describe("How far the stick moves before the game sees it. Raise it if the bike steers by itself.");
        PortUi::Row("Stick Sensitivity", kControlEm);
        int sensitivity = stick->GetSensitivityPercentage();
        if (ImGui::SliderInt("##sensitivity", &sensitivity, 100, 200, "%d%%"))
            stick->SetSensitivity(static_cast<uint8_t>(std::clamp(sensitivity, 100, 200)));
        PortUi::Describe("Raise it if the stick can't steer fully: an original N64 stick often doesn't reach as far "
                         "as a new one. 100% is normal.");

        PortUi::Row("", kControlEm);
        if (keyboardHere) {
            if (ImGui::Button("Reset Keyboard Keybinds")) mResetQuestion = 1;
            PortUi::Describe("Puts the keyboard's keybinds back as they first were.");
            ImGui::SameLine();
        }
        if (ImGui::Button("Reset Controller Keybinds")) mResetQuestion = 2;
        PortUi::Describe("Puts this player's controller keybinds back as they first were.");
        PortUi::EndRows();
    }

    constexpr const char* kQuestion = "Reset Keybinds?";
    // The buttons above only set mResetQuestion (1 keyboard, 2 controller). The popup is opened
    // here because ImGui ties its name to the id stack, which has to be the same for OpenPopup and
    // BeginPopupModal. As long as the question isn't 0 a closed popup opens again, so Reset and
    // Cancel both set it to 0.
    if (mResetQuestion != 0 && !ImGui::IsPopupOpen(kQuestion)) ImGui::OpenPopup(kQuestion);
    if (ImGui::BeginPopupModal(kQuestion, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Put the %s keybinds back as they first were?", mResetQuestion == 2 ? "controller" : "keyboard");
        if (ImGui::Button("Reset", ImVec2(5 * em, 0))) {
            if (mResetQuestion == 2) {
                controller->ClearAllMappingsForDeviceType(Ship::SDLGamepad);
                controller->AddDefaultMappings(Ship::SDLGamepad);
            } else {
                // Mouse bindings are cleared together with the keyboard's, but only the keyboard's
                // defaults are asked for again.
                controller->ClearAllMappingsForDeviceType(Ship::Keyboard);
                controller->ClearAllMappingsForDeviceType(Ship::Mouse);
                controller->AddDefaultMappings(Ship::Keyboard);
            }
            mCvars->SetInteger(HasConfigKey(port).c_str(), 1);
            mCvars->Save();
            mResetQuestion = 0;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(5 * em, 0))) {
            mResetQuestion = 0;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

void Zp2Menu::DrawControls() {
    const double now = ImGui::GetTime();
    const float em = PortUi::Em();
    // One copy of the list, and one reading of the keyboard's player, serve the whole drawing.
    // After a change made further down, the rows catch up at the next drawing.
    const std::vector<Zp2Pad> pads = Zp2Pads();
    const int kb = Zp2KeyboardPlayer();
    const ImGuiStyle& style = ImGui::GetStyle();

    if (PortUi::BeginRows("##players", 11)) {
        PortUi::Section("Players");
        float widest = ImGui::CalcTextSize("Keyboard").x;
        for (const Zp2Pad& pad : pads) widest = std::max(widest, ImGui::CalcTextSize(pad.label.c_str()).x);
        for (int j = 0; j < 4; ++j) {
            const Zp2Pad* mine = nullptr;
            for (const Zp2Pad& pad : pads)
                if (pad.player == j && !mine) mine = &pad;
            const std::string key = mCvars->GetString(InputCvar(j, "Pad").c_str(), "");
            const std::string name = mCvars->GetString(InputCvar(j, "PadName").c_str(), "");
            // A saved key counts only if it contains a slash; an empty one, or one without it, is
            // treated as no controller.
            const bool remembered = !key.empty() && key.find('/') != std::string::npos;
            const bool keyConnected =
                std::any_of(pads.begin(), pads.end(), [&](const Zp2Pad& p) { return p.key == key; });
            std::string label;
            // The order matters. A connected controller wins. The keyboard comes next for players
            // 2 to 4, but for player 1 only after a remembered controller that is missing;
            // otherwise player 1 would read "Keyboard" where "Controller (Not Connected)" belongs.
            if (mine) label = mine->label;
            else if (j != 0 && kb == j) label = "Keyboard";
            else if (remembered && !keyConnected) label = (name.empty() ? "Controller" : name) + " (Not Connected)";
            else if (j == 0 && kb == 0) label = "Keyboard";
            else label = "Unassigned";
            // For player 1 the keyboard alone counts as having nothing, since it is what remains
            // after letting go. A remembered controller counts as something even when it isn't
            // connected, so it can still be unassigned.
            const bool nothing = !mine && (j == 0 || kb != j) && !remembered;

            PortUi::Row(kPlayers[j], kControlEm);
            ImGui::PushID(j);
            // While a device is being waited for, the controls of all four players are greyed, not
            // just the target's; state 3 frees them again.
            const bool disabled = mChoiceTarget >= 0 && mChoiceState != 3;
            ImGui::BeginDisabled(disabled);
            const std::string comboId = "##input" + std::to_string(j);
            // Wide enough for the longest controller label with another player's name after it,
            // because OtherPlayer writes without reserving room.
            const float listWidth = std::max(
                kControlEm * em, 2 * (style.WindowPadding.x + style.FramePadding.x) + widest + 1.5f * em +
                                     ImGui::CalcTextSize("Player 4").x + 0.4f * em);
            // As high as ImGui's own combo list: eight lines.
            const float listHeight =
                8 * (ImGui::GetFontSize() + style.ItemSpacing.y) - style.ItemSpacing.y + 2 * style.WindowPadding.y;
            ImGui::SetNextWindowSizeConstraints(ImVec2(listWidth, 0), ImVec2(FLT_MAX, listHeight));
            if (ImGui::BeginCombo(comboId.c_str(), label.c_str())) {
                if (ImGui::Selectable(j == 0 ? "Keyboard Only" : "Unassigned", nothing) && !nothing) {
                    Zp2Unassign(j);
                    Save();
                }
                // Player 1 has no separate Keyboard entry; "Keyboard Only" above takes its place.
                if (j != 0) {
                    if (ImGui::Selectable("Keyboard", kb == j)) {
                        // -1 stands for the keyboard here; controllers are passed by their id.
                        Zp2ChooseInput(j, -1);
                        Save();
                    }
                    OtherPlayer(kb, j);
                }
                for (const Zp2Pad& pad : pads) {
                    // The id keeps two controllers with the same label apart.
                    ImGui::PushID(pad.id);
                    if (ImGui::Selectable(pad.label.c_str(), pad.player == j)) {
                        Zp2ChooseInput(j, pad.id);
                        Save();
                    }
                    OtherPlayer(pad.player, j);
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            PortUi::Describe(j == 0 ? "Player 1's controller. The keyboard also plays as player 1 unless another "
                                      "player is given it."
                                    : "What this player plays with. Choosing one another player has swaps the two.");
            ImGui::SameLine();
            const std::string assign = "Assign##" + std::to_string(j);
            // Not while Capturing() is true: both would wait for the same press, and both store
            // and clear the navigation flags.
            if (ImGui::Button(assign.c_str(), ImVec2(5 * em, 0)) && !Capturing()) StartDeviceChoice(j);
            PortUi::Describe("Then press any key or button on the keyboard or controller this player will use.");
            ImGui::SameLine();
            const std::string unassign = "Unassign##" + std::to_string(j);
            ImGui::BeginDisabled(nothing);
            if (ImGui::Button(unassign.c_str(), ImVec2(6 * em, 0))) {
                Zp2Unassign(j);
                Save();
            }
            ImGui::EndDisabled();
            PortUi::Describe(j == 0 ? "Player 1 lets go of its controller and plays on the keyboard."
                                    : "This player lets go of what it plays with.");
            ImGui::EndDisabled();
            // Drawn after EndDisabled, so the countdown from 5 isn't greyed with the rest of the
            // row.
            if (mChoiceTarget == j) {
                ImGui::SameLine();
                ImGui::TextColored(ImGui::GetStyleColorVec4(ImGuiCol_CheckMark), "Press any button on preferred input  %d",
                                   Countdown(mChoiceFrom + 5 - now));
            }
            ImGui::PopID();
        }
        PortUi::EndRows();
    }
    if (pads.empty()) PortUi::Hint("No controllers connected.");

    if (PortUi::BeginRows("##keybindshead", 11)) {
        PortUi::Section("Keybinds");
        PortUi::Row("Player", 8);
        if (ImGui::BeginCombo("##bindplayer", kPlayers[std::clamp(mKeybindsPlayer, 0, 3)])) {
            for (int p = 0; p < 4; ++p) {
                if (ImGui::Selectable(kPlayers[p], p == mKeybindsPlayer) && p != mKeybindsPlayer) {
                    // The capture belongs to the player shown until now, so it ends before the
                    // table changes to another player's actions.
                    if (mCapture == 1 || mCapture == 2) StopListening(false);
                    mKeybindsPlayer = p;
                }
                if (p == mKeybindsPlayer) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
        PortUi::Describe("Whose keybinds these are.");
        PortUi::EndRows();
    }
    DrawKeybinds(Zp2PortOfPlayer(mKeybindsPlayer));

    if (PortUi::BeginRows("##controller", 11)) {
        PortUi::Section("Controller");
        PortUi::Row("Rumble Strength", 10);
        // Clamped when read as well as when written, since the stored variable or a typed number
        // can lie outside 0 to 100.
        int rumble = std::clamp(mCvars->GetInteger("gZp2.Rumble", 100), 0, 100);
        if (ImGui::SliderInt("##rumble", &rumble, 0, 100, rumble == 0 ? "Off" : "%d%%")) {
            mCvars->SetInteger("gZp2.Rumble", std::clamp(rumble, 0, 100));
            Save();
        }
        ImGui::SameLine();
        if (ImGui::Button("Test")) Zp2RumbleTest();
        PortUi::Row("Controller Drives This Menu", kControlEm);
        bool nav = mCvars->GetInteger("gControlNav", 1) != 0;
        if (ImGui::Checkbox("##nav", &nav)) {
            mCvars->SetInteger("gControlNav", nav ? 1 : 0);
            Save();
        }
        PortUi::Describe("The View/Back button opens and closes it.");
        PortUi::EndRows();
    }
}
