// Scripted button presses for test runs: "start:mask[:dur[:stick]]" entries
// separated by commas (seconds, hexadecimal N64 button mask, seconds, stick x).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zp2input {

struct ScriptedPress {
    double start = 0;
    double duration = 0.25;
    uint16_t mask = 0;
    bool hasStick = false;
    int stick = 0;
};

// The entries before the first one whose time is not followed by a colon.
std::vector<ScriptedPress> ParsePresses(std::string_view text);

struct PressesNow {
    uint16_t mask = 0;
    bool hasStick = false;
    int8_t stick = 0;  // within -80..80
};

// The entries active at t (start <= t < start + duration): their masks ORed,
// the stick of the last active one that has one.
PressesNow PressesAt(const std::vector<ScriptedPress>& presses, double t);

}  // namespace zp2input
