/*
 * Shows a chooser window and keeps drawing it until a ROM passes the check or the window closes. A
 * file picked from the list is checked within the same frame, while an answer from the desktop
 * dialog or the built-in browser is parked in mPending and checked when the next frame is drawn.
 * Try stores the passing path in mAccepted, which the loop in Zp2PickRom reads after each frame.
 * Both strings are shared under mMutex, because the dialog may answer on another thread. Between
 * frames the loop either pauses briefly or waits for an event.
 */
#include "port/rompicker/rompicker.h"

#include "port/portui/portui.h"
#include "port/rompicker/rom_picker_window.h"
#include "port/main/startup_log.h"
#include "port/romdata/rom_intake.h"
#include "portkit/core/console_variable.h"
#include "portkit/fast/fast3d_window.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "portkit/platform/dialog.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenKey = "gZp2.RomPickerOpen";
const Ship::DialogFilter kFilters[] = {{"N64 ROM", "z64;n64;v64;zip"}, {"All Files", "*"}};
const ImVec4 kWarning(1.0f, 0.55f, 0.45f, 1.0f);

// Frames drawn after the last event before the chooser may wait: ImGui
// settles a change over a frame or two (sizes, focus, a tap's release).
constexpr int kSettleFrames = 4;
// While a text field is in use its cursor blinks in steps of 0.4 s or more.
constexpr int kBlinkStepMs = 100;
// With nothing on screen changing, a frame now and then all the same.
constexpr int kIdleMs = 1000;

bool InputHeld() {
    const ImGuiIO& io = ImGui::GetIO();
    for (bool down : io.KeysDown)
        if (down) return true;
    for (bool down : io.MouseDown)
        if (down) return true;
    // A stick counts from where the toolkit's stick navigation holds a direction.
    for (int key = ImGuiEx::Key_NamedKey_BEGIN; key < ImGuiEx::Key_Gamepad_END; ++key)
        if (ImGuiEx::IsKeyDown(key) || ImGuiEx::GetKeyAnalog(key) >= 0.3f) return true;
    return false;
}

void SleepTenMs() {
    // An interrupted nanosleep writes the remaining time back into left, so the retry sleeps only
    // the rest. Any other error ends the loop.
    timespec left{0, 10'000'000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// The legend promises Enter, but this ImGui presses the focused button with
// Space only (Enter is its text-input key): while Enter is held, Space is too.
void EnterActivates() {
    // Remembers that Space was pressed from here, so that releasing Enter does not also release a
    // Space the player holds.
    static bool sMirrored = false;
    ImGuiIO& io = ImGui::GetIO();
    const int enter = io.KeyMap[ImGuiKey_Enter], padEnter = io.KeyMap[ImGuiKey_KeyPadEnter];
    const int space = io.KeyMap[ImGuiKey_Space];
    const int keys = static_cast<int>(sizeof(io.KeysDown) / sizeof(io.KeysDown[0]));
    // An unmapped key can have a negative index, which must not reach KeysDown.
    auto valid = [keys](int k) { return k >= 0 && k < keys; };
    if (!valid(space)) return;
    const bool held = (valid(enter) && io.KeysDown[enter]) || (valid(padEnter) && io.KeysDown[padEnter]);
    if (held && !io.KeysDown[space]) {
        io.KeysDown[space] = true;
        sMirrored = true;
    } else if (!held && sMirrored) {
        io.KeysDown[space] = false;
        sMirrored = false;
    }
}

}  // namespace

RomPicker::RomPicker(std::shared_ptr<Ship::ConsoleVariable> consoleVariables, std::shared_ptr<Ship::Window> window,
                     std::string reason)
    : GuiWindow(std::move(consoleVariables), std::move(window), kOpenKey, true, kRomPickerName, ImVec2(-1, -1),
                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                    ImGuiWindowFlags_NoSavedSettings),
      mReason(std::move(reason)) {}

std::string RomPicker::Accepted() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAccepted;
}

