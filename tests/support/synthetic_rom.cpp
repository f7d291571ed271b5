#include "tests/support/synthetic_rom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "port/romdata/rom_intake.h"
#include "tests/support/be_bytes.h"
#include "tests/support/lz_encoders.h"

namespace zp2test {

const SyntheticRegion kSyntheticRegions[5] = {
    {0x8004B400, 0x620, 0x1000, 0, 0x62C},
    {0x8004BA20, 0x4AB20, 0x162C, 1, 0x2CBB4 - 0x162C},
    {0x80096540, 0x1F080, 0x2CBB4, 2, 0x3D994 - 0x2CBB4},
    {0x800B55C0, 0x3187C, 0x3D994, 2, 0x54C24 - 0x3D994},
    {0x800E6E40, 0x85384, 0x54C24, 2, kSyntheticRomSize - 0x54C24},
};

namespace {

struct Rng {
    uint32_t s;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

[[noreturn]] void Die(const char* what, uint32_t a, uint32_t b) {
    std::fprintf(stderr, "synthetic ROM: %s (%08X, %u)\n", what, a, b);
    std::abort();
}

}  // namespace

std::vector<uint8_t> SyntheticFiller(uint32_t size, uint32_t seed) {
    Rng rng{seed * 2654435761u + 0x1234567u};
    if (!rng.s) rng.s = 1;
    // A small dictionary of phrases, mostly bytes that read as neither
    // addresses, small numbers nor floats, so the filler is no plausible
    // 32-bit block as a whole.
    std::vector<std::vector<uint8_t>> phrases(24);
    for (auto& p : phrases) {
        p.resize(8 + 4 * rng.Below(14));
        for (auto& b : p) b = uint8_t(rng.Next() >> 8);
    }
    static const uint32_t kBases[] = {0x8004C000, 0x800B5000, 0x800E7000, 0x80160000};
    std::vector<uint8_t> out;
    out.reserve(size + 512);
    uint8_t w[4];
    while (out.size() < size) {
        uint32_t pick = rng.Below(100);
        if (pick < 30) {
            out.insert(out.end(), 4 * (4 + rng.Below(60)), 0);
        } else if (pick < 55) {
            const auto& p = phrases[rng.Below(uint32_t(phrases.size()))];
            out.insert(out.end(), p.begin(), p.end());
        } else if (pick < 80) {
            uint32_t base = kBases[rng.Below(4)];
            for (uint32_t n = 2 + rng.Below(6); n; --n) {
                PutBe32(w, base + 16 * rng.Below(32));
                out.insert(out.end(), w, w + 4);
            }
        } else {
            for (uint32_t n = 2 + rng.Below(6); n; --n) {
                PutBe32(w, rng.Below(64));
                out.insert(out.end(), w, w + 4);
            }
        }
    }
    out.resize(size);
    return out;
}

SyntheticRom::SyntheticRom(uint32_t seed) {
    for (int i = 0; i < 5; ++i) regions_[i] = SyntheticFiller(kSyntheticRegions[i].size, seed * 7 + uint32_t(i));
}

uint8_t* SyntheticRom::At(uint32_t n64, uint32_t length) {
    for (int i = 0; i < 5; ++i) {
        const SyntheticRegion& r = kSyntheticRegions[i];
        if (n64 >= r.n64 && uint64_t(n64) + length <= uint64_t(r.n64) + r.size) return &regions_[i][n64 - r.n64];
    }
    Die("no region holds", n64, length);
}

void SyntheticRom::Put8(uint32_t n64, uint8_t v) { *At(n64, 1) = v; }
void SyntheticRom::Put16(uint32_t n64, uint16_t v) { PutBe16(At(n64, 2), v); }
void SyntheticRom::Put32(uint32_t n64, uint32_t v) { PutBe32(At(n64, 4), v); }
void SyntheticRom::PutBytes(uint32_t n64, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) std::memcpy(At(n64, uint32_t(bytes.size())), bytes.data(), bytes.size());
}
void SyntheticRom::Zero(uint32_t n64, uint32_t length) {
    if (length) std::memset(At(n64, length), 0, length);
}
void SyntheticRom::PutRom(uint32_t romOffset, const std::vector<uint8_t>& bytes) {
    files_.push_back({romOffset, bytes});
}

std::vector<uint8_t> SyntheticRom::Build(const SyntheticRomHeader& header) const {
    std::vector<uint8_t> rom(kSyntheticRomSize, 0);
    static const uint8_t kMark[4] = {0x80, 0x37, 0x12, 0x40};
    std::memcpy(rom.data(), kMark, 4);
    PutBe32(&rom[16], header.checksum1);
    PutBe32(&rom[20], header.checksum2);
    std::memset(&rom[32], ' ', 20);
    std::memcpy(&rom[32], header.name.data(), std::min<size_t>(20, header.name.size()));
    rom[62] = uint8_t(header.region);
    for (int i = 0; i < 5; ++i) {
        const SyntheticRegion& r = kSyntheticRegions[i];
        const std::vector<uint8_t>& data = regions_[i];
        if (r.packing == 0) {
            std::memcpy(&rom[r.romOffset], data.data(), r.size);
            packed_[i] = 0;
            continue;
        }
        std::vector<uint8_t> packed = r.packing == 1 ? EncodeLzss(data) : EncodeLzhuf(data);
        if (packed.size() + 12 > r.room) Die("packed region does not fit", uint32_t(i), uint32_t(packed.size()));
        uint8_t* h = &rom[r.romOffset];
        std::memcpy(h, r.packing == 1 ? "LZSS" : "LHUF", 4);
        PutBe32(h + 4, r.size);
        PutBe32(h + 8, uint32_t(packed.size()));
        std::memcpy(h + 12, packed.data(), packed.size());
        packed_[i] = uint32_t(packed.size());
    }
    for (const RomFile& f : files_) {
        const uint64_t end = uint64_t(f.offset) + f.bytes.size();
        if (end > rom.size()) Die("ROM file passes the end", f.offset, uint32_t(f.bytes.size()));
        for (int i = 0; i < 5; ++i) {
            const SyntheticRegion& r = kSyntheticRegions[i];
            const uint64_t used = r.packing == 0 ? r.size : 12 + uint64_t(packed_[i]);
            if (f.offset < r.romOffset + used && end > r.romOffset) Die("ROM file overlaps a region", f.offset, uint32_t(i));
        }
        std::copy(f.bytes.begin(), f.bytes.end(), rom.begin() + f.offset);
    }
    return rom;
}

void ShapeForTheFrontEnd(SyntheticRom& rom) {
    rom.Put32(0x80092CB8, 0);
    rom.Put32(0x80092CBC, 0xFFFFFFFB);
    rom.Put32(0x80092CC0, 0xFFFFFFFB);
    const uint32_t kScreens[3][5] = {{0x80092CE0, 0x80062ACC, 0x80062B04, 0x80062B0C, 0x80062CE8},
                                     {0x80092D20, 0x80063114, 0x80063144, 0x80063158, 0x800634DC},
                                     {0x80092BA0, 0x8005FCB8, 0x8005FF2C, 0x8005FF34, 0x8005FF3C}};
    for (const auto& screen : kScreens)
        for (int k = 0; k < 4; ++k) rom.Put32(screen[0] + 4 * uint32_t(k), screen[k + 1]);
}

std::string WriteSupportedRom(const std::string& path) {
    SyntheticRom rom;
    ShapeForTheFrontEnd(rom);
    const std::vector<uint8_t> image = rom.Build({.checksum1 = kZp2RomCheck1, .checksum2 = kZp2RomCheck2});
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!f.flush()) {
        std::fprintf(stderr, "WriteSupportedRom: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

}  // namespace zp2test
