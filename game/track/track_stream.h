// The track blocks' command-stream compiler and the texture lists it shares
// with the loader. It reads bytes from a source and writes into arrays and a
// list area it is given, so it runs without the game's memory.
#pragma once

#include <vector>

#include "game/core/types.h"
#include "game/track/track.h"

// A render vertex as the renderer reads it (host order).
struct TrackVertex {
    s16 x, y, z;
    s16 zero;
    s16 s, t;
    u8 red, green, blue, alpha;
};
static_assert(sizeof(TrackVertex) == 16 && offsetof(TrackVertex, s) == 8 && offsetof(TrackVertex, red) == 12);

struct TrackCollisionVertex {
    s16 x, y, z;
};
static_assert(sizeof(TrackCollisionVertex) == 6);

// A texture-coordinate table entry.
struct TrackCoord {
    s16 s, t;
};
static_assert(sizeof(TrackCoord) == 4);

// Display-list commands into a bounded area: once one does not fit, nothing
// more is written and Full() stays true.
class TrackListWriter {
public:
    TrackListWriter(u32* at, u32 word, u64 room) : at_(at), word_(word), room_(room / 8) {}
    bool Put(u32 w0, u32 w1) {
        if (used_ >= room_) {
            full_ = true;
            return false;
        }
        at_[2 * used_] = w0;
        at_[2 * used_ + 1] = w1;
        ++used_;
        return true;
    }
    // The address word of the next command.
    u32 Position() const { return u32(word_ + 8 * used_); }
    u64 Bytes() const { return 8 * used_; }
    bool Full() const { return full_; }

private:
    u32* at_;
    u32 word_;
    u64 room_;  // commands
    u64 used_ = 0;
    bool full_ = false;
};

// The texture loads (the graphics library's block and palette loads).
// Kind 3 16-bit RGBA, nine commands.
void TrackRgbaList(TrackListWriter& out, u32 texels, u32 width, u32 height);
// Kinds 1 (8-bit, 256 colours) and 2 (4-bit, 16 colours): six commands.
void TrackPalettePart(TrackListWriter& out, u32 palette, u32 kind);
// Eight commands ending the list; without the end for the banks' seven.
void TrackIndexedPart(TrackListWriter& out, u32 texels, u32 width, u32 height, u32 kind, bool end = true);

// A block's command stream. Byte source: next() answers the stream's next
// byte.
struct TrackByteSource {
    u8 (*next)(void* context);
    void* context;
    u8 Byte() const { return next(context); }
};
// The game's own: the LZ-Huffman stream begun by func_800502B8.
TrackByteSource TrackGameStream();

template <typename T>
struct TrackArray {
    T* at;
    u32 word;  // the address word of at
    u32 room;  // elements
};

// What a block's stream reads besides its bytes.
struct TrackStreamInput {
    s32 block;  // in the chain, for the log
    u32 layoutMask;
    bool mirrored;
    bool oneView;
    const TrackTexture* textures;
    u32 textureCount;
    const u32* pairs;  // {short list, full list} per texture; 0 unset
    const TrackCoord* coords;
    u32 coordCount;
    const u8* banks[2];  // the two texture banks, null for none
    u32 bankWords[2];
    u32 sharedList;
    u32 sharedEntry98;
};

// What one block's stream really made, for the checks of its record: the
// vertices of each group in stream order (boxes not counted).
struct TrackStreamMade {
    u32 data;  // the block's TrackBlockData
    u32 renderVertices = 0;
    u32 collisionVertices = 0;
    std::vector<u8> groupVertices;
};

class TrackStream {
public:
    // render holds the box vertices too: its room is the stream's vertices
    // plus eight per piece, streamVertices the stream's share.
    TrackStream(const TrackStreamInput& in, TrackListWriter& out, TrackArray<TrackVertex> render, u32 streamVertices,
                TrackArray<TrackCollisionVertex> collision, TrackArray<TrackVertexGroup> groups);

    // One piece: its box vertices and cull command, then its opcodes up to
    // opcode 0. False when the list area ran out.
    bool Piece(const TrackPiece& piece, TrackByteSource source);

    const TrackStreamMade& Made() const { return made_; }
    TrackStreamMade& Made() { return made_; }

private:
    u8 Byte() { return source_.Byte(); }
    u16 Half() {
        const u32 hi = Byte();
        return u16(hi << 8 | Byte());
    }
    bool Emit(u32 w0, u32 w1) { return out_.Put(w0, w1); }
    u32 Triangle(u16 m) const;
    bool Combine();
    bool Once(bool& logged);
    bool TextureValid(u32 t);
    void RenderBatch(const TrackPiece& piece);
    void CollisionBatch(const TrackPiece& piece);
    void Texture(u32 t);
    void TwoTextures(u32 a, u32 b);
    void Bank(s32 bank, u32 t);
    TrackCoord Coord(u32 c);

    TrackStreamInput in_;
    TrackListWriter& out_;
    TrackArray<TrackVertex> render_;
    u32 streamRoom_;
    TrackArray<TrackCollisionVertex> collision_;
    TrackArray<TrackVertexGroup> groups_;
    u32 renderUsed_ = 0;
    TrackByteSource source_{};
    bool paletteLoaded_ = false;
    u32 palette_ = 0;
    bool combine_ = false;  // carried from piece to piece
    bool loggedVertices_ = false, loggedTexture_ = false, loggedCoord_ = false, loggedOpcode_ = false;
    TrackStreamMade made_;
};

// The loaded track's record for the block whose TrackBlockData is at data;
// null for none.
const TrackStreamMade* TrackMadeFor(u32 data);
