// The Cheats page: the game's own cheats without their passwords, the port's
// item refill and pickup mix, and the game's unlocks applied to the saved
// record. Also the results code's hook for whether cheats are on.
#include "game/core/core.h"
#include "port/menu/menu_hooks.h"
#include "port/menu/menu_shared.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "port/testmode/testmode.h"
#include "portkit/core/console_variable.h"
#include "zp2_data.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace {

// Draws the cheat switches around two bit words. The switches edit D_80092B8C, the entered cheats,
// while D_80092B88 is the race's own word; a drawing copies the bits that may change in mid-race
// from the first to the second, and the others can show as waiting for the next race. The port's
// refill and pickup mix live in zp2menu's variables instead, and zp2_cheats_entered folds them
// into one answer for the results code. The unlocks write to the saved record and need two
// presses. In test mode clicks change no cheat and no unlock.
struct N64Cheat {
    int bit;
    const char* name;
    const char* password;
    const char* description;
    int kind;  // 0 at once, 1 from the next race, 2 not available
};
constexpr N64Cheat kN64Play[9] = {
    {5, "Unlimited Nitros", "BLORVEN", "Using a nitro doesn't use one up.", 0},
    {8, "Unlimited Shield", "TWINDLE",
     "Hits don't wear the shield down, and the main weapon's energy doesn't run out.", 0},
    {7, "Random Weapons", "GORSKAP",
     "Press fire with no weapon for a random missile pickup: homing missiles or multiple missiles, in a random amount "
     "(human players only). Turns off the Item Refill cheat.",
     0},
    {6, "Same Pickups", "MIRTHVAL", "Every weapon pickup gives from one fixed set of weapons.", 1},
    {11, "Turbo", "ZUK", "Double engine thrust.", 0},
    {9, "Random Track", "PLOVEX", "Each race is on a random track.", 1},
    {13, "Quit to Results", "QX47", "Quit in the pause menu ends the race where you are and goes to the results.", 0},
    {10, "Ships", "5803",
     "Ships in place of the bikes, with their own handling, sound and camera. Not in the arenas.", 1},
    {2, "Wireframe", "DRUMLO", "The world drawn as lines.", 2},
};
constexpr const char* kKindNotes[3] = {
    "Works straight away, in the middle of a race too.",
    "Counts from the next race: the game sets this one up while a race loads.",
    "It needs the N64's own line drawing, which Brackenmoor does not have yet.",
};

// The cheats whose bits the page copies into the race's word at once.
constexpr uint32_t kImmediate = 0x69B1;
// What "Turn All Off" keeps of the entered word.
constexpr uint32_t kKeptByTurnOff = 0xFFFF8004;
constexpr uint32_t kRandomWeapons = 0x80;
// Bit 30, apart from the table's bits 2 to 13, so it can be added to the entered word without
// posing as one of the N64 cheats.
constexpr uint32_t kPortCheats = 0x40000000;
constexpr double kArmSeconds = 4.0;

bool Testing() { return zp2_test_mode() != 0; }

// Text ending at x, on the current line.
void TextEndingAt(float x, const char* text, ImGuiCol colour) {
    ImGui::SetCursorScreenPos(ImVec2(x - ImGui::CalcTextSize(text).x, ImGui::GetCursorScreenPos().y));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(colour));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

void HintRow(const char* text) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    PortUi::Hint(text);
}

}  // namespace

// The last two numbers are kind and value, read by UnlockDone: kind 0 picks one of leagueWords,
// kind 1 gives how many layouts of each track to open, and kind 2 takes all second riders and
// ignores value. The row's index also serves as its ImGui id and as mArmedUnlock.
const Zp2Menu::Unlock Zp2Menu::kUnlocks[7] = {
    {"All Tracks", "Every track, with its three layouts.", 1, 3},
    {"All Mirrored Tracks", "Every track, with its three layouts and their mirrored versions.", 1, 6},
    {"Second Contest League and Venom", "As if you had won the first league of Zephrane Contest.", 0, 0},
    {"Third Contest League and Wasp", "As if you had won the second league.", 0, 1},
    {"Duel and Spectre", "As if you had won the third league.", 0, 2},
    {"Mirrored Contest", "As if you had won Duel.", 0, 4},
    {"Second Riders",
     "The other rider of each of the 13 bikes, as if you had won the mirrored contest at the top difficulty with every "
     "one of them.",
     2, 0},
};

