// The track blocks' command-stream compiler over a stream and counts from the
// input. Eight bytes first: flags (bit 0 mirrored, bit 1 more than one view,
// bits 2-3 the layout), pieces - 1 (mod 8), the stream's render vertices,
// collision vertices and groups, textures (mod 8), texture coordinates and
// the list area in 64-byte units - 1; then width, height and kind of each
// texture; then the stream, read as zeros past the input's end. Every array
// and the list area are exactly their sizes, so any write past them is a
// finding.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/track/track_stream.h"
#include "port/log/log.h"

extern "C" {
// The game's LZ-Huffman stream is not part of this target.
void func_8005B7D8(uint32_t) { std::abort(); }
uint32_t func_8005B864() { std::abort(); }
}

namespace {

void Quiet(const char*, size_t, void*) {}

struct Input {
    const uint8_t* at;
    size_t left;
    static uint8_t Next(void* self) {
        auto* in = static_cast<Input*>(self);
        if (in->left == 0) return 0;
        --in->left;
        return *in->at++;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const uint8_t flags = data[0];
    const uint32_t pieces = data[1] % 8 + 1, renderRoom = data[2], collisionRoom = data[3], groupRoom = data[4];
    const uint32_t textureCount = data[5] % 8, coordCount = data[6];
    const uint64_t listBytes = 64 * (uint64_t(data[7]) + 1);
    Input in{data + 8, size - 8};

    std::vector<TrackTexture> textures(textureCount);
    std::vector<uint32_t> pairs(2 * textureCount);
    for (uint32_t i = 0; i < textureCount; ++i) {
        TrackTexture& t = textures[i];
        t.width = Input::Next(&in);
        t.height = Input::Next(&in);
        t.kind = Input::Next(&in) % 4;
        t.texels = 0x80400000 + 0x1000 * i;
        t.palette = 0x80500000 + 0x100 * (i % 2);
        if (t.kind != 0) pairs[2 * i] = pairs[2 * i + 1] = 0x80600000 + 0x100 * i;
    }
    std::vector<TrackCoord> coords(coordCount);
    for (uint32_t i = 0; i < coordCount; ++i) coords[i] = {int16_t(i * 37 - 500), int16_t(1000 - i * 91)};

    TrackStreamInput input{};
    input.block = 1;
    input.mirrored = flags & 1;
    input.oneView = !(flags & 2);
    input.layoutMask = 1u << ((flags >> 2 & 3) % 3);
    input.textures = textures.data();
    input.textureCount = textureCount;
    input.pairs = pairs.data();
    input.coords = coords.data();
    input.coordCount = coordCount;
    input.sharedList = 0x80700000;
    input.sharedEntry98 = 0x80700098;

    // Exactly their sizes (at least one element, so the pointers are real).
    std::unique_ptr<TrackVertex[]> render(new TrackVertex[renderRoom + 8 * pieces]);
    std::unique_ptr<TrackCollisionVertex[]> collision(new TrackCollisionVertex[collisionRoom + 1]);
    std::unique_ptr<TrackVertexGroup[]> groups(new TrackVertexGroup[groupRoom + 1]);
    std::unique_ptr<uint32_t[]> list(new uint32_t[listBytes / 4]);

    Zp2SetLogSink(Quiet, nullptr);
    TrackListWriter out(list.get(), 0x90000000, listBytes);
    TrackStream stream(input, out, {render.get(), 0x91000000, renderRoom + 8 * pieces}, renderRoom,
                       {collision.get(), 0x92000000, collisionRoom}, {groups.get(), 0x93000000, groupRoom});
    for (uint32_t p = 0; p < pieces; ++p) {
        TrackPiece piece{{int32_t(p) * 100, 0, -int32_t(p)}, {-50, -60, -70}, {50, 60, 70}, out.Position()};
        if (!stream.Piece(piece, {Input::Next, &in})) break;
    }
    const TrackStreamMade& made = stream.Made();
    if (made.renderVertices > renderRoom || made.collisionVertices > collisionRoom || made.groupVertices.size() > groupRoom ||
        out.Bytes() > listBytes)
        std::abort();
    Zp2SetLogSink(nullptr, nullptr);
    return 0;
}
