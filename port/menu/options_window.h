// The options window: installed as the GUI's menu, so the menu keys show and
// hide it. It does its per-frame work (the hooks' values, the cheats notice,
// the music keys and their popup, the mouse pointer) also while hidden.
#pragma once

#include "port/menu/action_table.h"
#include "portkit/gui/gui_window.h"

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ship {
class ConsoleVariable;
class ControlDeck;
class Controller;
class ControllerMapping;
class Window;
}  // namespace Ship

// The id the window blocks the game's input under while it is open.
constexpr int32_t kMenuInputBlock = 0x5A503201;

class Zp2Menu : public Ship::GuiWindow {
public:
    static constexpr const char* kName = "Brackenmoor Options";
    static constexpr int kPageCount = 6;
    static constexpr const char* kPages[kPageCount] = {"Graphics", "Audio", "Controls", "Saves", "Cheats", "Advanced"};

    // The deck may be null: the game's input is then never blocked.
    Zp2Menu(std::shared_ptr<Ship::ConsoleVariable> cvars, std::shared_ptr<Ship::Window> window,
            std::shared_ptr<Ship::ControlDeck> deck);

    void Draw() override;

    // Asks the GUI to write the settings after its next frame.
    void Save();
    void Close();
    // Saves and starts the program anew; this one then ends.
    void Restart();

    // The race camera's mode (0..2) and its three tuning values (0..100).
    void CamValues(int values[3], int* mode) const;

    int Page() const { return mPage; }
    const std::string& Status() const { return mStatus; }

    // A row of a two-column table, both cells with their padding.
    struct RowBox {
        ImVec2 min, max;
    };
    // Opens the next row and draws its label cell; the cursor is left in the control cell.
    RowBox RowText(const char* label, const char* tag, const char* help, bool enabled);
    bool Switch(const char* id, bool* value);
    // Lights the row in use; true while the mouse is over it.
    bool RowLight(const RowBox& box, bool useFocus);
    // A whole on/off row over an integer setting, stored and saved at once.
    bool SettingRow(const char* label, const char* help, const char* key, int fallback, bool enabled);
    // groups and descriptions may be null, as may any of their entries.
    bool ChoiceCell(const RowBox& box, const char* id, const char* const* labels, const char* const* groups,
                    const char* const* descriptions, int count, int* index, const char* note, bool highlightNote);

    // The keybinds table: one player's race actions and the bindings of each.
    using Action = zp2menu::Action;
    using Mappings = std::vector<std::pair<std::string, std::shared_ptr<Ship::ControllerMapping>>>;
    // What one binding cell shows.
    struct Slot {
        std::vector<std::string> ids;
        std::string text;
    };
    // The player's table (kActionCount rows), following the in-game button
    // layout of the profile in use; the standard table when there is none.
    const Action* ActionsFor(int player);
    // The profile whose layout ActionsFor last gave that player, null for the standard one.
    const ProfileRecord* LayoutProfile(int player) const;
    // Sorted by id.
    static Mappings MappingsOf(Ship::Controller& controller, const Action& action);
    static Slot SlotOf(Ship::Controller& controller, const Action& action, bool controllerColumn, bool n64Pad);
    static void Unbind(Ship::Controller& controller, const Action& action, const std::string& id);
    static std::string InputCvar(int player, const char* suffix);
    // Sets a music action's key and button, keeping both unique among the actions.
    void SetMusicKey(int i, int key, int button);
    // Writes the three actions' keys and buttons into the settings and saves.
    void StoreMusicKeys();
    // The folder dialog's answer, on a thread of its own.
    static void OnMusicFolder(void* userdata, const char* const* folders, int filter);
    // The pak files directly in a folder, by name from last to first (newest backup first).
    static std::vector<std::string> PakFilesIn(const std::string& folder);
    // Makes the folder when missing and shows it in the file manager.
    static void OpenFolder(const std::string& folder);
    // The file dialog's answer, on a thread of its own.
    static void OnBrowse(void* userdata, const char* const* files, int filter);

    // An unlock of the Cheats page: what one of the game's unlock passwords does.
    struct Unlock {
        const char* name;
        const char* description;
        int kind;   // 0 a league word, 1 track layouts, 2 second riders
        int value;  // the league, or the number of layouts
    };
    static const Unlock kUnlocks[7];
    // Whether the saved record has it; with apply, writes it and answers
    // false when that changed anything.
    static bool UnlockDone(const Unlock& unlock, bool apply);

    // The fixed aspect ratio, both 0 while the picture fills the window.
    void AspectNow(float* x, float* y) const;
    // Stores a whole view: a line count (0 none) forces the scale to 1.
    void ApplyView(int lines, float x, float y, float scale);
    // The picture size those settings give in the window, as "W x H".
    std::string SizeText(int lines, float scale) const;

protected:
    void DrawElement() override;
    void UpdateElement() override {}

private:
    // The cheats on now: the game's among bits 0..14 and the port's two.
    int CheatsOn() const;
    void CountRaces(double now);
    void MusicKeyStep(double now);
    void LoadMusicKeys();
    void Popup(std::string text, double now, double length);
    void TrackChange(double now);
    void Cursor(double now);
    void DrawBadge(int count);
    bool Capturing() const { return mCapture != 0 || mChoiceTarget >= 0; }

