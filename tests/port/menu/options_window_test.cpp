// The options window's frame on the rig: installation, opening and closing
// with the game's input blocked, the cheats notice, the music keys and their
// popup, the sidebar, Restart, the speed check and the start hint.
#include "port/menu/menu_shared.h"
#include "port/menu/options_window.h"
#include "port/menu/settings_hooks.h"
#include "portkit/controls/control_deck.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/port/menu/menu_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/sdl_events.h"
#include "zp2_data.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using zp2test::gWorld;
using zp2test::MenuRig;

// The window opens on View only while gControlNav is on. B closes it, and Quit and Resume lie in
// the sidebar, so these two buttons are the gamepad's own way in and out.
constexpr int kView = SDL_CONTROLLER_BUTTON_BACK;
constexpr int kB = SDL_CONTROLLER_BUTTON_B;
// Bits of D_80092B8C, the game's set of cheats. Both lie below bit 15, so the sidebar's badge
// counts each of them.
constexpr uint32_t kSamePickups = 1u << 6, kTurbo = 1u << 11;

// Reads the flags of ImGui's current context, so it needs a live rig. Keyboard navigation has to
// be on just while the options window is open: left on, it would also take keys meant for the
// game.
bool KeyboardNav() { return (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) != 0; }

// The press and the release each get a frame of their own. Sent within one frame, the press could
// be over before anything looked at it, and without the release a second press of the same button
// would not be a new one; the loops of repeated D-pad steps rely on that.
void Button(MenuRig& rig, int button) {
    rig.PadButton(button, true);
    rig.Frame();
    rig.PadButton(button, false);
    rig.Frame();
}

// ---- start ----

TEST(MenuStart, AStoredOpenWindowStartsClosed) {
    // The configuration a run leaves behind when it ends with the window open.
    MenuRig rig(R"({"CVars": {"gZp2": {"MenuOpen": 1}}})");
    rig.Install();
    rig.Frames(3);
    EXPECT_FALSE(rig.Shown());
    // The fallback of -1 tells a missing setting from a stored 0: the old 1 has to be overwritten,
    // not just ignored.
    EXPECT_EQ(rig.cvars->GetInteger("gZp2.MenuOpen", -1), 0);
    EXPECT_TRUE(gWorld.blocks.empty());
}

// The two rigs never live at once: the inner scope ends the first before the second is built. With
// -1 as the fallback, the first half passes only if installation really stores the default 1, and
// the second only if it leaves a stored 0 alone.
TEST(MenuStart, ControllerNavigationIsOnUnlessTheConfigurationSaysOtherwise) {
    {
        MenuRig rig;
        rig.Install();
        EXPECT_EQ(rig.cvars->GetInteger("gControlNav", -1), 1);
    }
    MenuRig rig(R"({"CVars": {"gControlNav": 0}})");
    rig.Install();
    EXPECT_EQ(rig.cvars->GetInteger("gControlNav", -1), 0);
}

TEST(MenuStart, InternalResolutionReachesTheWindow) {
    {
        MenuRig rig(R"({"CVars": {"gInternalResolution": 1.5}})");
        rig.Install();
        // Comparing the whole list also checks the number of calls: the multiplier is handed over
        // exactly once, by the installation itself, as no frame has run yet. Without the setting
        // the window still gets an explicit 1.0.
        EXPECT_EQ(rig.window->multipliers, std::vector<float>{1.5f});
    }
    MenuRig rig;
    rig.Install();
    EXPECT_EQ(rig.window->multipliers, std::vector<float>{1.0f});
}

TEST(MenuStart, InstallsTheThreeWindowsAndTheToolkitHook) {
    MenuRig rig;
    rig.Install();
    const auto gui = rig.window->GetGui();
    // An assertion, not an expectation, because the last check calls through this pointer.
    ASSERT_NE(rig.Menu(), nullptr);
    EXPECT_NE(gui->GetGuiWindow("Speed check"), nullptr);
    EXPECT_NE(gui->GetGuiWindow("Start hint"), nullptr);
    EXPECT_TRUE(rig.toolkitHookInstalled);
    EXPECT_EQ(zp2menu::sCvars, rig.cvars);
    // Restart finds the configuration through the context it was given.
    EXPECT_EQ(rig.Menu()->GetContext(), rig.context);
}

// ---- opening and closing ----

struct Way {
    // One way to open or close the window, with a name for the failure trace. The action runs the
    // frames its input needs; callers add further frames to show that nothing more happens
    // afterwards.
    const char* name;
    std::function<void(MenuRig&)> act;
};

const Way kEsc{"Esc", [](MenuRig& r) { r.Tap(SDLK_ESCAPE); }};
const Way kF1{"F1", [](MenuRig& r) { r.Tap(SDLK_F1); }};
const Way kViewButton{"View", [](MenuRig& r) { Button(r, kView); }};
const Way kBButton{"B", [](MenuRig& r) { Button(r, kB); }};
// The sidebar's bottom entries count from 1 at the very bottom: 1 is Quit Game, 2 is Resume.
const Way kResume{"Resume", [](MenuRig& r) { r.ClickSidebarBottom(2); }};
// Close is called directly, between two frames, so a frame follows in which its effect can take
// hold.
const Way kCloseCall{"Close", [](MenuRig& r) {
                         r.Menu()->Close();
                         r.Frame();
                     }};