// Answers whether all words of the unlock were already nonzero when it was called. With apply set
// it also writes 1 into the zero ones, so the call that unlocks still returns false. Words that
// are nonzero keep their value.
bool Zp2Menu::UnlockDone(const Unlock& unlock, bool apply) {
    bool done = true;
    auto word = [&](s32& w) {
        if (w != 0) return;
        done = false;
        if (apply) w = 1;
    };
    switch (unlock.kind) {
    case 0:
        // An index outside the five words counts as done: nothing is read or written, and the row
        // shows Unlocked.
        if (unlock.value < 0 || unlock.value >= 5) return true;
        word(D_80182EA8.leagueWords[unlock.value]);
        return done;
    case 1:
        // A value of 3 covers 12 * 3 = 36 flags and 6 covers 72, those 36 among them, so unlocking
        // the mirrored tracks completes All Tracks too.
        for (int t = 0; t < 12; ++t)
            for (int l = 0; l < unlock.value && l < 6; ++l) word(D_80182EA8.bestTimes[t].layoutFlags[l]);
        return done;
    case 2:
        for (s32& w : D_80182EA8.secondRiders) word(w);
        return done;
    default: return true;
    }
}

// With progress saving on it reports no cheats at all, except in test mode, where that setting is
// passed over. Otherwise the port's cheats count through bit 30. The pickup mix is judged by the
// loaded value: one chosen for the next race doesn't count yet, and one switched off still counts
// while it is loaded.
extern "C" uint32_t zp2_cheats_entered(void) {
    if (zp2menu::sCheatProgress && !Testing()) return 0;
    uint32_t word = D_80092B8C;
    if (zp2menu::sRefillMode != 0 || zp2menu::sPickupMixLoaded != 0) word |= kPortCheats;
    return word;
}

