// The options rows in a test table, and the Graphics and Advanced pages with
// the view hooks, on the rig: clicks land where the widgets were drawn.
#include "port/menu/menu_hooks.h"
#include "port/menu/menu_shared.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/gui.h"
#include "portkit/gui/imgui_ex.h"
#include "tests/port/menu/menu_rig.h"
#include "tests/port/menu/widget_map.h"
#include "tests/support/sdl_events.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using zp2test::ClickAt;
using zp2test::gWorld;
using zp2test::MenuRig;
using zp2test::Widget;

// ---- rows, drawn by the test in a table of its own ----

class RowsWindow : public Ship::GuiWindow {
public:
    // With no saved settings, an ini file can't move the window away from where the tests click.
    RowsWindow(std::shared_ptr<Ship::ConsoleVariable> cvars, std::shared_ptr<Ship::Window> window)
        : GuiWindow(std::move(cvars), std::move(window), "", true, "Rows test", ImVec2(-1, -1),
                    ImGuiWindowFlags_NoSavedSettings) {}
    void Draw() override {
        // Position and size apply to the next window begun, so they must be set before the base
        // class draws. LabelCell relies on this fixed left edge.
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(900, 600));
        GuiWindow::Draw();
    }
    std::function<void()> rows;
    ImU32 lightFull = 0, lightMouse = 0;

protected:
    void DrawElement() override {
        ImVec4 header = ImGui::GetStyleColorVec4(ImGuiCol_Header);
        lightFull = ImGui::ColorConvertFloat4ToU32(header);
        // The light under the mouse is the header colour at 60 percent of its alpha. Both colours
        // are taken while drawing, so they match the style the rows are drawn with.
        header.w *= 0.6f;
        lightMouse = ImGui::ColorConvertFloat4ToU32(header);
        if (PortUi::BeginRows("##test", 11)) {
            // No rows are set until the test gives them, and the window may be drawn before that.
            if (rows) rows();
            PortUi::EndRows();
        }
    }
    void UpdateElement() override {}
};

struct RowsRig {
    RowsRig() {
        rig.Install();
        window = std::make_shared<RowsWindow>(rig.cvars, rig.window);
        rig.window->GetGui()->AddGuiWindow(window);
        menu = rig.Menu();
        // Keyboard navigation is the open menu's; here the test window is alone.
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    }
    // The colours of the test window's last drawing.
    std::set<ImU32> Colours() const {
        // A window that was never made gives an empty set, so a count of 0 alone doesn't prove
        // that the rows were drawn.
        std::set<ImU32> out;
        if (ImGuiWindow* w = ImGui::FindWindowByName("Rows test"))
            for (const ImDrawVert& v : w->DrawList->VtxBuffer) out.insert(v.col);
        return out;
    }
    // A point in the label cell on the widget's line, away from any widget.
    ImVec2 LabelCell(const std::string& widget) const {
        // The window starts at x 100, so 130 is 30 pixels inside its left edge, in the label
        // column.
        return ImVec2(130, Widget(widget).Centre().y);
    }
    MenuRig rig;
    std::shared_ptr<RowsWindow> window;
    Zp2Menu* menu = nullptr;
};

// The 1.86 library reads text editing and keyboard navigation from its own
// key array (the rig maps each key to its own index).
void LegacyKey(MenuRig& rig, int key) {
    // One frame down and one frame up make a full press. Without the release, a second press of
    // the same key would look like a key still held.
    ImGui::GetIO().KeysDown[key] = true;
    rig.Frame();
    ImGui::GetIO().KeysDown[key] = false;
    rig.Frame();
}

// Clicks into a text field, selects what it holds, types and confirms with Enter.
void TypeInto(MenuRig& rig, ImVec2 at, const std::string& text) {
    ClickAt(rig, at);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    LegacyKey(rig, ImGuiKey_A);
    // Ctrl must be up before the text goes in, because ImGui drops typed characters while it is
    // held. The selection from Ctrl+A makes the new text replace the old.
    io.KeyCtrl = false;
    io.AddInputCharactersUTF8(text.c_str());
    rig.Frame();
    LegacyKey(rig, ImGuiKey_Enter);
    rig.Frame();
}

// Call this while drawing, right after the widget that should get the focus. Mouse use hides
// ImGui's focus highlight, so the flag is cleared to make the focus count as shown.
void Focus() {
    ImGuiEx::FocusItem();
    GImGui->NavDisableHighlight = false;
}

