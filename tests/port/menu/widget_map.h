// Where the widgets of the last frames were drawn, by their ImGui label, so
// that a test can click them: the widget calls are wrapped at link time
// (see tests.cmake), and each wrap notes the item ImGui just placed.
#pragma once

#include "tests/port/menu/menu_rig.h"

#include <imgui.h>

#include <map>
#include <string>
#include <vector>

namespace zp2test {

struct WidgetRect {
    ImVec2 min, max;
    ImVec2 Centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// Last place each label was drawn (a combo's face while its list was closed).
extern std::map<std::string, WidgetRect> gWidgets;
// Every widget of the frame being drawn, or of the last one, in drawing order.
extern std::vector<std::pair<std::string, WidgetRect>> gDrawOrder;
// The lines of open lists in drawing order, group headings as "-- heading"; the test clears it.
extern std::vector<std::string> gSelectables;

const WidgetRect& Widget(const std::string& label);
// Down on one frame, up on the next, at a point.
void ClickAt(MenuRig& rig, ImVec2 at);
void Click(MenuRig& rig, const std::string& label);
// Opens a combo and answers its lines.
std::vector<std::string> OpenCombo(MenuRig& rig, const std::string& label);
// Opens a combo and clicks the line of that text.
void Pick(MenuRig& rig, const std::string& combo, const std::string& line);
// Presses on the widget, moves to a point and lets go there (a slider's drag).
void Drag(MenuRig& rig, const std::string& label, float toX, bool release = true);

}  // namespace zp2test
