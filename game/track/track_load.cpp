// Loading a track from the ROM: the chain of block files, each with its
// texture table and lists, data record, vertex arrays and pieces, whose
// command streams become display lists on the heap.
#include <cstdlib>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_stream.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/menu/menu_hooks.h"
#include "zp2_data.h"

namespace {

// 184 is the 23 command pairs of SharedList at 8 bytes each, and 20 matches the number of words
// named in the header enum below.
constexpr u32 kFileHeaderWords = 20, kPieceWords = 10, kRecordBytes = 376, kSharedBytes = 184;
constexpr u32 kGridLook = 0x2;

// The file header's words.
enum : u32 {
    // The At words count from the start of the block's own file, but kNext counts from the track's
    // first block file.
    kNext, kPieceAt, kPieces, kUnused3, kTexturesAt, kTextures, kTexelsAt, kTexelBytes, kChunkAt, kChunkBytes,
    kGroups, kRenderVertices, kCollisionVertices, kRecordAt, kCoordsAt, kCoordBytes, kStreamAt, kUnused17,
    kSetupPieces, kContentPieces
};

s32 sTrack = 0;
s32 sBlock = 0;
// One entry per block loaded, emptied when a track's first block loads. TrackMadeFor hands out
// pointers into it, which a later load may leave dangling.
std::vector<TrackStreamMade> sMade;

// The console wrote on through memory and into address 0; a track the heap
// cannot hold stops the game here instead, as race set-up does when the heap
// meets the packs.
[[noreturn]] void HeapCannotHold() {
    zp2_log("[zp2] track blocks: the heap cannot hold track %d\n", sTrack);
    std::abort();
}

// Sizes come in as 64 bits so that a count times an element size cannot wrap before the test; the
// bound keeps the cast to s32 positive. An address of 0 counts as failure, so callers never see
// one.
u32 Checked(u64 bytes, u32 (*allocate)(s32)) {
    if (bytes > 0x7FFFFFFF) HeapCannotHold();
    const u32 block = allocate(s32(bytes));
    if (block == 0) HeapCannotHold();
    return block;
}
u32 Take(u64 bytes) { return Checked(bytes, func_8004D4A8); }
u32 TakePlain(u64 bytes) { return Checked(bytes, func_8004D434); }

// Lists are written at the free address and claimed afterwards: the room is
// what the plain allocation could then hand out there.
TrackListWriter ListArea() {
    const u32 at = func_8004D380();
    s64 room;
    if (D_80090D08 != 0)
        room = s32(D_80090D0C);
    else
        room = s64(GameWord(D_803DA400)) - s64(at);
    // Rounded down to whole 16 bytes, so 0x1238 left gives 0x1230; a free address already past the
    // limit gives no room at all.
    room = room > 0 ? room & ~s64(15) : 0;
    return TrackListWriter(GamePtr<u32>(at), at, u64(room));
}

void Claim(const TrackListWriter& lists, u32 start) {
    // The claim must return the very address the lists were written at, so nothing may be
    // allocated between ListArea and this call.
    if (lists.Full() || TakePlain(lists.Bytes()) != start) HeapCannotHold();
}

void SharedList() {
    const u32 start = func_8004D380();
    TrackListWriter out = ListArea();
    const u32 texels = GameWord(D_80091FF8), palette = GameWord(D_80091FD8);
    static constexpr u32 kWords[23][2] = {
        {0xFD100000, 0},          {0xF5100080, 0x07014050}, {0xE6000000, 0}, {0xF3000000, 0x070FF400},
        {0xE7000000, 0},          {0xF5000480, 0x01114050}, {0xF2000000, 0x0107C07C}, {0xFD100000, 0},
        {0xE8000000, 0},          {0xF5000110, 0x07000000}, {0xE6000000, 0}, {0xF0000000, 0x0703C000},
        {0xE7000000, 0},          {0xFC117E04, 0xFFFFF3F8}, {0xF2000000, 0}, {0xF2000000, 0x01000000},
        {0xDF000000, 0},          {0xF2000000, 0},          {0xDF000000, 0}, {0xF2000000, 0},
        {0xFB000000, 0},          {0xFC127E0C, 0xFFFFF3F8}, {0xDF000000, 0}};
    // Pairs 0 and 7 hold 0 in the table as places for the texel and palette addresses, which are
    // known only at run time.
    for (u32 i = 0; i < 23; ++i) out.Put(kWords[i][0], i == 0 ? texels : i == 7 ? palette : kWords[i][1]);
    D_801786A8 = start;
    // The three entries point into the same list at pairs 14, 17 and 19 (0x70, 0x88 and 0x98 over
    // 8). Each runs on to the next 0xDF, which ends a display list, so adding or moving a pair
    // means changing these offsets.
    D_80174BE8 = start + 0x70;
    D_80173D0C = start + 0x88;
    D_80178698 = start + 0x98;
    if (out.Full() || TakePlain(kSharedBytes) != start) HeapCannotHold();
}

// The texture lists one after another at the free address; per texture its
// {short, full} pair, 0 for a kind without lists.
void TextureLists(TrackTexture* textures, u32 count, u32 texelData, u32* pairs) {
    const u32 start = func_8004D380();
    TrackListWriter out = ListArea();
    const bool grid = ((D_80092B88 | zp2_look_bits()) & kGridLook) != 0;
    for (u32 i = 0; i < count; ++i) {
        TrackTexture& t = textures[i];
        u32& shortList = pairs[2 * i];
        u32& fullList = pairs[2 * i + 1];
        shortList = fullList = 0;
        if (grid) {
            t.texels = GameWord(D_800921F8);
            t.palette = GameWord(D_800923F8);
            // The full entry starts at the palette commands and the short one at the indexed
            // commands written straight after them, so this order of writing must stay.
            fullList = out.Position();
            TrackPalettePart(out, t.palette, 2);
            shortList = out.Position();
            TrackIndexedPart(out, t.texels, 32, 32, 2);
            continue;
        }
        // The file gives both as offsets into the texel data; here they become addresses, also for
        // kinds that get no lists.
        t.texels += texelData;
        t.palette += texelData;
        if (t.kind == 3) {
            shortList = fullList = out.Position();
            TrackRgbaList(out, t.texels, t.width, t.height);
        } else if (t.kind == 1 || t.kind == 2) {
            fullList = out.Position();
            TrackPalettePart(out, t.palette, t.kind);
            shortList = out.Position();
            TrackIndexedPart(out, t.texels, t.width, t.height, t.kind);
        }
    }
    Claim(out, start);
}

// Negating as unsigned keeps the lowest s32 defined: it wraps back to itself.
s32 Negated(s32 v) { return s32(0u - u32(v)); }

}  // namespace