// Every pair gets a new rig and goes through two rounds, so that state left over from the first
// closing would show in the second opening. The pairs also mix keyboard and gamepad, as the window
// must not depend on being closed the way it was opened.
TEST(MenuOpenClose, EachWayOpensAndClosesBlockingTheGameOncePerOpening) {
    struct Case {
        Way open, close;
    };
    const Case cases[] = {{kEsc, kEsc}, {kF1, kF1}, {kViewButton, kViewButton}, {kEsc, kBButton},
                          {kF1, kResume}, {kViewButton, kCloseCall}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.open.name) + " then " + c.close.name);
        MenuRig rig;
        rig.Install();
        rig.Frames(2);
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            c.open.act(rig);
            rig.Frames(2);
            ASSERT_TRUE(rig.Shown());
            EXPECT_EQ(rig.cvars->GetInteger("gZp2.MenuOpen", -1), 1);
            // The list must hold exactly one entry per opening so far: {block} in round 1, {block,
            // block} in round 2. The extra frames before it would add more if an open window
            // blocked the input every frame.
            EXPECT_EQ(gWorld.blocks, std::vector<int32_t>(round, kMenuInputBlock));
            // While the window is open for the nth time only the n - 1 earlier closings have
            // unblocked: 0 in round 1, 1 in round 2.
            EXPECT_EQ(gWorld.unblocks.size(), static_cast<size_t>(round - 1));
            EXPECT_TRUE(rig.deck->IsBlockingGameInput());
            EXPECT_TRUE(KeyboardNav());
            // Only the first opening ever marks the window as seen and saves for it.
            EXPECT_EQ(rig.cvars->GetInteger("gZp2.MenuSeen", 0), 1);
            EXPECT_EQ(gWorld.cvarSaves, 1);

            c.close.act(rig);
            rig.Frames(2);
            EXPECT_FALSE(rig.Shown());
            EXPECT_EQ(rig.cvars->GetInteger("gZp2.MenuOpen", -1), 0);
            EXPECT_EQ(gWorld.unblocks, std::vector<int32_t>(round, kMenuInputBlock));
            EXPECT_EQ(gWorld.blocks.size(), static_cast<size_t>(round));
            EXPECT_FALSE(rig.deck->IsBlockingGameInput());
            EXPECT_FALSE(KeyboardNav());
        }
        // Checked once more after the last closing, since the check in the loop comes before it:
        // closing must not save either.
        EXPECT_EQ(gWorld.cvarSaves, 1);
    }
}

// With gControlNav at 0 the press must leave no trace at all. MenuSeen matters here because a
// wrongly stored 1 would suppress the start hint in later runs.
TEST(MenuOpenClose, ViewDoesNothingWithoutControllerNavigation) {
    MenuRig rig(R"({"CVars": {"gControlNav": 0}})");
    rig.Install();
    Button(rig, kView);
    rig.Frames(2);
    EXPECT_FALSE(rig.Shown());
    EXPECT_TRUE(gWorld.blocks.empty());
    EXPECT_EQ(rig.cvars->GetInteger("gZp2.MenuSeen", 0), 0);
}

TEST(MenuOpenClose, WithoutADeckTheWindowStillOpensAndCloses) {
    MenuRig rig;
    // False installs the window without a control deck. There is then nothing whose input could be
    // blocked, so both lists stay empty while the window itself works as usual.
    rig.Install(false);
    rig.Tap(SDLK_ESCAPE);
    EXPECT_TRUE(rig.Shown());
    rig.Tap(SDLK_ESCAPE);
    rig.Frame();
    EXPECT_FALSE(rig.Shown());
    EXPECT_TRUE(gWorld.blocks.empty());
    EXPECT_TRUE(gWorld.unblocks.empty());
}

// Blocking and unblocking have to stay paired, so a Close without an opening before it must not
// unblock anything, nor touch the GUI's own block on gamepad navigation.
TEST(MenuOpenClose, CloseOnAHiddenWindowChangesNothing) {
    MenuRig rig;
    rig.Install();
    rig.Frame();
    rig.Menu()->Close();
    rig.Frames(2);
    EXPECT_FALSE(rig.Shown());
    EXPECT_TRUE(gWorld.unblocks.empty());
    EXPECT_FALSE(rig.window->GetGui()->IsGamepadNavigationBlocked());
}

TEST(MenuOpenClose, QuitGameClosesThePlatformWindow) {
    MenuRig rig;
    rig.Install();
    rig.Tap(SDLK_ESCAPE);
    rig.ClickSidebarBottom(1);
    // Quit Game asks the platform window to close; the rig only counts the request, so the test
    // goes on.
    EXPECT_EQ(rig.window->closes, 1);
}

