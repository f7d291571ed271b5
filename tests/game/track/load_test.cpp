// The track load on a game thread over block files in a ROM image: the chain
// and its nodes, the shared list, texture lists, pieces and vertex arrays, the
// lists read back with the trace, and the tracks the console could not hold.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "game/track/track_stream.h"
#include "tests/support/call_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/dl_trace.h"
#include "tests/support/game_core.h"
#include "tests/support/game_thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/track_files.h"
#include "zp2_data.h"

namespace {

// The __wrap hook below answers with this, so a test picks the look bits through SetRace and needs
// no options window.
uint32_t sLookBits = 0;

}  // namespace

// The track code asks the options window's hook; the test answers for it.
extern "C" uint32_t __wrap_zp2_look_bits(void) { return sLookBits; }
// These calls are recorded with their arguments and read back through WatchedCalls. For
// func_8004F4AC argument 0 is the record's address and argument 1 its chunk's; func_80050260 gets
// the record alone.
ZP2_FAKE(void, func_8004F4AC, (u32 data, u32 chunk), (data, chunk))
ZP2_FAKE(void, func_80050260, (u32 data), (data))
ZP2_WATCH(void, zp2_heap_kind, (void* address, uint32_t length, uint32_t kind), (address, length, kind))

namespace {

using zp2test::ChildChecks;
using zp2test::TrackBlockFile;
using zp2test::TrackFilesRom;
using zp2test::TrackOps;
using zp2test::TracedCommand;

// The expected log lines spell this number out as "track 2", so a change here has to be made in
// those strings as well.
constexpr int kTrack = 2;
constexpr uint32_t kEnd = 0xDF000000, kCall = 0xDE000000;

// What the load reads from the game's globals besides the track table. The defaults are an
// unmirrored layout, one view, no cheats and no look bits, and a test names only the fields it
// changes.
struct Race {
    int32_t layoutMask = 1;
    int32_t mirrored = 0;
    int32_t views = 1;
    uint32_t cheats = 0;
    uint32_t lookBits = 0;
};

// Writes every field, defaults included, so nothing from an earlier setup shows through. It must
// run before the load, which reads these globals while it builds the lists.
void SetRace(const Race& race) {
    D_80091FD0 = race.layoutMask;
    D_80091FCC = race.mirrored;
    D_8017C950 = race.views;
    D_80092B88 = race.cheats;
    sLookBits = race.lookBits;
}

// Runs body on a game thread of a child, after the ROM is installed and the
// race values set; the test fails unless it answers 0.
zp2test::ChildResult InChild(const std::vector<uint8_t>& rom, uint32_t first, const Race& race,
                             const std::function<int()>& body) {
    // The child keeps the game's globals and heap out of the test process and turns an abort into
    // a signal the caller can check. The captures are by reference, which holds because the child
    // is done before this returns.
    return zp2test::RunInChild([&] {
        return zp2test::CallOnGameThread(
            [&] {
                // The core comes first because setting it up can fill D_8004B9C8 from the ROM, as
                // TrackTableComesFromTheRomFill shows. The table word written below would
                // otherwise be lost.
                zp2test::GameCore core(rom);
                // The tests count recorded calls exactly, so calls made while the core was set up
                // must not be among them.
                zp2test::ClearWatchedCalls();
                D_8004B9C8[kTrack] = first;
                SetRace(race);
                return body();
            },
            1);
    });
}

// For loads that should succeed. The child's error output goes with a failure, since the
// CHILD_EXPECT checks run in the other process. Tests that expect an abort use InChild and look at
// the signal instead.
void OnTrack(const TrackFilesRom& files, const Race& race, const std::function<int()>& body) {
    auto r = InChild(files.Rom(), files.First(), race, body);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The reference points into the game memory of the running child, so it is of use only inside a
// body.
TrackBlockHeader& Header(uint32_t word) { return *GamePtr<TrackBlockHeader>(word); }
TrackBlock& Node(uint32_t word) { return *GamePtr<TrackBlock>(word); }

// A block of one piece at the origin with the stream given.
TrackBlockFile OnePiece(const TrackOps& ops) {
    // The caller's ops must close the stream with End, or the load keeps reading commands until
    // the heap is full, which the abort cases use on purpose.
    TrackBlockFile b;
    b.pieces.push_back({{0, 0, 0}, {-8, -8, -8}, {8, 8, 8}});
    b.stream = ops.bytes();
    return b;
}

// Flattens the commands of the list itself into w0, w1 pairs. Commands at depth 1 and below come
// from lists it calls and are left out, so a call shows as just its own two words.
std::vector<uint32_t> DepthZero(const zp2test::DlTrace& t) {
    std::vector<uint32_t> w;
    for (const TracedCommand& c : t.commands)
        if (c.depth == 0) w.insert(w.end(), {c.w0, c.w1});
    return w;
}

TEST(TrackLoad, OneBlockChain) {
    // The colour's three bytes become the word 0x01020380 in the list below: 1, 2 and 3 from the
    // top byte down, then 0x80.
    TrackBlockFile b = OnePiece(TrackOps().Prim(1, 2, 3).End());
    b.chunk = zp2test::TrackBlock(2048, 0x100).bytes();
    // Has to match the offset given to the chunk above, as the load finds the record through this
    // field alone.
    b.recordOffset = 0x100;
    b.setupPieces = 1;
    b.contentPieces = 0;
    TrackFilesRom files({b});
    OnTrack(files, {}, [&] {
        // Taken before the load, because the load answers how far it moved the heap top
        // D_80090CF8. The same count is left in D_8017CCBC.
        const uint32_t before = zp2test::GameCore::HeapBase();
        const uint32_t took = func_800521BC(kTrack);
        CHILD_EXPECT_EQ(took, D_8017CCBC);
        CHILD_EXPECT_EQ(D_8017CCBC, D_80090CF8 - before);
        const TrackBlock& node = Node(D_80174BF8);
        CHILD_EXPECT_EQ(node.next, 0);
        CHILD_EXPECT_EQ(node.header, D_8017CCB8);
        const TrackBlockHeader& h = Header(D_8017CCB8);
        CHILD_EXPECT_EQ(h.zero[0], 0);
        CHILD_EXPECT_EQ(h.zero[1], 0);
        CHILD_EXPECT_EQ(h.pieceCount, 1);
        CHILD_EXPECT_EQ(h.setupPieces, 1);
        CHILD_EXPECT_EQ(h.contentPieces, 0);
        auto relocations = zp2test::WatchedCalls("func_8004F4AC");
        CHILD_EXPECT_EQ(relocations.size(), 1);
        // The record sits in its chunk at its offset, turned to host order.
        CHILD_EXPECT_EQ(h.data, relocations[0].args[1] + 0x100);
        CHILD_EXPECT_EQ(relocations[0].args[0], h.data);
        CHILD_EXPECT_EQ(GamePtr<TrackBlockData>(h.data)->vertexGroups != 0, true);
        auto pass = zp2test::WatchedCalls("func_80050260");
        CHILD_EXPECT_EQ(pass.size(), 1);
        CHILD_EXPECT_EQ(pass[0].args[0], h.data);
        const TrackPiece& p = GamePtr<TrackPiece>(h.pieces)[0];
        // Four words for the piece's box come first: the load of its eight corner vertices, which
        // start at D_80173C80, and the command that follows it. The stream's own commands begin at
        // word 4.
        const std::vector<uint32_t> want = {0x01008010, D_80173C80, 0x03000000, 0x10, 0xFA000000, 0x01020380, kEnd, 0};
        CHILD_EXPECT(DepthZero(zp2test::TraceList(p.list)) == want);
        return 0;
    });
}

TEST(TrackLoad, RecordEndingAtItsChunksEndLoads) {
    TrackBlockFile b = OnePiece(TrackOps().End());
    // A record takes 376 bytes, so at 0x40 it ends at 64 + 376 = 440, exactly the chunk's size. A
    // bounds check that refused equality would fail here.
    b.chunk = zp2test::TrackBlock(0x40 + 376, 0x40).bytes();
    b.recordOffset = 0x40;
    TrackFilesRom files({b});
    OnTrack(files, {}, [&] {
        func_800521BC(kTrack);
        const auto relocations = zp2test::WatchedCalls("func_8004F4AC");
        CHILD_EXPECT_EQ(relocations.size(), 1);
        CHILD_EXPECT_EQ(relocations[0].args[0], relocations[0].args[1] + 0x40);
        return 0;
    });
}

TEST(TrackLoad, ThreeBlockChainFollowsNextFromTheFirstFile) {
    std::vector<TrackBlockFile> blocks;
    for (int i = 0; i < 3; ++i) {
        // The colour's first byte and the origin both carry the block's number, so a node that
        // holds the wrong file is told apart by its piece and by its list.
        TrackBlockFile b = OnePiece(TrackOps().Prim(uint8_t(i), 0, 0).End());
        b.pieces[0].origin[0] = 1000 * i;
        blocks.push_back(b);
    }
    TrackFilesRom files(blocks, 0x100000, 2u << 20, 12);
    OnTrack(files, {}, [&] {
        func_800521BC(kTrack);
        uint32_t node = D_80174BF8;
        CHILD_EXPECT_EQ(Node(node).header, D_8017CCB8);
        auto relocations = zp2test::WatchedCalls("func_8004F4AC");
        CHILD_EXPECT_EQ(relocations.size(), 3);
        for (int i = 0; i < 3; ++i) {
            CHILD_EXPECT(node != 0);
            const TrackBlockHeader& h = Header(Node(node).header);
            // Relocations are recorded in load order, so matching them to the nodes one by one
            // shows that the chain is linked in the order the files were read.
            CHILD_EXPECT_EQ(relocations[size_t(i)].args[0], h.data);
            const TrackPiece& p = GamePtr<TrackPiece>(h.pieces)[0];
            CHILD_EXPECT_EQ(p.origin[0], 1000 * i);
            // Word 5 is the colour, after the box's four words and the command word. For block 2
            // it is 0x02000080.
            CHILD_EXPECT_EQ(GamePtr<uint32_t>(p.list)[5], uint32_t(i) << 24 | 0x80);
            node = Node(node).next;
        }
        CHILD_EXPECT_EQ(node, 0);
        // The section pass runs once, on the static course.
        auto pass = zp2test::WatchedCalls("func_80050260");
        CHILD_EXPECT_EQ(pass.size(), 1);
        CHILD_EXPECT_EQ(pass[0].args[0], Header(D_8017CCB8).data);
        return 0;
    });
}

TEST(TrackLoad, BlockLoadAnswersTheNextFileFromTheTrackTable) {
    TrackBlockFile a = OnePiece(TrackOps().End());
    a.next = 0x12340;
    TrackFilesRom files({a, OnePiece(TrackOps().End())});
    OnTrack(files, {}, [&] {
        // With the word at 0x100 the answer is 0x100 + 0x12340 = 0x12440, although the file itself
        // was read from files.First(). Had the table word stayed equal to that address, the two
        // ways of counting would look the same.
        D_8004B9C8[kTrack] = 0x100;  // the next file counts from the table's word, not the file's own address
        // Scratch words in game memory: the load writes the address of what it made to the slot it
        // is given.
        const uint32_t slot = zp2test::TestWord(0);
        CHILD_EXPECT_EQ(func_800503F8(kTrack, files.First(), slot, 1), 0x100 + 0x12340);
        CHILD_EXPECT(GameLoad32(slot) != 0);
        // The last file's next is 0 and must be answered as 0, not as the table's word plus 0, or
        // a chain would start over at its first file.
        CHILD_EXPECT_EQ(func_800503F8(kTrack, files.At(1), slot + 4, 0), 0);
        return 0;
    });
}

TEST(TrackLoad, SharedListComesFirstWithItsEntries) {
    TrackFilesRom files({OnePiece(TrackOps().Op(10).Op(18).End())});
    OnTrack(files, {}, [&] {
        func_800521BC(kTrack);
        const uint32_t s = D_801786A8;
        CHILD_EXPECT_EQ(s, zp2test::GameCore::HeapBase());
        // The offsets are entries into the 46 words below: 0x70 is word 28, 0x88 word 34 and 0x98
        // word 38. Word 28 lies inside the first list, so that entry runs only its tail, up to the
        // end command at word 32.
        CHILD_EXPECT_EQ(D_80174BE8, s + 0x70);
        CHILD_EXPECT_EQ(D_80173D0C, s + 0x88);
        CHILD_EXPECT_EQ(D_80178698, s + 0x98);
        const uint32_t t = GameWord(D_80091FF8), pal = GameWord(D_80091FD8);
        const uint32_t want[46] = {
            0xFD100000, t,          0xF5100080, 0x07014050, 0xE6000000, 0, 0xF3000000, 0x070FF400,
            0xE7000000, 0,          0xF5000480, 0x01114050, 0xF2000000, 0x0107C07C, 0xFD100000, pal,
            0xE8000000, 0,          0xF5000110, 0x07000000, 0xE6000000, 0, 0xF0000000, 0x0703C000,
            0xE7000000, 0,          0xFC117E04, 0xFFFFF3F8, 0xF2000000, 0, 0xF2000000, 0x01000000,
            0xDF000000, 0,          0xF2000000, 0,          0xDF000000, 0, 0xF2000000, 0,
            0xFB000000, 0,          0xFC127E0C, 0xFFFFF3F8, 0xDF000000, 0};
        CHILD_EXPECT(std::memcmp(GamePtr(s), want, sizeof want) == 0);
        // The node comes after its 184 bytes.
        CHILD_EXPECT_EQ(D_80174BF8, s + 192);
        const TrackPiece& p = GamePtr<TrackPiece>(Header(D_8017CCB8).pieces)[0];
        const uint32_t* l = GamePtr<uint32_t>(p.list);
        // Op 10 calls the shared list from its start, and op 18 calls the entry at 0x98.
        CHILD_EXPECT_EQ(l[4], kCall);
        CHILD_EXPECT_EQ(l[5], s);
        CHILD_EXPECT_EQ(l[7], s + 0x98);
        return 0;
    });
}

// Textures: 0 kind 3, 1 and 2 kind 1 sharing a palette, 3 kind 2 8x8, 4
// kind 9. Texels are numbered bytes, so an address shows which offset it is.
TrackBlockFile TextureBlock(const TrackOps& piece0, const TrackOps& piece1) {
    TrackBlockFile b;
    b.pieces = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}};
    // Each row is width, height, kind, texel offset and palette offset. Textures 1 and 2 both name
    // the palette at 0x400, which is what lets the second one skip loading it. Texture 3 has its
    // own at 0x1020.
    b.textures = {{32, 32, 3, 0x000, 0x000}, {32, 32, 1, 0x800, 0x400}, {32, 32, 1, 0xC00, 0x400},
                  {8, 8, 2, 0x1000, 0x1020}, {32, 32, 9, 0x1040, 0x1040}};
    b.texels.resize(0x1100);
    for (size_t i = 0; i < b.texels.size(); ++i) b.texels[i] = uint8_t(i ^ (i >> 8));
    std::vector<uint8_t> s = piece0.bytes();
    s.insert(s.end(), piece1.bytes().begin(), piece1.bytes().end());
    b.stream = s;
    return b;
}

