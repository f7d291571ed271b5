// The in-place swaps the converters and the game's changed loaders share.
#include "port/assets/assets.h"
#include "port/assets/byte_order.h"

extern "C" void zp2_swap32s(void* address, uint32_t n) {
    auto* p = static_cast<uint8_t*>(address);
    for (uint32_t i = 0; i < n; ++i) Zp2Swap32At(p + 4 * size_t(i));
}

extern "C" void zp2_swap16s(void* address, uint32_t n) {
    auto* p = static_cast<uint8_t*>(address);
    for (uint32_t i = 0; i < n; ++i) Zp2Swap16At(p + 2 * size_t(i));
}
