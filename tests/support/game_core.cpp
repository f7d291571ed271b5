/*
 * Puts the game's memory into a known state before a test runs game code. Both constructors
 * install an image first, either as it is or through the data fill, and then call Prepare, which
 * creates the message queue and resets the heap. Prepare comes last so that its heap words stand
 * over what the fill put there.
 */
#include "tests/support/game_core.h"

#include <cstdio>
#include <cstdlib>

#include "game/core/address.h"
#include "port/romdata/fill.h"
#include "port/romdata/image.h"
#include "port/romdata/romdata.h"
#include "port/ultra/ultra64.h"
#include "tests/support/synthetic_rom.h"
#include "zp2_data.h"

namespace zp2test {

uint32_t KitWord(uint32_t n64) {
    void* p = zp2_n64_to_pc(n64);
    if (!p) {
        std::fprintf(stderr, "KitWord: %08X is not game memory\n", n64);
        std::abort();
    }
    return GameWord(p);
}

// The sum is cut to a byte: offset 0x101 gives 257 * 7 + 1 = 1800, stored as 0x08.
uint8_t RomPatternByte(uint32_t offset) { return uint8_t(offset * 7 + (offset >> 8) + (offset >> 16) * 3); }

std::vector<uint8_t> RomPattern(uint32_t size) {
    std::vector<uint8_t> rom(size);
    for (uint32_t i = 0; i < size; ++i) rom[i] = RomPatternByte(i);
    return rom;
}

GameCore::GameCore(std::vector<uint8_t> rom) {
    Zp2InstallImage(std::move(rom), Image{});
    Prepare();
}

GameCore::GameCore(const SyntheticRom& rom) {
    Image image;
    for (int i = 0; i < 5; ++i) image.region[size_t(i)] = rom.Region(i);
    Zp2FillGameData(rom.Build(), std::move(image));
    Prepare();
}

void GameCore::Prepare() {
    func_8007BCD8(GameWord(&D_8016DF70), KitWord(kKitDmaMessages), 32);
    ResetHeap();
}

uint32_t GameCore::HeapBase() { return GameWord(D_801A3000); }
uint32_t GameCore::HeapLimit() { return GameWord(D_803DA400); }

void GameCore::ResetHeap() {
    D_80090CF8 = HeapBase();
    D_80090CFC = 0;
    D_80090D00 = D_80090D04 = 0;
    D_80090D08 = D_80090D0C = 0;
    D_80090D10 = 0;
}

}  // namespace zp2test
