// The game's quarter-wave sine table where the unpacked image would hold it,
// filled with true sines, so the 16-bit sine and cosine answer as in a race.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "port/romdata/image.h"
#include "port/romdata/unpack.h"
#include "port/ultra/trig.h"

namespace zp2test {

inline void InstallSineTable(std::vector<uint8_t> rom = std::vector<uint8_t>(16, 1)) {
    Image img;
    const uint32_t base = kRegions[1].n64;
    auto& main = img.region[1];
    main.assign(kZp2SineTable - base + 0x800, 0);
    for (int i = 0; i < 1024; ++i) {
        const auto v = uint16_t(int16_t(std::lround(32767.0 * std::sin(i * std::numbers::pi / 2048.0))));
        main[kZp2SineTable - base + 2 * i] = uint8_t(v >> 8);
        main[kZp2SineTable - base + 2 * i + 1] = uint8_t(v);
    }
    Zp2InstallImage(std::move(rom), std::move(img));
}

}  // namespace zp2test
