// Resource packs and data modules in ROM form (big-endian), built for tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zp2test {

struct BuiltPack {
    std::vector<uint8_t> bytes;     // the 24-byte header, then the packed data
    std::vector<uint8_t> unpacked;  // the entry table, then the resources
    std::vector<uint32_t> offsets;  // of each resource in the unpacked pack
    uint32_t packedSize = 0;
};

// A pack of these resources, each at an 8-byte boundary after the entry
// table. "COPY", "LZSS" and "LHUF" are packed so; any other tag is stored.
// The header's size word may claim another size.
BuiltPack BuildPack(const std::vector<std::vector<uint8_t>>& resources, const std::string& tag);
BuiltPack BuildPack(const std::vector<std::vector<uint8_t>>& resources, const std::string& tag, uint32_t sizeWord);

// The entry table turned to host order, as the pack's conversion does: the
// first word (big-endian) over 12 entries.
void PackTableToHost(uint8_t* pack, uint32_t size);

// A data module: size zero bytes with the header, its tables and further
// words written in; whatever would pass the module's end is left out (the
// end of a table too).
struct ModuleShape {
    uint32_t size = 0;
    uint32_t header = 0;  // offset of the 12-byte header
    uint32_t root = 0;    // header word 0
    uint32_t relocationWord = 0;  // header word 1; the pairs go at its low 24 bits
    std::vector<std::pair<uint32_t, uint32_t>> relocations;  // {target, mask}; a {0, 0} pair ends them
    uint32_t slotWord = 0;  // header word 2; the offsets go at its low 24 bits
    std::vector<uint32_t> slots;  // a 0 ends them
    std::vector<std::pair<uint32_t, uint32_t>> words;  // {offset, value}
};
std::vector<uint8_t> BuildModule(const ModuleShape& shape);

// A packed block: the unpacked size, then the LZSS or LZ-Huffman stream.
std::vector<uint8_t> BuildPackedBlock(const std::vector<uint8_t>& data, bool lzhuf);

}  // namespace zp2test
