// Skinned rider models and rider animation tables for tests, in ROM form
// (big-endian, as the ROM holds them) and as they read converted, and packed
// blocks that hold them. Written out from the format, so a slip in the
// loader's or the converters' reading shows.
//
//   zp2test::SkinModelShape shape = zp2test::TwoBoneModel();
//   zp2test::BuiltSkin model = zp2test::BuildSkinModel(shape);
//   rom.Add(zp2test::PackedBlock(model.file.Rom(), "LZSS"));
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/asset_files.h"
#include "tests/support/be_bytes.h"
#include "tests/support/display_lists.h"
#include "tests/support/lz_encoders.h"

namespace zp2test {

using SkinRest = std::array<int16_t, 9>;  // row by row, 4.12
inline constexpr SkinRest kSkinIdentity = {0x1000, 0, 0, 0, 0x1000, 0, 0, 0, 0x1000};

struct SkinBone {
    int16_t parent = -1;  // the parent's matrix number less one
    std::vector<uint8_t> channels;  // channel types, at most 4
    SkinRest rest = kSkinIdentity;
    std::array<int32_t, 3> pivot{};
};

struct SkinSkeleton {
    std::vector<uint8_t> rootChannels;  // at most 7
    SkinRest rest = kSkinIdentity;
    std::array<int32_t, 3> pivot{};
    std::vector<SkinBone> bones;
};

struct SkinGroup {
    uint16_t rigid = 0, bone = 0, first = 0;  // bone: its matrix number less one
    std::vector<std::pair<uint16_t, uint16_t>> blended;  // source vertex, weight
};

struct SkinModelShape {
    SkinSkeleton skeleton;
    std::vector<std::array<int16_t, 3>> positions;  // per source vertex
    std::vector<std::array<int8_t, 3>> normals;  // per source vertex
    std::vector<int16_t> sources;  // per output vertex
    std::vector<std::array<int16_t, 2>> texCoords;  // per output vertex
    std::vector<SkinGroup> groups;
    int32_t vertexCount = -1;  // -1: the number of sources
};

// Header indices, as the model's first eight words name its blocks.
enum SkinBlock { kSkinList, kSkinCount, kSkinSourcesBlock, kSkinPositions, kSkinTexCoords, kSkinNormals, kSkinSkeleton, kSkinGroups };

struct BuiltSkin {
    FieldFile file;
    std::array<uint32_t, 8> offsets{};
};

// Header words (24-bit offsets, which stay big-endian for the loader), the
// list at 32 (a pipe sync, a no-op the loader makes the segment-5 word, the
// vertices from segment 8, a triangle, the end), then the blocks.
inline BuiltSkin BuildSkinModel(const SkinModelShape& s) {
    BuiltSkin b;
    FieldFile& f = b.file;
    const uint32_t v = uint32_t(s.sources.size());
    f.At(32);
    b.offsets[kSkinList] = 32;
    const uint32_t vertices = v == 0 ? 1 : v > 32 ? 32 : v;
    const std::vector<uint8_t> dl = DisplayList()
                                        .PipeSync()
                                        .Cmd(0, 0)
                                        .Vtx(0x08000000, vertices)
                                        .Tri1(0, vertices > 1 ? 1 : 0, vertices > 2 ? 2 : 0)
                                        .End();
    for (size_t i = 0; i < dl.size(); i += 4) f.U32(GetBe32(&dl[i]));
    b.offsets[kSkinCount] = f.Pos();
    f.U32(uint32_t(s.vertexCount < 0 ? int32_t(v) : s.vertexCount));
    b.offsets[kSkinSourcesBlock] = f.Pos();
    for (int16_t x : s.sources) f.U16(uint16_t(x));
    b.offsets[kSkinPositions] = f.Pos();
    for (const auto& p : s.positions)
        for (int16_t x : p) f.U16(uint16_t(x));
    b.offsets[kSkinTexCoords] = f.Pos();
    for (const auto& t : s.texCoords) f.U16(uint16_t(t[0])).U16(uint16_t(t[1]));
    b.offsets[kSkinGroups] = f.Pos();
    f.U16(0).U16(0).U16(0).U16(uint16_t(s.groups.size()));
    for (const SkinGroup& g : s.groups) {
        f.U16(g.rigid).U16(uint16_t(g.blended.size())).U16(g.bone).U16(g.first);
        for (const auto& [vertex, weight] : g.blended) f.U16(vertex).U16(weight);
    }
    b.offsets[kSkinNormals] = f.Pos();
    for (const auto& n : s.normals) f.Bytes({uint8_t(n[0]), uint8_t(n[1]), uint8_t(n[2])});
    f.At((f.Pos() + 3) & ~3u);
    b.offsets[kSkinSkeleton] = f.Pos();
    const SkinSkeleton& k = s.skeleton;
    auto rest = [&](const SkinRest& r) {
        for (int16_t x : r) f.U16(uint16_t(x));
        f.U16(0);
    };
    auto pivot = [&](const std::array<int32_t, 3>& p) {
        for (int32_t x : p) f.U32(uint32_t(x));
    };
    f.Bytes({0, 0, 0, 0}).U16(uint16_t(k.bones.size())).U16(0);
    std::vector<uint8_t> root(8, 0);
    root[0] = uint8_t(k.rootChannels.size());
    for (size_t i = 0; i < k.rootChannels.size() && i < 7; ++i) root[1 + i] = k.rootChannels[i];
    f.Bytes(root);
    rest(k.rest);
    pivot(k.pivot);
    f.Bytes(std::vector<uint8_t>(32, 0));
    for (const SkinBone& bone : k.bones) {
        f.U16(uint16_t(bone.parent));
        std::vector<uint8_t> c(6, 0);
        c[1] = uint8_t(bone.channels.size());
        for (size_t i = 0; i < bone.channels.size() && i < 4; ++i) c[2 + i] = bone.channels[i];
        f.Bytes(c);
        rest(bone.rest);
        pivot(bone.pivot);
        for (int i = 0; i < 10; ++i) f.U16(0);
        pivot({});
        for (int i = 0; i < 4; ++i) f.U16(0);
    }
    for (uint32_t i = 0; i < 8; ++i) f.At(4 * i).Be32(0x05000000u | b.offsets[i]);
    return b;
}

// The host form the loader leaves for a model placed at base: converted,
// header words made addresses, the list's second command the segment-5 word.
inline std::vector<uint8_t> LoadedSkinModel(const BuiltSkin& m, uint32_t base) {
    std::vector<uint8_t> out = m.file.Host();
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t a = base + m.offsets[i];
        std::memcpy(&out[4 * i], &a, 4);
    }
    const uint32_t words[2] = {0xDB060014, base};
    std::memcpy(&out[m.offsets[kSkinList] + 8], words, 8);
    return out;
}

