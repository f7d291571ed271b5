// The named-key adapter and the newer ImGui calls on the 1.86 library.
#include "portkit/gui/imgui_ex.h"
#include "portkit/gui/sdl_input.h"

#include <imgui_internal.h>

#include "tests/support/screenless_imgui.h"
#include "tests/support/sdl_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace ImGuiEx;
using zp2test::KeyEvent;
using zp2test::PadAxisEvent;
using zp2test::PadButtonEvent;

// An ImGui context with a built font atlas, so frames can run without a renderer.
class ImGuiFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        // Keeps ImGui from reading or writing its imgui.ini in the working folder.
        ImGui::GetIO().IniFilename = nullptr;
        zp2test::SetUpScreenlessImGui(800, 600);
        // Key and gamepad state belongs to the adapter and not to the new ImGui context, so it is
        // cleared by hand before and after each test. Otherwise a key left down by one test would
        // be down in the next.
        ResetInput();
        ResetGamepads();
    }
    void TearDown() override {
        ResetInput();
        ResetGamepads();
        ImGui::DestroyContext();
    }
    // One frame of key input, as the GUI runs it.
    void Frame(float dt = 1.0f / 60.0f) {
        // The report comes first: it turns the state of the pads into queued events, which the
        // next call takes together with the keyboard's. In the other order gamepad input would
        // arrive a frame late. No ImGui::NewFrame is involved, so the key functions are tested on
        // their own.
        QueueGamepadReport();
        ApplyInputEvents(dt);
    }

};

TEST_F(ImGuiFrames, SdlKeysBecomeTheNamedKeys) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        const char* name;
    } cases[] = {
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, "Escape"},
        {SDLK_F1, SDL_SCANCODE_F1, "F1"},
        {SDLK_F11, SDL_SCANCODE_F11, "F11"},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, "LeftBracket"},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, "RightBracket"},
        {SDLK_p, SDL_SCANCODE_P, "P"},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, "Enter"},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, "KeypadEnter"},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, "Space"},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, "Delete"},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, "Backspace"},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, "LeftArrow"},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, "DownArrow"},
        {SDLK_7, SDL_SCANCODE_7, "7"},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, "Keypad0"},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, "LeftCtrl"},
        // A layout whose key there gives another letter: the key by its place.
        {0x0444, SDL_SCANCODE_A, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected key comes from its name in the table, so the mapping from SDL and the name
        // function are checked against each other before the key is used.
        const int key = KeyFromSdl(c.sym, c.scancode);
        EXPECT_STREQ(GetKeyName(key), c.name);
        ASSERT_TRUE(ProcessSdlEvent(KeyEvent(c.sym, true, c.scancode)));
        Frame();
        // The false turns repeat off, so only the frame in which the key goes down counts as a
        // press.
        EXPECT_TRUE(IsKeyPressed(key, false));
        ProcessSdlEvent(KeyEvent(c.sym, false, c.scancode));
        Frame();
        EXPECT_FALSE(IsKeyDown(key));
        // Released is true just for the frame that takes the key-up event, so it is asked right
        // after that frame.
        EXPECT_TRUE(IsKeyReleased(key));
    }
    EXPECT_EQ(KeyFromSdl(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), Key_None);
}

