/*
 * Closing is counted as well as clearing the running flag, and the unsigned size is cast to the
 * signed integers that the config setter is given.
 */
#include "tests/port/menu/fake_window.h"

#include "portkit/core/config.h"

namespace zp2test {

FakeWindow::FakeWindow(std::shared_ptr<Ship::Config> config, std::shared_ptr<Ship::ConsoleVariable> cvars)
    : Window(std::move(config), std::move(cvars)) {}

void FakeWindow::Close() {
    ++closes;
    running = false;
}

void FakeWindow::SaveWindowToConfig() {
    mConfig->SetInt("Window.Width", static_cast<int32_t>(width));
    mConfig->SetInt("Window.Height", static_cast<int32_t>(height));
}

}  // namespace zp2test
