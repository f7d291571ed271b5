// The chooser window behind Zp2PickRom, visible here so tests can read its
// state; nothing else should need it.
#pragma once

#include "portkit/gui/gui_window.h"

#include <mutex>
#include <string>
#include <vector>

constexpr const char* kRomPickerName = "Brackenmoor: Choose Your ROM";

// What the chooser's loop knows after drawing a frame.
struct PickerActivity {
    int quietFrames = 0;       // frames drawn since the last event arrived
    bool inputQueued = false;  // input events the GUI has yet to take in
    bool inputHeld = false;    // a key, button or stick is held: repeats and drags need frames
    bool itemActive = false;   // a control is in use (a text field's cursor blinks)
};

// How long the chooser may wait for the next event before it draws again, in
// milliseconds; 0 means draw again after the short pause.
int PickerWaitMs(const PickerActivity& activity);

class RomPicker : public Ship::GuiWindow {
public:
    RomPicker(std::shared_ptr<Ship::ConsoleVariable> consoleVariables, std::shared_ptr<Ship::Window> window,
              std::string reason);

    // Checks one path and either accepts it or records why it was refused.
    void Try(const std::string& path);
    // The open-file dialog's answer; may run on another thread.
    static void OnBrowse(void* userdata, const char* const* files, int filter);

    void Draw() override;

    std::string Accepted();
    const std::string& Message() const { return mMessage; }
    const std::string& Reason() const { return mReason; }
    void SetReason(std::string reason) { mReason = std::move(reason); }
    const std::vector<std::string>& Candidates() const { return mCandidates; }
    void SetCandidates(std::vector<std::string> candidates) { mCandidates = std::move(candidates); }
    bool Browsing() const { return mBrowsing; }

protected:
    void DrawElement() override;
    void UpdateElement() override {}

private:
    void Browse();
    // Our stand-in for the desktop's open-file dialog when there is none.
    void DrawBrowser();
    void OpenFolder(const std::string& folder);

    std::string mReason;
    std::string mMessage;
    std::string mAccepted;
    std::string mPending;
    std::vector<std::string> mCandidates;
    std::mutex mMutex;
    bool mFocused = false;
    bool mCursorShown = false;

    bool mBrowsing = false;
    bool mBrowserAllFiles = false;
    bool mBrowserFocus = false;
    std::string mBrowserFolder;
    std::vector<std::string> mBrowserFolders;
    std::vector<std::string> mBrowserFiles;
    char mBrowserPath[1024] = {};
};
