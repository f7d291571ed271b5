// The options window on the real window (under Xvfb with Mesa), driven by a
// virtual gamepad: View opens it and blocks the game's input, B closes it;
// the Graphics page at two window sizes, its window mode reaching the window.
#include "port/menu/options_window.h"
#include "port/input/zp2_input.h"
#include "port/input/input.h"
#include "port/input/pad_db.h"
#include "port/menu/settings_hooks.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/default_mappings.h"
#include "portkit/core/config.h"
#include "portkit/core/context.h"
#include "portkit/core/globals.h"
#include "portkit/gui/gui.h"
#include "tests/support/pak_image_shape.h"
#include "tests/support/real_window.h"
#include "tests/support/sdl_events.h"
#include "tests/support/virtual_pad.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool HaveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

// Other tests' windows on the shared display take the focus at any time; a
// lost focus would make the GUI drop the buttons it holds.
int DropFocusChanges(void*, SDL_Event* e) {
    if (e->type != SDL_WINDOWEVENT) return 1;
    const Uint8 ev = e->window.event;
    return ev != SDL_WINDOWEVENT_FOCUS_LOST && ev != SDL_WINDOWEVENT_FOCUS_GAINED && ev != SDL_WINDOWEVENT_TAKE_FOCUS;
}

// The last presented frame (Mesa keeps it in the back buffer after the swap)
// as a PNG; answers how many of its pixels are in the theme's accent colour.
size_t SaveScreenshot(const std::string& path) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &width, &height);
    if (width <= 0 || height <= 0) return 0;
    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    fs::create_directories(fs::path(path).parent_path());
    stbi_flip_vertically_on_write(1);  // OpenGL's rows run bottom-up
    stbi_write_png(path.c_str(), width, height, 3, px.data(), width * 3);
    size_t accent = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3)
        if (px[i] > 240 && std::abs(px[i + 1] - 133) < 12 && std::abs(px[i + 2] - 31) < 12) ++accent;
    return accent;
}

class MenuWindow : public zp2test::RealWindowTest {
protected:
    // Frames 0..last of an empty display list, each followed by its step of the script.
    Zp2Menu* menu = nullptr;
    SDL_Joystick* pad = nullptr;
    int padIndex = -1;

    void RunFrames(const std::map<int, std::function<void()>>& script, int last) {
        static const Fast::F3DGfx kEndOnly[] = {{0xDF000000u, 0}};
        for (int frame = 0; frame <= last && window->IsRunning(); ++frame) {
            window->HandleEvents();
            window->DrawAndRunGraphicsCommands(kEndOnly, Fast::MtxReplacements{});
            if (auto step = script.find(frame); step != script.end()) step->second();
            timespec pause{0, 10'000'000};  // lets SDL see the pad's change as an event
            nanosleep(&pause, nullptr);
        }
    }

    void InstallMenu(const std::shared_ptr<Ship::ControlDeck>& deck) {
        auto context = std::make_shared<Ship::Context>("Test", "test");
        context->GetChildren().Add(config);
        Zp2InstallMenu(context, cvars, window, deck);
        menu = dynamic_cast<Zp2Menu*>(window->GetGui()->GetGuiWindow(Zp2Menu::kName).get());
    }
    // The menu over a control deck of the window with the default mappings.
    std::shared_ptr<Ship::ControlDeck> InstallMenuWithDeck() {
        auto deck = std::make_shared<Ship::ControlDeck>(std::vector<uint16_t>{},
                                                        std::make_shared<Ship::ControllerDefaultMappings>(),
                                                        std::unordered_map<uint16_t, std::string>{}, window, cvars);
        InstallMenu(deck);
        return deck;
    }
    void AttachPad() {
        padIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        if (padIndex >= 0) pad = SDL_JoystickOpen(padIndex);
    }
    void TearDown() override {
        if (pad) SDL_JoystickClose(pad);
        if (padIndex >= 0) SDL_JoystickDetachVirtual(padIndex);
        gShipGuiBeforeNewFrame = nullptr;
        SDL_SetEventFilter(nullptr, nullptr);
        Zp2InputUse(nullptr, nullptr);
    }
};

