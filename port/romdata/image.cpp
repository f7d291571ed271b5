#include "port/romdata/image.h"

#include "port/romdata/romdata.h"

std::vector<uint8_t> gRom;
Image gImg;

void Zp2InstallImage(std::vector<uint8_t>&& rom, Image&& image) {
    gRom = std::move(rom);
    gImg = std::move(image);
}

extern "C" uint8_t* zp2_rom(uint32_t* sizeOut) {
    if (sizeOut) *sizeOut = uint32_t(gRom.size());
    return gRom.empty() ? nullptr : gRom.data();
}

extern "C" const uint8_t* zp2_image(uint32_t n64Address, uint32_t length) {
    if (gRom.empty()) return nullptr;
    for (size_t i = 0; i < 5; ++i) {
        const std::vector<uint8_t>& bytes = gImg.region[i];
        uint32_t start = kRegions[i].n64;
        // In 64 bits: address + length must not wrap into a region.
        if (n64Address >= start && n64Address - start < bytes.size() &&
            uint64_t(n64Address) + length <= uint64_t(start) + bytes.size())
            return bytes.data() + (n64Address - start);
    }
    return nullptr;
}
