/*
 * Keeps a table of named keys beside ImGui's own input, and adds style, layout and focus helpers
 * on top of the library. Key changes wait in a queue and reach the table in ApplyInputEvents,
 * which has to run once per frame before that frame's key queries. UpdateNavInputs then turns the
 * gamepad keys into the library's navigation inputs, so it comes after. The table, queue, style
 * stack and separator padding are shared by the whole program, not held per ImGui context, and
 * have no locking.
 */
#include "portkit/gui/imgui_ex.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ImGuiEx {
namespace {

constexpr int kCount = Key_COUNT - Key_NamedKey_BEGIN;

// Indexed by key minus Key_NamedKey_BEGIN, so the order must follow the key enumeration. A name
// left out shifts those after it and leaves a null at the end, which still compiles.
const char* const kNames[kCount] = {
    "Tab", "LeftArrow", "RightArrow", "UpArrow", "DownArrow",
    "PageUp", "PageDown", "Home", "End", "Insert", "Delete",
    "Backspace", "Space", "Enter", "Escape",
    "LeftCtrl", "LeftShift", "LeftAlt", "LeftSuper",
    "RightCtrl", "RightShift", "RightAlt", "RightSuper",
    "Menu",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "Apostrophe", "Comma", "Minus", "Period", "Slash", "Semicolon", "Equal",
    "LeftBracket", "Backslash", "RightBracket", "GraveAccent",
    "CapsLock", "ScrollLock", "NumLock", "PrintScreen", "Pause",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4",
    "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "KeypadDecimal", "KeypadDivide", "KeypadMultiply", "KeypadSubtract",
    "KeypadAdd", "KeypadEnter", "KeypadEqual",
    "AppBack", "AppForward",
    "GamepadStart", "GamepadBack",
    "GamepadFaceLeft", "GamepadFaceRight", "GamepadFaceUp", "GamepadFaceDown",
    "GamepadDpadLeft", "GamepadDpadRight", "GamepadDpadUp", "GamepadDpadDown",
    "GamepadL1", "GamepadR1", "GamepadL2", "GamepadR2", "GamepadL3", "GamepadR3",
    "GamepadLStickLeft", "GamepadLStickRight", "GamepadLStickUp", "GamepadLStickDown",
    "GamepadRStickLeft", "GamepadRStickRight", "GamepadRStickUp", "GamepadRStickDown",
    "MouseLeft", "MouseRight", "MouseMiddle", "MouseX1", "MouseX2",
    "MouseWheelX", "MouseWheelY",
    "ModCtrl", "ModShift", "ModAlt", "ModSuper",
};

// A press held for three frames of 0.016 s gives durations 0, 0.016 and 0.032. The frame of the
// release then has duration -1 and prevDuration 0.032, which is how a release is told from a key
// that was already up.
struct KeyState {
    bool down = false;
    float analog = 0;
    float duration = -1;      // seconds held this frame, -1 when up
    float prevDuration = -1;  // the same, last frame
};

std::array<KeyState, kCount> sKeys;
std::vector<InputEvent> sQueue;

// Null for a key outside the named range; the queries then answer as for a key that is up.
KeyState* State(int key) { return IsNamedKey(key) ? &sKeys[key - Key_NamedKey_BEGIN] : nullptr; }

// Repeat timing as ImGui's own keys have it.
float RepeatDelay() { return ImGui::GetCurrentContext() ? ImGui::GetIO().KeyRepeatDelay : 0.275f; }
float RepeatRate() { return ImGui::GetCurrentContext() ? ImGui::GetIO().KeyRepeatRate : 0.05f; }

// One entry per push, in order, whether the value lives here or in ImGui. The old value matters
// only for ours, since ImGui keeps its own.
struct StyleEntry {
    bool ours;
    int var;
    ImVec2 old;
};
std::vector<StyleEntry> sStyleStack;
ImVec2 sSeparatorTextPadding(20.0f, 3.0f);

}  // namespace

const char* GetKeyName(int key) {
    if (key == Key_None) return "None";
    if (!IsNamedKey(key)) return "Unknown";
    return kNames[key - Key_NamedKey_BEGIN];
}

bool IsKeyDown(int key) {
    const KeyState* s = State(key);
    return s && s->down;
}

