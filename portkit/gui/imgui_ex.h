// The newer Dear ImGui calls our windows are written against, on the 1.86
// library Debian ships: named keyboard and gamepad keys with analog values and
// a queue of input events that a hook may rewrite before the frame takes it,
// SeparatorText, the child-window flags, the NavCursor colour, FocusItem and
// SetNavWindow. Everything goes through here so that a later library needs
// changes in one file only.
//
// 1.86 already uses the names ImGuiKey_Tab ... ImGuiKey_Z for its 22 legacy
// keys, so the named keys live in this namespace (ImGuiEx::Key_Tab ...), with
// the codes the newer library gives them (keyboard 512..630, gamepad from 631).
#pragma once

#include <imgui.h>

struct ImGuiWindow;

#include <cstddef>
#include <vector>

namespace ImGuiEx {

enum Key : int {
    Key_None = 0,
    Key_Tab = 512,
    Key_LeftArrow, Key_RightArrow, Key_UpArrow, Key_DownArrow,
    Key_PageUp, Key_PageDown, Key_Home, Key_End, Key_Insert, Key_Delete,
    Key_Backspace, Key_Space, Key_Enter, Key_Escape,
    Key_LeftCtrl, Key_LeftShift, Key_LeftAlt, Key_LeftSuper,
    Key_RightCtrl, Key_RightShift, Key_RightAlt, Key_RightSuper,
    Key_Menu,
    Key_0, Key_1, Key_2, Key_3, Key_4, Key_5, Key_6, Key_7, Key_8, Key_9,
    Key_A, Key_B, Key_C, Key_D, Key_E, Key_F, Key_G, Key_H, Key_I, Key_J, Key_K, Key_L, Key_M,
    Key_N, Key_O, Key_P, Key_Q, Key_R, Key_S, Key_T, Key_U, Key_V, Key_W, Key_X, Key_Y, Key_Z,
    Key_F1, Key_F2, Key_F3, Key_F4, Key_F5, Key_F6, Key_F7, Key_F8, Key_F9, Key_F10, Key_F11, Key_F12,
    Key_F13, Key_F14, Key_F15, Key_F16, Key_F17, Key_F18, Key_F19, Key_F20, Key_F21, Key_F22, Key_F23, Key_F24,
    Key_Apostrophe, Key_Comma, Key_Minus, Key_Period, Key_Slash, Key_Semicolon, Key_Equal,
    Key_LeftBracket, Key_Backslash, Key_RightBracket, Key_GraveAccent,
    Key_CapsLock, Key_ScrollLock, Key_NumLock, Key_PrintScreen, Key_Pause,
    Key_Keypad0, Key_Keypad1, Key_Keypad2, Key_Keypad3, Key_Keypad4,
    Key_Keypad5, Key_Keypad6, Key_Keypad7, Key_Keypad8, Key_Keypad9,
    Key_KeypadDecimal, Key_KeypadDivide, Key_KeypadMultiply, Key_KeypadSubtract,
    Key_KeypadAdd, Key_KeypadEnter, Key_KeypadEqual,
    Key_AppBack, Key_AppForward,
    // Gamepad keys: Start is Menu on an Xbox pad, Back is View.
    Key_GamepadStart, Key_GamepadBack,
    Key_GamepadFaceLeft, Key_GamepadFaceRight, Key_GamepadFaceUp, Key_GamepadFaceDown,
    Key_GamepadDpadLeft, Key_GamepadDpadRight, Key_GamepadDpadUp, Key_GamepadDpadDown,
    Key_GamepadL1, Key_GamepadR1, Key_GamepadL2, Key_GamepadR2, Key_GamepadL3, Key_GamepadR3,
    Key_GamepadLStickLeft, Key_GamepadLStickRight, Key_GamepadLStickUp, Key_GamepadLStickDown,
    Key_GamepadRStickLeft, Key_GamepadRStickRight, Key_GamepadRStickUp, Key_GamepadRStickDown,
    Key_MouseLeft, Key_MouseRight, Key_MouseMiddle, Key_MouseX1, Key_MouseX2,
    Key_MouseWheelX, Key_MouseWheelY,
    Key_ModCtrl, Key_ModShift, Key_ModAlt, Key_ModSuper,
    Key_COUNT,

