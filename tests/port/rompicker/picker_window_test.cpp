// The chooser on the real window (run under Xvfb with Mesa), driven by
// synthetic SDL events that a before-new-frame hook sends frame by frame.
// PATH holds no desktop chooser, so Browse opens the in-window browser and
// nothing waits for a person.
#include "port/portui/portui.h"
#include "port/rompicker/rom_picker_window.h"
#include "port/rompicker/rompicker.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/fast/fast3d_window.h"
#include "portkit/gui/gui.h"
#include "tests/support/child_process.h"
#include "tests/support/real_window.h"
#include "tests/support/sdl_events.h"
#include "tests/support/synthetic_rom.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <stb/stb_image_write.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool HaveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

#define NEED_DISPLAY() \
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)"

// Steps run from the hook, keyed by how many hook calls came before.
using Step = std::function<void()>;
std::map<int, Step> sScript;
int sHookCalls = 0;
std::shared_ptr<Ship::Window> sWindow;

void Hook() {
    PortUi::BeforeNewFrame();
    auto it = sScript.find(sHookCalls++);
    if (it != sScript.end()) it->second();
}

void Key(SDL_Keycode sym, SDL_Scancode code, bool down) {
    SDL_Event e = zp2test::KeyEvent(sym, down, code);
    SDL_PushEvent(&e);
}

// Typed text, in pieces as small as SDL's text events hold.
void Text(const std::string& text) {
    constexpr size_t kPiece = sizeof(SDL_TextInputEvent::text) - 1;
    for (size_t at = 0; at < text.size(); at += kPiece) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof(e.text.text), "%s", text.substr(at, kPiece).c_str());
        SDL_PushEvent(&e);
    }
}

void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Other tests' windows on the shared display take the focus at any time, and
// a lost focus makes the GUI drop the keys it holds: a scripted press would
// vanish. The chooser's own behaviour on focus changes is not under test here.
int DropFocusChanges(void*, SDL_Event* e) {
    if (e->type != SDL_WINDOWEVENT) return 1;
    const Uint8 ev = e->window.event;
    return ev != SDL_WINDOWEVENT_FOCUS_LOST && ev != SDL_WINDOWEVENT_FOCUS_GAINED && ev != SDL_WINDOWEVENT_TAKE_FOCUS;
}

RomPicker* Picker() {
    if (!sWindow || !sWindow->GetGui()) return nullptr;
    return dynamic_cast<RomPicker*>(sWindow->GetGui()->GetGuiWindow(kRomPickerName).get());
}

class PickerWindow : public zp2test::RealWindowTest {
protected:
    std::string root;
    std::string oldPath, oldHome, oldWork;
    int step = 0;

