/*
 * Draws themed ImGui screens made of a header, a sidebar of pages, a scrolling body and a footer,
 * and steers gamepad focus between sidebar and body. BeforeNewFrame goes ahead of ImGui's new
 * frame, where it adds missing font sizes and turns the left stick into D-pad input. Within a
 * frame the order is BeginScreen, Header, sidebar, body, Footer, EndScreen, since the parts talk
 * through file-level statics. Focus changes are mostly requests left in those statics, which
 * SidebarItem or BeginBody carries out when it next runs. Lengths are in ems, so layouts follow
 * the display height.
 */
#include "port/portui/portui.h"

#include "port/portui/ui_font.h"
#include "portkit/gui/imgui_ex.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace PortUi {
namespace {

// Pixel sizes in rising steps of about 13 to 18 percent, so a nearby size is found for a target
// inside the range.
constexpr float kSizes[] = {15, 17, 20, 23, 26, 30, 34, 39, 45, 51, 58, 66, 75};
// Pairs of first and last code point, ended by 0. ImGui keeps the pointer rather than a copy, so
// the array must outlive the building of the atlas.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201D, 0x2022, 0x2022, 0x2026, 0x2026, 0};

// What one PushStyle put on ImGui's stacks, so that PopStyle takes off exactly as much.
struct Pushed {
    int colours = 0;
    int vars = 0;
    bool font = false;
};

Theme sTheme;
// The fonts belong to the atlas of the context they were built in; they are
// forgotten when that context shuts down.
std::vector<ImFont*> sFonts;
// Runs parallel to sFonts: the entry at an index is the pixel size of the font at that index.
std::vector<float> sFontSizes;
ImGuiContext* sFontContext = nullptr;
std::vector<Pushed> sPushed;

// The frame of the latest BeginScreen. The start value lies far enough back that BeforeNewFrame
// sees no screen at frame 0.
int sScreenFrame = -100;
// True while the full-window padding is still on the style stack; Header pops it, or EndScreen
// when no Header was drawn.
bool sFillPadding = false;
// Whether a popup was open or an item active when the last screen ended. BackPressed reads it a
// frame later, so the press that closes a popup does not also leave the screen.
bool sBackBlocked = false;
// The three footer texts are kept as bare pointers until Footer draws one, so the callers' strings
// must live that long.
const char* sAnnounce = nullptr;
const char* sHoverText = nullptr;
const char* sFocusText = nullptr;
bool sSidebar = false;
bool sBodyBesideList = false;
int sSideIndex = 0;
int sSelectedItem = -1;
// The sidebar item that is to take the focus, or -1. It stays pending until SidebarItem submits
// that index.
int sFocusItem = -1;
// The focus area as BeginSidebar found it: 0 sidebar, 1 body, -1 neither. It holds for the rest of
// the frame even when a focus change is requested.
int sArea = -1;
ImGuiWindow* sSideWin = nullptr;
ImGuiWindow* sBodyWin = nullptr;
// Each lock records that a no-navigation item flag was pushed, so that the matching end call knows
// to pop it.
bool sLockSide = false;
bool sLockBody = false;
// Set when a sidebar item has just taken the focus while sArea may still say body; BeginBody then
// locks the body for this frame.
bool sLeavingBody = false;
bool sEnterBody = false;
// Asks for the first item in view rather than the first of the page when the body is scrolled.
bool sEnterVisible = false;
float sSideItemH = 38.0f;
int sBodyPage = -1;
// Direction held on the left stick: 0 left, 1 right, 2 up, 3 down, -1 none. The arrays in
// BeforeNewFrame use the same order.
int sStickDir = -1;
FILE* sNavLog = nullptr;
bool sNavLogTried = false;

ImVec4 Lighten(const ImVec4& c, float d) {
    return ImVec4(std::min(c.x + d, 1.0f), std::min(c.y + d, 1.0f), std::min(c.z + d, 1.0f), c.w);
}
ImVec4 Mix(const ImVec4& a, const ImVec4& b, float t) {
    return ImVec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}
ImVec4 WithAlpha(const ImVec4& c, float a) { return ImVec4(c.x, c.y, c.z, a); }
ImVec4 White(float a) { return ImVec4(1, 1, 1, a); }
const ImVec4 kClear(0, 0, 0, 0);

bool AnyPopupOpen() { return ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopup); }

// Where the navigation window is: 0 sidebar, 1 body, -1 elsewhere.
int AreaOfNavWindow() {
    // Climbs from nested child windows to their parents, so a list inside the body counts as body.
    // The climb ends at a window that is not a child, such as a popup, which gives -1.
    for (ImGuiWindow* w = GImGui->NavWindow; w; w = (w->Flags & ImGuiWindowFlags_ChildWindow) ? w->ParentWindow : nullptr) {
        if (w == sSideWin) return 0;
        if (w == sBodyWin) return 1;
    }
    return -1;
}

// Tabbing and focus calls pass through the same request fields as a D-pad press, so their flags
// are excluded here.
bool PlainMoveRequest(ImGuiDir dir) {
    const ImGuiContext& g = *GImGui;
    return g.NavMoveSubmitted && g.NavMoveDir == dir &&
           !(g.NavMoveFlags & (ImGuiNavMoveFlags_Tabbing | ImGuiNavMoveFlags_FocusApi));
}