TEST_F(ImGuiFrames, GamepadButtonsAndAxesBecomeGamepadKeys) {
    struct ButtonCase {
        int button;
        const char* name;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_BACK, "GamepadBack"},
        {SDL_CONTROLLER_BUTTON_START, "GamepadStart"},
        {SDL_CONTROLLER_BUTTON_A, "GamepadFaceDown"},
        {SDL_CONTROLLER_BUTTON_B, "GamepadFaceRight"},
        {SDL_CONTROLLER_BUTTON_X, "GamepadFaceLeft"},
        {SDL_CONTROLLER_BUTTON_Y, "GamepadFaceUp"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "GamepadL1"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "GamepadR1"},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, "GamepadL3"},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "GamepadR3"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "GamepadDpadLeft"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "GamepadDpadUp"},
    };
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.name);
        const int key = KeyFromSdlButton(c.button);
        EXPECT_STREQ(GetKeyName(key), c.name);
        EXPECT_TRUE(IsGamepadKey(key));
        ProcessSdlEvent(PadButtonEvent(c.button, true));
        Frame();
        EXPECT_TRUE(IsKeyPressed(key, false));
        // A button has no travel, so its analog value is full while it is held.
        EXPECT_EQ(GetKeyAnalog(key), 1.0f);
        ProcessSdlEvent(PadButtonEvent(c.button, false));
        Frame();
        EXPECT_FALSE(IsKeyDown(key));
    }

    // A stick's analog value is the share of the way from the dead zone, 8000, to the end. 8000 +
    // 12384 gives 12384 / 24768 = 0.5, and 8000 + 1238 gives 1238 / 24768 = 0.05, which is under
    // the 0.1 needed to count as down. One axis feeds two keys, chosen by the sign.
    struct AxisCase {
        int axis;
        int value;
        int key;
        bool down;
        float analog;
    } axes[] = {
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, Key_GamepadL2, true, 1.0f},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, Key_GamepadR2, false, 0.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, Key_GamepadLStickLeft, true, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, Key_GamepadLStickRight, true, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, Key_GamepadLStickUp, true, 1.0f},
        {SDL_CONTROLLER_AXIS_RIGHTY, 32767, Key_GamepadRStickDown, true, 1.0f},
        {SDL_CONTROLLER_AXIS_LEFTX, 4000, Key_GamepadLStickRight, false, 0.0f},          // inside the dead zone
        {SDL_CONTROLLER_AXIS_LEFTX, 8000 + 12384, Key_GamepadLStickRight, true, 0.5f},  // half way past it
        {SDL_CONTROLLER_AXIS_LEFTX, 8000 + 1238, Key_GamepadLStickRight, false, 0.05f},  // held below 10 %: up
    };
    for (const AxisCase& c : axes) {
        SCOPED_TRACE(std::string(GetKeyName(c.key)) + " " + std::to_string(c.value));
        ProcessSdlEvent(PadAxisEvent(c.axis, c.value));
        Frame();
        EXPECT_EQ(IsKeyDown(c.key), c.down);
        // The tolerance covers rounding and the uneven ends of the axis: 32767 and -32768 both
        // count as a full push.
        EXPECT_NEAR(GetKeyAnalog(c.key), c.analog, 0.001f);
        // An axis keeps its last value until another event changes it, so it is centred here;
        // several cases share the left stick's X axis.
        ProcessSdlEvent(PadAxisEvent(c.axis, 0));
        Frame();
    }
}

TEST_F(ImGuiFrames, KeyboardKeysAreTheCodesBelow631AndNamesFindTheirCode) {
    // Settings keep key names; a name is looked up among the keyboard codes.
    auto find = [](const char* name) {
        // The keyboard codes run from 512 to 630. Gamepad keys lie outside that range, so
        // "GamepadStart" is not found, and 0 can mean "not found" because no keyboard code is that
        // low.
        for (int k = 512; k < 631; ++k)
            if (std::strcmp(GetKeyName(k), name) == 0) return k;
        return 0;
    };
    EXPECT_EQ(find("LeftBracket"), Key_LeftBracket);
    EXPECT_EQ(find("RightBracket"), Key_RightBracket);
    EXPECT_EQ(find("P"), Key_P);
    EXPECT_EQ(find("GamepadStart"), 0);
    EXPECT_EQ(find("Nonsense"), 0);
    // The end mark is one past the last keyboard key, 630, in line with the loop's k < 631.
    EXPECT_EQ(Key_Keyboard_END, 631);
    EXPECT_STREQ(GetKeyName(630), "AppForward");
    EXPECT_STREQ(GetKeyName(Key_None), "None");
    // Codes outside the table get a text and not null, so a caller may hand the result straight to
    // strcmp.
    EXPECT_STREQ(GetKeyName(Key_COUNT), "Unknown");
    EXPECT_STREQ(GetKeyName(-5), "Unknown");
}

