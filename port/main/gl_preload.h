// Loading the system's OpenGL driver takes a large share of opening the
// window, and none of it depends on SDL's own video start: a thread of its
// own loads it beside that start, through a display connection of its own.
#pragma once

#include <string>

// Whether the preload can help: only SDL's X11 video opens the driver the
// preload loads (display: $DISPLAY, driver: $SDL_VIDEODRIVER, null = unset).
bool Zp2GlPreloadWanted(const char* display, const char* videoDriver);

// The preload's work, on the calling thread: opens a connection to display
// (null: $DISPLAY), kept open, and has its screen's OpenGL driver loaded.
// False with why not in `why` when that could not be done.
bool Zp2LoadGlDriver(const char* display, std::string* why);

// Starts the preload on a thread of its own when wanted (once; later calls
// do nothing). Never blocks.
void Zp2PreloadGl();

// Waits for a started preload and tells whether the driver was loaded, with
// why not in `why`; false at once when none was started. For tests.
bool Zp2GlPreloadResult(std::string* why);
