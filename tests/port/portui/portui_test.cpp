// The toolkit's logic without a screen: the em unit by display height, font
// choice, the left stick as D-pad, page keys, back, the input source, toasts
// and balanced style pushes. ImGui runs headless with the embedded font.
#include "port/portui/portui.h"

#include "portkit/gui/imgui_ex.h"
#include "tests/support/child_process.h"
#include "tests/support/screenless_imgui.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <set>
#include <vector>

namespace {

class PortUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        for (int i = 0; i < ImGuiKey_COUNT; ++i) io.KeyMap[i] = i;
        ASSERT_TRUE(PortUi::Init(PortUi::Theme{}));
        zp2test::SetUpScreenlessImGui(1920, 1080);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    }
    static void TearDownTestSuite() { ImGui::DestroyContext(); }

    void SetUp() override {
        ImGuiEx::ResetInput();
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad | ImGuiConfigFlags_NavEnableKeyboard;
        SetHeight(1080);
    }

    static void SetHeight(float h) { ImGui::GetIO().DisplaySize = ImVec2(h * 16 / 9, h); }
    static void NewFrame() {
        ImGuiEx::ApplyInputEvents(ImGui::GetIO().DeltaTime);
        ImGui::NewFrame();
    }
    static void EndFrame() { ImGui::EndFrame(); }
    // One frame with a centred screen and a window, calling body inside.
    template <typename F>
    static void ScreenFrame(F body) {
        NewFrame();
        PortUi::BeginScreen(44, 27);
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoTitleBar);
        body();
        ImGui::End();
        PortUi::EndScreen();
        EndFrame();
    }
};

// A screen with a sidebar of three pages beside a body of three buttons, as
// the options window draws it; reports where the navigation focus is.
struct TwoPanes {
    int page = 0;
    bool back = false;
    int bodyCount = 3;
    float scrollTo = -1;  // set the body's scroll on the next frame
    float bodyScroll = 0;
    ImGuiID sideIds[3] = {};
    std::vector<ImGuiID> bodyIds = std::vector<ImGuiID>(3);