TEST_F(ImGuiFrames, ATapWithinOneFrameIsSeenOverTwoFrames) {
    // Both events are in the queue before any frame runs. The first frame takes the press and
    // leaves the release for the second, as taking both at once would hide the tap from code that
    // asks once a frame.
    ProcessSdlEvent(KeyEvent(SDLK_ESCAPE, true));
    ProcessSdlEvent(KeyEvent(SDLK_ESCAPE, false));
    Frame();
    EXPECT_TRUE(IsKeyPressed(Key_Escape, false));
    Frame();
    EXPECT_FALSE(IsKeyDown(Key_Escape));
    EXPECT_TRUE(IsKeyReleased(Key_Escape));
    // The third frame shows that the released state lasts one frame only.
    Frame();
    EXPECT_FALSE(IsKeyReleased(Key_Escape));
}

TEST_F(ImGuiFrames, AHeldKeyIsPressedOnceWithoutRepeatAndAgainWithRepeat) {
    ProcessSdlEvent(KeyEvent(SDLK_DOWN, true));
    // This frame uses up the first press, so the loop below counts repeats alone.
    Frame();
    EXPECT_TRUE(IsKeyPressed(Key_DownArrow, false));
    int plain = 0, repeated = 0;
    // Sixty frames of 1/60 s make one second. The held time starts at 0 in the frame of the press
    // above, so it ends near 1.0.
    for (int i = 0; i < 60; ++i) {  // one second held
        Frame();
        plain += IsKeyPressed(Key_DownArrow, false);
        repeated += IsKeyPressed(Key_DownArrow, true);
    }
    EXPECT_EQ(plain, 0);
    // The exact count depends on the repeat delay and rate, so only a lower bound is asked for.
    EXPECT_GT(repeated, 5);
    EXPECT_NEAR(GetKeyDownDuration(Key_DownArrow), 1.0f, 0.02f);
}

TEST_F(ImGuiFrames, AKeyHeldOnTwoGamepadsStaysDownUntilBothLetGo) {
    // The last argument is the pad's id. Each pad's buttons are kept apart and then merged, so the
    // key goes up only when no pad holds it.
    ProcessSdlEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, true, 1));
    ProcessSdlEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, true, 2));
    Frame();
    ProcessSdlEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, false, 1));
    Frame();
    EXPECT_TRUE(IsKeyDown(Key_GamepadFaceDown));
    ProcessSdlEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, false, 2));
    Frame();
    EXPECT_FALSE(IsKeyDown(Key_GamepadFaceDown));

    // A pad unplugged while holding lets go of its keys.
    ProcessSdlEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_B, true, 3));
    Frame();
    SDL_Event removed = zp2test::ZeroEvent(SDL_CONTROLLERDEVICEREMOVED);
    // The id must match the one that pressed B. No button-up event is sent, so the removal alone
    // has to release the key.
    removed.cdevice.which = 3;
    ProcessSdlEvent(removed);
    Frame();
    EXPECT_FALSE(IsKeyDown(Key_GamepadFaceRight));
}

TEST_F(ImGuiFrames, QueuedEventsCanBeRewrittenBeforeTheFrameTakesThem) {
    // As a before-new-frame hook does: the stick's push becomes a D-pad press.
    ProcessSdlEvent(PadAxisEvent(SDL_CONTROLLER_AXIS_LEFTX, -32768));
    // The two halves of Frame are called apart here, because the queue can be changed only after
    // the report has filled it and before the events are applied.
    QueueGamepadReport();
    // The loop takes references, so the change is made in the queue itself.
    for (InputEvent& e : InputQueue())
        if (e.key == Key_GamepadLStickLeft) e.key = Key_GamepadDpadLeft;
    ApplyInputEvents(1.0f / 60.0f);
    EXPECT_TRUE(IsKeyPressed(Key_GamepadDpadLeft, false));
    EXPECT_FALSE(IsKeyDown(Key_GamepadLStickLeft));
    EXPECT_TRUE(InputQueue().empty());
    // The next report has the D-pad up again (the pad's own D-pad is not held).
    Frame();
    EXPECT_FALSE(IsKeyDown(Key_GamepadDpadLeft));
    // Only the queued event was rewritten, not the pad's state. The stick is still pushed, so the
    // next report sends its own key again.
    EXPECT_TRUE(IsKeyDown(Key_GamepadLStickLeft));
}

