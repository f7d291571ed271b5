/*
 * Holds the live ROM and its unpacked regions and answers lookups into them; while gRom is empty,
 * zp2_rom and zp2_image both give null.
 */
#include "port/romdata/image.h"

#include "port/romdata/romdata.h"

std::vector<uint8_t> gRom;
Image gImg;

void Zp2InstallImage(std::vector<uint8_t>&& rom, Image&& image) {
    gRom = std::move(rom);
    gImg = std::move(image);
}

// The pointer is good until the next Zp2InstallImage replaces the buffer.
extern "C" uint8_t* zp2_rom(uint32_t* sizeOut) {
    if (sizeOut) *sizeOut = uint32_t(gRom.size());
    return gRom.empty() ? nullptr : gRom.data();
}

const uint8_t* Zp2RegionBytes(const Image& image, uint32_t n64, uint64_t length) {
    for (size_t i = 0; i < 5; ++i) {
        const std::vector<uint8_t>& bytes = image.region[i];
        // A zero length still needs an address inside the region; its end address does not match.
        uint32_t start = kRegions[i].n64;
        // In 64 bits: address + length must not wrap into a region.
        if (n64 >= start && n64 - start < bytes.size() && uint64_t(n64) + length <= uint64_t(start) + bytes.size())
            return bytes.data() + (n64 - start);
    }
    return nullptr;
}

extern "C" const uint8_t* zp2_image(uint32_t n64Address, uint32_t length) {
    return gRom.empty() ? nullptr : Zp2RegionBytes(gImg, n64Address, length);
}
