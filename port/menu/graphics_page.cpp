// The Graphics page: window, frame rate, picture shape and size, and the
// picture style. Its values are the kit's and the port's settings, read anew
// each frame so that changes made elsewhere show at once.
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/context.h"
#include "portkit/gui/imgui_ex.h"
#include "portkit/window/window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads the display and picture settings afresh for each drawn frame and writes a change back as
// soon as a control reports one. Shape and resolution go through ApplyView, which rewrites a whole
// group of linked settings, so a caller passes along the values it is not changing. AspectNow and
// SizeText turn those settings back into a ratio and a pixel size for the rows. A few member flags
// remember that a "Custom" entry was picked, since the stored numbers alone may match a preset.
// DrawPictureStyle adds its rows inside the block that DrawGraphics opens and closes.
constexpr float kControlEm = 14;
constexpr const char* kWindowModes[] = {"Windowed", "Fullscreen"};
constexpr const char* kStyleNames[5] = {"Original", "N64 on a CRT", "Night", "Midnight", "Custom"};
// Depth and black level for the first four style names, by the same index. Custom, index 4, has no
// entry here and reads its own two settings.
constexpr int kStyles[4][2] = {{0, 0}, {15, 25}, {30, 30}, {50, 40}};
struct Aspect {
    const char* label;
    float x, y;
};
// The index is also the combo index. Fill Window must stay first and Custom last, because the
// preset search runs over 1 to 5 only; a ratio of 0, 0 means no fixed shape.
constexpr Aspect kAspects[] = {{"Fill Window", 0, 0}, {"4:3 (Original)", 4, 3}, {"16:9", 16, 9},
                               {"16:10", 16, 10},     {"21:9", 21, 9},         {"32:9", 32, 9},
                               {"Custom", 0, 0}};
constexpr int kAspectCount = 7, kCustomAspect = 6;
constexpr int kLines[] = {240, 480, 720, 1080, 1440, 2160};
// Combo positions in the resolution list: 0 follows the window, 1 to 6 are kLines in order, then
// these two.
constexpr int kCustomHeight = 7, kWindowScale = 8;
constexpr const char* kMsaaNames[] = {"Off (Original)", "2x", "4x", "8x"};
constexpr int kMsaa[] = {1, 2, 4, 8};
constexpr const char* kFilters[] = {"Three-Point (Original)", "Bilinear", "Nearest"};
constexpr int kRatePresets[] = {60, 120, 144, 165, 240, 360, 480, 540};
// Marks the Custom entry in the rate list. It is not written to the setting, where 0 stands for
// matching the display.
constexpr int kCustomRate = -1;
// A custom aspect value beyond this is no picture any display shows.
constexpr float kAspectMin = 0.1f, kAspectMax = 10000.0f;

// Returns true on the frame an entry is clicked, even if it was already the current one. An index
// outside the list simply highlights nothing, which is why the closed text comes in separately as
// shown.
bool Combo(const char* id, const char* shown, const char* const* labels, int count, int* index) {
    bool picked = false;
    if (ImGui::BeginCombo(id, shown)) {
        for (int i = 0; i < count; ++i) {
            // The position serves as the ID, so two entries with equal labels would still be told
            // apart.
            ImGui::PushID(i);
            if (ImGui::Selectable(labels[i], i == *index)) {
                *index = i;
                picked = true;
            }
            if (i == *index) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        // ImGui wants EndCombo only when BeginCombo returned true.
        ImGui::EndCombo();
    }
    return picked;
}

std::string RateLabel(int rate, int hz) {
    if (rate == 30) return "30 (Original)";
    if (rate == 0) return "Match Display (" + std::to_string(hz) + ")";
    if (rate == kCustomRate) return "Custom";
    return std::to_string(rate);
}

const char* BackendName(int id) {
    if (id == static_cast<int>(Ship::WindowBackend::SDL_OPENGL)) return "OpenGL";
    if (id == static_cast<int>(Ship::WindowBackend::DX11)) return "DirectX 11 (Default)";
    return "Other";
}

}  // namespace

