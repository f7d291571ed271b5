// Stand-ins until the depth record exists: no glow is hidden.
#include "port/flarez/flarez.h"

extern "C" void zp2_flare_spots_note() {}
extern "C" void zp2_flare_depth_update(int) {}
