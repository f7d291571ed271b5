// The rumble step over the game's counters, once per controller read.
#include "port/input/input.h"
#include "port/input/rumble.h"
#include "port/input/zp2_input.h"
#include "port/testmode/testmode.h"
#include "zp2_data.h"

extern "C" void zp2_rumble_frame(int32_t stop) {
    zp2input::RumbleWords words{D_80188AEC, D_80188B2C, D_80188B3C, D_80188B4C};
    zp2input::RumbleStep(stop, words, D_8017C940 != 0, zp2_test_mode() != 1, zp2_rumble);
    zp2_test_scrub();
}
