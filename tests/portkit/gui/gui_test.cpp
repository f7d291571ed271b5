// The GUI layer without a screen: windows, the menu keys, the before-new-frame
// hook, saving on the next frame and the gamepad block.
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/support/child_process.h"
#include "tests/support/screenless_imgui.h"
#include "tests/support/sdl_events.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using zp2test::KeyEvent;
using zp2test::PadButtonEvent;

std::vector<std::string> sLog;

// Counts the three calls apart: the GUI calls Draw, and the base class's Draw calls UpdateElement
// each time but DrawElement only while the window is shown.
class NotingWindow : public Ship::GuiWindow {
public:
    NotingWindow(std::shared_ptr<Ship::ConsoleVariable> cvars, const std::string& key, const std::string& name)
        : GuiWindow(std::move(cvars), nullptr, key, false, name) {}
    int draws = 0, elements = 0, updates = 0;
    void Draw() override {
        ++draws;
        // The base call does the real work; without it neither the elements nor the updates would
        // be counted.
        GuiWindow::Draw();
    }

protected:
    void DrawElement() override {
        ++elements;
        ImGui::TextUnformatted("hello");
    }
    void UpdateElement() override { ++updates; }
};

// Members are built in this order and destroyed in reverse: the folder gives the configuration its
// path, and the configuration backs the console variables. The folder therefore outlives its
// users.
class GuiTest : public ::testing::Test {
protected:
    zp2test::TempDir dir;
    std::shared_ptr<Ship::Config> config = std::make_shared<Ship::Config>(dir.File("zp2.cfg.json"));
    std::shared_ptr<Ship::ConsoleVariable> cvars = std::make_shared<Ship::ConsoleVariable>(config);
    std::unique_ptr<Ship::Gui> gui;
    std::shared_ptr<NotingWindow> menu;

    void SetUp() override {
        gui = std::make_unique<Ship::Gui>(cvars);
        // The Gui has to exist by now: the fixture creates no ImGui context itself, and this call
        // works on the current one.
        zp2test::SetUpScreenlessImGui(1280, 720);
        menu = std::make_shared<NotingWindow>(cvars, "gZp2.MenuOpen", "Brackenmoor Options");
        gui->SetMenu(menu);
        sLog.clear();
    }
    // The hook is a global, so one left set would also run in the frames of later tests.
    void TearDown() override { gShipGuiBeforeNewFrame = nullptr; }

    // A whole GUI pass. Tests that look at the state between the two halves call StartDraw and
    // EndDraw themselves.
    void Frame() {
        gui->StartDraw();
        gui->EndDraw();
    }
};

