// Track block files in ROM form for tests: the 80-byte header, the piece
// records, and the packed texture table, texels, data chunk (a TrackBlock
// from track_block.h), texture coordinates and command stream, with a writer
// for the stream's opcodes. TrackFilesRom places a chain of them in a ROM
// image and answers the first file's address, the track table's word.
//
//   zp2test::TrackBlockFile b;
//   b.pieces.push_back({{0, 0, 0}, {-10, -10, -10}, {10, 10, 10}});
//   b.stream = zp2test::TrackOps().Prim(1, 2, 3).End().bytes();
//   zp2test::TrackFilesRom rom({b});
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/be_bytes.h"
#include "tests/support/lz_encoders.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/track_block.h"

namespace zp2test {

struct TrackOpVertex {
    int16_t x, y, z;
    uint8_t coord;
    uint8_t red, green, blue;
};

// A command stream, opcode by opcode (operands big-endian).
class TrackOps {
public:
    TrackOps& Op(uint8_t op) { return U8(op); }
    TrackOps& U8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    TrackOps& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    TrackOps& End() { return Op(0); }
    TrackOps& Vertices(const std::vector<TrackOpVertex>& v) {
        Op(1).U8(uint8_t(v.size()));
        for (const TrackOpVertex& p : v)
            U16(uint16_t(p.x)).U16(uint16_t(p.y)).U16(uint16_t(p.z)).U8(p.coord).U8(p.red).U8(p.green).U8(p.blue);
        return *this;
    }
    TrackOps& Texture(uint8_t t) { return Op(2).U8(t); }
    TrackOps& Prim(uint8_t r, uint8_t g, uint8_t b) { return Op(3).U8(r).U8(g).U8(b); }
    TrackOps& Tri1(uint8_t flags, uint16_t m) { return Op(4).U8(flags).U16(m); }
    TrackOps& Tri2(uint8_t flags, uint16_t a, uint16_t b) { return Op(5).U8(flags).U16(a).U16(b); }
    TrackOps& Collision(const std::vector<std::array<int16_t, 3>>& v) {
        Op(8).U8(uint8_t(v.size()));
        for (const auto& p : v) U16(uint16_t(p[0])).U16(uint16_t(p[1])).U16(uint16_t(p[2]));
        return *this;
    }
    TrackOps& Modify(uint8_t v, uint8_t c) { return Op(9).U8(v).U8(c); }
    TrackOps& TwoTextures(uint8_t a, uint8_t b) { return Op(20).U8(a).U8(b); }
    const std::vector<uint8_t>& bytes() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

// A triangle operand of three vertex numbers.
constexpr uint16_t TrackTriangle(unsigned a, unsigned b, unsigned c) { return uint16_t(a << 10 | b << 5 | c); }

struct TrackFilePiece {
    int32_t origin[3];
    int32_t boxMin[3];
    int32_t boxMax[3];
};

struct TrackFileTexture {
    uint8_t width, height, kind;
    uint32_t texels;   // offset in the texel data
    uint32_t palette;  // offset in the texel data
};

struct TrackFileCoord {
    int16_t s, t;
};

constexpr uint32_t kTrackFileHeaderBytes = 80;

struct TrackBlockFile {
    std::vector<TrackFilePiece> pieces;
    std::vector<TrackFileTexture> textures;
    std::vector<uint8_t> texels = std::vector<uint8_t>(256, 0x5A);
    // The data chunk; its record at recordOffset.
    std::vector<uint8_t> chunk = TrackBlock(kTrackHeaderBytes + 64).bytes();
    uint32_t recordOffset = 0;
    std::vector<TrackFileCoord> coords;
    std::vector<uint8_t> stream;
    uint32_t groups = 16, renderVertices = 64, collisionVertices = 64;
    uint32_t setupPieces = 0, contentPieces = 0;
    // Header +0, set by TrackFilesRom unless given here.
    std::optional<uint32_t> next;

