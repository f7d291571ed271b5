// The race actions of the N64 controller as the Controls page lists them, and
// how a player's in-game button layout moves them onto other buttons. The
// parts here need no controller deck, so that a profile read from a pak can
// be checked on its own.
#pragma once

#include "game/core/core.h"

#include <cstdint>
#include <string>

namespace zp2menu {

struct Action {
    const char* name;
    const char* label;  // the N64 button it is on; empty for the last four rows
    uint32_t bit;       // the N64 button holding the bindings; 0 for stick rows
    int32_t stick;      // -1 a button; else the left stick's direction 0 left, 1 right, 2 up, 3 down
    const char* help;
    const char* group;  // heading above the row, empty for none
};

constexpr int kActionCount = 18;
constexpr int kLayoutSlots = 11;
// The buttons a layout may use: A, B, Z, L, R, the D-pad and the C buttons, never Start.
constexpr uint32_t kLayoutButtons = 0xEF3F;

extern const Action kActions[kActionCount];
// Each action's index in a player's button layout, -1 for none.
extern const int kSlotOf[kActionCount];

// "" for a mask that is not one N64 button (Start has none either).
const char* N64ButtonName(uint32_t mask);

// The eleven masks of a profile's button layout, in slot order.
void ProfileMasks(const ProfileRecord& profile, uint32_t masks[kLayoutSlots]);
// The profile's name: its printable characters at +21, at most 11.
std::string ProfileName(const ProfileRecord& profile);
// The table for that layout; false, with the standard table, when the layout
// breaks a rule (a mask that is zero, not one button, outside the layout's
// buttons, or repeated).
bool LayoutActions(const uint32_t masks[kLayoutSlots], Action out[kActionCount]);

// The kit's icon glyphs in an input's name, as words.
std::string Pretty(std::string name);
// A gamepad input's name as an N64-style pad labels it.
std::string N64Name(const std::string& name);

}  // namespace zp2menu