// Two bones under the root: bone 1 (matrix 1, parent the root) holds the
// first two source vertices, bone 2 (matrix 2, parent bone 1) the third,
// which the fourth is blended with at half weight. Rotations about z on each
// bone; the root translates.
inline SkinModelShape TwoBoneModel() {
    SkinModelShape s;
    s.skeleton.rootChannels = {7};
    s.skeleton.bones = {SkinBone{-1, {5}, kSkinIdentity, {0, 0, 0}}, SkinBone{0, {5}, kSkinIdentity, {160, 0, 0}}};
    s.positions = {{{10, 0, 0}}, {{0, 20, 0}}, {{10, 0, 30}}, {{-10, 4, 8}}};
    s.normals = {{{126, 0, 0}}, {{0, 126, 0}}, {{0, 0, 126}}, {{-126, 0, 0}}};
    s.sources = {0, 1, 2, 3, 1};
    s.texCoords = {{{1, 2}}, {{3, 4}}, {{5, 6}}, {{7, 8}}, {{-9, 10}}};
    s.groups = {SkinGroup{2, 0, 0, {}}, SkinGroup{2, 1, 2, {{3, 0x8000}}}};
    return s;
}

// A track: a translation (one s16 a key) or a rotation (base, range and one
// byte a key).
struct SkinTrack {
    bool rotation = false;
    int16_t base = 0;
    uint16_t range = 0;
    std::vector<int16_t> values;  // translation
    std::vector<uint8_t> samples;  // rotation
};

