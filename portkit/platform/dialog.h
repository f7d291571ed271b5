// Open-file and open-folder dialogs for SDL2, which has none: the desktop's
// own chooser program (zenity, or kdialog on KDE or when zenity is missing)
// is started directly with an argument vector (never through a shell) and
// its answer is handed to the callback the way SDL3's dialogs do it:
//   files == nullptr            an error, or no chooser program exists;
//   files[0] == nullptr         the user cancelled;
//   otherwise                   the chosen paths, ended by a null entry.
// The callback runs once, on a thread of its own; filter is always -1 (the
// choosers do not say which filter was in use).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Ship {

struct DialogFilter {
    const char* name;     // "N64 ROM"
    const char* pattern;  // "z64;n64;v64;zip", or "*"
};

using DialogCallback = void (*)(void* userdata, const char* const* files, int filter);

void ShowOpenFileDialog(DialogCallback callback, void* userdata, const DialogFilter* filters, int filterCount,
                        bool allowMany);
void ShowOpenFolderDialog(DialogCallback callback, void* userdata, bool allowMany);

// The pieces the dialogs are made of.

// The chooser program's path from PATH, or empty when there is none.
std::string FindChooser();

// The argument vector for a chooser program (argv[0] is the program).
std::vector<std::string> ChooserArguments(const std::string& program, bool folder, const DialogFilter* filters,
                                          int filterCount, bool allowMany);

// Runs the chooser and waits for it: the chosen paths, an empty list when
// the user cancelled, nothing when it could not run or failed.
std::optional<std::vector<std::string>> RunChooser(const std::vector<std::string>& argv);

}  // namespace Ship
