// The Audio and Saves pages and the music-key rows on the rig: the PC music player, the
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
#include "tests/support/child_process.h"
#include "tests/support/pak_image_shape.h"
#include "tests/support/sdl_events.h"
#include "tests/support/virtual_pad.h"
#include "zp2_data.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fields play two parts: some are answers that the wraps below give to the menu, and the
// vectors record what the menu called. A test sets the first kind and reads the second.
struct AudioWorld {
    // Track counts indexed by music mode. Index 1 is PC: setting it to 12 makes the page say "PC
    // 12".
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
// The linker sends calls for the wrapped symbol to a function named __wrap_ plus that symbol. The
// C++ functions are therefore spelled with their mangled names inside extern "C", which keeps them
// from being mangled again. Changing a real function's parameters changes its mangled name, and
// the wrap has to follow. A mode outside 0 to 5 has no tracks.
int __wrap__Z15Zp2PcMusicCounti(int mode) { return mode >= 0 && mode < 6 ? gAudio.counts[mode] : 0; }
int __wrap__Z16Zp2PcMusicTracksv() { return gAudio.counts[1]; }
// Answers with the folder it was given, as if the search had succeeded there, and records the call
// so that tests can count searches.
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
// The three setters share one list, tagged by letter, so a test can tell which volume was set, in
// which order, and that the others were left alone.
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

// Compares whole strings, so a text that merely contains the wanted words does not count.
bool Drew(const std::string& text) {
    return std::find(gWorld.texts.begin(), gWorld.texts.end(), text) != gWorld.texts.end();
}

// The window open on the Audio page.
struct AudioRig {
    explicit AudioRig(const std::string& config = "") : rig(config) {
        // The reset runs after the MenuRig member is built and before the window is installed.
        // Tests therefore change gAudio after constructing the rig; anything set earlier is lost
        // here.
        gAudio = AudioWorld{};
        rig.window->height = 1440;
        rig.Install(true);
        rig.Frame();
        rig.Tap(SDLK_ESCAPE);
        // One press of R1 moves from the page the window opens on to page 1, Audio. SavesRig needs
        // three presses to reach page 3, so a change in the order of the pages breaks both.
        rig.Press(ImGuiEx::Key_GamepadR1);
        rig.MouseAt(5, 5);
        rig.Frames(2);
    }
    // Wheels the page until that widget is inside it.
    void ScrollTo(const std::string& label) {
        // The scrolling part of the page is a child window, found by a piece of its name. The loop
        // has no break, so the last match is used.
        ImGuiWindow* body = nullptr;
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::strstr(w->Name, "/##body_")) body = w;
        ASSERT_NE(body, nullptr);
        // Stops once the widget's lower edge is within the visible area, or after 40 steps, so
        // that a widget that cannot be reached does not hang the test. It wheels downwards only; a
        // widget above the visible area is not brought back.
        for (int i = 0; i < 40 && Widget(label).max.y > body->InnerClipRect.Max.y; ++i) {
            rig.MouseAt(body->Pos.x + body->Size.x / 2, body->Pos.y + body->Size.y / 2);
            ImGui::GetIO().MouseWheel = -1;
            rig.Frame();
            // The wheel goes back to zero before the second frame, so the loop measures the widget
            // again after a frame without wheel input.
            ImGui::GetIO().MouseWheel = 0;
            rig.Frame();
        }
    }
    // The music-key row buttons of the last frame, in order.
    static zp2test::WidgetRect KeyRow(int i) {
        // ImGui takes a widget's identity from the part after "###", so the visible text may
        // change with the keys while the suffix still marks the row. The order of drawing gives
        // the row number.
        std::vector<zp2test::WidgetRect> rows;
        for (const auto& [label, rect] : gDrawOrder)
            if (label.ends_with("###musickey")) rows.push_back(rect);
        EXPECT_LT(static_cast<size_t>(i), rows.size());
        // An index past the end, or a negative one that turns into a huge size_t, fails the test
        // and yields an empty rectangle instead of reading outside the vector.
        return static_cast<size_t>(i) < rows.size() ? rows[i] : zp2test::WidgetRect{};
    }
    static std::string KeyText(int i) {
        int n = 0;
        // The && counts n up on music-key labels alone. The 11 is the length of "###musickey":
        // "P###musickey" has 12 characters and gives "P".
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
    // Returns "?" when nothing is stored, which is different from "none", the stored word for a
    // key or button that was taken away.
    std::string Stored(int i, const char* what) {
        return rig.cvars->GetString((std::string(MusicKeys::k[i].baseKey) + what).c_str(), "?");
    }
    MenuRig rig;
};

// These are the places of the rows on the page and also the indexes into MusicKeys::k and
// SetMusicKey, so the three orders have to agree.
constexpr int kPrevious = 0, kNext = 1, kPause = 2;

TEST(MusicKeys, AKeyOrButtonGivenToOneActionIsTakenFromTheOthers) {
    AudioRig a;
    ASSERT_EQ(a.rig.Menu()->Page(), 1);
    a.ScrollTo("##musicpopup");
    EXPECT_EQ(AudioRig::KeyText(kPrevious), "[");
    EXPECT_EQ(AudioRig::KeyText(kNext), "]   or   RB");
    EXPECT_EQ(AudioRig::KeyText(kPause), "P   or   Right stick click");

    // P starts as Pause's key. Giving it to Next replaces "]" there but keeps RB, and Pause is
    // left with its stick click alone.
    a.Listen(kNext);
    EXPECT_TRUE(AudioRig::KeyText(kNext).starts_with("Press a key or button...  "));
    a.rig.Press(ImGuiEx::Key_P);
    a.rig.Frames(2);
    EXPECT_EQ(AudioRig::KeyText(kNext), "P   or   RB");
    EXPECT_EQ(AudioRig::KeyText(kPause), "Right stick click");
    EXPECT_EQ(a.Stored(kPause, "Key"), "none");
    EXPECT_EQ(a.Stored(kNext, "Key"), "P");

    // Key 0 gives Pause no key, and button 10 is the one shown as RB. Next held RB, so it loses it
    // and keeps P, the reverse of the exchange above.
    a.rig.Menu()->SetMusicKey(kPause, 0, 10);
    a.rig.Frame();
    EXPECT_EQ(AudioRig::KeyText(kNext), "P");
    EXPECT_EQ(AudioRig::KeyText(kPause), "RB");
    EXPECT_EQ(a.Stored(kPause, "Button"), "rightshoulder");
    EXPECT_EQ(a.Stored(kNext, "Button"), "none");
    // Previous was not touched, yet its default is now stored by name where an unchanged setup
    // reads "?". A change writes the other rows too.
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
        // The window must be open again before the next round, because Listen finds its row among
        // the buttons that were drawn.
        if (!a.rig.Shown()) a.rig.Tap(SDLK_ESCAPE);  // Esc also closes the window
        a.rig.Frames(2);
        EXPECT_EQ(a.Stored(kPrevious, "Key"), "?");  // nothing stored
    }
    // The same row now accepts a comma, which shows that the earlier presses were refused because
    // of the keys and not because the row had stopped listening.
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
    // Six seconds outlast the device choice. While it was still waiting, Delete would arrive as a
    // candidate for the new key and not as the command to clear the row.
    a.rig.FrameAt(a.rig.Now() + 6);
    a.rig.Frames(3);
    a.rig.Press(ImGuiEx::Key_Delete);
    a.rig.Frame();
    EXPECT_EQ(AudioRig::KeyText(kPause), "Not Set");
    // Delete clears the key and the button together and stores "none" for both, so the empty row
    // is a stored choice and not a return to the defaults.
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
    // Next already has RB by default, but no race button uses it yet, so there is nothing to warn
    // about.
    EXPECT_FALSE(Drew(hint));
    Ship::MappingKey key;
    key.bitmask = 0x0004;  // C Down: Nitro
    key.source = Ship::InputSource::SdlButton;
    key.input = 10;
    // Port 0 is player 1. The new mapping uses button 10, the same as Next's, and that overlap
    // brings up the hint.
    a.rig.deck->GetControllerByPort(0)->GetButton(0x0004)->AddButtonMapping(
        Ship::ButtonMappingFactory::CreateButtonMappingFromKey(key));
    a.rig.Frame();
    EXPECT_TRUE(Drew(hint));
    // Button 1 is not button 10 or 11.
    a.rig.Menu()->SetMusicKey(kNext, ImGuiEx::Key_RightBracket, 1);
    a.rig.Frame();
    // The race mapping is still there; the hint goes because Next moved from button 10 to button
    // 1.
    EXPECT_FALSE(Drew(hint));
}