void LogNav() {
    if (!sNavLogTried) {
        sNavLogTried = true;
        // Tried once per run: without the variable, or when the file cannot be opened, sNavLog
        // stays null and later calls return early.
        if (std::getenv("ZP2_NAV_LOG")) sNavLog = std::fopen("nav_log.txt", "w");
    }
    if (!sNavLog) return;
    const ImGuiContext& g = *GImGui;
    const bool activated = g.NavActivateId != 0;
    if (!g.NavMoveSubmitted && !activated && !ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadFaceRight, false)) return;
    std::fprintf(sNavLog, "frame %d area %d selected %d nav ", g.FrameCount, sArea, sSelectedItem);
    if (g.NavWindow) std::fprintf(sNavLog, "\"%s\"", g.NavWindow->Name);
    else std::fputs("-", sNavLog);
    std::fprintf(sNavLog, " id %08X dir %d flags %X scoring %d local %08X other %08X rect %.0f,%.0f-%.0f,%.0f\n",
                 g.NavId, static_cast<int>(g.NavMoveDir), static_cast<unsigned>(g.NavMoveFlags),
                 g.NavMoveScoringItems ? 1 : 0, g.NavMoveResultLocal.ID, g.NavMoveResultOther.ID,
                 g.NavScoringRect.Min.x, g.NavScoringRect.Min.y, g.NavScoringRect.Max.x, g.NavScoringRect.Max.y);
    // Flushed line by line, so the last entry has left the program's buffer even if it stops
    // abruptly.
    std::fflush(sNavLog);
}

}  // namespace

// ---- fonts and units ----

float ScaleForHeight(float h) {
    // Written as a negation so that NaN also gives 1. Otherwise 1080 gives 1, 2160 gives 2, and
    // 720 gives 0.67, which is raised to 0.85.
    if (!(h > 0)) return 1.0f;
    return std::clamp(h / 1080.0f, 0.85f, 2.5f);
}

