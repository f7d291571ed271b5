// Resource packs and data modules in ROM form (big-endian), built for tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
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

// What the ROM transfer's rules do to the 24-byte headers of packed files
// at these ROM offsets: each word in a read of length bytes from offset into
// destination turned to host order (for a test's zp2_convert_dma wrapper).
inline void TurnPackedHeaders(const std::set<uint32_t>& headers, uint32_t offset, void* destination, uint32_t length) {
    auto* d = static_cast<uint8_t*>(destination);
    for (uint32_t h : headers)
        for (uint64_t w = h; w + 4 <= uint64_t(h) + 24; w += 4)
            if (w >= offset && w + 4 <= uint64_t(offset) + length) std::reverse(d + (w - offset), d + (w - offset) + 4);
}

// The entry table turned to host order, as the pack's conversion does: the
// first word (big-endian) over 12 entries.
void PackTableToHost(uint8_t* pack, uint32_t size);

// Track object streams, a pack resource: records by type byte, ended by
// 0xFF. The record table is written out here again from the format, so that
// a slip in the converter's copy shows. 'b' a byte, 'h' 16 bits, 'w' 32 bits;
// size 0: the type never occurs in a stream.
struct ObjectRecordShape {
    uint32_t size;
    const char* layout;
};
inline constexpr uint32_t kObjectTypes = 27;
const ObjectRecordShape& ObjectRecordOf(uint32_t type);

// One record in ROM form and as it reads converted. Its fields hold values
// made from the seed (none of them 0xFF or 0xDB bytes), the bytes past the
// layout a pattern.
struct BuiltRecord {
    std::vector<uint8_t> rom, host;
};
BuiltRecord BuildObjectRecord(uint32_t type, uint8_t layouts, uint32_t seed);
// The records one after the other, then 0xFF and tail bytes (0x11 each).
BuiltRecord BuildObjectStream(const std::vector<BuiltRecord>& records, uint32_t tail);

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

// A model resource of 72 bytes in ROM form: the offsets of its two display
// lists (0x10 and 0x30, each with a G_MOVEWORD second), a zero word, 4 bytes
// of padding, then the lists.
std::vector<uint8_t> TwoListModel();

// A module of 0x40 bytes with its header at 0 {0x2C, 0x0C, 0}, relocation
// pairs {0x24}, {0x28}, {0, 0} at 0x0C, and at 0x24 and 0x28 the offsets
// 0x30 and 0x38 of two texture sets that fill the module from 0x30.
ModuleShape TextureSetModule();

// A packed block: the unpacked size, then the LZSS or LZ-Huffman stream.
std::vector<uint8_t> BuildPackedBlock(const std::vector<uint8_t>& data, bool lzhuf);

}  // namespace zp2test
