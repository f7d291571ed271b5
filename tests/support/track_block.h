// Track-block main data files for tests: a builder of the big-endian file
// with its 376-byte header, the small block the converter tests share, and a
// reference conversion written from the record layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/be_bytes.h"

namespace zp2test {

constexpr uint32_t kTrackHeaderBytes = 376;

// A file of `length` patterned bytes with a header at `header` whose words
// are all 0 but the ones set.
class TrackBlock {
public:
    explicit TrackBlock(uint32_t length, uint32_t header = 0) : bytes_(length), header_(header) {
        for (uint32_t i = 0; i < length; ++i) bytes_[i] = uint8_t(i * 7 + 3);
        for (uint32_t i = 0; i < kTrackHeaderBytes && header + i < length; ++i) bytes_[header + i] = 0;
    }
    TrackBlock& Field(uint32_t offset, uint32_t value) {
        PutBe32(&bytes_[header_ + offset], value);
        return *this;
    }
    TrackBlock& Be32(uint32_t at, uint32_t value) {
        PutBe32(&bytes_[at], value);
        return *this;
    }
    TrackBlock& Byte(uint32_t at, uint8_t value) {
        bytes_[at] = value;
        return *this;
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t header_;
};

// 1,024 bytes, header at 0: grid 2 x 2 at 0x180, two faces at 0x190 (the
// second with byte 11 set), three route sections at 0x1A8, 8-byte records at
// 0x250, 20-byte records at 0x28C and 16-bit values from 0x2C8 to the end.
inline TrackBlock SmallTrackBlock() {
    TrackBlock b(1024);
    b.Field(8, 2).Field(12, 2).Field(28, 0x180).Field(80, 0x190).Field(88, 2);
    b.Field(56, 0x1A8).Field(48, 0x250).Field(368, 0x28C).Field(64, 0x2C8);
    b.Field(0, 0x11223344).Field(4, 0x55667788).Field(376 - 4, 0).Field(200, 0xCAFEF00D);
    b.Byte(0x190 + 11, 0).Byte(0x190 + 12 + 11, 0x5A);
    return b;
}

// One converted field of a record: where it sits and its width (2 or 4).
struct LayoutField {
    uint32_t offset, width;
};
using Layout = std::vector<LayoutField>;

inline void ReverseField(uint8_t* p, uint32_t width) {
    for (uint32_t i = 0; i < width / 2; ++i) std::swap(p[i], p[width - 1 - i]);
}
inline void ApplyLayout(uint8_t* at, uint32_t size, uint32_t count, const Layout& fields) {
    for (uint32_t r = 0; r < count; ++r)
        for (const LayoutField& f : fields) ReverseField(at + r * size + f.offset, f.width);
}

// Route section without bytes 36 and 37, which only the table's first holds
// as a 16-bit value.
inline const Layout& SectionLayout() {
    static const Layout l = {{0, 4},  {4, 4},  {8, 4},  {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 2},
                             {26, 2}, {34, 2}, {38, 2}, {40, 2}, {44, 2}, {46, 2}, {48, 2}, {50, 2}, {52, 4}};
    return l;
}
inline void SectionsToHost(uint8_t* at, uint32_t count) {
    ApplyLayout(at, 56, count, SectionLayout());
    if (count) ReverseField(at + 36, 2);
}
inline void FacesToHost(uint8_t* at, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* f = at + 12 * i;
        ApplyLayout(f, 12, 1, {{0, 2}, {4, 2}, {6, 2}});
        if (f[11]) ReverseField(f + 8, 2);
    }
}
inline const Layout& EightLayout() {
    static const Layout l = {{4, 2}, {6, 2}};
    return l;
}
inline const Layout& TwentyLayout() {
    static const Layout l = {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}};
    return l;
}
inline void ValuesToHost(uint8_t* at, uint32_t count, uint32_t width) {
    for (uint32_t i = 0; i < count; ++i) ReverseField(at + width * i, width);
}

// The small block as the converter must leave it.
inline std::vector<uint8_t> SmallTrackBlockConverted() {
    std::vector<uint8_t> b = SmallTrackBlock().bytes();
    ValuesToHost(&b[0], 94, 4);
    ValuesToHost(&b[0x180], 4, 4);
    FacesToHost(&b[0x190], 2);
    SectionsToHost(&b[0x1A8], 3);
    ApplyLayout(&b[0x250], 8, 7, EightLayout());
    ApplyLayout(&b[0x28C], 20, 3, TwentyLayout());
    ValuesToHost(&b[0x2C8], (0x400 - 0x2C8) / 2, 2);
    return b;
}

}  // namespace zp2test
