/*
 * Runs the options menu frame by frame with no screen and answers the calls it makes into the
 * runtime. A MenuRig resets the shared state, builds the configuration, console variables and fake
 * window, and after Install each FrameAt sets the time and draws one GUI frame. The functions at
 * the end are linked in place of the real ones: they return what the test put in gWorld or record
 * the call there, and some then pass it on. Because gWorld, the clock and the GUI hook are global,
 * one rig at a time can be in use.
 */
#include "tests/port/menu/menu_rig.h"

#include "port/menu/menu_shared.h"
#include "port/menu/settings_hooks.h"
#include "port/portui/portui.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/default_mappings.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/context.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/support/screenless_imgui.h"
#include "tests/support/sdl_events.h"
#include "zp2_data.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace zp2test {

MenuWorld gWorld;

// Set by the constructor so that the restart wrap, which has no rig at hand, can read the current
// rig's file.
std::string sConfigPath;

namespace {

double sRigNow = 0;

double RigClock() { return sRigNow; }

// The GUI builds the atlas only on a real window: here it is built whenever
// the toolkit has just added a size.
void RigBeforeNewFrame() {
    // The toolkit goes first so that a size it adds is seen by the check below; ImGui's NewFrame
    // asserts that the atlas is built.
    PortUi::BeforeNewFrame();
    if (!ImGui::GetIO().Fonts->IsBuilt()) BuildFontAtlas();
}

}  // namespace

// Globals outlive a rig, so each is put back here, or one test's answers and records would leak
// into the next.
MenuRig::MenuRig(const std::string& configText) {
    gWorld = MenuWorld{};
    std::memset(&D_80182EA8, 0, sizeof D_80182EA8);
    std::memset(D_800E4448, 0, sizeof D_800E4448);
    D_80092B80 = 0;
    D_80092B8C = 0;
    zp2menu::sRefillMode = zp2menu::sRefillItem = zp2menu::sPickupMix = zp2menu::sPickupMixLoaded = 0;
    zp2menu::sHintFrom = -1.0;
    sRigNow = mNow;
    zp2menu::SetSteadyClock(&RigClock);
    // Written before the Config is made on the same path, so that it finds the text there.
    if (!configText.empty()) dir.Write("zp2.cfg.json", configText);
    sConfigPath = dir.File("zp2.cfg.json");
    config = std::make_shared<Ship::Config>(sConfigPath);
    cvars = std::make_shared<Ship::ConsoleVariable>(config);
    context = std::make_shared<Ship::Context>("Rig", "rig");
    context->GetChildren().Add(config);
    window = std::make_shared<FakeWindow>(config, cvars);
}

MenuRig::~MenuRig() {
    // The hook, clock and sCvars are global; clearing them keeps this rig's set-up from reaching a
    // later test.
    gShipGuiBeforeNewFrame = nullptr;
    zp2menu::SetSteadyClock(nullptr);
    zp2menu::sCvars.reset();
}

void MenuRig::Install(bool withDeck) {
    if (withDeck)
        deck = std::make_shared<Ship::ControlDeck>(std::vector<uint16_t>{},
                                                   std::make_shared<Ship::ControllerDefaultMappings>(),
                                                   std::unordered_map<uint16_t, std::string>{}, window, cvars);
    Zp2InstallMenu(context, cvars, window, deck);
    // Compared before the rig puts its own hook in. If the menu did not install the toolkit's
    // hook, the flag stays false and the pointer is left alone.
    toolkitHookInstalled = gShipGuiBeforeNewFrame == &PortUi::BeforeNewFrame;
    if (toolkitHookInstalled) gShipGuiBeforeNewFrame = &RigBeforeNewFrame;
    SetUpScreenlessImGui(static_cast<float>(window->width), static_cast<float>(window->height));
    // Keyboard navigation needs the legacy key map a platform back end would fill.
    for (int k = 0; k < ImGuiKey_COUNT; ++k) ImGui::GetIO().KeyMap[k] = k;
    ImGui::GetIO().DeltaTime = static_cast<float>(kFrame);
}