TEST_F(ImGuiFrames, GamepadKeysDriveTheLibrarysNavigationOnlyWhenAllowed) {
    ProcessSdlEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, true));
    ProcessSdlEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true));
    Frame();
    // Fills the library's navigation inputs from the current key state. No ImGui frame runs in
    // this test, so nothing else clears them between the two calls.
    UpdateNavInputs(true);
    EXPECT_GT(ImGui::GetIO().NavInputs[ImGuiNavInput_Activate], 0.0f);
    EXPECT_GT(ImGui::GetIO().NavInputs[ImGuiNavInput_DpadDown], 0.0f);
    // With navigation off, the values written by the call above must be set back to zero, not just
    // left as they are.
    UpdateNavInputs(false);
    EXPECT_EQ(ImGui::GetIO().NavInputs[ImGuiNavInput_Activate], 0.0f);
    EXPECT_EQ(ImGui::GetIO().NavInputs[ImGuiNavInput_DpadDown], 0.0f);
}

TEST_F(ImGuiFrames, SeparatorTextTakesItsPaddingAndStyleVariablesNest) {
    ImGui::NewFrame();
    ImGui::Begin("w");
    const float before = ImGui::GetCursorPosY();
    // With no item spacing, the cursor moves by the separator's own height alone.
    PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    // This variable belongs to the adapter and is pushed between two of the library's own, so
    // PopStyleVar has to know for each entry which side it came from.
    PushStyleVar(StyleVar_SeparatorTextPadding, ImVec2(0, 10));
    PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 3));
    SeparatorText("Section");
    const float height = ImGui::GetCursorPosY() - before;
    // One line of text plus the padding of 10 above and below, so 20 more than the text.
    EXPECT_NEAR(height, ImGui::GetTextLineHeight() + 20.0f, 0.5f);
    // Takes off the frame padding and the separator padding, the last two pushed. The item spacing
    // pushed first must still be 0.
    PopStyleVar(2);
    EXPECT_EQ(GetSeparatorTextPadding().y, 3.0f);  // back to the default
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 0.0f);
    PopStyleVar(1);
    // A fresh ImGuiStyle holds the library's defaults, so this compares with the value from before
    // the first push.
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, ImGuiStyle().ItemSpacing.y);
    ImGui::End();
    ImGui::Render();
}

TEST_F(ImGuiFrames, FocusItemGivesTheLastItemNavigationFocus) {
    ImGui::NewFrame();
    ImGui::Begin("w");
    ImGui::Button("first");
    ImGui::Button("second");
    // Read straight after the button, as both this call and FocusItem refer to the last item
    // submitted.
    const ImGuiID second = ImGui::GetItemID();
    FocusItem();
    // Read from the library's internal state. The window is checked as well, because an id without
    // its window would not place the focus.
    EXPECT_EQ(GImGui->NavId, second);
    EXPECT_EQ(GImGui->NavWindow, ImGui::GetCurrentWindow());
    ImGui::End();
    ImGui::Render();
}

TEST_F(ImGuiFrames, ChildFlagsBecomeWindowFlags) {
    ImGui::NewFrame();
    ImGui::Begin("w");
    // The library's BeginChild of this version takes window flags only, so the adapter turns the
    // child flags into window flags and adds them to those the caller passes.
    BeginChild("##pages", ImVec2(100, 100), ChildFlags_AlwaysUseWindowPadding | ChildFlags_NavFlattened,
               ImGuiWindowFlags_NoScrollbar);
    // Read before EndChild, while the child is still the current window; after it, the flags would
    // be those of the parent.
    const ImGuiWindowFlags flags = ImGui::GetCurrentWindow()->Flags;
    EXPECT_TRUE(flags & ImGuiWindowFlags_AlwaysUseWindowPadding);
    EXPECT_TRUE(flags & ImGuiWindowFlags_NavFlattened);
    EXPECT_TRUE(flags & ImGuiWindowFlags_NoScrollbar);
    ImGui::EndChild();
    ImGui::End();
    ImGui::Render();
}

}  // namespace
