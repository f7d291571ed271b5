#include "port/menu/settings_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "portkit/core/globals.h"

extern "C" {
float g_zp2_picture_depth = 1.0f;
float g_zp2_picture_black = 0.0f;
}

namespace {

const char* EnvOnce(const char* name, std::once_flag& once, std::string& value, bool& set) {
    std::call_once(once, [&] {
        if (const char* v = std::getenv(name)) {
            value = v;
            set = true;
        }
    });
    return set ? value.c_str() : nullptr;
}

}  // namespace

int Zp2FrameRate(int displayHz) {
    static std::once_flag once;
    static std::string value;
    static bool set = false;
    int stored = CVarGetConsoleVariable() ? CVarGetInteger("gZp2.FrameRate", 30) : 30;
    return Zp2FrameRateFrom(stored, EnvOnce("ZP2_FPS", once, value, set), displayHz);
}

bool Zp2HudEdges() { return CVarGetConsoleVariable() && CVarGetInteger("gZp2.HudEdges", 0) != 0; }

void Zp2PictureApply(bool testRun) {
    static std::once_flag once;
    static std::string value;
    static bool set = false;
    const char* env = EnvOnce("ZP2_PICTURE", once, value, set);
    Zp2Picture p = testRun || !CVarGetConsoleVariable()
                       ? Zp2PictureFrom(0, 0, 0, env)
                       : Zp2PictureFrom(CVarGetInteger("gZp2.PictureStyle", 0), CVarGetInteger("gZp2.PictureDepth", 15),
                                        CVarGetInteger("gZp2.PictureBlack", 25), env);
    g_zp2_picture_depth = p.depth;
    g_zp2_picture_black = p.black;
}
