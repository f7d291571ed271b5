// The frame loop on the real window, renderer and graphics hand-off.
#pragma once

#include <memory>

namespace Fast {
class Fast3dWindow;
}

// Runs the frame loop until the window stops running.
void Zp2RunFrameLoop(const std::shared_ptr<Fast::Fast3dWindow>& window, int testMode);

extern "C" {
// Shown and dropped frames per second, game ticks per second and per shown frame.
const float* zp2_stats();
}