bool IsKeyPressed(int key, bool repeat) {
    const KeyState* s = State(key);
    if (!s || !s->down) return false;
    if (s->duration == 0.0f) return true;
    if (!repeat) return false;
    // Counts the repeats that fall between last frame's held time and this one's. With a delay of
    // 0.275 and a rate of 0.05, going from 0.27 to 0.28 s gives one, and so does going from 0.32
    // to 0.33 s.
    return ImGui::CalcTypematicRepeatAmount(s->prevDuration, s->duration, RepeatDelay(), RepeatRate()) > 0;
}

bool IsKeyReleased(int key) {
    const KeyState* s = State(key);
    // True for a single frame, because the next ApplyInputEvents copies -1 into prevDuration.
    return s && !s->down && s->prevDuration >= 0.0f;
}

float GetKeyAnalog(int key) {
    const KeyState* s = State(key);
    return s ? s->analog : 0.0f;
}

float GetKeyDownDuration(int key) {
    const KeyState* s = State(key);
    return s ? s->duration : -1.0f;
}

void AddKeyEvent(int key, bool down) { AddKeyAnalogEvent(key, down, down ? 1.0f : 0.0f); }

void AddKeyAnalogEvent(int key, bool down, float analog) {
    if (!IsNamedKey(key)) return;
    sQueue.push_back({key, down, std::clamp(analog, 0.0f, 1.0f)});
}

// The live queue, not a copy. Events put in directly miss the name check and the clamp of
// AddKeyAnalogEvent.
std::vector<InputEvent>& InputQueue() { return sQueue; }

// Takes events in order until a key would change twice. A press, release and press of one key
// queued together therefore spread over three frames, and events of other keys behind the deferred
// one wait with it.
void ApplyInputEvents(float deltaTime) {
    std::array<bool, kCount> changed{};
    // Must come before the events are applied, as the repeat and release tests compare the two
    // durations.
    for (KeyState& s : sKeys) s.prevDuration = s.duration;

    size_t taken = 0;
    for (; taken < sQueue.size(); ++taken) {
        const InputEvent& e = sQueue[taken];
        KeyState* s = State(e.key);
        if (!s) continue;
        const int i = e.key - Key_NamedKey_BEGIN;
        // An event that repeats the current state is no change, so many analog updates of a held
        // stick can pass in one frame, the last one winning.
        if (e.down != s->down) {
            // A second change of the same key waits for the next frame.
            if (changed[i]) break;
            changed[i] = true;
            s->down = e.down;
        }
        s->analog = e.analog;
    }
    sQueue.erase(sQueue.begin(), sQueue.begin() + static_cast<std::ptrdiff_t>(taken));

    for (int i = 0; i < kCount; ++i) {
        KeyState& s = sKeys[i];
        if (!s.down) s.duration = -1.0f;
        else if (changed[i] || s.duration < 0.0f) s.duration = 0.0f;
        else s.duration += deltaTime;
    }
}

// Held keys go up without counting as released, since prevDuration is cleared too.
void ResetInput() {
    sKeys.fill(KeyState{});
    sQueue.clear();
}

void UpdateNavInputs(bool gamepadNavigation) {
    ImGuiIO& io = ImGui::GetIO();
    // Cleared even when navigation is off, so no old input lingers, and because the helper below
    // keeps the larger value.
    std::memset(io.NavInputs, 0, sizeof(io.NavInputs));
    if (!gamepadNavigation) return;
    auto set = [&](ImGuiNavInput nav, int key) {
        // ImGui takes an input above zero as held, so a key that is down with an analog value of 0
        // still counts.
        const float v = IsKeyDown(key) ? std::max(GetKeyAnalog(key), 1e-3f) : 0.0f;
        io.NavInputs[nav] = std::max(io.NavInputs[nav], v);
    };
    set(ImGuiNavInput_Activate, Key_GamepadFaceDown);
    set(ImGuiNavInput_Cancel, Key_GamepadFaceRight);
    set(ImGuiNavInput_Menu, Key_GamepadFaceLeft);
    set(ImGuiNavInput_Input, Key_GamepadFaceUp);
    set(ImGuiNavInput_DpadLeft, Key_GamepadDpadLeft);
    set(ImGuiNavInput_DpadRight, Key_GamepadDpadRight);
    set(ImGuiNavInput_DpadUp, Key_GamepadDpadUp);
    set(ImGuiNavInput_DpadDown, Key_GamepadDpadDown);
    set(ImGuiNavInput_FocusPrev, Key_GamepadL1);
    set(ImGuiNavInput_FocusNext, Key_GamepadR1);
    set(ImGuiNavInput_TweakSlow, Key_GamepadL1);
    set(ImGuiNavInput_TweakFast, Key_GamepadR1);
    // Analog navigation (scrolling, moving windows) takes the stick's value as is.
    io.NavInputs[ImGuiNavInput_LStickLeft] = GetKeyAnalog(Key_GamepadLStickLeft);
    io.NavInputs[ImGuiNavInput_LStickRight] = GetKeyAnalog(Key_GamepadLStickRight);
    io.NavInputs[ImGuiNavInput_LStickUp] = GetKeyAnalog(Key_GamepadLStickUp);
    io.NavInputs[ImGuiNavInput_LStickDown] = GetKeyAnalog(Key_GamepadLStickDown);
    // ImGui treats gamepad navigation as active only with this flag and NavEnableGamepad both set.
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
}