TEST(OptionRows, ASwitchClickAndARowClickEachChangeTheSettingOnceAndSave) {
    RowsRig r;
    bool state = false;
    r.window->rows = [&] { state = r.menu->SettingRow("Sound", "A hint", "gTest.Sound", 0, true); };
    r.rig.Frames(2);
    // The switch lies inside the row, which takes clicks as well. If both answered this click, the
    // value would go to 1 and back to 0, or be saved twice.
    ClickAt(r.rig, Widget("##setting").Centre());
    r.rig.Frame();
    EXPECT_EQ(r.rig.cvars->GetInteger("gTest.Sound", -1), 1);
    EXPECT_TRUE(state);
    EXPECT_EQ(gWorld.cvarSaves, 1);

    ClickAt(r.rig, r.LabelCell("##setting"));
    r.rig.Frame();
    EXPECT_EQ(r.rig.cvars->GetInteger("gTest.Sound", -1), 0);
    EXPECT_FALSE(state);
    EXPECT_EQ(gWorld.cvarSaves, 2);
}

TEST(OptionRows, TheSwitchSitsAtTheControlCellsRightEdge) {
    RowsRig r;
    Zp2Menu::RowBox box{};
    float padding = 0;
    r.window->rows = [&] {
        r.menu->SettingRow("Sound", "", "gTest.Sound", 0, true);
        // SettingRow's own box is not at hand here, so the next row's is used. Both rows share the
        // table's columns, so the left and right edges are the same.
        box = r.menu->RowText("Next", "", "", true);
        padding = ImGui::GetStyle().CellPadding.x;
    };
    r.rig.Frames(2);
    EXPECT_NEAR(Widget("##setting").max.x, box.max.x - padding, 1.0f);
    // The switch must also begin in the right half of the cell, which rules out one stretched over
    // the whole width.
    EXPECT_GT(Widget("##setting").min.x, box.min.x + (box.max.x - box.min.x) / 2);
}

TEST(OptionRows, ADisabledRowShowsOffIgnoresInputAndReportsTheStoredValue) {
    RowsRig r;
    r.rig.cvars->SetInteger("gTest.Sound", 1);
    bool state = false, focus = false;
    ImU32 accent = 0;
    r.window->rows = [&] {
        // The colour of a switch that is on. It must be missing from the drawing, although the
        // stored value is 1 and the row still reports true.
        accent = ImGui::GetColorU32(ImGuiCol_CheckMark);
        state = r.menu->SettingRow("Sound", "", "gTest.Sound", 0, false);
        if (focus) Focus();
        // Focus is asked for on a single frame. Asking on each frame would keep pulling it back to
        // this row.
        focus = false;
    };
    r.rig.Frames(2);
    EXPECT_TRUE(state);
    EXPECT_EQ(r.Colours().count(accent), 0u) << "the switch is drawn on";
    // Tries each way in: a click on the switch, a click on the label, then Enter and Space with
    // the focus on the row. The stored 1 must survive them all without a save.
    ClickAt(r.rig, Widget("##setting").Centre());
    ClickAt(r.rig, r.LabelCell("##setting"));
    focus = true;
    r.rig.Frame();
    LegacyKey(r.rig, ImGuiKey_Enter);
    LegacyKey(r.rig, ImGuiKey_Space);
    r.rig.Frame();
    EXPECT_EQ(r.rig.cvars->GetInteger("gTest.Sound", -1), 1);
    EXPECT_TRUE(state);
    EXPECT_EQ(gWorld.cvarSaves, 0);
}

