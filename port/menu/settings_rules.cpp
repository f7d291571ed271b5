// The rules behind the frame-rate and picture settings, apart from where
// the values are stored.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "port/menu/settings_hooks.h"

namespace {

// Depth and black level of the four preset picture styles.
constexpr int kPresets[4][2] = {{0, 0}, {15, 25}, {30, 30}, {50, 40}};

}  // namespace

int Zp2FrameRateFrom(int stored, const char* env, int displayHz) {
    int rate = stored;
    if (env) rate = std::atoi(env);  // not a number reads as 0
    if (rate == 0) rate = displayHz > 30 ? displayHz : 60;
    return std::clamp(rate, 30, 1000);
}

Zp2Picture Zp2PictureFrom(int style, int customDepth, int customBlack, const char* env) {
    int depth, black;
    if (style < 4) {
        depth = kPresets[std::max(style, 0)][0];
        black = kPresets[std::max(style, 0)][1];
    } else {
        depth = customDepth;
        black = customBlack;
    }
    if (env) std::sscanf(env, "%d,%d", &depth, &black);  // a value not read keeps the style's
    depth = std::clamp(depth, 0, 100);
    black = std::clamp(black, 0, 100);
    return {1.0f + float(depth) / 100.0f, float(black) * 0.0015f};
}

