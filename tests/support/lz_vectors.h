// Known answers for the two packings, worked out by hand, for every decoder
// of them (the port's and the game's): an encoder and a decoder sharing a
// mistake cannot both pass these. And a ROM image to place packed inputs in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp2test {

struct LzVector {
    const char* name;
    bool lzhuf;
    std::vector<uint8_t> input;
    size_t size;  // bytes asked for
    std::vector<uint8_t> want;
};

const std::vector<LzVector>& LzKnownAnswers();

// A zero-filled ROM image with inputs placed at free offsets, each followed
// by at least `gap` zero bytes (decoders that read on see zeros).
class PackedRom {
public:
    explicit PackedRom(uint32_t size = 4u << 20, uint32_t gap = 4096) : rom_(size), gap_(gap) {}
    // The offset the bytes were placed at.
    uint32_t Add(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Take() { return std::move(rom_); }

private:
    std::vector<uint8_t> rom_;
    uint32_t gap_;
    uint32_t next_ = 0x1000;
};

}  // namespace zp2test
