// What the renderer and start-up tell the matrix and HUD helpers about the window.
#pragma once

#include <atomic>

namespace Fast {
// The window's width over its height, 4/3 until the first frame; written by
// the main thread at every frame start, read by game threads.
extern std::atomic<float> gZp2ScreenAspect;
// Set once at start when the game's projections follow the window's aspect.
extern bool gZp2WidePerspective;
}  // namespace Fast
