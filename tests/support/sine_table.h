// The game's quarter-wave sine table where the unpacked image would hold it,
// filled with true sines, so the 16-bit sine and cosine answer as in a race.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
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

// The same table with its last entry exactly 1 (entry i is sin(i/1023 of a
// quarter turn)), as the holder's tests were written against.
inline void InstallSineTableToOne(std::vector<uint8_t> rom) {
    Image img;
    const uint32_t base = kRegions[1].n64;
    auto& main = img.region[1];
    main.assign(kZp2SineTable - base + 0x800, 0);
    for (int i = 0; i < 1024; ++i) {
        const auto e = uint16_t(std::lround(32767.0 * std::sin(double(i) * 1.5707963267948966 / 1023.0)));
        main[kZp2SineTable - base + 2 * i] = uint8_t(e >> 8);
        main[kZp2SineTable - base + 2 * i + 1] = uint8_t(e);
    }
    Zp2InstallImage(std::move(rom), std::move(img));
}

// A field of a record read at a byte offset, for fields the record does not name.
template <typename T, typename R>
T FieldAt(const R& record, uint32_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof v);
    return v;
}

}  // namespace zp2test