    void Frame() {
        ImGuiEx::ApplyInputEvents(ImGui::GetIO().DeltaTime);
        ImGui::NewFrame();
        PortUi::BeginScreen(44, 27);
        ImGui::Begin("panes", nullptr, ImGuiWindowFlags_NoTitleBar);
        PortUi::Header("Options", nullptr);
        if (PortUi::BeginSidebar(10)) {
            for (int i = 0; i < 3; ++i) {
                if (PortUi::SidebarItem(i == 0 ? "One" : i == 1 ? "Two" : "Three", page == i, true)) page = i;
                sideIds[i] = ImGui::GetItemID();
            }
        }
        PortUi::EndSidebar();
        PortUi::PageKeys(&page, 3);
        bodyIds.resize(static_cast<size_t>(bodyCount));
        if (PortUi::BeginBody(page)) {
            for (int i = 0; i < bodyCount; ++i) {
                ImGui::Button(("Item " + std::to_string(i)).c_str());
                bodyIds[static_cast<size_t>(i)] = ImGui::GetItemID();
            }
            if (scrollTo >= 0) ImGui::SetScrollY(scrollTo);
            scrollTo = -1;
            bodyScroll = ImGui::GetScrollY();
        }
        PortUi::EndBody();
        back = PortUi::BackPressed();
        PortUi::Footer("", "", "");
        ImGui::End();
        PortUi::EndScreen();
        ImGui::EndFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A legacy keyboard key (the 1.86 navigation reads these), held for a frame.
    void Tap(ImGuiKey_ key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        Frame();
        io.KeysDown[key] = false;
        Frames(2);
    }
    void Pad(int key) {
        ImGuiEx::AddKeyEvent(key, true);
        Frame();
        ImGuiEx::AddKeyEvent(key, false);
        Frames(2);
    }
    static ImGuiID NavId() { return GImGui->NavId; }
};

// First in this file: the log is opened once per process, at the first body
// beside a sidebar, so the child must be forked before any other test draws one.
TEST_F(PortUiTest, NavigationLogUnderZp2NavLog) {
    zp2test::TempDir dir;
    zp2test::ChildOptions options;
    options.env = {{"ZP2_NAV_LOG", "1"}};
    options.workDir = dir.path();
    const zp2test::ChildResult r = zp2test::RunInChild(
        [] {
            TwoPanes s;
            s.Frames(3);
            s.Tap(ImGuiKey_DownArrow);
            return 0;
        },
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = dir.Read("nav_log.txt");
    // The Down move made in the sidebar: its line, field by field.
    bool found = false;
    size_t at = 0;
    while (!found && at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string l = log.substr(at, end - at);
        at = end + 1;
        int frame = 0, area = -1, selected = -2;
        char window[64] = {};
        unsigned id = 0, flags = 0, local = 0, other = 0;
        int dir = -1, scoring = -1;
        float x0, y0, x1, y1;
        const int n = std::sscanf(l.c_str(),
                                  "frame %d area %d selected %d nav \"%63[^\"]\" id %8X dir %d flags %X scoring %d "
                                  "local %8X other %8X rect %f,%f-%f,%f",
                                  &frame, &area, &selected, window, &id, &dir, &flags, &scoring, &local, &other, &x0,
                                  &y0, &x1, &y1);
        found = n == 14 && area == 0 && selected == 0 && dir == ImGuiDir_Down &&
                std::string(window).rfind("panes/##pages", 0) == 0;
    }
    EXPECT_TRUE(found) << log;
}

TEST_F(PortUiTest, EmFollowsTheDisplayHeight) {
    struct Case {
        float height;
        float em;
    } cases[] = {{1080, 20}, {720, 17}, {1440, 26}, {2160, 39}, {2700, 51}, {4000, 51}, {600, 17}, {0, 20}};
    for (const Case& c : cases) {
        SetHeight(c.height);
        NewFrame();
        EXPECT_EQ(PortUi::Em(), c.em) << c.height;
        EXPECT_EQ(PortUi::Font(20)->FontSize, c.em) << c.height;
        EndFrame();
    }
}

TEST_F(PortUiTest, FontChoiceKeepsTheSmallerOnATie) {
    const float sizes[] = {10, 40, 80};
    EXPECT_EQ(PortUi::NearestSize(sizes, 3, 20), 0);
    EXPECT_EQ(PortUi::NearestSize(sizes, 3, 21), 1);
    EXPECT_EQ(PortUi::NearestSize(sizes, 3, 1000), 2);
    NewFrame();
    EXPECT_EQ(PortUi::Font(30)->FontSize, 30);
    EXPECT_EQ(PortUi::Font(16)->FontSize, 17);  // 17 is nearer than 15 by log ratio
    EndFrame();
}

TEST_F(PortUiTest, StickDirection) {
    struct Case {
        int held;
        float x, y;
        int want;
    } cases[] = {
        {-1, 0.6f, 0, 1},     {-1, -0.6f, 0, 0},  {-1, 0, -0.6f, 2},   {-1, 0, 0.6f, 3},
        {-1, 0.45f, 0, -1},   {1, 0.4f, 0, 1},    {1, 0.29f, 0, -1},   {3, 0.9f, 0.35f, 3},
        {-1, 0.6f, 0.6f, 3},  {-1, -0.7f, -0.7f, 2}, {0, 0.6f, 0, 1}, {2, 0, 0.6f, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortUi::StickDirection(c.held, c.x, c.y), c.want) << c.held << " " << c.x << "," << c.y;
}

TEST_F(PortUiTest, HeldStickActsAsAHeldDpad) {
    ScreenFrame([] {});
    ImGuiEx::AddKeyAnalogEvent(ImGuiEx::Key_GamepadLStickDown, true, 0.8f);
    PortUi::BeforeNewFrame();
    bool dpad = false;
    for (const ImGuiEx::InputEvent& e : ImGuiEx::InputQueue()) {
        if (e.key == ImGuiEx::Key_GamepadLStickDown) {
            EXPECT_FALSE(e.down);
            EXPECT_EQ(e.analog, 0);
        }
        if (e.key == ImGuiEx::Key_GamepadDpadDown) dpad = e.down && e.analog == 1.0f;
    }
    EXPECT_TRUE(dpad);
    ScreenFrame([] { EXPECT_TRUE(ImGuiEx::IsKeyDown(ImGuiEx::Key_GamepadDpadDown)); });

    // Weaker but still past 0.3: kept; a report of the D-pad itself keeps it down.
    ImGuiEx::AddKeyAnalogEvent(ImGuiEx::Key_GamepadLStickDown, true, 0.4f);
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadDpadDown, false);
    PortUi::BeforeNewFrame();
    for (const ImGuiEx::InputEvent& e : ImGuiEx::InputQueue()) {
        if (e.key == ImGuiEx::Key_GamepadDpadDown) {
            EXPECT_TRUE(e.down);
        }
    }
    ScreenFrame([] {});

    // Below 0.3 it lets go; the next D-pad report releases the key.
    ImGuiEx::AddKeyAnalogEvent(ImGuiEx::Key_GamepadLStickDown, true, 0.2f);
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadDpadDown, false);
    PortUi::BeforeNewFrame();
    ScreenFrame([] { EXPECT_FALSE(ImGuiEx::IsKeyDown(ImGuiEx::Key_GamepadDpadDown)); });
}

TEST_F(PortUiTest, StickIsLeftAloneWithoutAScreen) {
    for (int i = 0; i < 3; ++i) {
        NewFrame();
        EndFrame();
    }
    ImGuiEx::AddKeyAnalogEvent(ImGuiEx::Key_GamepadLStickDown, true, 0.8f);
    PortUi::BeforeNewFrame();
    ASSERT_EQ(ImGuiEx::InputQueue().size(), 1u);
    EXPECT_TRUE(ImGuiEx::InputQueue()[0].down);
    NewFrame();
    EndFrame();
}

TEST_F(PortUiTest, PageKeysWrapBothWaysAndWaitForPopups) {
    EXPECT_EQ(PortUi::StepPage(0, -1, 6), 5);
    EXPECT_EQ(PortUi::StepPage(5, 1, 6), 0);
    EXPECT_EQ(PortUi::StepPage(2, 1, 6), 3);

    struct Case {
        int key;
        int from, want;
        bool popup;
    } cases[] = {
        {ImGuiEx::Key_GamepadL1, 0, 5, false},
        {ImGuiEx::Key_GamepadR2, 5, 0, false},
        {ImGuiEx::Key_GamepadL2, 3, 2, false},
        {ImGuiEx::Key_GamepadR1, 1, 1, true},
    };
    for (const Case& c : cases) {
        ImGuiEx::AddKeyEvent(c.key, true);
        int page = c.from;
        ScreenFrame([&] {
            if (c.popup) ImGui::OpenPopup("combo");
            const bool open = ImGui::BeginPopup("combo");
            PortUi::PageKeys(&page, 6);
            if (open) {
                ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
        });
        EXPECT_EQ(page, c.want) << c.key;
        ImGuiEx::AddKeyEvent(c.key, false);
        ScreenFrame([] {});
        ScreenFrame([] {});
    }
}

TEST_F(PortUiTest, BackClosesAScreenWithoutSidebarUnlessAPopupIsOpen) {
    bool back = false;
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceRight, true);
    ScreenFrame([&] { back = PortUi::BackPressed(); });
    EXPECT_TRUE(back);
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceRight, false);
    ScreenFrame([] {});