// Compares logarithms, so that ratios count and not differences: for 16 between 15 and 17, 17 wins
// with 0.061 against 0.065. Sizes and target must be positive. An equal distance keeps the earlier
// entry, and a count of 0 gives -1.
int NearestSize(const float* sizes, int count, float target) {
    int best = -1;
    float bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const float d = std::fabs(std::log(sizes[i] / target));
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

namespace {

constexpr int kSizeCount = static_cast<int>(sizeof(kSizes) / sizeof(kSizes[0]));

// Kept after Init because PrepareFonts builds further sizes from the same bytes; the caller's
// buffer must therefore stay valid as long as the fonts are in use.
const void* sFontBytes = nullptr;
size_t sFontByteCount = 0;
// Sizes (indices into kSizes) asked for but not in the atlas yet.
std::vector<int> sWanted;

void ForgetFonts() {
    sFonts.clear();
    sFontSizes.clear();
    sWanted.clear();
    sFontContext = nullptr;
}

void OnContextShutdown(ImGuiContext* context, ImGuiContextHook*) {
    // A program may have several contexts; the end of another one must not drop fonts that are
    // still in use.
    if (context == sFontContext) ForgetFonts();
}

// The fonts, when they belong to the current context.
bool FontsHere() { return !sFonts.empty() && sFontContext && sFontContext == ImGui::GetCurrentContext(); }

// The exact float comparison holds because sFontSizes receives copies of the kSizes values.
bool Built(int index) {
    return std::find(sFontSizes.begin(), sFontSizes.end(), kSizes[index]) != sFontSizes.end();
}

void AddSize(ImFontAtlas* atlas, int index) {
    if (Built(index)) return;
    const float size = kSizes[index];
    ImFontConfig cfg;
    // The same bytes serve several sizes, so the atlas must not take ownership and free them.
    cfg.FontDataOwnedByAtlas = false;
    // Horizontal oversampling would sharpen the small sizes, but Debian's
    // ImGui packs glyphs with the system's stb, and oversampled glyphs come
    // out as smeared bars there: every size is packed without it.
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    // From 30 pixels up, glyph advances are rounded to whole pixels; at small sizes that rounding
    // would make the letter spacing visibly uneven.
    cfg.PixelSnapH = size >= 30;
    std::snprintf(cfg.Name, sizeof(cfg.Name), "PortUi %.0fpx", size);
    ImFont* font = atlas->AddFontFromMemoryTTF(const_cast<void*>(sFontBytes), static_cast<int>(sFontByteCount), size,
                                               &cfg, kRanges);
    // A failed size leaves both lists untouched, so it still counts as not built and can be tried
    // again.
    if (!font) return;
    sFonts.push_back(font);
    sFontSizes.push_back(size);
}

// The sizes the toolkit's own text takes at a display height.
std::vector<int> ToolkitSizes(float displayHeight) {
    std::vector<int> sizes;
    // These are the sizes this file passes to Font: small text, body text and titles. At a height
    // of 1080 they become 17, 20 and 30 pixels; at 2160 the targets 32, 40 and 60 become 34, 39
    // and 58. The results are indices into kSizes.
    for (float pixels : {16.0f, 20.0f, 30.0f})
        sizes.push_back(NearestSize(kSizes, kSizeCount, pixels * ScaleForHeight(displayHeight)));
    return sizes;
}

bool InitSizes(const Theme& theme, const void* fontBytes, size_t byteCount, const std::vector<int>& sizes) {
    // Set before the checks, so the colours apply even when the fonts cannot be added and ImGui's
    // own font is used.
    sTheme = theme;
    ForgetFonts();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // A texture made from the atlas would lack glyphs added now, so the start-up fonts must go in
    // before the atlas is first built.
    if (atlas->TexID || atlas->IsBuilt()) {
        std::fputs("[ui] the font atlas was already built: using ImGui's default font\n", stderr);
        return false;
    }
    if (!fontBytes || byteCount == 0) return false;
    sFontBytes = fontBytes;
    sFontByteCount = byteCount;
    for (int index : sizes) AddSize(atlas, index);
    if (sFonts.empty()) return false;
    // Ties the font pointers to this context: FontsHere refuses them under another one, and the
    // shutdown hook clears them. ImGui copies the hook, so the local variable may go out of scope.
    sFontContext = ImGui::GetCurrentContext();
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = OnContextShutdown;
    ImGui::AddContextHook(sFontContext, &hook);
    return true;
}

}  // namespace

// Builds the whole size list at once, which costs atlas space but lets the display height change
// without new fonts.
bool Init(const Theme& theme, const void* fontBytes, size_t byteCount) {
    std::vector<int> all;
    for (int i = 0; i < kSizeCount; ++i) all.push_back(i);
    return InitSizes(theme, fontBytes, byteCount, all);
}

bool Init(const Theme& theme) { return Init(theme, zp2_ui_font, zp2_ui_font_size); }

bool InitForHeight(const Theme& theme, float displayHeight) {
    // Index 0, 15 pixels, goes first so that the smallest font is there in addition to the
    // toolkit's sizes. Repeated indices do no harm, as AddSize skips what is built. At 1080 this
    // gives 15, 17, 20 and 30; others come through PrepareFonts.
    std::vector<int> sizes{0};
    for (int index : ToolkitSizes(displayHeight)) sizes.push_back(index);
    return InitSizes(theme, zp2_ui_font, zp2_ui_font_size, sizes);
}

bool PrepareFonts() {
    if (!FontsHere()) return false;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // ImGui locks the atlas during a frame. Returning before the swap keeps the wanted sizes
    // queued for the next call.
    if (atlas->Locked) return false;
    std::vector<int> wanted;
    // Takes the queue whole: a size that fails to build is dropped until Font asks for it again.
    wanted.swap(sWanted);
    // The display height may have changed since the last call, so the toolkit's own sizes are
    // worked out anew.
    for (int index : ToolkitSizes(ImGui::GetIO().DisplaySize.y)) wanted.push_back(index);
    const size_t before = sFonts.size();
    for (int index : wanted) AddSize(atlas, index);
    // True tells the caller that the atlas gained fonts.
    return sFonts.size() != before;
}

const Theme& CurrentTheme() { return sTheme; }

bool HasFonts() { return FontsHere(); }

float Scale() { return ScaleForHeight(ImGui::GetMainViewport()->Size.y); }

ImFont* Font(float pixels) {
    if (!FontsHere()) return ImGui::GetFont();
    const int index = NearestSize(kSizes, kSizeCount, pixels * Scale());
    // A missing size is queued once for PrepareFonts, and the nearest font already built stands in
    // meanwhile. FontsHere has made sure that there is at least one.
    if (!Built(index) && std::find(sWanted.begin(), sWanted.end(), index) == sWanted.end()) sWanted.push_back(index);
    return sFonts[NearestSize(sFontSizes.data(), static_cast<int>(sFontSizes.size()), kSizes[index])];
}

float Em() {
    if (!FontsHere()) return ImGui::GetFontSize();
    // Takes the size from the list and not from a built font, so the layout does not shift when
    // the exact font arrives later. At a height of 1440 the target is 26.7, which gives an em of
    // 26.
    return kSizes[NearestSize(kSizes, kSizeCount, 20 * Scale())];
}

// ---- style ----

void PushStyle() {
    const Theme& t = sTheme;
    // The array length is also the number of colours recorded for PopStyle, so a row can be added
    // here without touching the pop.
    const std::pair<ImGuiCol, ImVec4> colours[] = {
        {ImGuiCol_Text, t.text},
        {ImGuiCol_TextDisabled, t.textDim},
        {ImGuiCol_WindowBg, t.background},
        {ImGuiCol_ChildBg, kClear},
        {ImGuiCol_PopupBg, WithAlpha(Lighten(t.background, 0.03f), 0.99f)},
        {ImGuiCol_Border, White(0.08f)},
        {ImGuiCol_BorderShadow, kClear},
        {ImGuiCol_FrameBg, t.frame},
        {ImGuiCol_FrameBgHovered, Lighten(t.frame, 0.05f)},
        {ImGuiCol_FrameBgActive, Lighten(t.frame, 0.09f)},
        {ImGuiCol_TitleBg, t.panel},
        {ImGuiCol_TitleBgActive, t.panel},
        {ImGuiCol_TitleBgCollapsed, t.panel},
        {ImGuiCol_ScrollbarBg, kClear},
        {ImGuiCol_ScrollbarGrab, White(0.12f)},
        {ImGuiCol_ScrollbarGrabHovered, White(0.2f)},
        {ImGuiCol_ScrollbarGrabActive, White(0.28f)},
        {ImGuiCol_CheckMark, t.accent},
        {ImGuiCol_SliderGrab, t.accent},
        {ImGuiCol_SliderGrabActive, Lighten(t.accent, 0.12f)},
        {ImGuiCol_Button, t.frame},
        {ImGuiCol_ButtonHovered, Lighten(t.frame, 0.07f)},
        {ImGuiCol_ButtonActive, WithAlpha(t.accent, 0.55f)},
        {ImGuiCol_Header, WithAlpha(t.accent, 0.22f)},
        {ImGuiCol_HeaderHovered, WithAlpha(t.accent, 0.32f)},
        {ImGuiCol_HeaderActive, WithAlpha(t.accent, 0.45f)},
        {ImGuiCol_Separator, White(0.08f)},
        {ImGuiCol_SeparatorHovered, White(0.08f)},
        {ImGuiCol_SeparatorActive, White(0.08f)},
        {ImGuiCol_ResizeGrip, kClear},
        {ImGuiCol_ResizeGripHovered, kClear},
        {ImGuiCol_ResizeGripActive, kClear},
        {ImGuiCol_TableHeaderBg, t.panel},
        {ImGuiCol_TableBorderStrong, White(0.08f)},
        {ImGuiCol_TableBorderLight, White(0.08f)},
        {ImGuiCol_TableRowBg, kClear},
        {ImGuiCol_TableRowBgAlt, White(0.02f)},
        {ImGuiCol_TextSelectedBg, WithAlpha(t.accent, 0.35f)},
        {ImGuiCol_PlotHistogram, t.accent},
        {ImGuiEx::Col_NavCursor, t.accent},
        {ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, 0.55f)},
    };
    for (const auto& [slot, value] : colours) ImGui::PushStyleColor(slot, value);

    // One twentieth of an em, so the figures below read as pixels at a height of 1080, where u is
    // 1.
    const float u = Em() / 20.0f;
    int vars = 0;
    // The two helpers count what they push; a variable pushed past them must be counted by hand.
    auto v2 = [&](ImGuiStyleVar var, float x, float y) {
        ImGuiEx::PushStyleVar(var, ImVec2(x, y));
        ++vars;
    };
    auto v1 = [&](ImGuiStyleVar var, float x) {
        ImGuiEx::PushStyleVar(var, x);
        ++vars;
    };
    v2(ImGuiStyleVar_WindowPadding, 22 * u, 18 * u);
    v2(ImGuiStyleVar_FramePadding, 10 * u, 6 * u);
    v2(ImGuiStyleVar_ItemSpacing, 10 * u, 8 * u);
    v2(ImGuiStyleVar_ItemInnerSpacing, 8 * u, 6 * u);
    v2(ImGuiStyleVar_CellPadding, 6 * u, 5 * u);
    // The library has no separator-text padding of its own: the adapter keeps
    // it, on its own stack, so it is popped with the rest below.
    ImGuiEx::PushStyleVar(ImGuiEx::StyleVar_SeparatorTextPadding, ImVec2(0, 4 * u));
    ++vars;
    v1(ImGuiStyleVar_WindowRounding, 10 * u);
    v1(ImGuiStyleVar_WindowBorderSize, 1.0f);
    v1(ImGuiStyleVar_ChildRounding, 8 * u);
    v1(ImGuiStyleVar_ChildBorderSize, 0);
    v1(ImGuiStyleVar_PopupRounding, 8 * u);
    v1(ImGuiStyleVar_PopupBorderSize, 1.0f);
    v1(ImGuiStyleVar_FrameRounding, 6 * u);
    v1(ImGuiStyleVar_FrameBorderSize, 0);
    v1(ImGuiStyleVar_IndentSpacing, 20 * u);
    v1(ImGuiStyleVar_ScrollbarSize, 12 * u);
    v1(ImGuiStyleVar_ScrollbarRounding, 6 * u);
    v1(ImGuiStyleVar_GrabMinSize, 12 * u);
    v1(ImGuiStyleVar_GrabRounding, 4 * u);

    const bool font = FontsHere();
    if (font) ImGui::PushFont(Font(20));
    // The font choice is recorded and not tested again later, because FontsHere could change
    // between push and pop.
    sPushed.push_back({static_cast<int>(sizeof(colours) / sizeof(colours[0])), vars, font});
}

