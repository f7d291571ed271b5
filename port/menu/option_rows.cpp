// The rows every options page is laid out in: a label cell (name, dimmed tag,
// hint) and a control cell, lit while in use.
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/imgui_ex.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

namespace {

ImU32 Colour(ImGuiCol slot, float alpha = 1.0f) {
    ImVec4 c = ImGui::GetStyleColorVec4(slot);
    c.w *= alpha;
    return ImGui::ColorConvertFloat4ToU32(c);
}

// The rectangle is not clipped to the current cell, because the box spans both columns. The window
// test keeps a row dark while the mouse is over another window, such as an open list.
bool MouseOver(const Zp2Menu::RowBox& box) {
    return !PortUi::UsingGamepad() && ImGui::IsWindowHovered() &&
           ImGui::IsMouseHoveringRect(box.min, box.max, false);
}

// Colours the table's current row, so it must run before the next row is begun.
void LightRow(float alpha) {
    ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, Colour(ImGuiCol_Header, alpha), -1);
}

}  // namespace

// Starts a table row, fills the label cell and leaves the cursor in the control cell, ready for
// the caller's control. The returned box covers the whole row, padding included, for the mouse
// tests and for right-aligning.
Zp2Menu::RowBox Zp2Menu::RowText(const char* label, const char* tag, const char* help, bool enabled) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float startY = ImGui::GetCursorPosY();
    const ImGuiStyle& style = ImGui::GetStyle();

    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(label);
    ImGui::PopStyleColor();
    if (*tag) {
        ImGui::SameLine(0, 0.7f * PortUi::Em());
        ImVec4 dim = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
        dim.w *= 0.7f;
        ImGui::PushStyleColor(ImGuiCol_Text, dim);
        ImGui::TextUnformatted(tag);
        ImGui::PopStyleColor();
    }
    if (*help) {
        ImGui::PushFont(PortUi::Font(17));
        PortUi::Hint(help);
        ImGui::PopFont();
    }

    // The cursor already stands one item spacing below the last text, so that spacing is taken off
    // to get the true height.
    const float cellH = ImGui::GetCursorPosY() - style.ItemSpacing.y - startY;
    const float frameH = ImGui::GetFrameHeight();
    ImGui::TableSetColumnIndex(1);
    const ImVec2 control = ImGui::GetCursorScreenPos();
    const float controlTop = control.y;
    // Centres a control of one frame height beside the text: a 50 pixel cell and a 30 pixel frame
    // move it down by 10. A shorter cell leaves it at the top.
    ImGui::SetCursorPosY(startY + std::max(0.0f, (cellH - frameH) / 2));

    const ImVec2 pad = style.CellPadding;
    RowBox box;
    box.min = ImVec2(start.x - pad.x, start.y - pad.y);
    box.max = ImVec2(control.x + ImGui::GetContentRegionAvail().x + pad.x,
                     controlTop + std::max(frameH, cellH) + pad.y);
    return box;
}

// Flips *value and returns true in the frame of the press; storing the result is the caller's
// work.
bool Zp2Menu::Switch(const char* id, bool* value) {
    const float h = ImGui::GetFrameHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.5f * h);
    const bool pressed = ImGui::InvisibleButton(id, ImVec2(1.9f * h, h));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    if (pressed) *value = !*value;

    // Read before anything else is submitted, as both calls ask about the last item, the invisible
    // button.
    const bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 end(pos.x + 1.9f * h, pos.y + h);
    draw->AddRectFilled(pos, end,
                        Colour(*value ? ImGuiCol_CheckMark : hot ? ImGuiCol_FrameBgActive : ImGuiCol_FrameBg),
                        0.5f * h);
    // The knob's centre stays half a height from either end. With a height of 20 the track is 38
    // wide, and the centre is at 28 when on and 10 when off.
    const float knobX = *value ? end.x - 0.5f * h : pos.x + 0.5f * h;
    draw->AddCircleFilled(ImVec2(knobX, pos.y + 0.5f * h), 0.5f * h - 0.14f * h,
                          Colour(ImGuiCol_Text, *value || hot ? 1.0f : 0.75f));
    return pressed;
}

// Asks about the last item submitted, so call it straight after the row's control. Focus lights
// the row fully and the mouse more faintly, but only the mouse is returned, since SettingRow uses
// the answer for clicks.
bool Zp2Menu::RowLight(const RowBox& box, bool useFocus) {
    const bool focused = useFocus && ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
    const bool mouse = MouseOver(box);
    if (focused || mouse) LightRow(focused ? 1.0f : 0.6f);
    return mouse;
}