    // A popup open on this frame, and on the frame it closed, keeps B for itself.
    ScreenFrame([] { ImGui::OpenPopup("ask"); if (ImGui::BeginPopup("ask")) ImGui::EndPopup(); });
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceRight, true);
    ScreenFrame([&] {
        if (ImGui::BeginPopup("ask")) {
            back = PortUi::BackPressed();
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    });
    EXPECT_FALSE(back);
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceRight, false);
    ScreenFrame([] {});
}

TEST_F(PortUiTest, LegendFollowsTheLastInput) {
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceDown, true);
    ScreenFrame([] { EXPECT_TRUE(PortUi::UsingGamepad()); });
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceDown, false);
    ImGui::GetIO().MousePos = ImVec2(10, 10);
    ScreenFrame([] {});
    ImGui::GetIO().MousePos = ImVec2(30, 12);
    ScreenFrame([] { EXPECT_FALSE(PortUi::UsingGamepad()); });
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadDpadUp, true);
    ScreenFrame([] { EXPECT_TRUE(PortUi::UsingGamepad()); });
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadDpadUp, false);
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_Enter, true);
    ScreenFrame([] { EXPECT_FALSE(PortUi::UsingGamepad()); });
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_Enter, false);
    ScreenFrame([] {});
}