// The texel data's address: the first texture's texels are at offset 0.
uint32_t TexelData(const zp2test::DlTrace& t) {
    // Holds only for a trace whose first texture is of kind 3. A kind 1 or 2 list sets its palette
    // as the first image, and the address found would be the palette's.
    for (const TracedCommand& c : t.commands)
        if (c.depth == 1 && c.w0 == 0xFD100000) return c.w1;
    return 0;
}

TEST(TrackLoad, TextureListsByKindAndTheShortListForALoadedPalette) {
    TrackOps p0, p1;
    // Five textures are named but only four calls come out, since kind 9 has no list. Texture 2
    // follows texture 1 directly, so their shared palette is still loaded when it is drawn.
    p0.Texture(0).Texture(1).Texture(2).Texture(3).Texture(4).End();
    p1.Texture(2).Texture(2).End();
    TrackFilesRom files({TextureBlock(p0, p1)});
    OnTrack(files, {}, [&] {
        zp2test::LogCapture log;
        func_800521BC(kTrack);
        const TrackPiece* p = GamePtr<TrackPiece>(Header(D_8017CCB8).pieces);
        const zp2test::DlTrace t = zp2test::TraceList(p[0].list);
        const uint32_t texels = TexelData(t);
        CHILD_EXPECT(texels != 0);
        // The expected trace is built as text in command order. The list addresses in the calls
        // are taken from the trace itself and checked separately further down, by their distances.
        std::string want = zp2test::TraceLine(0, 0x01008010, D_80173C80) + zp2test::TraceLine(0, 0x03000000, 0x10);
        auto add = [&](int depth, uint32_t w0, uint32_t w1) { want += zp2test::TraceLine(depth, w0, w1); };
        // Kind 3: one list.
        std::vector<TracedCommand> calls;
        for (const TracedCommand& c : t.commands)
            if (c.depth == 0 && c.w0 == kCall) calls.push_back(c);
        CHILD_EXPECT_EQ(calls.size(), 4);
        add(0, kCall, calls[0].w1);
        add(1, 0xE3001001, 0);
        add(1, 0xFD100000, texels);
        add(1, 0xF5100000, 0x07014050);
        add(1, 0xE6000000, 0);
        add(1, 0xF3000000, 0x073FF100);
        add(1, 0xE7000000, 0);
        add(1, 0xF5101000, 0x00014050);
        add(1, 0xF2000000, 0x0007C07C);
        add(1, kEnd, 0);
        // Kind 1: its full list.
        auto indexed = [&](uint32_t list, uint32_t palette, uint32_t at, uint32_t tlut, uint32_t block, uint32_t line,
                           uint32_t masks, uint32_t tile, bool full) {
            add(0, kCall, list);
            // The six palette commands are 6 * 8 = 48 bytes at the front of the full list. The
            // short list is the same memory entered after them, so it needs no copy of its own.
            if (full) {
                add(1, 0xFD100000, texels + palette);
                add(1, 0xE8000000, 0);
                add(1, 0xF5000100, 0x07000000);
                add(1, 0xE6000000, 0);
                add(1, 0xF0000000, tlut);
                add(1, 0xE7000000, 0);
            }
            add(1, 0xFD100000, texels + at);
            add(1, 0xF5100000, 0x07000000 | masks);
            add(1, 0xE6000000, 0);
            add(1, 0xF3000000, block);
            add(1, 0xE7000000, 0);
            add(1, line, masks);
            add(1, 0xF2000000, tile);
            add(1, kEnd, 0);
        };
        indexed(calls[1].w1, 0x400, 0x800, 0x073FC000, 0x071FF200, 0xF5080800, 0x00014050, 0x0007C07C, true);
        // The same palette: the short list, 48 bytes into the second texture's.
        indexed(calls[2].w1, 0x400, 0xC00, 0x073FC000, 0x071FF200, 0xF5080800, 0x00014050, 0x0007C07C, false);
        indexed(calls[3].w1, 0x1020, 0x1000, 0x0703C000, 0x0700F800, 0xF5000200, 0x0000C030, 0x0001C01C, true);
        add(0, kEnd, 0);  // kind 9 draws nothing
        CHILD_EXPECT(t.Text() == want);
        if (t.Text() != want) std::fprintf(stderr, "%s\n--- wanted\n%s", t.Text().c_str(), want.c_str());
        // Texture 4 is in the block's table, but its kind has no list, and the load reports it
        // with this line and goes on.
        CHILD_EXPECT(log.Text().find("[zp2] track blocks: block 0 names a texture it does not have\n") != std::string::npos);
        // The texture lists sit together: the second one is 72 bytes after the first.
        CHILD_EXPECT_EQ(calls[1].w1, calls[0].w1 + 72);
        // The second texture's full list is 14 commands, 112 bytes. The third's starts right after
        // it, and this call enters it 48 bytes in, past the palette.
        CHILD_EXPECT_EQ(calls[2].w1, calls[1].w1 + 112 + 48);
        // The next piece starts without a palette: full list, then short.
        const std::vector<uint32_t> next = DepthZero(zp2test::TraceList(p[1].list));
        // Ten words: four for the box, two calls of two words each and the end command. Both calls
        // draw texture 2, at its full and then its short entry.
        CHILD_EXPECT(next.size() == 10);
        CHILD_EXPECT_EQ(next[5], calls[2].w1 - 48);
        CHILD_EXPECT_EQ(next[7], calls[2].w1);
        return 0;
    });
}

