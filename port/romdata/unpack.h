// The game's five code and data regions in the ROM and their unpacking.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

struct Zp2Region {
    uint32_t n64;        // where the region's bytes belong
    uint32_t size;       // unpacked bytes
    uint32_t romOffset;  // of the bytes (plain) or of the packed header
    uint32_t packing;    // 0 plain, 1 LZSS, 2 LZHUF
};

inline constexpr Zp2Region kRegions[5] = {
    {0x8004B400, 0x620, 0x1000, 0},      // small data
    {0x8004BA20, 0x4AB20, 0x162C, 1},    // main code and data
    {0x80096540, 0x1F080, 0x2CBB4, 2},   // overlay 0, common
    {0x800B55C0, 0x3187C, 0x3D994, 2},   // overlay 1, front end
    {0x800E6E40, 0x85384, 0x54C24, 2},   // overlay 2, race
};

// The unpacked regions, in kRegions order, big-endian as in the ROM.
struct Image {
    std::array<std::vector<uint8_t>, 5> region;
};

// Runs a job on another thread; the future is ready when it has run.
using Zp2RunBeside = std::function<std::future<void>(std::function<void()>)>;

// Unpacks every region of a big-endian ROM image into `out`. Answers an empty
// text, or the reason the ROM's regions are not what the game needs (that of
// the first region in table order that fails); `out` is only written on
// success. With `beside`, the packed regions are unpacked side by side: the
// largest on the calling thread, the others through `beside`.
std::string Zp2UnpackRegions(const std::vector<uint8_t>& rom, Image& out, const Zp2RunBeside& beside = {});