    // Pages and input capture.
    void DrawGraphics();
    void DrawAudio();
    void DrawControls();
    void DrawSaves();
    void DrawCheats();
    void DrawAdvanced();
    void DrawPictureStyle();
    void LookRow(int i);
    void DrawMusicKey(int i);
    void DrawKeybinds(int port);
    void DrawSlot(Ship::Controller& controller, int port, int i, const Slot& slot, bool controllerColumn);
    void OtherPlayer(int other, int self);
    void BindingDone(Ship::Controller& controller, const Action* actions, const std::string& id);
    void StartDeviceChoice(int target);
    void KeyCaptureStep();
    void DeviceChoiceStep();
    void StopListening(bool keepKitCapture);
    void TakeInput();

    // The window itself is the base's weak link: it owns the GUI, which owns this window.
    std::shared_ptr<Ship::ConsoleVariable> mCvars;
    std::shared_ptr<Ship::ControlDeck> mDeck;

    bool mWasOpen = false;
    bool mCursorSetUp = false;
    bool mCursorShown = true;
    bool mCursorVisibleSet = false;  // the window's visibility when the cursor was last set
    bool mGamepadLast = false;
    double mLastMouse = 0;

    int mPage = 0;
    int mArmedUnlock = -1;
    double mArmedAt = 0;

    int mRaceStarts = 0;
    bool mRaceCounts = false;
    int mRaceEnds = 0;
    bool mRandomWeapons = false;
    double mNoticeFrom = -1.0;

    int mDeleteSlot = -1;
    std::string mDeleteName;
    std::string mReplaceFile;
    std::string mStatus;
    bool mSavesChanged = false;
    bool mOpenRestartQuestion = false;

    int mBindPort = 0;
    int mBindAction = -1;
    bool mHotCell = false;
    int mCapture = 0;        // 0 idle, 1 waiting for release, 2 capturing, 3 ending
    int mChoiceTarget = -1;  // a player 0..3, 100 + a music action, -1 none
    int mChoiceState = 0;    // 1 waiting for release, 2 listening, 3 ending
    int mKeybindsPlayer = 0;
    bool mBindController = false;
    double mCaptureFrom = 0;
    double mChoiceFrom = 0;
    double mChoiceEnd = 0;
    int mResetQuestion = 0;
    std::vector<std::string> mReplacedIds;
    ImGuiConfigFlags mCaptureNav = 0;
    ImGuiConfigFlags mChoiceNav = 0;
    Action mActions[4][zp2menu::kActionCount] = {};
    uint32_t mLayoutFrom[4] = {0, 0, 0, 0};

    bool mMusicKeysLoaded = false;
    int mMusicKey[3] = {0, 0, 0};
    int mMusicButton[3] = {-1, -1, -1};
    bool mMusicHeld[3] = {false, false, false};

    // Choices the Graphics page remembers while the stored values would show a named entry.
    bool mCustomRate = false;
    bool mCustomShape = false;
    bool mCustomHeight = false;
    bool mWindowScale = false;
    bool mRendererQuestion = false;

    std::string mPopupText;
    double mPopupFrom = -1.0;
    double mPopupLength = 3.5;
    int mMusicStarts = 0;
};

// The speed check: one line of frame and tick rates in the top-left corner.
class Zp2StatsWindow : public Ship::GuiWindow {
public:
    static constexpr const char* kName = "Speed check";
    Zp2StatsWindow(std::shared_ptr<Ship::ConsoleVariable> cvars, std::shared_ptr<Ship::Window> window);
    void Draw() override;

protected:
    void DrawElement() override;
    void UpdateElement() override {}
};

// For a few seconds after start-up, how to open the options window.
class Zp2StartHint : public Ship::GuiWindow {
public:
    static constexpr const char* kName = "Start hint";
    Zp2StartHint(std::shared_ptr<Ship::ConsoleVariable> cvars, std::shared_ptr<Ship::Window> window);
    void Draw() override;

protected:
    void DrawElement() override {}
    void UpdateElement() override {}
};

// The speed check's line for the four figures of zp2_stats.
std::string Zp2StatsLine(const float stats[4]);
// A toast's alpha at age t of length seconds: in over 0.2 s, out over the last 0.8 s.
float Zp2ToastAlpha(double t, double length);
// A volume word 0..0x10000 as the nearest percent, and a percent as its word.
int Zp2MenuVolumePercent(int32_t word);
int32_t Zp2MenuVolumeWord(int percent);
// The PC version's install folder: its soundtrack folder less four components.
std::string Zp2MenuInstallFolder(const std::string& soundtrack);