TEST(OptionRows, TheRowLightFollowsFocusAndMouseButNotTheMouseInGamepadUse) {
    struct Case {
        const char* name;
        bool focus, mouse, gamepad;
        int light;  // 0 none, 1 the mouse's, 2 full
    };
    // Focus wins over the mouse, so with both only the full light shows. In gamepad use a mouse
    // resting on the row lights nothing.
    const Case cases[] = {
        {"focus shown", true, false, false, 2},   {"mouse over", false, true, false, 1},
        {"both", true, true, false, 2},           {"mouse in gamepad use", false, true, true, 0},
        {"nothing", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsRig r;
        bool value = false, focus = false;
        Zp2Menu::RowBox box{};
        r.window->rows = [&] {
            box = r.menu->RowText("Row", "tag", "", true);
            r.menu->Switch("##switch", &value);
            if (focus) Focus();
            focus = false;
            r.menu->RowLight(box, true);
        };
        // Parks the mouse outside the window, so that it lights no row by chance. These frames
        // also fill in box, which the next step needs to find the row.
        r.rig.MouseAt(2000, 2000);
        r.rig.Frames(2);
        if (c.mouse) r.rig.MouseAt(box.min.x + 10, (box.min.y + box.max.y) / 2);
        r.rig.Frame();
        if (c.focus) {
            focus = true;
            r.rig.Frame();
        }
        // Pressed after the mouse has moved, so that the gamepad is the last device used.
        if (c.gamepad) r.rig.Press(ImGuiEx::Key_GamepadFaceUp);
        r.rig.Frame();
        const std::set<ImU32> colours = r.Colours();
        // The two colours are checked apart, so a row drawn with both lights at once fails as
        // well.
        EXPECT_EQ(colours.count(r.window->lightFull), c.light == 2 ? 1u : 0u);
        EXPECT_EQ(colours.count(r.window->lightMouse), c.light == 1 ? 1u : 0u);
    }
}

TEST(OptionRows, AChoiceLightsByFocusOnlyWhileClosedAndRepicksTheChosenEntry) {
    RowsRig r;
    const char* labels[] = {"One", "Two", "Three"};
    int index = 1;
    bool picked = false, focus = false;
    r.window->rows = [&] {
        const Zp2Menu::RowBox box = r.menu->RowText("Choice", "", "", true);
        // ChoiceCell has to stand left of the ||. The other way round, the cell would no longer be
        // drawn once picked is true. Keeping the old value holds on to a pick that is reported for
        // one frame only.
        picked = r.menu->ChoiceCell(box, "##choice", labels, nullptr, nullptr, 3, &index, "", false) || picked;
        if (focus) Focus();
        focus = false;
    };
    r.rig.MouseAt(2000, 2000);
    r.rig.Frames(2);
    focus = true;
    r.rig.Frames(2);
    EXPECT_EQ(r.Colours().count(r.window->lightFull), 1u) << "closed and focused";
    LegacyKey(r.rig, ImGuiKey_Space);
    r.rig.Frame();
    ASSERT_NE(ImGui::FindWindowByName("##Combo_00"), nullptr);
    // ImGui names the first combo popup ##Combo_00 and keeps the window object after it closes, so
    // finding it isn't enough: Active tells whether the list is open.
    EXPECT_TRUE(ImGui::FindWindowByName("##Combo_00")->Active) << "Space opens the list";
    EXPECT_EQ(r.Colours().count(r.window->lightFull), 0u) << "open";

    // Entry 1 is already chosen. Picking it again must still be reported, though the index doesn't
    // change.
    Click(r.rig, "Two");
    EXPECT_TRUE(picked);
    EXPECT_EQ(index, 1);
}

TEST(OptionRows, GroupHeadingsComeBeforeTheirFirstEntries) {
    RowsRig r;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("Entry " + std::to_string(i));
    const char* labels[20];
    // A null means no heading. A group starts at the entry that carries a name and runs up to the
    // next one, so First covers entries 0 to 8.
    const char* groups[20] = {};
    for (int i = 0; i < 20; ++i) labels[i] = names[i].c_str();
    groups[0] = "First";
    groups[9] = "Second";
    groups[17] = "Third";
    int index = 0;
    r.window->rows = [&] {
        const Zp2Menu::RowBox box = r.menu->RowText("Choice", "", "", true);
        r.menu->ChoiceCell(box, "##grouped", labels, groups, nullptr, 20, &index, "a note", true);
    };
    r.rig.Frames(2);
    std::vector<std::string> want;
    // Builds the expected 23 lines, 20 entries and 3 headings, with each heading just before the
    // entry that carries it.
    for (int i = 0; i < 20; ++i) {
        if (groups[i]) want.push_back(std::string("-- ") + groups[i]);
        want.push_back(names[i]);
    }
    EXPECT_EQ(zp2test::OpenCombo(r.rig, "##grouped"), want);
}

// ---- the pages ----

struct PageRig {
    // Sets the refresh rate before the first frame is drawn, then opens the menu with Escape. One
    // press of L1 leads from the first page to page 5, so 0 and 5 are the only page numbers this
    // handles.
    explicit PageRig(const std::string& config = "", int hz = 60, int page = 0) : rig(config) {
        rig.window->refreshRate = hz;
        rig.Install();
        rig.Frame();
        rig.Tap(SDLK_ESCAPE);
        if (page == 5) rig.Press(ImGuiEx::Key_GamepadL1);
        // Moved after the gamepad press, so the mouse is the last device used, and into a corner
        // to keep it off the widgets.
        rig.MouseAt(5, 5);
        rig.Frames(2);
        menu = rig.Menu();
    }
    Ship::ConsoleVariable& cv() { return *rig.cvars; }
    MenuRig rig;
    Zp2Menu* menu = nullptr;
};

// What the closed combo shows: its face is drawn with the entry's text.
bool FaceShows(const std::string& text) {
    // Compares whole strings: 60 is not found in "Match Display (60)".
    return std::find(gWorld.texts.begin(), gWorld.texts.end(), text) != gWorld.texts.end();
}

TEST(GraphicsPage, TheFrameRateListFollowsTheDisplayAndTheStoredRate) {
    struct Case {
        int hz;
        const char* stored;
        std::vector<std::string> list;
        const char* face;
    };
    // Without a stored rate the face shows 30. A stored 144 joins the list of a 60 Hz display,
    // while 97 is no preset and shows as Custom. A stored 0 means following the display.
    const Case cases[] = {
        {60, "", {"30 (Original)", "60", "Match Display (60)", "Custom"}, "30 (Original)"},
        {60, "144", {"30 (Original)", "60", "144", "Match Display (60)", "Custom"}, "144"},
        {60, "97", {"30 (Original)", "60", "Match Display (60)", "Custom"}, "Custom"},
        {144, "0", {"30 (Original)", "60", "120", "144", "Match Display (144)", "Custom"}, "Match Display (144)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz, stored " + c.stored);
        // An empty string leaves the setting out of the config altogether, which is not the same
        // as storing 0.
        const std::string config =
            *c.stored ? std::string(R"({"CVars": {"gZp2": {"FrameRate": )") + c.stored + "}}}" : "";
        PageRig p(config, c.hz);
        EXPECT_TRUE(FaceShows(c.face));
        EXPECT_EQ(zp2test::OpenCombo(p.rig, "##framerate"), c.list);
        if (std::string(c.stored) == "97") {
            EXPECT_EQ(zp2test::gWidgets.count("##fps"), 1u);
        }
    }
}

TEST(GraphicsPage, CustomFrameRateStartsAtTheDisplaysAndTypedRatesStayAbove30) {
    for (int hz : {60, 144}) {
        SCOPED_TRACE(hz);
        // Starts from a stored 30, so the display's rate found after the pick can only have come
        // from choosing Custom.
        PageRig p(R"({"CVars": {"gZp2": {"FrameRate": 30}}})", hz);
        zp2test::Pick(p.rig, "##framerate", "Custom");
        EXPECT_EQ(p.cv().GetInteger("gZp2.FrameRate", -1), hz);
        p.rig.Frame();
        EXPECT_TRUE(FaceShows("Custom"));
        TypeInto(p.rig, ImVec2(Widget("##fps").min.x + 10, Widget("##fps").Centre().y), "20");
        // 20 is raised to 31, the lowest custom rate, as 30 has an entry of its own.
        EXPECT_EQ(p.cv().GetInteger("gZp2.FrameRate", -1), 31);
    }
}

TEST(GraphicsPage, SizeTextFitsTheRatioIntoTheWindow) {
    struct Case {
        float x, y;
        int lines;
        float scale;
        const char* text;
    };
    // Worked for the 1920 x 1080 window. 21:9 is limited by the width: 1920 * 9 / 21 = 822.9, cut
    // to 822. 4:3 is limited by the height: 1080 * 4 / 3 = 1440. 240 lines with no ratio give
    // 426.7, cut to 426. Scale 0.1 would give 192 x 108 and is raised to 320 x 240; scale 10 is
    // held to 8096 x 4320.
    const Case cases[] = {
        {21, 9, 0, 1.0f, "1920 x 822"},  {4, 3, 480, 1.0f, "640 x 480"},   {0, 0, 0, 1.0f, "1920 x 1080"},
        {0, 0, 240, 1.0f, "426 x 240"},  {4, 3, 0, 1.0f, "1440 x 1080"},  {0, 0, 0, 0.1f, "320 x 240"},
        {0, 0, 0, 10.0f, "8096 x 4320"},
    };
    PageRig p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the ratio matters here. The line count and the scale go to SizeText as arguments
        // and need not be stored.
        p.menu->ApplyView(0, c.x, c.y, 1.0f);
        EXPECT_EQ(p.menu->SizeText(c.lines, c.scale), c.text);
    }
}

