/*
 * Gathers the stored options and the ZP2_FPS and ZP2_PICTURE environment variables into the values
 * used for each frame. The arithmetic is left to Zp2FrameRateFrom and Zp2PictureFrom, and fixed
 * defaults stand in while there is no variable store. Zp2PictureApply hands its result on through
 * the two globals instead of returning it.
 */
#include "port/menu/settings_hooks.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "portkit/core/globals.h"

extern "C" {
float g_zp2_picture_depth = 1.0f;
float g_zp2_picture_black = 0.0f;
}

namespace {

// These are asked every frame: each caller keeps the variable as it read it once.
std::optional<std::string> ReadEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

const char* Text(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

}  // namespace

int Zp2FrameRate(int displayHz) {
    static const std::optional<std::string> env = ReadEnv("ZP2_FPS");
    int stored = CVarGetConsoleVariable() ? CVarGetInteger("gZp2.FrameRate", 30) : 30;
    return Zp2FrameRateFrom(stored, Text(env), displayHz);
}

bool Zp2HudEdges() { return CVarGetConsoleVariable() && CVarGetInteger("gZp2.HudEdges", 0) != 0; }

void Zp2PictureApply(bool testRun) {
    static const std::optional<std::string> env = ReadEnv("ZP2_PICTURE");
    // Style 0 works out to depth 1.0 and black 0.0, the globals' initial values, so a test run
    // gets the plain picture unless ZP2_PICTURE is set.
    Zp2Picture p = testRun || !CVarGetConsoleVariable()
                       ? Zp2PictureFrom(0, 0, 0, Text(env))
                       : Zp2PictureFrom(CVarGetInteger("gZp2.PictureStyle", 0), CVarGetInteger("gZp2.PictureDepth", 15),
                                        CVarGetInteger("gZp2.PictureBlack", 25), Text(env));
    g_zp2_picture_depth = p.depth;
    g_zp2_picture_black = p.black;
}
