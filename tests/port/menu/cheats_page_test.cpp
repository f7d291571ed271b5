// The Cheats page on the rig: the game's two cheat words, the port's refill
// and mix, the hook the results code asks, and the unlocks in the saved record.
#include "port/menu/menu_hooks.h"
#include "port/menu/menu_shared.h"
#include "port/menu/options_window.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/port/menu/menu_rig.h"
#include "tests/port/menu/widget_map.h"
#include "zp2_data.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using zp2test::ClickAt;
using zp2test::gWidgets;
using zp2test::gWorld;
using zp2test::MenuRig;
using zp2test::Widget;

// A click, and the frame that shows what it did.
void Press(MenuRig& rig, const std::string& label) {
    zp2test::Click(rig, label);
    rig.Frame();
}

// kNitros is 0x20 and kRandomWeapons 0x80, both inside 0x69B1, the bits the page copies into the
// race's word as it draws. kSamePickups (0x40) and kShips (0x400) lie outside that mask and wait
// for the copy made at a race's set-up.
constexpr uint32_t kSamePickups = 1u << 6, kShips = 1u << 10, kRandomWeapons = 1u << 7, kNitros = 1u << 5;

// The window open on the Cheats page, every cheat off and the record empty.
struct CheatsRig {
    // The cheat words, the record and the refill and mix choices are globals that outlive a rig,
    // so they are cleared before the first frame can read them. Whatever a test puts into them has
    // to come after this constructor.
    CheatsRig() {
        D_80092B80 = 0;
        D_80092B88 = 0;
        D_80092B8C = 0;
        std::memset(&D_80182EA8, 0, sizeof(D_80182EA8));
        zp2menu::sRefillMode = zp2menu::sRefillItem = zp2menu::sPickupMix = zp2menu::sPickupMixLoaded = 0;
        rig.window->height = 1440;
        rig.Install(true);
        rig.Frame();
        rig.Tap(SDLK_ESCAPE);
        // Four presses step from page 0 to page 4, the number the first test checks.
        for (int i = 0; i < 4; ++i) rig.Press(ImGuiEx::Key_GamepadR1);
        rig.MouseAt(5, 5);
        rig.Frames(2);
    }
    // Wheels the page until that widget is inside it.
    void ScrollTo(const std::string& label) {
        ImGuiWindow* body = nullptr;
        // ImGui builds a child window's name from its parent's, so the body is found by a part of
        // its name. With several matches the last one stays.
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::strstr(w->Name, "/##body_")) body = w;
        ASSERT_NE(body, nullptr);
        // A label that has not been drawn yet counts as lying further down, so the page wheels
        // down for it; a widget above the clip rectangle wheels it up. The count is tested first
        // so that Widget is not asked for a missing label.
        for (int i = 0; i < 60 && (gWidgets.count(label) == 0 || Widget(label).max.y > body->InnerClipRect.Max.y ||
                                   Widget(label).min.y < body->InnerClipRect.Min.y);
             ++i) {
            // ImGui gives the wheel to the window under the pointer, so the pointer goes to the
            // middle of the body first.
            rig.MouseAt(body->Pos.x + body->Size.x / 2, body->Pos.y + body->Size.y / 2);
            ImGui::GetIO().MouseWheel = gWidgets.count(label) && Widget(label).min.y < body->InnerClipRect.Min.y ? 1 : -1;
            rig.Frame();
            // The second frame runs with the wheel at zero, so one turn of the loop is one notch.
            ImGui::GetIO().MouseWheel = 0;
            rig.Frame();
        }
        rig.MouseAt(5, 5);
        rig.Frame();
    }
    // The status drawn in a cheat's row: what stands between its name and the next row's.
    std::string Status(const std::string& name, const std::string& next) {
        const auto& t = gWorld.texts;
        // The texts stand in drawing order. If the next row's name is not found, the search runs
        // to the end of the frame; if the cheat's own name is missing, the check fails and the
        // status comes back empty.
        auto from = std::find(t.begin(), t.end(), name);
        auto to = std::find(from, t.end(), next);
        EXPECT_NE(from, t.end()) << name;
        // Whole strings are compared, so "Next Race" does not match a row that says "Off Next
        // Race".
        for (const char* s : {"Active", "Next Race", "Off Next Race"})
            if (std::find(from, to, s) != to) return s;
        return "";
    }
    void ClickSwitch(int row) {
        const std::string label = "##cheat#" + std::to_string(row);
        ScrollTo(label);
        zp2test::Click(rig, label);
        rig.MouseAt(5, 5);
        rig.Frame();
    }
    void RaceStarts(int mode) {
        // A start is a step of the count, so two calls with the same mode are two races.
        ++gWorld.raceStarts;
        gWorld.raceMode = mode;
        rig.Frame();
    }
    MenuRig rig;
};

