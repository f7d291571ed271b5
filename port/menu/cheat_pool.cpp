// Stand-in until the cheats' refill pool is written: there is nothing to empty.
#include "port/menu/cheat_pool.h"

extern "C" __attribute__((weak)) void zp2_cheat_pool_reset() {}
