// The packs the pack tests share: one per slot, each naming its slot in its
// first resource, placed in a ROM image with the game words that name them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/romdata.h"
#include "tests/support/be_bytes.h"
#include "tests/support/lz_vectors.h"
#include "tests/support/pack_files.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace packtest {

using Bytes = std::vector<uint8_t>;

constexpr int kSlots = 20;
constexpr uint32_t kCommonSize = 0x12345;
constexpr uint32_t kSlotMark = 0x51000000;  // + slot, the first word of resource 0

// The ROM word of each slot's pack: slot 0 the common pack, slot t + 1 track t's.
inline u32* PackWord(int slot) {
    static u32* const kWords[kSlots] = {
        &D_8004B6F0, &D_8004B690, &D_8004B698, &D_8004B6C0, &D_8004B6C8, &D_8004B6D0, &D_8004B6D8,
        &D_8004B6A0, &D_8004B6A8, &D_8004B6B0, &D_8004B6B8, &D_8004B6E0, &D_8004B6E8, &D_8004B768,
        &D_8004B770, &D_8004B778, &D_8004B780, &D_8004B788, &D_8004B790, &D_8004B798,
    };
    return kWords[slot];
}

// The common pack's resources: 0 names the slot, 1 and 2 are plain, 3 is a
// model of 0x80 bytes whose lists at 0x40, 0x60 and 0x70 fit (the last
// ends with the copy) and whose list at 0x71 ends a byte past it (a word
// after the lists' end would name 0x50), 4 and 5 are models whose list
// words run to their ends (EndingModel), 6 fills the pack up to kCommonSize
// bytes.
inline Bytes ModelResource() {
    zp2test::BeBytes m;
    m.U32(0x05000040).U32(0x00000071).U32(0x05000060).U32(0x05000070).U32(0).U32(0x05000050);
    while (m.size() < 0x80) m.U32(0xE7000000 + uint32_t(m.size()));
    return m.bytes();
}

// Four list words naming lists that do not fit, then one at 16 whose list
// at 4 does (its command lands on words 3 and 4). The 23-byte one ends with
// three bytes that, read on a byte past the copy, would name the list at 4.
inline Bytes EndingModel(bool odd) {
    zp2test::BeBytes m;
    for (int i = 0; i < 4; ++i) m.U32(0x10);
    m.U32(0x05000004);
    if (odd) m.U8(0x04).U8(0).U8(0);
    return m.bytes();
}

inline std::vector<Bytes> SlotResources(int slot, uint32_t fillTo) {
    std::vector<Bytes> r = {
        zp2test::BeBytes().U32(kSlotMark + uint32_t(slot)).U32(0xC0FFEE00 + uint32_t(slot)).bytes(),
        zp2test::BeBytes().U32(0x10203040).U32(0x50607080).U32(0x90A0B0C0).U32(0xD0E0F000 + uint32_t(slot)).bytes(),
        zp2test::SyntheticFiller(24, 40 + uint32_t(slot)),
        ModelResource(),
        EndingModel(false),
        EndingModel(true),
        {},
    };
    const uint32_t before = uint32_t(zp2test::BuildPack(r, "COPY").unpacked.size());
    r[6] = zp2test::SyntheticFiller(fillTo - before, 60 + uint32_t(slot));
    return r;
}

// Slot 0: kCommonSize bytes, stored; the tracks' packs cycle through the
// three packings with sizes that are not multiples of 16.
inline uint32_t SlotSize(int slot) { return slot == 0 ? kCommonSize : 0x300 + 0x25 * uint32_t(slot); }
inline const char* SlotTag(int slot) {
    static const char* const kTags[3] = {"COPY", "LZSS", "LHUF"};
    return kTags[slot % 3];
}
inline uint32_t Rounded(uint32_t size) { return (size + 15) & ~15u; }

struct Placed {
    std::vector<zp2test::BuiltPack> packs;  // by slot
    std::vector<uint32_t> roms;             // the headers' ROM offsets, by slot
    Bytes rom;
};

inline Placed PlaceSlotPacks(zp2test::PackedRom& rom) {
    Placed p;
    for (int s = 0; s < kSlots; ++s) {
        p.packs.push_back(zp2test::BuildPack(SlotResources(s, SlotSize(s)), SlotTag(s)));
        p.roms.push_back(rom.Add(p.packs.back().bytes));
    }
    return p;
}

inline void PointPackWords(const Placed& p) {
    for (int s = 0; s < kSlots; ++s) *PackWord(s) = p.roms[size_t(s)];
}

inline Bytes At(uint32_t address, size_t n) { return Bytes(GamePtr<uint8_t>(address), GamePtr<uint8_t>(address) + n); }

// A resource of slot s as its pack holds it (the table turned, the rest as in the ROM).
inline Bytes InPack(const zp2test::BuiltPack& pack, int entry, size_t n) {
    const uint32_t at = pack.offsets[size_t(entry)];
    return Bytes(pack.unpacked.begin() + at, pack.unpacked.begin() + at + n);
}

// A game word of the small-data region, in ROM form.
inline void PutSmallData(Bytes& smallData, const void* word, uint32_t v) {
    zp2test::PutBe32(&smallData[zp2_pc_to_n64(word) - kRegions[0].n64], v);
}

// As start-up does: the ROM and the small-data region installed, the game's
// words filled from it.
inline void InstallRom(const Bytes& rom, const Bytes& smallData) {
    Image image;
    image.region[0] = smallData;
    Zp2InstallImage(Bytes(rom), std::move(image));
    ApplyOps(gImg, kRegions[0].n64, kRegions[0].n64 + kRegions[0].size);
}

}  // namespace packtest