TEST(CheatsPage, SyncCopiesOnlyTheImmediateCheatsAndNotInADemoRace) {
    CheatsRig c;
    ASSERT_EQ(c.rig.Menu()->Page(), 4);
    D_80092B8C = kNitros | kSamePickups;
    c.rig.Frame();
    EXPECT_EQ(D_80092B88, kNitros);

    D_80092B88 = 0;
    // A non-zero D_80092B80 stops the copying: kNitros still stands in D_80092B8C, yet the cleared
    // race word stays 0 over two frames.
    D_80092B80 = 1;
    c.rig.Frames(2);
    EXPECT_EQ(D_80092B88, 0u);
    // Back to 0 with no frame in between, so test mode alone accounts for the word staying empty
    // below.
    D_80092B80 = 0;
    gWorld.testMode = 1;
    c.rig.Frames(2);
    EXPECT_EQ(D_80092B88, 0u);
}

TEST(CheatsPage, TurnAllOffKeepsTheGamesOtherBitsAndLeavesTheRaceWord) {
    CheatsRig c;
    D_80092B8C = 0xFFFFFFFF;
    c.rig.Frame();
    // Filled after the frame, so the race's word starts with every bit set. The drawing after the
    // click takes out the bits of 0x69B1, which leaves 0xFFFF964E.
    D_80092B88 = 0xFFFFFFFF;
    zp2menu::sRefillMode = 2;
    zp2menu::sPickupMix = 1;
    Press(c.rig, "Turn All Off");
    // The button clears 0x7FFB, that is bits 0 to 14 without bit 2. Bit 2, bit 15 and the upper
    // half stay.
    EXPECT_EQ(D_80092B8C, 0xFFFF8004u);
    EXPECT_EQ(zp2menu::sRefillMode, 0);
    EXPECT_EQ(zp2menu::sPickupMix, 0);
    // Only the immediate cheats leave the race's word, at the next drawing.
    EXPECT_EQ(D_80092B88, 0xFFFFFFFFu & ~0x69B1u | 0x8004u);
}

TEST(CheatsPage, FromNextRaceCheatsShowWhenTheyCount) {
    CheatsRig c;
    c.RaceStarts(1);
    c.ClickSwitch(3);  // Same Pickups
    EXPECT_EQ(D_80092B8C, kSamePickups);
    EXPECT_EQ(D_80092B88, 0u);
    EXPECT_EQ(c.Status("Same Pickups", "Turbo"), "Next Race");
    // With the race over, a chosen cheat reads as active even though its bit has not reached
    // D_80092B88 yet.
    ++gWorld.raceEnds;
    c.rig.Frames(2);
    EXPECT_EQ(c.Status("Same Pickups", "Turbo"), "Active");

    // Ships in force, switched off by Turn All Off in a counting race.
    D_80092B8C |= kShips;
    D_80092B88 |= kShips | kSamePickups;  // as the game copies them at the race's set-up
    c.RaceStarts(1);
    c.ScrollTo("Turn All Off");
    // Both bits leave D_80092B8C but stay in D_80092B88, as neither is in 0x69B1. A bit that only
    // the race's word still holds is what the rows report as "Off Next Race".
    Press(c.rig, "Turn All Off");
    c.ScrollTo("##cheat#7");
    EXPECT_EQ(c.Status("Ships", "Wireframe"), "Off Next Race");
    EXPECT_EQ(c.Status("Same Pickups", "Turbo"), "Off Next Race");

    // A demo race does not count.
    c.RaceStarts(14);
    // kShips is still in the race's word; mode 14 alone makes the row say nothing.
    EXPECT_EQ(c.Status("Ships", "Wireframe"), "");
}

