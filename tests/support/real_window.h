// A fixture for tests on the real window (SDL2 and Mesa, under Xvfb), with
// its configuration file in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/fast/fast3d_window.h"
#include "tests/support/child_process.h"

namespace zp2test {

class RealWindowTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<Ship::Config> config;
    std::shared_ptr<Ship::ConsoleVariable> cvars;
    std::shared_ptr<Fast::Fast3dWindow> window;

    // Opens the window from the configuration file as it stands.
    void Open() {
        config = std::make_shared<Ship::Config>(dir.File("zp2.cfg.json"));
        cvars = std::make_shared<Ship::ConsoleVariable>(config);
        cvars->SetInteger("gVsyncEnabled", 0);  // Xvfb has no refresh to wait for
        window = std::make_shared<Fast::Fast3dWindow>(config, cvars);
        window->Init();
    }
};

}  // namespace zp2test