TEST_F(GuiTest, EscF1AndViewToggleTheMenu) {
    struct Case {
        const char* what;
        SDL_Event event;
        int controlNav;
        bool toggles;
    } cases[] = {
        {"Esc", KeyEvent(SDLK_ESCAPE, true), 1, true},
        {"F1", KeyEvent(SDLK_F1, true), 1, true},
        {"Esc held (repeat)", KeyEvent(SDLK_ESCAPE, true, SDL_SCANCODE_UNKNOWN, true), 1, false},
        {"View", PadButtonEvent(SDL_CONTROLLER_BUTTON_BACK, true), 1, true},
        {"View without controller navigation", PadButtonEvent(SDL_CONTROLLER_BUTTON_BACK, true), 0, false},
        {"View let go", PadButtonEvent(SDL_CONTROLLER_BUTTON_BACK, false), 1, false},
        {"Start", PadButtonEvent(SDL_CONTROLLER_BUTTON_START, true), 1, false},
        {"F2", KeyEvent(SDLK_F2, true), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the event is handled, because the View button toggles the menu only while
        // this is 1.
        cvars->SetInteger("gControlNav", c.controlNav);
        const bool before = menu->IsVisible();
        gui->HandleWindowEvent(c.event);
        EXPECT_EQ(menu->IsVisible() != before, c.toggles);
        // Each case relies on the clean-up at the end of the loop and must start with the menu
        // hidden.
        EXPECT_FALSE(before);
        // The -1 is the fallback given to GetInteger, so it stands for a key with no value: an
        // event that does not toggle the menu must not write the setting either.
        EXPECT_EQ(cvars->GetInteger("gZp2.MenuOpen", -1), c.toggles ? 1 : -1);  // kept in its setting
        // Hide comes before ClearVariable, so that nothing Hide may write to the setting is left
        // for the next case, which expects no value.
        if (menu->IsVisible()) menu->Hide();
        cvars->ClearVariable("gZp2.MenuOpen");
    }
    EXPECT_FALSE(gui->GetMenuOrMenubarVisible());
    gui->HandleWindowEvent(KeyEvent(SDLK_ESCAPE, true));
    EXPECT_TRUE(gui->GetMenuOrMenubarVisible());
}

TEST_F(GuiTest, WindowsAreFoundByNameAndDrawnEveryFrameShownOrNot) {
    auto stats = std::make_shared<NotingWindow>(cvars, "gZp2.ShowStats", "Speed check");
    gui->AddGuiWindow(stats);
    gui->AddGuiWindow(std::make_shared<NotingWindow>(cvars, "", "Speed check"));  // same name: ignored
    EXPECT_EQ(gui->GetGuiWindow("Speed check"), stats);
    // The menu was given to SetMenu and not to AddGuiWindow, yet it is found by name too.
    EXPECT_EQ(gui->GetGuiWindow("Brackenmoor Options"), menu);
    EXPECT_EQ(gui->GetGuiWindow("nothing"), nullptr);

    Frame();
    EXPECT_EQ(stats->draws, 1);
    EXPECT_EQ(stats->updates, 1);
    EXPECT_EQ(stats->elements, 0);  // hidden: no contents
    stats->Show();
    // Show writes the setting at once, without waiting for a frame.
    EXPECT_EQ(cvars->GetInteger("gZp2.ShowStats", 0), 1);
    Frame();
    EXPECT_EQ(stats->elements, 1);
    // The menu stayed hidden throughout and was still drawn in both frames.
    EXPECT_EQ(menu->draws, 2);
}

TEST_F(GuiTest, AVisibilityKeyWithAValueDecidesTheStart) {
    // Written before the window is built, because the constructor reads it. With no value under
    // its key such a window starts hidden, as the tests above rely on.
    cvars->SetInteger("gZp2.ShowStats", 1);
    NotingWindow stats(cvars, "gZp2.ShowStats", "Speed check");
    EXPECT_TRUE(stats.IsVisible());
    cvars->SetInteger("gZp2.ShowStats", 0);
    NotingWindow hidden(cvars, "gZp2.ShowStats", "Speed check");
    EXPECT_FALSE(hidden.IsVisible());
}

TEST_F(GuiTest, TheHookRunsRightBeforeTheNewFrameAndCanRewriteTheInput) {
    // Static variables need no capture, so the lambda can still convert to a plain function
    // pointer.
    static int frameAtHook;
    static bool sawPQueued;
    gShipGuiBeforeNewFrame = [] {
        // ImGui raises its frame count in NewFrame, so the number read here tells on which side of
        // that call the hook ran.
        frameAtHook = ImGui::GetFrameCount();
        sawPQueued = false;
        for (ImGuiEx::InputEvent& e : ImGuiEx::InputQueue())
            if (e.key == ImGuiEx::Key_P) {
                sawPQueued = true;
                e.key = ImGuiEx::Key_Q;  // the hook's change is what the frame sees
            }
    };
    SDL_Event p = KeyEvent(SDLK_p, true);
    // The event only joins the queue here. StartDraw runs the hook, which turns P into Q, and then
    // takes the queue, so P never goes down.
    gui->HandleWindowEvent(p);
    const int before = ImGui::GetFrameCount();
    gui->StartDraw();
    EXPECT_EQ(frameAtHook, before);  // the library's new frame had not begun
    EXPECT_EQ(ImGui::GetFrameCount(), before + 1);
    EXPECT_TRUE(sawPQueued);
    EXPECT_TRUE(ImGuiEx::IsKeyPressed(ImGuiEx::Key_Q, false));
    EXPECT_FALSE(ImGuiEx::IsKeyDown(ImGuiEx::Key_P));
    gui->EndDraw();
}

TEST_F(GuiTest, SaveNextFrameWritesTheConfigurationOnceAfterTheGuiPass) {
    const std::string file = dir.File("zp2.cfg.json");
    cvars->SetInteger("gVsyncEnabled", 0);
    gui->SaveConsoleVariablesNextFrame();
    gui->StartDraw();
    // Looking between the two halves shows that the save waits for EndDraw, although it was asked
    // for before StartDraw.
    EXPECT_FALSE(std::filesystem::exists(file));
    gui->EndDraw();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(dir.Read("zp2.cfg.json").find("gVsyncEnabled"), std::string::npos) << dir.Read("zp2.cfg.json");
    // With the file gone, a second save would bring it back; the next frame shows that one request
    // gives one save.
    std::filesystem::remove(file);
    Frame();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(GuiTest, GamepadNavigationFollowsTheSettingWhileTheMenuIsUpAndABlockLastsUntilRelease) {
    ImGuiIO& io = ImGui::GetIO();
    cvars->SetInteger("gControlNav", 1);
    gui->HandleWindowEvent(KeyEvent(SDLK_ESCAPE, true));  // menu up
    Frame();
    EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);

    // B held while the menu closes: its press must not act on what is under it.
    // (The library reads the navigation inputs during the frame and clears them at its end.)
    gui->HandleWindowEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_B, true));
    gui->StartDraw();
    EXPECT_GT(io.NavInputs[ImGuiNavInput_Cancel], 0.0f);
    gui->EndDraw();
    gui->BlockGamepadNavigation();
    gui->StartDraw();
    // No release has been sent, so B is still held and it is the block that makes this input read
    // zero.
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Cancel], 0.0f);
    gui->EndDraw();
    EXPECT_TRUE(gui->IsGamepadNavigationBlocked());
    // The release has to pass through a frame before the block ends, hence the Frame before the
    // check.
    gui->HandleWindowEvent(PadButtonEvent(SDL_CONTROLLER_BUTTON_B, false));
    Frame();
    EXPECT_FALSE(gui->IsGamepadNavigationBlocked());

    // The menu is still up, so the setting decides again and 0 takes the flag away.
    cvars->SetInteger("gControlNav", 0);
    Frame();
    EXPECT_FALSE(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);

    // Closed menu: the flag is left to the windows on screen (the ROM chooser sets it).
    cvars->SetInteger("gControlNav", 1);
    // The second Esc press closes the menu. No release is needed between the two, as each key-down
    // that is not a repeat toggles it.
    gui->HandleWindowEvent(KeyEvent(SDLK_ESCAPE, true));
    Frame();
    // Set by hand after a frame with the menu closed; the next frame must leave it alone.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    Frame();
    EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);
}