TEST_F(MenuWindow, ViewOpensBClosesAndTheOpenWindowIsDrawn) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Open();
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    auto deck = InstallMenuWithDeck();
    ASSERT_NE(menu, nullptr);
    // A virtual pad in SDL's button order: B is 1, View (Back) 4.
    AttachPad();
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    bool shownAfterView = false, blockedWhileShown = false, hiddenAfterB = false, blockedAfterB = true;
    size_t accent = 0;
    std::map<int, std::function<void()>> script = {
        {5, [&] { SDL_JoystickSetVirtualButton(pad, 4, 1); }},
        {8, [&] { SDL_JoystickSetVirtualButton(pad, 4, 0); }},
        {14, [&] {
             shownAfterView = menu->IsVisible();
             blockedWhileShown = deck->IsBlockingGameInput();
             accent = SaveScreenshot(ZP2_ARTEFACT_DIR "/options_window.png");
         }},
        {16, [&] { SDL_JoystickSetVirtualButton(pad, 1, 1); }},
        {19, [&] { SDL_JoystickSetVirtualButton(pad, 1, 0); }},
        {26, [&] {
             hiddenAfterB = !menu->IsVisible();
             blockedAfterB = deck->IsBlockingGameInput();
         }},
    };
    RunFrames(script, 26);

    EXPECT_TRUE(shownAfterView);
    EXPECT_TRUE(blockedWhileShown);
    EXPECT_TRUE(hiddenAfterB);
    EXPECT_FALSE(blockedAfterB);
    // The header's underline and the selected page are in the accent colour.
    EXPECT_GT(accent, 100u);
}

// Keyboard taps whose press and release reach the window between the same
// two frames, as on a machine too busy to draw every few milliseconds: each
// moves the focus down the list of pages once, none is lost.
TEST_F(MenuWindow, TapsWithinOneFrameEachMoveTheFocusOnce) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    Open();
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    auto deck = InstallMenuWithDeck();
    ASSERT_NE(menu, nullptr);
    Ship::Gui& gui = *window->GetGui();
    auto tap = [&gui](SDL_Keycode sym, SDL_Scancode sc) {
        gui.HandleWindowEvent(zp2test::KeyEvent(sym, true, sc));
        gui.HandleWindowEvent(zp2test::KeyEvent(sym, false, sc));
    };
    struct Case {
        int downs, ups;  // taps of Down, then of Up, all before one frame
        int page;
    } cases[] = {{1, 0, 1}, {2, 0, 3}, {0, 2, 1}, {1, 1, 1}, {3, 0, 4}};
    // Opened with Graphics chosen; the cases run on one after another.
    std::map<int, std::function<void()>> script = {{3, [&] { tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }}};
    std::vector<int> pages;
    int at = 10;
    for (const Case& c : cases) {
        script[at] = [&, c] {
            for (int i = 0; i < c.downs; ++i) tap(SDLK_DOWN, SDL_SCANCODE_DOWN);
            for (int i = 0; i < c.ups; ++i) tap(SDLK_UP, SDL_SCANCODE_UP);
        };
        at += 4 * (c.downs + c.ups) + 6;
        script[at - 1] = [&] { pages.push_back(menu->Page()); };
    }
    RunFrames(script, at);
    ASSERT_EQ(pages.size(), std::size(cases));
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], cases[i].page) << "case " << i;
}

// The key that opens the window, held down for a few frames as a player
// holds it, is not also taken by the open window (where Esc steps back and
// would cost the first arrow its move): the first Down goes one page down.
TEST_F(MenuWindow, TheKeyThatOpensTheWindowIsNotTakenByIt) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    Open();
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    auto deck = InstallMenuWithDeck();
    ASSERT_NE(menu, nullptr);
    Ship::Gui& gui = *window->GetGui();
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
    } cases[] = {{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}, {SDLK_F1, SDL_SCANCODE_F1}};
    for (const Case& c : cases) {
        // The window keeps its page when it closes: each case starts where the last one left.
        const int before = menu->Page();
        int page = -1;
        bool shown = false, hidden = false;
        std::map<int, std::function<void()>> script = {
            {3, [&] { gui.HandleWindowEvent(zp2test::KeyEvent(c.sym, true, c.sc)); }},
            {8, [&] { gui.HandleWindowEvent(zp2test::KeyEvent(c.sym, false, c.sc)); }},
            {12, [&] {
                 gui.HandleWindowEvent(zp2test::KeyEvent(SDLK_DOWN, true, SDL_SCANCODE_DOWN));
                 gui.HandleWindowEvent(zp2test::KeyEvent(SDLK_DOWN, false, SDL_SCANCODE_DOWN));
             }},
            {18, [&] {
                 page = menu->Page();
                 shown = menu->IsVisible();
                 gui.HandleWindowEvent(zp2test::KeyEvent(c.sym, true, c.sc));
                 gui.HandleWindowEvent(zp2test::KeyEvent(c.sym, false, c.sc));
             }},
            {22, [&] { hidden = !menu->IsVisible(); }},
        };
        RunFrames(script, 22);
        EXPECT_TRUE(shown) << c.sym;
        EXPECT_EQ(page, before + 1) << c.sym;
        EXPECT_TRUE(hidden) << c.sym;
    }
}

