// The options window on the real window (under Xvfb with Mesa), driven by a
// virtual gamepad: View opens it and blocks the game's input, B closes it.
#include "port/menu/options_window.h"
#include "port/menu/settings_hooks.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/default_mappings.h"
#include "portkit/core/context.h"
#include "portkit/gui/gui.h"
#include "tests/support/real_window.h"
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
#include <functional>
#include <map>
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
    void TearDown() override {
        gShipGuiBeforeNewFrame = nullptr;
        SDL_SetEventFilter(nullptr, nullptr);
    }
};

TEST_F(MenuWindow, ViewOpensBClosesAndTheOpenWindowIsDrawn) {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Open();
    SDL_SetEventFilter(&DropFocusChanges, nullptr);
    auto context = std::make_shared<Ship::Context>("Test", "test");
    context->GetChildren().Add(config);
    auto deck = std::make_shared<Ship::ControlDeck>(std::vector<uint16_t>{},
                                                    std::make_shared<Ship::ControllerDefaultMappings>(),
                                                    std::unordered_map<uint16_t, std::string>{}, window, cvars);
    Zp2InstallMenu(context, cvars, window, deck);
    auto* menu = dynamic_cast<Zp2Menu*>(window->GetGui()->GetGuiWindow(Zp2Menu::kName).get());
    ASSERT_NE(menu, nullptr);

    // A virtual pad in SDL's button order: B is 1, View (Back) 4.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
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
    static const Fast::F3DGfx kEndOnly[] = {{0xDF000000u, 0}};
    for (int frame = 0; frame <= 26 && window->IsRunning(); ++frame) {
        window->HandleEvents();
        window->DrawAndRunGraphicsCommands(kEndOnly, Fast::MtxReplacements{});
        if (auto step = script.find(frame); step != script.end()) step->second();
        timespec pause{0, 10'000'000};  // lets SDL see the pad's change as an event
        nanosleep(&pause, nullptr);
    }
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);

    EXPECT_TRUE(shownAfterView);
    EXPECT_TRUE(blockedWhileShown);
    EXPECT_TRUE(hiddenAfterB);
    EXPECT_FALSE(blockedAfterB);
    // The header's underline and the selected page are in the accent colour.
    EXPECT_GT(accent, 100u);
}

}  // namespace