namespace {
void PopEntry(const Pushed& p) {
    if (p.font) ImGui::PopFont();
    ImGuiEx::PopStyleVar(p.vars);
    ImGui::PopStyleColor(p.colours);
}
}  // namespace

void PopStyle() {
    // A surplus call is ignored, so ImGui's stacks are not popped below what PushStyle put there.
    if (sPushed.empty()) return;
    const Pushed p = sPushed.back();
    sPushed.pop_back();
    PopEntry(p);
}

// ---- screen ----

void BeginScreen(float w, float h) {
    // Describe and Announce must run again each frame; a text left from the last frame would
    // otherwise stay in the footer.
    sAnnounce = sFocusText = sHoverText = nullptr;
    sSidebar = false;
    sSelectedItem = -1;
    sArea = -1;
    sScreenFrame = ImGui::GetFrameCount();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Width and height are in ems. If either is zero or negative, the screen fills the viewport
    // instead.
    if (w > 0 && h > 0) {
        const float em = Em();
        // On a 1920 by 1080 viewport an em is 20, so 60 by 50 ems asks for 1200 by 1000 and gets
        // 1200 by 993.6, cut by the 92 percent limit.
        const ImVec2 size(std::min(0.94f * vp->Size.x, w * em), std::min(0.92f * vp->Size.y, h * em));
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
        ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                                ImVec2(0.5f, 0.5f));
        PushStyle();
        return;
    }
    ImGui::SetNextWindowPos(vp->Pos, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(vp->Size, ImGuiCond_Always);
    PushStyle();
    ImGuiEx::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGuiEx::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // These two variables join the entry PushStyle has just made, so PopStyle removes them as
    // well.
    sPushed.back().vars += 2;
    const float em = Em();
    // Left out of that count because it is meant for the screen window alone: it has to be gone
    // before later children and popups read it. At 1920 by 1080 it comes to 76.8 by 43.2 pixels.
    ImGuiEx::PushStyleVar(ImGuiStyleVar_WindowPadding,
                        ImVec2(std::max(0.04f * vp->Size.x, 1.5f * em), std::max(0.04f * vp->Size.y, 1.0f * em)));
    sFillPadding = true;
}

void EndScreen() {
    if (sFillPadding) {
        ImGuiEx::PopStyleVar(1);
        sFillPadding = false;
    }
    sBackBlocked = AnyPopupOpen() || ImGui::IsAnyItemActive();
    PopStyle();
}

