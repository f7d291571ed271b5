// Stand-ins until the test harness is written: always normal play.
#include "port/testmode/testmode.h"

extern "C" int zp2_test_mode() { return 0; }
extern "C" void zp2_test_scrub() {}
