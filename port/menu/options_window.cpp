/*
 * Runs the options window and, whether it is open or not, the work that goes with it on each
 * frame. Draw copies the settings into the plain words the game hooks read, then follows race and
 * music counters, shows the short messages, handles the cursor and at last draws the window. The
 * window's contents come from DrawElement, which steps a running key capture or device choice
 * before it draws the chosen page. Capture state is shared by Draw, DrawElement and Close, because
 * closing the window or leaving a page has to end what was started there. Zp2InstallMenu must run
 * first, as it sets up the toolkit and gives the menu its settings, window and context.
 */
#include "port/menu/options_window.h"

#include "port/cmdline/cmdline.h"
#include "port/input/zp2_input.h"
#include "port/log/log.h"
#include "port/menu/menu_shared.h"
#include "port/menu/music_key_table.h"
#include "port/menu/settings_hooks.h"
#include "port/pcmusic/pcmusic.h"
#include "port/portui/portui.h"
#include "port/testmode/testmode.h"
#include "portkit/controls/control_deck.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "portkit/window/window.h"
#include "zp2_data.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cstdio>

namespace zp2menu {

std::shared_ptr<Ship::ConsoleVariable> sCvars;
int sHudHidden = 0, sNoWrongWay = 0, sNoLod = 0, sImprovedCamera = 0;
// Side pull, zoom follow and look ahead, in the order of CamValues' keys. The start values equal
// its second preset.
int sCamTune[3] = {50, 50, 100};
int sLookBits = 0;
int sCheatProgress = 0;
// The first three are the player's choices. The last is written by zp2_pickup_mix and holds the
// mix it last applied, 0 when the game was left alone.
int sRefillMode = 0, sRefillItem = 0, sPickupMix = 0, sPickupMixLoaded = 0;
std::atomic<double> sHintFrom{-1.0};

namespace {

double (*sClock)() = nullptr;

}  // namespace

double SteadySeconds() {
    if (sClock) return sClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetSteadyClock(double (*clock)()) { sClock = clock; }

}  // namespace zp2menu

namespace {

constexpr int kDemoRace = 14;
constexpr uint32_t kRandomWeapons = 0x80;
constexpr uint32_t kCountedCheats = 0x7FFF;  // bits 15 and up are not cheats of the player's
constexpr double kNoticeSeconds = 5.0;
constexpr const char* kNowPlaying = "Now Playing:   ";
constexpr ImGuiConfigFlags kNavFlags = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;

constexpr ImGuiWindowFlags kMenuFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings;

bool On(const Ship::ConsoleVariable& cvars, const char* key, int fallback = 0) {
    return cvars.GetInteger(key, fallback) != 0;
}

// The ImGui keyboard key of that name, 0 for none.
int KeyNamed(const std::string& name) {
    // Compares exact names one by one. A name that matches no key gives 0, so an unknown stored
    // name leaves the action without a key.
    for (int key = ImGuiEx::Key_Tab; key < ImGuiEx::Key_Keyboard_END; ++key)
        if (name == ImGuiEx::GetKeyName(key)) return key;
    return 0;
}

}  // namespace

// Fades in over 0.2 seconds and out over the last 0.8. For a length of 5, t = 0.1 gives 0.5, t
// from 0.2 up to 4.2 gives 1, and t = 4.6 gives 0.5. Past the length the result is negative, so
// callers check the time first.
float Zp2ToastAlpha(double t, double length) {
    if (t < 0.2) return static_cast<float>(t / 0.2);
    if (t < length - 0.8) return 1.0f;
    return static_cast<float>((length - t) / 0.8);
}

// The base class is built before the members, so cvars is copied for it first and moved into
// mCvars only afterwards.
Zp2Menu::Zp2Menu(std::shared_ptr<Ship::ConsoleVariable> cvars, std::shared_ptr<Ship::Window> window,
                 std::shared_ptr<Ship::ControlDeck> deck)
    : GuiWindow(cvars, std::move(window), "gZp2.MenuOpen", false, kName, ImVec2(-1, -1), kMenuFlags),
      mCvars(std::move(cvars)), mDeck(std::move(deck)) {}

// Only asks the gui to save on its next frame. Without a window or gui, no save is asked for.
void Zp2Menu::Save() {
    if (auto window = GetWindow())
        if (auto gui = window->GetGui()) gui->SaveConsoleVariablesNextFrame();
}

// Modes 0 and 1 take a fixed row of presets; mode 2 reads the player's three values, falling back
// to the second preset and held to 0 to 100, so a stored 130 becomes 100. Without settings the
// mode is 0, so the settings pointer is not used in the loop.
void Zp2Menu::CamValues(int values[3], int* mode) const {
    static constexpr int kPresets[2][3] = {{0, 0, 100}, {50, 50, 100}};
    static constexpr const char* kKeys[3] = {"gZp2.CamSidePull", "gZp2.CamZoomFollow", "gZp2.CamLookAhead"};
    *mode = std::clamp(mCvars ? mCvars->GetInteger("gZp2.Camera", 0) : 0, 0, 2);
    for (int i = 0; i < 3; ++i)
        values[i] = *mode < 2 ? kPresets[*mode][i]
                              : std::clamp(mCvars->GetInteger(kKeys[i], kPresets[1][i]), 0, 100);
}

// Each game cheat counts by its bit, and each of the port's two counts once whatever its mode.
// Bits 0x81 with a refill mode of 3 and no pickup mix make 3.
int Zp2Menu::CheatsOn() const {
    return std::popcount(D_80092B8C & kCountedCheats) + (zp2menu::sRefillMode != 0) + (zp2menu::sPickupMix != 0);
}

// Compares the game's start and end counters with those last seen, so each change is handled once.
// Starts are looked at before ends, so a race that did both since the last frame is still judged
// by its own mode.
void Zp2Menu::CountRaces(double now) {
    int mode = 0;
    const int starts = static_cast<int>(zp2_race_starts(&mode));
    if (starts != mRaceStarts) {
        mRaceStarts = starts;
        // Decided when the race starts and kept until its end, by which time the mode may have
        // changed.
        mRaceCounts = mode != kDemoRace && D_80092B80 == 0;
    }
    zp2menu::sCheatProgress = On(*mCvars, "gZp2.CheatProgress");
    // Turning the game's Random Weapons on turns the refill off; turning it off again does not bring it back.
    const bool randomWeapons = (D_80092B8C & kRandomWeapons) != 0;
    // Acts only on the change from off to on, so the player can choose a refill again while Random
    // Weapons stays on.
    if (randomWeapons && !mRandomWeapons) zp2menu::sRefillMode = 0;
    mRandomWeapons = randomWeapons;

    const int ends = static_cast<int>(zp2_race_ends());
    if (ends == mRaceEnds) return;
    mRaceEnds = ends;
    if (mRaceCounts && !zp2menu::sCheatProgress && CheatsOn() > 0 && zp2_test_mode() == 0 &&
        On(*mCvars, "gZp2.CheatNotice", 1))
        mNoticeFrom = now;
    // Another end without a new start in between then brings no second notice.
    mRaceCounts = false;
}

// A setting never stored falls back to the action's default, turned into a name first so that both
// cases go through the same lookup.
void Zp2Menu::LoadMusicKeys() {
    for (int i = 0; i < MusicKeys::kCount; ++i) {
        const MusicKeys::Action& a = MusicKeys::k[i];
        const std::string base = a.baseKey;
        mMusicKey[i] = KeyNamed(mCvars->GetString(base + "Key", ImGuiEx::GetKeyName(a.defaultKey)));
        const std::string button = a.defaultButton >= 0 ? Zp2GamepadButtonKey(a.defaultButton) : "none";
        mMusicButton[i] = Zp2GamepadButtonFromKey(mCvars->GetString(base + "Button", button));
    }
    mMusicKeysLoaded = true;
}

// There is one slot: a new message replaces the one on screen and starts its time afresh.
void Zp2Menu::Popup(std::string text, double now, double length) {
    mPopupText = std::move(text);
    mPopupFrom = now;
    mPopupLength = length;
}

// Runs each frame with the menu open or closed, but acts only while it is closed and outside test
// mode. The keys are loaded on the first call.
void Zp2Menu::MusicKeyStep(double now) {
    if (!mMusicKeysLoaded) LoadMusicKeys();
    for (int i = 0; i < MusicKeys::kCount; ++i) {
        const bool held = Zp2GamepadButtonHeld(mMusicButton[i]);
        const bool fired = (mMusicKey[i] != 0 && ImGuiEx::IsKeyPressed(mMusicKey[i], false)) ||
                           (held && !mMusicHeld[i]);
        // Kept up to date before the checks below, so a button pressed in the menu and still held
        // when it closes does not count as a new press.
        mMusicHeld[i] = held;
        if (!fired || IsVisible() || zp2_test_mode() != 0) continue;
        if (i < 2) {
            // A result of 0 shows no message.
            if ((i == 0 ? Zp2PcMusicPrevious() : Zp2PcMusicNext()) != 0) Popup(kNowPlaying + Zp2PcMusicNow(), now, 3.5);
            continue;
        }
        const int paused = Zp2PcMusicPause();
        if (paused < 0) continue;  // nothing plays
        const std::string playing = paused ? std::string() : Zp2PcMusicNow();
        // Resuming music that has no name to show says "Music On" instead of an empty "Now
        // Playing".
        Popup(paused ? "Music Paused" : playing.empty() ? "Music On" : kNowPlaying + playing, now, 3.5);
    }
}

// Names a track when the start counter moves. It runs after MusicKeyStep, so when both have a
// message in one frame, this longer one stays.
void Zp2Menu::TrackChange(double now) {
    const int starts = Zp2PcMusicStarts();
    if (starts == mMusicStarts) return;
    // Noted before the checks below, so a start passed over in test mode, in a demo race or
    // without a name is not announced later.
    mMusicStarts = starts;
    if (zp2_test_mode() != 0) return;
    const std::string name = Zp2PcMusicNow();
    if (name.empty()) return;
    if (D_80182EA8.setup.mode == kDemoRace) {
        zp2_log("[zp2] music: %s not named on screen (a demo race)\n", name.c_str());
        return;
    }
    Popup(kNowPlaying + name, now, 5.0);
}

// Shows the cursor for the device used last: mouse activity shows it, a held gamepad input hides
// it, and with neither the last device decides. Two seconds without the mouse hide it in any case.
void Zp2Menu::Cursor(double now) {
    const std::shared_ptr<Ship::Window> window = GetWindow();
    if (!window) return;
    if (!mCursorSetUp) {
        if (auto mouse = window->GetMouseStateManager()) mouse->SetForceCursorVisibility(true);
        mLastMouse = now;
        mCursorSetUp = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    bool show;
    if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || io.MouseWheel != 0 || io.MouseWheelH != 0 ||
        ImGui::IsAnyMouseDown()) {
        mLastMouse = now;
        mGamepadLast = false;
        show = true;
    } else if (Zp2GamepadHeld(nullptr)) {
        mGamepadLast = true;
        show = false;
    } else {
        show = !mGamepadLast;
    }
    if (now - mLastMouse >= 2.0) show = false;
    // Also applies the state again when the menu has opened or closed, even if the answer is the
    // same as before.
    if (show == mCursorShown && IsVisible() == mCursorVisibleSet) return;
    window->SetCursorVisibility(show);
    // While hidden, ImGui's backend is told to leave the cursor alone, or it could bring it back.
    if (show) io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    else io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    mCursorShown = show;
    mCursorVisibleSet = IsVisible();
}

// Called each frame even when the menu is closed, since the game hooks, messages and cursor depend
// on it. Only the last part draws the window.
void Zp2Menu::Draw() {
    using namespace zp2menu;
    sHudHidden = On(*mCvars, "gZp2.HudHidden");
    sNoWrongWay = On(*mCvars, "gZp2.NoWrongWay");
    int camera = 0;
    CamValues(sCamTune, &camera);
    sImprovedCamera = camera != 0;
    sNoLod = On(*mCvars, "gZp2.NoLod");
    // Each look has its own bit, so they combine: both camera options together give 24.
    sLookBits = (On(*mCvars, "gZp2.OverheadCamera") ? 8 : 0) | (On(*mCvars, "gZp2.RollingCamera") ? 16 : 0) |
                (On(*mCvars, "gZp2.BlockyTextures") ? 1 : 0) | (On(*mCvars, "gZp2.GridLook") ? 2 : 0);

    const double now = ImGui::GetTime();
    CountRaces(now);

    // The notice's time also runs while the menu is open. While it is up, the music message waits,
    // so the two never overlap.
    const bool noticeUp = mNoticeFrom >= 0 && now - mNoticeFrom < kNoticeSeconds;
    if (noticeUp && !IsVisible())
        PortUi::Toast("##cheatson", "Cheats on   \u00b7   no records, no contest unlocks",
                      Zp2ToastAlpha(now - mNoticeFrom, kNoticeSeconds));

    MusicKeyStep(now);
    TrackChange(now);
    if (mPopupFrom >= 0 && now - mPopupFrom < mPopupLength && !IsVisible() && !noticeUp &&
        On(*mCvars, "gZp2.MusicPopup", 1))
        PortUi::Toast("##nowplaying", mPopupText.c_str(), Zp2ToastAlpha(now - mPopupFrom, mPopupLength));

    Cursor(now);

    // A capture must not outlive the window: it comes back to end it.
    const std::shared_ptr<Ship::Window> window = GetWindow();
    auto updateCapture = [&] {
        if (window && window->GetMouseStateManager()) window->GetMouseStateManager()->UpdateMouseCapture();
    };
    if (!IsVisible() && mCapture != 0) {
        Show();
        updateCapture();
        // Capture state 3 is left alone here, as it is in Close.
        if (mCapture != 3) StopListening(false);
    }
    if (!IsVisible() && mChoiceTarget >= 0) {
        Show();
        updateCapture();
        // TakeInput may end the choice itself, so target and state are tested again before the
        // choice is marked as over.
        TakeInput();
        if (mChoiceTarget >= 0 && mChoiceState != 3) {
            mChoiceState = 3;
            mChoiceEnd = now;
        }
    }

    ImGuiIO& io = ImGui::GetIO();
    if (IsVisible()) {
        // Done once per opening. Blocking the game's input here is paired with the unblocking in
        // the branch for a closed window, and mWasOpen keeps the two in step.
        if (!mWasOpen) {
            mWasOpen = true;
            ImGui::SetNextWindowFocus();
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
            if (mDeck) mDeck->BlockGameInput(kMenuInputBlock);
            if (mCvars->GetInteger("gZp2.MenuSeen", 0) == 0) {
                mCvars->SetInteger("gZp2.MenuSeen", 1);
                Save();
            }
        }
        PortUi::BeginScreen(0, 0);
        GuiWindow::Draw();
        PortUi::EndScreen();
    } else if (mWasOpen) {
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
        if (mDeck) mDeck->UnblockGameInput(kMenuInputBlock);
        mWasOpen = false;
    }
}

// Placed by the rectangle of the last item, so it must be called straight after the sidebar entry
// it belongs to.
void Zp2Menu::DrawBadge(int count) {
    char text[16];
    std::snprintf(text, sizeof text, "%d on", count);
    ImFont* font = PortUi::Font(15);
    const float em = PortUi::Em();
    const ImVec2 textSize = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text);
    const ImVec2 size(textSize.x + 0.9f * em, textSize.y + 0.2f * em);
    const ImVec2 itemMin = ImGui::GetItemRectMin(), itemMax = ImGui::GetItemRectMax();
    // Centred on the entry's height: an entry from 100 to 140 and a badge 20 tall give a bottom of
    // 130 and a top of 110.
    const ImVec2 max(itemMax.x - 0.6f * em, (itemMin.y + itemMax.y + size.y) / 2);
    const ImVec2 min(max.x - size.x, max.y - size.y);
    ImVec4 fill = ImGui::GetStyleColorVec4(ImGuiCol_CheckMark);
    fill.w = 1.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, ImGui::ColorConvertFloat4ToU32(fill), size.y / 2);
    draw->AddText(font, font->FontSize,
                  ImVec2(min.x + (size.x - textSize.x) / 2, min.y + (size.y - textSize.y) / 2),
                  ImGui::ColorConvertFloat4ToU32(ImVec4(0.06f, 0.07f, 0.09f, 1.0f)), text);
}