// Moving the gamepad's focus down the sidebar selects each page in turn but
// passes over Resume and onto Quit Game without acting; A on Quit acts.
TEST(MenuOpenClose, TheFocusPassesOverResumeAndQuitUntilPressed) {
    MenuRig rig;
    rig.Install();
    Button(rig, kView);
    // Seven steps lead from entry 0 to entry 7. Entries 0 to 5 are pages and follow the focus; 6
    // and 7 are Resume and Quit Game, so the page stays at 5 while the focus moves on.
    for (int i = 0; i < 7; ++i) Button(rig, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(rig.Shown());
    EXPECT_EQ(rig.window->closes, 0);
    EXPECT_EQ(rig.Menu()->Page(), 5);
    ImGuiWindow* pages = nullptr;
    // The sidebar is a child window, and ImGui builds a child's full name from its parent's name,
    // a slash, the given id and a hash. Only the middle part is fixed, hence the search for a
    // piece of the name.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::strstr(w->Name, "/##pages_")) pages = w;
    ASSERT_NE(pages, nullptr);
    const int quit = 7;  // the sidebar's eighth entry
    // Rebuilds the entry's id the way ImGui does for an integer pushed on the id stack followed by
    // a label: the number is hashed with the window's id as seed, and that result seeds the hash
    // of \"##item\". If the sidebar's id scheme changes, this has to change with it.
    const ImGuiID quitId = ImHashStr("##item", 0, ImHashData(&quit, sizeof quit, pages->ID));
    EXPECT_EQ(ImGui::GetCurrentContext()->NavId, quitId);
    Button(rig, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(rig.window->closes, 1);
}

// One step back from page 0 wraps round to page 5, which is then far enough from the default to
// show that it was kept. Of the two Esc taps after it the first closes the window and the second
// opens it again.
TEST(MenuOpenClose, ThePageStartsAtGraphicsAndStaysWhileClosed) {
    MenuRig rig;
    rig.Install();
    rig.Tap(SDLK_ESCAPE);
    EXPECT_EQ(rig.Menu()->Page(), 0);
    Button(rig, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(rig.Menu()->Page(), 5);
    rig.Tap(SDLK_ESCAPE);
    rig.Tap(SDLK_ESCAPE);
    EXPECT_TRUE(rig.Shown());
    EXPECT_EQ(rig.Menu()->Page(), 5);
}

TEST(MenuContents, HeaderFooterAndTheLegendOfTheLastInput) {
    MenuRig rig;
    rig.Install();
    rig.Tap(SDLK_ESCAPE);
    // Looks for an exact match among the texts the rig recorded. The last check below needs that
    // record to cover recent drawing only: the keyboard legend was found in it earlier and has to
    // be gone after one gamepad press.
    auto drawn = [](const std::string& text) {
        for (const std::string& t : gWorld.texts)
            if (t == text) return true;
        return false;
    };
    EXPECT_TRUE(drawn("Options"));
    EXPECT_TRUE(drawn("Brackenmoor   \u00b7   Version 1.0.2"));
    EXPECT_TRUE(drawn("Choices marked (Original) are how the game is on the N64; anything else is an enhancement."));
    EXPECT_TRUE(drawn("Arrow Keys and Enter, or the Mouse        Esc / F1  Close"));
    Button(rig, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_TRUE(drawn("LB / RB  Page        A  Choose        B  Back"));
    EXPECT_FALSE(drawn("Arrow Keys and Enter, or the Mouse        Esc / F1  Close"));
}

// ---- the values the game hooks hand out ----

TEST(MenuHookValues, RefreshedFromTheSettingsEveryFrame) {
    // The settings as stored, then the value each hook variable must hold after one frame.
    struct Case {
        const char* cvars;
        int hud, wrongWay, noLod, improved, tune0, tune1, tune2, look;
    };
    // The camera's values are limited and depend on its switch. Camera 1 alone gives the defaults
    // 50, 50 and 100; Camera 7 counts as on, with a side pull of 150 cut to 100 and a zoom of -3
    // raised to 0; Camera -1 counts as off, and then even a stored side pull of 20 is handed out
    // as 0. The look settings add up: the first two give 24, the other two add 3 for 27.
    const Case cases[] = {
        {R"({})", 0, 0, 0, 0, 0, 0, 100, 0},
        {R"({"gZp2": {"Camera": 1, "HudHidden": 1, "NoWrongWay": 1, "NoLod": 1}})", 1, 1, 1, 1, 50, 50, 100, 0},
        {R"({"gZp2": {"Camera": 7, "CamSidePull": 150, "CamZoomFollow": -3}})", 0, 0, 0, 1, 100, 0, 100, 0},
        {R"({"gZp2": {"Camera": -1, "CamSidePull": 20}})", 0, 0, 0, 0, 0, 0, 100, 0},
        {R"({"gZp2": {"OverheadCamera": 1, "RollingCamera": 1}})", 0, 0, 0, 0, 0, 0, 100, 24},
        {R"({"gZp2": {"OverheadCamera": 1, "RollingCamera": 1, "BlockyTextures": 1, "GridLook": 1}})", 0, 0, 0, 0,
         0, 0, 100, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cvars);
        MenuRig rig(std::string(R"({"CVars": )") + c.cvars + "}");
        rig.Install();
        rig.Frame();
        EXPECT_EQ(zp2menu::sHudHidden, c.hud);
        EXPECT_EQ(zp2menu::sNoWrongWay, c.wrongWay);
        EXPECT_EQ(zp2menu::sNoLod, c.noLod);
        EXPECT_EQ(zp2menu::sImprovedCamera, c.improved);
        EXPECT_EQ(zp2menu::sCamTune[0], c.tune0);
        EXPECT_EQ(zp2menu::sCamTune[1], c.tune1);
        EXPECT_EQ(zp2menu::sCamTune[2], c.tune2);
        EXPECT_EQ(zp2menu::sLookBits, c.look);
    }
    // A change reaches the hooks at the next frame.
    MenuRig rig;
    rig.Install();
    rig.Frame();
    rig.cvars->SetInteger("gZp2.HudHidden", 1);
    rig.Frame();
    EXPECT_EQ(zp2menu::sHudHidden, 1);
}

// ---- the cheats notice ----

// A race from start to end at 2 s, with Turbo, Same Pickups and a pickup mix on.
void CheatRace(MenuRig& rig, std::function<void()> atStart = {}) {
    // Race starts and ends are counters, so the frame at 1.0 comes first to see their old values;
    // the start is then noticed at 1.5 and the end at 2.0. What atStart sets is in place for the
    // start frame.
    rig.Install();
    rig.FrameAt(1.0);
    ++gWorld.raceStarts;
    if (atStart) atStart();
    rig.FrameAt(1.5);
    // Set only between the two events, on purpose: the demo flag is cleared again before the race
    // ends, so a caller that set it at the start tests that it is remembered from there, and the
    // cheats count although they were off at the start.
    D_80092B80 = 0;
    D_80092B8C = kTurbo | kSamePickups;
    zp2menu::sPickupMix = 1;
    ++gWorld.raceEnds;
    rig.FrameAt(2.0);
}

TEST(CheatsNotice, FadesInAndOutOverFiveSecondsAfterTheRace) {
    MenuRig rig;
    CheatRace(rig);
    struct Sample {
        double t;
        float alpha;  // -1: not shown
    };
    // The samples fit a fade in over 0.2 s and a fade out over the last 0.8 s: 0.1 / 0.2 is 0.5,
    // and at 4.6 s the remaining 0.4 / 0.8 is 0.5 again. At 4.2 s the fade out is just about to
    // begin, and at 5.0 s the notice is gone, not merely transparent.
    for (const Sample& s : {Sample{0.1, 0.5f}, Sample{1.0, 1.0f}, Sample{4.2, 1.0f}, Sample{4.6, 0.5f},
                            Sample{5.0, -1}}) {
        rig.FrameAt(2.0 + s.t);
        EXPECT_NEAR(rig.Toast("##cheatson"), s.alpha, 1e-4) << "at " << s.t;
        if (s.t == 1.0) {
            ASSERT_EQ(gWorld.toasts.size(), 1u);
            EXPECT_EQ(gWorld.toasts[0].text, "Cheats on   \u00b7   no records, no contest unlocks");
        }
    }
}

TEST(CheatsNotice, NotForSavedCheatsDemoRacesTestRunsOrWhenSwitchedOff) {
    struct Case {
        const char* name;
        const char* config;
        std::function<void()> atStart;
    };
    const Case cases[] = {
        {"notice switched off", R"({"CVars": {"gZp2": {"CheatNotice": 0}}})", {}},
        {"progress saved with cheats", R"({"CVars": {"gZp2": {"CheatProgress": 1}}})", {}},
        {"demo race by mode", "", [] { gWorld.raceMode = 14; }},
        {"demo race by the game's flag", "", [] { D_80092B80 = 1; }},
        {"test run", "", [] { gWorld.testMode = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuRig rig(c.config);
        CheatRace(rig, c.atStart);
        // Half a second after the race the notice would be at full strength, so its absence is not
        // a matter of fading.
        rig.FrameAt(2.5);
        EXPECT_EQ(rig.Toast("##cheatson"), -1);
    }
    // The same race without any cheat on: nothing to say either.
    MenuRig rig;
    // The steps are written out because CheatRace would switch cheats on.
    rig.Install();
    rig.FrameAt(1.0);
    ++gWorld.raceStarts;
    rig.FrameAt(1.5);
    ++gWorld.raceEnds;
    rig.FrameAt(2.0);
    rig.FrameAt(2.5);
    EXPECT_EQ(rig.Toast("##cheatson"), -1);
}

TEST(CheatsNotice, HiddenWhileTheWindowIsOpen) {
    MenuRig rig;
    CheatRace(rig);
    rig.Tap(SDLK_ESCAPE);
    EXPECT_EQ(rig.Toast("##cheatson"), -1);
}

TEST(CheatsNotice, ATrackChangeDuringItShowsAfterwardsOnlyWithinItsOwnFiveSeconds) {
    {
        MenuRig rig;
        CheatRace(rig);
        gWorld.musicStarts = 1;
        gWorld.musicNow = "PC track 7";
        rig.FrameAt(3.0);  // the popup would run to 8 s; the notice to 7 s
        EXPECT_EQ(rig.Toast("##nowplaying"), -1);
        rig.FrameAt(6.5);
        EXPECT_EQ(rig.Toast("##nowplaying"), -1);
        rig.FrameAt(7.25);
        // The popup's time runs on while the notice hides it. Of its five seconds from 3.0 there
        // are 0.75 left here, already within the 0.8 s fade out: 0.75 / 0.8 is 0.9375.
        EXPECT_NEAR(rig.Toast("##nowplaying"), 0.9375f, 1e-4);
        ASSERT_EQ(gWorld.toasts.size(), 1u);
        EXPECT_EQ(gWorld.toasts[0].text, "Now Playing:   PC track 7");
        rig.FrameAt(8.0);
        EXPECT_EQ(rig.Toast("##nowplaying"), -1);
    }
    MenuRig rig;
    rig.Install();
    rig.FrameAt(1.0);
    gWorld.musicStarts = 1;
    gWorld.musicNow = "PC track 2";
    rig.FrameAt(1.75);  // its 5 s end at 6.75, within the notice
    ++gWorld.raceStarts;
    rig.FrameAt(1.875);
    D_80092B8C = kTurbo;
    ++gWorld.raceEnds;
    rig.FrameAt(2.0);
    // The popup's time is up at 6.75 and the notice's at 7.0, so there is no moment left for the
    // popup; the loop runs past both ends to show that it does not turn up late. Steps of 0.25 are
    // exact in binary, so the times do not drift.
    for (double t = 2.0; t < 8.0; t += 0.25) {
        rig.FrameAt(t);
        EXPECT_EQ(rig.Toast("##nowplaying"), -1) << "at " << t;
    }
}

// ---- track changes, music keys and their popup ----

TEST(MusicPopup, ANewTrackIsNamedForFiveSecondsButNotInADemoRace) {
    {
        MenuRig rig;
        rig.Install();
        rig.FrameAt(1.0);
        // The counter jumps by three between two frames and still gives one popup, for the track
        // playing now.
        gWorld.musicStarts = 3;
        gWorld.musicNow = "N64 track 8";
        rig.FrameAt(2.0);
        rig.FrameAt(2.1);
        EXPECT_NEAR(rig.Toast("##nowplaying"), 0.5f, 1e-4);
        rig.FrameAt(6.875);
        EXPECT_GT(rig.Toast("##nowplaying"), 0);
        rig.FrameAt(7.0);
        EXPECT_EQ(rig.Toast("##nowplaying"), -1);
    }
    {
        MenuRig rig;
        rig.Install();
        rig.FrameAt(1.0);
        // Captured only from here, after installation and the first frame, so that the log can be
        // compared as a whole. Two frames follow but one line is expected: the reason is logged
        // once per track change.
        zp2test::LogCapture log;
        D_80182EA8.setup.mode = 14;
        gWorld.musicStarts = 1;
        gWorld.musicNow = "PC track 4";
        rig.FrameAt(2.0);
        rig.FrameAt(2.5);
        EXPECT_EQ(rig.Toast("##nowplaying"), -1);
        EXPECT_EQ(log.Text(), "[zp2] music: PC track 4 not named on screen (a demo race)\n");
    }
    struct Case {
        const char* name;
        const char* config;
        int testMode;
        const char* now;
    };
    const Case silent[] = {
        {"popups switched off", R"({"CVars": {"gZp2": {"MusicPopup": 0}}})", 0, "PC track 1"},
        {"test run", "", 1, "PC track 1"},
        {"nothing to name", "", 0, ""},
    };
    // Unlike the demo race, these cases leave no line in the log either.
    for (const Case& c : silent) {
        SCOPED_TRACE(c.name);
        MenuRig rig(c.config);
        rig.Install();
        rig.FrameAt(1.0);
        zp2test::LogCapture log;
        gWorld.testMode = c.testMode;
        gWorld.musicStarts = 1;
        gWorld.musicNow = c.now;
        rig.FrameAt(2.0);
        rig.FrameAt(2.5);
        EXPECT_EQ(rig.Toast("##nowplaying"), -1);
        EXPECT_EQ(log.Text(), "");
    }
}

TEST(MusicKeys, DefaultKeysAndButtonsCallThePlayer) {
    MenuRig rig;
    rig.Install();
    rig.Frame();
    rig.Press(ImGuiEx::Key_LeftBracket);
    rig.Press(ImGuiEx::Key_RightBracket);
    rig.Press(ImGuiEx::Key_P);
    EXPECT_EQ(gWorld.musicCalls, (std::vector<std::string>{"previous", "next", "pause"}));
    gWorld.musicCalls.clear();
    for (int button : {10, 8}) {
        gWorld.buttonsHeld = {button};
        // Held for three frames, yet the list below allows one call per button.
        rig.Frames(3);
        gWorld.buttonsHeld.clear();
        rig.Frame();
    }
    EXPECT_EQ(gWorld.musicCalls, (std::vector<std::string>{"next", "pause"}));
}

// Two calls are expected in all, both \"previous\": one from the right bracket, which is stored as
// that key, and one from button 10, which answers to \"rightshoulder\". The left bracket and P do
// nothing, so a stored name replaces the default key, and an unknown name does not bring the
// default back.
TEST(MusicKeys, StoredNamesAreReadBackAndUnknownOnesGiveNone) {
    MenuRig rig(R"({"CVars": {"gZp2": {
        "MusicPreviousKey": "RightBracket", "MusicPreviousButton": "rightshoulder",
        "MusicNextKey": "NoSuchKey", "MusicNextButton": "nosuchbutton",
        "MusicPauseKey": "GamepadStart", "MusicPauseButton": "none"}}})");
    rig.Install();
    rig.Frame();
    rig.Press(ImGuiEx::Key_RightBracket);
    rig.Press(ImGuiEx::Key_LeftBracket);
    rig.Press(ImGuiEx::Key_P);
    // Only keyboard keys are music keys: a gamepad key's name is not one.
    rig.Press(ImGuiEx::Key_GamepadStart);
    for (int button : {10, 8}) {
        gWorld.buttonsHeld = {button};
        rig.Frame();
        gWorld.buttonsHeld.clear();
        rig.Frame();
    }
    EXPECT_EQ(gWorld.musicCalls, (std::vector<std::string>{"previous", "previous"}));
}

TEST(MusicKeys, AHeldButtonFiresOnceAndAgainOnlyAfterRelease) {
    MenuRig rig;
    rig.Install();
    gWorld.buttonsHeld = {10};
    rig.Frames(5);
    EXPECT_EQ(gWorld.musicCalls.size(), 1u);
    gWorld.buttonsHeld.clear();
    rig.Frame();
    gWorld.buttonsHeld = {10};
    rig.Frame();
    EXPECT_EQ(gWorld.musicCalls.size(), 2u);
}

TEST(MusicKeys, NothingWhileTheWindowIsShownOrInATestRun) {
    {
        MenuRig rig;
        rig.Install();
        rig.Tap(SDLK_ESCAPE);
        rig.Press(ImGuiEx::Key_P);
        gWorld.buttonsHeld = {10};
        rig.Frames(2);
        EXPECT_TRUE(gWorld.musicCalls.empty());
        // A button held while shown does not fire when the window closes.
        rig.Tap(SDLK_ESCAPE);
        rig.Frames(2);
        EXPECT_TRUE(gWorld.musicCalls.empty());
    }
    MenuRig rig;
    rig.Install();
    // The other tests use 1 for a test run; 2 has to silence the keys as well.
    gWorld.testMode = 2;
    rig.Press(ImGuiEx::Key_RightBracket);
    EXPECT_TRUE(gWorld.musicCalls.empty());
}

TEST(MusicKeys, WhatThePopupSays) {
    // What the player is to answer for each call, and the popup that should follow. For previous
    // and next, 1 gives a popup and 0 none. For pause, 1 means paused, 0 playing again and -1 no
    // popup.
    struct Case {
        int key;
        int previous, next, pause;
        const char* now;
        const char* popup;  // null: none
    };
    // In the third case only the previous call would succeed while the key asks for the next
    // track: no popup shows that the answer of the call actually made is used. When the music
    // resumes, the track is named if there is a name, otherwise the popup just says that it is on.
    const Case cases[] = {
        {ImGuiEx::Key_RightBracket, 0, 1, -1, "PC track 3", "Now Playing:   PC track 3"},
        {ImGuiEx::Key_LeftBracket, 1, 0, -1, "N64 track 2", "Now Playing:   N64 track 2"},
        {ImGuiEx::Key_RightBracket, 1, 0, -1, "PC track 3", nullptr},
        {ImGuiEx::Key_P, 0, 0, 1, "PC track 3", "Music Paused"},
        {ImGuiEx::Key_P, 0, 0, 0, "", "Music On"},
        {ImGuiEx::Key_P, 0, 0, 0, "N64 track 8", "Now Playing:   N64 track 8"},
        {ImGuiEx::Key_P, 0, 0, -1, "PC track 3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup ? c.popup : "(none)");
        MenuRig rig;
        rig.Install();
        rig.FrameAt(1.0);
        gWorld.musicPrevious = c.previous;
        gWorld.musicNext = c.next;
        gWorld.musicPause = c.pause;
        gWorld.musicNow = c.now;
        // The key event is queued by hand so that it is handled in the frame at exactly 2.0, from
        // which the popup's times below are counted. The release waits in the queue for the next
        // frame.
        ImGuiEx::AddKeyEvent(c.key, true);
        rig.FrameAt(2.0);
        ImGuiEx::AddKeyEvent(c.key, false);
        ASSERT_EQ(gWorld.musicCalls.size(), 1u);
        rig.FrameAt(2.1);
        if (!c.popup) {
            EXPECT_EQ(rig.Toast("##nowplaying"), -1);
            continue;
        }
        EXPECT_NEAR(rig.Toast("##nowplaying"), 0.5f, 1e-4);
        EXPECT_EQ(gWorld.toasts.at(0).text, c.popup);
        rig.FrameAt(5.3);  // the key's popup lasts 3.5 s
        // The popup ends at 2.0 + 3.5 = 5.5, so 0.2 s remain of the 0.8 s fade out: 0.2 / 0.8 is
        // 0.25.
        EXPECT_NEAR(rig.Toast("##nowplaying"), 0.25f, 1e-4);
        rig.FrameAt(5.5);
        EXPECT_EQ(rig.Toast("##nowplaying"), -1);
    }
}

// ---- the game's Random Weapons and the refill ----

TEST(RandomWeapons, SwitchingItOnTurnsTheRefillOffForGood) {
    MenuRig rig;
    rig.Install();
    zp2menu::sRefillMode = 2;
    // A frame with the cheat off, so that the next one sees it change from off to on; it also
    // shows that the refill is left alone until then.
    rig.Frame();
    EXPECT_EQ(zp2menu::sRefillMode, 2);
    D_80092B8C = 0x80;
    rig.Frame();
    EXPECT_EQ(zp2menu::sRefillMode, 0);
    // Switching the cheat off does not bring the earlier refill mode back.
    D_80092B8C = 0;
    rig.Frames(2);
    EXPECT_EQ(zp2menu::sRefillMode, 0);
    // The refill chosen again while the cheat stays on is left alone: only turning it on counts.
    D_80092B8C = 0x80;
    rig.Frame();
    zp2menu::sRefillMode = 1;
    rig.Frames(2);
    EXPECT_EQ(zp2menu::sRefillMode, 1);
}

// ---- the sidebar's badge ----

TEST(CheatsBadge, CountsTheGameCheatsBelowBit15AndThePortsTwo) {
    struct Case {
        uint32_t cheats;
        int refill, mix;
        const char* badge;  // null: none
    };
    // Same Pickups, Turbo and the pickup mix make 3, and bit 16 adds nothing to that. Bits 14 and
    // 15 mark the border: the first counts, the second does not. Refill mode 2 counts as one
    // cheat, not two, so with bit 0 the badge says 2.
    const Case cases[] = {
        {kSamePickups | kTurbo, 0, 1, "3 on"},
        {kSamePickups | kTurbo | (1u << 16), 0, 1, "3 on"},
        {1u << 16, 0, 0, nullptr},
        {1u << 15, 0, 0, nullptr},
        {1u << 14, 0, 0, "1 on"},
        {1u << 0, 2, 0, "2 on"},
        {0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge ? c.badge : "(none)");
        MenuRig rig;
        rig.Install();
        D_80092B8C = c.cheats;
        rig.Tap(SDLK_ESCAPE);
        zp2menu::sRefillMode = c.refill;
        zp2menu::sPickupMix = c.mix;
        rig.Frame();
        std::vector<std::string> badges;
        // The whole text has to have the form of a badge, so other texts that contain \"on\" are
        // passed over. Comparing lists also rules out a second badge, and for a count of zero it
        // rules out \"0 on\".
        for (const std::string& t : gWorld.texts)
            if (std::regex_match(t, std::regex("[0-9]+ on"))) badges.push_back(t);
        EXPECT_EQ(badges, c.badge ? std::vector<std::string>{c.badge} : std::vector<std::string>{});
    }
}

// ---- restart ----

TEST(MenuRestart, SavesTheConfigurationBeforeTheNewInstance) {
    MenuRig rig;
    rig.Install();
    rig.Tap(SDLK_ESCAPE);
    rig.Menu()->Restart();
    EXPECT_EQ(gWorld.restarts, 1);
    // The order matters because the new instance reads the configuration as it starts: saved
    // afterwards, the latest changes would be missing from it.
    EXPECT_TRUE(gWorld.configSavedBeforeRestart);
    EXPECT_EQ(rig.window->closes, 1);
    EXPECT_EQ(rig.Menu()->Status(), "");
}

// If no new instance can be started, closing the window would simply end the game for the player.
// So the platform window must not be asked to close, and the status tells the player what to do.
TEST(MenuRestart, ARefusedRestartKeepsTheWindowOpenAndSaysSo) {
    MenuRig rig;
    rig.Install();
    rig.Tap(SDLK_ESCAPE);
    gWorld.restartWorks = false;
    rig.Menu()->Restart();
    rig.Frame();
    EXPECT_EQ(rig.window->closes, 0);
    EXPECT_TRUE(rig.Shown());
    EXPECT_EQ(rig.Menu()->Status(), "Could not restart by itself: quit and start the game again.");
}

// ---- the mouse pointer ----

TEST(MenuCursor, HidesAfterTwoQuietSecondsOrAGamepadPressAndShowsOnMouseMoves) {
    MenuRig rig;
    rig.Install();
    rig.FrameAt(1.0);
    // 1.5 s after the first frame is still too early; at 3.0 exactly two seconds have passed, and
    // that is enough.
    rig.FrameAt(2.5);
    EXPECT_TRUE(rig.window->cursor.empty());
    rig.FrameAt(3.0);
    EXPECT_EQ(rig.window->cursor, std::vector<bool>{false});
    // With this flag ImGui's platform backend leaves the pointer alone; otherwise it could show it
    // again in the next frame.
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
    rig.MouseAt(100, 100);
    rig.Frame();
    rig.MouseAt(140, 100);
    rig.Frame();
    // The list records each call that sets the pointer, so it also shows that the two mouse
    // positions led to one call, not two.
    EXPECT_EQ(rig.window->cursor, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
    gWorld.gamepadHeld = true;
    rig.Frame();
    gWorld.gamepadHeld = false;
    rig.Frame();  // the gamepad was last: still hidden
    EXPECT_EQ(rig.window->cursor, (std::vector<bool>{false, true, false}));
    // Opening the window sets the pointer again, as it stands.
    rig.Tap(SDLK_ESCAPE);
    EXPECT_EQ(rig.window->cursor, (std::vector<bool>{false, true, false, false}));
}

// ---- the speed check and the start hint ----

TEST(SpeedCheck, OneLineOfTheFourFigures) {
    struct Case {
        float stats[4];
        const char* line;
    };
    // The second case shows the rounding: three figures go to whole numbers, 143.6 to 144, 2.4 to
    // 2 and 59.5 to 60, and the last keeps two decimals, 0.4166 becoming 0.42.
    const Case cases[] = {
        {{60, 0, 60, 1}, "60 fps  |  0 dropped  |  60 ticks/s  |  1.00 ticks/frame"},
        {{143.6f, 2.4f, 59.5f, 0.4166f}, "144 fps  |  2 dropped  |  60 ticks/s  |  0.42 ticks/frame"},
    };
    for (const Case& c : cases) EXPECT_EQ(Zp2StatsLine(c.stats), c.line);
}

TEST(SpeedCheck, ShownInTheTopLeftCornerWhileSwitchedOn) {
    MenuRig rig(R"({"CVars": {"gZp2": {"ShowStats": 1}}})");
    rig.Install();
    rig.Frames(2);
    ImGuiWindow* w = ImGui::FindWindowByName("Speed check");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);
    EXPECT_EQ(w->Pos.x, 8.0f);  // 0.4 em at 1080 lines
    EXPECT_EQ(w->Pos.y, 8.0f);
    // The window's background, drawn first, is 60 % opaque.
    ASSERT_FALSE(w->DrawList->VtxBuffer.empty());
    // The colour's top bits hold its opacity, and 60 % of 255 is 153.
    EXPECT_EQ(w->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT, 153u);
    rig.window->GetGui()->GetGuiWindow("Speed check")->Hide();
    rig.Frame();
    // ImGui keeps a window's record after it is no longer drawn, so the pointer is still good and
    // only its active mark is gone. Hiding the window must also reach the stored setting, or the
    // figures would be back in the next run.
    EXPECT_FALSE(w->Active);
    EXPECT_EQ(rig.cvars->GetInteger("gZp2.ShowStats", -1), 0);
}

TEST(StartHint, FadesInStaysAndGoesAtSevenSeconds) {
    MenuRig rig;
    rig.Install();
    rig.FrameAt(2.0);
    Zp2ShowStartHint();
    struct Sample {
        double age;
        float alpha;
    };
    // The fade in fits 0.4 s, as 0.2 / 0.4 is 0.5, and the fade out the last second, as half of it
    // remains at 6.5.
    for (const Sample& s : {Sample{0.2, 0.5f}, Sample{3.0, 1.0f}, Sample{6.5, 0.5f}, Sample{7.0, -1}}) {
        rig.FrameAt(2.0 + s.age);
        EXPECT_NEAR(rig.Toast("##starthint"), s.alpha, 1e-4) << "at " << s.age;
    }
    // A negative start time means that no hint is running; the frame at 9.5 confirms that it stays
    // away.
    EXPECT_LT(zp2menu::sHintFrom.load(), 0);
    rig.FrameAt(9.5);
    EXPECT_EQ(rig.Toast("##starthint"), -1);
}

TEST(StartHint, OpeningTheWindowEndsItForTheRun) {
    MenuRig rig;
    rig.Install();
    rig.FrameAt(2.0);
    Zp2ShowStartHint();
    rig.FrameAt(5.0);
    ASSERT_EQ(gWorld.toasts.size(), 1u);
    EXPECT_EQ(gWorld.toasts[0].text, "Options:  Esc or F1,  or a gamepad's View button");
    rig.Tap(SDLK_ESCAPE);
    EXPECT_EQ(rig.Toast("##starthint"), -1);
    rig.Tap(SDLK_ESCAPE);
    // Only four seconds after the hint began: had the open window merely covered it, it would be
    // visible again here.
    rig.FrameAt(6.0);
    EXPECT_EQ(rig.Toast("##starthint"), -1);
}

TEST(StartHint, NoneOnceTheWindowHasBeenSeen) {
    // The first opening stores MenuSeen, so this stands for a later run by a player who already
    // knows the window. One second in, a hint would be at full strength.
    MenuRig rig(R"({"CVars": {"gZp2": {"MenuSeen": 1}}})");
    rig.Install();
    rig.FrameAt(2.0);
    Zp2ShowStartHint();
    rig.FrameAt(3.0);
    EXPECT_EQ(rig.Toast("##starthint"), -1);
}

}  // namespace