// Returns the stored value, or the new one in the frame it changes. A disabled row still returns
// what is stored, even though it draws the switch as off.
bool Zp2Menu::SettingRow(const char* label, const char* help, const char* key, int fallback, bool enabled) {
    const RowBox box = RowText(label, "", help, enabled);
    const float h = ImGui::GetFrameHeight();
    // The 1.9 must match the width used in Switch, or the switch no longer ends at the cell's
    // right edge.
    ImGui::SetCursorScreenPos(ImVec2(box.max.x - ImGui::GetStyle().CellPadding.x - 1.9f * h,
                                     ImGui::GetCursorScreenPos().y));
    const bool on = mCvars->GetInteger(key, fallback) != 0;

    ImGui::PushID(key);
    if (!enabled) {
        // Shows off whatever is stored: the option cannot apply now.
        bool shown = false;
        ImGui::BeginDisabled();
        Switch("##setting", &shown);
        ImGui::EndDisabled();
        ImGui::PopID();
        if (MouseOver(box)) LightRow(0.6f);
        return on;
    }
    bool now = on;
    const bool pressed = Switch("##setting", &now);
    const bool overSwitch = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::PopID();
    const bool overRow = RowLight(box, true);
    // A click anywhere in the row acts when the mouse button goes down, while the switch itself
    // acts on release. Without leaving the switch out here, one click on it would flip the setting
    // twice.
    if (overRow && !overSwitch && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) now = !on;
    else if (!pressed) return on;
    mCvars->SetInteger(key, now ? 1 : 0);
    Save();
    return now;
}

// Returns true only in the frame an entry is picked, with *index already updated; the caller
// stores it. In groups, a non-null entry starts a new heading at that index and null carries on
// the previous group.
bool Zp2Menu::ChoiceCell(const RowBox& box, const char* id, const char* const* labels, const char* const* groups,
                         const char* const* descriptions, int count, int* index, const char* note,
                         bool highlightNote) {
    // Undoes RowText's centring: the combo starts level with the label, which leaves room for a
    // note below.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, box.min.y + ImGui::GetStyle().CellPadding.y));
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Only what is shown is clamped, so an index of 7 among five labels shows the last one and
    // *index stays 7. With no entries, labels is not read.
    const int chosen = std::clamp(*index, 0, std::max(count - 1, 0));
    bool picked = false;
    const bool open = ImGui::BeginCombo(id, count > 0 ? labels[chosen] : "");
    if (open) {
        const float indent = 0.75f * ImGui::GetFontSize();
        const bool grouped = groups && count > 0;
        for (int i = 0; i < count; ++i) {
            ImGui::PushID(i);
            // The first entry gets a heading even if its group is null, so that each later
            // Unindent, and the one after the loop, has an Indent to match.
            if (grouped && (i == 0 || groups[i])) {
                if (i > 0) {
                    ImGui::Unindent(indent);
                    ImGui::Spacing();
                }
                ImVec4 line = ImGui::GetStyleColorVec4(ImGuiCol_CheckMark);
                ImGui::PushStyleColor(ImGuiCol_Text, line);
                line.w *= 0.55f;
                ImGui::PushStyleColor(ImGuiCol_Separator, line);
                ImGuiEx::SeparatorText(groups[i] ? groups[i] : "");
                ImGui::PopStyleColor(2);
                ImGui::Indent(indent);
            }
            if (ImGui::Selectable(labels[i], i == chosen)) {
                *index = i;
                picked = true;
            }
            if (descriptions && descriptions[i]) PortUi::Describe(descriptions[i]);
            if (i == chosen) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        if (grouped) ImGui::Unindent(indent);
        ImGui::EndCombo();
    }
    // While the list is open the focus belongs to its entries, so only the mouse may light the
    // row.
    RowLight(box, !open);
    if (*note) {
        const float width = ImGui::CalcTextSize(note).x;
        ImGui::SetCursorScreenPos(ImVec2(box.max.x - ImGui::GetStyle().CellPadding.x - width,
                                         ImGui::GetCursorScreenPos().y));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(highlightNote ? ImGuiCol_CheckMark
                                                                                    : ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(note);
        ImGui::PopStyleColor();
    }
    return picked;
}