void PushStyleVar(int var, const ImVec2& value) {
    if (var == StyleVar_SeparatorTextPadding) {
        sStyleStack.push_back({true, var, sSeparatorTextPadding});
        sSeparatorTextPadding = value;
        return;
    }
    ImGui::PushStyleVar(var, value);
    sStyleStack.push_back({false, var, {}});
}

// The ignored case adds no entry, so it takes no matching pop.
void PushStyleVar(int var, float value) {
    if (var == StyleVar_SeparatorTextPadding) return;  // a two-value variable
    ImGui::PushStyleVar(var, value);
    sStyleStack.push_back({false, var, {}});
}

// Undoes pushes of both kinds, newest first, and stops when the stack is empty. Values pushed
// directly through ImGui are not on this stack and need ImGui's own pop.
void PopStyleVar(int count) {
    for (; count > 0 && !sStyleStack.empty(); --count) {
        const StyleEntry e = sStyleStack.back();
        sStyleStack.pop_back();
        if (e.ours) sSeparatorTextPadding = e.old;
        else ImGui::PopStyleVar(1);
    }
}

ImVec2 GetSeparatorTextPadding() { return sSeparatorTextPadding; }

void SeparatorText(const char* label) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImVec2 pad = sSeparatorTextPadding;
    const char* end = ImGui::FindRenderedTextEnd(label);
    const ImVec2 textSize = ImGui::CalcTextSize(label, end, false);
    const ImVec2 pos = window->DC.CursorPos;
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = std::max(textSize.y + pad.y * 2.0f, 1.0f);
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + height));
    // Reserves no width, so the full-width line does not widen the window's content. It precedes
    // the clipping test because a clipped separator must still take up its height.
    ImGui::ItemSize(ImVec2(0.0f, height), 0.0f);
    if (!ImGui::ItemAdd(bb, 0)) return;

    const float textX = pos.x;
    const float textY = pos.y + pad.y;
    const float lineY = pos.y + height * 0.5f;
    const ImU32 lineCol = ImGui::GetColorU32(ImGuiCol_Separator);
    // An empty label adds no gap, so the line starts at the left edge.
    const float afterText = textX + textSize.x + (textSize.x > 0 ? style.ItemSpacing.x : 0.0f);
    if (afterText < bb.Max.x)
        window->DrawList->AddLine(ImVec2(afterText, lineY), ImVec2(bb.Max.x, lineY), lineCol, 1.0f);
    if (textSize.x > 0) ImGui::RenderText(ImVec2(textX, textY), label, end, false);
}

// Translates three child flags to their 1.86 form; other bits have no effect. EndChild must follow
// whatever this returns.
bool BeginChild(const char* id, const ImVec2& size, int childFlags, ImGuiWindowFlags windowFlags) {
    if (childFlags & ChildFlags_AlwaysUseWindowPadding) windowFlags |= ImGuiWindowFlags_AlwaysUseWindowPadding;
    if (childFlags & ChildFlags_NavFlattened) windowFlags |= ImGuiWindowFlags_NavFlattened;
    return ImGui::BeginChild(id, size, (childFlags & ChildFlags_Border) != 0, windowFlags);
}

// Acts on the item submitted last, so it must be called straight after that item. Items without an
// ID, such as plain text, are left alone.
void FocusItem() {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    const ImGuiID id = g.LastItemData.ID;
    if (!window || id == 0 || g.DragDropActive || g.MovingWindow) return;
    SetNavWindow(window);
    ImGui::SetFocusID(id, window);
    ImGui::ScrollToItem();
}

void SetNavWindow(ImGuiWindow* window) {
    ImGuiContext& g = *GImGui;
    // A pending request to pick a first item was meant for the earlier window, so it is dropped
    // when the window changes.
    if (g.NavWindow != window) g.NavInitRequest = false;
    g.NavWindow = window;
}

}  // namespace ImGuiEx
