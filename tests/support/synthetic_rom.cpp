/*
 * Makes a ROM image for tests out of seeded filler and hand-set words. The constructor fills five
 * memory regions, the Put calls and Zero overwrite chosen addresses in them, and PutRom queues
 * files by ROM offset. Build() then writes the header, packs the regions and copies the queued
 * files in, aborting if a packed region or a file does not fit. The Shape functions set the words
 * for sound and the front end, so a test's own values must be put after them.
 */
#include "tests/support/synthetic_rom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "port/romdata/rom_intake.h"
#include "tests/support/bank_file.h"
#include "tests/support/be_bytes.h"
#include "tests/support/lz_encoders.h"

namespace zp2test {

// Each row gives the memory address, unpacked size, ROM offset, packing (0 raw, 1 LZSS, 2 LHUF)
// and the room up to the next region's ROM offset. In memory the regions adjoin, except for four
// bytes at 0x800E6E3C that belong to none.
const SyntheticRegion kSyntheticRegions[5] = {
    {0x8004B400, 0x620, 0x1000, 0, 0x62C},
    {0x8004BA20, 0x4AB20, 0x162C, 1, 0x2CBB4 - 0x162C},
    {0x80096540, 0x1F080, 0x2CBB4, 2, 0x3D994 - 0x2CBB4},
    {0x800B55C0, 0x3187C, 0x3D994, 2, 0x54C24 - 0x3D994},
    {0x800E6E40, 0x85384, 0x54C24, 2, kSyntheticRomSize - 0x54C24},
};

namespace {

// A xorshift generator: the state must not be zero, since zero only ever yields zero.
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

// One song: tempo, program 0, then key 60 at velocity 80 (at full music volume
// a louder note wraps the player's volume product) held for a 96-tick loop
// (a quarter note, 0.5 s) that repeats for ever.
const uint8_t kLoopingNote[] = {
    0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x00, 0xFF, 0x51, 0x07, 0xA1, 0x20, 0x00, 0xC0,
    0x00, 0x00, 0xFF, 0x2E, 0x00, 0xFF, 0x00, 0x90, 0x3C, 0x50, 0x60, 0x60, 0xFF, 0x2D, 0xFF, 0xFF, 0x00, 0x00, 0x00,
    0x0E, 0x04, 0xFF, 0x2F};

// A bank file of one bank, one instrument and one sound: a looping raw wave
// of kSyntheticToneLoop samples, its envelope's decay that long (-1 holds).
BankFile OneSoundBank(uint32_t decay) {
    BankFile f;
    f.At(0x00).U16(0x4231).U16(1).Off(0x10);
    f.At(0x10).U16(1).Bytes({0, 0}).U32(22050).Off(0).Off(0x20);
    f.At(0x20).Bytes({127, 64, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}).U16(200).U16(1).Off(0x40);
    f.At(0x40).Off(0x60).Off(0x70).Off(0x80).Bytes({64, 127, 0, 0});
    f.At(0x60).U32(0).U32(decay).U32(20000).Bytes({127, 110});
    f.At(0x70).Bytes({0, 127, 0, 127, 60, 0});
    // The wave's length is in bytes, two per sample, while the loop in the next record ends at a
    // count of samples.
    f.At(0x80).SampleOff(0).U32(2 * kSyntheticToneLoop).Bytes({1, 0, 0, 0}).Off(0xA0).U32(0);
    f.At(0xA0).U32(0).U32(kSyntheticToneLoop).U32(0xFFFFFFFF);
    return f;
}

std::vector<uint8_t> ToneSamples() {
    std::vector<uint8_t> out(2 * kSyntheticToneLoop);
    for (uint32_t i = 0; i < kSyntheticToneLoop; ++i) {
        const double v = 12000.0 * std::sin(2 * M_PI * double(i) / double(kSyntheticTonePeriod));
        // Going through int16_t keeps negative samples in two's complement: -12000 is stored as
        // 0xD120.
        PutBe16(&out[2 * i], uint16_t(int16_t(std::lround(v))));
    }
    return out;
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
        // A phrase is 8 to 60 bytes long, in whole words.
        p.resize(8 + 4 * rng.Below(14));
        for (auto& b : p) b = uint8_t(rng.Next() >> 8);
    }
    static const uint32_t kBases[] = {0x8004C000, 0x800B5000, 0x800E7000, 0x80160000};
    std::vector<uint8_t> out;
    // The longest run added below is 252 bytes (4 * 63 zeros), so the overshoot past size fits in
    // the reserve.
    out.reserve(size + 512);
    uint8_t w[4];
    while (out.size() < size) {
        // Of 100 draws about 30 give zeros, 25 a repeated phrase, 25 a run of two to seven
        // addresses and 20 a run of small numbers. The repeats are what let the regions pack into
        // their room.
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
    // Multiplying by 7 keeps the five region seeds of neighbouring ROM seeds apart: seed 1 uses 7
    // to 11, seed 2 uses 14 to 18.
    for (int i = 0; i < 5; ++i) regions_[i] = SyntheticFiller(kSyntheticRegions[i].size, seed * 7 + uint32_t(i));
}

// The whole range must lie in one region, so a write across a boundary aborts even where two
// regions adjoin. The sum is taken in 64 bits so that it cannot wrap past the top of the address
// space.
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
// Only queues the file; its place is checked in Build(), when the packed sizes are known.
void SyntheticRom::PutRom(uint32_t romOffset, const std::vector<uint8_t>& bytes) {
    files_.push_back({romOffset, bytes});
}

// The regions go in before the files, because the overlap check needs each packed size. Files are
// copied in the order they were queued and are not checked against each other, so a later one
// replaces the bytes of an earlier one at the same offset.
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
        // The 12 bytes are the block's header: tag, unpacked size and packed size, four bytes
        // each.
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
            // Only the bytes in use count, so a file may sit in the unused tail of a region's
            // room. Region 0 takes 0x1000 to 0x161F: a file at 0x1620 passes, one at 0x161F
            // aborts.
            const uint64_t used = r.packing == 0 ? r.size : 12 + uint64_t(packed_[i]);
            if (f.offset < r.romOffset + used && end > r.romOffset) Die("ROM file overlaps a region", f.offset, uint32_t(i));
        }
        std::copy(f.bytes.begin(), f.bytes.end(), rom.begin() + f.offset);
    }
    return rom;
}