TEST(GraphicsPage, ApplyViewStoresAWholeView) {
    PageRig p;
    // Empties the record so that the list compared below holds just what ApplyView sends.
    p.rig.window->multipliers.clear();
    // A line count overrides the scale: the 2.0 passed here is dropped, and 1.0 is both stored and
    // sent to the window.
    p.menu->ApplyView(720, 16, 9, 2.0f);
    EXPECT_EQ(p.cv().GetFloat("gInternalResolution", 0), 1.0f);
    EXPECT_EQ(p.rig.window->multipliers, std::vector<float>{1.0f});
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.Enabled", -1), 1);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.VerticalResolutionToggle", -1), 1);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.VerticalPixelCount", -1), 720);
    EXPECT_EQ(p.cv().GetFloat("gAdvancedResolution.AspectRatioX", -1), 16.0f);
    EXPECT_EQ(p.cv().GetFloat("gAdvancedResolution.AspectRatioY", -1), 9.0f);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.PixelPerfectMode", -1), 0);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.IgnoreAspectCorrection", -1), 0);

    // No line count: the scale stays, the old count is kept, and no ratio fills the window.
    p.menu->ApplyView(0, 0, 5, 1.5f);
    EXPECT_EQ(p.cv().GetFloat("gInternalResolution", 0), 1.5f);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.Enabled", -1), 0);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.VerticalResolutionToggle", -1), 0);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.VerticalPixelCount", -1), 720);
    EXPECT_EQ(p.cv().GetFloat("gAdvancedResolution.AspectRatioX", -1), 0.0f);
    // Started at -1 so that the zeros below must have been written. A ratio with one side 0 counts
    // as none at all, so the 5 doesn't come back either.
    float x = -1, y = -1;
    p.menu->AspectNow(&x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // The save waits for the next frame, which is how two calls in a row end up sharing one.
    p.rig.Frame();
    EXPECT_EQ(gWorld.cvarSaves, 2) << "one for opening, one for the two views";
}