TEST(CheatsPage, WireframeCannotBeSwitched) {
    CheatsRig c;
    c.ClickSwitch(8);
    EXPECT_EQ(D_80092B8C, 0u);
    const auto& t = gWorld.texts;
    EXPECT_NE(std::find(t.begin(), t.end(), "Not working in Brackenmoor yet."), t.end());
    // Even with its bit set by hand the row shows no status. This is the bit 2 that Turn All Off
    // leaves alone.
    D_80092B8C = 1u << 2;
    c.rig.Frame();
    // Wireframe is followed by this note and not by another cheat, so the note marks the end of
    // its row.
    EXPECT_EQ(c.Status("Wireframe", "Hide Race HUD, Overhead Camera, Rolling Camera, Blocky Textures and Grid Look "
                                    "are options on the Advanced page now, and don't count as cheats."),
              "");
}

TEST(CheatsPage, ImmediateCheatSwitchesReachTheRaceAtOnce) {
    CheatsRig c;
    c.RaceStarts(1);
    c.ClickSwitch(4);  // Turbo
    // Bit 11 is 0x800, part of 0x69B1, so one click changes both words without waiting for a new
    // race.
    EXPECT_EQ(D_80092B8C, 1u << 11);
    EXPECT_EQ(D_80092B88, 1u << 11);
    EXPECT_EQ(c.Status("Turbo", "Random Track"), "Active");
    c.ClickSwitch(4);
    EXPECT_EQ(D_80092B8C, 0u);
    EXPECT_EQ(D_80092B88, 0u);
}

TEST(CheatsPage, ARefillModeSwitchesRandomWeaponsOff) {
    CheatsRig c;
    D_80092B8C = kRandomWeapons | kNitros;
    D_80092B88 = kRandomWeapons;
    c.rig.Frame();
    c.ScrollTo("##refill");
    zp2test::Pick(c.rig, "##refill", "Power Weapons");
    EXPECT_EQ(zp2menu::sRefillMode, 3);
    // Choosing a refill mode drops kRandomWeapons alone; kNitros, set beside it, stays.
    EXPECT_EQ(D_80092B8C, kNitros);
    EXPECT_EQ(D_80092B88 & kRandomWeapons, 0u);

    zp2test::Pick(c.rig, "##refill", "One Item");
    EXPECT_EQ(zp2menu::sRefillMode, 4);
    c.ScrollTo("##refillitem");
    zp2test::Pick(c.rig, "##refillitem", "Rail Gun");
    // A copy of the lines the last Pick saw. The headings at 0, 10 and 19 take up lines of their
    // own, so list positions are not item numbers.
    const auto lines = zp2test::gSelectables;
    ASSERT_GE(lines.size(), 23u);
    EXPECT_EQ(lines[0], "-- Regular Weapons");
    EXPECT_EQ(lines[10], "-- Utility");
    EXPECT_EQ(lines[19], "-- Power");
    EXPECT_EQ(zp2menu::sRefillItem, 18);
    // The stored choice is 18 but the hook answers 30: it turns the menu's item into the game's
    // weapon number.
    EXPECT_EQ(zp2_refill_weapon(0), 30);
}