// The alpha values of the toast window's vertices; empty without a window.
std::set<int> ToastAlphas(float alpha) {
    std::set<int> out;
    ImGui::NewFrame();
    PortUi::Toast("##toast", "Saved.", alpha);
    ImGuiWindow* w = ImGui::FindWindowByName("##toast");
    if (w && w->Active)
        for (const ImDrawVert& v : w->DrawList->VtxBuffer) out.insert(static_cast<int>((v.col >> IM_COL32_A_SHIFT) & 0xFF));
    ImGui::EndFrame();
    return out;
}

int Alpha8(float a) { return static_cast<int>(a * 255.0f + 0.5f); }

TEST_F(PortUiTest, ToastFadesAndClampsItsAlpha) {
    EXPECT_TRUE(ToastAlphas(0).empty());
    EXPECT_TRUE(ToastAlphas(-0.5f).empty());
    // The border (white at 0.08) and the text (opaque) carry the fade.
    const std::set<int> half = ToastAlphas(0.5f);
    EXPECT_TRUE(half.count(Alpha8(0.04f)));
    EXPECT_TRUE(half.count(Alpha8(0.5f)));
    EXPECT_FALSE(half.count(255));
    for (float over : {1.0f, 3.0f}) {
        const std::set<int> full = ToastAlphas(over);
        EXPECT_TRUE(full.count(Alpha8(0.08f))) << over;
        EXPECT_FALSE(full.count(Alpha8(0.24f))) << over;
        EXPECT_TRUE(full.count(255)) << over;
    }
}

TEST_F(PortUiTest, ScreensAndStylesPopWhatTheyPush) {
    ImGuiContext& g = *GImGui;
    NewFrame();
    const int colours = g.ColorStack.Size, vars = g.StyleVarStack.Size, fonts = g.FontStack.Size;
    PortUi::PushStyle();
    EXPECT_EQ(g.ColorStack.Size, colours + 41);
    EXPECT_EQ(g.StyleVarStack.Size, vars + 18);  // the separator-text padding is the adapter's
    PortUi::PopStyle();
    PortUi::PopStyle();  // an empty stack pops nothing
    EXPECT_EQ(g.ColorStack.Size, colours);
    EXPECT_EQ(g.StyleVarStack.Size, vars);

    for (float w : {0.0f, 44.0f}) {
        PortUi::BeginScreen(w, 27);
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoTitleBar);
        PortUi::Header("Brackenmoor", "Choose Your ROM");
        if (PortUi::BeginSidebar(10)) {
            PortUi::SidebarItem("Graphics", true, true);
            PortUi::SidebarBottom(1);
            PortUi::SidebarItem("Quit", false, false);
        }
        PortUi::EndSidebar();
        if (PortUi::BeginBody(0)) {
            if (PortUi::BeginRows("rows", 12)) {
                PortUi::Section("Display");
                PortUi::Row("Frame rate", 10);
                PortUi::Choice("60", true, 4);
                PortUi::Describe("Frames per second.");
                PortUi::EndRows();
            }
            PortUi::Hint("A hint.");
            PortUi::Tab("Tab", false, 5);
        }
        PortUi::EndBody();
        PortUi::Footer("Text", "pad", "keys");
        ImGui::End();
        PortUi::EndScreen();
        EXPECT_EQ(g.ColorStack.Size, colours) << w;
        EXPECT_EQ(g.StyleVarStack.Size, vars) << w;
        EXPECT_EQ(g.FontStack.Size, fonts) << w;
    }
    EndFrame();
}

