/*
 * Holds the standard table of race actions and rewrites a copy of it for a player's own button
 * layout. LayoutActions checks the eleven masks, moves the mapped actions onto their buttons
 * through kSlotOf, and gives the buttons left over to the last two rows. Pretty and N64Name are
 * separate string steps for input names, meant to run in that order. The tables are constant, and
 * results go into the caller's storage.
 */
#include "port/menu/action_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zp2menu {

namespace {

constexpr const char* kSteerHelp[2] = {
    "Steers left. A controller's stick steers gradually; a key or button steers fully.",
    "Steers right. A controller's stick steers gradually; a key or button steers fully."};
constexpr const char* kDpadLeftHelp = "The N64 D-pad's left.";
constexpr const char* kDpadRightHelp = "The N64 D-pad's right.";
constexpr const char* kFreeHelp = "No race action in this player's button layout (R on the bike select changes it).";

struct Word {
    const char* glyph;
    const char* word;
};
constexpr Word kWords[] = {{"\uF062", "Up"}, {"\uF063", "Down"}, {"\uF060", "Left"}, {"\uF061", "Right"},
                           {"\uF0C9", "Menu"}, {"\uF067", "+"}, {"\uF068", "-"}};

struct Rename {
    const char* from;
    const char* to;
};
// Whole names only. N64Name returns at the first match, so "RB" becomes "ZR" and is not renamed
// again.
constexpr Rename kNames[] = {{"LT", "Z"}, {"RT", "R"}, {"LB", "L"}, {"RB", "ZR"}, {"Menu", "Start"}, {"View", "Home"}};
// Prefixes, each with its trailing space; what follows is kept, so "Right Stick Up" becomes "C
// Up".
constexpr Rename kStarts[] = {{"Right Stick ", "C "}, {"Left Stick ", "Stick "}, {"D-Pad ", "D-pad "}};

}  // namespace

// The row order is fixed by other code: kSlotOf runs parallel to it, and LayoutActions writes the
// leftover buttons into rows 16 and 17.
const Action kActions[kActionCount] = {
    {"Accelerate", "Z", 0x2000, -1, "Hold to speed up.", "Driving"},
    {"Brake", "B", 0x4000, -1, "Slows the bike down.", ""},
    {"Steer Left", "Stick Left", 0, 0, kSteerHelp[0], ""},
    {"Steer Right", "Stick Right", 0, 1, kSteerHelp[1], ""},
    {"Quick Turn", "R", 0x0010, -1, "Turns more sharply, for tight corners.", ""},
    {"Nitro", "C Down", 0x0004, -1, "Uses one of your nitro boosts.", ""},
    {"Fire Maxi-Bolt", "A", 0x8000, -1, "Fires your built-in laser. Hold to charge a stronger shot, then let go.",
     "Weapons"},
    {"Use Pick-Up", "C Right", 0x0001, -1, "Fires or uses the weapon you picked up.", ""},
    {"Drop Pick-Up", "C Left", 0x0002, -1, "Throws away your pick-up, to make room for another.", ""},
    {"Reverse View", "C Up", 0x0008, -1, "Looks behind you.", "Camera"},
    {"Rear-View Window", "L", 0x0020, -1, "A small window showing what is behind you.", ""},
    {"Camera Closer", "D-Pad Up", 0x0800, -1, "Zooms the race camera in.", ""},
    {"Camera Farther", "D-Pad Down", 0x0400, -1, "Zooms the race camera out.", ""},
    {"Pause", "Start", 0x1000, -1, "Pauses the race.", "Other"},
    {"Stick Up", "", 0, 2, "The N64 stick pushed up (in menus: up).", ""},
    {"Stick Down", "", 0, 3, "The N64 stick pulled down (in menus: down).", ""},
    {"D-Pad Left", "", 0x0200, -1, kDpadLeftHelp, ""},
    {"D-Pad Right", "", 0x0100, -1, kDpadRightHelp, ""},
};

// Slots 0 to 10 each appear once, so every mask of a layout reaches exactly one action. Brake, row
// 1, reads slot 4. A row moved in kActions has to move here too.
const int kSlotOf[kActionCount] = {0, 4, -1, -1, 1, 5, 6, 7, 8, 10, 9, 2, 3, -1, -1, -1, -1, -1};

