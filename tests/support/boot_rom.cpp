/*
 * Fills synthetic ROMs with just enough data for boot and race tests. BootRom shapes the front
 * end, then installs an archive and a tree, while ShapeForARace adds packs and a module to a ROM
 * the caller already has. In both cases the data goes to a ROM position and a table word is then
 * set to that position, so the two must change together.
 */
#include "tests/support/boot_rom.h"

#include <vector>

#include "tests/support/be_bytes.h"
#include "tests/support/pack_files.h"

namespace zp2test {

namespace {
constexpr uint32_t kGhostBytes = 5800;
}  // namespace

std::vector<ArchiveFile> BootArchive() {
    std::vector<ArchiveFile> files;
    // The first byte is the file's own index, which tells the filler files apart.
    for (int32_t n = 0; n < 208; ++n) files.push_back({"COPY", {uint8_t(n), 1, 2, 3}});
    for (int32_t t = 0; t < 12; ++t) {
        for (int32_t l = 0; l < 3; ++l) {
            std::vector<uint8_t> ghost(kGhostBytes, 0);
            PutBe32(&ghost[12], uint32_t(BootGhostTime(t, l)));
            // Replaces filler entries rather than appending, so the file count stays 208 and each
            // base plus 2 must stay below that. The three ghosts of one t sit side by side.
            files[size_t(kBootGhostBase[t] + l)] = {"COPY", ghost};
        }
    }
    return files;
}

void PutArchiveAndTree(SyntheticRom& rom, const std::vector<ArchiveFile>& files, const std::vector<TreeRangeShape>& tree) {
    rom.PutRom(kBootArchiveRom, BuildArchive(files).bytes);
    const BuiltTree built = BuildTree(tree);
    rom.PutRom(kBootTreeRom, built.bytes);
    rom.Put32(0x8004B658, kBootArchiveRom);
    rom.Put32(0x8004B650, kBootTreeRom);
    // The length comes from the built tree, so a different shape needs no other edit.
    rom.Put32(0x8004B654, uint32_t(built.bytes.size()));
}

SyntheticRom BootRom(uint32_t seed) {
    SyntheticRom rom(seed);
    ShapeForTheFrontEnd(rom);
    PutArchiveAndTree(rom, BootArchive(), {{0x20, 1, 0, {TreeVariantShape{{1, 8}, {{{1, 2, 8, 12}, std::vector<uint8_t>(8, 5)}}}}}});
    // No Start held and no text bank asked for before the menu input is built.
    rom.Zero(0x80092CD0, 4);
    rom.Put32(0x80092CD8, 0);
    return rom;
}

void ShapeForARace(SyntheticRom& rom, uint32_t raceDataWord) {
    const BuiltPack common = BuildPack({SyntheticFiller(200, 3), SyntheticFiller(64, 4)}, "COPY");
    const BuiltPack track = BuildPack({SyntheticFiller(300, 5)}, "LZSS");
    rom.PutRom(kCommonPackRom, common.bytes);
    rom.PutRom(kTrackPackRom, track.bytes);
    rom.Put32(0x8004B6F0, kCommonPackRom);
    rom.Put32(0x8004B6C8, kTrackPackRom);  // track 3's
    ModuleShape module;
    module.size = 0x40;
    module.root = 0x10;
    // The word sits at offset 0x10, the same offset as the root, so the module's root leads
    // straight to raceDataWord.
    module.words = {{0x10, raceDataWord}};
    rom.PutRom(kModuleRom, BuildPackedBlock(BuildModule(module), false));
    const uint32_t row[4] = {kModuleRom, 0, 0, 5};
    for (uint32_t k = 0; k < 4; ++k) rom.Put32(0x8004B7A0 + 4 * k, row[k]);
    rom.Zero(0x801605D8, 32 * 4);
}

}  // namespace zp2test