// The check runs before the lock is taken, so a dialog answering meanwhile is not held up by it. A
// refused file changes only the message and leaves mAccepted alone.
void RomPicker::Try(const std::string& path) {
    const std::string reason = Zp2CheckRom(path);
    if (!reason.empty()) {
        mMessage = fs::path(path).filename().string() + ": " + reason;
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mAccepted = path;
    mMessage.clear();
}

// Runs as a plain callback with the picker as a raw pointer, so the picker must still exist when
// the dialog answers. It only stores the path, because Try also writes mMessage, which the drawing
// code reads without a lock. A second answer before the next frame replaces the first.
void RomPicker::OnBrowse(void* userdata, const char* const* files, int) {
    auto* self = static_cast<RomPicker*>(userdata);
    if (!self || !files || !files[0]) return;  // an error, or the player cancelled
    {
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mPending = files[0];
    }
    Fast::Fast3dWindow::Wake();  // the chooser may be waiting for input
}

// With nothing queued or held, 3 quiet frames give 0, while 4 give 1000 ms, or 100 ms if a text
// field is in use.
int PickerWaitMs(const PickerActivity& a) {
    if (a.quietFrames < kSettleFrames || a.inputQueued || a.inputHeld) return 0;
    return a.itemActive ? kBlinkStepMs : kIdleMs;
}

void RomPicker::Draw() {
    if (!IsVisible()) return;
    // Focus is asked for on the first visible draw only, so later frames do not pull it back.
    if (!mFocused) {
        ImGui::SetNextWindowFocus();
        mFocused = true;
    }
    PortUi::BeginScreen(44, 27);
    GuiWindow::Draw();
    PortUi::EndScreen();
}

void RomPicker::Browse() {
    if (!Ship::FindChooser().empty()) {
        Ship::ShowOpenFileDialog(&RomPicker::OnBrowse, this, kFilters, 2, false);
        return;
    }
    // No desktop chooser on this machine: browse inside the window instead.
    std::error_code ec;
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the working folder.
    std::string start = home && *home ? home : fs::current_path(ec).string();
    OpenFolder(start);
    mBrowserPath[0] = '\0';
    mBrowsing = true;
    mBrowserFocus = true;
}

// The new listing is built in locals and moved into the members at the end, so a folder that
// cannot be opened leaves the shown path and its entries in step. If reading breaks off part way,
// the entries found so far are shown.
void RomPicker::OpenFolder(const std::string& folder) {
    std::error_code ec;
    fs::path abs = fs::absolute(folder, ec).lexically_normal();
    if (ec) abs = folder;
    std::vector<std::string> folders, files;
    fs::directory_iterator it(abs, ec);
    if (ec) return;  // unreadable: stay where we are
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        // Dot entries stay hidden even under All Files, but such a path can still be typed.
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        if (it->is_directory(typeError)) folders.push_back(name);
        else if (it->is_regular_file(typeError) && (mBrowserAllFiles || LooksLikeRom(it->path())))
            files.push_back(name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    std::string text = abs.string();
    // A trailing slash would make parent_path return the same folder, so "[..]" on "/home/x/"
    // would only lead to "/home/x". The size test keeps the root "/" whole.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    mBrowserFolder = text;
    mBrowserFolders = std::move(folders);
    mBrowserFiles = std::move(files);
}

void RomPicker::DrawBrowser() {
    const float em = PortUi::Em();
    ImGui::TextUnformatted("Open ROM File");
    PortUi::Hint(mBrowserFolder.c_str());

    // Clicks are only noted while the lists are drawn and acted on at the end, because OpenFolder
    // replaces the very vectors the loops below walk.
    std::string openFolder, chosen;
    bool close = false;
    if (PortUi::Choice("N64 ROM", !mBrowserAllFiles, 7)) {
        mBrowserAllFiles = false;
        // Opening the same folder again rebuilds the file list under the new filter.
        openFolder = mBrowserFolder;
    }
    PortUi::Describe("Show ROM files only (.z64, .n64, .v64 and .zip).");
    ImGui::SameLine();
    if (PortUi::Choice("All Files", mBrowserAllFiles, 7)) {
        mBrowserAllFiles = true;
        openFolder = mBrowserFolder;
    }
    PortUi::Describe("Show every file.");

    // Keeps 5.5 em below the list for the path row, but never makes the list lower than 4 em: 30
    // em of room gives 24.5, and 8 em gives 4 rather than 2.5.
    const float listH = std::max(4 * em, ImGui::GetContentRegionAvail().y - 5.5f * em);
    if (ImGui::BeginChild("##entries", ImVec2(0, listH), false, ImGuiWindowFlags_NavFlattened)) {
        if (mBrowserFolder != "/") {
            if (ImGui::Selectable("[..]")) openFolder = fs::path(mBrowserFolder).parent_path().string();
            PortUi::Describe("Go up one folder.");
        }
        for (const std::string& name : mBrowserFolders) {
            if (ImGui::Selectable(("[" + name + "]").c_str())) openFolder = (fs::path(mBrowserFolder) / name).string();
            PortUi::Describe("Open this folder.");
        }
        for (const std::string& name : mBrowserFiles) {
            if (ImGui::Selectable(name.c_str())) chosen = (fs::path(mBrowserFolder) / name).string();
            PortUi::Describe("Use this file.");
        }
        if (mBrowserFolders.empty() && mBrowserFiles.empty()) PortUi::Hint("This folder holds no ROM files.");
    }
    // ImGui wants EndChild even when BeginChild returned false, so it stands outside the if.
    ImGui::EndChild();

    ImGui::TextUnformatted("File");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(8 * em, ImGui::GetContentRegionAvail().x - 12 * em));
    if (mBrowserFocus) {
        // This applies to the next widget, so it must come before the InputText. The flag is
        // cleared so that focus is taken once per opening, not on every frame.
        ImGui::SetKeyboardFocusHere();
        mBrowserFocus = false;
    }
    const bool entered = ImGui::InputText("##path", mBrowserPath, sizeof(mBrowserPath),
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    PortUi::Describe("Type a file or folder path, then press Enter.");
    ImGui::SameLine();
    const bool open = ImGui::Button("Open");
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) close = true;
    PortUi::Describe("Go back to the list without choosing.");

    if ((entered || open) && mBrowserPath[0]) {
        fs::path typed = mBrowserPath;
        // A relative path counts from the folder on show, not from the process's working folder:
        // "roms/a.z64" typed in /home/x means /home/x/roms/a.z64.
        if (typed.is_relative()) typed = fs::path(mBrowserFolder) / typed;
        std::error_code ec;
        // Anything that is not a folder, even a path that does not exist, goes on as the chosen
        // file and is left to Zp2CheckRom to judge.
        if (fs::is_directory(typed, ec)) {
            openFolder = typed.string();
            mBrowserPath[0] = '\0';
        } else {
            chosen = typed.string();
        }
    }
    if (!openFolder.empty()) OpenFolder(openFolder);
    if (!chosen.empty()) {
        // Handled like the desktop dialog's answer: tried at the next frame.
        std::lock_guard<std::mutex> lock(mMutex);
        mPending = chosen;
        close = true;
    }
    if (close) mBrowsing = false;
}

void RomPicker::DrawElement() {
    std::string pending;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The path is swapped out and the lock released before Try runs, since Try takes mMutex
        // itself and a std::mutex cannot be locked twice by one thread. The swap also empties
        // mPending, so each answer is tried once.
        pending.swap(mPending);
    }
    if (!pending.empty()) Try(pending);

    // Show the focus from the start, so Enter or A on the first control works
    // without a move first (this ImGui ignores them while the cursor is hidden).
    if (!mCursorShown && GImGui->NavId != 0 && GImGui->NavWindow &&
        GImGui->NavWindow->RootWindow == ImGui::GetCurrentWindow()->RootWindow) {
        // Done once, so that the cursor may be hidden again later. The test above compares root
        // windows because the focused control may sit in a child window.
        GImGui->NavDisableHighlight = false;
        mCursorShown = true;
    }
    PortUi::Header("Brackenmoor", "Choose Your ROM");
    if (PortUi::BeginBody(-1)) {
        if (mBrowsing) {
            DrawBrowser();
        } else {
            ImGui::TextWrapped(
                "This port plays from your own copy of Zephrane 2 (US version). Choose the ROM file (.z64, .n64 or "
                ".v64, or a .zip with it inside). The game keeps a copy in its own folder, so you only do this once "
                "and can move the original afterwards.");
            ImGui::Spacing();
            if (mCandidates.empty()) {
                PortUi::Hint("No ROM files found in the game's folder, Downloads, Desktop or Documents.");
            } else {
                ImGuiEx::SeparatorText("ROM Files Found on This PC");
                std::string chosen;
                for (size_t i = 0; i < mCandidates.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    if (ImGui::Selectable(mCandidates[i].c_str())) chosen = mCandidates[i];
                    ImGui::PopID();
                    PortUi::Describe("Use this file.");
                }
                // The check runs here on the drawing thread, so the frame is not finished until it
                // is done.
                if (!chosen.empty()) Try(chosen);
            }
            ImGui::Spacing();
            // When this opens the built-in browser, the switch shows from the next frame, as this
            // frame is already drawing the list.
            if (ImGui::Button("Browse...")) Browse();
            PortUi::Describe("Choose the file yourself, from anywhere on this PC.");
            ImGui::SameLine();
            // Replacing the list is fine at this point because the loop over it has ended.
            if (ImGui::Button("Look Again")) mCandidates = FindRoms();
            PortUi::Describe("Search the usual places again (after copying the ROM into the game's folder, say).");
            ImGui::SameLine();
            if (ImGui::Button("Quit")) {
                if (auto window = GetWindow()) window->Close();
            }
        }
        // Shown below either view, so a refusal is still seen after the browser has closed itself
        // on a choice.
        if (!mMessage.empty()) {
            ImGui::Spacing();
            ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
            // The message holds a file name, so it goes through "%s" to keep a percent sign in it
            // from being read as a format.
            ImGui::TextWrapped("%s", mMessage.c_str());
            ImGui::PopStyleColor();
        }
    }
    PortUi::EndBody();
    PortUi::Footer("Or put the ROM in the game's folder and choose Look again.", "D-Pad  Move        A  Choose",
                   "Arrow Keys and Enter, or the Mouse");
}

