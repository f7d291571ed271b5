// The Audio page and its music-key rows on the rig: the PC music player, the
// PC effects and the game's volume setters are the test's answers (linker
// wraps), the volumes are the saved record's words.
#include "port/menu/music_key_table.h"
#include "port/menu/options_window.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/mapping_factory.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/port/menu/menu_rig.h"
#include "tests/port/menu/widget_map.h"
#include "tests/support/sdl_events.h"
#include "zp2_data.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct AudioWorld {
    int counts[6] = {0, 0, 0, 0, 0, 0};
    std::string dir;
    bool paused = false, fullRate = true, sfxAvailable = false;
    std::vector<std::string> finds;
    std::vector<int> sets;  // the choices handed over
    std::vector<std::pair<char, int>> volumes;  // 'e', 'm', 's' and the word
    std::vector<bool> sfxSets;
};
AudioWorld gAudio;

}  // namespace

extern "C" {
int __wrap__Z15Zp2PcMusicCounti(int mode) { return mode >= 0 && mode < 6 ? gAudio.counts[mode] : 0; }
int __wrap__Z16Zp2PcMusicTracksv() { return gAudio.counts[1]; }
std::string __wrap__Z14Zp2PcMusicFindRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(const std::string& f) {
    gAudio.finds.push_back(f);
    return f;
}
void __wrap__Z13Zp2PcMusicSetii(int mode, int) { gAudio.sets.push_back(mode); }
std::string __wrap__Z13Zp2PcMusicDirB5cxx11v() { return gAudio.dir; }
bool __wrap__Z16Zp2PcMusicPausedv() { return gAudio.paused; }
bool __wrap__Z18Zp2PcMusicFullRatev() { return gAudio.fullRate; }
bool __wrap__Z17Zp2PcSfxAvailablev() { return gAudio.sfxAvailable; }
void __wrap__Z11Zp2PcSfxSetb(bool on) { gAudio.sfxSets.push_back(on); }
void __wrap_func_8005CF84(s32 v) { gAudio.volumes.push_back({'e', v}); }
void __wrap_func_8005C8D4(s32 v) { gAudio.volumes.push_back({'m', v}); }
void __wrap_func_8005CF9C(s32 v) { gAudio.volumes.push_back({'s', v}); }
}

namespace {

using zp2test::ClickAt;
using zp2test::gDrawOrder;
using zp2test::gWidgets;
using zp2test::gWorld;
using zp2test::MenuRig;
using zp2test::Widget;

bool Drew(const std::string& text) {
    return std::find(gWorld.texts.begin(), gWorld.texts.end(), text) != gWorld.texts.end();
}

// The window open on the Audio page.
struct AudioRig {
    explicit AudioRig(const std::string& config = "") : rig(config) {
        gAudio = AudioWorld{};
        rig.window->height = 1440;
        rig.Install(true);
        rig.Frame();
        rig.Tap(SDLK_ESCAPE);
        rig.Press(ImGuiEx::Key_GamepadR1);
        rig.MouseAt(5, 5);
        rig.Frames(2);
    }
    // Wheels the page until that widget is inside it.
    void ScrollTo(const std::string& label) {
        ImGuiWindow* body = nullptr;
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::strstr(w->Name, "/##body_")) body = w;
        ASSERT_NE(body, nullptr);
        for (int i = 0; i < 40 && Widget(label).max.y > body->InnerClipRect.Max.y; ++i) {
            rig.MouseAt(body->Pos.x + body->Size.x / 2, body->Pos.y + body->Size.y / 2);
            ImGui::GetIO().MouseWheel = -1;
            rig.Frame();
            ImGui::GetIO().MouseWheel = 0;
            rig.Frame();
        }
    }
    // The music-key row buttons of the last frame, in order.
    static zp2test::WidgetRect KeyRow(int i) {
        std::vector<zp2test::WidgetRect> rows;
        for (const auto& [label, rect] : gDrawOrder)
            if (label.ends_with("###musickey")) rows.push_back(rect);
        EXPECT_LT(static_cast<size_t>(i), rows.size());
        return static_cast<size_t>(i) < rows.size() ? rows[i] : zp2test::WidgetRect{};
    }
    static std::string KeyText(int i) {
        int n = 0;
        for (const auto& [label, rect] : gDrawOrder)
            if (label.ends_with("###musickey") && n++ == i) return label.substr(0, label.size() - 11);
        return "?";
    }
    // Starts the device choice on row i and lets the click go.
    void Listen(int i) {
        ClickAt(rig, KeyRow(i).Centre());
        rig.FrameAt(rig.Now() + 0.2);
        rig.Frame();
    }
    std::string Stored(int i, const char* what) {
        return rig.cvars->GetString((std::string(MusicKeys::k[i].baseKey) + what).c_str(), "?");
    }
    MenuRig rig;
};

