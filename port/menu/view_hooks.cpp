// How a race looks and is filmed, as the game code asks for it. In test mode
// the answers are the original game's, so that recorded runs replay alike.
#include "port/menu/menu_hooks.h"
#include "port/menu/menu_shared.h"
#include "port/testmode/testmode.h"

#include <algorithm>

namespace zp2menu {

// Each player's extra zoom-out 0..1; kept for the whole run, never saved.
float sCamExtra[4] = {0, 0, 0, 0};

}  // namespace zp2menu

namespace {

constexpr float kZoomStep = 0.015f;

bool Playing() { return zp2_test_mode() == 0; }

bool ImprovedCamera(int player) {
    return zp2menu::sImprovedCamera != 0 && Playing() && player >= 0 && player < 4;
}

}  // namespace

extern "C" {

int zp2_hud_hidden(void) { return zp2menu::sHudHidden && Playing() ? 0x4000 : 0; }
int zp2_wrong_way_hidden(void) { return zp2menu::sNoWrongWay && Playing() ? 1 : 0; }
int zp2_no_lod(void) { return zp2menu::sNoLod && Playing() ? 1 : 0; }
int zp2_improved_camera(void) { return zp2menu::sImprovedCamera && Playing() ? 1 : 0; }

float zp2_cam_tune(int which) {
    if (which == 0 || which == 1) return zp2menu::sCamTune[which] / 50.0f;
    if (which == 2) return zp2menu::sCamTune[2] / 100.0f;
    return 1.0f;
}

float zp2_cam_extra(int player) { return ImprovedCamera(player) ? zp2menu::sCamExtra[player] : 0.0f; }

int zp2_cam_zoom(int player, int direction) {
    if (!ImprovedCamera(player)) return 0;
    float& extra = zp2menu::sCamExtra[player];
    if (direction > 0) {
        extra = std::min(extra + kZoomStep, 1.0f);
        return 1;
    }
    if (extra <= 0) return 0;
    extra = std::max(extra - kZoomStep, 0.0f);
    return 1;
}

uint32_t zp2_look_bits(void) { return Playing() ? static_cast<uint32_t>(zp2menu::sLookBits) : 0; }

}  // extern "C"