void ShapeForAudio(SyntheticRom& rom) {
    // Each bank is followed 0x1000 bytes later by its samples, and the effects start 0x2000 after
    // the music. The tone must therefore stay within 0x1000 bytes, or the effects bank would
    // overwrite the end of the music's samples.
    const uint32_t music = kSyntheticAudioRom, effects = kSyntheticAudioRom + 0x2000, table = kSyntheticMusicTableRom;
    rom.PutRom(music, OneSoundBank(200000).Rom(0xB0));
    rom.PutRom(music + 0x1000, ToneSamples());
    rom.PutRom(effects, OneSoundBank(0xFFFFFFFF).Rom(0xB0));
    rom.PutRom(effects + 0x1000, ToneSamples());
    const uint32_t words[] = {effects, 0xB0, effects + 0x1000, 0, music, 0xB0, music + 0x1000, 0, table};
    for (uint32_t i = 0; i < 9; ++i) rom.Put32(0x8004B660 + 4 * i, words[i]);
    // A table of one song: the count, then the song's offset at 8 and its length at 16, with the
    // data itself from 0x100.
    std::vector<uint8_t> t(0x100 + sizeof kLoopingNote, 0);
    PutBe32(&t[0], 1);
    PutBe32(&t[8], 0x100);
    PutBe32(&t[16], uint32_t(sizeof kLoopingNote));
    std::copy(std::begin(kLoopingNote), std::end(kLoopingNote), t.begin() + 0x100);
    rom.PutRom(table, t);
    // The game's pan and effect power table, which the mixer takes from the
    // data image when it is there: left as filler it pans and mixes at random.
    std::vector<uint8_t> power(256);
    // A quarter cosine falling from 32767 at entry 0 through 23169 at entry 64 to 402 at entry
    // 127; the cast drops the fraction.
    for (int i = 0; i < 128; ++i) PutBe16(&power[2 * size_t(i)], uint16_t(int16_t(std::cos(i * M_PI / 256) * 32767)));
    rom.PutBytes(0x80095470, power);
    // The file directory's and the tree file's conversion rules reach as far
    // as their words say: an empty directory and tree, so that filler words
    // do not turn the audio files (a test giving its own sets them after).
    rom.PutRom(kSyntheticAudioRom + 0x7000, std::vector<uint8_t>(8, 0));
    // The directory and the tree share the same eight zero bytes.
    rom.Put32(0x8004B658, kSyntheticAudioRom + 0x7000);
    rom.Put32(0x8004B650, kSyntheticAudioRom + 0x7000);
    rom.Put32(0x8004B654, 0);

    // The driver's words: nothing built or queued, no song, and its players'
    // records in free zero-filled memory.
    rom.Zero(0x800927D0, 0x58);
    rom.Put32(0x800927E4, kSyntheticSeqPlayer);
    rom.Put32(0x800927E8, kSyntheticSequence);
    rom.Put32(0x800927F0, kSyntheticSoundPlayer);
    rom.Put32(0x80092804, 0x10000);
    rom.Put32(0x80092808, 256);
    rom.Put32(0x8009280C, 256);
    rom.Put32(0x80092810, 0xFFFFFFFF);
    // The effect requests: an empty ring, handles from 1, no per-sound rates.
    rom.Zero(0x80092828, 0x288);
    rom.Put32(0x80092840, 1);
    // The reverb: one echo 640 samples late.
    rom.Zero(0x80092AB0, 42 * 4);
    const uint32_t fx[] = {1, 800, 0, 640, 0, 0, 0x3000, 0, 0, 0};
    for (uint32_t i = 0; i < 10; ++i) rom.Put32(0x80092AB0 + 4 * i, fx[i]);
}

