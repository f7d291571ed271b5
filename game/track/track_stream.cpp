// The track blocks' command streams compiled into display lists, the texture
// loads they share with the loader, and the stream readers.
#include "game/track/track_stream.h"

#include "game/core/core.h"
#include "game/track/track.h"
#include "port/log/log.h"

namespace {

// Compiles a track block's byte-coded commands into graphics command words, filling the vertex,
// collision-vertex and vertex-group arrays along the way. TrackStream::Piece is the driver: it
// writes a bounding box with a cull command, then reads opcodes and passes them to handlers that
// pull operands from the same byte source, so a handler must read its operands even when it draws
// nothing. Palette memory lasts for one piece, while the combiner choice and array positions carry
// on to the next. The free list functions write the texture loads, and the functions at the end
// read the game's own stream.
constexpr u32 kEnd = 0xDF000000, kBranch = 0xDE000000, kPipeSync = 0xE7000000, kTileSync = 0xE8000000,
              kLoadSync = 0xE6000000, kSetImage = 0xFD100000, kLoadBlock = 0xF3000000, kTileSize = 0xF2000000,
              kLoadTlut = 0xF0000000, kOtherHigh = 0xE3001001, kPrimColor = 0xFA000000;
constexpr u32 kCombine0 = 0xFC127FFF, kCombine0Low = 0xFFFFF238, kCombine1 = 0xFC327FFF, kCombine1Low = 0xFFFFFC38;
constexpr u32 kLoadTile7 = 0x07000000;
constexpr u32 kMaxTexels = 2047;

// Keeps the low bits of a possibly negative value, so it cannot spill into neighbouring fields:
// Field(-4, 12) is 0xFFC. bits must stay below 32.
u32 Field(s32 v, u32 bits) { return u32(v) & ((1u << bits) - 1); }

// Packs the wrap masks as powers of two: 32 by 64 gives 6 << 14 | 5 << 4 = 0x18050. A size
// func_80050328 does not know gives mask 0, which means no wrapping.
u32 Masks(u32 width, u32 height) { return func_80050328(height) << 14 | func_80050328(width) << 4; }
// Tile corners are in quarter texels and name the last texel, not the size: 32 by 32 gives 31 * 4
// = 0x7C twice, 0x07C07C.
u32 TileSize(s32 width, s32 height) { return Field((width - 1) * 4, 12) << 12 | Field((height - 1) * 4, 12); }

// The load-block word: texels - 1 as the load counts them (texels of 16
// bits, so 8-bit and 4-bit textures count halves and quarters), and the
// line step for a width in 64-bit words.
u32 LoadBlock(s64 width, s64 height, s64 perWord, s64 perLine) {
    // Rounds up to whole 16-bit units before taking one off: a 32 by 32 8-bit texture is 512
    // units, so 511.
    const s64 texels = (width * height + perWord - 1) / perWord - 1;
    // One load moves at most 2048 units; a larger texture is cut off there.
    const s64 lrs = texels < kMaxTexels ? texels : kMaxTexels;
    const s64 words = width / perLine;
    // The step is 2048 / words rounded up, so the line counter turns over no later than the line's
    // end: 8 words give 2055 / 8 = 256. The width test also keeps words from being zero in the
    // division.
    const s64 dxt = width < perLine ? 2048 : (2047 + words) / words;
    return kLoadTile7 | Field(s32(lrs), 12) << 12 | Field(s32(dxt), 12);
}
// The last two arguments are texels per 16-bit unit and texels per 64-bit word.
u32 LoadBlock16(s32 w, s32 h) { return LoadBlock(w, h, 1, 4); }
u32 LoadBlock8(s32 w, s32 h) { return LoadBlock(w, h, 2, 8); }
u32 LoadBlock4(s32 w, s32 h) { return LoadBlock(w, h, 4, 16); }

// Callers add 7 to the byte count so that the shift rounds up to whole 64-bit words: 20 bytes come
// in as 27 and give 3.
u32 Line(s32 bytesPlus7) { return Field(bytesPlus7 >> 3, 9) << 9; }

u8 GameStreamByte(void*) { return func_800502D4(); }

}  // namespace