TEST(TrackLoad, GridLookDrawsEveryTextureWithTheGridTexture) {
    TrackOps p0;
    p0.Texture(0).Texture(3).Texture(4).End();
    TrackFilesRom files({TextureBlock(p0, TrackOps().Op(19).End())});
    // Bit 1 turns the grid on from either the cheats or the look bits. The third race sets
    // neighbouring bits, 0x1 | 0x8 = 0x9, and must leave the block's own textures in place.
    for (const Race& race : {Race{.cheats = 0x2}, Race{.lookBits = 0x2}, Race{.cheats = 0x1, .lookBits = 0x8}}) {
        const bool grid = ((race.cheats | race.lookBits) & 2) != 0;
        OnTrack(files, race, [&] {
            func_800521BC(kTrack);
            const TrackPiece* p = GamePtr<TrackPiece>(Header(D_8017CCB8).pieces);
            const zp2test::DlTrace t = zp2test::TraceList(p[0].list);
            std::vector<uint32_t> images;
            for (const TracedCommand& c : t.commands)
                if (c.depth == 1 && c.w0 == 0xFD100000) images.push_back(c.w1);
            if (!grid) {
                CHILD_EXPECT(images.size() == 3);  // kind 3, then kind 2's palette and texels
                return 0;
            }
            const uint32_t tex = GameWord(D_800921F8), pal = GameWord(D_800923F8);
            // Texture 0: full; texture 3 shares the grid palette: short; even
            // kind 9 draws the grid.
            CHILD_EXPECT(images == (std::vector<uint32_t>{pal, tex, tex, tex}));
            // The image commands were checked above and are left out here, so the rest can be
            // compared as one run: the palette part once, then the same texture part for each of
            // the three draws.
            std::vector<uint32_t> words;
            for (const TracedCommand& c : t.commands)
                if (c.depth == 1 && c.w0 != 0xFD100000) words.insert(words.end(), {c.w0, c.w1});
            const std::vector<uint32_t> part = {0xF5100000, 0x07014050, 0xE6000000, 0, 0xF3000000, 0x070FF400,
                                                0xE7000000, 0, 0xF5000400, 0x00014050, 0xF2000000, 0x0007C07C, kEnd, 0};
            std::vector<uint32_t> want = {0xE8000000, 0, 0xF5000100, 0x07000000, 0xE6000000, 0, 0xF0000000, 0x0703C000,
                                          0xE7000000, 0};
            for (int i = 0; i < 3; ++i) want.insert(want.end(), part.begin(), part.end());
            CHILD_EXPECT(words == want);
            return 0;
        });
    }
}

