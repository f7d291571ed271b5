// Stand-ins for the hooks of parts not written yet. Each is weak, so the real
// one replaces it as soon as its code is linked in.
#include "port/input/input.h"
#include "port/interp/interp.h"
#include "port/testmode/testmode.h"

#define ZP2_STAND_IN extern "C" __attribute__((weak))

// No input yet: one controller with nothing pressed, the other ports absent;
// a test run's recording or replay still sees every read.
ZP2_STAND_IN void zp2_input_init() {}
ZP2_STAND_IN int zp2_input_ports() { return zp2_test_ports(1); }
ZP2_STAND_IN void zp2_input_read(void* pads) {
    if (zp2_test_replay(pads)) return;
    auto* p = static_cast<unsigned char*>(pads);
    for (int i = 0; i < 24; ++i) p[i] = 0;
    for (int port = 1; port < 4; ++port) p[port * 6 + 4] = 8;
    zp2_test_read_done(pads);
}
ZP2_STAND_IN void zp2_rumble_frame(int32_t) {}

ZP2_STAND_IN void zp2_interp_submit() {}