void TrackRgbaList(TrackListWriter& out, u32 texels, u32 w, u32 h) {
    const u32 masks = Masks(w, h);
    out.Put(kOtherHigh, 0);  // texture LUT off
    out.Put(kSetImage, texels);
    // Loads go through tile 7 and drawing through tile 0, described again below with its real line
    // length. The syncs keep the load from overtaking drawing that still uses the old texture
    // state.
    out.Put(0xF5100000, kLoadTile7 | masks);
    out.Put(kLoadSync, 0);
    out.Put(kLoadBlock, LoadBlock16(s32(w), s32(h)));
    out.Put(kPipeSync, 0);
    out.Put(0xF5100000 | Line(s32(2 * w + 7)), masks);
    out.Put(kTileSize, TileSize(s32(w), s32(h)));
    out.Put(kEnd, 0);
}

void TrackPalettePart(TrackListWriter& out, u32 palette, u32 kind) {
    out.Put(kSetImage, palette);
    out.Put(kTileSync, 0);
    // Palettes go to 0x100, the upper half of texture memory, which leaves the lower half for the
    // indices.
    out.Put(0xF5000100, kLoadTile7);
    out.Put(kLoadSync, 0);
    // The count field holds (colours - 1) * 4: 255 * 4 = 0x3FC for kind 1, 15 * 4 = 0x3C
    // otherwise.
    out.Put(kLoadTlut, kind == 1 ? 0x073FC000 : 0x0703C000);
    out.Put(kPipeSync, 0);
}

void TrackIndexedPart(TrackListWriter& out, u32 texels, u32 w, u32 h, u32 kind, bool end) {
    const u32 masks = Masks(w, h);
    const s32 sw = s32(w), sh = s32(h);
    out.Put(kSetImage, texels);
    out.Put(0xF5100000, kLoadTile7 | masks);
    out.Put(kLoadSync, 0);
    out.Put(kLoadBlock, kind == 1 ? LoadBlock8(sw, sh) : LoadBlock4(sw, sh));
    out.Put(kPipeSync, 0);
    // The texels were loaded as 16-bit units; this descriptor gives their true size. A width of 32
    // takes 4 words a line at 8 bits and 2 at 4 bits.
    if (kind == 1)
        out.Put(0xF5080000 | Line(sw + 7), masks);
    else
        out.Put(0xF5000000 | Line(sw / 2 + 7), masks);
    out.Put(kTileSize, TileSize(sw, sh));
    if (end) out.Put(kEnd, 0);
}

TrackByteSource TrackGameStream() { return {GameStreamByte, nullptr}; }

TrackStream::TrackStream(const TrackStreamInput& in, TrackListWriter& out, TrackArray<TrackVertex> render,
                         u32 streamVertices, TrackArray<TrackCollisionVertex> collision,
                         TrackArray<TrackVertexGroup> groups)
    : in_(in), out_(out), render_(render), streamRoom_(streamVertices), collision_(collision), groups_(groups) {}

// Flags are shared between handlers: a vertex overflow in either batch kind silences the other's
// message too.
bool TrackStream::Once(bool& logged) {
    if (logged) return false;
    logged = true;
    return true;
}

// Unpacks three 5-bit vertex slots and doubles them as the triangle command wants: 0x0443 holds 1,
// 2, 3 and gives 0x020406, or 0x040206 when mirrored.
u32 TrackStream::Triangle(u16 m) const {
    u32 i0 = (m >> 10) & 31, i1 = (m >> 5) & 31;
    const u32 i2 = m & 31;
    // Negating x turns a triangle's winding round; swapping two corners turns it back, so face
    // culling still keeps the right side.
    if (in_.mirrored) {
        const u32 t = i0;
        i0 = i1;
        i1 = t;
    }
    return (i0 * 2) << 16 | (i1 * 2) << 8 | i2 * 2;
}

// Writes the current choice again without changing it, which opcodes 11 and 19 use to undo the
// combiner TwoTextures sets.
bool TrackStream::Combine() {
    return combine_ ? Emit(kCombine1, kCombine1Low) : Emit(kCombine0, kCombine0Low);
}

