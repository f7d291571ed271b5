// One block's command-stream compiler over host arrays and a byte vector: the
// address words it writes are made up, so commands name where in the arrays
// a batch went.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/track/track_stream.h"

namespace tracktest {

// Runs a TrackStream over vectors that a test can inspect afterwards. A test fills textures,
// pairs, coords and in, then calls Run, which points in at those vectors, builds the writer and
// compiler, and feeds the bytes through Next piece by piece. Each k...Word constant is the address
// word paired with an array, so an expected command is a base plus an offset. Body and Made need
// Run to have come first.
constexpr uint32_t kRenderWord = 0x90100000, kCollisionWord = 0x90200000, kGroupsWord = 0x90300000,
                   kListWord = 0x90400000, kSharedList = 0x90500000, kShared98 = 0x90500098;

using Command = std::pair<uint32_t, uint32_t>;
using Commands = std::vector<Command>;

struct StreamRig {
    // render has room for eight box vertices per piece on top of the stream's own. list has two
    // words beyond listBytes, filled with 0xEEEEEEEE, so that a write past the area shows.
    explicit StreamRig(uint32_t streamVertices = 64, uint32_t collisionVertices = 64, uint32_t groupCount = 16,
                       uint32_t pieces = 4, uint64_t listBytes = 64 * 1024)
        : render(streamVertices + 8 * pieces), collision(collisionVertices), groups(groupCount),
          list(listBytes / 4 + 2, 0xEEEEEEEE), streamVertices(streamVertices), listBytes(listBytes) {
        in.block = 3;
        in.layoutMask = 1;
        in.oneView = true;
        in.sharedList = kSharedList;
        in.sharedEntry98 = kShared98;
    }

    // Runs the pieces with the bytes; answers whether every piece fitted.
    bool Run(const std::vector<uint8_t>& stream, const std::vector<TrackPiece>& pieces) {
        bytes = stream;
        position = 0;
        // The pointers are taken here and not in the constructor because tests fill or resize the
        // vectors after construction, which can move their storage.
        in.textures = textures.data();
        in.textureCount = uint32_t(textures.size());
        in.pairs = pairs.data();
        in.coords = coords.data();
        in.coordCount = uint32_t(coords.size());
        writer = TrackListWriter(list.data(), kListWord, listBytes);
        // A rig serves one Run: compiler and starts are appended to, so after a second Run Body
        // would still index the first one's starts.
        compiler.emplace_back(in, writer, TrackArray<TrackVertex>{render.data(), kRenderWord, uint32_t(render.size())},
                              streamVertices,
                              TrackArray<TrackCollisionVertex>{collision.data(), kCollisionWord, uint32_t(collision.size())},
                              TrackArray<TrackVertexGroup>{groups.data(), kGroupsWord, uint32_t(groups.size())});
        for (const TrackPiece& p : pieces) {
            starts.push_back(writer.Position());
            if (!compiler.back().Piece(p, {Next, this})) return false;
        }
        return true;
    }
    bool Run(const std::vector<uint8_t>& stream, int pieces = 1) {
        return Run(stream, std::vector<TrackPiece>(size_t(pieces), TrackPiece{}));
    }

    // Every command written, in order.
    Commands All() const {
        Commands c;
        for (uint64_t i = 0; i < writer.Bytes() / 8; ++i) c.push_back({list[2 * i], list[2 * i + 1]});
        return c;
    }
    // Piece n's commands after its box load and cull, up to its end.
    Commands Body(size_t n = 0) const {
        const Commands all = All();
        // starts holds address words and a command is 8 bytes: a piece starting at kListWord + 32
        // has its box load at index 4, so its body begins at 6.
        const size_t from = (starts[n] - kListWord) / 8 + 2;
        const size_t to = n + 1 < starts.size() ? (starts[n + 1] - kListWord) / 8 : all.size();
        return Commands(all.begin() + long(from), all.begin() + long(to));
    }
    const TrackStreamMade& Made() const { return compiler.back().Made(); }
    size_t Consumed() const { return position; }

    static uint8_t Next(void* self) {
        auto* r = static_cast<StreamRig*>(self);
        // Past the last byte this answers 0, the end opcode, without advancing, so Consumed cannot
        // exceed the stream's length.
        return r->position < r->bytes.size() ? r->bytes[r->position++] : 0;
    }

    TrackStreamInput in{};
    std::vector<TrackTexture> textures;
    std::vector<uint32_t> pairs;
    std::vector<TrackCoord> coords;
    std::vector<TrackVertex> render;
    std::vector<TrackCollisionVertex> collision;
    std::vector<TrackVertexGroup> groups;
    std::vector<uint32_t> list;
    uint32_t streamVertices;
    uint64_t listBytes;
    TrackListWriter writer{nullptr, 0, 0};
    std::vector<TrackStream> compiler;
    std::vector<uint32_t> starts;
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

}  // namespace tracktest
