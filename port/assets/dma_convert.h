// Conversion of assets the game reads with plain cartridge transfers.
#pragma once

#include <cstdint>

extern "C" {
// Converts, in place, the assets that the length bytes just read from ROM
// offset to destination cover.
void zp2_convert_dma(uint32_t offset, void* destination, uint32_t length);
}