// Mouse events, unlike the keys, reach the library at once: a click pressed
// and released between two frames counts as a click in the next one.
TEST_F(MenuWindow, AClickBetweenFramesReachesTheGui) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    Open();
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    auto deck = InstallMenuWithDeck();
    Ship::Gui& gui = *window->GetGui();
    SDL_Event down{}, up{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    bool clicked = false, clickedBefore = true;
    std::map<int, std::function<void()>> script = {
        {3, [&] {
             clickedBefore = ImGui::GetIO().MouseClicked[0];
             gui.HandleWindowEvent(down);
             gui.HandleWindowEvent(up);
         }},
        {4, [&] { clicked = ImGui::GetIO().MouseClicked[0]; }},
    };
    RunFrames(script, 4);
    EXPECT_FALSE(clickedBefore);
    EXPECT_TRUE(clicked);
}

// The Controls page with two pads plugged in, one of them N64-style: the
// keybinds table of player 1 with both columns filled.
TEST_F(MenuWindow, ControlsPageWithTwoPads) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    {
        Ship::Config size(dir.File("zp2.cfg.json"));
        size.SetInt("Window.Width", 1280);
        size.SetInt("Window.Height", 720);
        size.Save();
    }
    Open();
    Zp2InputUse(window, cvars);
    SDL_Event none{};
    none.type = SDL_USEREVENT;
    window->GetGui()->HandleWindowEvent(none);
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    auto deck = std::make_shared<Ship::ControlDeck>(std::vector<uint16_t>{},
                                                    std::make_shared<Ship::ControllerDefaultMappings>(),
                                                    std::unordered_map<uint16_t, std::string>{}, window, cvars);
    window->SetEventTap([deck](const SDL_Event& e) { deck->HandleSdlEvent(e); });
    CVarSetConsoleVariable(cvars);
    ControllerSetControlDeck(deck);
    zp2_input_init();
    InstallMenu(deck);
    ASSERT_NE(menu, nullptr);
    const auto n64 = zp2input::N64PadIds();
    ASSERT_FALSE(n64.empty());
    SDL_VirtualJoystickDesc first = zp2test::VirtualPadDesc("N64 Test Pad", n64[0].first, n64[0].second);
    SDL_VirtualJoystickDesc second = zp2test::VirtualPadDesc("Second Test Pad", 0x1209, 0x0002);
    const int firstIndex = SDL_JoystickAttachVirtualEx(&first);
    const int secondIndex = SDL_JoystickAttachVirtualEx(&second);
    SDL_Joystick* a = SDL_JoystickOpen(firstIndex);
    SDL_Joystick* b = SDL_JoystickOpen(secondIndex);
    ASSERT_TRUE(a && b) << SDL_GetError();
    deck->GetConnectedPhysicalDeviceManager()->RefreshConnectedSDLGamepads();

    size_t accent = 0;
    int page = -1;
    size_t pads = 0;
    std::map<int, std::function<void()>> script;
    int at = 5;
    auto press = [&](int button) {
        script[at] = [&, button] { SDL_JoystickSetVirtualButton(b, button, 1); };
        script[at + 3] = [&, button] { SDL_JoystickSetVirtualButton(b, button, 0); };
        at += 8;
    };
    press(4);   // View opens
    press(10);  // RB: Audio
    press(10);  // RB: Controls
    script[at + 4] = [&] {
        page = menu->Page();
        pads = Zp2Pads().size();
        accent = SaveScreenshot(ZP2_ARTEFACT_DIR "/controls_page.png");
    };
    RunFrames(script, at + 5);
    SDL_JoystickClose(a);
    SDL_JoystickClose(b);
    SDL_JoystickDetachVirtual(secondIndex);
    SDL_JoystickDetachVirtual(firstIndex);

    EXPECT_EQ(page, 2);
    EXPECT_EQ(pads, 2u);
    EXPECT_GT(accent, 100u);
}