TEST(GraphicsPage, ScaleOfWindowFromFullSizeStartsAt150Percent) {
    PageRig p;
    zp2test::Pick(p.rig, "##resolution", "Scale of Window");
    EXPECT_FLOAT_EQ(p.cv().GetFloat("gInternalResolution", 0), 1.5f);
    p.rig.Frame();
    EXPECT_EQ(zp2test::gWidgets.count("##scale"), 1u);
    // 1.5 times the window: 1920 becomes 2880 and 1080 becomes 1620.
    EXPECT_TRUE(FaceShows("Scale of Window (2880 x 1620)"));
    // A line count forces the scale back to 1.
    zp2test::Pick(p.rig, "##resolution", "1280 x 720");
    EXPECT_EQ(p.cv().GetFloat("gInternalResolution", 0), 1.0f);
    EXPECT_EQ(p.cv().GetInteger("gAdvancedResolution.VerticalPixelCount", 0), 720);
}

TEST(GraphicsPage, CustomAspectTakesTheWindowsShapeAndKeepsEnteredValuesInBounds) {
    PageRig p;
    zp2test::Pick(p.rig, "##aspect", "Custom");
    // The window's size is stored directly as the ratio, not reduced to 16:9, so the picture keeps
    // its shape when Custom is picked.
    EXPECT_EQ(p.cv().GetFloat("gAdvancedResolution.AspectRatioX", 0), 1920.0f);
    EXPECT_EQ(p.cv().GetFloat("gAdvancedResolution.AspectRatioY", 0), 1080.0f);

    struct Case {
        const char* typed;
        float x, y;
    };
    // Entered values are held between 0.1 and 10000, so 0 and 99999 land on the two limits and
    // 3440 passes unchanged.
    const Case cases[] = {{"0", 0.1f, 5.0f}, {"3440", 3440.0f, 1440.0f}, {"99999", 10000.0f, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The first field: select all, type the width; the second gets its height the same way.
        const zp2test::WidgetRect field = Widget("##aspectxy");
        // Both number fields share one recorded rectangle. A quarter of its width falls in the
        // first field and three quarters in the second.
        const float half = (field.max.x - field.min.x) / 2;
        auto type = [&](float at, const std::string& text) {
            TypeInto(p.rig, ImVec2(field.min.x + at, field.Centre().y), text);
        };
        type(half / 2, c.typed);
        type(half + half / 2, c.y == 1440.0f ? "1440" : "5");
        EXPECT_FLOAT_EQ(p.cv().GetFloat("gAdvancedResolution.AspectRatioX", 0), c.x);
        EXPECT_FLOAT_EQ(p.cv().GetFloat("gAdvancedResolution.AspectRatioY", 0), c.y);
    }
}

TEST(GraphicsPage, PictureStyleStepsBothWaysAndTheSlidersMakeItCustom) {
    PageRig p;
    // ImGui builds the id from the part after ### alone, so the name shown in front can change
    // while the widget stays the same.
    const zp2test::WidgetRect style = Widget("Original###picturestyle");
    ClickAt(p.rig, ImVec2(style.min.x + 5, style.Centre().y));
    p.rig.Frame();
    // The left end steps back and wraps from style 0 to 4, the custom one. The right end then
    // steps forward from 4 to 0.
    EXPECT_EQ(p.cv().GetInteger("gZp2.PictureStyle", -1), 4);
    ClickAt(p.rig, ImVec2(style.max.x - 5, style.Centre().y));
    p.rig.Frame();
    EXPECT_EQ(p.cv().GetInteger("gZp2.PictureStyle", -1), 0);

    p.cv().SetInteger("gZp2.PictureStyle", 2);  // Night: 30, 30
    p.rig.Frames(2);
    // Counted after the frames above, so that nothing from setting the style is mixed in with the
    // drag.
    const int saves = gWorld.cvarSaves;
    const zp2test::WidgetRect depth = Widget("##picdepth");
    // Drags 50 pixels past the right end, which stops at 100, and leaves the button held. Depth
    // changes, while Black takes over the 30 of the style just left.
    zp2test::Drag(p.rig, "##picdepth", depth.max.x + 50, false);
    EXPECT_EQ(p.cv().GetInteger("gZp2.PictureStyle", -1), 4);
    EXPECT_EQ(p.cv().GetInteger("gZp2.PictureDepth", -1), 100);
    EXPECT_EQ(p.cv().GetInteger("gZp2.PictureBlack", -1), 30);
    EXPECT_EQ(gWorld.cvarSaves, saves) << "saved while dragging";
    // Letting go is what brings the single save, however many values the drag went through.
    ImGui::GetIO().MouseDown[0] = false;
    p.rig.Frames(2);
    EXPECT_EQ(gWorld.cvarSaves, saves + 1);
}

TEST(GraphicsPage, AnUnknownSampleCountShowsOff) {
    // None of these counts has an entry in the list, so the row falls back to Off. The stored 4
    // below is the opposite case.
    for (const char* stored : {"3", "16", "1"}) {
        SCOPED_TRACE(stored);
        PageRig p(std::string(R"({"CVars": {"gMSAAValue": )") + stored + "}}");
        EXPECT_TRUE(FaceShows("Off (Original)"));
    }
    PageRig p(R"({"CVars": {"gMSAAValue": 4}})");
    EXPECT_FALSE(FaceShows("Off (Original)"));
    zp2test::Pick(p.rig, "##msaa", "8x");
    EXPECT_EQ(p.cv().GetInteger("gMSAAValue", 0), 8);
}

TEST(GraphicsPage, WindowModeAsksTheWindow) {
    PageRig p;
    zp2test::Pick(p.rig, "##windowmode", "Fullscreen");
    // The setting reaches the window through SetFullscreen, and the fake just keeps the flag.
    EXPECT_TRUE(p.rig.window->fullscreen);
    EXPECT_TRUE(FaceShows("Fullscreen"));
    // One back end: no renderer row.
    EXPECT_EQ(zp2test::gWidgets.count("##renderer"), 0u);
}

// ---- Advanced page and the view hooks ----

TEST(AdvancedPage, OutOfRangeCamerasCountAsTheNearestMode) {
    struct Case {
        int stored;
        const char* face;
        int improved;
        float tune0;
    };
    // 7 is brought down to 2 and -1 up to 0. Custom with no stored tuning gives 1.0, the same as
    // the preset.
    const Case cases[] = {{7, "Custom", 1, 1.0f}, {-1, "Original (N64)", 0, 0.0f}, {1, "Brackenmoor", 1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PageRig p(R"({"CVars": {"gZp2": {"Camera": )" + std::to_string(c.stored) + "}}}", 60, 5);
        ASSERT_EQ(p.menu->Page(), 5);
        EXPECT_TRUE(FaceShows(c.face));
        EXPECT_EQ(zp2_improved_camera(), c.improved);
        EXPECT_FLOAT_EQ(zp2_cam_tune(0), c.tune0);
    }
}

TEST(AdvancedPage, MovingATuningValueLeavesThePresetForCustom) {
    PageRig p(R"({"CVars": {"gZp2": {"Camera": 1}}})", 60, 5);
    const int saves = gWorld.cvarSaves;
    const zp2test::WidgetRect side = Widget("##camtune#0");
    // Goes past the left end, so the value stops at 0, and keeps the button held so that the
    // missing save can be checked.
    zp2test::Drag(p.rig, "##camtune#0", side.min.x - 50, false);
    EXPECT_EQ(p.cv().GetInteger("gZp2.CamSidePull", -1), 0);
    // The preset's other two values are written out along with the moved one, so the camera keeps
    // them under Custom. 50 for zoom and 100 for look ahead both stand for a tuning of 1.0.
    EXPECT_EQ(p.cv().GetInteger("gZp2.CamZoomFollow", -1), 50);
    EXPECT_EQ(p.cv().GetInteger("gZp2.CamLookAhead", -1), 100);
    EXPECT_EQ(p.cv().GetInteger("gZp2.Camera", -1), 2);
    EXPECT_EQ(gWorld.cvarSaves, saves);
    ImGui::GetIO().MouseDown[0] = false;
    p.rig.Frames(2);
    EXPECT_EQ(gWorld.cvarSaves, saves + 1);
}

TEST(ViewHooks, CameraTuningFollowsTheModeAndClampsStoredValues) {
    struct Case {
        const char* config;
        float tune[3];
    };
    // Side pull and zoom are divided by 50, look ahead by 100, after being held to 0 to 100. So
    // 150 becomes 100 and gives 2.0, -5 gives 0, and 40 gives 0.4. The other two modes ignore what
    // is stored.
    const Case cases[] = {
        {R"({"CVars": {"gZp2": {"Camera": 2, "CamSidePull": 150, "CamZoomFollow": -5, "CamLookAhead": 40}}})",
         {2.0f, 0.0f, 0.4f}},
        {R"({"CVars": {"gZp2": {"Camera": 1, "CamSidePull": 150}}})", {1.0f, 1.0f, 1.0f}},
        {R"({"CVars": {"gZp2": {"Camera": 0, "CamSidePull": 150}}})", {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        PageRig p(c.config);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(zp2_cam_tune(i), c.tune[i]) << i;
        // An index outside 0 to 2 gives the neutral 1.0.
        EXPECT_FLOAT_EQ(zp2_cam_tune(3), 1.0f);
        EXPECT_FLOAT_EQ(zp2_cam_tune(-1), 1.0f);
    }
}

TEST(ViewHooks, ZoomStepsWithinZeroToOneOnlyForTheImprovedCamera) {
    PageRig p(R"({"CVars": {"gZp2": {"Camera": 1}}})");
    // So close to the limit that one step would pass it, which shows that the value stops at
    // exactly 1.
    zp2menu::sCamExtra[0] = 0.99f;
    EXPECT_EQ(zp2_cam_zoom(0, 1), 1);
    EXPECT_FLOAT_EQ(zp2_cam_extra(0), 1.0f);
    // The two ends answer differently. A step in at 1 still returns 1 although nothing moves,
    // while a step out at 0 returns 0.
    EXPECT_EQ(zp2_cam_zoom(0, 1), 1);
    EXPECT_FLOAT_EQ(zp2_cam_extra(0), 1.0f);
    zp2menu::sCamExtra[0] = 0.01f;
    EXPECT_EQ(zp2_cam_zoom(0, -1), 1);
    EXPECT_FLOAT_EQ(zp2_cam_extra(0), 0.0f);
    EXPECT_EQ(zp2_cam_zoom(0, -1), 0);
    EXPECT_FLOAT_EQ(zp2_cam_extra(0), 0.0f);

    zp2menu::sCamExtra[1] = 0.5f;
    p.cv().SetInteger("gZp2.Camera", 0);
    p.rig.Frame();
    EXPECT_EQ(zp2_cam_zoom(1, 1), 0);
    EXPECT_EQ(zp2_cam_zoom(1, -1), 0);
    EXPECT_FLOAT_EQ(zp2_cam_extra(1), 0.0f);
    // With the original camera the zoom reads as 0, but the player's stored value is kept, not
    // cleared.
    EXPECT_FLOAT_EQ(zp2menu::sCamExtra[1], 0.5f);
    // The zoom values are globals that outlive the rig, so they are cleared for the tests that
    // follow.
    zp2menu::sCamExtra[0] = zp2menu::sCamExtra[1] = 0;
}

TEST(ViewHooks, PlayersOutsideZeroToThreeGetNothingAndChangeNothing) {
    PageRig p(R"({"CVars": {"gZp2": {"Camera": 2}}})");
    // A different value for each player, so that a write to the wrong one shows. All are exact in
    // binary and can be compared with ==.
    const float before[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    std::copy(before, before + 4, zp2menu::sCamExtra);
    for (int player : {-1, 4, -100, 1000}) {
        SCOPED_TRACE(player);
        EXPECT_EQ(zp2_cam_extra(player), 0.0f);
        EXPECT_EQ(zp2_cam_zoom(player, 1), 0);
        EXPECT_EQ(zp2_cam_zoom(player, -1), 0);
    }
    EXPECT_TRUE(std::equal(before, before + 4, zp2menu::sCamExtra));
    // 3 is the last valid player and still gets its own value.
    EXPECT_FLOAT_EQ(zp2_cam_extra(3), 0.125f);
    std::fill(zp2menu::sCamExtra, zp2menu::sCamExtra + 4, 0.0f);
}

TEST(ViewHooks, LookBitsAndTheHudHooksAndTheirTestModeAnswers) {
    PageRig p(R"({"CVars": {"gZp2": {"Camera": 2, "OverheadCamera": 1, "RollingCamera": 1, "HudHidden": 1,
                 "NoWrongWay": 1, "NoLod": 1, "CamSidePull": 100}}})");
    // The overhead and rolling settings make 8 + 16 = 24. Blocky textures and the grid look add 1
    // + 2, which gives the 27 below.
    EXPECT_EQ(zp2_look_bits(), 24u);
    p.cv().SetInteger("gZp2.BlockyTextures", 1);
    p.cv().SetInteger("gZp2.GridLook", 1);
    p.rig.Frame();
    EXPECT_EQ(zp2_look_bits(), 27u);
    EXPECT_EQ(zp2_hud_hidden(), 0x4000);
    EXPECT_EQ(zp2_wrong_way_hidden(), 1);
    EXPECT_EQ(zp2_no_lod(), 1);
    EXPECT_EQ(zp2_improved_camera(), 1);
    zp2menu::sCamExtra[2] = 0.5f;
    EXPECT_FLOAT_EQ(zp2_cam_extra(2), 0.5f);

    // Test mode turns the hooks below back to their plain answers without touching what is stored.
    // zp2_cam_tune is the exception: the stored side pull of 100 still gives 100 / 50 = 2.0.
    gWorld.testMode = 1;
    EXPECT_EQ(zp2_look_bits(), 0u);
    EXPECT_EQ(zp2_hud_hidden(), 0);
    EXPECT_EQ(zp2_wrong_way_hidden(), 0);
    EXPECT_EQ(zp2_no_lod(), 0);
    EXPECT_EQ(zp2_improved_camera(), 0);
    EXPECT_EQ(zp2_cam_extra(2), 0.0f);
    EXPECT_EQ(zp2_cam_zoom(2, 1), 0);
    EXPECT_FLOAT_EQ(zp2menu::sCamExtra[2], 0.5f);
    EXPECT_FLOAT_EQ(zp2_cam_tune(0), 2.0f) << "the camera asks only while improved";
    gWorld.testMode = 0;
    zp2menu::sCamExtra[2] = 0;
}

TEST(AdvancedPage, TheCameraAndDistanceListsAndAPickStoresAndSaves) {
    PageRig p("", 60, 5);
    EXPECT_EQ(zp2test::OpenCombo(p.rig, "##camera"),
              (std::vector<std::string>{"Original (N64)", "Brackenmoor", "Custom"}));
    // Taken after the list was opened, so the one save counted below belongs to the pick.
    const int saves = gWorld.cvarSaves;
    // OpenCombo leaves the list open, so this click lands on one of its entries.
    zp2test::Click(p.rig, "Custom");
    p.rig.Frame();
    EXPECT_EQ(p.cv().GetInteger("gZp2.Camera", -1), 2);
    EXPECT_EQ(gWorld.cvarSaves, saves + 1);
    EXPECT_EQ(zp2_improved_camera(), 1);
    EXPECT_EQ(zp2test::OpenCombo(p.rig, "##distance"),
              (std::vector<std::string>{"Normal (Original)", "1.5x", "2x", "3x", "4x", "5x", "Max"}));
}

TEST(AdvancedPage, SpeedCheckSwitchShowsAndHidesItsWindow) {
    PageRig p("", 60, 5);
    // Looked up in the GUI by name, so this is the very window that the switch has to show and
    // hide.
    const auto speed = p.rig.window->GetGui()->GetGuiWindow(Zp2StatsWindow::kName);
    ASSERT_NE(speed, nullptr);
    EXPECT_FALSE(speed->IsVisible());
    zp2test::Click(p.rig, "##stats");
    EXPECT_TRUE(speed->IsVisible());
    EXPECT_EQ(p.cv().GetInteger("gZp2.ShowStats", 0), 1);
    zp2test::Click(p.rig, "##stats");
    EXPECT_FALSE(speed->IsVisible());
    // The fallback is 1 here and 0 above, so a setting that was never stored would fail both
    // checks.
    EXPECT_EQ(p.cv().GetInteger("gZp2.ShowStats", 1), 0);
}

TEST(AdvancedPage, TheSwitchesStoreTheirSettings) {
    struct Case {
        const char* widget;
        const char* key;
    };
    const Case cases[] = {{"##nolod", "gZp2.NoLod"},         {"##hudedges", "gZp2.HudEdges"},
                          {"##nowrongway", "gZp2.NoWrongWay"}, {"##hudhidden", "gZp2.HudHidden"},
                          {"##look#0", "gZp2.OverheadCamera"}, {"##look#3", "gZp2.GridLook"}};
    // All the cases share one menu, so the save count is taken afresh for each and must rise by
    // exactly one.
    PageRig p("", 60, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int saves = gWorld.cvarSaves;
        zp2test::Click(p.rig, c.widget);
        p.rig.Frame();
        EXPECT_EQ(p.cv().GetInteger(c.key, 0), 1);
        EXPECT_EQ(gWorld.cvarSaves, saves + 1);
    }
    zp2test::Pick(p.rig, "##distance", "3x");
    // 3 fits the entry's place in the list when Normal counts as 0.
    EXPECT_EQ(p.cv().GetInteger("gZp2.DrawDistance", 0), 3);
}

}  // namespace