void Header(const char* title, const char* subtitle) {
    // The window has begun by now and has taken its padding, so the style can return to the normal
    // value.
    if (sFillPadding) {
        ImGuiEx::PopStyleVar(1);
        sFillPadding = false;
    }
    const float em = Em();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    ImFont* titleFont = Font(30);
    const float titleSize = titleFont->FontSize;
    const ImVec2 titleExt = titleFont->CalcTextSizeA(titleSize, FLT_MAX, 0, title);
    draw->AddText(titleFont, titleSize, p, ImGui::GetColorU32(sTheme.text), title);
    if (subtitle && *subtitle) {
        ImFont* subFont = Font(16);
        const float subSize = subFont->FontSize;
        const ImVec2 subExt = subFont->CalcTextSizeA(subSize, FLT_MAX, 0, subtitle);
        // Right-aligned, and raised from the bottom of the title by 1.15 times its own size, so
        // that the smaller text sits near the title's baseline.
        draw->AddText(subFont, subSize, ImVec2(p.x + W - subExt.x, p.y + titleExt.y - 1.15f * subSize),
                      ImGui::GetColorU32(sTheme.textDim), subtitle);
    }
    const float y1 = p.y + titleExt.y + 0.3f * em;
    const float y2 = y1 + 0.2f * em;
    draw->AddRectFilled(ImVec2(p.x, y2 - 1), ImVec2(p.x + W, y2), ImGui::GetColorU32(White(0.08f)));
    const float right = p.x + titleExt.x + em;
    // The accent bar runs one em past the title, and its right end slants inwards by 0.2 em at the
    // bottom.
    draw->AddQuadFilled(ImVec2(p.x, y1), ImVec2(right, y1), ImVec2(right - 0.2f * em, y2), ImVec2(p.x, y2),
                        ImGui::GetColorU32(sTheme.accent));
    // Draw list calls do not move the cursor. This reserves the title's height plus one em: 0.3
    // above the bar, 0.2 for it and 0.5 below.
    ImGui::Dummy(ImVec2(W, titleExt.y + 0.3f * em + 0.2f * em + 0.5f * em));
}

// ---- sidebar ----

bool BeginSidebar(float widthEm) {
    sSideIndex = 0;
    sSelectedItem = -1;
    // Uses the window pointers saved last frame, before this frame's items can move the focus.
    sArea = AreaOfNavWindow();
    const float em = Em();
    // Keeps 4.6 ems free below for the footer. BeginBody subtracts the same amount, so both panes
    // end level.
    const float h = ImGui::GetContentRegionAvail().y - 4.6f * em;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, sTheme.panel);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.45f * em, 0.55f * em));
    const bool open = ImGuiEx::BeginChild("##pages", ImVec2(widthEm * em, std::max(4 * em, h)),
                                          ImGuiEx::ChildFlags_AlwaysUseWindowPadding | ImGuiEx::ChildFlags_NavFlattened,
                                          ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    sSideWin = ImGui::GetCurrentWindow();
    // Flattened children share one navigation space, so a move in the body could land on a sidebar
    // item. The items are shut out while the focus is in the body, unless one of them is waiting
    // to take it.
    if (sArea == 1 && sFocusItem < 0) {
        sLockSide = true;
        ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    }
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0.2f * em));
    sSideItemH = 1.9f * em;
    return open;
}

bool SidebarItem(const char* label, bool selected, bool enterable) {
    // The index counts items in the order of submission. PageKeys puts a page number into
    // sFocusItem, so the page items must come first and in page order.
    const int i = sSideIndex++;
    if (selected) sSelectedItem = i;
    ImGuiContext& g = *GImGui;
    const float em = Em();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;

    ImGui::PushID(i);
    // ImGui's own highlight and cursor are made invisible, because the item draws its states
    // itself further down.
    ImGui::PushStyleColor(ImGuiCol_Header, kClear);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, kClear);
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, kClear);
    ImGui::PushStyleColor(ImGuiEx::Col_NavCursor, kClear);
    bool clicked = ImGui::Selectable("##item", false, 0, ImVec2(width, sSideItemH));
    ImGui::PopStyleColor(4);
    const ImGuiID id = ImGui::GetItemID();
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImGui::PopID();

    // Carries out a focus request left by BackPressed, PageKeys or EndBody, then clears it so that
    // it acts once.
    if (i == sFocusItem) {
        ImGuiEx::FocusItem();
        sFocusItem = -1;
        sLeavingBody = true;
    }
    if (selected && enterable) ImGui::SetItemDefaultFocus();

    const bool focused = g.NavId == id && g.NavId != 0;
    const bool navShown = focused && ImGui::GetIO().NavVisible;
    // Tells a press by key or pad from a mouse click; a click selects the page but leaves the
    // focus out of the body.
    const bool activated = clicked && (id == g.NavActivateId || id == g.NavActivatePressedId);
    bool highlighted = false;
    if (enterable) {
        if (focused && (activated || PlainMoveRequest(ImGuiDir_Right))) {
            sEnterBody = true;
            sEnterVisible = true;
        }
        // Moving the cursor onto a page item counts as choosing it, so pages change without a
        // press. Items that are not enterable need a real activation.
        clicked |= !selected && navShown;
        highlighted = navShown;
    }

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 end(pos.x + width, pos.y + sSideItemH);
    const float rounding = 0.3f * em;
    const bool inBody = sArea == 1;
    ImVec4 labelColour = sTheme.text;
    if (selected || highlighted) {
        // Drawn at half strength or less while the focus is in the body, which shows which pane
        // has it.
        draw->AddRectFilled(pos, end, ImGui::GetColorU32(WithAlpha(sTheme.accent, sTheme.accent.w * (inBody ? 0.1f : 0.2f))),
                            rounding);
        draw->AddRectFilled(pos, ImVec2(pos.x + 0.22f * em, end.y),
                            ImGui::GetColorU32(WithAlpha(sTheme.accent, sTheme.accent.w * (inBody ? 0.45f : 1.0f))),
                            rounding, ImDrawFlags_RoundCornersLeft);
    } else if (navShown) {
        // A focused item that is not enterable gets a white fill in place of the accent fill, so
        // it does not look like the open page.
        draw->AddRectFilled(pos, end, ImGui::GetColorU32(White(held ? 0.12f : 0.08f)), rounding);
        draw->AddRectFilled(pos, ImVec2(pos.x + 0.22f * em, end.y), ImGui::GetColorU32(sTheme.accent), rounding,
                            ImDrawFlags_RoundCornersLeft);
    } else {
        if (hovered) draw->AddRectFilled(pos, end, ImGui::GetColorU32(White(held ? 0.09f : 0.05f)), rounding);
        labelColour = Mix(sTheme.text, sTheme.textDim, 0.35f);
    }
    draw->AddText(ImVec2(pos.x + 0.9f * em, pos.y + (sSideItemH - em) / 2), ImGui::GetColorU32(labelColour), label);
    return clicked;
}

