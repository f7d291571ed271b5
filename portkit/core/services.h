#pragma once
// The console, system-event and file-drop components. Start-up creates,
// adds and initialises them; they hold no behaviour of their own yet.

#include <memory>

#include "portkit/core/context.h"

namespace Ship {

class Window;  // the window component (Fast::Fast3dWindow derives from it)

class Console : public Component {
  public:
    Console();
};

class Events : public Component {
  public:
    Events();
};

class FileDrop : public Component {
  public:
    explicit FileDrop(std::shared_ptr<Window> window);
    const std::shared_ptr<Window>& GetWindow() const { return mWindow; }

  private:
    std::shared_ptr<Window> mWindow;
};

}  // namespace Ship