// The Audio page, and the Saves page over a pak with three notes.
TEST_F(MenuWindow, AudioAndSavesPages) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    {
        Ship::Config size(dir.File("zp2.cfg.json"));
        size.SetInt("Window.Width", 1280);
        size.SetInt("Window.Height", 720);
        size.Save();
    }
    // The pak file lies in the working folder.
    const fs::path before = fs::current_path();
    fs::create_directories(dir.File("saves"));
    {
        const std::array<uint8_t, 16> a = {26, 27, 28}, b = {44, 26, 47, 30}, c = {29, 30, 31, 32, 33};
        const auto bytes =
            zp2test::PakImageShape().Note(0, 1, 1, {5}, a).Note(1, 2, 2, {6, 7}, b).Note(4, 3, 3, {8, 9, 10}, c).Bytes();
        std::ofstream(dir.File("saves/zp2.mpk"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::current_path(dir.path());
    Open();
    Zp2InputUse(window, cvars);
    SDL_Event none{};
    none.type = SDL_USEREVENT;
    window->GetGui()->HandleWindowEvent(none);
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    InstallMenu(nullptr);
    ASSERT_NE(menu, nullptr);
    AttachPad();
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    size_t audioAccent = 0, savesAccent = 0;
    int audioPage = -1, savesPage = -1;
    std::map<int, std::function<void()>> script;
    int at = 5;
    auto press = [&](int button) {
        script[at] = [&, button] { SDL_JoystickSetVirtualButton(pad, button, 1); };
        script[at + 3] = [&, button] { SDL_JoystickSetVirtualButton(pad, button, 0); };
        at += 8;
    };
    press(4);   // View opens
    press(10);  // RB: Audio
    script[at + 2] = [&] {
        audioPage = menu->Page();
        audioAccent = SaveScreenshot(ZP2_ARTEFACT_DIR "/audio_page.png");
    };
    at += 4;
    press(10);
    press(10);  // Saves
    script[at + 2] = [&] {
        savesPage = menu->Page();
        savesAccent = SaveScreenshot(ZP2_ARTEFACT_DIR "/saves_page.png");
    };
    RunFrames(script, at + 3);
    fs::current_path(before);

    EXPECT_EQ(audioPage, 1);
    EXPECT_EQ(savesPage, 3);
    EXPECT_GT(audioAccent, 100u);
    EXPECT_GT(savesAccent, 100u);
}

// The Graphics and Advanced pages drawn at the window's size; the gamepad
// walks into the Graphics page and picks Fullscreen as its window mode.
class GraphicsOnWindow : public MenuWindow, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(GraphicsOnWindow, DrawsBothPagesAndWindowModeReachesTheWindow) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    const auto [width, height] = GetParam();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    {
        Ship::Config size(dir.File("zp2.cfg.json"));
        size.SetInt("Window.Width", width);
        size.SetInt("Window.Height", height);
        size.Save();
    }
    Open();
    ASSERT_EQ(window->GetWidth(), static_cast<uint32_t>(width));
    // The window of an earlier test goes now, and its GUI's context with it:
    // the toolkit then sets up in this window's context.
    Zp2InputUse(window, cvars);
    SDL_Event none{};
    none.type = SDL_USEREVENT;
    window->GetGui()->HandleWindowEvent(none);
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    InstallMenu(nullptr);
    ASSERT_NE(menu, nullptr);
    AttachPad();
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    // SDL's button order for a virtual pad: A 0, View 4, LB 9, RB 10, D-pad down 12.
    const std::string sizeName = std::to_string(width) + "x" + std::to_string(height);
    size_t graphicsAccent = 0, advancedAccent = 0;
    int pageAfterLb = -1, pageAfterRb = -1;
    bool fullscreenBefore = true;
    std::map<int, std::function<void()>> script;
    int at = 5;
    auto press = [&](int button) {
        script[at] = [&, button] { SDL_JoystickSetVirtualButton(pad, button, 1); };
        script[at + 3] = [&, button] { SDL_JoystickSetVirtualButton(pad, button, 0); };
        at += 8;
    };
    press(4);
    script[at++] = [&] {
        graphicsAccent = SaveScreenshot(ZP2_ARTEFACT_DIR "/graphics_page_" + sizeName + ".png");
        fullscreenBefore = window->IsFullscreen();
    };
    press(9);
    script[at++] = [&] {
        pageAfterLb = menu->Page();
        advancedAccent = SaveScreenshot(ZP2_ARTEFACT_DIR "/advanced_page_" + sizeName + ".png");
    };
    press(10);
    script[at++] = [&] { pageAfterRb = menu->Page(); };
    press(12);  // the first move puts the navigation on the sidebar
    press(11);  // back up to Graphics
    press(14);  // into the page, on its first row
    press(0);   // opens the window modes
    press(12);  // down to Fullscreen
    press(0);   // picks it
    RunFrames(script, at + 6);

    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(pageAfterLb, 5);
    EXPECT_EQ(pageAfterRb, 0);
    EXPECT_GT(graphicsAccent, 100u);
    EXPECT_GT(advancedAccent, 100u);
    EXPECT_FALSE(fullscreenBefore);
    EXPECT_TRUE(window->IsFullscreen());
    window->SetFullscreen(false);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GraphicsOnWindow,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