TEST(CheatsPage, CheatsEnteredTellsTheResultsWhetherCheatsAreOn) {
    CheatsRig c;
    D_80092B8C = kNitros;
    c.rig.Frame();
    EXPECT_EQ(zp2_cheats_entered(), kNitros);
    zp2menu::sRefillMode = 1;
    // Refill and mix have no bit in the cheat word, so either one in force adds bit 30 to the
    // answer.
    EXPECT_EQ(zp2_cheats_entered(), kNitros | 0x40000000u);
    zp2menu::sRefillMode = 0;
    zp2menu::sPickupMix = 2;  // chosen, not yet in force
    EXPECT_EQ(zp2_cheats_entered(), kNitros);
    zp2menu::sPickupMixLoaded = 2;
    EXPECT_EQ(zp2_cheats_entered(), kNitros | 0x40000000u);

    c.rig.cvars->SetInteger("gZp2.CheatProgress", 1);
    c.rig.Frame();
    EXPECT_EQ(zp2_cheats_entered(), 0u);
    // Test mode overrides the progress setting: the same cheats are reported again, without a
    // frame in between.
    gWorld.testMode = 1;
    EXPECT_EQ(zp2_cheats_entered(), kNitros | 0x40000000u);
}

TEST(CheatsPage, TestModeIgnoresEveryClick) {
    CheatsRig c;
    gWorld.testMode = 1;
    // This bit guards several controls at once: Turn All Off or a refill mode would clear it, and
    // the Turbo switch would add 0x800 beside it.
    D_80092B8C = kRandomWeapons;
    c.rig.Frame();
    c.ClickSwitch(4);
    c.ScrollTo("Turn All Off");
    Press(c.rig, "Turn All Off");
    c.ScrollTo("##refill");
    zp2test::Pick(c.rig, "##refill", "Every Item");
    c.rig.Frame();
    c.ScrollTo("##mix");
    zp2test::Pick(c.rig, "##mix", "Chaos");
    EXPECT_EQ(D_80092B8C, kRandomWeapons);
    EXPECT_EQ(zp2menu::sRefillMode, 0);
    EXPECT_EQ(zp2menu::sPickupMix, 0);
    c.ScrollTo("Unlock###unlock#0");
    Press(c.rig, "Unlock###unlock#0");
    // The first click did not even arm the unlock.
    EXPECT_EQ(gWidgets.count("Press Again###unlock"), 0u);
    c.ScrollTo("##setting#0");
    Press(c.rig, "##setting#0");
    EXPECT_EQ(c.rig.cvars->GetInteger("gZp2.CheatProgress", 0), 0);
}

TEST(CheatsPage, PickupMixNoteFollowsTheMixInForce) {
    CheatsRig c;
    c.RaceStarts(1);
    c.ScrollTo("##mix");
    zp2test::Pick(c.rig, "##mix", "Tripwire");
    EXPECT_EQ(zp2menu::sPickupMix, 2);
    const auto& t = gWorld.texts;
    auto from = std::find(t.begin(), t.end(), "Pickup Mix");
    ASSERT_NE(from, t.end());
    EXPECT_NE(std::find(from, t.end(), "Next Race"), t.end());
    zp2menu::sPickupMixLoaded = 2;
    c.rig.Frame();
    // The texts are filled anew by the frame, so the old iterator cannot be used again.
    from = std::find(t.begin(), t.end(), "Pickup Mix");
    EXPECT_NE(std::find(from, t.end(), "Active"), t.end());
}

// The track rows' layout words, rows 0..12.
s32& Layout(int t, int l) { return D_80182EA8.bestTimes[t].layoutFlags[l]; }