// Gives the fixed picture shape, or 0, 0 when the picture fills the window. A half-set pair such
// as 16 and 0 also comes back as 0, 0, so a caller that finds both above zero can divide by
// either.
void Zp2Menu::AspectNow(float* x, float* y) const {
    *x = *y = 0;
    if (mCvars->GetInteger("gAdvancedResolution.Enabled", 0) == 0) return;
    const float ax = mCvars->GetFloat("gAdvancedResolution.AspectRatioX", 0);
    const float ay = mCvars->GetFloat("gAdvancedResolution.AspectRatioY", 0);
    if (ax > 0 && ay > 0) {
        *x = ax;
        *y = ay;
    }
}

void Zp2Menu::ApplyView(int lines, float x, float y, float scale) {
    // A fixed height and a window scale exclude each other, so a scale left from before is dropped
    // here.
    if (lines != 0) scale = 1.0f;
    mCvars->SetFloat("gInternalResolution", scale);
    // The running window is told directly as well, besides the stored setting.
    if (auto window = GetWindow()) window->SetResolutionMultiplier(scale);
    const bool fixed = x > 0 && y > 0;
    mCvars->SetInteger("gAdvancedResolution.Enabled", lines != 0 || fixed);
    mCvars->SetInteger("gAdvancedResolution.VerticalResolutionToggle", lines != 0);
    if (lines != 0) mCvars->SetInteger("gAdvancedResolution.VerticalPixelCount", lines);
    mCvars->SetFloat("gAdvancedResolution.AspectRatioX", fixed ? x : 0);
    mCvars->SetFloat("gAdvancedResolution.AspectRatioY", fixed ? y : 0);
    mCvars->SetInteger("gAdvancedResolution.PixelPerfectMode", 0);
    mCvars->SetInteger("gAdvancedResolution.IgnoreAspectCorrection", 0);
    Save();
}

// Works out the size text for a choice that need not be the active one; only the shape comes from
// the current settings. In a 1920 x 1080 window with 4:3 set, 480 lines give 4 * 480 / 3 = 640, so
// "640 x 480".
std::string Zp2Menu::SizeText(int lines, float scale) const {
    const std::shared_ptr<Ship::Window> window = GetWindow();
    // At least 1 each way, since both sides are used as divisors below.
    const float winW = window ? std::max(1u, window->GetWidth()) : 1;
    const float winH = window ? std::max(1u, window->GetHeight()) : 1;
    float x, y;
    AspectNow(&x, &y);
    const bool fixed = x > 0 && y > 0;
    float w, h;
    if (lines == 0) {
        w = scale * winW;
        h = scale * winH;
        if (fixed) {
            // Fits the shape inside the scaled window. At 1920 x 1080, 21:9 is flatter than the
            // window, so the width stays and the height becomes 822; 4:3 is taller, so the height
            // stays and the width becomes 1440.
            if (y / x <= winH / winW) h = y * w / x;
            else w = x * h / y;
        }
    } else {
        h = static_cast<float>(lines);
        w = fixed ? x * h / y : winW * h / winH;
    }
    // Each side is limited on its own, so an extreme shape can lose its ratio: 10:1 at 1080 lines
    // asks for 10800 and shows 8096.
    const int width = std::clamp(static_cast<int>(w), 320, 8096);
    const int height = std::clamp(static_cast<int>(h), 240, 4320);
    return std::to_string(width) + " x " + std::to_string(height);
}

