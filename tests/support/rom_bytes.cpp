/*
 * Keeps one ROM image in a static vector, which zp2_rom exposes without copying.
 */
#include "tests/support/rom_bytes.h"

namespace zp2test {

std::vector<uint8_t>& TestRom() {
    static std::vector<uint8_t> rom;
    return rom;
}

}  // namespace zp2test

extern "C" uint8_t* zp2_rom(uint32_t* sizeOut) {
    std::vector<uint8_t>& rom = zp2test::TestRom();
    if (sizeOut) *sizeOut = uint32_t(rom.size());
    // Resizing the image can invalidate this pointer.
    return rom.empty() ? nullptr : rom.data();
}
