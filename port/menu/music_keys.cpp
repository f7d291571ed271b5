// The music keys' rows on the Audio page: each action's key and gamepad
// button, chosen through the device choice, kept unique among the three and
// stored as names.
#include "port/input/zp2_input.h"
#include "port/menu/music_key_table.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/controls/control_deck.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/imgui_ex.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// What a key row shows for a key: the character of a punctuation key, else its name.
std::string KeyText(int key) {
    // No key gives an empty text, which lets DrawMusicKey join key and button or fall back to "Not
    // Set".
    switch (key) {
    case 0: return "";
    case ImGuiEx::Key_Apostrophe: return "'";
    case ImGuiEx::Key_Comma: return ",";
    case ImGuiEx::Key_Minus: return "-";
    case ImGuiEx::Key_Period: return ".";
    case ImGuiEx::Key_Slash: return "/";
    case ImGuiEx::Key_Semicolon: return ";";
    case ImGuiEx::Key_Equal: return "=";
    case ImGuiEx::Key_LeftBracket: return "[";
    case ImGuiEx::Key_Backslash: return "\\";
    case ImGuiEx::Key_RightBracket: return "]";
    case ImGuiEx::Key_GraveAccent: return "`";
    default: return ImGuiEx::GetKeyName(key);
    }
}

}  // namespace

// Draws one action's button and handles its press and clear. A press only starts the device
// choice, with 100 + i as its target so that it can't be mistaken for a target of the Controls
// page; the new key or button is not set here.
void Zp2Menu::DrawMusicKey(int i) {
    const MusicKeys::Action& a = MusicKeys::k[i];
    PortUi::Row(a.label, 14);
    // State 3 is a choice that has already ended, so the row shows its normal text again.
    const bool listening = mChoiceTarget == 100 + i && mChoiceState != 3;
    std::string text = KeyText(mMusicKey[i]);
    if (mMusicButton[i] >= 0) {
        if (!text.empty()) text += "   or   ";
        text += Zp2GamepadButtonLabel(mMusicButton[i]);
    }
    if (text.empty()) text = "Not Set";
    if (listening) {
        // Rounded up, so 4.2 seconds left reads as 5, and held at 0 once the five seconds are
        // over.
        const double left = std::max(mChoiceFrom + 5 - ImGui::GetTime(), 0.0);
        text = "Press a key or button...  " + std::to_string(static_cast<int>(std::ceil(left)));
    }
    // ImGui takes the button's identity from "###" onwards. Without it the changing countdown
    // would make a new button each second and lose the focus. PushID keeps the three rows apart.
    text += "###musickey";

    ImGui::PushID(i);
    if (listening) {
        const ImVec4 active = ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive);
        ImGui::PushStyleColor(ImGuiCol_Button, active);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, active);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
    }
    const bool pressed = ImGui::Button(text.c_str(), ImVec2(14 * PortUi::Em(), 0));
    // Tests the same local flag as the three pushes, so they stay balanced even when the press
    // below starts a choice.
    if (listening) ImGui::PopStyleColor(3);
    if (pressed && !Capturing()) StartDeviceChoice(100 + i);
    const bool focused = ImGui::IsItemFocused();
    // Tells DrawElement's footer to show the Change and Clear keys for this frame.
    if (ImGui::IsItemHovered() || (focused && ImGui::GetIO().NavVisible)) mHotCell = true;
    PortUi::Describe(a.description);
    const bool clear = (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ||
                       (focused && (ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadFaceLeft, false) ||
                                    ImGuiEx::IsKeyPressed(ImGuiEx::Key_Delete, false) ||
                                    ImGuiEx::IsKeyPressed(ImGuiEx::Key_Backspace, false)));
    // Ignored while something is being captured, because Delete, Backspace or the gamepad button
    // may be the very input being chosen.
    if (clear && !Capturing()) {
        mMusicKey[i] = 0;
        mMusicButton[i] = -1;
        StoreMusicKeys();
    }
    ImGui::PopID();

    // A button player 1 also races with does both.
    const int button = mMusicButton[i];
    std::shared_ptr<Ship::Controller> controller =
        button >= 0 && mDeck ? mDeck->GetControllerByPort(static_cast<uint8_t>(Zp2PortOfPlayer(0))) : nullptr;
    if (!controller) return;
    // The dash and letters are part of the match, so button 1 ("-SDLB1") is not found in a mapping
    // that ends in "-SDLB10".
    const std::string suffix = "-SDLB" + std::to_string(button);
    const Action* actions = ActionsFor(0);
    std::string names;
    for (int j = 0; j < zp2menu::kActionCount; ++j) {
        const Mappings bound = MappingsOf(*controller, actions[j]);
        // One matching mapping is enough, so an action bound twice to the button is still named
        // once.
        if (std::none_of(bound.begin(), bound.end(), [&](const auto& m) { return m.first.ends_with(suffix); }))
            continue;
        if (!names.empty()) names += ", ";
        names += std::string("\"") + actions[j].name + "\"";
    }
    if (names.empty()) return;
    PortUi::Row("", 14);
    const std::string hint =
        "Player 1's " + names + " is also " + Zp2GamepadButtonLabel(button) + " in a race: pressing it does both.";
    PortUi::Hint(hint.c_str());
}

// Takes the key and button away from the other two actions before storing them, so no two actions
// share one. If Pause is given the key that Next has, Next loses that key but keeps its button.
// Key 0 and button -1 mean none and take nothing away.
void Zp2Menu::SetMusicKey(int i, int key, int button) {
    if (i < 0 || i >= MusicKeys::kCount) return;
    for (int j = 0; j < MusicKeys::kCount; ++j) {
        if (j == i) continue;
        if (key != 0 && mMusicKey[j] == key) mMusicKey[j] = 0;
        if (button >= 0 && mMusicButton[j] == button) mMusicButton[j] = -1;
    }
    mMusicKey[i] = key;
    mMusicButton[i] = button;
    StoreMusicKeys();
}

// Writes all three actions, since SetMusicKey may have changed the others too. Names are stored
// instead of numbers, with "none" for an empty slot; LoadMusicKeys turns them back.
void Zp2Menu::StoreMusicKeys() {
    for (int i = 0; i < MusicKeys::kCount; ++i) {
        const std::string base = MusicKeys::k[i].baseKey;
        mCvars->SetString((base + "Key").c_str(), mMusicKey[i] != 0 ? ImGuiEx::GetKeyName(mMusicKey[i]) : "none");
        mCvars->SetString((base + "Button").c_str(),
                          mMusicButton[i] >= 0 ? Zp2GamepadButtonKey(mMusicButton[i]).c_str() : "none");
    }
    Save();
}