    // The file with its header's next word; parts packed after the header
    // and the piece records, each at a multiple of 8.
    std::vector<uint8_t> Bytes(uint32_t nextWord) const {
        std::vector<uint8_t> f(kTrackFileHeaderBytes + 40 * pieces.size());
        uint32_t h[20] = {};
        h[0] = nextWord;
        h[1] = kTrackFileHeaderBytes;
        h[2] = uint32_t(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            const TrackFilePiece& p = pieces[i];
            const int32_t w[10] = {p.origin[0], p.origin[1], p.origin[2], p.boxMin[0], p.boxMin[1],
                                   p.boxMin[2], p.boxMax[0], p.boxMax[1], p.boxMax[2], 0x7EADBEEF};
            for (int k = 0; k < 10; ++k) PutBe32(&f[kTrackFileHeaderBytes + 40 * i + 4 * k], uint32_t(w[k]));
        }
        auto packed = [&f](const std::vector<uint8_t>& part) {
            while (f.size() % 8) f.push_back(0);
            const uint32_t at = uint32_t(f.size());
            std::vector<uint8_t> p = EncodeLzhuf(part);
            f.insert(f.end(), p.begin(), p.end());
            return at;
        };
        std::vector<uint8_t> table;
        for (const TrackFileTexture& t : textures) {
            uint8_t e[12] = {t.width, t.height, t.kind, 0xCC};
            PutBe32(e + 4, t.texels);
            PutBe32(e + 8, t.palette);
            table.insert(table.end(), e, e + 12);
        }
        h[4] = packed(table);
        h[5] = uint32_t(textures.size());
        h[6] = packed(texels);
        h[7] = uint32_t(texels.size());
        h[8] = packed(chunk);
        h[9] = uint32_t(chunk.size());
        h[10] = groups;
        h[11] = renderVertices;
        h[12] = collisionVertices;
        h[13] = h[8] + recordOffset;
        std::vector<uint8_t> st;
        for (const TrackFileCoord& c : coords) {
            uint8_t e[4];
            PutBe16(e, uint16_t(c.s));
            PutBe16(e + 2, uint16_t(c.t));
            st.insert(st.end(), e, e + 4);
        }
        h[14] = packed(st);
        h[15] = uint32_t(st.size());
        h[16] = packed(stream);
        h[18] = setupPieces;
        h[19] = contentPieces;
        for (int k = 0; k < 20; ++k) PutBe32(&f[4 * k], h[k]);
        return f;
    }
};

// Block files one after another in a ROM image of `size` bytes (more when
// they need it) from `first` on (the others each at a multiple of 64 plus
// `misalign`), chained in order.
class TrackFilesRom {
public:
    explicit TrackFilesRom(const std::vector<TrackBlockFile>& blocks, uint32_t first = 0x100000,
                           uint32_t size = 2u << 20, uint32_t misalign = 4) {
        std::vector<std::vector<uint8_t>> files;
        uint32_t at = first;
        // Sizes do not depend on the next word: place with 0, then write it.
        for (const TrackBlockFile& b : blocks) {
            files.push_back(b.Bytes(0));
            at_.push_back(at);
            at = (at + uint32_t(files.back().size()) + 63) / 64 * 64 + misalign;
        }
        rom_.resize(std::max<size_t>(size, at));
        for (size_t i = 0; i < blocks.size(); ++i) {
            const uint32_t next =
                blocks[i].next ? *blocks[i].next : (i + 1 < blocks.size() ? at_[i + 1] - at_[0] : 0);
            PutBe32(&files[i][0], next);
            std::copy(files[i].begin(), files[i].end(), rom_.begin() + at_[i]);
        }
        files_ = std::move(files);
    }
    // The files as ROM files of a synthetic image, and its track table word
    // for `track` (the table lies in its plain region).
    void Into(SyntheticRom& rom, int track) const {
        for (size_t i = 0; i < files_.size(); ++i) rom.PutRom(at_[i], files_[i]);
        rom.Put32(0x8004B9C8 + 4 * uint32_t(track), at_[0]);
    }
    uint32_t First() const { return at_[0]; }
    uint32_t At(size_t i) const { return at_[i]; }
    const std::vector<uint8_t>& Rom() const { return rom_; }
    std::vector<uint8_t> TakeRom() { return std::move(rom_); }

private:
    std::vector<uint8_t> rom_;
    std::vector<uint32_t> at_;
    std::vector<std::vector<uint8_t>> files_;
};

// A block's data chunk in file form (big-endian) with the tables the
// preparation reads, each placed right after the record or the one before it
// so that every table reaches exactly to the next. Offsets are known once
// Bytes() ran.
struct TrackDataPolygon {
    uint16_t vertices;  // a | b << 5 | c << 10
    uint8_t layouts;
    uint8_t axis;
    uint16_t groupDelta, planeDelta;
    uint8_t links[4] = {};  // bytes +8 to +11 as the file holds them
};

struct TrackDataChunk {
    int32_t gridCell = 0, gridColumns = 0, gridRows = 0, gridOrigin[3] = {};
    std::vector<uint32_t> grid;  // gridColumns x gridRows words
    uint32_t sections = 0;       // 56-byte records, contents patterned
    std::vector<TrackDataPolygon> polygons;
    std::optional<uint32_t> polygonCount;  // the count word; the polygons' number unless set
    std::vector<uint16_t> collisionTree, leaves, lightTree, lightIndices;
    uint32_t staticLights = 0, vertexLights = 0, neighbourLinks = 0;
    std::vector<std::array<int16_t, 2>> linkTable;  // written in place of neighbourLinks patterned entries
    std::vector<int32_t> motion;  // the motion record's words; none when empty
    uint32_t tail = 0;            // bytes after the last table
    uint32_t recordAt = 0;        // patterned bytes before the record
    // Record fields written last, as {offset, value}.
    std::vector<std::pair<uint32_t, uint32_t>> fields;

