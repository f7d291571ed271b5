// Stand-ins until the depth record exists: no glow is hidden.
#include "port/flarez/flarez.h"

// All far until the depth bridge writes it (a constant image, so a weak
// definition that the real one replaces).
#define ZP2_FAR1 0xFFFC,
#define ZP2_FAR4 ZP2_FAR1 ZP2_FAR1 ZP2_FAR1 ZP2_FAR1
#define ZP2_FAR16 ZP2_FAR4 ZP2_FAR4 ZP2_FAR4 ZP2_FAR4
#define ZP2_FAR64 ZP2_FAR16 ZP2_FAR16 ZP2_FAR16 ZP2_FAR16
#define ZP2_FAR256 ZP2_FAR64 ZP2_FAR64 ZP2_FAR64 ZP2_FAR64
#define ZP2_FAR1024 ZP2_FAR256 ZP2_FAR256 ZP2_FAR256 ZP2_FAR256
#define ZP2_FAR4096 ZP2_FAR1024 ZP2_FAR1024 ZP2_FAR1024 ZP2_FAR1024
#define ZP2_FAR16384 ZP2_FAR4096 ZP2_FAR4096 ZP2_FAR4096 ZP2_FAR4096
static_assert(kZp2FlareZbufWidth * kZp2FlareZbufHeight == 4 * 16384 + 2 * 4096 + 3 * 1024);
extern "C" __attribute__((weak)) uint16_t zp2_flare_zbuf[kZp2FlareZbufWidth * kZp2FlareZbufHeight] = {
    ZP2_FAR16384 ZP2_FAR16384 ZP2_FAR16384 ZP2_FAR16384 ZP2_FAR4096 ZP2_FAR4096 ZP2_FAR1024 ZP2_FAR1024 ZP2_FAR1024};

extern "C" void zp2_flare_spots_note() {}
extern "C" void zp2_flare_depth_update(int) {}