void MenuRig::FrameAt(double t) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    g.IO.DeltaTime = static_cast<float>(kFrame);
    // From mNow = 1.0, Frame asks for t = 1.015625: the time is set back to 1.0 and the new frame
    // adds 1/64, landing exactly on t.
    g.Time = t - kFrame;  // the frame adds its DeltaTime
    sRigNow = t;
    mNow = t;
    // Only these two lists are per frame; music calls, blocks and saves pile up until the next rig
    // is made.
    gWorld.toasts.clear();
    gWorld.texts.clear();
    const std::shared_ptr<Ship::Gui> gui = window->GetGui();
    gui->StartDraw();
    gui->EndDraw();
}

void MenuRig::Frame() { FrameAt(mNow + kFrame); }

void MenuRig::Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

void MenuRig::Event(const SDL_Event& e) { window->GetGui()->HandleWindowEvent(e); }

// The key is released only after a frame has seen it down, so a tap moves time on by two frames.
void MenuRig::Tap(SDL_Keycode key) {
    Event(KeyEvent(key, true));
    Frame();
    Event(KeyEvent(key, false));
    Frame();
}

// Feeds ImGuiEx directly, so the key does not pass through the GUI's SDL event handling as Tap's
// does.
void MenuRig::Press(int imguiKey) {
    ImGuiEx::AddKeyEvent(imguiKey, true);
    Frame();
    ImGuiEx::AddKeyEvent(imguiKey, false);
    Frame();
}

void MenuRig::PadButton(int button, bool down) { Event(PadButtonEvent(button, down)); }

void MenuRig::MouseAt(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }

void MenuRig::ClickSidebarBottom(int fromBottom) {
    ImGuiWindow* pages = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::strstr(w->Name, "/##pages_")) pages = w;
    // Leaves only this function when it fails; the calling test runs on.
    ASSERT_NE(pages, nullptr) << "no sidebar drawn";
    const float em = PortUi::Em();
    const float itemH = 1.9f * em, spacing = 0.2f * em;
    // Counts up from the inner bottom edge and must match the sidebar's layout. With an em of 20,
    // entries are 38 high and 4 apart: the last starts 38 above that edge, the second last 80.
    const float top = pages->Pos.y + pages->Size.y - pages->WindowPadding.y - itemH - (fromBottom - 1) * (itemH + spacing);
    MouseAt(pages->Pos.x + pages->Size.x / 2, top + itemH / 2);
    // One frame with the pointer over the entry and the button still up, so it is hovered before
    // the press.
    Frame();
    ImGui::GetIO().MouseDown[0] = true;
    Frame();
    ImGui::GetIO().MouseDown[0] = false;
    Frame();
}

// Null when no window has that name or it is of another type.
Zp2Menu* MenuRig::Menu() const {
    return dynamic_cast<Zp2Menu*>(window->GetGui()->GetGuiWindow(Zp2Menu::kName).get());
}

bool MenuRig::Shown() const { return Menu() && Menu()->IsVisible(); }

float MenuRig::Toast(const std::string& id) const {
    // The first match wins; a toast drawn at alpha 0 still differs from none.
    for (const ToastCall& t : gWorld.toasts)
        if (t.id == id) return t.alpha;
    return -1;
}

}  // namespace zp2test