TEST(TrackLoad, PiecesAndVerticesOnAMirroredLayout) {
    TrackBlockFile b;
    b.pieces = {{{100, 0, -50}, {90, -5, -60}, {130, 20, -40}}, {{7, 8, 9}, {7, 8, 9}, {7, 8, 9}}};
    // The stream vertex names this pair by index 0, and the values come back as s and t of vertex
    // 8.
    b.coords = {{64, -64}};
    TrackOps ops;
    ops.Vertices({{11, 12, 13, 0, 1, 2, 3}}).Tri1(0x01, zp2test::TrackTriangle(0, 1, 2)).End();
    ops.Collision({{-4, 5, 6}}).End();
    b.stream = ops.bytes();
    TrackFilesRom files({b});
    for (int mirrored : {0, 1}) {
        OnTrack(files, {.mirrored = mirrored}, [&] {
            func_800521BC(kTrack);
            const TrackBlockHeader& h = Header(D_8017CCB8);
            const TrackPiece* p = GamePtr<TrackPiece>(h.pieces);
            const int32_t s = mirrored ? -1 : 1;
            CHILD_EXPECT_EQ(p[0].origin[0], 100 * s);
            // Mirroring negates x and so swaps the ends: 90 to 130 becomes -130 to -90. Negating
            // without the swap would leave the minimum above the maximum.
            CHILD_EXPECT_EQ(p[0].boxMin[0], mirrored ? -130 : 90);
            CHILD_EXPECT_EQ(p[0].boxMax[0], mirrored ? -90 : 130);
            CHILD_EXPECT_EQ(p[0].boxMin[2], -60);
            CHILD_EXPECT_EQ(p[0].boxMax[1], 20);
            CHILD_EXPECT_EQ(p[1].origin[2], 9);
            const TrackVertex* v = GamePtr<TrackVertex>(D_80173C80);
            // The first eight vertices are the box's corners relative to the piece's origin: 90 -
            // 100 = -10 and 130 - 100 = 30. Mirrored they are -130 + 100 = -30 and -90 + 100 = 10.
            CHILD_EXPECT_EQ(v[0].x, mirrored ? -30 : -10);
            CHILD_EXPECT_EQ(v[1].x, mirrored ? 10 : 30);
            CHILD_EXPECT_EQ(v[7].z, 10);
            // The stream's vertex follows the eight corners, which puts it 8 * 16 = 128 bytes into
            // the array, the address its load command carries below.
            CHILD_EXPECT_EQ(v[8].x, 11 * s);
            CHILD_EXPECT_EQ(v[8].s, 64);
            CHILD_EXPECT_EQ(v[8].t, -64);
            CHILD_EXPECT_EQ(v[8].blue, 3);
            const std::vector<uint32_t> list = DepthZero(zp2test::TraceList(p[0].list));
            // The triangle 0, 1, 2 is stored with doubled indices as 00 02 04. On a mirrored
            // layout the first two trade places, giving 02 00 04, because negating x alone would
            // turn the face's winding around.
            const std::vector<uint32_t> want = {0x01008010, D_80173C80, 0x03000000, 0x10, 0x01001002,
                                                D_80173C80 + 128, mirrored ? 0x05020004u : 0x05000204u, 0, kEnd, 0};
            CHILD_EXPECT(list == want);
            // The second piece's box follows the first piece's vertex.
            CHILD_EXPECT_EQ(GamePtr<uint32_t>(p[1].list)[1], D_80173C80 + 16 * 9);
            const TrackBlockData& d = *GamePtr<TrackBlockData>(h.data);
            const TrackVertexGroup* g = GamePtr<TrackVertexGroup>(d.vertexGroups);
            // The top bit of a group's address tells the two sorts apart: cleared for drawn
            // vertices, set for collision vertices. Code that follows a drawn group's address has
            // to put the bit back.
            CHILD_EXPECT_EQ(g[0].vertices, (D_80173C80 + 128) & 0x7FFFFFFF);
            CHILD_EXPECT_EQ(g[0].origin[0], 100 * s);
            CHILD_EXPECT_EQ(g[1].vertices >> 31, 1);
            CHILD_EXPECT_EQ(g[1].origin[1], 8);
            CHILD_EXPECT_EQ(GamePtr<TrackCollisionVertex>(g[1].vertices)->x, -4 * s);
            const TrackStreamMade* made = TrackMadeFor(h.data);
            // One count per vertex group in stream order, here one drawn vertex and one collision
            // vertex.
            CHILD_EXPECT(made != nullptr && made->groupVertices == (std::vector<uint8_t>{1, 1}));
            return 0;
        });
    }
}

