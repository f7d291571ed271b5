// The Advanced page: how a race is filmed and looks, the draw distance, the
// HUD and the speed check. The game reads these through the view hooks,
// whose values the window refreshes every frame.
#include "port/main/frame_host.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/gui.h"
#include "portkit/window/window.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace {

// Given to every row of the page, so all its controls change width together.
constexpr float kControlEm = 14;

// The index is the value stored in "gZp2.Camera", and the tips run parallel. Reordering would
// change what a saved setting selects; index 2 must stay Custom, since the sliders write it.
constexpr const char* kCams[3] = {"Original (N64)", "Brackenmoor", "Custom"};
constexpr const char* kCamTips[3] = {
    "The N64's own camera: it hangs on a spring behind your bike, so it swings out in slides and turns, and trails "
    "further behind when zoomed out.",
    "Keeps the N64 camera's smooth follow, but doesn't hang off to the side or trail far behind when zoomed out, and "
    "the D-pad zooms out further.",
    "The Brackenmoor camera with your own values for the sliders below (the D-pad zooms out further too)."};

struct CamTune {
    const char* label;
    const char* key;
    const char* tip;
};
// In the order of the three values CamValues fills in; the slider loop uses one index for both.
constexpr CamTune kCamTunes[3] = {
    {"Side Pull", "gZp2.CamSidePull",
     "How quickly the camera gets back behind your bike after a slide, sharp turn or wall hit leaves it off to one "
     "side. 0: it drifts back slowly, as the N64's does. High: it snaps right back. Hills and bumps stay as smooth."},
    {"Zoomed-Out Follow", "gZp2.CamZoomFollow",
     "How closely the camera keeps up when zoomed out. The N64's falls further behind the further out it is, so at "
     "speed your bike looks small. 0: it trails as the N64's does. High: it holds closer. No change at the closest "
     "zoom."},
    {"Track Look-Ahead", "gZp2.CamLookAhead",
     "How much the camera turns toward where the track goes instead of where your bike points, more when zoomed "
     "out. 100: as the N64's, which can sit off to the side before a bend. 0: always straight along your bike."}};

struct LookOption {
    const char* label;
    const char* key;
    int bit;
    const char* tip;
};
// LookRow takes an index into this table: 0 and 1 are drawn under Camera, 2 and 3 under Just for
// Fun.
constexpr LookOption kLookOptions[4] = {
    {"Overhead Camera", "gZp2.OverheadCamera", 8, "The camera sits high above the bike. An N64 cheat, now a feature!"},
    {"Rolling Camera", "gZp2.RollingCamera", 16,
     "The view keeps rolling around as you race. An N64 cheat, now a feature!"},
    {"Blocky Textures", "gZp2.BlockyTextures", 1,
     "Unsmoothed, blocky textures and half the draw distance. An N64 cheat, now a feature!"},
    {"Grid Look", "gZp2.GridLook", 2,
     "Every track surface is drawn with one grid texture, from the next race. An N64 cheat, now a feature!"}};

// The index is what "gZp2.DrawDistance" stores, so a new entry in the middle would shift saved
// choices.
constexpr const char* kDist[7] = {"Normal (Original)", "1.5x", "2x", "3x", "4x", "5x", "Max"};

// Draws a drop-down list and answers true only in the frame a different entry is picked. *index
// must already be within 0 to count - 1, as it is used for the closed list's text before anything
// else. tips may be null.
bool Combo(const char* id, const char* const* labels, const char* const* tips, int count, int* index) {
    bool picked = false;
    if (ImGui::BeginCombo(id, labels[*index])) {
        for (int i = 0; i < count; ++i) {
            ImGui::PushID(i);
            // Picking the current entry again is no change, which spares the caller a needless
            // save.
            if (ImGui::Selectable(labels[i], i == *index) && i != *index) {
                *index = i;
                picked = true;
            }
            if (tips) PortUi::Describe(tips[i]);
            if (i == *index) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        // Dear ImGui wants EndCombo only when BeginCombo answered true, so it stays inside the
        // branch.
        ImGui::EndCombo();
    }
    return picked;
}

}  // namespace

void Zp2Menu::LookRow(int i) {
    const LookOption& o = kLookOptions[i];
    PortUi::Row(o.label, kControlEm);
    // Each of these rows uses the same hidden label "##look"; the setting's key on the id stack
    // keeps their checkboxes apart.
    ImGui::PushID(o.key);
    // The state is read from the settings in every frame, so a change made elsewhere shows at once
    // and any nonzero value counts as on.
    bool on = mCvars->GetInteger(o.key, 0) != 0;
    if (ImGui::Checkbox("##look", &on)) {
        mCvars->SetInteger(o.key, on ? 1 : 0);
        Save();
    }
    ImGui::PopID();
    PortUi::Describe(o.tip);
}