// A running capture or choice is stepped before any widget is drawn, so the page below already
// shows its result. The footer comes after the page because the rows set mHotCell while they are
// drawn.
void Zp2Menu::DrawElement() {
    const double now = ImGui::GetTime();
    if (mCapture != 0) KeyCaptureStep();
    if (mChoiceTarget >= 0) DeviceChoiceStep();
    mHotCell = false;

    PortUi::Header("Options", "Brackenmoor   \u00b7   Version 1.0.2");
    if (PortUi::BeginSidebar(10)) {
        for (int p = 0; p < kPageCount; ++p) {
            if (PortUi::SidebarItem(kPages[p], p == mPage, true)) mPage = p;
            // Index 4 is the Cheats page in the switch below; both must change if the pages are
            // reordered.
            if (p == 4) {
                const int on = CheatsOn();
                if (on > 0) DrawBadge(on);
            }
        }
        PortUi::SidebarBottom(2);
        if (PortUi::SidebarItem("Resume", false, false)) Close();
        PortUi::Describe("Back to the game (B, Esc, F1 or View also close the menu).");
        if (PortUi::SidebarItem("Quit Game", false, false))
            if (auto window = GetWindow()) window->Close();
    }
    PortUi::EndSidebar();
    // Held back during a capture, so that a key meant for an action doesn't turn the page.
    if (!Capturing()) PortUi::PageKeys(&mPage, kPageCount);

    // Leaving a page ends what it started.
    if (mPage != 2 && (mCapture == 1 || mCapture == 2)) StopListening(false);
    // Targets from 100 up are music rows on page 1, the others belong to page 2. The choice is
    // marked as ended, not dropped at once.
    if (mChoiceTarget >= 0 && mChoiceState != 3 && (mChoiceTarget >= 100 ? 1 : 2) != mPage) {
        mChoiceState = 3;
        mChoiceEnd = now;
    }

    if (PortUi::BeginBody(mPage)) {
        switch (mPage) {
        case 0: DrawGraphics(); break;
        case 1: DrawAudio(); break;
        case 2: DrawControls(); break;
        case 3: DrawSaves(); break;
        case 4: DrawCheats(); break;
        default: DrawAdvanced(); break;
        }
    }
    PortUi::EndBody();

    PortUi::Footer("Choices marked (Original) are how the game is on the N64; anything else is an enhancement.",
                   mHotCell ? "A  Change        X  Clear        LB / RB  Page        B  Back"
                            : "LB / RB  Page        A  Choose        B  Back",
                   mHotCell ? "Enter or Click  Change        Delete or Right-Click  Clear        Esc / F1  Close"
                            : "Arrow Keys and Enter, or the Mouse        Esc / F1  Close");
    if (!Capturing() && PortUi::BackPressed()) Close();
}