void Zp2Menu::DrawCheats() {
    const bool testing = Testing();
    const float em = PortUi::Em();
    const ImGuiStyle& style = ImGui::GetStyle();

    // Only the bits in kImmediate are replaced; the others stay as the race has them. With 0x20
    // entered and 0x240 in the race the result is 0x260. A switch pressed further down reaches the
    // race's word here, at the next drawing.
    if (!testing && D_80092B80 == 0 && ((D_80092B8C ^ D_80092B88) & kImmediate) != 0)
        D_80092B88 = (D_80092B88 & ~kImmediate) | (D_80092B8C & kImmediate);

    // The hint wraps short of the button beside it.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float buttonW = 9 * em;
    const float right = top.x + ImGui::GetContentRegionAvail().x;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - buttonW - style.ItemSpacing.x);
    PortUi::Hint("Some may require a new race start to become active.");
    ImGui::PopTextWrapPos();
    const float belowHint = ImGui::GetCursorScreenPos().y;
    ImGui::SetCursorScreenPos(ImVec2(right - buttonW, top.y));
    if (ImGui::Button("Turn All Off", ImVec2(buttonW, 0)) && !testing) {
        // Only the entered word is cleared. The immediate bits follow through the copy above at a
        // later drawing, while the others stay in the race's word and sPickupMixLoaded keeps its
        // value.
        D_80092B8C &= kKeptByTurnOff;
        zp2menu::sRefillMode = 0;
        zp2menu::sPickupMix = 0;
    }
    PortUi::Describe("Switches every cheat off. One that says Off next race stays until the race you are in ends.");
    // The button was drawn back up at the hint's height, so the table has to start below the lower
    // of the two.
    ImGui::SetCursorScreenPos(ImVec2(top.x, std::max(belowHint, ImGui::GetCursorScreenPos().y)));

    ImGui::PushStyleColor(ImGuiCol_TableBorderStrong, ImGui::GetStyleColorVec4(ImGuiCol_Separator));
    ImGui::PushStyleColor(ImGuiCol_TableBorderLight, ImGui::GetStyleColorVec4(ImGuiCol_Separator));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(style.CellPadding.x, 0.45f * em));
    const bool table = ImGui::BeginTable("##cheats", 2, ImGuiTableFlags_BordersInnerH);
    if (table) {
        ImGui::TableSetupColumn("##cheat", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("##switch", ImGuiTableColumnFlags_WidthFixed, 11 * em);

        PortUi::Section("Settings");
        // In test mode a click must change nothing, these settings included.
        const int progressWas = mCvars->GetInteger("gZp2.CheatProgress", 0);
        const int noticeWas = mCvars->GetInteger("gZp2.CheatNotice", 1);
        const bool progress = SettingRow(
            "Save Progress with Cheats On",
            "Off, as on the N64: while any cheat is on, records aren't saved and winning a contest league doesn't "
            "unlock the next league or bike. On: they're saved and unlocked as usual, and can't be told apart from "
            "real ones afterwards.",
            "gZp2.CheatProgress", 0, true);
        SettingRow("Cheats Enabled Notification", "Reminds you that cheats are on after a race.", "gZp2.CheatNotice", 1,
                   !progress);
        if (testing) {
            // SettingRow works on the console variable itself, so the values read beforehand are
            // put back.
            mCvars->SetInteger("gZp2.CheatProgress", progressWas);
            mCvars->SetInteger("gZp2.CheatNotice", noticeWas);
        }

        PortUi::Section("Original N64 Cheats");
        for (const N64Cheat& c : kN64Play) {
            const bool available = c.kind != 2;
            const uint32_t bit = 1u << c.bit;
            const RowBox box = RowText(c.name, c.password, available ? c.description : "Not working in Brackenmoor yet.",
                                       available);
            const float h = ImGui::GetFrameHeight();
            const float switchX = box.max.x - style.CellPadding.x - 1.9f * h;
            const float rowY = ImGui::GetCursorScreenPos().y;
            const bool entered = (D_80092B8C & bit) != 0;
            const char* status = "";
            ImGuiCol colour = ImGuiCol_TextDisabled;
            // Only cheats of kind 1 can wait: one that is entered but not in the race's word says
            // Next Race, the other way round Off Next Race. When mRaceCounts is false, an entered
            // cheat is simply Active.
            if (c.kind == 1 && mRaceCounts && entered != ((D_80092B88 & bit) != 0)) {
                status = entered ? "Next Race" : "Off Next Race";
            } else if (available && entered) {
                status = "Active";
                colour = ImGuiCol_CheckMark;
            }
            if (*status) {
                ImGui::SetCursorScreenPos(
                    ImVec2(ImGui::GetCursorScreenPos().x, rowY + (h - ImGui::GetTextLineHeight()) / 2));
                TextEndingAt(switchX - 0.7f * em, status, colour);
            }
            ImGui::SetCursorScreenPos(ImVec2(switchX, rowY));

            ImGui::PushID(c.name);
            bool on = entered;
            if (!available) ImGui::BeginDisabled();
            bool toggled = Switch("##cheat", &on);
            // Asked right after Switch, while that is still ImGui's last item. The flag lets a
            // greyed switch answer as well.
            const bool overSwitch = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
            PortUi::Describe(kKindNotes[c.kind]);
            if (!available) ImGui::EndDisabled();
            ImGui::PopID();
            const bool overRow = RowLight(box, true);
            if (overRow && !overSwitch) {
                PortUi::Announce(kKindNotes[c.kind]);
                // The whole row acts as the switch. A click on the switch itself is left out, or
                // one click would be handled twice.
                if (available && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                    on = !entered;
                    toggled = true;
                }
            }
            if (toggled && available && !testing) {
                if (on) D_80092B8C |= bit;
                else D_80092B8C &= ~bit;
            }
        }
        HintRow("Hide Race HUD, Overhead Camera, Rolling Camera, Blocky Textures and Grid Look are options on the "
                "Advanced page now, and don't count as cheats.");

        PortUi::Section("Brackenmoor Cheats");
        {
            const RowBox box = RowText("Item Refill", "",
                                       "Press fire with no item for a new one from the set you choose (human players "
                                       "only). Turns off the N64's Random Weapons cheat.",
                                       true);
            int mode = zp2menu::sRefillMode;
            if (ChoiceCell(box, "##refill", zp2menu::kModes, nullptr, zp2menu::kTips, 5, &mode,
                           mode != 0 ? "Active" : "", true) &&
                !testing) {
                zp2menu::sRefillMode = mode;
                // Random Weapons is taken out of both words at once, so the race doesn't keep it
                // until the next drawing copies the bits. Turning the refill off leaves both words
                // alone.
                if (mode != 0) {
                    D_80092B8C &= ~kRandomWeapons;
                    D_80092B88 &= ~kRandomWeapons;
                }
            }
        }
        if (zp2menu::sRefillMode == 4) {
            const char* names[zp2menu::kItemCount];
            const char* groups[zp2menu::kItemCount];
            for (int i = 0; i < zp2menu::kItemCount; ++i) {
                const zp2menu::SdItem& item = zp2menu::kSdItems[i];
                names[i] = item.name;
                // A heading goes to the first item of each run with the same group, which expects
                // the table to be ordered by group. The test for i == 0 comes first, so item -1 is
                // never read.
                groups[i] = i == 0 || item.group != zp2menu::kSdItems[i - 1].group ? zp2menu::kGroups[item.group]
                                                                                   : nullptr;
            }
            const RowBox box = RowText("      Item", "", "Any of the 20 pickup items.", true);
            int item = zp2menu::sRefillItem;
            if (ChoiceCell(box, "##refillitem", names, groups, nullptr, zp2menu::kItemCount, &item, "", false) &&
                !testing)
                zp2menu::sRefillItem = item;
        }
        {
            const RowBox box = RowText("Pickup Mix", "",
                                       "Changes what every pickup on the track gives, for every bike, computer ones "
                                       "too. From the next race.",
                                       true);
            int mix = zp2menu::sPickupMix;
            // Compares with the mix the race loaded, so going back to that mix clears the note:
            // with 2 loaded, choosing 3 shows Next Race, choosing 0 shows Off Next Race and
            // choosing 2 shows Active.
            const bool pending = mRaceCounts && mix != zp2menu::sPickupMixLoaded;
            const char* note = pending ? (mix != 0 ? "Next Race" : "Off Next Race") : (mix != 0 ? "Active" : "");
            if (ChoiceCell(box, "##mix", zp2menu::kMixes, nullptr, zp2menu::kMixTips, 4, &mix, note, !pending) &&
                !testing)
                zp2menu::sPickupMix = mix;
        }

        PortUi::Section("Unlocks   \u00b7   These Change Your Saved Progress");
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::PushFont(PortUi::Font(15));
        PortUi::Hint("What the N64's passwords do, without the passwords. Unlocks are added to your saved progress and "
                     "stay. They don't affect records.");
        ImGui::PopFont();
        const double now = ImGui::GetTime();
        for (int row = 0; row < 7; ++row) {
            const Unlock& u = kUnlocks[row];
            const RowBox box = RowText(u.name, "", u.description, true);
            if (UnlockDone(u, false)) {
                TextEndingAt(box.max.x - style.CellPadding.x, "Unlocked", ImGuiCol_CheckMark);
                RowLight(box, false);
                continue;
            }
            // Checked before the button is drawn: armed at 10.0 s, a press at 13.9 unlocks, while
            // at 14.1 the row is disarmed and the press only arms it again.
            if (mArmedUnlock == row && now - mArmedAt > kArmSeconds) mArmedUnlock = -1;
            ImGui::PushID(row);
            const bool armed = mArmedUnlock == row;
            // Only the text from ### on makes the id, so the button stays the same item when its
            // label changes.
            const bool pressed = ImGui::Button(armed ? "Press Again###unlock" : "Unlock###unlock", ImVec2(-FLT_MIN, 0));
            PortUi::Describe("Adds this to your progress, as the N64's password for it does, and your save keeps it "
                             "from the next time the game saves. It can't be taken back here.");
            ImGui::PopID();
            RowLight(box, true);
            if (!pressed || testing) continue;
            if (armed) {
                UnlockDone(u, true);
                mArmedUnlock = -1;
            } else {
                // One index serves all the rows, so arming this one disarms any other.
                mArmedUnlock = row;
                mArmedAt = now;
            }
        }
        ImGui::EndTable();
    }
    // Popped outside the if, because the pushes came before BeginTable and happen even when it
    // returns false.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
}
