/*
 * Parses the press script by eating a string_view from the front: each helper removes what it read
 * only on success, and the first part that fails ends the parse. PressesAt then folds the parsed
 * entries into one pad state for a given time.
 */
#include "port/input/presses.h"

#include <algorithm>
#include <charconv>

namespace zp2input {
namespace {

bool TakeDouble(std::string_view& s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec != std::errc()) return false;
    s.remove_prefix(r.ptr - s.data());
    return true;
}

bool TakeChar(std::string_view& s, char c) {
    if (s.empty() || s[0] != c) return false;
    s.remove_prefix(1);
    return true;
}

}  // namespace

std::vector<ScriptedPress> ParsePresses(std::string_view s) {
    std::vector<ScriptedPress> out;
    while (!s.empty()) {
        ScriptedPress p;
        if (!TakeDouble(s, p.start) || !TakeChar(s, ':')) break;
        unsigned mask = 0;
        // Base 16 takes no 0x prefix: "0x10" reads as 0 and stops at the x.
        auto r = std::from_chars(s.data(), s.data() + s.size(), mask, 16);
        if (r.ec != std::errc()) break;
        s.remove_prefix(r.ptr - s.data());
        p.mask = static_cast<uint16_t>(mask);
        if (TakeChar(s, ':')) {
            // A bad duration or stick drops its whole entry, as the push comes later.
            if (!TakeDouble(s, p.duration)) break;
            if (TakeChar(s, ':')) {
                double stick = 0;
                if (!TakeDouble(s, stick)) break;
                p.hasStick = true;
                // Keeps the value in range for the int8_t in PressesNow; 95.5 becomes 80.
                p.stick = static_cast<int>(std::clamp(stick, -80.0, 80.0));
            }
        }
        out.push_back(p);
        if (!TakeChar(s, ',')) break;
    }
    return out;
}

PressesNow PressesAt(const std::vector<ScriptedPress>& presses, double t) {
    PressesNow now;
    for (const auto& p : presses) {
        if (t < p.start || t >= p.start + p.duration) continue;
        now.mask |= p.mask;
        if (p.hasStick) {
            now.hasStick = true;
            now.stick = static_cast<int8_t>(p.stick);
        }
    }
    return now;
}

}  // namespace zp2input