namespace {

std::string ConfigFileText() {
    std::ifstream in(zp2test::sConfigPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

using zp2test::gWorld;

// The calls the window makes into the runtime and the kit, answered or
// watched by the test; C++ functions by their mangled names.
extern "C" {

uint32_t __wrap_zp2_race_starts(int* mode) {
    if (mode) *mode = gWorld.raceMode;
    return gWorld.raceStarts;
}
uint32_t __wrap_zp2_race_ends() { return gWorld.raceEnds; }
int __wrap_zp2_test_mode() { return gWorld.testMode; }

bool __wrap_zp2_start_new_instance() {
    ++gWorld.restarts;
    // Reads the file on disk at the moment of the restart, so settings still only in memory do not
    // count.
    gWorld.configSavedBeforeRestart = ConfigFileText().find("\"Window\"") != std::string::npos;
    return gWorld.restartWorks;
}

// Points into gWorld itself, so later changes to the figures show through a pointer already held.
const float* __wrap_zp2_stats() { return gWorld.stats; }

int __wrap__Z18Zp2PcMusicPreviousv() {
    gWorld.musicCalls.push_back("previous");
    return gWorld.musicPrevious;
}
int __wrap__Z14Zp2PcMusicNextv() {
    gWorld.musicCalls.push_back("next");
    return gWorld.musicNext;
}
int __wrap__Z15Zp2PcMusicPausev() {
    gWorld.musicCalls.push_back("pause");
    return gWorld.musicPause;
}
int __wrap__Z16Zp2PcMusicStartsv() { return gWorld.musicStarts; }
// The B5cxx11 tag belongs to libstdc++'s newer string ABI; the name must match the mangled one
// exactly or the call is not caught.
std::string __wrap__Z13Zp2PcMusicNowB5cxx11v() { return gWorld.musicNow; }

bool __wrap__Z20Zp2GamepadButtonHeldi(int button) { return gWorld.buttonsHeld.count(button) != 0; }
bool __wrap__Z14Zp2GamepadHeldPb(bool* menuHeld) {
    if (menuHeld) *menuHeld = false;
    return gWorld.gamepadHeld;
}

// With the linker's wrap option, calls to the symbol land in __wrap_ and __real_ reaches the
// original.
void __real__ZN6PortUi5ToastEPKcS1_f(const char* id, const char* text, float alpha);
void __wrap__ZN6PortUi5ToastEPKcS1_f(const char* id, const char* text, float alpha) {
    gWorld.toasts.push_back({id, text, alpha});
    __real__ZN6PortUi5ToastEPKcS1_f(id, text, alpha);
}

// A member function's hidden this arrives as the first argument, hence the explicit self.
bool __real__ZN4Ship15ConsoleVariable4SaveEv(Ship::ConsoleVariable* self);
bool __wrap__ZN4Ship15ConsoleVariable4SaveEv(Ship::ConsoleVariable* self) {
    ++gWorld.cvarSaves;
    return __real__ZN4Ship15ConsoleVariable4SaveEv(self);
}

void __real__ZN4Ship11ControlDeck14BlockGameInputEi(Ship::ControlDeck* self, int32_t id);
void __wrap__ZN4Ship11ControlDeck14BlockGameInputEi(Ship::ControlDeck* self, int32_t id) {
    gWorld.blocks.push_back(id);
    __real__ZN4Ship11ControlDeck14BlockGameInputEi(self, id);
}
void __real__ZN4Ship11ControlDeck16UnblockGameInputEi(Ship::ControlDeck* self, int32_t id);
void __wrap__ZN4Ship11ControlDeck16UnblockGameInputEi(Ship::ControlDeck* self, int32_t id) {
    gWorld.unblocks.push_back(id);
    __real__ZN4Ship11ControlDeck16UnblockGameInputEi(self, id);
}

void __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(ImDrawList* self, const ImFont* font,
                                                                          float size, const ImVec2& pos, ImU32 col,
                                                                          const char* begin, const char* end,
                                                                          float wrap, const ImVec4* clip);
void __wrap__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(ImDrawList* self, const ImFont* font,
                                                                          float size, const ImVec2& pos, ImU32 col,
                                                                          const char* begin, const char* end,
                                                                          float wrap, const ImVec4* clip) {
    // A null end means the text runs to its terminating zero. It is copied, as the caller's buffer
    // may not last.
    gWorld.texts.push_back(end ? std::string(begin, end) : std::string(begin));
    __real__ZN10ImDrawList7AddTextEPK6ImFontfRK6ImVec2jPKcS7_fPK6ImVec4(self, font, size, pos, col, begin, end, wrap,
                                                                        clip);
}

}  // extern "C"