constexpr int kPrevious = 0, kNext = 1, kPause = 2;

TEST(MusicKeys, AKeyOrButtonGivenToOneActionIsTakenFromTheOthers) {
    AudioRig a;
    ASSERT_EQ(a.rig.Menu()->Page(), 1);
    a.ScrollTo("##musicpopup");
    EXPECT_EQ(AudioRig::KeyText(kPrevious), "[");
    EXPECT_EQ(AudioRig::KeyText(kNext), "]   or   RB");
    EXPECT_EQ(AudioRig::KeyText(kPause), "P   or   Right stick click");

    a.Listen(kNext);
    EXPECT_TRUE(AudioRig::KeyText(kNext).starts_with("Press a key or button...  "));
    a.rig.Press(ImGuiEx::Key_P);
    a.rig.Frames(2);
    EXPECT_EQ(AudioRig::KeyText(kNext), "P   or   RB");
    EXPECT_EQ(AudioRig::KeyText(kPause), "Right stick click");
    EXPECT_EQ(a.Stored(kPause, "Key"), "none");
    EXPECT_EQ(a.Stored(kNext, "Key"), "P");

    a.rig.Menu()->SetMusicKey(kPause, 0, 10);
    a.rig.Frame();
    EXPECT_EQ(AudioRig::KeyText(kNext), "P");
    EXPECT_EQ(AudioRig::KeyText(kPause), "RB");
    EXPECT_EQ(a.Stored(kPause, "Button"), "rightshoulder");
    EXPECT_EQ(a.Stored(kNext, "Button"), "none");
    EXPECT_EQ(a.Stored(kPrevious, "Key"), "LeftBracket");
}

TEST(MusicKeys, TheDeviceChoiceTakesAKeyButNeverTheMenuKeys) {
    AudioRig a;
    a.ScrollTo("##musicpopup");
    for (int key : {ImGuiEx::Key_Escape, ImGuiEx::Key_F1, ImGuiEx::Key_F11}) {
        SCOPED_TRACE(key);
        a.Listen(kPrevious);
        a.rig.Press(key);
        a.rig.Frames(3);
        if (!a.rig.Shown()) a.rig.Tap(SDLK_ESCAPE);  // Esc also closes the window
        a.rig.Frames(2);
        EXPECT_EQ(a.Stored(kPrevious, "Key"), "?");  // nothing stored
    }
    a.Listen(kPrevious);
    a.rig.Press(ImGuiEx::Key_Comma);
    a.rig.Frames(2);
    EXPECT_EQ(AudioRig::KeyText(kPrevious), ",");
    EXPECT_EQ(a.Stored(kPrevious, "Key"), "Comma");
}

TEST(MusicKeys, DeleteOnAFocusedRowShowsNotSet) {
    AudioRig a;
    a.ScrollTo("##musicpopup");
    // A click gives the row the focus; the choice it starts runs out.
    ClickAt(a.rig, AudioRig::KeyRow(kPause).Centre());
    a.rig.FrameAt(a.rig.Now() + 6);
    a.rig.Frames(3);
    a.rig.Press(ImGuiEx::Key_Delete);
    a.rig.Frame();
    EXPECT_EQ(AudioRig::KeyText(kPause), "Not Set");
    EXPECT_EQ(a.Stored(kPause, "Key"), "none");
    EXPECT_EQ(a.Stored(kPause, "Button"), "none");
    zp2test::Click(a.rig, "Default Keys");
    a.rig.Frame();
    EXPECT_EQ(AudioRig::KeyText(kPause), "P   or   Right stick click");
}

TEST(MusicKeys, AButtonPlayerOneAlsoRacesWithGetsAHint) {
    AudioRig a;
    a.ScrollTo("##musicpopup");
    const std::string hint = "Player 1's \"Nitro\" is also RB in a race: pressing it does both.";
    EXPECT_FALSE(Drew(hint));
    Ship::MappingKey key;
    key.bitmask = 0x0004;  // C Down: Nitro
    key.source = Ship::InputSource::SdlButton;
    key.input = 10;
    a.rig.deck->GetControllerByPort(0)->GetButton(0x0004)->AddButtonMapping(
        Ship::ButtonMappingFactory::CreateButtonMappingFromKey(key));
    a.rig.Frame();
    EXPECT_TRUE(Drew(hint));
    // Button 1 is not button 10 or 11.
    a.rig.Menu()->SetMusicKey(kNext, ImGuiEx::Key_RightBracket, 1);
    a.rig.Frame();
    EXPECT_FALSE(Drew(hint));
}