bool TrackStream::Piece(const TrackPiece& piece, TrackByteSource source) {
    source_ = source;
    // An earlier piece may be culled, and its palette load with it, so this one cannot count on
    // that palette.
    paletteLoaded_ = false;
    if (u64(renderUsed_) + 8 > render_.room) return false;
    const s16 x[2] = {s16(piece.boxMin[0] - piece.origin[0]), s16(piece.boxMax[0] - piece.origin[0])};
    const s16 y[2] = {s16(piece.boxMin[1] - piece.origin[1]), s16(piece.boxMax[1] - piece.origin[1])};
    const s16 z[2] = {s16(piece.boxMin[2] - piece.origin[2]), s16(piece.boxMax[2] - piece.origin[2])};
    TrackVertex* box = render_.at + renderUsed_;
    // The bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z, so i = 5 is max x, min
    // y, max z.
    for (int i = 0; i < 8; ++i) box[i] = TrackVertex{x[i & 1], y[(i >> 1) & 1], z[i >> 2], 0, 0, 0, 0, 0, 0, 0};
    Emit(0x01008010, render_.word + 16 * renderUsed_);
    Emit(0x03000000, 0x00000010);  // skip the piece when its box is off screen
    // Box vertices use up array room but are left out of made_.renderVertices, which RenderBatch
    // holds against the stream's own share.
    renderUsed_ += 8;

    const u32 L = in_.layoutMask;
    while (!out_.Full()) {
        const u32 op = Byte();
        switch (op) {
        // The end command may itself be the one that did not fit, hence the check after writing
        // it.
        case 0: Emit(kEnd, 0); return !out_.Full();
        case 1: RenderBatch(piece); break;
        case 2: Texture(Byte()); break;
        case 3: {
            const u32 r = Byte(), g = Byte(), b = Byte();
            Emit(kPrimColor, r << 24 | g << 16 | b << 8 | 0x80);
            break;
        }
        case 4: {
            const u32 f = Byte();
            const u16 m = Half();
            // Outside the one-view case a triangle needs bit 3 as well as a layout bit: with L =
            // 1, flags 0x09 draw in both cases, 0x01 only with oneView.
            if ((in_.oneView || (f & 0x8)) && (f & L)) Emit(0x05000000 | Triangle(m), 0);
            break;
        }
        case 5: {
            const u32 f = Byte();
            const u16 a = Half(), b = Half();
            if (!in_.oneView && !(f & 0x88)) break;
            // The low four bits speak for triangle a, the high four for b. With L = 1, both is
            // 0x11: flags 0x11 draw the pair, 0x10 only b.
            const u32 both = L | L << 4, k = f & both;
            if (k == both)
                Emit(0x06000000 | Triangle(a), Triangle(b));
            else if (k != 0)
                Emit(0x05000000 | Triangle((f & L) ? a : b), 0);
            break;
        }
        case 6:
            Emit(kPipeSync, 0);
            combine_ = false;
            Combine();
            break;
        case 7:
            Emit(kPipeSync, 0);
            combine_ = true;
            Combine();
            break;
        case 8: CollisionBatch(piece); break;
        case 9: {
            const u32 v = Byte();
            const TrackCoord c = Coord(Byte());
            // Changes the coordinates of a vertex already loaded. The mask stops a negative t from
            // overwriting s: t = -2 halves to -1 and is stored as 0xFFFF.
            Emit(0x02140000 | v * 2, u32(c.s / 2) << 16 | (u32(c.t / 2) & 0xFFFF));
            break;
        }
        // Despite the constant's name this is a call: the renderer returns to the next command
        // when the shared list ends.
        case 10: Emit(kBranch, in_.sharedList); break;
        case 11:
            Combine();
            Emit(kTileSize, 0);
            // Makes the next Texture load its palette again; TwoTextures puts texels at 0x100,
            // where palettes go.
            paletteLoaded_ = false;
            break;
        case 12:
        case 13: Bank(s32(op) - 12, Byte()); break;
        // These four take no operand bytes and write nothing.
        case 14:
        case 15:
        case 16:
        case 17: break;
        case 18: Emit(kBranch, in_.sharedEntry98); break;
        case 19:
            Emit(kTileSize, 0);
            Combine();
            break;
        case 20: {
            // Read in its own statement because C++ does not fix the order in which call arguments
            // are evaluated, and the bytes must come in stream order.
            const u32 a = Byte();
            TwoTextures(a, Byte());
            break;
        }
        default:
            // The console's jump table ends at 20: a larger opcode ran off
            // into whatever followed it. Here it ends the piece.
            if (Once(loggedOpcode_)) zp2_log("[zp2] track blocks: opcode %u in block %d ends its piece\n", op, in_.block);
            Emit(kEnd, 0);
            return !out_.Full();
        }
    }
    return false;
}