TEST(AudioPage, VolumesShowAsPercentAndStoreTheirWordInBothRecords) {
    // The scale is 0x10000 for 100%, so 0x8000 is 50. The way back drops the fraction: 33% of
    // 65,536 is 21,626.88, stored as 21,626 or 0x547A. Percentages outside 0 to 100 are clamped,
    // so 150 gives the full word and -5 gives 0.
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
    // Forgets earlier setter calls, so that what is checked below comes from the drag.
    gAudio.volumes.clear();
    const zp2test::WidgetRect music = Widget("##vol#1");
    // The drag ends 40 pixels beyond the slider's right edge, which must stop at 100% and not run
    // past it.
    zp2test::Drag(a.rig, "##vol#1", music.max.x + 40);
    EXPECT_EQ(D_80182EA8.musicVolume, 0x10000);
    // The volume lives in two records, and the slider has to write both or they would disagree.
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
    // The folder shown is the track folder less its last four parts: pc, music, data and Zephrane
    // 2 go, which leaves /games/steamapps/common.
    EXPECT_TRUE(Drew("Found: PC 12, ZP1 0, ZP3 0, ZPRA 0 tracks in /games/steamapps/common"));
    // The stored 3 still has no tracks, but drawing the page does not overwrite it, so the choice
    // can count again once its tracks are found.
    EXPECT_EQ(a.rig.cvars->GetInteger("gZp2.Music", -1), 3);

    // With the output not at full rate the new mode is still stored and handed over at once; the
    // page just adds the advice to restart.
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
    // The callback runs on a thread other than the one that draws, so the folder has to be kept
    // until the next frame picks it up. The list ends with a null pointer. A list with no entries
    // and a null list both mean that nothing was chosen, and coming after the real choice they
    // must not erase it.
    std::thread dialog([] {
        const char* folders[] = {"/somewhere/Zephrane 2", nullptr};
        Zp2Menu::OnMusicFolder(nullptr, folders, -1);
        const char* cancelled[] = {nullptr};
        Zp2Menu::OnMusicFolder(nullptr, cancelled, -1);
        Zp2Menu::OnMusicFolder(nullptr, nullptr, -1);
    });
    // Joining first makes sure that the callbacks are over before the frame that looks for their
    // result.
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
    // Four parts go: f, e, d and c, leaving /a/b. A slash at the end does not count as a part.
    // /a/b has just two parts to lose and stops at "/", while an empty path stays empty.
    EXPECT_EQ(Zp2MenuInstallFolder("/a/b/c/d/e/f"), "/a/b");
    EXPECT_EQ(Zp2MenuInstallFolder("/a/b/c/d/e/f/"), "/a/b");
    EXPECT_EQ(Zp2MenuInstallFolder("/a/b"), "/");
    EXPECT_EQ(Zp2MenuInstallFolder(""), "");
}