TEST(TrackLoad, BuffersItTurnsItselfAreToldToTheConversionLayer) {
    TrackBlockFile b = OnePiece(TrackOps().End());
    b.textures = {{8, 8, 3, 0, 0}, {8, 8, 3, 0, 0}};
    b.texels.resize(200);
    b.coords = {{1, 2}, {3, 4}, {5, 6}};
    b.renderVertices = 20;
    b.collisionVertices = 7;
    TrackFilesRom files({b});
    OnTrack(files, {}, [&] {
        func_800521BC(kTrack);
        const auto calls = zp2test::WatchedCalls("zp2_heap_kind");
        CHILD_EXPECT_EQ(calls.size(), 5);
        // Length and kind for each buffer, in the order they are reported: two textures of 12
        // bytes, 200 texel bytes, three coordinate pairs of 4 bytes, 20 drawn vertices plus the
        // one piece's 8 box corners at 16 bytes each, which is 448, and seven collision vertices
        // of 6 bytes.
        const uint64_t want[5][2] = {{24, 4}, {200, 1}, {12, 2}, {16 * (20 + 8), 3}, {6 * 7, 2}};
        for (int i = 0; i < 5; ++i) {
            CHILD_EXPECT_EQ(calls[size_t(i)].args[1], want[i][0]);
            CHILD_EXPECT_EQ(calls[size_t(i)].args[2], want[i][1]);
        }
        CHILD_EXPECT_EQ(calls[3].args[0], D_80173C80);
        // The coordinates and the collision vertices are told with the same kind, so their
        // addresses must differ to show that they are two buffers.
        CHILD_EXPECT(calls[4].args[0] != 0 && calls[4].args[0] != calls[2].args[0]);
        return 0;
    });
}