// Returns string literals, so a table may keep the pointers without owning them.
const char* N64ButtonName(uint32_t mask) {
    switch (mask) {
    case 0x8000: return "A";
    case 0x4000: return "B";
    case 0x2000: return "Z";
    case 0x0020: return "L";
    case 0x0010: return "R";
    case 0x0800: return "D-Pad Up";
    case 0x0400: return "D-Pad Down";
    case 0x0200: return "D-Pad Left";
    case 0x0100: return "D-Pad Right";
    case 0x0008: return "C Up";
    case 0x0004: return "C Down";
    case 0x0002: return "C Left";
    case 0x0001: return "C Right";
    default: return "";
    }
}

void ProfileMasks(const ProfileRecord& profile, uint32_t masks[kLayoutSlots]) {
    for (int i = 0; i < 10; ++i) masks[i] = profile.buttons.mask[i];
    masks[10] = profile.buttons.mask[10];
}

std::string ProfileName(const ProfileRecord& profile) {
    std::string name;
    for (char c : profile.name) {
        if (c == '\0') break;
        // Drops control and non-ASCII bytes, also where char is signed and they compare as
        // negative. The loop is bounded by the array, so a name that fills it needs no terminator.
        if (c >= 0x20 && c < 0x7F) name += c;
    }
    return name;
}

// Copies the standard table first and checks all masks before changing a row, so a refused layout
// leaves the caller with a complete standard table.
bool LayoutActions(const uint32_t masks[kLayoutSlots], Action out[kActionCount]) {
    std::copy(kActions, kActions + kActionCount, out);
    uint32_t used = 0;
    for (int s = 0; s < kLayoutSlots; ++s) {
        const uint32_t m = masks[s];
        // used gathers the buttons already taken, which catches a repeated one. Two actions on one
        // button would otherwise share a single set of bindings.
        if (m == 0 || !std::has_single_bit(m) || (m & ~kLayoutButtons) != 0 || (used & m) != 0) return false;
        used |= m;
    }
    for (int i = 0; i < kActionCount; ++i) {
        if (kSlotOf[i] < 0) continue;
        // Only button and label move; name, help and group stay with the action.
        out[i].bit = masks[kSlotOf[i]];
        out[i].label = N64ButtonName(out[i].bit);
    }
    // The buttons no slot uses fill the two free rows, highest first.
    int row = 16;
    // kLayoutButtons has 13 bits and a valid layout takes 11, so exactly two remain. If Nitro sits
    // on 0x0200 instead of 0x0004, the free ones are 0x0100 and 0x0004: row 16 becomes "D-Pad
    // Right" and row 17 "C Down".
    for (uint32_t m = 0x8000; m != 0 && row <= 17; m >>= 1) {
        if ((m & kLayoutButtons) == 0 || (used & m) != 0) continue;
        out[row].name = N64ButtonName(m);
        out[row].bit = m;
        // The two D-pad sides keep their own help; a button freed by the layout gets the text
        // saying it has no race action.
        out[row].help = m == 0x0200 ? kDpadLeftHelp : m == 0x0100 ? kDpadRightHelp : kFreeHelp;
        ++row;
    }
    return true;
}

std::string Pretty(std::string name) {
    for (const Word& w : kWords) {
        // Lengths are in bytes, and a glyph takes several, so the glyph's and the word's lengths
        // are measured separately.
        const size_t len = std::strlen(w.glyph);
        for (size_t at = name.find(w.glyph); at != std::string::npos;
             at = name.find(w.glyph, at + std::strlen(w.word)))
            name.replace(at, len, w.word);
    }
    return name;
}

// Tries whole names before prefixes and returns anything unknown unchanged.
std::string N64Name(const std::string& name) {
    for (const Rename& r : kNames)
        if (name == r.from) return r.to;
    for (const Rename& r : kStarts)
        if (name.starts_with(r.from)) return r.to + name.substr(std::strlen(r.from));
    return name;
}

}  // namespace zp2menu
