// A platform window with no screen around a real GUI: it records what the
// options window asks of it, and its size and refresh rate are the test's.
#pragma once

#include "portkit/window/window.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zp2test {

class FakeWindow : public Ship::Window {
public:
    FakeWindow(std::shared_ptr<Ship::Config> config, std::shared_ptr<Ship::ConsoleVariable> cvars);

    bool IsRunning() override { return running; }
    void HandleEvents() override {}
    void Close() override;
    void RunGuiOnly() override {}
    int GetCurrentRefreshRate() override { return refreshRate; }
    void SetTargetFps(int) override {}
    int GetTargetFps() override { return refreshRate; }
    void SetMaximumFrameLatency(int) override {}
    uint32_t GetWidth() override { return width; }
    uint32_t GetHeight() override { return height; }
    bool IsFullscreen() override { return fullscreen; }
    void SetFullscreen(bool on) override { fullscreen = on; }
    void SetCursorVisibility(bool visible) override { cursor.push_back(visible); }
    void SetMouseCapture(bool) override {}
    void SetResolutionMultiplier(float m) override { multipliers.push_back(m); }
    // Keeps the size under "Window" (the caller saves).
    void SaveWindowToConfig() override;

    uint32_t width = 1920, height = 1080;
    int refreshRate = 60;
    bool fullscreen = false;
    bool running = true;
    int closes = 0;
    std::vector<bool> cursor;
    std::vector<float> multipliers;
};

}  // namespace zp2test
