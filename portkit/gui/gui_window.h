// A window of the GUI: shown or hidden, its visibility optionally kept in a
// console variable, drawn by the GUI every frame (hidden ones too, so that
// they can do per-frame work).
#pragma once

#include "portkit/core/context.h"

#include <imgui.h>

#include <memory>
#include <string>

namespace Ship {

class ConsoleVariable;
class Window;

class GuiElement {
public:
    explicit GuiElement(bool visible) : mIsVisible(visible) {}
    virtual ~GuiElement() = default;

    bool IsVisible() const { return mIsVisible; }
    void Show() { SetVisibility(true); }
    void Hide() { SetVisibility(false); }
    void ToggleVisibility() { SetVisibility(!mIsVisible); }
    virtual void SetVisibility(bool visible) { mIsVisible = visible; }

    // Called by the GUI once per frame: Update first, then Draw.
    void Update() { UpdateElement(); }
    virtual void Draw() = 0;

protected:
    virtual void DrawElement() = 0;
    virtual void UpdateElement() = 0;

    bool mIsVisible;
};

class GuiWindow : public Component, public GuiElement {
public:
    // visibilityKey: the console variable that keeps whether the window is
    // shown ("" for none); when it has a value that value wins over visible.
    GuiWindow(std::shared_ptr<ConsoleVariable> consoleVariables, std::shared_ptr<Window> window,
              const std::string& visibilityKey, bool visible, const std::string& name, ImVec2 size = ImVec2(-1, -1),
              ImGuiWindowFlags flags = 0);
    ~GuiWindow() override = default;

    // Called once when the GUI takes the window.
    virtual void OnInit() {}

    // Begins the ImGui window (name, flags, first-use size), calls DrawElement
    // and ends it; nothing while hidden. Closing it with its title-bar button hides it.
    void Draw() override;
    void SetVisibility(bool visible) override;

    const std::string& GetName() const { return mName; }

protected:
    using Component::OnInit;
    std::shared_ptr<ConsoleVariable> GetConsoleVariables() const { return mConsoleVariables; }
    // Null once the window is gone.
    std::shared_ptr<Window> GetWindow() const { return mWindow.lock(); }

private:
    std::shared_ptr<ConsoleVariable> mConsoleVariables;
    // The window owns its GUI and the GUI its windows: a strong pointer back
    // would keep all three alive for good.
    std::weak_ptr<Window> mWindow;
    std::string mVisibilityKey;
    std::string mName;
    ImVec2 mSize;
    ImGuiWindowFlags mWindowFlags;
};

}  // namespace Ship
