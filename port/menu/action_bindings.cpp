// The keybinds table's data: which actions a player has and what is bound to
// each, read from the kit's mappings of the player's port.
#include "game/core/address.h"
#include "port/menu/options_window.h"
#include "portkit/controls/controller.h"
#include "zp2_data.h"

#include <algorithm>

namespace {

// The profile the player is using, or null: the bike selection's while it
// has one, else the race's. Only the four players' profiles and their contest
// copies count.
const ProfileRecord* ProfileOf(int player) {
    // Profiles are held as 32-bit game addresses, with 0 for none. They stay in that form until
    // the checks below have passed, and only then become a host pointer.
    uint32_t word = D_800E4448[player].profile;
    if (word == 0) word = D_80182EA8.setup.players[player];
    const uint32_t first = GameWord(&D_80182EA8.humans[0]);
    const uint32_t end = GameWord(&D_80182EA8.computers[0]);
    // The lower bound is tested before the subtraction, which would wrap below it. The remainder
    // test accepts only the start of a record: first + sizeof(ProfileRecord) passes, first + 4
    // does not.
    if (word < 0x10000 || word < first || word >= end || (word - first) % sizeof(ProfileRecord) != 0)
        return nullptr;
    return GamePtr<const ProfileRecord>(word);
}

}  // namespace

// Rebuilds the player's own table on each call and returns a pointer into it, so the next call for
// that player overwrites what an earlier caller holds. A player outside 0 to 3 gets the shared
// standard table.
const Zp2Menu::Action* Zp2Menu::ActionsFor(int player) {
    if (player < 0 || player > 3) return zp2menu::kActions;
    Action* table = mActions[player];
    // Cleared first, so a return with the standard table leaves no trace of an earlier layout.
    mLayoutFrom[player] = 0;
    const ProfileRecord* profile = ProfileOf(player);
    uint32_t masks[zp2menu::kLayoutSlots];
    if (profile) zp2menu::ProfileMasks(*profile, masks);
    // The order matters: without a profile the masks were never filled, and the first test keeps
    // LayoutActions from reading them.
    if (!profile || !zp2menu::LayoutActions(masks, table)) {
        std::copy(zp2menu::kActions, zp2menu::kActions + zp2menu::kActionCount, table);
        return table;
    }
    mLayoutFrom[player] = GameWord(profile);
    return table;
}

// Answers from what the last ActionsFor call recorded, without looking at the game again. Null
// means that call used the standard table.
const ProfileRecord* Zp2Menu::LayoutProfile(int player) const {
    if (player < 0 || player > 3 || mLayoutFrom[player] == 0) return nullptr;
    return GamePtr<const ProfileRecord>(mLayoutFrom[player]);
}

// Collects an action's bindings from a button or from one direction of the left stick, depending
// on the sign of stick. A missing button or stick gives an empty list.
Zp2Menu::Mappings Zp2Menu::MappingsOf(Ship::Controller& controller, const Action& action) {
    Mappings out;
    if (action.stick < 0) {
        if (auto button = controller.GetButton(static_cast<uint16_t>(action.bit)))
            for (auto& [id, m] : button->GetAllButtonMappings()) out.emplace_back(id, m);
    } else if (auto stick = controller.GetLeftStick()) {
        for (auto& [id, m] : stick->GetAllAxisDirectionMappingByDirection(static_cast<Ship::Direction>(action.stick)))
            out.emplace_back(id, m);
    }
    // Sorting by id gives the bindings a fixed order, whatever order the kit's container hands
    // them out in.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Builds one cell of the table. ids and text are filled together, so the ids stand in the order of
// the names shown.
Zp2Menu::Slot Zp2Menu::SlotOf(Ship::Controller& controller, const Action& action, bool controllerColumn, bool n64Pad) {
    Slot slot;
    for (auto& [id, m] : MappingsOf(controller, action)) {
        // Splits the bindings in two: SDL gamepads belong to the controller column and every other
        // device type to the other one.
        if ((m->GetPhysicalDeviceType() == Ship::SDLGamepad) != controllerColumn) continue;
        slot.ids.push_back(id);
        std::string name = zp2menu::Pretty(m->GetPhysicalInputName());
        // Runs on the result of Pretty, because N64Name matches words such as "Menu" and not icon
        // glyphs.
        if (controllerColumn && n64Pad) name = zp2menu::N64Name(name);
        if (slot.ids.size() > 1) slot.text += ",  ";
        slot.text += name;
    }
    return slot;
}

// Follows the same button-or-stick choice as MappingsOf, so an id taken from there is removed from
// the place it came from.
void Zp2Menu::Unbind(Ship::Controller& controller, const Action& action, const std::string& id) {
    if (action.stick < 0) {
        if (auto button = controller.GetButton(static_cast<uint16_t>(action.bit))) button->ClearButtonMapping(id);
    } else if (auto stick = controller.GetLeftStick()) {
        stick->ClearAxisDirectionMapping(static_cast<Ship::Direction>(action.stick), id);
    }
}

// Players count from 0 in the code and from 1 in the setting's name: player 0 gives "gZp2.Player1"
// and the suffix.
std::string Zp2Menu::InputCvar(int player, const char* suffix) {
    return "gZp2.Player" + std::to_string(player + 1) + suffix;
}