TEST(TrackLoad, ListsGoWhereTheFreeAddressIsInTheSecondPool) {
    TrackFilesRom files({OnePiece(TrackOps().Prim(4, 5, 6).End())});
    OnTrack(files, {}, [&] {
        const uint32_t pool = zp2test::TestWord(0x20000);
        // An address here sends the lists to the second pool, whose room is in D_80090D0C. The
        // answer then counts how far D_80090D08 moved, not the main heap's top.
        D_80090D08 = pool;
        D_80090D0C = 0x80000;
        const uint32_t took = func_800521BC(kTrack);
        CHILD_EXPECT_EQ(D_801786A8, pool);
        CHILD_EXPECT_EQ(D_80090CF8, zp2test::GameCore::HeapBase());  // the main heap untouched
        CHILD_EXPECT_EQ(took, D_80090D08 - pool);
        const TrackPiece& p = GamePtr<TrackPiece>(Header(D_8017CCB8).pieces)[0];
        CHILD_EXPECT(p.list > pool && p.list < D_80090D08);
        CHILD_EXPECT_EQ(GamePtr<uint32_t>(p.list)[5], 0x04050680);
        return 0;
    });
    // A pool too small for the lists stops the load rather than write past it.
    auto r = InChild(files.Rom(), files.First(), {}, [&] {
        D_80090D08 = zp2test::TestWord(0x20000);
        // The shared list alone needs 184 bytes, so 100 cannot hold even the first thing the load
        // writes.
        D_80090D0C = 100;
        func_800521BC(kTrack);
        return 0;
    });
    EXPECT_EQ(r.signal, SIGABRT) << r.err;
    EXPECT_NE(r.err.find("[zp2] track blocks: the heap cannot hold track 2\n"), std::string::npos) << r.err;
}

