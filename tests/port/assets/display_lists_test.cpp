// The display-list finder on buffers (no game memory: every address that is
// not inside the buffer stays unresolved).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "port/assets/assets.h"
#include "tests/support/be_bytes.h"
#include "tests/support/display_lists.h"

namespace {

using Bytes = std::vector<uint8_t>;
using zp2test::BeBytes;
using zp2test::DisplayList;
using zp2test::GetBe32;

// Tests how display lists are found in a raw buffer and converted in place, together with the
// vertices, matrices and viewports they name. Small builders put big-endian commands and data
// together, and the expected bytes come from swapping known offsets in a copy. The tests then vary
// what the finder is given: its own segment, a protected head, a scan window, or a module whose
// plain offsets count as addresses. The module tests also check which ranges are recorded, and in
// what order.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Vertices(int n, int16_t base = 1) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        // Each vertex starts 16 higher than the one before, so a vertex that is skipped or
        // converted in place of another shows up in the comparison.
        const auto k = int16_t(base + 16 * i);
        Bytes v = zp2test::Vertex(k, int16_t(k + 1), int16_t(-k), 0x0102, int16_t(k + 4), int16_t(k + 5),
                                  0xA1B2C3D4u + uint32_t(i));
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

// What conversion does to the commands and vertices it touches.
void SwapCommand(Bytes& b, size_t at) {
    // The two 32-bit words of a command are reversed separately; they do not trade places.
    for (size_t w = at; w < at + 8; w += 4) std::reverse(b.begin() + long(w), b.begin() + long(w) + 4);
}
// Only the first 12 bytes are six 16-bit values. The last 4 are single colour bytes, which have no
// byte order and stay.
void SwapVertex(Bytes& b, size_t at) {
    for (size_t f = at; f < at + 12; f += 2) std::swap(b[f], b[f + 1]);
}

// G_VTX of 4 vertices at segment 5 offset 0x20, G_TRI1, G_ENDDL, 8 zero
// bytes, the 4 vertices: 96 bytes.
Bytes HandWorked() {
    // In 01004008 the count 4 sits above bit 12 and the low byte is the end slot doubled, 4 x 2 =
    // 8. The triangle's indices are doubled too: 00, 02, 04 stand for vertices 0, 1 and 2. Three
    // commands and 8 bytes of padding take 32 bytes, which puts the vertices at 0x20.
    Bytes b = Cat({DisplayList().Cmd(0x01004008, 0x05000020).Cmd(0x05000204, 0).End(), Bytes(8), Vertices(4)});
    EXPECT_EQ(b.size(), 96u);
    return b;
}

// Pass false where the finder cannot resolve the vertex address: the list is still converted, but
// the 64 vertex bytes stay big-endian.
Bytes HandWorkedConverted(bool vertices) {
    Bytes b = HandWorked();
    for (size_t c = 0; c < 24; c += 8) SwapCommand(b, c);
    if (vertices)
        for (size_t v = 0x20; v < 96; v += 16) SwapVertex(b, v);
    return b;
}

TEST(DisplayLists, HandWorkedBufferConvertsItsCommandsAndVertices) {
    Bytes b = HandWorked();
    const Bytes before = b;
    ASSERT_EQ(zp2_convert_dls(b.data(), 96), 1);
    // These bytes are written out by hand so that the result does not rest on SwapCommand alone:
    // 01 00 40 08 becomes 08 40 00 01, and 05 00 00 20 becomes 20 00 00 05.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0x08, 0x40, 0x00, 0x01, 0x20, 0x00, 0x00, 0x05}));
    for (size_t v = 0x20; v < 96; v += 16) {
        for (size_t f = 0; f < 12; f += 2) {
            EXPECT_EQ(b[v + f], before[v + f + 1]) << v << "+" << f;
            EXPECT_EQ(b[v + f + 1], before[v + f]) << v << "+" << f;
        }
        EXPECT_EQ(GetBe32(&b[v + 12]), GetBe32(&before[v + 12])) << "colour bytes stay";
    }
    EXPECT_EQ(b, HandWorkedConverted(true));
}

// A buffer, how many lists it holds, and which 8-byte commands and 16-byte
// vertices end up converted.
struct FinderCase {
    const char* name;
    Bytes buffer;
    // A list counts once it has an end and at least one valid command before that end.
    int lists;
    // Byte offsets from the start of the buffer. Commands left out of this list must keep their
    // big-endian bytes.
    std::vector<size_t> commands;
    std::vector<size_t> vertices;
};

std::vector<FinderCase> FinderCases() {
    // A command that stops the walk drops the commands before it, and a new list may start right
    // after it. With a triangle at 0, a bad G_TRI2 at 8, a good one at 16 and the end at 24, only
    // 16 and 24 are converted. In the first case the five commands end at 40 and 8 bytes of
    // padding put the vertex at 0x30, outside both lists but named by the first.
    return {
        {"two lists back to back are found apart",
         Cat({DisplayList().Vtx(0x05000030, 1).End().PipeSync().Tri1(0, 0, 0).End(), Bytes(8), Vertices(1)}),
         2, {0, 8, 16, 24, 32}, {0x30}},
        {"a lone end command stays big-endian and uncounted",
         Cat({DisplayList().End(), Vertices(1)}), 0, {}, {}},
        {"an end command after invalid data stays big-endian and uncounted",
         DisplayList().Cmd(0x08000000, 0).Cmd(0xDD000000, 0).End(), 0, {}, {}},
        {"a zero command before the end is walked over",
         DisplayList().Cmd(0x08000000, 0).Cmd(0, 0).End(), 1, {8, 16}, {}},
        {"a branch to 12345678 ends no list",
         DisplayList().Tri1(0, 1, 2).Dl(0x12345678, true).Tri1(0, 1, 2), 0, {}, {}},
        {"a branch to 12345678 stops the walk",
         DisplayList().Tri1(0, 1, 2).Dl(0x12345678, true).Tri1(0, 1, 2).End(), 1, {16, 24}, {}},
        {"a branch to a segmented address ends a list",
         DisplayList().Tri1(0, 1, 2).Dl(0x06000000, true).Tri1(0, 1, 2), 1, {0, 8}, {}},
        {"a branch to N64 RAM ends a list and a call is walked over",
         DisplayList().Dl(0x06000100).Dl(0x80100000, true), 1, {0, 8}, {}},
        {"branches just outside N64 RAM end no list",
         DisplayList().Tri1(0, 1, 2).Dl(0x7FFFFFFF, true).Tri1(0, 1, 2).Dl(0x80800000, true), 0, {}, {}},
        {"a branch to the last N64 RAM address ends a list",
         DisplayList().Tri1(0, 1, 2).Dl(0x807FFFFF, true), 1, {0, 8}, {}},
        {"a block two lists share is converted once",
         Cat({DisplayList().Vtx(0x05000020, 2).End().Vtx(0x05000020, 2).End(), Vertices(2)}), 2,
         {0, 8, 16, 24}, {0x20, 0x30}},
        {"blocks that overlap are converted vertex by vertex, the shared one once",
         Cat({DisplayList().Vtx(0x05000030, 2).Vtx(0x05000020, 2).End(), Bytes(8), Vertices(3)}), 1, {0, 8, 16},
         {0x20, 0x30, 0x40}},
        {"33 vertices stop the walk",
         Cat({DisplayList().Vtx(0x05000020, 33).Tri1(0, 1, 2).End(), Bytes(8), Vertices(1)}), 1, {8, 16}, {}},
        {"32 vertices are walked over; a block past the buffer stays unresolved",
         Cat({DisplayList().Vtx(0x05000020, 32).Tri1(0, 1, 2).End(), Bytes(8), Vertices(1)}), 1, {0, 8, 16}, {}},
        {"a vertex slot end past 64 stops the walk; 64 itself is walked over",
         DisplayList().Cmd(0x01001000 | 65 << 1, 0x05000100).Cmd(0x01001000 | 64 << 1, 0x05000100).Tri1(0, 0, 0).End(),
         1, {8, 16, 24}, {}},
        {"more vertices than slots before their end stops the walk",
         DisplayList().Cmd(0x01002000 | 1 << 1, 0x05000100).Cmd(0x01002000 | 2 << 1, 0x05000100).End(), 1, {8, 16}, {}},
        {"a G_VTX with bit 0 set stops the walk",
         DisplayList().Cmd(0x01001003, 0x05000100).Cmd(0x01001002, 0x05000100).End(), 1, {8, 16}, {}},
        {"triangles with odd vertex indices stop the walk",
         DisplayList().Tri1(0, 1, 2).Cmd(0x05000203, 0).Tri2(0, 1, 2, 3, 4, 5).Quad(0, 1, 2, 3).End(), 1,
         {16, 24, 32}, {}},
        {"a G_TRI1 with a second word stops the walk",
         DisplayList().Cmd(0x05000204, 4).Tri1(0, 1, 2).End(), 1, {8, 16}, {}},
        {"a G_TRI2 with a top byte in its second word stops the walk",
         DisplayList().Tri1(0, 1, 2).Cmd(0x06000204, 0x01000204).Tri2(0, 1, 2, 2, 1, 0).End(), 1, {16, 24}, {}},
        {"a G_QUAD with an odd index in its second word stops the walk",
         DisplayList().Tri1(0, 1, 2).Cmd(0x07000204, 0x00010204).Quad(0, 1, 2, 3).End(), 1, {16, 24}, {}},
        {"a load sync with a non-zero word stops the walk",
         DisplayList().LoadSync().Cmd(0xE6000000, 1).FullSync().TileSync().End(), 1, {16, 24, 32}, {}},
        {"a matrix must be a 64-byte one and a pop must pop one",
         DisplayList().Mtx(0x80100000).Cmd(0xDA370000, 0x80100000).PopMtx().Cmd(0xD8380001, 64).Mtx(0x06000000).End(),
         1, {32, 40}, {}},
        {"texture and segment commands are walked over",
         DisplayList().SetTImg(0, 2, 32, 0x06000000).LoadBlock(7, 1024).LoadTlut(7, 16).LoadTile(7, 32, 32)
             .Segment(6, 0x80100000).Cmd(0xD7000002, 0xFFFFFFFF).Cmd(0xD9000000, 0).Cmd(0xE3001001, 0).End(),
         1, {0, 8, 16, 24, 32, 40, 48, 56, 64}, {}},
        {"an image at an implausible address stops the walk",
         DisplayList().SetTImg(0, 2, 32, 0x40000000).Cmd(0xFE000000, 0x06000000).Cmd(0xFF000000, 0x80000000).End(),
         1, {8, 16, 24}, {}},
        {"a G_VTX at an implausible address stops the walk",
         DisplayList().Vtx(0x12000000, 1).Vtx(0x00000040, 1).Vtx(0x0F000100, 1).End(), 1, {16, 24}, {}},
    };
}

TEST(DisplayLists, FinderCases) {
    // The case is taken by value because the conversion overwrites its buffer.
    for (FinderCase c : FinderCases()) {
        SCOPED_TRACE(c.name);
        // The expected bytes start as the untouched input and change only at the listed offsets,
        // so a change anywhere else fails the comparison.
        Bytes want = c.buffer;
        for (size_t at : c.commands) SwapCommand(want, at);
        for (size_t at : c.vertices) SwapVertex(want, at);
        EXPECT_EQ(zp2_convert_dls(c.buffer.data(), uint32_t(c.buffer.size())), c.lists);
        EXPECT_EQ(c.buffer, want);
    }
}

TEST(DisplayLists, LengthIsTakenInWholeCommands) {
    Bytes b = HandWorked();
    // 23 bytes hold two whole commands, the G_VTX and the G_TRI1. Without an end they are no list,
    // and the buffer stays fit for the next calls.
    EXPECT_EQ(zp2_convert_dls(b.data(), 23), 0) << "the end command is cut off";
    EXPECT_EQ(b, HandWorked());
    EXPECT_EQ(zp2_convert_dls(nullptr, 96), 0);
    // Segment 5 offset 0x20 needs the buffer's 64 vertex bytes: a length
    // short of them leaves the block unresolved.
    EXPECT_EQ(zp2_convert_dls(b.data(), 95), 1);
    // The vertices need bytes 32 to 96, one more than the 95 given. The block is left out as a
    // whole, not converted up to the last vertex that fits.
    EXPECT_EQ(b, HandWorkedConverted(false));
}

TEST(DisplayLists, UnalignedBufferConvertsTheSame) {
    // The spare byte in front puts the commands and vertices one byte off their usual alignment.
    Bytes padded(97);
    const Bytes hand = HandWorked();
    std::memcpy(padded.data() + 1, hand.data(), 96);
    EXPECT_EQ(zp2_convert_dls(padded.data() + 1, 96), 1);
    EXPECT_EQ(Bytes(padded.begin() + 1, padded.end()), HandWorkedConverted(true));
}

TEST(DisplayLists, OwnSegmentResolvesOnlyItsAddresses) {
    Bytes b = HandWorked();
    // With segment 6 as the buffer's own, the address 05000020 no longer points into it. The
    // address is still plausible, so the list is accepted without its vertices.
    EXPECT_EQ(zp2_convert_dls_seg(b.data(), 96, 6), 1);
    EXPECT_EQ(b, HandWorkedConverted(false)) << "commands converted, vertices not";
    b = HandWorked();
    EXPECT_EQ(zp2_convert_dls_seg(b.data(), 96, 5), 1);
    EXPECT_EQ(b, HandWorkedConverted(true));
    b = HandWorked();
    // Without a segment argument the buffer is segment 5 again. If the 6 from the first call were
    // still set, the vertices would stay big-endian.
    EXPECT_EQ(zp2_convert_dls(b.data(), 96), 1) << "the segment holds for its call only";
    EXPECT_EQ(b, HandWorkedConverted(true));
}

TEST(DisplayLists, ProtectedHeadIsNeverAListNorATarget) {
    Bytes b = HandWorked();
    // A head of 0x28 = 40 bytes covers all three commands, which end at 24.
    EXPECT_EQ(zp2_convert_dls_skip(b.data(), 96, 0x28), 0);
    EXPECT_EQ(b, HandWorked());
    // 0x11 = 17 is raised to 24, the next multiple of 8, which covers the end command at 16 as
    // well.
    EXPECT_EQ(zp2_convert_dls_skip(b.data(), 96, 0x11), 0) << "the head is raised to whole commands";
    EXPECT_EQ(b, HandWorked());

    // A head of 16 bytes holding a vertex the list after it names.
    const Bytes headed =
        Cat({Vertices(1), DisplayList().Vtx(0x05000000, 1).Vtx(0x05000030, 1).End(), Bytes(8), Vertices(1, 99)});
    Bytes want = headed;
    // The list starts right after the 16-byte head, with commands at 16, 24 and 32. With 8 bytes
    // of padding its second vertex lies at 0x30.
    for (size_t c : {16, 24, 32}) SwapCommand(want, c);
    SwapVertex(want, 0x30);
    b = headed;
    // The command that names the protected vertex is still converted; only its target is left
    // alone.
    EXPECT_EQ(zp2_convert_dls_skip(b.data(), uint32_t(b.size()), 16), 1);
    EXPECT_EQ(b, want) << "the vertex in the head stays";
    b = headed;
    EXPECT_EQ(zp2_convert_dls(b.data(), uint32_t(b.size())), 1) << "the head holds for its call only";
    // Without a head the vertex at 0 is converted as well, and that is the only difference between
    // the two results.
    SwapVertex(want, 0);
    EXPECT_EQ(b, want);
}

TEST(DisplayLists, RangeScansOnlyItsWindow) {
    // The first list takes bytes 0 to 16 and the second 16 to 40; the vertex that the first one
    // names is at 48.
    const Bytes two = Cat({DisplayList().Vtx(0x05000030, 1).End().PipeSync().Tri1(0, 0, 0).End(), Bytes(8), Vertices(1)});
    Bytes b = two;
    // The last three numbers are the head, the window's start and its length. A window starting at
    // 64 or 65 holds no byte of this 64-byte buffer.
    EXPECT_EQ(zp2_convert_dls_range(b.data(), 64, 0, 64, 100), 0);
    EXPECT_EQ(zp2_convert_dls_range(b.data(), 64, 0, 65, 8), 0);
    EXPECT_EQ(b, two);

    // The second list alone.
    Bytes want = two;
    for (size_t c : {16, 24, 32}) SwapCommand(want, c);
    EXPECT_EQ(zp2_convert_dls_range(b.data(), 64, 0, 16, 24), 1);
    EXPECT_EQ(b, want);

    // A window that cuts off the end command finds nothing.
    b = two;
    // 23 bytes from 16 reach only to 39, one byte short of the end command's last.
    EXPECT_EQ(zp2_convert_dls_range(b.data(), 64, 0, 16, 23), 0);
    EXPECT_EQ(b, two);

    // The first list's vertex lies outside the window but inside the buffer.
    want = two;
    for (size_t c : {0, 8}) SwapCommand(want, c);
    SwapVertex(want, 0x30);
    // The window limits where commands are looked for, not what they may name: the vertex at 0x30
    // is converted from a window of 16 bytes.
    EXPECT_EQ(zp2_convert_dls_range(b.data(), 64, 0, 0, 16), 1);
    EXPECT_EQ(b, want);

    // The head applies from the buffer start, not from the window.
    b = HandWorked();
    EXPECT_EQ(zp2_convert_dls_range(b.data(), 96, 0x28, 0, 96), 0);
    // The window starts at 8, inside the head of 24 bytes, yet the G_TRI1 at 8 and the end at 16
    // are found and converted. The head therefore only has an effect on a scan from the buffer's
    // start.
    EXPECT_EQ(zp2_convert_dls_range(b.data(), 96, 0x18, 8, 88), 1) << "a window past the start is not protected";
    const Bytes hand = HandWorked();
    // The G_VTX at 0 lies before the window and keeps its bytes, while the next command must have
    // changed.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), Bytes(hand.begin(), hand.begin() + 8));
    EXPECT_NE(Bytes(b.begin() + 8, b.begin() + 16), Bytes(hand.begin() + 8, hand.begin() + 16));
}

// Pairs can be compared directly, and keeping the order lets the tests check when each range was
// recorded as well as which ones were.
std::vector<std::pair<uint8_t*, size_t>> Spans(const std::vector<Zp2HostRange>& kept) {
    std::vector<std::pair<uint8_t*, size_t>> out;
    for (const Zp2HostRange& r : kept) out.emplace_back(static_cast<uint8_t*>(r.ptr), r.length);
    return out;
}

TEST(DisplayLists, ModuleOffsetsResolveAgainstTheModule) {
    // The vertex address is a plain 0x20 without a segment, which means something only while the
    // module's own size is known.
    Bytes b = Cat({DisplayList().Cmd(0x01004008, 0x00000020).Cmd(0x05000204, 0).End(), Bytes(8), Vertices(4)});
    std::set<uint32_t> offsets;
    std::vector<Zp2HostRange> kept;
    EXPECT_EQ(Zp2ConvertModuleDls(b.data(), 96, &offsets, &kept), 1);
    Bytes want = Cat({DisplayList().Cmd(0x01004008, 0x00000020).Cmd(0x05000204, 0).End(), Bytes(8), Vertices(4)});
    for (size_t c : {0, 8, 16}) SwapCommand(want, c);
    for (size_t v = 0x20; v < 96; v += 16) SwapVertex(want, v);
    EXPECT_EQ(b, want);
    // Both words of each converted command are listed by byte offset: three commands give 0 to 20
    // in steps of 4. The vertices are not in this set.
    EXPECT_EQ(offsets, (std::set<uint32_t>{0, 4, 8, 12, 16, 20}));
    uint8_t* m = b.data();
    // A command's data is recorded before the command itself, so the 64 vertex bytes come ahead of
    // the G_VTX that names them.
    EXPECT_EQ(Spans(kept), (std::vector<std::pair<uint8_t*, size_t>>{{m + 0x20, 64}, {m, 8}, {m + 8, 8}, {m + 16, 8}}));

    // The module size holds for its call only: offset 0x20 is no address now.
    b = Cat({DisplayList().Cmd(0x01004008, 0x00000020).Cmd(0x05000204, 0).End(), Bytes(8), Vertices(4)});
    want = b;
    // Outside a module 0x20 is an implausible address. The G_VTX stops the walk, and only the
    // triangle and the end after it form a list.
    for (size_t c : {8, 16}) SwapCommand(want, c);
    EXPECT_EQ(zp2_convert_dls(b.data(), 96), 1);
    EXPECT_EQ(b, want);
}

TEST(DisplayLists, ModuleKeepsBlocksAndTexturesWithoutSets) {
    // Vertices by offset, a matrix by segmented address and a texture; the
    // bytes come out the same without the sets.
    const Bytes module = Cat({DisplayList().Vtx(0x40, 2).Mtx(0x05000060).SetTImg(0, 2, 4, 0xA0).LoadBlock(7, 16)
                                  .Tri1(0, 1, 0).End(),
                              Bytes(16), Vertices(2), BeBytes().Fill(64, 0).bytes(), BeBytes().Fill(32, 0x5A).bytes()});
    // Six commands and 16 bytes of padding end at 0x40. The vertices follow up to 0x60, the matrix
    // up to 0xA0 and the texture up to 0xC0.
    ASSERT_EQ(module.size(), 0xC0u);
    Bytes b = module;
    // Reversing zeros would not show, so the matrix gets 64 different bytes.
    for (size_t i = 0; i < 64; ++i) b[0x60 + i] = uint8_t(i);
    const Bytes start = b;
    std::set<uint32_t> offsets;
    std::vector<Zp2HostRange> kept;
    EXPECT_EQ(Zp2ConvertModuleDls(b.data(), uint32_t(b.size()), &offsets, &kept), 1);
    uint8_t* m = b.data();
    // The texture range comes just before the command at 24, the load, and not before the
    // G_SETTIMG at 16, because only the load tells how much is read: 16 texels of 2 bytes are 32
    // bytes.
    EXPECT_EQ(Spans(kept), (std::vector<std::pair<uint8_t*, size_t>>{{m + 0x40, 32}, {m, 8}, {m + 0x60, 64}, {m + 8, 8},
                                                                       {m + 16, 8}, {m + 0xA0, 32}, {m + 24, 8},
                                                                       {m + 32, 8}, {m + 40, 8}}));
    // Six commands of two words each.
    EXPECT_EQ(offsets.size(), 12u);
    for (size_t i = 0; i < 64; i += 4)
        EXPECT_EQ(GetBe32(&b[0x60 + i]), __builtin_bswap32(GetBe32(&start[0x60 + i]))) << "matrix word " << i / 4;
    EXPECT_EQ(Bytes(b.begin() + 0xA0, b.end()), Bytes(32, 0x5A)) << "texture bytes never change";

    Bytes again = start;
    // Both sets may be null; that only turns off the recording.
    EXPECT_EQ(Zp2ConvertModuleDls(again.data(), uint32_t(again.size()), nullptr, nullptr), 1);
    EXPECT_EQ(again, b);
}

// Each load after G_SETTIMG FD10001F (16-bit texels, width 32).
struct LoadCase {
    const char* name;
    uint32_t w0;
    uint32_t w1;
    // Number of texture bytes that the load must add to the recorded ranges.
    size_t kept;
};

TEST(DisplayLists, TextureLoadsKeepTheirBytes) {
    // Each load stores its last index, not a count. G_LOADBLOCK has 3FF, so 1,024 texels or 2,048
    // bytes. The other two count in quarters: 03C is 60 / 4 = 15, so 16 palette entries or 32
    // bytes, and 07C is 31 in both directions, so 32 x 32 texels or 2,048 bytes.
    const LoadCase cases[] = {
        {"G_LOADBLOCK", 0xF3000000, 0x073FF000, 2048},
        {"G_LOADTLUT", 0xF0000000, 0x0703C000, 32},
        {"G_LOADTILE", 0xF4000000, 0x0707C07C, 2048},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = Cat({DisplayList().Cmd(0xFD10001F, 0x05000020).Cmd(c.w0, c.w1).End(), Bytes(8), Bytes(2048, 0xC3)});
        std::vector<Zp2HostRange> kept;
        EXPECT_EQ(Zp2ConvertModuleDls(b.data(), uint32_t(b.size()), nullptr, &kept), 1);
        uint8_t* m = b.data();
        // The image's range stands between the first two commands, since the load records it just
        // before itself.
        EXPECT_EQ(Spans(kept), (std::vector<std::pair<uint8_t*, size_t>>{{m, 8}, {m + 0x20, c.kept}, {m + 8, 8}, {m + 16, 8}}));
        EXPECT_EQ(Bytes(b.begin() + 0x20, b.end()), Bytes(2048, 0xC3));
    }
}

TEST(DisplayLists, TextureIsForgottenAtTheNextList) {
    // The image is set in the first list and the load stands in the second. If the image were
    // carried over, a range of 32 bytes at 0x40 would appear.
    Bytes b = Cat({DisplayList().SetTImg(0, 2, 32, 0x05000040).End().LoadBlock(7, 16).End(), Bytes(32), Bytes(32, 0x11)});
    std::vector<Zp2HostRange> kept;
    EXPECT_EQ(Zp2ConvertModuleDls(b.data(), uint32_t(b.size()), nullptr, &kept), 2);
    uint8_t* m = b.data();
    EXPECT_EQ(Spans(kept), (std::vector<std::pair<uint8_t*, size_t>>{{m, 8}, {m + 8, 8}, {m + 16, 8}, {m + 24, 8}}));

    // A load before any G_SETTIMG of its list keeps nothing either; one that
    // reaches past the module stays unresolved.
    b = Cat({DisplayList().LoadBlock(7, 16).SetTImg(0, 2, 32, 0x05000020).LoadBlock(7, 17).End(), Bytes(32, 0x11)});
    // Emptied so that only the ranges of the next call are compared.
    kept.clear();
    EXPECT_EQ(Zp2ConvertModuleDls(b.data(), uint32_t(b.size()), nullptr, &kept), 1);
    // The assignment above may have given the buffer new storage, so the base pointer is taken
    // again.
    m = b.data();
    EXPECT_EQ(Spans(kept), (std::vector<std::pair<uint8_t*, size_t>>{{m, 8}, {m + 8, 8}, {m + 16, 8}, {m + 24, 8}}));
}

// The data a command names, by what conversion does to its 64 bytes.
struct DataCase {
    const char* name;
    uint32_t w0;
    size_t swapWidth;  // 2 or 4: every value reversed; 0: untouched
    size_t swapped;    // bytes reversed from the start
};

TEST(DisplayLists, MatricesAndViewportsAreReversedOtherMovesAreNot) {
    const DataCase cases[] = {
        {"G_MTX: sixteen 32-bit words", 0xDA380003, 4, 64},
        {"G_MOVEMEM viewport: eight 16-bit values", 0xDC080008, 2, 16},
        {"G_MOVEMEM of lights: only the command", 0xDC08000A, 0, 0},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(64);
        // Neighbouring bytes differ, so each reversal shows and its width can be told.
        for (size_t i = 0; i < 64; ++i) data[i] = uint8_t(0x40 + i);
        // Both commands name the same 64 bytes. A second reversal would restore the original bytes
        // and fail the comparison.
        Bytes b = Cat({DisplayList().Cmd(c.w0, 0x05000020).Cmd(c.w0, 0x05000020).End(), Bytes(8), data});
        Bytes want = b;
        for (size_t at : {0, 8, 16}) SwapCommand(want, at);
        // A width of 0 ends the loop at once, leaving only the commands swapped. For the viewport
        // it stops after 16 bytes, so the other 48 must stay as they were.
        for (size_t i = 0; c.swapWidth && i < c.swapped; i += c.swapWidth)
            std::reverse(want.begin() + long(0x20 + i), want.begin() + long(0x20 + i + c.swapWidth));
        EXPECT_EQ(zp2_convert_dls(b.data(), uint32_t(b.size())), 1);
        EXPECT_EQ(b, want) << "named twice, converted once";
    }
}

}  // namespace