// Must run inside an ImGui frame. Most rows work on values read before their control was drawn, so
// a pick that adds or removes a row shows on the next frame.
void Zp2Menu::DrawGraphics() {
    const std::shared_ptr<Ship::Window> window = GetWindow();
    if (window && PortUi::BeginRows("##graphics", 11)) {
        PortUi::Section("Display");

        PortUi::Row("Window Mode", kControlEm);
        int mode = window->IsFullscreen() ? 1 : 0;
        if (Combo("##windowmode", kWindowModes[mode], kWindowModes, 2, &mode)) window->SetFullscreen(mode != 0);
        PortUi::Describe("F11 or Alt+Enter also switches.");

        std::shared_ptr<Ship::Config> config;
        if (auto context = GetContext())
            for (const auto& child : context->GetChildren().Get())
                if ((config = std::dynamic_pointer_cast<Ship::Config>(child))) break;
        const auto backends = window->GetAvailableWindowBackends();
        // The row appears only when there is a choice to make. Two values matter from here on:
        // running is the renderer in use now, configured the one stored for the next start.
        if (config && backends && backends->size() > 1) {
            const int running = static_cast<int>(window->GetWindowBackend());
            int configured = config->GetInt("Window.Backend.Id", running);
            // A stored renderer that is not available here is shown as the running one, without
            // changing the stored value.
            if (!window->IsAvailableWindowBackend(configured)) configured = running;
            PortUi::Row("Renderer", kControlEm);
            if (ImGui::BeginCombo("##renderer", BackendName(configured))) {
                for (Ship::WindowBackend b : *backends) {
                    const int id = static_cast<int>(b);
                    // Selectable must come first in the condition: it draws the entry, and testing
                    // the ID first would leave the current one out of the list.
                    if (ImGui::Selectable(BackendName(id), id == configured) && id != configured) {
                        config->SetInt("Window.Backend.Id", id);
                        config->SetString("Window.Backend.Name", id == 1 ? "DirectX 11" : "OpenGL");
                        config->Save();
                        // Only a flag is set here, because the popup has to be opened outside this
                        // combo. Going back to the running renderer needs no restart and asks
                        // nothing.
                        if (id != running) mRendererQuestion = true;
                        configured = id;
                    }
                    if (id == configured) ImGui::SetItemDefaultFocus();
                }
                ImGui::EndCombo();
            }
            if (configured == running) {
                PortUi::Describe("Try OpenGL if DirectX 11 gives you trouble.");
            } else {
                ImGui::TextWrapped("%s is used after a restart.", BackendName(configured));
                if (ImGui::Button("Restart Now##renderer")) Restart();
            }
        }

        PortUi::Row("VSync", kControlEm);
        bool vsync = mCvars->GetInteger("gVsyncEnabled", 1) != 0;
        if (ImGui::Checkbox("##vsync", &vsync)) {
            mCvars->SetInteger("gVsyncEnabled", vsync);
            Save();
        }

        // Rates above what the display shows are offered only once chosen.
        const int stored = mCvars->GetInteger("gZp2.FrameRate", 30);
        const int hz = window->GetCurrentRefreshRate();
        // Builds 30, the fitting presets, Match Display and Custom, in that order. The slack of 2
        // lets a display reporting 59 still offer 60; at 144 the presets are 60, 120 and 144, plus
        // a higher one if it is already stored.
        std::vector<int> rates{30};
        for (int preset : kRatePresets)
            if (preset == stored || hz + 2 >= preset) rates.push_back(preset);
        rates.push_back(0);
        // Custom must be last: the search below starts from the last entry and does not compare
        // it.
        rates.push_back(kCustomRate);
        std::vector<std::string> rateText;
        for (int r : rates) rateText.push_back(RateLabel(r, hz));
        // A stored rate that is not in the list, such as 75, stays on Custom. The flag keeps
        // Custom shown even when the rate equals a preset.
        int shownRate = static_cast<int>(rates.size()) - 1;
        if (!mCustomRate)
            for (size_t i = 0; i + 1 < rates.size(); ++i)
                if (rates[i] == stored) shownRate = static_cast<int>(i);
        PortUi::Row("Frame Rate", kControlEm);
        if (ImGui::BeginCombo("##framerate", rateText[shownRate].c_str())) {
            for (size_t i = 0; i < rates.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(rateText[i].c_str(), static_cast<int>(i) == shownRate)) {
                    // Picking Custom keeps a stored rate above 30. From 30 or Match Display it
                    // starts at the display's rate, or at 60 if that is 30 or less.
                    mCustomRate = rates[i] == kCustomRate;
                    if (!mCustomRate) mCvars->SetInteger("gZp2.FrameRate", rates[i]);
                    else if (stored <= 30) mCvars->SetInteger("gZp2.FrameRate", hz > 30 ? hz : 60);
                    Save();
                }
                if (static_cast<int>(i) == shownRate) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        if (rates[shownRate] == kCustomRate) {
            PortUi::Row("Frames per Second", kControlEm);
            int fps = stored > 30 ? stored : 60;
            if (ImGui::InputInt("##fps", &fps, 1, 10)) {
                // The lower limit of 31 keeps a typed number away from 0 and 30, which have list
                // entries of their own.
                mCvars->SetInteger("gZp2.FrameRate", std::clamp(fps, 31, 1000));
                Save();
            }
        }

        PortUi::Section("Picture");
        float ax, ay;
        AspectNow(&ax, &ay);
        const bool fixed = ax > 0 && ay > 0;
        // Both switches must be on for a fixed height; 0 means the size follows the window.
        const int lines = mCvars->GetInteger("gAdvancedResolution.Enabled", 0) != 0 &&
                                  mCvars->GetInteger("gAdvancedResolution.VerticalResolutionToggle", 0) != 0
                              ? mCvars->GetInteger("gAdvancedResolution.VerticalPixelCount", 480)
                              : 0;
        const float scale = mCvars->GetFloat("gInternalResolution", 1.0f);

        int aspect = 0;
        // Keeps the Width : Height row open while its numbers happen to equal a preset.
        if (mCustomShape) {
            aspect = kCustomAspect;
        } else if (fixed) {
            aspect = kCustomAspect;
            // Ratios are compared rather than the pairs, so a stored 1920:1080 shows as 16:9.
            // 3440:1440 is 2.389 against 2.333 for 21:9, which is too far apart and shows as
            // Custom.
            for (int i = 1; i < kCustomAspect; ++i)
                if (std::fabs(kAspects[i].x / kAspects[i].y - ax / ay) <= 0.001f) aspect = i;
        }
        const char* aspectNames[kAspectCount];
        for (int i = 0; i < kAspectCount; ++i) aspectNames[i] = kAspects[i].label;
        PortUi::Row("Aspect Ratio", kControlEm);
        int picked = aspect;
        if (Combo("##aspect", aspectNames[aspect], aspectNames, kAspectCount, &picked)) {
            mCustomShape = picked == kCustomAspect;
            if (picked != kCustomAspect) {
                ApplyView(lines, kAspects[picked].x, kAspects[picked].y, scale);
            } else if (!fixed) {
                // Coming from Fill Window, Custom starts with the window's own size as its ratio,
                // so the fields hold usable numbers and the shape does not jump.
                ApplyView(lines, static_cast<float>(std::max(1u, window->GetWidth())),
                          static_cast<float>(std::max(1u, window->GetHeight())), scale);
            }
        }
        PortUi::Describe("Fill window uses the whole screen or window, whatever its shape (ultrawide too). A fixed "
                         "shape adds bars where the window is a different shape.");
        if (aspect == kCustomAspect) {
            PortUi::Row("  Width : Height", kControlEm);
            float xy[2] = {ax, ay};
            ImGui::SetNextItemWidth(kControlEm * PortUi::Em());
            const bool entered =
                ImGui::InputFloat2("##aspectxy", xy, "%.3g", ImGuiInputTextFlags_EnterReturnsTrue);
            // Applied on Enter or on leaving the field, not while typing. The clamp also lifts
            // zero and negative input to 0.1, since a side of 0 would turn the shape back into
            // Fill Window.
            if (entered || ImGui::IsItemDeactivatedAfterEdit())
                ApplyView(lines, std::clamp(xy[0], kAspectMin, kAspectMax), std::clamp(xy[1], kAspectMin, kAspectMax),
                          scale);
            PortUi::Describe("Any shape, e.g. 16 : 9, 1.85 : 1 or 3440 : 1440.");
        }

        std::string resText[9];
        resText[0] = "Match Window (" + SizeText(0, 1) + ")";
        for (int i = 0; i < 6; ++i) resText[1 + i] = SizeText(kLines[i], 1) + (i == 0 ? " (Original)" : "");
        resText[kCustomHeight] = "Custom Height";
        resText[kWindowScale] = "Scale of Window";
        int res = 0;
        if (lines != 0) {
            res = kCustomHeight;
            if (!mCustomHeight)
                for (int i = 0; i < 6; ++i)
                    if (kLines[i] == lines) res = 1 + i;
        } else if (std::fabs(scale - 1.0f) > 0.001f || mWindowScale) {
            // A scale of 1 would otherwise read as Match Window, so the flag keeps the slider in
            // place when it passes 100%.
            res = kWindowScale;
        }
        std::string resShown = resText[res];
        if (res == kCustomHeight) resShown = "Custom (" + SizeText(lines, 1) + ")";
        if (res == kWindowScale) resShown = "Scale of Window (" + SizeText(0, scale) + ")";
        // These pointers refer to the strings in resText, which must stay unchanged until Combo
        // returns.
        const char* resNames[9];
        for (int i = 0; i < 9; ++i) resNames[i] = resText[i].c_str();
        PortUi::Row("Internal Resolution", kControlEm);
        int resPicked = res;
        if (Combo("##resolution", resShown.c_str(), resNames, 9, &resPicked)) {
            // Both flags are set on each pick, so choosing a preset clears them.
            mCustomHeight = resPicked == kCustomHeight;
            mWindowScale = resPicked == kWindowScale;
            // Each branch passes the shape on unchanged. Custom Height starts from the current
            // line count, or from the window's height when there is none; Scale of Window starts
            // at 1.5 if the scale is 1, as it is after any fixed height set through ApplyView.
            if (resPicked == 0) ApplyView(0, ax, ay, 1.0f);
            else if (resPicked <= 6) ApplyView(kLines[resPicked - 1], ax, ay, scale);
            else if (resPicked == kCustomHeight)
                ApplyView(lines != 0 ? lines : std::clamp(static_cast<int>(window->GetHeight()), 240, 4320), ax, ay,
                          scale);
            else ApplyView(0, ax, ay, std::fabs(scale - 1.0f) <= 0.001f ? 1.5f : scale);
        }
        PortUi::Describe("How many pixels the game draws. Higher than your screen is extra sharp (supersampling); "
                         "lower is faster and blockier. The width follows the aspect ratio (or the window's shape).");
        if (res == kCustomHeight) {
            PortUi::Row("  Height (Lines)", kControlEm);
            int value = lines;
            const bool entered = ImGui::InputInt("##lines", &value, 10, 100, ImGuiInputTextFlags_EnterReturnsTrue);
            // Waiting for the end of the edit matters: the 7 typed on the way to 720 would
            // otherwise be raised to 240 at once.
            if (entered || ImGui::IsItemDeactivatedAfterEdit()) ApplyView(std::clamp(value, 240, 4320), ax, ay, scale);
            PortUi::Describe("240 to 4320.");
        }
        if (res == kWindowScale) {
            PortUi::Row("  Scale", kControlEm);
            // Rounded, because a stored float can lie just under its percentage and truncation
            // would show one less.
            int percent = static_cast<int>(std::lround(scale * 100));
            // Unlike the typed fields, the slider applies and saves each change while it is
            // dragged.
            if (ImGui::SliderInt("##scale", &percent, 25, 400, "%d%% of the window"))
                ApplyView(0, ax, ay, percent / 100.0f);
            PortUi::Describe("100% is the window's own size; 200% draws twice as many pixels each way "
                             "(supersampling).");
        }

        const int samples = mCvars->GetInteger("gMSAAValue", 1);
        // Turns the sample count into a list index. A count not in the list shows as Off, and the
        // setting stays as it is until something is picked.
        int msaa = samples == 2 ? 1 : samples == 4 ? 2 : samples == 8 ? 3 : 0;
        PortUi::Row("Anti-Aliasing (MSAA)", kControlEm);
        if (Combo("##msaa", kMsaaNames[msaa], kMsaaNames, 4, &msaa)) {
            mCvars->SetInteger("gMSAAValue", kMsaa[msaa]);
            Save();
        }

        int filter = mCvars->GetInteger("gTextureFilter", 0);
        PortUi::Row("Texture Filtering", kControlEm);
        if (Combo("##filter", kFilters[std::clamp(filter, 0, 2)], kFilters, 3, &filter)) {
            mCvars->SetInteger("gTextureFilter", filter);
            Save();
        }

        DrawPictureStyle();
        PortUi::EndRows();
    }

    // Opened once and at the same ID level as BeginPopupModal below, or ImGui would not match the
    // two. Clearing the flag first keeps Later from being followed by a new popup on the next
    // frame.
    if (mRendererQuestion) {
        mRendererQuestion = false;
        ImGui::OpenPopup("Restart for the Renderer?");
    }
    if (ImGui::BeginPopupModal("Restart for the Renderer?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted("The renderer changes when the game restarts.");
        const float w = 6 * PortUi::Em();
        if (ImGui::Button("Restart Now", ImVec2(w, 0))) {
            ImGui::CloseCurrentPopup();
            Restart();
        }
        ImGui::SameLine();
        if (ImGui::Button("Later", ImVec2(w, 0))) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

// Draws one button that acts as a left and right stepper, then two sliders showing the values of
// the chosen style. It needs the row block of DrawGraphics to be open.
void Zp2Menu::DrawPictureStyle() {
    const int style = std::clamp(mCvars->GetInteger("gZp2.PictureStyle", 0), 0, 4);
    PortUi::Row("Picture Style", kControlEm);
    const float width = kControlEm * PortUi::Em();
    // Only the part from ### on counts for the ID, so the button keeps its focus when the style
    // name on it changes.
    const std::string label = std::string(kStyleNames[style]) + "###picturestyle";
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(width, 0));
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const ImGuiStyle& st = ImGui::GetStyle();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const float textY = min.y + st.FramePadding.y;
    // The arrows are drawn straight to the draw list and add no item, so the hover and focus
    // checks below still refer to the button.
    draw->AddText(ImVec2(min.x + st.FramePadding.x, textY), text, "<");
    draw->AddText(ImVec2(max.x - st.FramePadding.x - ImGui::CalcTextSize(">").x, textY), text, ">");

    int step = 0;
    if (pressed) {
        // A click steps by the half it lands on; a key or gamepad press steps on.
        const bool mouse = ImGui::IsMouseReleased(ImGuiMouseButton_Left) && ImGui::IsItemHovered();
        step = mouse && ImGui::GetIO().MousePos.x < (min.x + max.x) / 2 ? -1 : 1;
    }
    if (ImGui::IsItemFocused()) {
        if (ImGuiEx::IsKeyPressed(ImGuiEx::Key_LeftArrow) || ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadDpadLeft))
            step = -1;
        if (ImGuiEx::IsKeyPressed(ImGuiEx::Key_RightArrow) || ImGuiEx::IsKeyPressed(ImGuiEx::Key_GamepadDpadRight))
            step = 1;
    }
    if (step != 0) {
        // Adding 5 keeps the sum positive: from 0, a step left gives 4, and from 4 a step right
        // gives 0. Depth and black level are left alone, so Custom returns with its own values.
        mCvars->SetInteger("gZp2.PictureStyle", (style + step + 5) % 5);
        Save();
    }
    PortUi::Describe("Darker surroundings, as on a CRT: dark and middle tones get deeper, white and the lights stay "
                     "bright. Step through the styles with left and right.");

    int values[2];
    if (style < 4) {
        values[0] = kStyles[style][0];
        values[1] = kStyles[style][1];
    } else {
        values[0] = std::clamp(mCvars->GetInteger("gZp2.PictureDepth", 15), 0, 100);
        values[1] = std::clamp(mCvars->GetInteger("gZp2.PictureBlack", 25), 0, 100);
    }
    static constexpr const char* kNames[2] = {"Depth", "Black Level"};
    static constexpr const char* kIds[2] = {"##picdepth", "##picblack"};
    static constexpr const char* kTips[2] = {"How much deeper the dark and middle tones get.",
                                             "How much of the darkest shading sinks to black."};
    for (int i = 0; i < 2; ++i) {
        PortUi::Row(kNames[i], kControlEm);
        // Both values are written even if one moved, so that Custom takes over the other from the
        // preset. From Midnight, moving Depth to 60 stores 60 and 40.
        if (ImGui::SliderInt(kIds[i], &values[i], 0, 100, "%d")) {
            values[i] = std::clamp(values[i], 0, 100);
            mCvars->SetInteger("gZp2.PictureDepth", values[0]);
            mCvars->SetInteger("gZp2.PictureBlack", values[1]);
            if (style != 4) mCvars->SetInteger("gZp2.PictureStyle", 4);
        }
        // The settings change during the drag, but saving waits until the slider is let go.
        if (ImGui::IsItemDeactivatedAfterEdit()) Save();
        PortUi::Describe(style == 4 ? kTips[i] : "Changing it switches the style to Custom.");
    }
}