TrackCoord TrackStream::Coord(u32 c) {
    if (c < in_.coordCount) return in_.coords[c];
    // The console read past the table.
    if (Once(loggedCoord_))
        zp2_log("[zp2] track blocks: block %d names texture coordinates past its table\n", in_.block);
    return {0, 0};
}

// The console wrote the batch past the arrays its header sized; here a batch
// that does not fit is read and dropped.
void TrackStream::RenderBatch(const TrackPiece& piece) {
    const u32 n = Byte();
    // Three limits must hold: the stream's share of vertices, the array's room with boxes
    // included, and a free group slot. The 64-bit sums cannot wrap.
    const bool fits = u64(made_.renderVertices) + n <= streamRoom_ && u64(renderUsed_) + n <= render_.room &&
                      made_.groupVertices.size() < groups_.room;
    TrackVertex* v = render_.at + renderUsed_;
    for (u32 i = 0; i < n; ++i) {
        const u16 x = Half(), y = Half(), z = Half();
        const u32 c = Byte();
        const u8 r = Byte(), g = Byte(), b = Byte();
        if (!fits) continue;
        const TrackCoord st = Coord(c);
        v[i] = TrackVertex{s16(in_.mirrored ? u16(-x) : x), s16(y), s16(z), 0, st.s, st.t, r, g, b, 0};
    }
    if (!fits) {
        if (Once(loggedVertices_))
            zp2_log("[zp2] track blocks: block %d holds more vertices than its header gives\n", in_.block);
        return;
    }
    const u32 address = render_.word + 16 * renderUsed_;
    // A clear top bit marks a group of 16-byte render vertices; VertexAddress in track_prepare.cpp
    // picks its stride by it.
    groups_.at[made_.groupVertices.size()] =
        TrackVertexGroup{address & 0x7FFFFFFF, {piece.origin[0], piece.origin[1], piece.origin[2]}};
    made_.groupVertices.push_back(u8(n));
    made_.renderVertices += n;
    renderUsed_ += n;
    // Loads from slot 0, so triangles that follow index the latest batch. With n = 8 this is the
    // same word as the box load.
    Emit(0x01000000 | n << 12 | (n & 0x7F) << 1, address);
}

// Writes no list command, since these vertices are only for collision. Its groups share one
// numbering with the render batches, in stream order.
void TrackStream::CollisionBatch(const TrackPiece& piece) {
    const u32 n = Byte();
    const bool fits =
        u64(made_.collisionVertices) + n <= collision_.room && made_.groupVertices.size() < groups_.room;
    TrackCollisionVertex* v = collision_.at + made_.collisionVertices;
    for (u32 i = 0; i < n; ++i) {
        const u16 x = Half(), y = Half(), z = Half();
        if (fits) v[i] = TrackCollisionVertex{s16(in_.mirrored ? u16(-x) : x), s16(y), s16(z)};
    }
    if (!fits) {
        if (Once(loggedVertices_))
            zp2_log("[zp2] track blocks: block %d holds more vertices than its header gives\n", in_.block);
        return;
    }
    const u32 address = collision_.word + 6 * made_.collisionVertices;
    // The address is stored unmasked: collision_.word must have its top bit set for the group to
    // be read as 6-byte vertices.
    groups_.at[made_.groupVertices.size()] =
        TrackVertexGroup{address, {piece.origin[0], piece.origin[1], piece.origin[2]}};
    made_.groupVertices.push_back(u8(n));
    made_.collisionVertices += n;
}

// The console branched to whatever the pair table held: past the table, or
// for a kind without lists, an unset entry. Such a texture draws nothing.
bool TrackStream::TextureValid(u32 t) {
    if (t < in_.textureCount) return true;
    if (Once(loggedTexture_)) zp2_log("[zp2] track blocks: block %d names a texture it does not have\n", in_.block);
    return false;
}