// Draws the whole page anew each frame from the stored settings and writes a setting back when its
// control changes.
void Zp2Menu::DrawAdvanced() {
    // The sliders' texts for a camera that is not yet Custom, built once.
    static const std::string withNote[3] = {std::string(kCamTunes[0].tip) + " Changing it makes the camera Custom.",
                                            std::string(kCamTunes[1].tip) + " Changing it makes the camera Custom.",
                                            std::string(kCamTunes[2].tip) + " Changing it makes the camera Custom."};
    const float* stats = zp2_stats();
    // When the rows cannot begin, nothing is drawn and EndRows is not called.
    if (!PortUi::BeginRows("##advanced", 11)) return;

    PortUi::Section("Camera");
    int values[3], mode;
    // Gives the three slider values and the mode in force, which are the starting point for
    // everything in this section.
    CamValues(values, &mode);
    PortUi::Row("Race Camera", kControlEm);
    // The choice goes into a copy, so the tip and the sliders below stay with the old mode for the
    // rest of this frame; the new one shows in the next.
    int picked = mode;
    if (Combo("##camera", kCams, kCamTips, 3, &picked)) {
        mCvars->SetInteger("gZp2.Camera", picked);
        Save();
    }
    PortUi::Describe(kCamTips[mode]);

    for (int i = 0; i < 3; ++i) {
        const std::string label = std::string("  ") + kCamTunes[i].label;
        PortUi::Row(label.c_str(), kControlEm);
        ImGui::PushID(kCamTunes[i].key);
        int value = values[i];
        if (ImGui::SliderInt("##camtune", &value, 0, 100, "%d")) {
            // Leaving a preset keeps its other two values.
            values[i] = std::clamp(value, 0, 100);
            // All three are stored, not just the moved one. If a preset shows 40, 60 and 100 and
            // the first is dragged to 50, Custom starts with 50, 60 and 100 instead of whatever
            // older values were stored.
            for (int k = 0; k < 3; ++k) mCvars->SetInteger(kCamTunes[k].key, values[k]);
            if (mode != 2) mCvars->SetInteger("gZp2.Camera", 2);
        }
        // The slider reports a change in many frames of one drag, so saving waits until it is let
        // go. The question concerns the last item drawn, so no other control may come between it
        // and the slider.
        if (ImGui::IsItemDeactivatedAfterEdit()) Save();
        ImGui::PopID();
        PortUi::Describe(mode == 2 ? kCamTunes[i].tip : withNote[i].c_str());
    }
    LookRow(0);
    LookRow(1);

    PortUi::Section("Detail");
    PortUi::Row("Draw Distance", kControlEm);
    // The clamp keeps a stored value outside the list from indexing past kDist: 9 shows as "Max"
    // and -3 as the first entry. The stored value itself changes only when an entry is picked.
    int distance = std::clamp(mCvars->GetInteger("gZp2.DrawDistance", 0), 0, 6);
    if (Combo("##distance", kDist, nullptr, 7, &distance)) {
        mCvars->SetInteger("gZp2.DrawDistance", distance);
        Save();
    }
    PortUi::Describe("The fog moves back with it.");

    // The common shape of the page's plain on/off settings. Each call passes its own id, so no id
    // needs pushing as in LookRow.
    auto check = [&](const char* label, const char* id, const char* key, const char* tip) {
        PortUi::Row(label, kControlEm);
        bool on = mCvars->GetInteger(key, 0) != 0;
        if (ImGui::Checkbox(id, &on)) {
            mCvars->SetInteger(key, on ? 1 : 0);
            Save();
        }
        PortUi::Describe(tip);
    };
    check("Disable LOD", "##nolod", "gZp2.NoLod",
          "Full detail at any distance: bikes and track objects always use their best model. The N64 swaps in simpler "
          "ones further away, and in split screen even up close.");

    PortUi::Section("HUD");
    check("Fit HUD to Screen", "##hudedges", "gZp2.HudEdges",
          "Original: in the 4:3 middle. Wider pictures show more to the sides; menus and 2D screens stay in the 4:3 "
          "middle.");
    check("Hide \"Wrong Way\"", "##nowrongway", "gZp2.NoWrongWay",
          "No WRONG WAY sign when your bike faces back down the track.");
    check("Hide Race HUD", "##hudhidden", "gZp2.HudHidden", "Races without the HUD. An N64 cheat, now a feature!");

    PortUi::Section("Just for Fun");
    LookRow(2);
    LookRow(3);

    PortUi::Section("Performance");
    PortUi::Row("Show Speed Check", kControlEm);
    bool shown = mCvars->GetInteger("gZp2.ShowStats", 0) != 0;
    if (ImGui::Checkbox("##stats", &shown)) {
        // The speed check stores its own visibility.
        std::shared_ptr<Ship::GuiWindow> speed;
        // Either the window or its GUI may be absent; speed then stays null and the setting is
        // written directly below.
        if (auto window = GetWindow())
            if (auto gui = window->GetGui()) speed = gui->GetGuiWindow(Zp2StatsWindow::kName);
        // With the window present, Show and Hide do the storing, so writing the variable here as
        // well would give it two writers.
        if (!speed) mCvars->SetInteger("gZp2.ShowStats", shown ? 1 : 0);
        else if (shown) speed->Show();
        else speed->Hide();
        // Saves after all three branches, so a visibility stored by the speed check window is
        // covered too.
        Save();
    }
    PortUi::Describe("A small readout in the top-left corner while you play.");
    PortUi::Row("Frames Shown", kControlEm);
    // These figures come from the array fetched at the top of the page: 0 frames shown, 1 dropped,
    // 2 race ticks, 3 ticks per frame.
    ImGui::Text("%.1f / s", stats[0]);
    PortUi::Row("Frames Dropped", kControlEm);
    ImGui::Text("%.1f / s", stats[1]);
    PortUi::Describe("Above 0: the PC is too slow for these settings (try a lower internal resolution).");
    PortUi::Row("Race Ticks", kControlEm);
    ImGui::Text("%.1f / s", stats[2]);
    PortUi::Describe("Should stay 60 in a race at any frame rate.");
    PortUi::Row("Ticks per Frame", kControlEm);
    // Two decimals, because this ratio is small: 60 ticks at 144 frames a second is about 0.42.
    ImGui::Text("%.2f", stats[3]);
    PortUi::EndRows();
}