void SidebarBottom(int n) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Places n items against the bottom: n heights with n - 1 gaps. With height 600, padding 18,
    // items of 38 and gaps of 4, two items start at 600 - 18 - 84 + 4 = 502 and end at 582.
    const float y = ImGui::GetWindowHeight() - style.WindowPadding.y - (sSideItemH + style.ItemSpacing.y) * n +
                    style.ItemSpacing.y;
    // The cursor moves down only; when the pages already reach this far, the items simply follow
    // them and do not overlap.
    if (y > ImGui::GetCursorPosY()) ImGui::SetCursorPosY(y);
}

void EndSidebar() {
    ImGui::PopStyleVar();
    if (sLockSide) ImGui::PopItemFlag();
    sLockSide = false;
    ImGui::EndChild();
    // Tells the next BeginBody to place itself beside this pane.
    sSidebar = true;
}

int StepPage(int page, int step, int count) {
    if (count <= 0) return page;
    // The second addition is needed because the C++ remainder keeps the sign: with 5 pages, a step
    // of -7 from page 0 gives -2, then 3. A step of -1 from page 0 gives 4.
    return ((count + step + page) % count + count) % count;
}

void PageKeys(int* page, int count) {
    // Shoulder buttons are ignored while a control is being used or a popup is open, so the page
    // does not change underneath it.
    if (!page || count <= 0 || ImGui::IsAnyItemActive() || AnyPopupOpen()) return;
    int step = 0;
    if (ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadL1, false) || ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadL2, false))
        step -= 1;
    if (ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadR1, false) || ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadR2, false))
        step += 1;
    if (step == 0) return;
    *page = StepPage(*page, step, count);
    // The focus stays in its pane: in the body it moves to the new page's first item, otherwise to
    // the page's sidebar item. BeginScreen resets sArea, so a call between it and BeginSidebar
    // would take the second way.
    if (sArea == 1) sEnterBody = true;
    else sFocusItem = *page;
}

// ---- body ----

bool BeginBody(int page) {
    sBodyBesideList = sSidebar;
    const float em = Em();
    if (sBodyBesideList) ImGui::SameLine(0, 0.8f * em);
    sSidebar = false;
    const float h = ImGui::GetContentRegionAvail().y - 4.6f * em;
    // A new page starts at the top. A negative page leaves both the scroll position and the
    // remembered page alone.
    if (page >= 0 && page != sBodyPage) ImGui::SetNextWindowScroll(ImVec2(0, 0));
    if (page >= 0) sBodyPage = page;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.3f * em, 0.2f * em));
    const bool open = ImGuiEx::BeginChild("##body", ImVec2(ImGui::GetContentRegionAvail().x, std::max(4 * em, h)),
                                          ImGuiEx::ChildFlags_AlwaysUseWindowPadding | ImGuiEx::ChildFlags_NavFlattened,
                                          0);
    ImGui::PopStyleVar();
    // Without a sidebar there is no second pane to keep the focus from, so the locks and entry
    // requests below are skipped.
    if (!sBodyBesideList) return open;

    ImGuiWindow* body = ImGui::GetCurrentWindow();
    sBodyWin = body;
    // Keeps sidebar moves from landing on body items. The lock is left off when the body is being
    // entered, as its items could not take the focus then.
    if ((sArea == 0 && !sEnterBody) || sLeavingBody) {
        ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
        sLockBody = true;
    }
    sLeavingBody = false;
    // The request must be made before the body's items are submitted, because ImGui scores them as
    // they come.
    if (sEnterBody) {
        ImGuiContext& g = *GImGui;
        if (!g.DragDropActive && !g.MovingWindow) {
            ImGuiEx::SetNavWindow(body);
            // In a scrolled body a tabbing request would pick the first item of the page and jump
            // to the top, so a downward move is scored from the view's edge instead.
            if (sEnterVisible && body->Scroll.y > 0.5f) {
                ImGui::NavMoveRequestSubmit(ImGuiDir_Down, ImGuiDir_Down, ImGuiNavMoveFlags_None,
                                            ImGuiScrollFlags_KeepVisibleEdgeY);
                // Score from the top edge of what is visible, so the first visible item wins.
                const ImRect inner = body->InnerRect;
                g.NavScoringRect = ImRect(inner.Min.x, inner.Min.y, inner.Max.x, inner.Min.y);
                g.NavScoringNoClipRect = g.NavScoringRect;
            } else {
                ImGui::NavMoveRequestSubmit(ImGuiDir_None, ImGuiDir_Down,
                                            ImGuiNavMoveFlags_Tabbing | ImGuiNavMoveFlags_FocusApi,
                                            ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
                // One step of forward tabbing lands on the body's first item that can take the
                // focus.
                g.NavTabbingDir = 1;
                g.NavTabbingCounter = 1;
            }
        }
        // Cleared even when a drag held the move back, so the focus does not jump later on.
        sEnterBody = false;
        sEnterVisible = false;
    }
    return open;
}

