// The checksum that ends every save note: the game's save and load and the
// conversion of older pak files all use this one function.
#pragma once

#include <cstdint>

extern "C" {
// The checksum of length bytes at data; 0 bytes give the start value.
uint32_t zp2_save_checksum(const void* data, uint32_t length);
}
