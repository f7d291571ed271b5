// The options the frame loop and renderer read every frame.
#pragma once

#include <memory>

namespace Ship {
class Context;
class ConsoleVariable;
class ControlDeck;
class Window;
}  // namespace Ship

// Frames per second to pace to: "gZp2.FrameRate" (or ZP2_FPS), 0 meaning
// the display's rate, kept within 30..1000.
int Zp2FrameRate(int displayHz);
// The same rule on given inputs; env is ZP2_FPS's text or null.
int Zp2FrameRateFrom(int stored, const char* env, int displayHz);
// Whether the HUD is spread to the screen's edges.
bool Zp2HudEdges();
// Sets the renderer's picture depth and black level for the coming frame; a
// test run ignores the style settings.
void Zp2PictureApply(bool testRun);
struct Zp2Picture {
    float depth, black;
};
Zp2Picture Zp2PictureFrom(int style, int customDepth, int customBlack, const char* env);

// The options window and its two small windows, once at start-up; the deck may be null.
void Zp2InstallMenu(const std::shared_ptr<Ship::Context>& context, const std::shared_ptr<Ship::ConsoleVariable>& cvars,
                    const std::shared_ptr<Ship::Window>& window, const std::shared_ptr<Ship::ControlDeck>& deck);
// The hint on how to open the options window, until it has been opened once.
void Zp2ShowStartHint();

extern "C" {
extern float g_zp2_picture_depth;
extern float g_zp2_picture_black;
}
