// Stand-ins until the asset converters are written: nothing is converted.
#include "port/assets/assets.h"

int Zp2ConvertStaticDls(uint32_t, uint32_t, std::vector<Zp2HostRange>*) { return 0; }

extern "C" void zp2_assets_init() {}
