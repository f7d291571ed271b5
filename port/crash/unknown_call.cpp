// A routine the game calls from its controller-pak handling whose body the
// port does not have. Built as game code, like the routine it stands in for.
#include "port/crash/crash.h"
#include "port/crash/unimplemented.h"

extern "C" int32_t func_8008C528(uint32_t record) {
    static uint8_t sReported = 0;
    (void)record;
    zp2_unimplemented_once("unknown", 0x8008C528, &sReported);
    return 0;
}
