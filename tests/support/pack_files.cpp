/*
 * Builds big-endian test inputs in memory, and for some of them the host-order form to compare
 * with. A pack is laid out whole, entry table included, then compressed as one stream behind its
 * header. Modules start as zero bytes and are filled through a bounded word write. Object records
 * follow a layout string twice, once to write the fields and once to reverse each field's bytes,
 * and streams join both forms side by side.
 */
#include "tests/support/pack_files.h"

#include <algorithm>
#include <cstring>

#include "tests/support/be_bytes.h"
#include "tests/support/display_lists.h"
#include "tests/support/lz_encoders.h"

namespace zp2test {

namespace {

std::vector<uint8_t> Packed(const std::vector<uint8_t>& data, const std::string& tag) {
    if (tag == "LZSS") return EncodeLzss(data);
    if (tag == "LHUF") return EncodeLzhuf(data);
    return data;
}

// A word that would pass the end is dropped whole: in 0x40 bytes, 0x3C is written and 0x3D is not.
// The 64-bit sum keeps offsets near the top of the range from wrapping.
void Put(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    if (uint64_t(at) + 4 <= b.size()) PutBe32(&b[at], v);
}

// Each 12-byte entry holds offset, size and a zero word. Resources of 5 and 3 bytes follow a
// 24-byte table at 24 and 32, and the result ends at 35, as nothing pads the last one.
BuiltPack Layout(const std::vector<std::vector<uint8_t>>& resources) {
    BuiltPack p;
    std::vector<uint8_t>& u = p.unpacked;
    u.resize(12 * resources.size());
    for (size_t i = 0; i < resources.size(); ++i) {
        u.resize((u.size() + 7) & ~size_t(7));
        p.offsets.push_back(uint32_t(u.size()));
        PutBe32(&u[12 * i], uint32_t(u.size()));
        PutBe32(&u[12 * i + 4], uint32_t(resources[i].size()));
        u.insert(u.end(), resources[i].begin(), resources[i].end());
    }
    return p;
}

}  // namespace

BuiltPack BuildPack(const std::vector<std::vector<uint8_t>>& resources, const std::string& tag) {
    return BuildPack(resources, tag, uint32_t(Layout(resources).unpacked.size()));
}

BuiltPack BuildPack(const std::vector<std::vector<uint8_t>>& resources, const std::string& tag, uint32_t sizeWord) {
    BuiltPack p = Layout(resources);
    const std::vector<uint8_t> packed = Packed(p.unpacked, tag);
    p.packedSize = uint32_t(packed.size());
    uint8_t name[4] = {};
    // A shorter tag is filled up with zeros and a longer one cut to four bytes.
    std::memcpy(name, tag.data(), std::min<size_t>(tag.size(), 4));
    p.bytes = BeBytes().U32(1).U32(0).U32(24).Bytes({name, name + 4}).U32(sizeWord).U32(p.packedSize).Bytes(packed).bytes();
    return p;
}

void PackTableToHost(uint8_t* pack, uint32_t size) {
    if (size < 4) return;
    // Read before the loop turns this word. The first offset can include 4 bytes of alignment,
    // which the division drops: three entries take 36 bytes, the data starts at 40, and 40 / 12 is
    // still 3.
    const uint32_t n = GetBe32(pack) / 12;
    for (uint32_t i = 0; i < 3 * n && 4 * (i + 1) <= size; ++i) {
        const uint32_t v = GetBe32(pack + 4 * i);
        std::memcpy(pack + 4 * i, &v, 4);
    }
}

std::vector<uint8_t> BuildModule(const ModuleShape& s) {
    std::vector<uint8_t> b(s.size, 0);
    // These go in first, so the header and tables win where they overlap.
    for (const auto& [at, v] : s.words) Put(b, at, v);
    Put(b, s.header, s.root);
    Put(b, s.header + 4, s.relocationWord);
    Put(b, s.header + 8, s.slotWord);
    uint32_t at = s.relocationWord & 0xFFFFFF;
    for (const auto& [target, mask] : s.relocations) {
        Put(b, at, target);
        Put(b, at + 4, mask);
        at += 8;
    }
    // An empty list writes no end mark. With a table word of 0 and the header at 0, the mark would
    // otherwise erase the root word.
    if (!s.relocations.empty()) Put(b, at, 0), Put(b, at + 4, 0);
    at = s.slotWord & 0xFFFFFF;
    for (uint32_t o : s.slots) Put(b, at, o), at += 4;
    if (!s.slots.empty()) Put(b, at, 0);
    return b;
}

// type must be below kObjectTypes. A layout may stop short of the size: type 0 describes 38 of its
// 40 bytes.
const ObjectRecordShape& ObjectRecordOf(uint32_t type) {
    static const ObjectRecordShape kRows[kObjectTypes] = {
        {40, "bbhhhwwwhhhbbhhhhh"},
        {32, "bbhhhwwwwwbbbb"},
        {24, "bbhhhwwww"},
        {32, "bbhhhwwwwbbbbbbb"},
        {0, ""}, {0, ""},
        {32, "bbhhhwwwbbhbbbb"},
        {32, "bbhhhwwwbbhbbbb"},
        {24, "bbhhhwww"},
        {32, "bbhwwwwbbbbhhhbb"},
        {24, "bbhhhwwww"},
        {0, ""}, {0, ""}, {0, ""},
        {24, "bbhhhwwww"},
        {0, ""},
        {40, "bbhhhwwwwwbbbbbb"},
        {0, ""}, {0, ""}, {0, ""}, {0, ""},
        {56, "bbhwwwwwbbbbhhhhhhbbbbhhbbbbbbh"},
        {24, "bbhhhwwwhh"},
        {40, "bbhhhwwwwwww"},
        {40, "bbhhhwwwwhhhhw"},
        {64, "bbhhhwwwwwwwwwwwwwbbb"},
        {64, "bbhhhwwwwwwwwwwwwwbbb"},
    };
    return kRows[type];
}

BuiltRecord BuildObjectRecord(uint32_t type, uint8_t layouts, uint32_t seed) {
    const ObjectRecordShape& shape = ObjectRecordOf(type);
    BuiltRecord r;
    r.rom.assign(shape.size, 0);
    uint32_t at = 0, value = seed * 0x01030507u + 0x10203040u;
    auto next = [&value] {
        value = value * 1664525u + 1013904223u;
        return (value & 0x7F7F7F7Fu) | 0x01010101u;  // no 0xFF, no 0xDB, no 0 byte
    };
    for (const char* f = shape.layout; *f; ++f) {
        const uint32_t v = next();
        if (at == 0) r.rom[at++] = uint8_t(type);
        else if (at == 1) r.rom[at++] = layouts;
        else if (*f == 'b') r.rom[at++] = uint8_t(v);
        else if (*f == 'h') PutBe16(&r.rom[at], uint16_t(v)), at += 2;
        else PutBe32(&r.rom[at], v), at += 4;
    }
    // These bytes are the same in both forms, since the swap below stops at the layout's end. For
    // type 0, bytes 38 and 39 become 0x46 and 0x47.
    for (uint32_t i = at; i < shape.size; ++i) r.rom[i] = uint8_t(0x20 + i);
    r.host = r.rom;
    at = 0;
    for (const char* f = shape.layout; *f; ++f) {
        const uint32_t width = *f == 'w' ? 4 : *f == 'h' ? 2 : 1;
        // A 'w' of 12 34 56 78 becomes 78 56 34 12, the order a little-endian host reads; a 'b'
        // stays as it is.
        std::reverse(r.host.begin() + at, r.host.begin() + at + width);
        at += width;
    }
    return r;
}

BuiltRecord BuildObjectStream(const std::vector<BuiltRecord>& records, uint32_t tail) {
    BuiltRecord s;
    for (const BuiltRecord& r : records) {
        s.rom.insert(s.rom.end(), r.rom.begin(), r.rom.end());
        s.host.insert(s.host.end(), r.host.begin(), r.host.end());
    }
    s.rom.push_back(0xFF);
    // 0x11 is type 17, whose size is 0 in the record table, so the tail holds no valid record.
    s.rom.insert(s.rom.end(), tail, 0x11);
    s.host.push_back(0xFF);
    s.host.insert(s.host.end(), tail, 0x11);
    return s;
}

// The first list's four 8-byte commands fill 0x10 to 0x2F; adding one would move the second list,
// and its offset word would have to follow.
std::vector<uint8_t> TwoListModel() {
    return BeBytes()
        .U32(0x05000010).U32(0x05000030).U32(0).U32(0)
        .Bytes(DisplayList().PipeSync().Segment(5, 0).Tri1(0, 1, 2).End())
        .Bytes(DisplayList().PipeSync().Segment(5, 0).End())
        .bytes();
}

ModuleShape TextureSetModule() {
    ModuleShape s;
    s.size = 0x40;
    s.root = 0x2C;
    s.relocationWord = 0x0C;
    // Two pairs and their end mark take 24 bytes from 0x0C, so the table ends exactly where the
    // words begin at 0x24.
    s.relocations = {{0x24, 0xFFFFFFFF}, {0x28, 0xFFFFFFFF}};
    s.words = {{0x24, 0x30}, {0x28, 0x38}, {0x2C, 0xA0B0C0D0}, {0x30, 0x01020304}, {0x34, 0x05060708},
               {0x38, 0x090A0B0C}, {0x3C, 0x0D0E0F10}};
    return s;
}

std::vector<uint8_t> BuildPackedBlock(const std::vector<uint8_t>& data, bool lzhuf) {
    return BeBytes().U32(uint32_t(data.size())).Bytes(lzhuf ? EncodeLzhuf(data) : EncodeLzss(data)).bytes();
}

}  // namespace zp2test