const TrackStreamMade* TrackMadeFor(u32 data) {
    for (const TrackStreamMade& m : sMade)
        if (m.data == data) return &m;
    return nullptr;
}

extern "C" {

// Loads one block file, stores its header's address at headerSlot and returns the ROM address of
// the next file, or 0 at the end of the chain. SharedList must have run before, since the stream
// takes its addresses.
u32 func_800503F8(s32 track, u32 rom, u32 headerSlot, s32 first) {
    sTrack = track;
    if (first) {
        sBlock = 0;
        sMade.clear();
    } else {
        ++sBlock;
    }
    const bool mirrored = D_80091FCC != 0;

    u32 h[kFileHeaderWords];
    func_8005AB28();
    func_8004D1C8(rom, GameWord(h), sizeof h);
    zp2_swap32s(h, kFileHeaderWords);

    const u32 textureCount = h[kTextures];
    const u32 table = Take(12 * u64(textureCount));
    func_8005BDB4(rom + h[kTexturesAt], table, 12 * textureCount);
    auto* textures = GamePtr<TrackTexture>(table);
    for (u32 i = 0; i < textureCount; ++i) zp2_swap32s(&textures[i].texels, 2);
    zp2_heap_kind(textures, 12 * textureCount, 4);
    const u32 texels = Take(h[kTexelBytes]);
    func_8005BDB4(rom + h[kTexelsAt], texels, h[kTexelBytes]);
    zp2_heap_kind(GamePtr(texels), h[kTexelBytes], 1);
    const u32 pairs = Take(8 * u64(textureCount));
    TextureLists(textures, textureCount, texels, GamePtr<u32>(pairs));

    const u32 chunkBytes = h[kChunkBytes];
    const u32 chunk = Take(chunkBytes);
    func_8005BDB4(rom + h[kChunkAt], chunk, chunkBytes);
    // A record placed before the chunk wraps to a huge offset, such as 0x100 - 0x200 = 0xFFFFFF00,
    // and so fails the range test below.
    const u32 recordOffset = h[kRecordAt] - h[kChunkAt];
    zp2_convert_track_blk(GamePtr(chunk), chunkBytes, recordOffset);
    // The converter left such a record as it was, and relocating it would
    // turn its big-endian words into wild addresses.
    if (recordOffset > chunkBytes || chunkBytes - recordOffset < kRecordBytes) {
        zp2_log("[zp2] track blocks: track %d cannot load: block %d has its record outside its data\n", track, sBlock);
        std::abort();
    }
    const u32 record = chunk + recordOffset;
    auto* data = GamePtr<TrackBlockData>(record);

    const u32 coordBytes = h[kCoordBytes];
    const u32 coords = Take(4 * u64(coordBytes));
    func_8005BDB4(rom + h[kCoordsAt], coords, coordBytes);
    // The coordinates are 16-bit values, and two make one TrackCoord: 400 bytes are 200 swaps and
    // a coordCount of 100.
    zp2_swap16s(GamePtr(coords), coordBytes / 2);
    zp2_heap_kind(GamePtr(coords), coordBytes, 2);

    const u32 pieceCount = h[kPieces];
    // Eight vertices more per piece than the header counts: 500 vertices and 10 pieces make room
    // for 580, or 9280 bytes. The stream is given both numbers.
    const u64 renderRoom = u64(h[kRenderVertices]) + 8 * u64(pieceCount);
    const u32 groups = Take(16 * u64(h[kGroups]));
    const u32 render = Take(16 * renderRoom);
    zp2_heap_kind(GamePtr(render), u32(16 * renderRoom), 3);
    if (first) D_80173C80 = render;
    const u32 collision = Take(6 * u64(h[kCollisionVertices]));
    zp2_heap_kind(GamePtr(collision), 6 * h[kCollisionVertices], 2);
    const u32 pieces = Take(40 * u64(pieceCount));
    // The groups have a heap block of their own outside the chunk, so this field gets a finished
    // address.
    data->vertexGroups = groups;

    const u32 headerWord = Take(sizeof(TrackBlockHeader));
    auto* header = GamePtr<TrackBlockHeader>(headerWord);
    header->zero[0] = header->zero[1] = 0;
    header->data = record;
    header->pieces = pieces;
    header->pieceCount = s32(pieceCount);
    header->setupPieces = s32(h[kSetupPieces]);
    header->contentPieces = s32(h[kContentPieces]);

    TrackStreamInput in{};
    in.block = sBlock;
    in.layoutMask = u32(D_80091FD0);
    in.mirrored = mirrored;
    in.oneView = D_8017C950 == 1;
    in.textures = textures;
    in.textureCount = textureCount;
    in.pairs = GamePtr<u32>(pairs);
    in.coords = GamePtr<TrackCoord>(coords);
    in.coordCount = coordBytes / 4;
    const u32 banks[2] = {D_8017CCAC, D_8017CCB0};
    for (int b = 0; b < 2; ++b) {
        // A bank word of 0 must become a null pointer here, not a host pointer made from address
        // 0.
        in.banks[b] = banks[b] != 0 ? GamePtr<u8>(banks[b]) : nullptr;
        in.bankWords[b] = banks[b];
    }
    in.sharedList = D_801786A8;
    in.sharedEntry98 = D_80178698;

    func_800502B8(rom + h[kStreamAt]);
    // From here to Claim the lists grow at the free address, which is why every table and the
    // header were allocated before.
    const u32 listStart = func_8004D380();
    TrackListWriter lists = ListArea();
    TrackStream stream(in, lists, {GamePtr<TrackVertex>(render), render, u32(renderRoom)}, h[kRenderVertices],
                       {GamePtr<TrackCollisionVertex>(collision), collision, h[kCollisionVertices]},
                       {GamePtr<TrackVertexGroup>(groups), groups, h[kGroups]});
    auto* piece = GamePtr<TrackPiece>(pieces);
    for (u32 i = 0; i < pieceCount; ++i, ++piece) {
        func_8005AB28();  // the plain read shares the cartridge with the stream
        s32 w[kPieceWords];
        func_8004D1C8(rom + h[kPieceAt] + 40 * i, GameWord(w), sizeof w);
        zp2_swap32s(w, kPieceWords);
        for (int k = 0; k < 3; ++k) {
            piece->origin[k] = w[k];
            piece->boxMin[k] = w[3 + k];
            piece->boxMax[k] = w[6 + k];
        }
        // Mirroring flips x only. The negated ends trade places so that the minimum stays below
        // the maximum: 100 to 300 becomes -300 to -100.
        if (mirrored) {
            piece->origin[0] = Negated(w[0]);
            piece->boxMin[0] = Negated(w[6]);
            piece->boxMax[0] = Negated(w[3]);
        }
        // Taken before the piece is converted, so it names the first command that the piece
        // writes.
        piece->list = lists.Position();
        if (!stream.Piece(*piece, TrackGameStream())) HeapCannotHold();
    }
    func_8005AB28();
    Claim(lists, listStart);
    GameStore32(headerSlot, headerWord);
    // The address must be set before the copy into sMade, because TrackMadeFor searches by it.
    stream.Made().data = record;
    sMade.push_back(stream.Made());
    func_8004F4AC(record, chunk);
    return h[kNext] != 0 ? D_8004B9C8[track] + h[kNext] : 0;
}

// Loads the whole chain of blocks and returns the heap bytes it took. D_8017CCBC holds the
// starting free address meanwhile and the size at the end.
u32 func_800521BC(s32 track) {
    sTrack = track;
    D_8017CCBC = func_8004D380();
    SharedList();

    u32 rom = D_8004B9C8[track];
    u32 node = TakePlain(sizeof(TrackBlock));
    GamePtr<TrackBlock>(node)->next = 0;
    D_80174BF8 = node;
    std::vector<u32> loaded{rom};
    // The block writes its header address straight into the node, so the node has to be allocated
    // first.
    rom = func_800503F8(track, rom, node + offsetof(TrackBlock, header), 1);
    while (rom != 0) {
        // The console followed such a chain for ever.
        bool again = false;
        // Compared with every file loaded so far, so a loop into the middle is caught too: A, B,
        // C, then B again stops after three blocks. Testing before the next node is allocated
        // leaves the last node's next at 0.
        for (u32 at : loaded) again = again || at == rom;
        if (again) {
            zp2_log("[zp2] track blocks: track %d leads back to its block file at %08X; the chain ends there\n", track,
                    rom);
            break;
        }
        loaded.push_back(rom);
        const u32 next = TakePlain(sizeof(TrackBlock));
        GamePtr<TrackBlock>(next)->next = 0;
        GamePtr<TrackBlock>(node)->next = next;
        node = next;
        rom = func_800503F8(track, rom, node + offsetof(TrackBlock, header), 0);
    }

    // The first block becomes the current one, whichever block was loaded last.
    D_8017CCB8 = GamePtr<TrackBlock>(D_80174BF8)->header;
    func_80050260(GamePtr<TrackBlockHeader>(D_8017CCB8)->data);
    D_8017CCBC = func_8004D380() - D_8017CCBC;
    return D_8017CCBC;
}

}  // extern "C"