void TrackStream::Texture(u32 t) {
    if (!TextureValid(t)) return;
    const u32 shortList = in_.pairs[2 * t], fullList = in_.pairs[2 * t + 1];
    if (shortList == 0 || fullList == 0) {
        if (Once(loggedTexture_)) zp2_log("[zp2] track blocks: block %d names a texture it does not have\n", in_.block);
        return;
    }
    const u32 palette = in_.textures[t].palette;
    // When the palette is already loaded the short list is enough: two textures in a row with one
    // palette call the full list, then the short one.
    if (paletteLoaded_ && palette == palette_) {
        Emit(kBranch, shortList);
        return;
    }
    Emit(kBranch, fullList);
    paletteLoaded_ = true;
    palette_ = palette;
}

// Texture a as 16-bit colour on tile 0, texture b as an 8-bit intensity mask
// on tile 1 at texture memory 0x100.
void TrackStream::TwoTextures(u32 a, u32 b) {
    if (!TextureValid(a) || !TextureValid(b)) return;
    const TrackTexture& ta = in_.textures[a];
    const TrackTexture& tb = in_.textures[b];
    const s32 wa = ta.width, ha = ta.height, wb = tb.width, hb = tb.height;
    const u32 ma = Masks(ta.width, ta.height), mb = Masks(tb.width, tb.height);
    // Sets the combiner without touching combine_, so a later Combine() brings back the choice
    // from before.
    Emit(0xFC127FFF, 0xFFFFF438);
    Emit(kOtherHigh, 0);
    Emit(kSetImage, ta.texels);
    Emit(0xF5100000, kLoadTile7 | ma);
    Emit(kLoadSync, 0);
    Emit(kLoadBlock, LoadBlock16(wa, ha));
    Emit(kPipeSync, 0);
    Emit(0xF5100000 | Line(2 * wa + 7), ma);
    Emit(kTileSize, TileSize(wa, ha));
    Emit(0xFD900000, tb.texels);
    Emit(0xF5900100, kLoadTile7 | mb);
    Emit(kLoadSync, 0);
    Emit(kLoadBlock, LoadBlock8(wb, hb));
    Emit(kPipeSync, 0);
    // 0x01000000 selects tile 1, here and in the tile size below.
    Emit(0xF5880100 | Line(wb + 7), 0x01000000 | mb);
    Emit(kTileSize, 0x01000000 | TileSize(wb, hb));
}

// Nothing in the game sets a bank; without one the opcode draws nothing.
void TrackStream::Bank(s32 bank, u32 t) {
    const u8* k = in_.banks[bank];
    if (k == nullptr || in_.bankWords[bank] == 0) return;
    const u32 K = in_.bankWords[bank];
    // Bank data is little-endian and read byte by byte, so it needs no alignment.
    auto word = [&](u32 at) { return u32(k[at]) | u32(k[at + 1]) << 8 | u32(k[at + 2]) << 16 | u32(k[at + 3]) << 24; };
    auto half = [&](u32 at) { return s16(u16(k[at] | k[at + 1] << 8)); };
    const u32 palette = K + word(0);
    if (!paletteLoaded_ || palette != palette_) {
        TrackPalettePart(out_, palette, 1);
        paletteLoaded_ = true;
        palette_ = palette;
    }
    // Entries of 8 bytes start at offset 8: for t = 2 the texel offset is at 24, the width at 28
    // and the height at 30.
    const u32 entry = 8 * t;
    const u32 texels = K + word(entry + 8);
    const s32 w = half(entry + 12), h = half(entry + 14);
    // At one byte a texel, 2048 is all that fits below the palette. A palette load written above
    // stays in the list even when the texture is left out.
    if (s64(w) * h > 2048) return;
    // No end command: these go straight into the piece's list, which would stop here.
    TrackIndexedPart(out_, texels, u32(w), u32(h), 1, false);
}

extern "C" {

void func_800502B8(u32 romAddress) { func_8005B7D8(romAddress); }

u8 func_800502D4() { return u8(func_8005B864()); }

// Reads the high byte first: 0x12 then 0x34 gives 0x1234.
u16 func_800502F4() {
    const u32 hi = func_800502D4();
    return u16(hi << 8 | func_800502D4());
}

// The power of two for sizes from 2 to 256: 64 gives 6. Other sizes, such as 1 or 48, give 0.
u32 func_80050328(u32 size) {
    for (u32 n = 1; n <= 8; ++n)
        if (size == 1u << n) return n;
    return 0;
}

}  // extern "C"