TEST_F(PortUiTest, ChoiceAlreadySelectedIsNotAClick) {
    for (bool selected : {false, true}) {
        bool clicked = false;
        ImGuiIO& io = ImGui::GetIO();
        // Find the button, then press and release the mouse on it.
        ImVec2 centre;
        ScreenFrame([&] {
            PortUi::Choice("Pick", selected, 6);
            centre = ImVec2(ImGui::GetItemRectMin().x + 5, ImGui::GetItemRectMin().y + 5);
        });
        io.MousePos = centre;
        ScreenFrame([] { PortUi::Choice("Pick", false, 6); });
        io.MouseDown[0] = true;
        ScreenFrame([&] { PortUi::Choice("Pick", selected, 6); });
        io.MouseDown[0] = false;
        ScreenFrame([&] { clicked = PortUi::Choice("Pick", selected, 6); });
        EXPECT_EQ(clicked, !selected) << selected;
    }
}

TEST_F(PortUiTest, TwoPaneNavigation) {
    TwoPanes s;
    s.Frames(3);
    EXPECT_EQ(TwoPanes::NavId(), s.sideIds[0]) << "the window opens on its selected page";
    s.Tap(ImGuiKey_DownArrow);
    EXPECT_EQ(TwoPanes::NavId(), s.sideIds[1]);
    EXPECT_EQ(s.page, 1) << "moving the focus onto a page selects it";

    s.Tap(ImGuiKey_RightArrow);
    EXPECT_EQ(TwoPanes::NavId(), s.bodyIds[0]) << "Right enters the body at its first item";
    s.Tap(ImGuiKey_DownArrow);
    EXPECT_EQ(TwoPanes::NavId(), s.bodyIds[1]) << "the sidebar is locked while the body has the focus";

    s.Tap(ImGuiKey_LeftArrow);
    EXPECT_EQ(TwoPanes::NavId(), s.sideIds[1]) << "Left with nothing further left goes back to the page";
    EXPECT_EQ(s.page, 1);

    s.Tap(ImGuiKey_RightArrow);
    EXPECT_EQ(TwoPanes::NavId(), s.bodyIds[0]);
    s.Pad(ImGuiEx::Key_GamepadFaceRight);
    EXPECT_FALSE(s.back) << "B in the body returns to the sidebar";
    EXPECT_EQ(TwoPanes::NavId(), s.sideIds[1]);
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceRight, true);
    s.Frame();
    EXPECT_TRUE(s.back) << "B in the sidebar closes";
    ImGuiEx::AddKeyEvent(ImGuiEx::Key_GamepadFaceRight, false);
    s.Frames(2);

    s.Pad(ImGuiEx::Key_GamepadR1);
    EXPECT_EQ(s.page, 2);
    EXPECT_EQ(TwoPanes::NavId(), s.sideIds[2]) << "a page key in the sidebar focuses the new page";
    s.Tap(ImGuiKey_RightArrow);
    s.Tap(ImGuiKey_DownArrow);
    EXPECT_EQ(TwoPanes::NavId(), s.bodyIds[1]);
    s.Pad(ImGuiEx::Key_GamepadL1);
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(TwoPanes::NavId(), s.bodyIds[0]) << "a page key in the body enters the new page at its first item";
}

TEST_F(PortUiTest, EnteringAScrolledBodyTakesTheFirstVisibleItem) {
    TwoPanes s;
    s.bodyCount = 60;
    s.Frames(3);
    s.Tap(ImGuiKey_RightArrow);
    EXPECT_EQ(TwoPanes::NavId(), s.bodyIds[0]) << "at the top the first item";
    s.Tap(ImGuiKey_LeftArrow);
    ASSERT_EQ(TwoPanes::NavId(), s.sideIds[0]);

    s.scrollTo = 400;
    s.Frames(2);
    ASSERT_GT(s.bodyScroll, 300);
    const float scroll = s.bodyScroll;
    s.Tap(ImGuiKey_RightArrow);
    const auto it = std::find(s.bodyIds.begin(), s.bodyIds.end(), TwoPanes::NavId());
    ASSERT_NE(it, s.bodyIds.end());
    const int index = static_cast<int>(it - s.bodyIds.begin());
    EXPECT_GT(index, 5) << "not the first item far above";
    EXPECT_NEAR(s.bodyScroll, scroll, 40) << "the body stays where it was";
}