void EndBody() {
    ImGuiContext& g = *GImGui;
    if (sBodyBesideList) {
        LogNav();
        // A left press that found no target inside the body goes back to the selected sidebar
        // item. The results are complete only after the body's items are submitted, so this check
        // belongs at the end.
        if (sArea == 1 && sSelectedItem >= 0 && PlainMoveRequest(ImGuiDir_Left) && g.NavMoveResultLocal.ID == 0 &&
            g.NavMoveResultOther.ID == 0) {
            ImGui::NavMoveRequestCancel();
            // The sidebar has already been drawn this frame, so the item takes the focus on the
            // next one.
            sFocusItem = sSelectedItem;
        }
        if (sLockBody) ImGui::PopItemFlag();
        sLockBody = false;
        sBodyBesideList = false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if ((io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) && !AnyPopupOpen()) {
        const float a = ImGuiEx::GetKeyAnalog(ImGuiEx::Key_GamepadRStickDown) -
                        ImGuiEx::GetKeyAnalog(ImGuiEx::Key_GamepadRStickUp);
        // Multiplying by the magnitude squares the tilt but keeps its sign, for finer control near
        // the centre. Full tilt scrolls 45 ems a second, half tilt 11.25. It acts on the current
        // window, so it must come before EndChild.
        if (a != 0) ImGui::SetScrollY(ImGui::GetScrollY() + Em() * std::fabs(a) * a * 45.0f * io.DeltaTime);
    }
    ImGui::EndChild();
}

// ---- left stick as D-pad ----

int StickDirection(int held, float x, float y) {
    const float own[4] = {std::max(0.0f, -x), std::max(0.0f, x), std::max(0.0f, -y), std::max(0.0f, y)};
    // A held direction lasts down to 0.3 while a new one needs 0.5, so a stick near the limit does
    // not flicker. At x = 0.4, right stays held, but nothing starts from rest.
    if (held >= 0 && held < 4 && own[held] >= 0.3f) return held;
    if (std::max(std::fabs(x), std::fabs(y)) < 0.5f) return -1;
    // An exact diagonal counts as vertical. Positive y is down.
    if (std::fabs(y) >= std::fabs(x)) return y < 0 ? 2 : 3;
    return x < 0 ? 0 : 1;
}

void BeforeNewFrame() {
    // Runs here because the atlas is unlocked between frames.
    PrepareFonts();
    const ImGuiIO& io = ImGui::GetIO();
    // The count is still that of the last frame. Once no screen has begun for three frames, the
    // stick events pass through unchanged.
    if (!(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) || ImGui::GetFrameCount() - sScreenFrame >= 3) {
        sStickDir = -1;
        return;
    }
    std::vector<ImGuiEx::InputEvent>& queue = ImGuiEx::InputQueue();
    constexpr int kStick[4] = {ImGuiEx::Key_GamepadLStickLeft, ImGuiEx::Key_GamepadLStickRight,
                               ImGuiEx::Key_GamepadLStickUp, ImGuiEx::Key_GamepadLStickDown};
    float value[4] = {0, 0, 0, 0};
    for (ImGuiEx::InputEvent& e : queue)
        for (int d = 0; d < 4; ++d)
            if (e.key == kStick[d]) {
                // The reading moves into value and the event becomes a release, so the stick does
                // not also act as itself. A direction with no event counts as 0, so a held stick
                // has to be queued again each frame.
                value[d] = e.analog;
                e.down = false;
                e.analog = 0;
            }
    sStickDir = StickDirection(sStickDir, value[1] - value[0], value[3] - value[2]);

    constexpr int kPad[4] = {ImGuiEx::Key_GamepadDpadLeft, ImGuiEx::Key_GamepadDpadRight, ImGuiEx::Key_GamepadDpadUp,
                             ImGuiEx::Key_GamepadDpadDown};
    for (int d = 0; d < 4; ++d) {
        bool queued = false;
        for (ImGuiEx::InputEvent& e : queue) {
            if (e.key != kPad[d]) continue;
            queued = true;
            // The stick overrides a D-pad release in the same direction; other D-pad events keep
            // their own state.
            if (d == sStickDir) {
                e.down = true;
                e.analog = 1.0f;
            } else {
                e.analog = e.down ? 1.0f : 0.0f;
            }
        }
        // With no D-pad event to change, a press is added, but not when the key is already down.
        if (d == sStickDir && !queued && !ImGuiEx::IsKeyDown(kPad[d])) queue.push_back({kPad[d], true, 1.0f});
    }
}

// ---- footer and input source ----

void Footer(const char* text, const char* padLegend, const char* keyLegend) {
    const float em = Em();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x;
    draw->AddRectFilled(p, ImVec2(p.x + W, p.y + 1), ImGui::GetColorU32(White(0.08f)));
    ImGui::Dummy(ImVec2(W, 1));

    // The order of precedence is announcement, mouse hover, focused item, then the caller's text.
    // Footer must therefore come after the controls that call Describe.
    const char* description = sAnnounce ? sAnnounce : sHoverText ? sHoverText : sFocusText ? sFocusText : text;
    // The fixed height keeps the legend in place whether the description takes one line, two or
    // none.
    ImGui::BeginChild("##describe", ImVec2(ImGui::GetContentRegionAvail().x, 2.5f * em), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNavInputs |
                          ImGuiWindowFlags_NoNavFocus);
    if (description && *description) {
        ImGui::PushStyleColor(ImGuiCol_Text, Mix(sTheme.text, sTheme.textDim, 0.3f));
        ImGui::TextWrapped("%s", description);
        ImGui::PopStyleColor();
    }
    ImGui::EndChild();

    const char* legend = UsingGamepad() ? padLegend : keyLegend;
    if (legend && *legend) {
        ImFont* font = Font(16);
        const ImVec2 ext = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, legend);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float avail = ImGui::GetContentRegionAvail().x;
        ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(at.x + avail - ext.x, at.y),
                                            ImGui::GetColorU32(sTheme.textDim), legend);
        ImGui::Dummy(ImVec2(avail, font->FontSize));
    }
}

