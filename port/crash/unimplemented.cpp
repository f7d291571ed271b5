/*
 * Logs calls to unimplemented routines by name and N64 address.
 */
#include "port/crash/unimplemented.h"

#include "port/log/log.h"

extern "C" void zp2_unimplemented(const char* name, uint32_t address) {
    zp2_log("[zp2] unimplemented N64 library call: %s (0x%08X)\n", name, address);
}

extern "C" uint64_t zp2_unimplemented_once(const char* name, uint32_t address, uint8_t* reported) {
    // Of several threads racing here, only one gets the old zero.
    if (!__atomic_exchange_n(reported, uint8_t(1), __ATOMIC_ACQ_REL)) zp2_unimplemented(name, address);
    return 0;
}
