// The test harness's hooks as normal play has them, with a replay the test
// can switch on; each read handed on is counted.
#include "port/testmode/testmode.h"

#include <cstring>

int gFakeReplay = 0;
int gReadsDone = 0;
int gTestMode = 0;

extern "C" {
int zp2_test_mode() { return gTestMode; }
void zp2_test_scrub() {}
int zp2_test_ports(int count) { return count; }
int zp2_test_rumble(int on) { return on; }
int zp2_test_replay(void* pads) {
    if (!gFakeReplay) return 0;
    std::memset(pads, 0x5A, 24);
    return 1;
}
void zp2_test_read_done(const void*) { gReadsDone++; }
}