TEST(TrackLoad, TrackTableComesFromTheRomFill) {
    zp2test::SyntheticRom rom;
    // InChild is not used here because it writes the table word by hand, and this word has to come
    // from the ROM when the core is set up.
    TrackFilesRom files({OnePiece(TrackOps().Prim(9, 9, 9).End()), OnePiece(TrackOps().End())}, 0x00B80000, 0);
    files.Into(rom, kTrack);
    auto r = zp2test::RunInChild([&] {
        return zp2test::CallOnGameThread(
            [&] {
                zp2test::GameCore core(rom);
                SetRace({});
                CHILD_EXPECT_EQ(D_8004B9C8[kTrack], 0x00B80000);
                func_800521BC(kTrack);
                CHILD_EXPECT(Node(D_80174BF8).next != 0);
                const TrackPiece& p = GamePtr<TrackPiece>(Header(D_8017CCB8).pieces)[0];
                CHILD_EXPECT_EQ(GamePtr<uint32_t>(p.list)[5], 0x09090980);
                return 0;
            },
            1);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TrackLoad, ChainLeadingBackEndsAtTheRepeatedFile) {
    std::vector<TrackBlockFile> blocks = {OnePiece(TrackOps().End()), OnePiece(TrackOps().End()),
                                          OnePiece(TrackOps().End())};
    // Placed once only to learn the addresses. The last file's next is then pointed at the second
    // file, counted from the first, and the files are placed again. This works because a changed
    // next leaves the addresses as they were.
    TrackFilesRom placed(blocks);
    blocks[2].next = placed.At(1) - placed.At(0);
    TrackFilesRom files(blocks);
    OnTrack(files, {}, [&] {
        zp2test::LogCapture log;
        func_800521BC(kTrack);
        int nodes = 0;
        for (uint32_t n = D_80174BF8; n != 0; n = Node(n).next) ++nodes;
        // The files run 0, 1, 2 and back to 1. The repeated file gets no second node, so the walk
        // above ends instead of going round for good.
        CHILD_EXPECT_EQ(nodes, 3);
        char want[160];
        std::snprintf(want, sizeof want,
                      "[zp2] track blocks: track %d leads back to its block file at %08X; the chain ends there\n", kTrack,
                      files.At(1));
        CHILD_EXPECT(log.Text().find(want) != std::string::npos);
        return 0;
    });
}

// One load that must abort, with the log text that has to appear in the child's error output
// before it does.
struct AbortCase {
    const char* name;
    TrackBlockFile block;
    std::string line;
    uint32_t heapRoom = 0;  // bytes left below the limit, 0 for the whole heap
};

TEST(TrackLoad, TracksThatCannotBeHeldStopTheGame) {
    const std::string heap = "[zp2] track blocks: the heap cannot hold track 2\n";
    TrackBlockFile endless = OnePiece(TrackOps());
    endless.stream = std::vector<uint8_t>(40000, 3);  // colour commands, no opcode 0 in sight
    TrackBlockFile vertices = OnePiece(TrackOps().End());
    vertices.renderVertices = 0x08000000;  // 16 times that passes 2 GiB
    TrackBlockFile textures = OnePiece(TrackOps().End());
    TrackBlockFile outside = OnePiece(TrackOps().End());
    // 256 + 376 = 632, past the 440 (1B8) bytes of the chunk, which keeps its default size here.
    outside.recordOffset = 0x100;
    TrackBlockFile wrapped = OnePiece(TrackOps().End());
    // In 32 bits 0xFFFFFF00 + 376 wraps to 120, which is below 440. A check of the sum alone would
    // let this record through, so the offset has to be tested without wrapping.
    wrapped.recordOffset = 0xFFFFFF00;
    // The rooms pick where the load runs out: 160 bytes is less than the shared list's 184, while
    // 2048 holds that list but not the block that follows.
    const AbortCase kCases[] = {
        {"a stream without its end", endless, heap, 65536},
        {"vertex counts past 2 GiB", vertices, heap, 0},
        {"a heap too small for the blocks", textures, heap, 2048},
        {"a heap too small for the shared list", textures, heap, 160},
        {"a record outside its chunk", outside,
         "[zp2] track blocks: header at 100 outside 1B8 bytes\n"
         "[zp2] track blocks: track 2 cannot load: block 0 has its record outside its data\n"},
        {"a record offset before its chunk", wrapped,
         "[zp2] track blocks: header at FFFFFF00 outside 1B8 bytes\n"
         "[zp2] track blocks: track 2 cannot load: block 0 has its record outside its data\n"},
    };
    for (const AbortCase& c : kCases) {
        TrackFilesRom files({c.block});
        // The limited heap: its top moved up to the room left below the limit.
        const uint32_t room = c.heapRoom;
        auto r = InChild(files.Rom(), files.First(), {}, [&] {
            // Moves the heap top and not the limit, so the load meets its usual limit with only
            // this much left. A room of 0 leaves the heap as the core set it up.
            if (room) D_80090CF8 = zp2test::GameCore::HeapLimit() - room;
            func_800521BC(kTrack);
            return 0;
        });
        // The signal is checked and not the exit code, since a load that wrongly returned would
        // end the child with 0.
        EXPECT_EQ(r.signal, SIGABRT) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.name << "\n" << r.err;
    }
}

TEST(TrackLoad, TrackFillingTheHeapExactlyLoads) {
    TrackFilesRom files({OnePiece(TrackOps().Prim(1, 1, 1).End())});
    OnTrack(files, {}, [&] {
        // The size it takes, then the same load with just that room.
        const uint32_t size = func_800521BC(kTrack);
        // The first load's memory is given back before the second, which starts at a top placed so
        // that its last byte is the last one below the limit. One byte of extra padding or a limit
        // check that refused equality would fail it.
        zp2test::GameCore::ResetHeap();
        D_80090CF8 = zp2test::GameCore::HeapLimit() - size;
        CHILD_EXPECT_EQ(func_800521BC(kTrack), size);
        CHILD_EXPECT_EQ(D_80090CF8, zp2test::GameCore::HeapLimit());
        return 0;
    });
}

}  // namespace
