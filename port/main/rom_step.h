// The ROM step of start-up: the known places, then the command line, then the
// first-run chooser.
#pragma once

#include <functional>
#include <string>

namespace Ship {
class Config;
}

// Shows the chooser with the reason no ROM loaded; the accepted path, or empty.
using Zp2RomPicker = std::function<std::string(const std::string& reason)>;

// Loads the game's ROM. Answers -1 when it is loaded, else the exit code the
// program ends with: 0 when the chooser was closed, 1 when its ROM failed
// (after an error box).
int Zp2RomStep(Ship::Config& config, const std::string& appFolder, const std::string& commandLineRom,
               const Zp2RomPicker& pick);