    struct Offsets {
        uint32_t grid, sections, polygons, collisionTree, leaves, lightTree, lightIndices, staticLights,
            vertexLights, neighbourLinks, motion;
    };
    Offsets at{};

    std::vector<uint8_t> Bytes() {
        std::vector<uint8_t> f(recordAt + kTrackHeaderBytes);
        for (uint32_t i = 0; i < recordAt; ++i) f[i] = uint8_t(i * 5 + 2);
        auto place = [&f](uint32_t bytes) -> uint32_t {
            if (bytes == 0) return 0;
            const uint32_t o = uint32_t(f.size());
            f.resize(f.size() + bytes);
            for (uint32_t i = o; i < f.size(); ++i) f[i] = uint8_t(i * 13 + 1);
            return o;
        };
        auto halves = [&](const std::vector<uint16_t>& v) {
            const uint32_t o = place(uint32_t(2 * v.size()));
            for (size_t i = 0; i < v.size(); ++i) PutBe16(&f[o + 2 * i], v[i]);
            return o;
        };
        at.grid = place(uint32_t(4 * grid.size()));
        for (size_t i = 0; i < grid.size(); ++i) PutBe32(&f[at.grid + 4 * i], grid[i]);
        at.sections = place(56 * sections);
        at.polygons = place(uint32_t(12 * polygons.size()));
        for (size_t i = 0; i < polygons.size(); ++i) {
            uint8_t* e = &f[at.polygons + 12 * i];
            const TrackDataPolygon& p = polygons[i];
            PutBe16(e, p.vertices);
            e[2] = p.layouts;
            e[3] = p.axis;
            PutBe16(e + 4, p.groupDelta);
            PutBe16(e + 6, p.planeDelta);
            for (int k = 0; k < 4; ++k) e[8 + k] = p.links[k];
        }
        at.collisionTree = halves(collisionTree);
        at.leaves = halves(leaves);
        at.lightTree = halves(lightTree);
        at.lightIndices = halves(lightIndices);
        at.staticLights = place(20 * staticLights);
        at.vertexLights = place(8 * vertexLights);
        at.neighbourLinks = place(4 * (linkTable.empty() ? neighbourLinks : uint32_t(linkTable.size())));
        for (size_t i = 0; i < linkTable.size(); ++i)
            for (int k = 0; k < 2; ++k) PutBe16(&f[at.neighbourLinks + 4 * i + 2 * k], uint16_t(linkTable[i][k]));
        at.motion = place(uint32_t(4 * motion.size()));
        for (size_t i = 0; i < motion.size(); ++i) PutBe32(&f[at.motion + 4 * i], uint32_t(motion[i]));
        place(tail);

        auto field = [&f, this](uint32_t offset, uint32_t v) { PutBe32(&f[recordAt + offset], v); };
        field(0x04, uint32_t(gridCell));
        field(0x08, uint32_t(gridColumns));
        field(0x0C, uint32_t(gridRows));
        for (int k = 0; k < 3; ++k) field(0x10 + 4 * k, uint32_t(gridOrigin[k]));
        field(0x1C, at.grid);
        field(0x30, at.vertexLights);
        field(0x38, at.sections);
        field(0x50, at.polygons);
        field(0x58, polygonCount ? *polygonCount : uint32_t(polygons.size()));
        field(0x5C, at.motion);
        field(0x160, at.collisionTree);
        field(0x164, at.leaves);
        field(0x168, at.lightTree);
        field(0x16C, at.lightIndices);
        field(0x170, at.staticLights);
        field(0x174, at.neighbourLinks);
        for (const auto& [offset, value] : fields) field(offset, value);
        return f;
    }
};

}  // namespace zp2test