void ShapeForTheFrontEnd(SyntheticRom& rom) {
    ShapeForAudio(rom);
    rom.Put32(0x80092CB8, 0);
    rom.Put32(0x80092CBC, 0xFFFFFFFB);
    rom.Put32(0x80092CC0, 0xFFFFFFFB);
    const uint32_t kScreens[4][5] = {{0x80092CE0, 0x80062ACC, 0x80062B04, 0x80062B0C, 0x80062CE8},
                                     {0x80092D20, 0x80063114, 0x80063144, 0x80063158, 0x800634DC},
                                     {0x80092BA0, 0x8005FCB8, 0x8005FF2C, 0x8005FF34, 0x8005FF3C},
                                     {0x80093EE4, 0x800705E0, 0x800705E8, 0x800705F0, 0x800707A0}};
    // The first column is the address of a record, and the other four fill its words at +0, +4, +8
    // and +12: 0x80062B0C lands at 0x80092CE8.
    for (const auto& screen : kScreens)
        for (int k = 0; k < 4; ++k) rom.Put32(screen[0] + 4 * uint32_t(k), screen[k + 1]);
}

std::string WriteSupportedRom(const std::string& path) {
    SyntheticRom rom;
    ShapeForTheFrontEnd(rom);
    return WriteSupportedRom(path, rom);
}

std::string WriteSupportedRom(const std::string& path, const SyntheticRom& rom) {
    // The checksums are the pair the intake's header declares, not sums worked out over this
    // image, so changing the contents does not change them.
    const std::vector<uint8_t> image = rom.Build({.checksum1 = kZp2RomCheck1, .checksum2 = kZp2RomCheck2});
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, which leaves no folder to create.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Flushing here brings out a failed write while it can still be reported; a failed open shows
    // too, as the stream stays in its failed state.
    if (!f.flush()) {
        std::fprintf(stderr, "WriteSupportedRom: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

}  // namespace zp2test
