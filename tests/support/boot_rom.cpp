#include "tests/support/boot_rom.h"

#include <vector>

#include "tests/support/be_bytes.h"
#include "tests/support/resource_files.h"

namespace zp2test {

namespace {
constexpr uint32_t kArchiveRom = 0x00A00000, kTreeRom = 0x00B00000;
constexpr uint32_t kGhostBytes = 5800;
}  // namespace

SyntheticRom BootRom() {
    SyntheticRom rom;
    ShapeForTheFrontEnd(rom);
    std::vector<ArchiveFile> files;
    for (int32_t n = 0; n < 208; ++n) files.push_back({"COPY", {uint8_t(n), 1, 2, 3}});
    for (int32_t t = 0; t < 12; ++t) {
        for (int32_t l = 0; l < 3; ++l) {
            std::vector<uint8_t> ghost(kGhostBytes, 0);
            PutBe32(&ghost[12], uint32_t(BootGhostTime(t, l)));
            files[size_t(kBootGhostBase[t] + l)] = {"COPY", ghost};
        }
    }
    rom.PutRom(kArchiveRom, BuildArchive(files).bytes);
    const BuiltTree tree = BuildTree({{0x20, 1, 0, {TreeVariantShape{{1, 8}, {{{1, 2, 8, 12}, std::vector<uint8_t>(8, 5)}}}}}});
    rom.PutRom(kTreeRom, tree.bytes);
    rom.Put32(0x8004B658, kArchiveRom);
    rom.Put32(0x8004B650, kTreeRom);
    rom.Put32(0x8004B654, uint32_t(tree.bytes.size()));
    // No Start held and no text bank asked for before the menu input is built.
    rom.Zero(0x80092CD0, 4);
    rom.Put32(0x80092CD8, 0);
    return rom;
}

}  // namespace zp2test
