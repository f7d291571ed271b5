#include "tests/support/pack_files.h"

#include <algorithm>
#include <cstring>

#include "tests/support/be_bytes.h"
#include "tests/support/lz_encoders.h"

namespace zp2test {

namespace {

std::vector<uint8_t> Packed(const std::vector<uint8_t>& data, const std::string& tag) {
    if (tag == "LZSS") return EncodeLzss(data);
    if (tag == "LHUF") return EncodeLzhuf(data);
    return data;
}

void Put(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    if (uint64_t(at) + 4 <= b.size()) PutBe32(&b[at], v);
}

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
    std::memcpy(name, tag.data(), std::min<size_t>(tag.size(), 4));
    p.bytes = BeBytes().U32(1).U32(0).U32(24).Bytes({name, name + 4}).U32(sizeWord).U32(p.packedSize).Bytes(packed).bytes();
    return p;
}

void PackTableToHost(uint8_t* pack, uint32_t size) {
    if (size < 4) return;
    const uint32_t n = GetBe32(pack) / 12;
    for (uint32_t i = 0; i < 3 * n && 4 * (i + 1) <= size; ++i) {
        const uint32_t v = GetBe32(pack + 4 * i);
        std::memcpy(pack + 4 * i, &v, 4);
    }
}

std::vector<uint8_t> BuildModule(const ModuleShape& s) {
    std::vector<uint8_t> b(s.size, 0);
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
    if (!s.relocations.empty()) Put(b, at, 0), Put(b, at + 4, 0);
    at = s.slotWord & 0xFFFFFF;
    for (uint32_t o : s.slots) Put(b, at, o), at += 4;
    if (!s.slots.empty()) Put(b, at, 0);
    return b;
}

std::vector<uint8_t> BuildPackedBlock(const std::vector<uint8_t>& data, bool lzhuf) {
    return BeBytes().U32(uint32_t(data.size())).Bytes(lzhuf ? EncodeLzhuf(data) : EncodeLzss(data)).bytes();
}

}  // namespace zp2test
