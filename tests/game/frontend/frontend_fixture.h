// What the front-end tests share: the kit's archive with the help bar's texts,
// the game's screen records holding their real callbacks, and a run on a game
// thread in a child.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/frontend/frontend.h"
#include "game/frontend/framework.h"
#include "tests/game/core/screen_fixture.h"
#include "tests/game/frontend/draw_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace fetest {

using zp2test::ChildChecks;

// Character widths (the spacing of -1 comes off each advance): k advances
// 10 pixels, m 11, w 40, n 1.
inline void Widths() { sWidths = {{'k', 11}, {'m', 12}, {'w', 41}, {'n', 2}, {' ', 10}}; }

enum Text : int32_t {
    kEmpty,
    kShort,
    kTwoLines,
    kFits,      // 240 pixels
    kTooWide,   // 241 pixels
    kMarked,    // short, with %-
    kWide,      // 400 pixels
    kNoLines,   // an empty first line
    kThin,      // 400 characters of one pixel
    kTexts,
};
inline std::vector<std::u16string> Strings() {
    return {u"",
            u"kkkk",
            u"kkkk\nmmmm",
            std::u16string(24, 'k'),
            std::u16string(23, 'k') + u"m",
            u"%-kk",
            std::u16string(10, 'w'),
            u"\nkkkk",
            std::u16string(400, 'n')};
}

inline fekit::Archive HelpArchive() {
    fekit::Archive a;
    a.Texts(Strings());
    return a;
}


// The help bar's and the message box's records hold their callbacks, as the
// game's data fill leaves them.
inline void GameScreens() {
    auto word = [](auto f) { return GameWord(reinterpret_cast<const void*>(f)); };
    D_800E40F8 = {word(&func_800D7B40), word(&func_800D7BC4), word(&func_800D7C84), word(&func_800D7EBC), 1, {}};
    D_800E4118 = {word(&func_800DAD24), word(&func_800DAD2C), word(&func_800DAD34), word(&func_800DAEC4), 1, {}};
}

// An empty screen list, no help-bar state, the front end idle.
inline void Reset(const fekit::FrontEnd& fe) {
    screens::Reset();
    GameScreens();
    Widths();
    sTexts.clear();
    for (int32_t id = 0; id < kTexts; ++id) sTexts[id] = fe.Text(uint32_t(id));
    sSlots = zp2test::TestWord(0x70000);
    sSceneAdvances = true;
    D_800E4A9C = 0;
    D_800E4110 = D_800E4114 = 0;
    D_800E410C = 0;
    D_800E6DE4 = 0;
    D_80182E88 = -2;
    zp2test::ClearWatchedCalls();
}

// The help-bar screen opened through the list and run for one frame, then
// the front end's brightness (-1: as the opening left it).
inline void OpenHelpBar(int32_t brightness = 255) {
    func_80061FB4(GameWord(&D_800E40F8), -1, 0);
    fekit::Frame();
    if (brightness >= 0) D_800E6DF0 = brightness;
}

inline std::vector<HelpEntry> Entries() {
    if (D_800E410C == 0) return {};
    const HelpEntry* e = GamePtr<HelpEntry>(func_800639B0(D_800E410C));
    return std::vector<HelpEntry>(e, e + D_800E6DE4);
}
inline HelpEntry& Top() { return GamePtr<HelpEntry>(func_800639B0(D_800E410C))[D_800E6DE4 - 1]; }

// Bytes free in the resource area.
inline u32 FreeBytes() {
    u32 total = 0, largest = 0, count = 0;
    func_80063954(GameWord(&total), GameWord(&largest), GameWord(&count));
    return total;
}

// The front-end screen record with the framework's callbacks (its draw only
// ages the closing pages), unfaded, with a short attract help text.
inline void AgeingDraw(u32, s32) { frontend::AgeClosingPages(); }
inline void PageScreen() {
    auto fn = [](auto f) { return GameWord(reinterpret_cast<const void*>(f)); };
    D_800E1F30 = {};
    D_800E1F30.screen = {fn(&func_800C51D8), fn(&func_800C5320), fn(&func_800C5C9C), fn(&AgeingDraw), 1, {}};
    D_800E1F7C = 0.0f;
    D_800E3684 = kShort;
}
// Player 0's buttons for one frame.
inline fekit::Pads Press(uint16_t buttons) {
    fekit::Pads p;
    p.buttons[0] = buttons;
    return p;
}
// Frames until page is current and still; false when 200 frames were not enough.
inline bool Until(u32 page) {
    for (int i = 0; i < 200; ++i) {
        fekit::Frame();
        if (frontend::Menu().currentPage == page && D_800E4A9C == 0) return true;
    }
    return false;
}

// Runs body on a game thread in a child over the archive.
inline void OnFrontEnd(const fekit::Archive& archive, const std::function<int(fekit::FrontEnd&)>& body) {
    auto r = zp2test::RunGameThread([&] {
        fekit::FrontEnd fe(archive);
        Reset(fe);
        return body(fe);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

}  // namespace fetest