bool UsingGamepad() {
    static bool sUsing = false;
    static bool sStarted = false;
    static int sFrame = -1;
    const ImGuiIO& io = ImGui::GetIO();
    if (!sStarted) {
        sStarted = true;
        // Until there is input to go by, a connected gamepad is taken to be the one in use.
        sUsing = (io.BackendFlags & ImGuiBackendFlags_HasGamepad) != 0;
    }
    const int frame = ImGui::GetFrameCount();
    // Several calls in one frame get the same answer, and the keys are scanned once.
    if (frame == sFrame) return sUsing;
    sFrame = frame;
    // Later keys overwrite earlier ones, and a stick push counts as pad input through the D-pad
    // press made from it.
    for (int key = ImGuiEx::Key_Tab; key <= ImGuiEx::Key_GamepadRStickDown; ++key)
        if (ImGuiEx::IsKeyPressed(key, false)) sUsing = key >= ImGuiEx::Key_GamepadStart;
    // Checked last, so mouse movement or a left click wins over keys pressed in the same frame.
    if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || ImGui::IsMouseClicked(ImGuiMouseButton_Left)) sUsing = false;
    return sUsing;
}

bool BackPressed() {
    if (sBackBlocked || AnyPopupOpen() || ImGui::IsAnyItemActive() ||
        !ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadFaceRight, false))
        return false;
    // From the body the first press returns to the sidebar and is not reported; a second press
    // there is. Screens without a sidebar have no selected item, so they report the first press.
    if (sArea == 1 && sSelectedItem >= 0) {
        sFocusItem = sSelectedItem;
        return false;
    }
    return true;
}

// ---- rows and texts ----

bool BeginRows(const char* id, float labelWidthEm) {
    // False means that no table was begun, and then EndRows must not be called.
    if (!ImGui::BeginTable(id, 2, 0)) return false;
    ImGui::TableSetupColumn("##name", ImGuiTableColumnFlags_WidthFixed, labelWidthEm * Em());
    ImGui::TableSetupColumn("##control", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

void EndRows() { ImGui::EndTable(); }

void Row(const char* label, float controlWidthEm) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(1);
    // Applies to the next control only, and leaves the cursor in the second column ready for it.
    ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, controlWidthEm * Em()));
}

void Section(const char* title) {
    ImGuiTable* table = GImGui->CurrentTable;
    // ImGui starts CurrentRow at -1, so the gap above the title is left out at the top of a table.
    const bool first = !table || table->CurrentRow < 0;
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    if (!first) ImGui::Dummy(ImVec2(0, 0.4f * Em()));
    // A null or empty title leaves just the gap between two groups of rows.
    if (title && *title) {
        ImGui::PushFont(Font(16));
        ImGui::PushStyleColor(ImGuiCol_Text, sTheme.accent);
        ImGui::TextUnformatted(title);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }
}

void Hint(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, sTheme.textDim);
    // Passed through "%s" so that a percent sign in the text is not read as a format.
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void Describe(const char* text) {
    // Refers to the item submitted last, so it must directly follow its control. Hovering also
    // works on disabled controls, so their text can still be read.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) sHoverText = text;
    else if (ImGui::IsItemFocused() && ImGui::GetIO().NavVisible) sFocusText = text;
}

void Announce(const char* text) { sAnnounce = text; }

bool Tab(const char* label, bool selected, float widthEm) {
    ImGui::PushStyleColor(ImGuiCol_Button, selected ? sTheme.accent : sTheme.frame);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, selected ? sTheme.accent : Mix(sTheme.frame, sTheme.text, 0.12f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, sTheme.accent);
    ImGui::PushStyleColor(ImGuiCol_Text, selected ? sTheme.background : sTheme.text);
    // A click on the selected tab is reported too, unlike in Choice.
    const bool clicked = ImGui::Button(label, ImVec2(widthEm * Em(), 0));
    ImGui::PopStyleColor(4);
    return clicked;
}

bool Choice(const char* label, bool selected, float widthEm) {
    if (selected) {
        ImGui::PushStyleColor(ImGuiCol_Button, sTheme.accent);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Lighten(sTheme.accent, 0.08f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, Lighten(sTheme.accent, 0.12f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.06f, 0.07f, 0.09f, 1.0f));
    }
    const bool clicked = ImGui::Button(label, ImVec2(widthEm * Em(), 0));
    if (selected) ImGui::PopStyleColor(4);
    // True only for a change: pressing the option already chosen reports nothing.
    return clicked && !selected;
}

void Toast(const char* windowId, const char* text, float alpha) {
    if (!(alpha > 0)) return;
    // Brings its own style, so a toast can be shown with no screen open.
    PushStyle();
    const float em = Em();
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::min(alpha, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.9f * em, 0.55f * em));
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot puts the bottom centre of the window 2 ems above the viewport's lower edge, so
    // longer text grows upwards and to both sides.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y - 2 * em), ImGuiCond_Always,
                            ImVec2(0.5f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.88f);
    // With neither mouse, navigation nor focus, the toast cannot take input from the screen under
    // it.
    ImGui::Begin(windowId, nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
    ImGui::TextUnformatted(text);
    ImGui::End();
    // Takes off the two variables pushed after PushStyle first, as PopStyle counts only its own
    // entry.
    ImGui::PopStyleVar(2);
    PopStyle();
}

}  // namespace PortUi