// The early return matters because visibility is toggled below: on a closed window that would open
// it.
void Zp2Menu::Close() {
    if (!IsVisible()) return;
    if (mCapture != 0) {
        if (mCapture != 3) StopListening(false);
        ImGuiIO& io = ImGui::GetIO();
        // Puts back only the two navigation flags saved in mCaptureNav, so other flags, such as
        // the cursor one, keep their present value. Clearing mCapture afterwards keeps Draw from
        // opening the window again.
        io.ConfigFlags = (io.ConfigFlags & ~kNavFlags) | (mCaptureNav & kNavFlags);
        mCapture = 0;
    }
    ToggleVisibility();
    const std::shared_ptr<Ship::Window> window = GetWindow();
    if (!window) return;
    if (auto gui = window->GetGui()) gui->BlockGamepadNavigation();
    if (auto mouse = window->GetMouseStateManager()) mouse->UpdateMouseCapture();
}

// Window state and settings are written before the new instance starts, so that it can read them.
// This one closes only once the new one has been started; otherwise the game goes on and mStatus
// explains.
void Zp2Menu::Restart() {
    const std::shared_ptr<Ship::Window> window = GetWindow();
    if (window) window->SaveWindowToConfig();
    if (auto context = GetContext())
        for (const auto& child : context->GetChildren().Get())
            if (auto config = std::dynamic_pointer_cast<Ship::Config>(child)) {
                config->Save();
                break;
            }
    if (zp2_start_new_instance()) {
        if (window) window->Close();
        return;
    }
    mStatus = "Could not restart by itself: quit and start the game again.";
}

