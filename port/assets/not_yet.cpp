// Stand-ins until the other asset converters are written: nothing is
// converted. Each is weak, so the real one replaces it when its code lands.
#include "port/assets/assets.h"

#define ZP2_STAND_IN extern "C" __attribute__((weak))

ZP2_STAND_IN void zp2_convert_pack(void*, uint32_t) {}
ZP2_STAND_IN void zp2_convert_module(void*, void*, uint32_t) {}
ZP2_STAND_IN void zp2_convert_resource(uint32_t, void*, uint32_t) {}
