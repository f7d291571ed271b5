// Stand-ins for the hooks of parts not written yet. Each is weak, so the real
// one replaces it as soon as its code is linked in.
#include "port/input/input.h"
#include "port/testmode/testmode.h"

#define ZP2_STAND_IN extern "C" __attribute__((weak))

