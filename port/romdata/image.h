// The accepted ROM image and its unpacked regions, installed together.
#pragma once

#include <cstdint>
#include <vector>

#include "port/romdata/unpack.h"

extern std::vector<uint8_t> gRom;  // big-endian, empty until a ROM is loaded
extern Image gImg;

// Makes `rom` and `image` the live ones, replacing (and freeing) the old pair.
void Zp2InstallImage(std::vector<uint8_t>&& rom, Image&& image);

// The bytes of the N64 range when one region of `image` holds all of it; else null.
const uint8_t* Zp2RegionBytes(const Image& image, uint32_t n64, uint64_t length);