TEST(AudioPage, WithoutThePcVersionTheEffectsSwitchIsOffAndDisabled) {
    AudioRig a(R"({"CVars": {"gZp2": {"PcSfx": 1}}})");
    a.ScrollTo("##pcsfx");
    // The setting is stored as 1, but without the effects the switch is disabled, so the click
    // must not reach the setter.
    zp2test::Click(a.rig, "##pcsfx");
    EXPECT_TRUE(gAudio.sfxSets.empty());
    gAudio.sfxAvailable = true;
    a.rig.Frame();
    zp2test::Click(a.rig, "##pcsfx");
    // Once the effects are available the stored 1 shows as on, so the same click turns them off:
    // the setter gets false and 0 is stored.
    EXPECT_EQ(gAudio.sfxSets, std::vector<bool>{false});
    EXPECT_EQ(a.rig.cvars->GetInteger("gZp2.PcSfx", -1), 0);
}

}  // namespace

// ---- the Saves page: each case in a child of its own, in a fresh working folder ----

namespace {

// The twelve bytes not listed are zero, as for the rest of an array with too few initialisers.
constexpr std::array<uint8_t, 16> kSave = {44, 26, 47, 30};  // "SAVE"

// Makes the missing parent folders first, since opening a stream does not create them, and
// replaces a file that is already there.
void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The pak store reads its file once per process, in the working folder.
void InFreshFolder(const std::function<void()>& body) {
    zp2test::TempDir dir;
    zp2test::ChildOptions options;
    options.workDir = dir.path();
    const zp2test::ChildResult r = zp2test::RunInChild(
        [&] {
            body();
            // Failures recorded in the child do not reach the parent's test result. They are
            // turned into exit code 1, and the parent's check on that code prints the child's
            // output. An ASSERT that leaves the body early still gets here.
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        options);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// Files that a test wants the pak store to see must be written before this is built, because the
// store reads its file once in the process.
struct SavesRig {
    SavesRig() {
        rig.window->height = 1440;
        rig.Install(false);
        rig.Frame();
        rig.Tap(SDLK_ESCAPE);
        for (int i = 0; i < 3; ++i) rig.Press(ImGuiEx::Key_GamepadR1);
        rig.MouseAt(5, 5);
        rig.Frames(2);
    }
    MenuRig rig;
};

TEST(SavesPage, AnEmptyPakShowsNothingSavedAndEveryPageFree) {
    InFreshFolder([] {
        SavesRig s;
        ASSERT_EQ(s.rig.Menu()->Page(), 3);
        EXPECT_TRUE(Drew("Nothing saved yet"));
        // A pak has 128 pages, of which five are kept for its own tables, so 123 are free when no
        // file exists.
        EXPECT_TRUE(Drew("Free: 123 of 123 pages"));
        EXPECT_TRUE(Drew("No files in saves\\import"));
    });
}

TEST(SavesPage, DeleteAsksThenSaysSoAndAsksForARestartOnce) {
    InFreshFolder([] {
        // The note occupies pages 5 and 6, which is where the "2 pages" below comes from.
        Put("saves/zp2.mpk", zp2test::PakImageShape().Note(0, 1, 1, {5, 6}, kSave).Bytes());
        SavesRig s;
        EXPECT_TRUE(Drew("SAVE"));
        EXPECT_TRUE(Drew("2 pages"));
        zp2test::Click(s.rig, "Delete");
        s.rig.Frames(2);
        EXPECT_TRUE(Drew("Delete SAVE from the pak?"));
        zp2test::Click(s.rig, "Delete");  // the question's
        s.rig.Frames(2);
        EXPECT_TRUE(Drew("Deleted SAVE."));
        EXPECT_TRUE(Drew("Nothing saved yet"));
        EXPECT_TRUE(Drew("Saves changed. The game needs a restart to use them."));
        zp2test::Click(s.rig, "Later");
        s.rig.Frames(2);
        EXPECT_FALSE(Drew("Saves changed. The game needs a restart to use them."));
        // Later closes the question but not the need for a restart: the page keeps its own line
        // about it.
        EXPECT_TRUE(Drew("Restart the game to use the changed saves."));
        // The fresh folder had no backups, so a file found here was made by the delete.
        EXPECT_FALSE(std::filesystem::is_empty("saves/backups"));

        // A failed restart says so on the page.
        gWorld.restartWorks = false;
        zp2test::Click(s.rig, "Restart Now");
        s.rig.Frames(2);
        // The attempt is counted although it fails, so the message below follows a restart that
        // was really tried.
        EXPECT_EQ(gWorld.restarts, 1);
        EXPECT_TRUE(Drew("Could not restart by itself: quit and start the game again."));
    });
}

TEST(SavesPage, PakFilesAreThoseOfThePakKindsNewestNameFirst) {
    InFreshFolder([] {
        for (const char* f : {"saves/import/A.MPK", "saves/import/b.mpk1", "saves/import/c.txt", "saves/import/d.N64",
                              "saves/import/e.pak", "saves/backups/zp2-20260101-010101.mpk",
                              "saves/backups/zp2-20261231-235959.mpk"})
            Put(f, {1});
        // A folder whose name ends like a pak file must be left out of the list.
        std::filesystem::create_directories("saves/import/folder.mpk");
        // Endings match in either case and .txt is dropped. The names are sorted backwards, from
        // e.pak down to A.MPK.
        EXPECT_EQ(Zp2Menu::PakFilesIn("saves/import"), (std::vector<std::string>{"e.pak", "d.N64", "b.mpk1", "A.MPK"}));
        // The date and time in the name run from year to second with fixed widths, so sorting the
        // names backwards puts the newest backup first.
        EXPECT_EQ(Zp2Menu::PakFilesIn("saves/backups"),
                  (std::vector<std::string>{"zp2-20261231-235959.mpk", "zp2-20260101-010101.mpk"}));
        // A folder that does not exist gives an empty list and not an exception.
        EXPECT_TRUE(Zp2Menu::PakFilesIn("saves/missing").empty());
    });
}

TEST(SavesPage, ABrowsedFileIsAskedAboutAndANonPakLeavesThePakAsItWas) {
    InFreshFolder([] {
        const std::vector<uint8_t> pak = zp2test::PakImageShape().Note(0, 1, 1, {5}, kSave).Bytes();
        Put("saves/zp2.mpk", pak);
        Put("elsewhere/notes.txt", std::vector<uint8_t>(100, 'x'));
        SavesRig s;
        const char* cancelled[] = {nullptr};
        // Both forms of a cancelled dialog must leave the page without a question.
        Zp2Menu::OnBrowse(nullptr, cancelled, -1);
        Zp2Menu::OnBrowse(nullptr, nullptr, -1);
        s.rig.Frames(2);
        EXPECT_FALSE(Drew("Your current pak is backed up first (saves\\backups)."));
        const char* chosen[] = {"elsewhere/notes.txt", nullptr};
        // The thread is joined at once, so the callback has finished, and its strings are still
        // alive, before the next frame asks the question.
        std::thread([&] { Zp2Menu::OnBrowse(nullptr, chosen, -1); }).join();
        s.rig.Frames(2);
        EXPECT_TRUE(Drew("Replace what is on your pak with notes.txt?"));
        zp2test::Click(s.rig, "Replace");
        s.rig.Frames(2);
        bool reason = false;
        // The opening words are 25 characters long with their last space, so a longer text has to
        // carry an actual reason.
        for (const std::string& t : gWorld.texts) reason |= t.starts_with("Could not use that file: ") && t.size() > 25;
        EXPECT_TRUE(reason);
        EXPECT_TRUE(Drew("SAVE"));
        // The refused file changed nothing on the pak, so no restart is asked for.
        EXPECT_FALSE(Drew("Restart the game to use the changed saves."));
    });
}

TEST(SavesPage, AnExportIsNamedByTheLocalTime) {
    InFreshFolder([] {
        Put("saves/zp2.mpk", zp2test::PakImageShape().Note(0, 1, 1, {5}, kSave).Bytes());
        SavesRig s;
        zp2test::Click(s.rig, "Export a Copy");
        s.rig.Frame();
        std::string status;
        for (const std::string& t : gWorld.texts)
            if (t.starts_with("Saved a copy as ")) status = t;
        std::smatch m;
        // Eight digits of date and six of time are checked for their shape, not against the clock.
        // The group keeps the path for the size check, and the match points into status, which
        // must therefore outlive it.
        ASSERT_TRUE(std::regex_match(status, m, std::regex("Saved a copy as (saves/export/zp2-\\d{8}-\\d{6}\\.mpk)")))
            << status;
        // An export is the whole image, 128 pages of 256 bytes = 32,768, although the one note
        // fills a single page.
        EXPECT_EQ(std::filesystem::file_size(m[1].str()), 32768u);
    });
}

}  // namespace

namespace {

TEST(AudioPage, SearchAgainSavesNothingAndChoicesWithoutTracksCannotBePicked) {
    AudioRig a;
    gAudio.counts[1] = 5;
    a.rig.Frames(3);
    // Taken after some frames, so that saves made while the page opened are not counted against
    // the search.
    const int saves = gWorld.cvarSaves;
    zp2test::Click(a.rig, "Search Again");
    a.rig.Frames(3);
    EXPECT_EQ(gAudio.finds.size(), 1u);
    EXPECT_EQ(gWorld.cvarSaves, saves);
    // These four have no tracks in this setup, since just index 1 was filled. A click must leave
    // the setting unset, which reads as -1.
    for (const char* label : {"ZP1", "ZP3", "ZPRA", "Jukebox"}) {
        SCOPED_TRACE(label);
        zp2test::Click(a.rig, label);
        EXPECT_EQ(a.rig.cvars->GetInteger("gZp2.Music", -1), -1);
    }
    zp2test::Click(a.rig, "PC");
    a.rig.Frames(3);
    EXPECT_EQ(a.rig.cvars->GetInteger("gZp2.Music", -1), 1);
    EXPECT_GT(gWorld.cvarSaves, saves);  // a choice is saved
}

// A pad's View and Home are never a music action's button; another button is.
TEST(MusicKeys, TheMenuButtonsAreNeverTaken) {
    InFreshFolder([] {
        // Lets SDL deliver joystick events although no window of the test has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_Init(SDL_INIT_GAMECONTROLLER);
        SDL_VirtualJoystickDesc d = zp2test::VirtualPadDesc("Pad", 0x1209, 0x0001);
        const int index = SDL_JoystickAttachVirtualEx(&d);
        SDL_Joystick* pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr);
        // Setting a virtual button only stages the new state. The two updates carry it through the
        // joystick to the game controller, where the menu can see it.
        auto button = [&](int b, bool down) {
            SDL_JoystickSetVirtualButton(pad, b, down);
            SDL_JoystickUpdate();
            SDL_GameControllerUpdate();
        };
        AudioRig a;
        a.ScrollTo("##musicpopup");
        // The button is held for two frames and then released with more frames after it, so
        // neither the press nor the release may be taken as the new button.
        for (int menu : {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE}) {
            SCOPED_TRACE(menu);
            a.Listen(kPrevious);
            button(menu, true);
            a.rig.Frames(2);
            button(menu, false);
            a.rig.Frames(3);
            EXPECT_EQ(AudioRig::KeyText(kPrevious), "[");
        }
        // Y on the same row is accepted, so the row was listening. The button joins the key "["
        // and does not replace it.
        a.Listen(kPrevious);
        button(SDL_CONTROLLER_BUTTON_Y, true);
        a.rig.Frames(2);
        button(SDL_CONTROLLER_BUTTON_Y, false);
        a.rig.Frames(3);
        EXPECT_EQ(AudioRig::KeyText(kPrevious), "[   or   Y");
        EXPECT_EQ(a.Stored(kPrevious, "Button"), "y");
        SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(index);
    });
}

}  // namespace
