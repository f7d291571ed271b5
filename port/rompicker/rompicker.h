// The first-run ROM chooser: a modal window over the running window that
// lists the ROM files found in the usual folders, lets the player browse for
// one, search again or quit, and checks each choice.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Ship {
class ConsoleVariable;
class Window;
}  // namespace Ship

// Runs the chooser until a file passes the ROM check or the window stops
// running. Returns the accepted path, or an empty text when the player quit or
// closed the window. reason is why start-up found no usable ROM; the caller
// installs the returned path.
std::string Zp2PickRom(std::shared_ptr<Ship::ConsoleVariable> consoleVariables, std::shared_ptr<Ship::Window> window,
                       const std::string& reason);

// The ROM files in the usual folders, in search order, each path once.
std::vector<std::string> FindRoms();
// Whether the file's extension is a ROM file's or an archive's (.z64, .n64,
// .v64 or .zip, in any case).
bool LooksLikeRom(const std::filesystem::path& file);