TEST(CheatsPage, AllTracksIsDoneOnlyWithEveryLayoutAndAddsOnlyTheMissingOnes) {
    const Zp2Menu::Unlock& allTracks = Zp2Menu::kUnlocks[0];
    std::memset(&D_80182EA8, 0, sizeof(D_80182EA8));
    // Any non-zero word counts as unlocked; 5 stands for a value the menu did not write.
    for (int t = 0; t < 12; ++t)
        for (int l = 0; l < 3; ++l) Layout(t, l) = 5;
    EXPECT_TRUE(Zp2Menu::UnlockDone(allTracks, false));
    EXPECT_FALSE(Zp2Menu::UnlockDone(Zp2Menu::kUnlocks[1], false));
    // One zero among the 36 words is enough to make the unlock incomplete.
    Layout(11, 2) = 0;
    EXPECT_FALSE(Zp2Menu::UnlockDone(allTracks, false));

    CheatsRig c;  // the record starts empty
    // The 7 and the 9 are words already earned, which the unlock has to leave as they are.
    Layout(0, 0) = 7;
    Layout(11, 2) = 9;
    c.ScrollTo("Unlock###unlock#0");
    Press(c.rig, "Unlock###unlock#0");
    EXPECT_EQ(Layout(0, 1), 0);  // armed only
    Press(c.rig, "Press Again###unlock");
    for (int t = 0; t < 12; ++t)
        for (int l = 0; l < 6; ++l) {
            SCOPED_TRACE(testing::Message() << t << " " << l);
            // Layouts 3 to 5 stay 0, the two earned words keep their values, and the other 34
            // become 1.
            const int want = l >= 3 ? 0 : t == 0 && l == 0 ? 7 : t == 11 && l == 2 ? 9 : 1;
            EXPECT_EQ(Layout(t, l), want);
        }
    for (int l = 0; l < 6; ++l) EXPECT_EQ(Layout(12, l), 0);
    c.rig.Frame();
    const auto& t = gWorld.texts;
    EXPECT_NE(std::find(t.begin(), t.end(), "Unlocked"), t.end());
    EXPECT_TRUE(Zp2Menu::UnlockDone(allTracks, true));  // nothing left to change
}

TEST(CheatsPage, LeagueAndSecondRiderUnlocksWriteTheirWords) {
    CheatsRig c;
    // Rows 0..6 are buttons while nothing is unlocked: Mirrored Contest is the sixth.
    c.ScrollTo("Unlock###unlock#6");
    Press(c.rig, "Unlock###unlock#5");
    Press(c.rig, "Press Again###unlock");
    EXPECT_EQ(D_80182EA8.leagueWords[4], 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(D_80182EA8.leagueWords[i], 0);
    const char* record = reinterpret_cast<const char*>(&D_80182EA8);
    EXPECT_EQ(*reinterpret_cast<const s32*>(record + 2868), 1);

    // Now one button fewer: Second Riders is the sixth (index 5).
    c.rig.Frame();
    Press(c.rig, "Unlock###unlock#5");
    Press(c.rig, "Press Again###unlock");
    // Thirteen words from byte 2872 end at 2920, so the word at 2924 is the first that must stay
    // 0.
    for (int b = 0; b < 13; ++b) EXPECT_EQ(*reinterpret_cast<const s32*>(record + 2872 + 4 * b), 1) << b;
    EXPECT_EQ(*reinterpret_cast<const s32*>(record + 2924), 0);
}

TEST(CheatsPage, ASecondPressAfterFourSecondsOnlyArmsAgain) {
    CheatsRig c;
    c.ScrollTo("Unlock###unlock#2");
    Press(c.rig, "Unlock###unlock#2");  // Second Contest League
    ASSERT_EQ(gWidgets.count("Press Again###unlock"), 1u);
    // The clock jumps past the four seconds in which a second press would count.
    c.rig.FrameAt(c.rig.Now() + 4.1);
    c.rig.Frame();
    // gWidgets can still hold the label from an earlier frame, so it is taken out and a new frame
    // shows whether the button is drawn again.
    gWidgets.erase("Press Again###unlock");
    c.rig.Frame();
    EXPECT_EQ(gWidgets.count("Press Again###unlock"), 0u);
    Press(c.rig, "Unlock###unlock#2");
    EXPECT_EQ(D_80182EA8.leagueWords[0], 0);
    Press(c.rig, "Press Again###unlock");
    EXPECT_EQ(D_80182EA8.leagueWords[0], 1);
}

}  // namespace