TEST_F(GuiTest, FontsComeFromMemoryUntilTheAtlasIsBuilt) {
    // The atlas of this fixture is already built.
    static const unsigned char kNotAFont[16] = {};
    // The refusal does not depend on these bytes: the font test below gets the same null with a
    // real font once its atlas is built.
    EXPECT_EQ(gui->AddFontFromMemory(kNotAFont, sizeof kNotAFont, 20.0f), nullptr);
}

}  // namespace

namespace {

TEST(GuiFonts, AFontFromMemoryJoinsTheAtlasAndItsBytesStayTheCallers) {
    // The string frees these bytes at the end of the test, so a Gui that took ownership of them
    // would free them a second time. Being declared before the Gui, the string also outlives it.
    std::string bytes;
    {
        FILE* f = std::fopen("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf", "rb");
        ASSERT_NE(f, nullptr) << "fonts-roboto-unhinted is one of the set-up packages";
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    // Built without the fixture, whose set-up already builds the atlas and so leaves no room for a
    // new font. Adding fonts needs no console variables, hence the null.
    Ship::Gui gui(nullptr);
    ImFont* font = gui.AddFontFromMemory(bytes.data(), static_cast<int>(bytes.size()), 26.0f);
    ASSERT_NE(font, nullptr);
    zp2test::BuildFontAtlas();
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->FontSize, 26.0f);
    // FindGlyphNoFallback gives null for a missing glyph instead of the replacement character, so
    // this proves that the atlas holds letters beyond ASCII.
    EXPECT_NE(font->FindGlyphNoFallback(L'é'), nullptr);
    // The same bytes were accepted before the atlas was built, so the null comes from the timing,
    // not from the font.
    EXPECT_EQ(gui.AddFontFromMemory(bytes.data(), static_cast<int>(bytes.size()), 30.0f), nullptr);
}

}  // namespace
