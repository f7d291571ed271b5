// The LZSS packing of the main code region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes at most `outputSize` bytes; fewer when the input runs out first.
std::vector<uint8_t> Zp2UnLzss(const uint8_t* input, size_t inputLength, size_t outputSize);