// Returns the accepted path, or an empty text when there is no window or it stops running first.
// It blocks until then, handling events and drawing frames itself.
std::string Zp2PickRom(std::shared_ptr<Ship::ConsoleVariable> consoleVariables, std::shared_ptr<Ship::Window> window,
                       const std::string& reason) {
    if (!window) return {};
    if (consoleVariables) consoleVariables->SetInteger(kOpenKey, 1);
    std::shared_ptr<Ship::Gui> gui = window->GetGui();

    // Start-up may reach us before the options window set the toolkit up.
    if (!PortUi::HasFonts() && !ImGui::GetIO().Fonts->IsBuilt())
        PortUi::InitForHeight(PortUi::Theme{}, static_cast<float>(window->GetHeight()));
    // Set only when the hook is free, so one installed earlier stays in place.
    if (!gShipGuiBeforeNewFrame) gShipGuiBeforeNewFrame = &PortUi::BeforeNewFrame;

    std::shared_ptr<RomPicker> picker;
    if (gui) picker = std::dynamic_pointer_cast<RomPicker>(gui->GetGuiWindow(kRomPickerName));
    if (!picker) {
        picker = std::make_shared<RomPicker>(consoleVariables, window, reason);
        // The window stays registered with the GUI after this function returns, which is how a
        // later call finds it by name.
        if (gui) gui->AddGuiWindow(picker);
    } else {
        picker->SetReason(reason);  // asked again: the same window, shown anew
    }
    picker->SetCandidates(FindRoms());
    picker->Show();

    ImGuiIO& io = ImGui::GetIO();
    constexpr ImGuiConfigFlags kNav = ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // Only the two navigation bits are saved. The restore after the loop clears both and puts
    // these back, so other flags changed meanwhile survive. If only keyboard navigation was on
    // before, gamepad navigation goes off again.
    const ImGuiConfigFlags before = io.ConfigFlags & kNav;

    static const Fast::F3DGfx kEndOnly[] = {{0xDF000000u, 0}};
    const Fast::MtxReplacements noReplacements;
    // Null for another kind of window. The loop then has no event count to watch, draws through
    // RunGuiOnly and pauses ten milliseconds after each frame.
    auto* fast = dynamic_cast<Fast::Fast3dWindow*>(window.get());
    std::string accepted;
    // Nothing changes on this screen by itself: once a change has settled
    // the loop waits for the next event instead of drawing every refresh.
    PickerActivity activity;
    uint64_t events = fast ? fast->EventCount() : 0;
    bool first = true;
    while (window->IsRunning()) {
        // Set on every pass, so navigation comes back even if something clears the flags while the
        // chooser is up.
        io.ConfigFlags |= kNav;
        window->HandleEvents();
        if (fast && fast->EventCount() != events) {
            events = fast->EventCount();
            // The count restarts before the frame is drawn and rises after it, so the frame that
            // follows an event counts as 1. Frames 1 to 3 get the short pause, and the loop may
            // wait from the fourth.
            activity.quietFrames = 0;
        }
        // Must come after the events are handled and before the frame is drawn, so that the frame
        // sees Space pressed along with Enter.
        EnterActivates();
        if (fast) fast->DrawAndRunGraphicsCommands(kEndOnly, noReplacements);
        else window->RunGuiOnly();
        if (first) Zp2StartupStep("chooser's first frame shown");
        first = false;
        // Read straight after drawing, where Try runs, so an accepted ROM ends the loop without a
        // further wait.
        accepted = picker->Accepted();
        if (!accepted.empty()) break;
        ++activity.quietFrames;
        activity.inputQueued = !ImGuiEx::InputQueue().empty();
        activity.inputHeld = InputHeld();
        activity.itemActive = ImGui::IsAnyItemActive();
        const int waitMs = fast ? PickerWaitMs(activity) : 0;
        // The short pause keeps the loop from spinning while it draws frame after frame.
        if (waitMs == 0) SleepTenMs();
        else fast->WaitForEvent(waitMs);
    }
    picker->Hide();
    io.ConfigFlags = (io.ConfigFlags & ~kNav) | before;
    // Closing the window wins over a ROM accepted in the same frame.
    if (!window->IsRunning()) accepted.clear();
    return accepted;
}
