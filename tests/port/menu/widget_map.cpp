/*
 * Records where ImGui placed each widget and steers the mouse by those records. The linker routes
 * widget calls through the wrappers at the end, which run the real function and then pass the
 * label to Note. The helpers look a label up from a frame already drawn, so a widget has to be
 * drawn once before it can be clicked.
 */
#include "tests/port/menu/widget_map.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

namespace zp2test {

std::map<std::string, WidgetRect> gWidgets;
std::vector<std::string> gSelectables;
std::vector<std::pair<std::string, WidgetRect>> gDrawOrder;

namespace {

// A label drawn more than once in a frame is also noted as "label#n", n from 0.
void Note(const char* label) {
    static int frame = -1;
    static std::map<std::string, int> seen;
    // The first widget of a new frame empties the per-frame records. gWidgets is left alone, so a
    // label keeps its last place even in frames that don't draw it.
    if (GImGui->FrameCount != frame) {
        frame = GImGui->FrameCount;
        seen.clear();
        gDrawOrder.clear();
    }
    // Holds the item ImGui submitted last, so Note has to run straight after the real widget call.
    const ImGuiLastItemData& item = GImGui->LastItemData;
    const WidgetRect rect{item.Rect.Min, item.Rect.Max};
    gDrawOrder.emplace_back(label, rect);
    gWidgets[label] = rect;
    // Two "OK" buttons in one frame become "OK#0" and "OK#1", while plain "OK" ends up as the
    // second.
    gWidgets[std::string(label) + "#" + std::to_string(seen[label]++)] = rect;
}

}  // namespace

const WidgetRect& Widget(const std::string& label) {
    static const WidgetRect kNone{};
    auto it = gWidgets.find(label);
    // A missing label fails the test without stopping it; the caller goes on with an empty
    // rectangle at the origin.
    EXPECT_NE(it, gWidgets.end()) << label << " was not drawn";
    return it == gWidgets.end() ? kNone : it->second;
}

// The pointer rests one frame before the press so that ImGui already sees the widget as hovered.
void ClickAt(MenuRig& rig, ImVec2 at) {
    rig.MouseAt(at.x, at.y);
    rig.Frame();
    ImGui::GetIO().MouseDown[0] = true;
    rig.Frame();
    ImGui::GetIO().MouseDown[0] = false;
    rig.Frame();
}

void Click(MenuRig& rig, const std::string& label) { ClickAt(rig, Widget(label).Centre()); }

std::vector<std::string> OpenCombo(MenuRig& rig, const std::string& label) {
    Click(rig, label);
    // Frames drawn during the click may have added lines already; clearing here leaves the lines
    // of a single frame.
    gSelectables.clear();
    rig.Frame();
    return gSelectables;
}

void Pick(MenuRig& rig, const std::string& combo, const std::string& line) {
    OpenCombo(rig, combo);
    // A line below the list's end: wheel the list down until it shows.
    ImGuiContext& g = *GImGui;
    // Ends after ten turns or once the list has closed, so a line that never comes into view can't
    // hang the test.
    for (int i = 0; i < 10 && !g.OpenPopupStack.empty(); ++i) {
        ImGuiWindow* list = g.OpenPopupStack.back().Window;
        if (!list || Widget(line).max.y <= list->InnerClipRect.Max.y) break;
        // The wheel scrolls the window under the pointer, so the pointer goes to the middle of the
        // list.
        rig.MouseAt(list->Pos.x + list->Size.x / 2, list->Pos.y + list->Size.y / 2);
        ImGui::GetIO().MouseWheel = -1;
        rig.Frame();
        ImGui::GetIO().MouseWheel = 0;
        rig.Frame();
    }
    Click(rig, line);
    rig.Frame();
}

void Drag(MenuRig& rig, const std::string& label, float toX, bool release) {
    // A copy, because the frames below overwrite the entry in gWidgets.
    const WidgetRect r = Widget(label);
    rig.MouseAt(r.Centre().x, r.Centre().y);
    rig.Frame();
    ImGui::GetIO().MouseDown[0] = true;
    rig.Frame();
    rig.MouseAt(toX, r.Centre().y);
    rig.Frame();
    rig.Frame();
    // Without release the button stays down, so a test can look at the state in mid-drag; letting
    // go is then up to the caller.
    if (!release) return;
    ImGui::GetIO().MouseDown[0] = false;
    rig.Frame();
}

}  // namespace zp2test

