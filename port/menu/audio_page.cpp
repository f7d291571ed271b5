// The Audio page: the game's three volumes, the music choice and the PC
// version's folder, what is playing, the music keys and the PC effects.
#include "game/sound/sound.h"
#include "port/audioout/audioout.h"
#include "port/menu/music_key_table.h"
#include "port/menu/options_window.h"
#include "port/pcmusic/pcmusic.h"
#include "port/pcsfx/pcsfx.h"
#include "port/portui/portui.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/imgui_ex.h"
#include "portkit/platform/dialog.h"
#include "zp2_data.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Draws the page from console variables, the game's saved record and the PC music state, and
// writes changes back at once. A stored music choice is kept even when it can't be played: a check
// on the track counts turns it into the N64 music for as long as it has no tracks. The folder
// dialog answers through a callback, which only leaves its result behind a mutex; the next drawing
// takes it, searches the folder and sets the music again.
constexpr float kControlEm = 14;

struct Choice {
    const char* label;
    const char* description;
};
constexpr Choice kChoices[6] = {
    {"N64", "The N64 game's own music."},
    {"PC", "The 1999 PC version's remixed, CD-quality soundtrack: each world has its own track."},
    {"ZP1", "Replaces track music with songs from Zephrane."},
    {"ZP3", "Replaces track music with songs from ZPIII: Zephrane Racing."},
    {"ZPRA", "Replaces track music with songs from ZPRA: Zephrane Racing Association."},
    {"Jukebox", "A random song from the entire library each race."},
};
constexpr const char* kNeedsPc =
    "Needs the PC version of Zephrane 2 (sold on Steam): its music is played from your own copy.";

// The folder the dialog chose, waiting for the page's next drawing.
std::mutex sMusicFolderMutex;
// Empty means that no answer is waiting. A second answer before the next drawing replaces the
// first.
std::string sMusicFolder;

// One slider: the member of the saved record it edits and the game function that gets the new
// value. In these words 65536 stands for 100%.
struct Volume {
    const char* label;
    int offset;  // in the saved record, also the slider's id
    s32 SavedRecord::*word;
    void (*apply)(s32);
};
const Volume kVolumes[3] = {
    {"Sound Effects", 2812, &SavedRecord::effectsVolume, &func_8005CF84},
    {"Music", 2816, &SavedRecord::musicVolume, &func_8005C8D4},
    {"Speech", 2820, &SavedRecord::speechVolume, &func_8005CF9C},
};

}  // namespace

// Rounds to the nearest percent by adding half of 65536 before the division: 32768 gives (3276800
// + 32768) / 65536 = 50. The 64-bit product keeps large words from overflowing.
int Zp2MenuVolumePercent(int32_t word) {
    return static_cast<int>((static_cast<int64_t>(word) * 100 + 32768) / 65536);
}

// Clamps first, because a number typed into an ImGui slider can lie outside its range. The
// division drops the fraction, but the rounding in Zp2MenuVolumePercent brings the same percent
// back: 33 becomes 21626, and 21626 reads as 33 again, so the slider doesn't creep.
int32_t Zp2MenuVolumeWord(int percent) {
    return static_cast<int32_t>(static_cast<int64_t>(std::clamp(percent, 0, 100)) * 65536 / 100);
}

// Goes up four folders from the soundtrack's: /g/a/b/c/d gives /g. The walk stops early at the
// root, or at an empty path when the input is relative or empty.
std::string Zp2MenuInstallFolder(const std::string& soundtrack) {
    std::filesystem::path p = std::filesystem::path(soundtrack).lexically_normal();
    // After a trailing separator the last component is empty, and taking it off would use up one
    // of the four steps, so /g/a/b/c/d/ is cut to /g/a/b/c/d first.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // a trailing separator
    for (int i = 0; i < 4 && p.has_relative_path(); ++i) p = p.parent_path();
    return p.string();
}

void Zp2Menu::OnMusicFolder(void*, const char* const* folders, int) {
    // A null list or an empty one carries no folder, so whatever is waiting stays as it was.
    if (!folders || !folders[0]) return;
    std::lock_guard lock(sMusicFolderMutex);
    sMusicFolder = folders[0];
}