    Key_NamedKey_BEGIN = Key_Tab,
    Key_NamedKey_END = Key_COUNT,
    Key_Keyboard_END = Key_GamepadStart,  // keyboard keys are [Key_Tab, Key_Keyboard_END)
    Key_Gamepad_BEGIN = Key_GamepadStart,
    Key_Gamepad_END = Key_MouseLeft,
};

inline bool IsNamedKey(int key) { return key >= Key_NamedKey_BEGIN && key < Key_NamedKey_END; }
inline bool IsGamepadKey(int key) { return key >= Key_Gamepad_BEGIN && key < Key_Gamepad_END; }

// The newer library's key names ("LeftBracket", "GamepadBack", ...); "None" for 0
// and "Unknown" for anything that is not a key.
const char* GetKeyName(int key);

// Key state as of the current frame (after ApplyInputEvents).
bool IsKeyDown(int key);
bool IsKeyPressed(int key, bool repeat = true);
bool IsKeyReleased(int key);
float GetKeyAnalog(int key);  // 0..1; buttons give 0 or 1
float GetKeyDownDuration(int key);  // seconds held, -1 when up

// Input events waiting for the next frame. A before-new-frame hook may edit,
// add or remove entries (turn the left stick into D-pad presses, say).
struct InputEvent {
    int key = Key_None;
    bool down = false;
    float analog = 0;  // 0..1
};
void AddKeyEvent(int key, bool down);
void AddKeyAnalogEvent(int key, bool down, float analog);
std::vector<InputEvent>& InputQueue();

// Takes the queued events into the key state; called once per frame right
// before ImGui::NewFrame. A key changes at most once per frame: a press and
// release that arrive together are seen on two frames, so a quick tap is
// never lost. deltaTime is the frame's length in seconds.
void ApplyInputEvents(float deltaTime);

// Drops every key state and queued event (a context was made anew).
void ResetInput();

// Feeds the 1.86 library's gamepad navigation from the gamepad keys (the
// library reads io.NavInputs, not keys). Zeroes them when gamepad navigation
// is off or blocked.
void UpdateNavInputs(bool gamepadNavigation);

// ---- widgets and flags of the newer library ----

// A horizontal rule with a label at its left; the padding above and below
// the label comes from the SeparatorTextPadding style variable.
void SeparatorText(const char* label);

// Style variables the library lacks, pushed and popped through these so
// they nest with the library's own.
enum StyleVar : int {
    StyleVar_SeparatorTextPadding = 1000,
};
void PushStyleVar(int var, const ImVec2& value);
void PushStyleVar(int var, float value);
void PopStyleVar(int count = 1);
ImVec2 GetSeparatorTextPadding();

// BeginChild with the newer child flags, turned into 1.86 window flags.
enum ChildFlags : int {
    ChildFlags_None = 0,
    ChildFlags_Border = 1 << 0,
    ChildFlags_AlwaysUseWindowPadding = 1 << 1,
    ChildFlags_NavFlattened = 1 << 8,
};
bool BeginChild(const char* id, const ImVec2& size, int childFlags, ImGuiWindowFlags windowFlags);

// The navigation cursor colour (NavHighlight in 1.86).
inline constexpr ImGuiCol Col_NavCursor = ImGuiCol_NavHighlight;

// Gives keyboard and gamepad focus to the last item submitted.
void FocusItem();
// Makes a window the navigation window without raising or focusing it.
void SetNavWindow(ImGuiWindow* window);

}  // namespace ImGuiEx