    void SetUp() override {
        root = fs::canonical(dir.path()).string();
        fs::create_directories(root + "/game");
        fs::create_directories(root + "/home");
        fs::create_directories(root + "/nobin");
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        oldWork = fs::current_path().string();
        setenv("PATH", (root + "/nobin").c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
        ASSERT_EQ(chdir((root + "/game").c_str()), 0);
        sScript.clear();
        sHookCalls = 0;
    }
    void TearDown() override {
        gShipGuiBeforeNewFrame = nullptr;
        SDL_SetEventFilter(nullptr, nullptr);
        sScript.clear();
        sWindow.reset();
        window.reset();
        setenv("PATH", oldPath.c_str(), 1);
        setenv("HOME", oldHome.c_str(), 1);
        (void)chdir(oldWork.c_str());
    }
    void Open() {
        RealWindowTest::Open();
        SDL_SetEventFilter(&DropFocusChanges, nullptr);  // also drops what is queued
        sWindow = window;
        gShipGuiBeforeNewFrame = &Hook;
    }
    // Adds a step a few frames after the last, so each input lands on a frame of its own.
    void Then(Step s, int gap = 3) {
        step += gap;
        sScript[step] = std::move(s);
    }
    void Press(SDL_Keycode sym, SDL_Scancode code) {
        Then([=] { Key(sym, code, true); });
        Then([=] { Key(sym, code, false); }, 2);
    }
    // Ends the run by closing the window if the script ever gets this far.
    void Bail() {
        Then(PushQuit, 60);
    }
};

TEST(PickerIdle, WaitsForTheNextEventOnlyOnceNothingCanChangeByItself) {
    struct Case {
        const char* name;
        PickerActivity activity;
        bool waits;
    };
    const Case cases[] = {
        {"frames right after an event", {3, false, false, false}, false},
        {"settled", {4, false, false, false}, true},
        {"input the GUI has yet to take", {40, true, false, false}, false},
        {"a key or stick held (repeats)", {40, false, true, false}, false},
        {"a text field in use", {40, false, false, true}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PickerWaitMs(c.activity) > 0, c.waits) << c.name;
    // A blinking text cursor is woken for sooner than a screen with nothing moving.
    EXPECT_LT(PickerWaitMs({40, false, false, true}), PickerWaitMs({40, false, false, false}));
    EXPECT_LE(PickerWaitMs({40, false, false, true}), 400);
}

TEST_F(PickerWindow, ABadFileShowsWhyAndQuitReturnsNothing) {
    NEED_DISPLAY();
    dir.Write("game/bad.z64", std::string(4096, 'x'));
    Open();
    ImGui::GetIO().ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    std::string message, reason;
    std::vector<std::string> candidates;
    bool navOn = false;
    Then([&] {
        ASSERT_NE(Picker(), nullptr);
        candidates = Picker()->Candidates();
        reason = Picker()->Reason();
        navOn = (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) != 0;
    });
    // The window opens with the first file focused.
    Press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Then([&] { message = Picker()->Message(); });
    // Down to Browse, then right past Look Again to Quit.
    Press(SDLK_DOWN, SDL_SCANCODE_DOWN);
    Press(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    Press(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    Press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Bail();
    const std::string got = Zp2PickRom(cvars, window, "no ROM in the known places");
    EXPECT_EQ(got, "");
    EXPECT_EQ(reason, "no ROM in the known places");
    EXPECT_EQ(candidates, std::vector<std::string>{root + "/game/bad.z64"});
    EXPECT_TRUE(navOn);
    EXPECT_EQ(message, "bad.z64: That is not an N64 ROM.");
    EXPECT_LT(sHookCalls, step + 30) << "Quit did not end the chooser";
    // The picker stays registered, hidden, and the options' navigation flags are back.
    ASSERT_NE(Picker(), nullptr);
    EXPECT_FALSE(Picker()->IsVisible());
    EXPECT_EQ(cvars->GetInteger("gZp2.RomPickerOpen", -1), 0);
    EXPECT_EQ(ImGui::GetIO().ConfigFlags & (ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad), 0);
}

TEST_F(PickerWindow, BrowseTypedPathAcceptsAGoodRom) {
    NEED_DISPLAY();
    fs::create_directories(root + "/elsewhere");
    const std::string good = root + "/elsewhere/mine.z64";
    zp2test::WriteSupportedRom(good);
    Open();
    bool browsing = false;
    // No files found: Browse is the first item.
    Then([&] { ASSERT_TRUE(Picker()->Candidates().empty()); });
    Press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Then([&] { browsing = Picker()->Browsing(); });
    Then([&] { Text(good); });
    Press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Bail();
    EXPECT_EQ(Zp2PickRom(cvars, window, "none"), good);
    EXPECT_TRUE(browsing);
    EXPECT_EQ(Picker()->Message(), "");
}

TEST_F(PickerWindow, BrowseRefusalKeepsTheList) {
    NEED_DISPLAY();
    dir.Write("game/first.n64", "tiny");
    dir.Write("home/other.txt", "not a rom");
    Open();
    std::string afterRefusal;
    bool browsing = true;
    std::vector<std::string> listAfter;
    Press(SDLK_DOWN, SDL_SCANCODE_DOWN);  // from the file to Browse
    Press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Then([&] { Text(root + "/home/other.txt"); });
    Press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Then([&] {
        afterRefusal = Picker()->Message();
        browsing = Picker()->Browsing();
        listAfter = Picker()->Candidates();
    });
    Then(PushQuit);
    Bail();
    EXPECT_EQ(Zp2PickRom(cvars, window, "none"), "");
    EXPECT_EQ(afterRefusal, "other.txt: That is not an N64 ROM.");
    EXPECT_FALSE(browsing);
    EXPECT_EQ(listAfter, std::vector<std::string>{root + "/game/first.n64"});
}

TEST_F(PickerWindow, DialogAnswersAreTriedOnTheNextFrameAndCancelChangesNothing) {
    NEED_DISPLAY();
    dir.Write("home/bad.z64", "tiny");
    const std::string good = root + "/home/good.z64";
    zp2test::WriteSupportedRom(good);
    Open();
    const std::string bad = root + "/home/bad.z64";
    const char* const cancelled[] = {nullptr};
    const char* const badList[] = {bad.c_str(), nullptr};
    const char* const goodList[] = {good.c_str(), nullptr};
    std::string afterCancel = "unset", afterBad;
    Then([&] {
        RomPicker::OnBrowse(Picker(), nullptr, -1);  // an error
        RomPicker::OnBrowse(Picker(), cancelled, -1);
    });
    Then([&] {
        afterCancel = Picker()->Message() + Picker()->Accepted();
        RomPicker::OnBrowse(Picker(), badList, -1);
    });
    Then([&] {
        afterBad = Picker()->Message();
        RomPicker::OnBrowse(Picker(), goodList, -1);
    });
    Bail();
    EXPECT_EQ(Zp2PickRom(cvars, window, "none"), good);
    EXPECT_EQ(afterCancel, "");
    EXPECT_EQ(afterBad, "bad.z64: That is not an N64 ROM.");
    EXPECT_EQ(Picker()->Message(), "");
}

TEST_F(PickerWindow, ClosingTheWindowReturnsNothing) {
    NEED_DISPLAY();
    zp2test::WriteSupportedRom(root + "/game/zp2.z64");
    Open();
    Then([&] {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        SDL_PushEvent(&e);
    });
    Bail();
    EXPECT_EQ(Zp2PickRom(cvars, window, "none"), "");
    EXPECT_FALSE(window->IsRunning());
}

struct Shot {
    size_t colours = 0;
    size_t accent = 0;  // pixels in the theme's accent colour (header underline, focus)
};

// Saves the last presented frame as a PNG (Mesa keeps it in the back buffer
// after the swap) and counts its colours.
Shot SaveScreenshot(const std::string& path) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w, &width, &height);
    if (width <= 0 || height <= 0) return {};
    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    fs::create_directories(fs::path(path).parent_path());
    // OpenGL's rows run bottom-up; the file's run top-down.
    stbi_flip_vertically_on_write(1);
    stbi_write_png(path.c_str(), width, height, 3, px.data(), width * 3);
    std::set<unsigned> colours;
    Shot shot;
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        if (px[i] > 240 && std::abs(px[i + 1] - 133) < 12 && std::abs(px[i + 2] - 31) < 12) ++shot.accent;
    }
    shot.colours = colours.size();
    return shot;
}

TEST_F(PickerWindow, GamepadChoosesAndTheScreenIsDrawn) {
    NEED_DISPLAY();
    dir.Write("game/wrong.v64", std::string(128, 'w'));
    dir.Write("game/other.z64", "tiny");
    // Other tests' windows on the same display may hold the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Open();
    // A virtual pad in the standard button order: A is button 0, D-pad down 12.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    auto button = [pad](int b, bool down) {
        SDL_JoystickSetVirtualButton(pad, b, down ? 1 : 0);
    };
    std::vector<std::string> candidates;
    std::string message;
    Shot shot;
    Then([&] { candidates = Picker()->Candidates(); }, 5);
    // The first file is focused; D-pad down and up comes back to it.
    Then([&] { button(12, true); });
    Then([&] { button(12, false); });
    Then([&] { button(11, true); });
    Then([&] { button(11, false); });
    Then([&] { shot = SaveScreenshot(ZP2_ARTEFACT_DIR "/rom_picker.png"); });
    Then([&] { button(0, true); });
    Then([&] { button(0, false); });
    Then([&] { message = Picker()->Message(); });
    Then(PushQuit);
    Bail();
    EXPECT_EQ(Zp2PickRom(cvars, window, "none"), "");
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(message, fs::path(candidates[0]).filename().string() + ": That is not an N64 ROM.");
    // The chooser's panel, text and accent: far more than a cleared frame's one colour.
    EXPECT_GT(shot.colours, 20u);
    EXPECT_GT(shot.accent, 100u);
}

// The chooser window stays registered with the GUI, which the window owns:
// the window must still go when its last owner lets it go.
TEST_F(PickerWindow, TheWindowGoesWithItsLastOwner) {
    NEED_DISPLAY();
    Open();
    Then(PushQuit);
    Bail();
    EXPECT_EQ(Zp2PickRom(cvars, window, "none"), "");
    ASSERT_NE(Picker(), nullptr);
    std::weak_ptr<Ship::Window> left = window;
    sWindow.reset();
    window.reset();
    EXPECT_TRUE(left.expired());
}

}  // namespace
