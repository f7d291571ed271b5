/*
 * Keeps a window's visibility in step with its optional console variable and wraps its content in
 * an ImGui window, whose close button goes through Hide so that closing is stored too.
 */
#include "portkit/gui/gui_window.h"

#include "portkit/core/console_variable.h"

namespace Ship {

GuiWindow::GuiWindow(std::shared_ptr<ConsoleVariable> consoleVariables, std::shared_ptr<Window> window,
                     const std::string& visibilityKey, bool visible, const std::string& name, ImVec2 size,
                     ImGuiWindowFlags flags)
    : Component(name), GuiElement(visible), mConsoleVariables(std::move(consoleVariables)),
      mWindow(std::move(window)), mVisibilityKey(visibilityKey), mName(name), mSize(size), mWindowFlags(flags) {
    // Sets the flag directly, not through SetVisibility, so a default is not written to the
    // variable.
    if (!mVisibilityKey.empty() && mConsoleVariables)
        mIsVisible = mConsoleVariables->GetInteger(mVisibilityKey, visible ? 1 : 0) != 0;
}

void GuiWindow::SetVisibility(bool visible) {
    mIsVisible = visible;
    if (!mVisibilityKey.empty() && mConsoleVariables) mConsoleVariables->SetInteger(mVisibilityKey, visible ? 1 : 0);
}

void GuiWindow::Draw() {
    if (!mIsVisible) return;
    if (mSize.x > 0 && mSize.y > 0) ImGui::SetNextWindowSize(mSize, ImGuiCond_FirstUseEver);
    bool open = true;
    const bool closable = !(mWindowFlags & ImGuiWindowFlags_NoTitleBar);
    // Begin returns false when the window is collapsed or fully clipped, yet End must still
    // follow.
    if (ImGui::Begin(mName.c_str(), closable ? &open : nullptr, mWindowFlags)) DrawElement();
    ImGui::End();
    if (!open) Hide();
}

}  // namespace Ship