TEST(AudioPage, VolumesShowAsPercentAndStoreTheirWordInBothRecords) {
    EXPECT_EQ(Zp2MenuVolumePercent(0x8000), 50);
    EXPECT_EQ(Zp2MenuVolumePercent(0x10000), 100);
    EXPECT_EQ(Zp2MenuVolumeWord(33), 0x547A);
    EXPECT_EQ(Zp2MenuVolumeWord(75), 0xC000);
    EXPECT_EQ(Zp2MenuVolumeWord(100), 0x10000);
    EXPECT_EQ(Zp2MenuVolumeWord(150), 0x10000);
    EXPECT_EQ(Zp2MenuVolumeWord(-5), 0);

    AudioRig a;
    D_80182EA8.musicVolume = 0x8000;
    a.rig.Frame();
    EXPECT_TRUE(Drew("50%"));
    gAudio.volumes.clear();
    const zp2test::WidgetRect music = Widget("##vol#1");
    zp2test::Drag(a.rig, "##vol#1", music.max.x + 40);
    EXPECT_EQ(D_80182EA8.musicVolume, 0x10000);
    EXPECT_EQ(D_80184640.musicVolume, 0x10000);
    ASSERT_FALSE(gAudio.volumes.empty());
    EXPECT_EQ(gAudio.volumes.back(), std::make_pair('m', 0x10000));
    EXPECT_TRUE(std::all_of(gAudio.volumes.begin(), gAudio.volumes.end(), [](auto v) { return v.first == 'm'; }));
}

TEST(AudioPage, AStoredChoiceWithoutTracksCountsAsN64) {
    AudioRig a(R"({"CVars": {"gZp2": {"Music": 3}}})");
    a.rig.Frame();
    EXPECT_TRUE(Drew("Everything but N64 needs the PC version of Zephrane 2 (on Steam). It was not found on this "
                     "computer."));
    EXPECT_TRUE(Drew("Not found."));
    gAudio.counts[1] = 12;
    gAudio.dir = "/games/steamapps/common/Zephrane 2/data/music/pc";
    a.rig.Frame();
    EXPECT_TRUE(Drew("PC, ZP1, ZP3, ZPRA and Jukebox play music from your own copy of the PC version."));
    EXPECT_TRUE(Drew("Found: PC 12, ZP1 0, ZP3 0, ZPRA 0 tracks in /games/steamapps/common"));
    EXPECT_EQ(a.rig.cvars->GetInteger("gZp2.Music", -1), 3);

    gAudio.fullRate = false;
    zp2test::Click(a.rig, "PC");
    a.rig.Frame();
    EXPECT_EQ(a.rig.cvars->GetInteger("gZp2.Music", -1), 1);
    ASSERT_FALSE(gAudio.sets.empty());
    EXPECT_EQ(gAudio.sets.back(), 1);
    EXPECT_TRUE(Drew("Restart the game to hear it at full quality."));
}

TEST(AudioPage, AFolderFromTheDialogIsStoredSearchedAndSavedAtTheNextDrawing) {
    AudioRig a;
    std::thread dialog([] {
        const char* folders[] = {"/somewhere/Zephrane 2", nullptr};
        Zp2Menu::OnMusicFolder(nullptr, folders, -1);
        const char* cancelled[] = {nullptr};
        Zp2Menu::OnMusicFolder(nullptr, cancelled, -1);
        Zp2Menu::OnMusicFolder(nullptr, nullptr, -1);
    });
    dialog.join();
    a.rig.Frame();
    EXPECT_EQ(a.rig.cvars->GetString("gZp2.PcVersionDir", ""), "/somewhere/Zephrane 2");
    EXPECT_EQ(gAudio.finds, std::vector<std::string>{"/somewhere/Zephrane 2"});
    a.rig.Frames(2);
    EXPECT_EQ(gAudio.finds.size(), 1u);  // handed over once
    zp2test::Click(a.rig, "Search Again");
    EXPECT_EQ(gAudio.finds.size(), 2u);
}

TEST(AudioPage, InstallFolderLosesFourComponentsAndStopsAtTheRoot) {
    EXPECT_EQ(Zp2MenuInstallFolder("/a/b/c/d/e/f"), "/a/b");
    EXPECT_EQ(Zp2MenuInstallFolder("/a/b/c/d/e/f/"), "/a/b");
    EXPECT_EQ(Zp2MenuInstallFolder("/a/b"), "/");
    EXPECT_EQ(Zp2MenuInstallFolder(""), "");
}

TEST(AudioPage, WithoutThePcVersionTheEffectsSwitchIsOffAndDisabled) {
    AudioRig a(R"({"CVars": {"gZp2": {"PcSfx": 1}}})");
    a.ScrollTo("##pcsfx");
    zp2test::Click(a.rig, "##pcsfx");
    EXPECT_TRUE(gAudio.sfxSets.empty());
    gAudio.sfxAvailable = true;
    a.rig.Frame();
    zp2test::Click(a.rig, "##pcsfx");
    EXPECT_EQ(gAudio.sfxSets, std::vector<bool>{false});
    EXPECT_EQ(a.rig.cvars->GetInteger("gZp2.PcSfx", -1), 0);
}

}  // namespace