TEST_F(PortUiTest, RightStickScrollsTheBody) {
    TwoPanes s;
    s.bodyCount = 60;
    s.Frames(3);
    // A frame's scroll shows on the next, so compare two frames of a held stick.
    auto perFrame = [&s](float deflection) {
        ImGuiEx::AddKeyAnalogEvent(ImGuiEx::Key_GamepadRStickDown, true, deflection);
        s.Frames(2);
        const float a = s.bodyScroll;
        s.Frame();
        return s.bodyScroll - a;
    };
    // Full deflection: 45 em a second, so 15 px in a 1/60 s frame at 20 px to the em.
    EXPECT_NEAR(perFrame(1.0f), 15.0f, 1.0f);
    // Half deflection is a quarter as fast (the library keeps whole pixels).
    EXPECT_NEAR(perFrame(0.5f), 3.75f, 1.0f);
    ImGuiEx::AddKeyAnalogEvent(ImGuiEx::Key_GamepadRStickDown, false, 0.0f);
    s.Frames(2);
    const float still = s.bodyScroll;
    s.Frames(2);
    EXPECT_EQ(s.bodyScroll, still);
}

// A second GUI in one process (a chooser after another) builds its own fonts;
// the first one's would point into an atlas that is gone.
TEST(PortUiFonts, BelongToTheContextTheyWereBuiltIn) {
    auto r = zp2test::RunInChild([] {
        ImGuiContext* first = ImGui::CreateContext();
        ImGui::SetCurrentContext(first);
        if (!PortUi::Init(PortUi::Theme{}) || !PortUi::HasFonts()) return 1;
        ImFontAtlas* firstAtlas = ImGui::GetIO().Fonts;
        if (!firstAtlas->Fonts.contains(PortUi::Font(20))) return 2;

        ImGuiContext* second = ImGui::CreateContext();
        ImGui::SetCurrentContext(second);
        if (PortUi::HasFonts()) return 3;
        if (PortUi::Font(20) != ImGui::GetFont() || PortUi::Em() != ImGui::GetFontSize()) return 4;
        ImGui::SetCurrentContext(first);
        if (!PortUi::HasFonts()) return 5;  // still there for the context that built them

        ImGui::DestroyContext(first);
        ImGui::DestroyContext(second);
        ImGuiContext* third = ImGui::CreateContext();  // may well reuse the first one's memory
        ImGui::SetCurrentContext(third);
        if (PortUi::HasFonts()) return 6;
        if (!PortUi::Init(PortUi::Theme{})) return 7;
        if (!ImGui::GetIO().Fonts->Fonts.contains(PortUi::Font(20))) return 8;
        ImGui::DestroyContext(third);
        return PortUi::HasFonts() ? 9 : 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// An atlas that was built already cannot take the toolkit's fonts: none are kept.
TEST(PortUiFonts, BuiltAtlasLeavesNoFontsBehind) {
    auto r = zp2test::RunInChild([] {
        ImGuiContext* first = ImGui::CreateContext();
        if (!PortUi::Init(PortUi::Theme{})) return 1;
        unsigned char* px;
        int w, h;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        if (PortUi::Init(PortUi::Theme{})) return 2;
        if (PortUi::HasFonts()) return 3;
        ImGui::DestroyContext(first);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

namespace {

// A context of its own with the toolkit's first-frame fonts for a display
// height, the atlas built, and helpers for frames the way the GUI runs them.
struct LazyFonts {
    ImGuiContext* context = ImGui::CreateContext();
    bool ready = false;
    explicit LazyFonts(float height) {
        ImGui::GetIO().IniFilename = nullptr;
        ready = PortUi::InitForHeight(PortUi::Theme{}, height);
        zp2test::SetUpScreenlessImGui(height * 16 / 9, height);
    }
    ~LazyFonts() { ImGui::DestroyContext(context); }
    // Between frames, as the GUI does: the hook's font work, then the atlas
    // built again when it took new sizes.
    static bool Prepare(float height) {
        ImGui::GetIO().DisplaySize = ImVec2(height * 16 / 9, height);
        const bool added = PortUi::PrepareFonts();
        if (added != !ImGui::GetIO().Fonts->IsBuilt()) return false;
        zp2test::BuildFontAtlas();
        return true;
    }
    static std::set<float> AtlasSizes() {
        std::set<float> sizes;
        for (ImFont* f : ImGui::GetIO().Fonts->Fonts) sizes.insert(f->FontSize);
        return sizes;
    }
};

}  // namespace

// The first frame gets only what it draws: the default size and the
// toolkit's three text sizes at the window's height, each ready at once.
TEST(PortUiFonts, FirstFrameSizesOnlyByDisplayHeight) {
    struct Case {
        float height;
        std::set<float> sizes;
        float em;
    } cases[] = {{720, {15, 17, 26}, 17}, {1080, {15, 17, 20, 30}, 20}, {2160, {15, 34, 39, 58}, 39}};
    for (const Case& c : cases) {
        auto r = zp2test::RunInChild([&] {
            LazyFonts fonts(c.height);
            if (!fonts.ready || !PortUi::HasFonts()) return 1;
            if (LazyFonts::AtlasSizes() != c.sizes) return 2;
            if (ImGui::GetIO().Fonts->Fonts[0]->FontSize != 15) return 3;  // the default font as before
            ImGui::NewFrame();
            const bool exact = PortUi::Em() == c.em && PortUi::Font(20)->FontSize == c.em &&
                               PortUi::Font(30)->FontSize == *std::prev(c.sizes.end());
            ImGui::EndFrame();
            if (!exact) return 4;
            // Nothing more was asked for: the next frame builds nothing.
            if (!LazyFonts::Prepare(c.height) || PortUi::PrepareFonts()) return 5;
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.height << "\n" << r.err;
    }
}

// A size asked for during a frame is the nearest one built in that frame and
// the exact one from the next frame on; asking inside the frame changes no
// atlas (ImGui locks it), the wish waits for the frame's end.
TEST(PortUiFonts, ASizeAskedForLaterIsThereOnTheNextFrame) {
    auto r = zp2test::RunInChild([] {
        LazyFonts fonts(1080);
        if (!fonts.ready) return 1;
        ImGui::NewFrame();
        ImFont* meanwhile = PortUi::Font(75);
        if (meanwhile->FontSize != 30) return 2;
        if (PortUi::PrepareFonts()) return 3;  // locked inside the frame
        ImGui::EndFrame();
        ImFont* kept = PortUi::Font(20);
        if (!LazyFonts::Prepare(1080)) return 4;
        if (!LazyFonts::AtlasSizes().count(75)) return 5;
        ImGui::NewFrame();
        const bool exact = PortUi::Font(75)->FontSize == 75 && PortUi::Font(20) == kept && kept->IsLoaded();
        ImGui::EndFrame();
        if (!exact) return 6;
        return PortUi::PrepareFonts() ? 7 : 0;  // asked once, built once
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A window made taller between frames gets its text sizes before the frame
// that draws at the new height.
TEST(PortUiFonts, ANewDisplayHeightHasItsSizesInItsFirstFrame) {
    auto r = zp2test::RunInChild([] {
        LazyFonts fonts(720);
        if (!fonts.ready) return 1;
        if (!LazyFonts::Prepare(1440)) return 2;
        ImGui::NewFrame();
        const bool exact = PortUi::Em() == 26 && PortUi::Font(20)->FontSize == 26 && PortUi::Font(30)->FontSize == 39;
        ImGui::EndFrame();
        return exact ? 0 : 3;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A size asked for in a context that then shut down is not built into the
// next context's atlas.
TEST(PortUiFonts, AWishDiesWithItsContext) {
    auto r = zp2test::RunInChild([] {
        {
            LazyFonts first(1080);
            if (!first.ready) return 1;
            ImGui::NewFrame();
            PortUi::Font(75);
            ImGui::EndFrame();
        }
        LazyFonts second(1080);
        if (!second.ready) return 2;
        if (!LazyFonts::Prepare(1080)) return 3;
        return LazyFonts::AtlasSizes() == std::set<float>{15, 17, 20, 30} ? 0 : 4;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
