// The loaded ROM image for programs built without the ROM-data layer: link
// rom_bytes.cpp, and zp2_rom answers with the bytes given here.
#pragma once

#include <cstdint>
#include <vector>

namespace zp2test {

// The image zp2_rom returns (empty: none loaded); it may be changed in place.
std::vector<uint8_t>& TestRom();

}  // namespace zp2test