struct SkinClipShape {
    std::string name = "RIDE";
    uint16_t frames = 4;
    std::vector<uint8_t> spacing;  // empty: a key every frame
    uint16_t further = 0;  // the count at +20, stored as the ROM has it
    std::vector<SkinTrack> tracks;  // in the skeleton's channel order
};

struct BuiltTable {
    FieldFile file;
    std::vector<uint32_t> offsets;  // of each animation
};

// n entries of 12 bytes, then each animation (a 4-byte boundary each).
inline BuiltTable BuildAnimTable(const std::vector<SkinClipShape>& clips) {
    BuiltTable b;
    FieldFile& f = b.file;
    f.At(uint32_t(12 * clips.size()));
    for (const SkinClipShape& c : clips) {
        f.At((f.Pos() + 3) & ~3u);
        const uint32_t at = f.Pos();
        b.offsets.push_back(at);
        const uint16_t keys = uint16_t(c.spacing.empty() ? c.frames : c.spacing.size());
        std::string name = c.name;
        name.resize(12, ' ');
        f.Bytes({0x42, 0x4D, 0x43, 0x80}).Str(name).U16(c.frames).U16(keys).Be16(c.further).Be16(0);
        f.Bytes(c.spacing);
        f.At((at + (c.spacing.empty() ? 24u : (uint32_t(keys) + 25u) & ~1u)));
        for (const SkinTrack& t : c.tracks) {
            if (t.rotation) {
                const uint32_t size = (6 + uint32_t(t.samples.size()) + 1) & ~1u;
                f.U16(uint16_t(size)).U16(uint16_t(t.base)).U16(t.range).Bytes(t.samples);
                if (t.samples.size() % 2) f.Bytes({0});
            } else {
                f.U16(uint16_t(2 + 2 * t.values.size()));
                for (int16_t x : t.values) f.U16(uint16_t(x));
            }
        }
        f.U16(0).U16(0).U16(0);  // the end key
    }
    for (size_t i = 0; i < clips.size(); ++i) f.At(uint32_t(12 * i)).U32(b.offsets[i]).U32(0).U32(0);
    return b;
}

// A rotation track of angles in units of a turn / 4,096, each a multiple of
// 8 below 2,048: range 0x8000 makes a sample 8 units.
inline SkinTrack SkinAngles(const std::vector<uint16_t>& angles) {
    SkinTrack t;
    t.rotation = true;
    t.range = 0x8000;
    for (uint16_t a : angles) t.samples.push_back(uint8_t(a / 8));
    return t;
}

inline SkinTrack SkinMoves(const std::vector<int16_t>& values) {
    SkinTrack t;
    t.values = values;
    return t;
}

// A packed file of the game: the 24-byte header, then the data packed by tag
// ("COPY", "LZSS", "LHUF"; any other tag stores the data).
inline std::vector<uint8_t> PackedBlock(const std::vector<uint8_t>& data, const std::string& tag, uint32_t sizeWord = 0) {
    std::vector<uint8_t> packed = tag == "LZSS" ? EncodeLzss(data) : tag == "LHUF" ? EncodeLzhuf(data) : data;
    std::vector<uint8_t> out(24);
    PutBe32(&out[0], 1);
    PutBe32(&out[4], 0);
    PutBe32(&out[8], 24);
    for (int i = 0; i < 4; ++i) out[12 + i] = uint8_t(tag.size() > size_t(i) ? tag[size_t(i)] : ' ');
    PutBe32(&out[16], sizeWord ? sizeWord : uint32_t(data.size()));
    PutBe32(&out[20], uint32_t(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace zp2test
