// A synthetic 12 MiB cartridge image shaped like the supported release: the
// header fields the ROM check reads and the five code regions at their ROM
// offsets (region 0 plain, 1 LZSS, 2 to 4 LZHUF), packed with the test
// encoders. It carries no game data: each region starts as compressible
// filler (runs, repeated phrases, words that look like N64 addresses) that
// tests overwrite at the N64 addresses they care about.
//
//   zp2test::SyntheticRom rom;
//   rom.Put32(0x80090CF8, 0x8004B400);          // region 1's bytes, big-endian
//   std::vector<uint8_t> image = rom.Build({.checksum1 = 0x5CD4150B, .checksum2 = 0x470CC2F1});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp2test {

struct SyntheticRegion {
    uint32_t n64;        // where the region's bytes belong
    uint32_t size;       // unpacked bytes
    uint32_t romOffset;  // of the bytes (plain) or of the 12-byte header (packed)
    uint32_t packing;    // 0 plain, 1 LZSS, 2 LZHUF
    uint32_t room;       // bytes free at romOffset before the next region, header included
};
extern const SyntheticRegion kSyntheticRegions[5];

constexpr uint32_t kSyntheticRomSize = 12u << 20;

struct SyntheticRomHeader {
    uint32_t checksum1 = 0;  // big-endian word at offset 16
    uint32_t checksum2 = 0;  // big-endian word at offset 20
    char region = 'E';       // byte at offset 62
    std::string name = "ZEPHRANE 2";  // 20 bytes at offset 32, padded with spaces
};

class SyntheticRom {
public:
    explicit SyntheticRom(uint32_t seed = 1);

    // The unpacked bytes of region i (big-endian, as the ROM holds them).
    std::vector<uint8_t>& Region(int i) { return regions_[i]; }
    const std::vector<uint8_t>& Region(int i) const { return regions_[i]; }

    // Writes inside the regions by N64 address; aborts the test program when
    // no single region holds the whole range.
    void Put8(uint32_t n64, uint8_t v);
    void Put16(uint32_t n64, uint16_t v);
    void Put32(uint32_t n64, uint32_t v);
    void PutBytes(uint32_t n64, const std::vector<uint8_t>& bytes);
    // Fills a range with zeros (a quiet background for a fixture).
    void Zero(uint32_t n64, uint32_t length);
    // Bytes at a ROM offset outside the regions (a file the game reads later);
    // Build aborts when they would overlap a region or pass the image's end.
    void PutRom(uint32_t romOffset, const std::vector<uint8_t>& bytes);

    // The 12 MiB big-endian image. Aborts when a packed region does not fit
    // the room before the next one (the filler is made to fit).
    std::vector<uint8_t> Build(const SyntheticRomHeader& header = {}) const;
    // Packed size of region i in the last Build (0 for the plain region).
    uint32_t PackedSize(int i) const { return packed_[i]; }

private:
    struct RomFile {
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    uint8_t* At(uint32_t n64, uint32_t length);
    std::vector<uint8_t> regions_[5];
    std::vector<RomFile> files_;
    mutable uint32_t packed_[5] = {};
};

// The compressible filler on its own: `size` bytes from `seed`.
std::vector<uint8_t> SyntheticFiller(uint32_t size, uint32_t seed);

// Shapes rom for the audio driver's start-up: a music and an effect bank file
// (one instrument each, sounding a looping sine of kSyntheticTonePeriod
// samples at key 60; an effect holds until stopped), a music table of one song (that key held and looped
// for ever), the words naming them, an empty file directory and tree file,
// a one-echo reverb table, the game's pan and effect power table, and the driver's and music control's words as an
// idle start gives them.
constexpr uint32_t kSyntheticAudioRom = 0x00B40000;
constexpr uint32_t kSyntheticMusicTableRom = 0x00B44000;
constexpr uint32_t kSyntheticTonePeriod = 50;
constexpr uint32_t kSyntheticToneLoop = 20 * kSyntheticTonePeriod;
constexpr uint32_t kSyntheticSeqPlayer = 0x80187400, kSyntheticSequence = 0x80187480, kSyntheticSoundPlayer = 0x80180888;
void ShapeForAudio(SyntheticRom& rom);

// Shapes rom so the game runs on it up to its front end (audio included): the open-screen list
// starts empty and the screens it opens first hold their callbacks.
void ShapeForTheFrontEnd(SyntheticRom& rom);

// Writes a default SyntheticRom with the supported release's checksums to
// path (making its folder) and returns path: a ROM the ROM check accepts.
std::string WriteSupportedRom(const std::string& path);
// The same with rom's regions and files.
std::string WriteSupportedRom(const std::string& path, const SyntheticRom& rom);

}  // namespace zp2test