void Zp2Menu::DrawAudio() {
    const int stored = mCvars->GetInteger("gZp2.Music", 0);
    // Gives the choice that can be played now: 1 to 5 with at least one track, otherwise 0, the
    // N64 music. It asks for the count at each call, so the same stored value can give another
    // answer after a search.
    auto effective = [&](int value) { return value >= 1 && value <= 5 && Zp2PcMusicCount(value) >= 1 ? value : 0; };
    {
        // The lock covers the search too; an answer that arrives meanwhile waits and is taken at a
        // later drawing.
        std::lock_guard lock(sMusicFolderMutex);
        if (!sMusicFolder.empty()) {
            mCvars->SetString("gZp2.PcVersionDir", sMusicFolder.c_str());
            Zp2PcMusicFind(sMusicFolder);
            sMusicFolder.clear();
            // Has to follow Zp2PcMusicFind: effective() then counts the tracks of the new folder,
            // and a stored choice that had fallen back to N64 can play.
            Zp2PcMusicSet(effective(stored), 100);
            Save();
        }
    }
    const int tracks = Zp2PcMusicTracks();
    const int choice = effective(mCvars->GetInteger("gZp2.Music", 0));
    if (!PortUi::BeginRows("##music", 11)) return;
    const float em = PortUi::Em();

    PortUi::Section("Volume");
    for (const Volume& v : kVolumes) {
        PortUi::Row(v.label, kControlEm);
        ImGui::PushID(v.offset);
        int percent = Zp2MenuVolumePercent(D_80182EA8.*v.word);
        if (ImGui::SliderInt("##vol", &percent, 0, 100, "%d%%")) {
            const int32_t word = Zp2MenuVolumeWord(percent);
            // Both records get the word, and so does the game's function; the slider reads only
            // the first record back at the next drawing.
            D_80182EA8.*v.word = word;
            D_80184640.*v.word = word;
            v.apply(word);
            Zp2PcMusicSet(choice, 100);
        }
        ImGui::PopID();
    }
    PortUi::Row("", kControlEm);
    PortUi::Hint("The game's own volume settings, the same as in its options screen. They are saved on the Controller "
                 "Pak with the game's other options, the next time the game saves.");

    PortUi::Section("Music");
    int clicked = -1;
    for (int value = 0; value < 6; ++value) {
        if (value == 0) PortUi::Row("Music", kControlEm);
        else if (value == 3) PortUi::Row("", kControlEm);
        else ImGui::SameLine(0, 0.5f * em);
        const bool disabled = value != 0 && Zp2PcMusicCount(value) == 0;
        ImGui::BeginDisabled(disabled);
        // Three choices to a line: three times 13/3 and two gaps of 0.5 make 14, the same as
        // kControlEm. The click is only noted here and acted on after the loop, so all six are
        // drawn against the same choice.
        if (PortUi::Choice(kChoices[value].label, value == choice, 13.0f / 3)) clicked = value;
        ImGui::EndDisabled();
        PortUi::Describe(disabled ? kNeedsPc : kChoices[value].description);
    }
    if (clicked >= 0) {
        mCvars->SetInteger("gZp2.Music", clicked);
        Zp2PcMusicSet(effective(clicked), 100);
        Save();
    }
    // Read again because a click above may have changed it; the hint and the lines below then fit
    // the new choice in the same drawing.
    const int now = effective(mCvars->GetInteger("gZp2.Music", 0));
    PortUi::Row("", kControlEm);
    std::string hint;
    if (tracks == 0)
        hint = "Everything but N64 needs the PC version of Zephrane 2 (on Steam). It was not found on this computer.";
    else if (now == 0) hint = "PC, ZP1, ZP3, ZPRA and Jukebox play music from your own copy of the PC version.";
    else if (now == 1)
        hint = "The PC version's remixed, CD-quality music tracks, from your own copy of it. The arenas and menus keep "
               "the N64 music.";
    else hint = std::string(kChoices[now].description) + " The arenas, menus and results keep the N64 music.";
    PortUi::Hint(hint.c_str());

    PortUi::Row("Now Playing", kControlEm);
    std::string playing = Zp2PcMusicNow();
    if (playing.empty()) playing = "N64 Music";
    if (Zp2PcMusicPaused()) playing += "   (Paused)";
    ImGui::TextUnformatted(playing.c_str());
    if (now != 0 && !Zp2PcMusicFullRate()) {
        PortUi::Row("", kControlEm);
        PortUi::Hint("Restart the game to hear it at full quality.");
    }

    PortUi::Row("PC Version", kControlEm);
    if (ImGui::Button("Browse...")) Ship::ShowOpenFolderDialog(&Zp2Menu::OnMusicFolder, this, false);
    PortUi::Describe("The folder the PC version is installed in. Steam's libraries are searched by themselves.");
    ImGui::SameLine();
    if (ImGui::Button("Search Again")) {
        Zp2PcMusicFind(mCvars->GetString("gZp2.PcVersionDir", ""));
        Zp2PcMusicSet(now, 100);
    }
    PortUi::Row("", kControlEm);
    const std::string found =
        tracks == 0 ? std::string("Not found.")
                    : "Found: PC " + std::to_string(Zp2PcMusicCount(1)) + ", ZP1 " +
                          std::to_string(Zp2PcMusicCount(2)) + ", ZP3 " + std::to_string(Zp2PcMusicCount(3)) +
                          ", ZPRA " + std::to_string(Zp2PcMusicCount(4)) + " tracks in " +
                          Zp2MenuInstallFolder(Zp2PcMusicDir());
    PortUi::Hint(found.c_str());

    PortUi::Section("Music Controls");
    for (int i = 0; i < MusicKeys::kCount; ++i) DrawMusicKey(i);
    PortUi::Row("Show Track Name", kControlEm);
    bool popup = mCvars->GetInteger("gZp2.MusicPopup", 1) != 0;
    if (ImGui::Checkbox("##musicpopup", &popup)) {
        mCvars->SetInteger("gZp2.MusicPopup", popup ? 1 : 0);
        Save();
    }
    PortUi::Describe("The \"Now playing\" line at the bottom of the screen when a race's music starts and when you "
                     "change or pause it. Off: nothing is shown.");
    PortUi::Row("", kControlEm);
    if (ImGui::Button("Default Keys")) {
        for (int i = 0; i < MusicKeys::kCount; ++i) {
            mMusicKey[i] = MusicKeys::k[i].defaultKey;
            mMusicButton[i] = MusicKeys::k[i].defaultButton;
        }
        StoreMusicKeys();
    }
    PortUi::Describe("Back to [ for Previous, ] or RB for Next, and P or the right stick's click for Pause.");
    PortUi::Row("", kControlEm);
    PortUi::Hint("For use while you race, with this menu closed. Choose a row and press the keyboard key or controller "
                 "button you want for it. In split screen only player 1's controller (and the keyboard) changes the "
                 "music.");

    PortUi::Section("Experimental");
    PortUi::Row("PC Version Sound Effects", kControlEm);
    const bool available = Zp2PcSfxAvailable();
    // Without the sound files the box shows unticked, but the stored setting is left alone and
    // counts again once they are available.
    bool sfx = available && mCvars->GetInteger("gZp2.PcSfx", 0) != 0;
    ImGui::BeginDisabled(!available);
    if (ImGui::Checkbox("##pcsfx", &sfx) && available) {
        mCvars->SetInteger("gZp2.PcSfx", sfx ? 1 : 0);
        Save();
        Zp2PcSfxSet(sfx);
    }
    ImGui::EndDisabled();
    PortUi::Describe(available ? "Off (Original): the N64 sound effects. On: the PC version's recordings of the same "
                                 "sounds, read from your copy of it, where it has them. The difference is small."
                               : "Needs the PC version of Zephrane 2 (Steam): its sound files were not found.");
    PortUi::EndRows();
}
