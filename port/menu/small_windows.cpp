/*
 * Draws two small overlays: a line of frame statistics near the top left corner, and a start-up
 * hint that fades in and out. Zp2ShowStartHint starts the hint by storing the current time in
 * sHintFrom; Zp2StartHint::Draw works out the hint's age from it and stores -1 once the hint is
 * over. For the statistics, Draw sets style and position around the base class's Draw, and
 * DrawElement supplies the text.
 */
#include "port/main/frame_host.h"
#include "port/menu/menu_shared.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/core/console_variable.h"
#include "portkit/gui/gui.h"
#include "portkit/window/window.h"

#include <cstdio>

namespace {

constexpr ImGuiWindowFlags kStatsFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                                         ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;

}  // namespace

std::string Zp2StatsLine(const float stats[4]) {
    char line[160];
    std::snprintf(line, sizeof line, "%.0f fps  |  %.0f dropped  |  %.0f ticks/s  |  %.2f ticks/frame", stats[0],
                  stats[1], stats[2], stats[3]);
    return line;
}

Zp2StatsWindow::Zp2StatsWindow(std::shared_ptr<Ship::ConsoleVariable> cvars, std::shared_ptr<Ship::Window> window)
    : GuiWindow(std::move(cvars), std::move(window), "gZp2.ShowStats", false, kName, ImVec2(-1, -1), kStatsFlags) {}

void Zp2StatsWindow::Draw() {
    // Leaving before the first push keeps the style, font and variable stacks balanced; a return
    // further down would have to pop them first.
    if (!IsVisible()) return;
    PortUi::PushStyle();
    ImGui::PushFont(PortUi::Font(15));
    const float pad = 0.4f * PortUi::Em();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1.5f * pad, pad));
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The SetNextWindow calls apply to the next window begun, so they must come before
    // GuiWindow::Draw.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + pad, vp->Pos.y + pad), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.6f);
    GuiWindow::Draw();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    PortUi::PopStyle();
}

void Zp2StatsWindow::DrawElement() { ImGui::TextUnformatted(Zp2StatsLine(zp2_stats()).c_str()); }

Zp2StartHint::Zp2StartHint(std::shared_ptr<Ship::ConsoleVariable> cvars, std::shared_ptr<Ship::Window> window)
    : GuiWindow(std::move(cvars), std::move(window), "", true, kName, ImVec2(-1, -1), 0) {}

void Zp2StartHint::Draw() {
    using zp2menu::sHintFrom;
    const double from = sHintFrom.load();
    // A negative start time means that no hint is due.
    if (from < 0) return;
    const double age = zp2menu::SteadySeconds() - from;
    if (age >= 7) {
        sHintFrom.exchange(-1.0);
        return;
    }
    // Once the window has been opened the hint has done its job for this run.
    const std::shared_ptr<Ship::Window> window = GetWindow();
    const std::shared_ptr<Ship::Gui> gui = window ? window->GetGui() : nullptr;
    if (gui && gui->GetMenuOrMenubarVisible()) {
        sHintFrom.exchange(-1.0);
        return;
    }
    // Fades in over 0.4 s, stays full until 6 s, then fades out over the last second: an age of
    // 0.2 gives 0.5, and 6.5 gives 0.5 again. The check for 7 s above keeps the result from going
    // negative.
    const double alpha = age < 0.4 ? age / 0.4 : age < 6 ? 1.0 : 7 - age;
    PortUi::Toast("##starthint", "Options:  Esc or F1,  or a gamepad's View button", static_cast<float>(alpha));
}

void Zp2ShowStartHint() {
    if (zp2menu::sCvars && zp2menu::sCvars->GetInteger("gZp2.MenuSeen", 0) == 0)
        zp2menu::sHintFrom.exchange(zp2menu::SteadySeconds());
}