using zp2test::gSelectables;

// The widgets the pages draw, noted where ImGui placed them.
extern "C" {

// These are the mangled C++ names with the prefixes of the linker's wrap option: calls to the
// function land in __wrap_, and __real_ reaches ImGui's own. C linkage keeps the names from being
// mangled again, and the signatures have to match ImGui's by hand.
bool __real__ZN5ImGui6ButtonEPKcRK6ImVec2(const char*, const ImVec2&);
bool __wrap__ZN5ImGui6ButtonEPKcRK6ImVec2(const char* label, const ImVec2& size) {
    const bool r = __real__ZN5ImGui6ButtonEPKcRK6ImVec2(label, size);
    zp2test::Note(label);
    return r;
}
bool __real__ZN5ImGui15InvisibleButtonEPKcRK6ImVec2i(const char*, const ImVec2&, int);
bool __wrap__ZN5ImGui15InvisibleButtonEPKcRK6ImVec2i(const char* label, const ImVec2& size, int flags) {
    const bool r = __real__ZN5ImGui15InvisibleButtonEPKcRK6ImVec2i(label, size, flags);
    zp2test::Note(label);
    return r;
}
bool __real__ZN5ImGui8CheckboxEPKcPb(const char*, bool*);
bool __wrap__ZN5ImGui8CheckboxEPKcPb(const char* label, bool* v) {
    const bool r = __real__ZN5ImGui8CheckboxEPKcPb(label, v);
    zp2test::Note(label);
    return r;
}
bool __real__ZN5ImGui10BeginComboEPKcS1_i(const char*, const char*, int);
bool __wrap__ZN5ImGui10BeginComboEPKcS1_i(const char* label, const char* preview, int flags) {
    const bool open = __real__ZN5ImGui10BeginComboEPKcS1_i(label, preview, flags);
    if (!open) zp2test::Note(label);  // an open list is the last item then
    // Lets a test look up the value shown: a combo "Rate" with preview "60" is also found as "Rate
    // shows 60".
    zp2test::gWidgets[std::string(label) + " shows " + preview] = zp2test::gWidgets[label];
    return open;
}
bool __real__ZN5ImGui11InputFloat2EPKcPfS1_i(const char*, float*, const char*, int);
bool __wrap__ZN5ImGui11InputFloat2EPKcPfS1_i(const char* label, float* v, const char* format, int flags) {
    const bool r = __real__ZN5ImGui11InputFloat2EPKcPfS1_i(label, v, format, flags);
    zp2test::Note(label);
    return r;
}
bool __real__ZN5ImGui8InputIntEPKcPiiii(const char*, int*, int, int, int);
bool __wrap__ZN5ImGui8InputIntEPKcPiiii(const char* label, int* v, int step, int fast, int flags) {
    const bool r = __real__ZN5ImGui8InputIntEPKcPiiii(label, v, step, fast, flags);
    zp2test::Note(label);
    return r;
}
bool __real__ZN5ImGui10SelectableEPKcbiRK6ImVec2(const char*, bool, int, const ImVec2&);
bool __wrap__ZN5ImGui10SelectableEPKcbiRK6ImVec2(const char* label, bool selected, int flags, const ImVec2& size) {
    const bool r = __real__ZN5ImGui10SelectableEPKcbiRK6ImVec2(label, selected, flags, size);
    zp2test::Note(label);
    // Only lines drawn in a popup count as list lines; a selectable elsewhere is just noted.
    if (GImGui->CurrentWindow->Flags & ImGuiWindowFlags_Popup) gSelectables.push_back(label);
    return r;
}
void __real__ZN7ImGuiEx13SeparatorTextEPKc(const char*);
void __wrap__ZN7ImGuiEx13SeparatorTextEPKc(const char* label) {
    __real__ZN7ImGuiEx13SeparatorTextEPKc(label);
    // Headings get no rectangle, so they can be read in a list but not clicked.
    gSelectables.push_back(std::string("-- ") + label);
}
bool __real__ZN5ImGui9SliderIntEPKcPiiiS1_i(const char*, int*, int, int, const char*, int);
bool __wrap__ZN5ImGui9SliderIntEPKcPiiiS1_i(const char* label, int* v, int lo, int hi, const char* format,
                                           int flags) {
    const bool r = __real__ZN5ImGui9SliderIntEPKcPiiiS1_i(label, v, lo, hi, format, flags);
    zp2test::Note(label);
    return r;
}

}  // extern "C"