// Does nothing without settings or a window. Without a gui the settings, input and toolkit are
// still set up, but no window is added.
void Zp2InstallMenu(const std::shared_ptr<Ship::Context>& context, const std::shared_ptr<Ship::ConsoleVariable>& cvars,
                    const std::shared_ptr<Ship::Window>& window, const std::shared_ptr<Ship::ControlDeck>& deck) {
    if (!cvars || !window) return;
    zp2menu::sCvars = cvars;
    Zp2InputUse(window, cvars);
    // Sizes beyond the toolkit's own are built the first time they are asked for.
    PortUi::InitForHeight(PortUi::Theme{}, static_cast<float>(window->GetHeight()));
    gShipGuiBeforeNewFrame = &PortUi::BeforeNewFrame;
    // Only fills in a missing value, so a stored 0 stays 0.
    if (cvars->GetInteger("gControlNav", -1) == -1) cvars->SetInteger("gControlNav", 1);
    window->SetResolutionMultiplier(cvars->GetFloat("gInternalResolution", 1.0f));
    // Cleared before the menu is built on this same setting, so the menu starts closed even if it
    // was open at the last exit.
    cvars->SetInteger("gZp2.MenuOpen", 0);

    const std::shared_ptr<Ship::Gui> gui = window->GetGui();
    if (!gui) return;
    gui->AddGuiWindow(std::make_shared<Zp2StatsWindow>(cvars, window));
    gui->AddGuiWindow(std::make_shared<Zp2StartHint>(cvars, window));
    auto menu = std::make_shared<Zp2Menu>(cvars, window, deck);
    // Restart looks through this context's children for the config it has to save.
    menu->SetContext(context);
    gui->SetMenu(menu);
}
