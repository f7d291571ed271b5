// What the commands of the game's lists do to the interpreter, run through
// the step from lists placed in game memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "port/interp/screen.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/zp2_hooks.h"
#include "tests/portkit/core/log_capture.h"
#include "tests/renderer/interpreter/handlers_fixture.h"
#include "tests/renderer/interpreter/interpreter_fixture.h"
#include "tests/support/display_lists.h"
#include "tests/support/log_capture.h"

namespace {
// One call to zp2_audit_use, with its arguments as they were passed.
struct AuditUse {
    uint32_t use;
    const void* address;
    uint32_t size, cmd;
};
// Grows with each audited call in the whole process, so a test that reads it has to clear it
// first.
std::vector<AuditUse> sUses;
}  // namespace

// These names follow the linker's --wrap option: calls to zp2_audit_use arrive at the __wrap_
// function, and the __real_ name reaches the original. C linkage keeps both names as the linker
// expects them. The wrapper records the call and then forwards it, so the audit itself still
// happens.
extern "C" void __real_zp2_audit_use(uint32_t use, const void* address, uint32_t size, uint32_t cmdN64);
extern "C" void __wrap_zp2_audit_use(uint32_t use, const void* address, uint32_t size, uint32_t cmdN64) {
    sUses.push_back({use, address, size, cmdN64});
    __real_zp2_audit_use(use, address, size, cmdN64);
}

namespace {

using Fast::Interpreter;
using zp2test::DisplayList;
using zp2test::HostVertex;
using zp2test::Placed;
using zp2test::RowSpy;
using Cycle = DisplayList::Cycle;

// Adds known vertices and an identity matrix to the fixture. Since the matrices are identity, a
// drawn or loaded x equals the x that was put in and thus tells which vertex was used.
class Commands : public zp2test::HandlersFixture {
protected:
    // Four converted vertices at kData whose x is 100, 200, 300, 400.
    Placed FourVertices() {
        std::vector<uint8_t> bytes;
        for (int i = 1; i <= 4; ++i) {
            const std::vector<uint8_t> v = HostVertex(int16_t(100 * i), 0, 0, 0, 0, 0, 0xFFFFFFFF);
            bytes.insert(bytes.end(), v.begin(), v.end());
        }
        return zp2test::Place(kData, bytes);
    }
    // Loaded vertices 0 to 7 at x = i / 10, and the rest unloaded (x = -99).
    void TenthVertices() {
        // y alternates between 0 and 0.5, so neighbouring vertices do not lie on one line and
        // their triangles have an area.
        for (int i = 0; i < Fast::kMaxVertices; ++i) Vtx(i, i < 8 ? float(i) / 10 : -99, 0.5f * float(i % 2));
    }
    Placed Matrix() {
        const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        // Placed 0x100 above kData, clear of the 64 bytes that FourVertices writes there, so a
        // test can use both.
        return zp2test::Place(kData + 0x100, zp2test::FixedMatrix(id));
    }
    // Returns a reference, so tests both read and set the interpreter's own state through it.
    Fast::RdpState& Rdp() { return in.mRdp.mState; }
    // Runs the list fill builds over vertices 0 to 7 at tenths: the x of each vertex drawn.
    std::vector<float> Drawn(const std::function<void(DisplayList&)>& fill) {
        // Both are cleared together because DrawnX pairs the n-th draw line with the n-th batch.
        // Its flush at the end also leaves no triangles pending for the next call.
        rec.calls->clear();
        rec.batches.clear();
        TenthVertices();
        DisplayList l = List();
        fill(l);
        Run(l);
        return DrawnX();
    }
};

// Uses the same division as TenthVertices, so the floats match bit for bit and can be compared
// exactly.
std::vector<float> Tenths(std::initializer_list<int> indices) {
    std::vector<float> out;
    for (int i : indices) out.push_back(float(i) / 10);
    return out;
}

// Each row prepares state, builds a list and checks the result. The loop at the end resets the RDP
// state, geometry mode, interpolation target and segments before each row, so rows do not depend
// on their order for those.
TEST_F(Commands, DecodeTheirFieldsIntoTheState) {
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void(DisplayList&)> list;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"G_GEOMETRYMODE keeps the low 24 bits and clears the top 8",
         [&] { in.mRsp.geometry_mode = 0xFFFFFFFF; }, [](DisplayList& l) { l.Cmd(0xD9FFFFFF, 0); },
         [&] { EXPECT_EQ(in.mRsp.geometry_mode, 0x00FFFFFFu); }},
        {"G_GEOMETRYMODE clears the named bits and sets others",
         [&] { in.mRsp.geometry_mode = 0x00000F0F; },
         [](DisplayList& l) { l.GeometryMode(0x00000003, 0x00020000); },
         [&] { EXPECT_EQ(in.mRsp.geometry_mode, 0x00020F0Cu); }},
        {"G_SETOTHERMODE_H sets bit 13, clears bit 12, leaves the rest and L",
         [&] {
             // 0xD in the fourth digit has bit 12 set and bit 13 clear; the command must swap
             // them, which makes the digit 0xE. The mixed pattern around it would show a write
             // outside the two-bit field.
             Rdp().other_mode_h = 0xA5A5D5A5;
             Rdp().other_mode_l = 0x12345678;
         },
         [](DisplayList& l) { l.Cmd(0xE3001201, 0x00002000); },
         [&] {
             EXPECT_EQ(Rdp().other_mode_h, 0xA5A5E5A5u);
             EXPECT_EQ(Rdp().other_mode_l, 0x12345678u);
         }},
        {"G_SETOTHERMODE_L changes only its field of L",
         [&] {
             Rdp().other_mode_h = 0xFFFFFFFF;
             Rdp().other_mode_l = 0xFFFFFFFF;
         },
         [](DisplayList& l) { l.SetOtherModeL(3, 4, 0x00000028); },
         [&] {
             // The field is four bits from bit 3, mask 0x78. Clearing it in 0xFF leaves 0x87, and
             // adding 0x28 gives 0xAF.
             EXPECT_EQ(Rdp().other_mode_l, 0xFFFFFFAFu);
             EXPECT_EQ(Rdp().other_mode_h, 0xFFFFFFFFu);
         }},
        {"G_RDPSETOTHERMODE sets both halves", nullptr, [](DisplayList& l) { l.Cmd(0xEF123456, 0x89ABCDEF); },
         [&] {
             // H takes the 24 bits of w0 below the command byte, L the whole of w1.
             EXPECT_EQ(Rdp().other_mode_h, 0x00123456u);
             EXPECT_EQ(Rdp().other_mode_l, 0x89ABCDEFu);
         }},
        {"G_SETCOMBINE packs both cycles", nullptr, [](DisplayList& l) { l.Cmd(0xFC000000, 0x00020800); },
         [&] { EXPECT_EQ(Rdp().combine_mode, 0x8008000u); }},
        {"G_SETCOMBINE cycle 1 selectors", nullptr,
         [](DisplayList& l) { l.SetCombine({1, 2, 3, 4, 5, 6, 7, 1}, {0xF, 0xE, 0x1F, 7, 7, 6, 5, 3}); },
         [&] {
             // Each cycle packs to 28 bits: 16 of colour selectors (4, 4, 5 and 3 bits wide) and
             // 12 of alpha (3 bits each). Cycle 0 fills bits 0 to 27 and cycle 1 bits 28 to 55, so
             // the parts must be 64-bit before they are shifted.
             const uint64_t rgb0 = 1 | 2 << 4 | 3 << 8 | 4 << 13, a0 = 5 | 6 << 3 | 7 << 6 | 1 << 9;
             const uint64_t rgb1 = 0xF | 0xE << 4 | 0x1F << 8 | 7 << 13, a1 = 7 | 6 << 3 | 5 << 6 | 3 << 9;
             EXPECT_EQ(Rdp().combine_mode, rgb0 | a0 << 16 | rgb1 << 28 | a1 << 44);
         }},
        {"G_SETFILLCOLOR white", nullptr, [](DisplayList& l) { l.SetFillColor(0xFFFFFFFF); },
         [&] {
             const Fast::RGBA c = Rdp().fill_color;
             EXPECT_EQ(std::vector<int>({c.r, c.g, c.b, c.a}), std::vector<int>({255, 255, 255, 255}));
             // The raw word is kept beside the decoded colour.
             EXPECT_EQ(Rdp().fill_word, 0xFFFFFFFFu);
         }},
        {"G_SETFILLCOLOR red without alpha", nullptr, [](DisplayList& l) { l.SetFillColor(0x0000F800); },
         [&] {
             // The low half 0xF800 is five set bits of red with the alpha bit clear. Full red
             // widens to 255, and alpha becomes 0.
             const Fast::RGBA c = Rdp().fill_color;
             EXPECT_EQ(std::vector<int>({c.r, c.g, c.b, c.a}), std::vector<int>({255, 0, 0, 0}));
         }},
        {"colours are w1's bytes from the top", nullptr,
         [](DisplayList& l) {
             // 0x77 is the level-of-detail fraction checked below; the 3 after it is not looked
             // at.
             l.SetFogColor(0x01020304).SetBlendColor(0x05060708).SetEnvColor(0x090A0B0C).SetPrimColor(0x0D0E0F10, 0x77, 3);
         },
         [&] {
             // Packs a colour back into one word for comparison. Red is cast first because a byte
             // of 128 or more shifted by 24 does not fit a signed int.
             auto bytes = [](const Fast::RGBA& c) { return uint32_t(c.r) << 24 | c.g << 16 | c.b << 8 | c.a; };
             EXPECT_EQ(bytes(Rdp().fog_color), 0x01020304u);
             EXPECT_EQ(bytes(Rdp().blend_color), 0x05060708u);
             EXPECT_EQ(bytes(Rdp().env_color), 0x090A0B0Cu);
             EXPECT_EQ(bytes(Rdp().prim_color), 0x0D0E0F10u);
             EXPECT_EQ(Rdp().prim_lod_fraction, 0x77);
         }},
        {"G_SETCONVERT sign-extends its six 9-bit values", nullptr,
         [](DisplayList& l) { l.SetConvert(-1, 0xFF, -256, 1, -2, 0x100); },
         [&] {
             // Bit 8 is the sign of a 9-bit value: 0x100 reads back as -256, while 0xFF has that
             // bit clear and stays 255.
             const int16_t* k = Rdp().convert_k;
             EXPECT_EQ(std::vector<int>(k, k + 6), std::vector<int>({-1, 255, -256, 1, -2, -256}));
         }},
        {"G_SETKEYGB and G_SETKEYR", nullptr,
         [](DisplayList& l) { l.SetKeyGB(0x11, 0x22, 0x33, 0x44, 0xFFF, 0xFFF).SetKeyR(0x55, 0x66, 0xFFF); },
         [&] {
             // Red comes from G_SETKEYR, green and blue from G_SETKEYGB, so the expected order
             // mixes the arguments of the two commands.
             EXPECT_EQ(std::vector<int>({Rdp().key_center.r, Rdp().key_center.g, Rdp().key_center.b}),
                       std::vector<int>({0x55, 0x11, 0x33}));
             EXPECT_EQ(std::vector<int>({Rdp().key_scale.r, Rdp().key_scale.g, Rdp().key_scale.b}),
                       std::vector<int>({0x66, 0x22, 0x44}));
         }},
        {"G_SETTILE stores line x 8 and TMEM slot 1 for a non-zero address",
         [&] { Rdp().textures_changed[0] = Rdp().textures_changed[1] = false; },
         [](DisplayList& l) {
             l.SetTile({.fmt = 2, .siz = 1, .line = 4, .tmem = 0x100, .tile = 7, .palette = 5, .cmt = 1, .maskt = 5,
                        .shiftt = 3, .cms = 0, .masks = 0, .shifts = 2});
         },
         [&] {
             // The line is given in 8-byte words, so 4 is stored as 32 bytes. The t axis has a
             // mask of 5 and keeps its mode 1, whereas the s axis has no mask and its mode is
             // replaced.
             const Fast::TileDescriptor& t = Rdp().texture_tile[7];
             EXPECT_EQ(t.fmt, 2);
             EXPECT_EQ(t.siz, 1);
             EXPECT_EQ(t.line_size_bytes, 32u);
             EXPECT_EQ(t.tmem, 0x100);
             EXPECT_EQ(t.tmem_index, 1);
             EXPECT_EQ(t.palette, 5);
             EXPECT_EQ(t.cmt, 1);
             EXPECT_EQ(t.maskt, 5);
             EXPECT_EQ(t.shiftt, 3);
             EXPECT_EQ(t.cms, 2);  // clamp/mirror 0 without a mask clamps
             EXPECT_EQ(t.shifts, 2);
             // Both flags were cleared before the list ran, so finding them set shows that this
             // command did it.
             EXPECT_TRUE(Rdp().textures_changed[0] && Rdp().textures_changed[1]);
         }},
        {"G_SETTILE at TMEM 0 uses slot 0", [&] { Rdp().texture_tile[3].tmem_index = 1; },
         [](DisplayList& l) { l.SetTile({.tile = 3, .masks = 4}); },
         [&] {
             // The slot was set to 1 beforehand, so 0 here is a value the command wrote and not
             // the default.
             EXPECT_EQ(Rdp().texture_tile[3].tmem_index, 0);
             EXPECT_EQ(Rdp().texture_tile[3].masks, 4);
         }},
        {"G_SETTILESIZE in 10.2 units", [&] { Rdp().textures_changed[0] = Rdp().textures_changed[1] = false; },
         [](DisplayList& l) { l.SetTileSize(2, 4, 8, 124, 252); },
         [&] {
             const Fast::TileDescriptor& t = Rdp().texture_tile[2];
             // The quarter-texel numbers are stored undivided: 124 stays 124, although it means
             // texel 31.
             EXPECT_EQ(std::vector<float>({t.uls, t.ult, t.lrs, t.lrt}), std::vector<float>({4, 8, 124, 252}));
             EXPECT_TRUE(Rdp().textures_changed[0] && Rdp().textures_changed[1]);
         }},
        {"G_TEXTURE with a new tile sets both changed flags",
         [&] {
             // The current tile must differ from the 3 in the command, since the row is about a
             // change of tile.
             Rdp().first_tile_index = 0;
             Rdp().textures_changed[0] = Rdp().textures_changed[1] = false;
         },
         [](DisplayList& l) { l.Texture(0x8000, 0x4000, 0, 3); },
         [&] {
             EXPECT_EQ(Rdp().first_tile_index, 3);
             EXPECT_TRUE(Rdp().textures_changed[0] && Rdp().textures_changed[1]);
             EXPECT_EQ(in.mRsp.texture_scaling_factor.s, 0x8000);
             EXPECT_EQ(in.mRsp.texture_scaling_factor.t, 0x4000);
         }},
        {"G_TEXTURE with the same tile leaves the flags",
         [&] {
             // The tile already is 3. The new scales 1 and 2 alone must not mark the textures as
             // changed.
             Rdp().first_tile_index = 3;
             Rdp().textures_changed[0] = Rdp().textures_changed[1] = false;
         },
         [](DisplayList& l) { l.Texture(1, 2, 0, 3); },
         [&] { EXPECT_FALSE(Rdp().textures_changed[0] || Rdp().textures_changed[1]); }},
        {"G_SETZIMG and G_SETCIMG translate their address", nullptr,
         [](DisplayList& l) { l.SetZImg(0x80420000).SetCImg(0, 2, 320, 0x80421000); },
         [&] {
             // Both expected values are the host pointers that belong to the game addresses in the
             // list.
             EXPECT_EQ(Rdp().z_buf_address, Placed({0x80420000, 0}).Ptr());
             EXPECT_EQ(Rdp().color_image_address, Placed({0x80421000, 0}).Ptr());
         }},
        {"G_SETTIMG sets the image to load", nullptr, [](DisplayList& l) { l.SetTImg(2, 2, 64, 0x80420000); },
         [&] {
             EXPECT_EQ(Rdp().texture_to_load.addr, Placed({0x80420000, 0}).Ptr());
             EXPECT_EQ(Rdp().texture_to_load.siz, 2);
             EXPECT_EQ(Rdp().texture_to_load.width, 64u);
         }},
        {"G_SETTIMG below 0x10000000 leaves the image to load",
         [&] {
             // A marker value that is only compared here; it shows whether either command below
             // replaced the address.
             Rdp().texture_to_load.addr = reinterpret_cast<const uint8_t*>(0x12345678);
             // 0x05000010 names segment 5 with offset 0x10, so it resolves to 0x0FFFF010, just
             // under the limit. The second command tries a plain zero.
             in.mSegmentPointers[5] = 0x0FFFF000;  // a base stored as it stands
         },
         [](DisplayList& l) { l.SetTImg(2, 2, 64, 0x05000010).SetTImg(2, 2, 64, 0); },
         [&] { EXPECT_EQ(Rdp().texture_to_load.addr, reinterpret_cast<const uint8_t*>(0x12345678)); }},
        {"G_SETSCISSOR hands its quarter pixels on", nullptr, [](DisplayList& l) { l.SetScissor(0, 40, 80, 1240, 920); },
         [&] {
             // The corners are divided by 4: x is 40 / 4 = 10, the width (1240 - 40) / 4 = 300 and
             // the height (920 - 80) / 4 = 210. y counts from the bottom of a 240-line screen, so
             // it is 240 less the lower edge, 920 / 4 = 230.
             EXPECT_EQ(Rdp().scissor.x, 10);
             EXPECT_EQ(Rdp().scissor.width, 300u);
             EXPECT_EQ(Rdp().scissor.height, 210u);
             EXPECT_EQ(Rdp().scissor.y, 240 - 230);
         }},
        {"G_MOVEWORD number of lights, fog and segment", nullptr,
         [](DisplayList& l) { l.NumLights(3).Fog(0x1234, -0x22).Segment(5, 0x80420000); },
         [&] {
             // One more than the 3 passed, as the ambient light is counted too.
             EXPECT_EQ(in.mRsp.current_num_lights, 4);
             EXPECT_EQ(in.mRsp.fog_mul, 0x1234);
             // Multiplier and offset share one word, so the offset has to be sign-extended from
             // its 16 bits.
             EXPECT_EQ(in.mRsp.fog_offset, -0x22);
             // This form stores the translated host pointer, unlike the interpolation form in the
             // next row, which stores the address it was given.
             EXPECT_EQ(in.mSegmentPointers[5], reinterpret_cast<uintptr_t>(Placed({0x80420000, 0}).Ptr()));
         }},
        {"G_MOVEWORD interpolation segment for the current index only", nullptr,
         [](DisplayList& l) { l.InterpSegment(0, 3, (Placed{kData, 0}.Host())).InterpSegment(1, 4, kData + 0x100); },
         [&] {
             // The loop has set the target to 0, so the entry for index 0 is taken and the one for
             // index 1 leaves its segment at zero.
             EXPECT_EQ(in.mSegmentPointers[3], (Placed{kData, 0}.Host()));
             EXPECT_EQ(in.mSegmentPointers[4], 0u);
         }},
        {"G_SETTARGETINTERPINDEX", nullptr, [](DisplayList& l) { l.SetTargetInterpIndex(7); },
         [&] { EXPECT_EQ(in.mInterpolationTarget, 7u); }},
        {"G_SETTILESIZE_INTERP on the target takes the floats", nullptr,
         [](DisplayList& l) { l.SetTileSizeInterp(1, 4, 4, 8, 8, 1.5f, 2.5f, 3.5f, 4.5f); },
         [&] {
             // The whole numbers 4, 4, 8, 8 in the same command must lose to the floats that
             // follow it.
             const Fast::TileDescriptor& t = Rdp().texture_tile[1];
             EXPECT_EQ(std::vector<float>({t.uls, t.ult, t.lrs, t.lrt}), std::vector<float>({1.5f, 2.5f, 3.5f, 4.5f}));
         }},
        {"G_SETTILESIZE_INTERP off the target does nothing", nullptr,
         [](DisplayList& l) { l.SetTargetInterpIndex(1).SetTileSizeInterp(1, 4, 4, 8, 8, 1.5f, 2.5f, 3.5f, 4.5f); },
         [&] { EXPECT_EQ(Rdp().texture_tile[1].lrs, 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the row's own preparation; in the other order it would wipe what
        // the row had just set.
        Rdp() = {};
        in.mRsp.geometry_mode = 0;
        in.mInterpolationTarget = 0;
        for (uintptr_t& s : in.mSegmentPointers) s = 0;
        // Many rows have no preparation, and calling an empty std::function throws.
        if (c.before) c.before();
        DisplayList l = List();
        c.list(l);
        Run(l);
        c.check();
    }
}

// The interpolation forms read their floats as commands: they must not run.
TEST_F(Commands, InterpolatedTileSizeConsumesThreeCommandsEitherWay) {
    for (uint32_t target : {0u, 1u}) {
        // The spy watches command byte 0. The two float words also start with a zero byte and
        // carry 0xBAD, so they would show up as extra tags if they were run as commands.
        RowSpy spy{Fast::f3dex2Handlers, 0x00};
        DisplayList l = List();
        // With target 0 the size command applies, with target 1 it does not. Both paths must skip
        // the same two words, or the list would go out of step.
        l.SetTargetInterpIndex(target).Cmd(0x45000000, 0).Cmd(0, 0xBAD).Cmd(0, 0xBAD).Noop(0, 0, 1);
        Run(l);
        EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({1})) << target;
    }
}

// The word holds the count and twice the end index, so the first slot is end / 2 - count. A load
// whose first slot would be negative must leave the vertices as they were.
TEST_F(Commands, VertexLoadTakesCountAndEndFromItsWord) {
    const Placed v = FourVertices();
    struct Case {
        uint32_t w0;
        std::vector<float> x;  // loaded vertices 0 to 5
    };
    const Case cases[] = {
        {0x01004008, {100, 200, 300, 400, -99, -99}},
        {0x0100400C, {-99, -99, 100, 200, 300, 400}},  // ends at 6: starts at 2
        {0x01004004, {-99, -99, -99, -99, -99, -99}},  // would start at -2: refused
    };
    for (const Case& c : cases) {
        TenthVertices();
        // Overwrites the tenths in the six slots looked at, so a slot that was not loaded stands
        // out as -99.
        for (int i = 0; i < 6; ++i) in.mRsp.loaded_vertices[i].x = -99;
        Run(List().Cmd(c.w0, v.Host()));
        std::vector<float> x;
        for (int i = 0; i < 6; ++i) x.push_back(in.mRsp.loaded_vertices[i].x);
        EXPECT_EQ(x, c.x) << std::hex << c.w0;
    }
}

// Raw commands store twice the index, so 0x020406 means vertices 1, 2, 3. A quad is drawn as two
// triangles that share their first vertex: 4, 5, 6, 7 becomes 4 5 6 and 4 6 7.
TEST_F(Commands, TrianglesDrawTheirHalvedIndicesInOrder) {
    struct Case {
        const char* name;
        std::function<void(DisplayList&)> list;
        std::vector<float> drawn;
    };
    const Case cases[] = {
        {"G_TRI1", [](DisplayList& l) { l.Cmd(0x05020406, 0); }, Tenths({1, 2, 3})},
        {"G_TRI2", [](DisplayList& l) { l.Tri2(1, 2, 3, 4, 5, 6); }, Tenths({1, 2, 3, 4, 5, 6})},
        {"G_QUAD", [](DisplayList& l) { l.Quad(4, 5, 6, 7); }, Tenths({4, 5, 6, 4, 6, 7})},
        {"G_TRI1_OTR", [](DisplayList& l) { l.Tri1Otr(7, 6, 5); }, Tenths({7, 6, 5})},
        {"G_TRI1_WIDE", [](DisplayList& l) { l.Cmd(0x49000000 | 0x020406, 0); }, Tenths({1, 2, 3})},
    };
    for (const Case& c : cases) EXPECT_EQ(Drawn(c.list), c.drawn) << c.name;
}

// The lowest bit of the word means "do not push". Parameter 0x3, push and load, is therefore
// written as 0x2, and a load without a push as 0x3.
TEST_F(Commands, MatrixPushBitIsInvertedInTheWord) {
    const Placed m = Matrix();
    struct Case {
        uint32_t w0;
        int depth;  // of the model-view stack afterwards, from 1
    };
    const Case cases[] = {{0xDA380002, 2}, {0xDA380003, 1}};
    for (const Case& c : cases) {
        // The previous row may have pushed, so the depth goes back to one entry first.
        in.mRsp.modelview_matrix_stack_size = 1;
        in.mRsp.modelview_matrix_stack[0][3][0] = 5;  // a load replaces it
        Run(List().Cmd(c.w0, m.Host()));
        EXPECT_EQ(in.mRsp.modelview_matrix_stack_size, c.depth) << std::hex << c.w0;
        // Reads the current top, which is the second entry after a push and the first without one.
        // A push that only copied the old matrix would still show the 5.
        EXPECT_EQ(Fast::ModelViewTop(in.mRsp)[3][0], 0.0f) << std::hex << c.w0;
    }
    // As the game passes them: push and load, twice, then pop one.
    Run(List().Mtx(m.Host(), 0x3).Mtx(m.Host(), 0x3).PopMtx());
    // The loop ended at depth 1; two pushes make 3 and one pop leaves 2.
    EXPECT_EQ(in.mRsp.modelview_matrix_stack_size, 2);
}

TEST_F(Commands, ModifyVertexSetsTextureCoordinatesAndRefusesBeyond63) {
    TenthVertices();
    zp2test::LogCapture log;
    // The value holds two signed halves: 0x0040 is u = 64 and 0xFFE0 is v = -32. Vertex 64 is the
    // first index past the limit, and its command must end in a log line.
    Run(List().ModifyVtx(3, 0x14, 0x0040FFE0).ModifyVtx(64, 0x14, 0x12345678));
    EXPECT_EQ(in.mRsp.loaded_vertices[3].u, 64.0f);
    EXPECT_EQ(in.mRsp.loaded_vertices[3].v, -32.0f);
    EXPECT_NE(log.Text().find("G_MODIFYVTX out of range: vertex 64 where 20 value 12345678"), std::string::npos)
        << log.Text();
}

// A triangle is drawn with the depth that was current when it was issued, so a new depth has to
// flush the waiting triangles before it replaces the old value.
TEST_F(Commands, PrimitiveDepthFlushesPendingTrianglesWithTheOldDepth) {
    TenthVertices();
    // Run does not flush at its end, so the triangle stays pending. The second depth command
    // repeats depth 5 and changes only its other argument, which is no reason to draw.
    Run(List().SetPrimDepth(5).Tri1(0, 1, 2).SetPrimDepth(5, 9));
    EXPECT_EQ(Count("DrawTriangles"), 0u) << "the same depth flushed";
    EXPECT_EQ(Count("SetCurrentPrimDepth"), 0u);
    Run(List().SetPrimDepth(300));
    const std::vector<std::string> lines = Lines({"SetCurrentPrimDepth", "DrawTriangles"});
    ASSERT_EQ(lines.size(), 2u);
    // The flush passes on the old depth, 5, scaled by 32767; the new 300 is only in the state by
    // now.
    EXPECT_EQ(lines[0], "SetCurrentPrimDepth " + std::to_string(5 / 32767.0f));
    EXPECT_EQ(lines[1].rfind("DrawTriangles", 0), 0u);
    EXPECT_EQ(Rdp().prim_depth, 300);
    // 0x8007 has bit 15 set, which is dropped, and 7 remains.
    Run(List().SetPrimDepth(0x8000 | 7));  // 15 bits only
    EXPECT_EQ(Rdp().prim_depth, 7);
}

// The target is brought down to a multiple of 8, the size of a command. Without that, decoding
// would begin in the middle of the first command and pair its second word with the next one's
// first.
TEST_F(Commands, ListAtAHostAddressFourAboveAnEightRunsFourBytesEarlier) {
    RowSpy spy{Fast::f3dex2Handlers, 0x00};
    const Placed inner = List().Noop(0, 0, 1).End().Place(kData);
    Run(List().Dl(inner.Host() + 4).Noop(0, 0, 2));
    // Tag 1 shows that the inner list ran from its start, tag 2 that control came back to the
    // caller.
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({1, 2}));
}

TEST_F(Commands, ListCallsAreToldToTheAuditAsEightBytesOfList) {
    const Placed inner = List().End().Place(kData);
    // Calls recorded by earlier tests are still in the vector.
    sUses.clear();
    Run(List().Noop().Dl(inner.Host() + 4).Dl(0));
    std::vector<AuditUse> lists;
    // Other kinds of use are recorded as well; 2 is the one reported for list calls.
    for (const AuditUse& u : sUses)
        if (u.use == 2) lists.push_back(u);
    ASSERT_EQ(lists.size(), 1u);  // a target below 8 is no list
    // The audit sees the address after it was brought down to a multiple of 8, not the one written
    // in the command.
    EXPECT_EQ(lists[0].address, inner.Ptr());
    EXPECT_EQ(lists[0].size, 8u);
    // The no-op fills the first eight bytes of the outer list, so the call stands at kList + 8.
    EXPECT_EQ(lists[0].cmd, kList + 8);
}

TEST_F(Commands, EndOfListClearsTheMarkerFlagWhichTheMarkerSets) {
    RowSpy spy{Fast::f3dex2Handlers, 0x00};
    // The marker is followed by a hash that takes the place of a command. Its 0xBAD would appear
    // as a tag if it were run as one.
    const Placed inner = List().Marker(0x00000000'00000BADull).Noop(0, 0, 1).End().Place(kData);
    in.mMarkerOn = false;
    // Starts the list by hand instead of through Run, because the flag has to be looked at between
    // steps. The first step takes the marker with its hash, the second the no-op and the third the
    // end.
    Fast::g_exec_stack.start(Placed(inner).Ptr<Fast::F3DGfx>());
    Fast::gfx_step_one();
    EXPECT_TRUE(in.mMarkerOn);
    Fast::gfx_step_one();
    Fast::gfx_step_one();
    EXPECT_FALSE(in.mMarkerOn);
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({1}));  // the hash was not run
}

TEST_F(Commands, TextureRectangleConsumesThreeCommands) {
    RowSpy spy{Fast::f3dex2Handlers, 0x00};
    KitLogCapture log;
    const size_t steps = Run(List().TexRect(0, 0, 40, 40, 0, 0, 0, 0x400, 0x400).Noop(0, 0, 1));
    // The rectangle and its two half words are one step, the no-op the second and the end the
    // third.
    EXPECT_EQ(steps, 3u);
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({1}));
    EXPECT_EQ(log.Text(), "");  // no half word was taken for a command
}

// Coordinates have 12 bits, so a position left of the screen arrives as a large number. In a wide
// run, values above 2688 have 4096 taken off: 4056 becomes -40 quarters, or -10 pixels, while 2688
// itself stays 672 pixels. In a plain run, 4056 remains 1014 pixels.
TEST_F(Commands, WidescreenUnwrapsRectanglesLeftOfThePicture) {
    struct Case {
        bool wide;
        uint32_t ulx;
        float x;  // clip-space left edge
    };
    const Case cases[] = {
        {true, 4056, -10 / 160.0f - 1},  // -40 quarter pixels
        {true, 2688, 672 / 160.0f - 1},
        {false, 4056, 1014 / 160.0f - 1},
        {true, 2689, (2689 - 4096) / 640.0f - 1},
    };
    for (const Case& c : cases) {
        // The flipped form of the rectangle must place its corners in the same way.
        for (bool flip : {false, true}) {
            Fast::gZp2WidePerspective = c.wide;
            Run(List().TexRect(c.ulx, 0, 4000, 40, 0, 0, 0, 0x400, 0x400, flip));
            // Rectangles put their corners in the slots after the normal vertices: kMaxVertices is
            // the upper left corner, and two further on is the lower right.
            EXPECT_FLOAT_EQ(in.mRsp.loaded_vertices[Fast::kMaxVertices].x, c.x) << c.ulx << " wide " << c.wide;
        }
    }
    // lrx unwraps the same way.
    Fast::gZp2WidePerspective = true;
    Run(List().TexRect(4000, 0, 4056, 40, 0, 0, 0, 0x400, 0x400));
    EXPECT_FLOAT_EQ(in.mRsp.loaded_vertices[Fast::kMaxVertices + 2].x, -10 / 160.0f - 1);
}

TEST_F(Commands, FillRectangleDrawsItsCorners) {
    Rdp().other_mode_h = 3u << 20;  // fill cycle
    Rdp().color_image_address = reinterpret_cast<void*>(0x1000);
    Run(List().FillRect(40, 80, 200, 160));
    const Fast::LoadedVertex* c = &in.mRsp.loaded_vertices[Fast::kMaxVertices];
    // 40 quarters are 10 pixels, 10 / 160 - 1 = -0.9375. y runs upwards in clip space, so it is
    // subtracted from 1.
    EXPECT_FLOAT_EQ(c[0].x, 40 / 640.0f - 1);
    EXPECT_FLOAT_EQ(c[0].y, 1 - 80 / 480.0f);
    // A fill covers its last pixel.
    EXPECT_FLOAT_EQ(c[2].x, 204 / 640.0f - 1);
    EXPECT_FLOAT_EQ(c[2].y, 1 - 164 / 480.0f);
}

TEST_F(Commands, ReplayRunsTakeTheBlendedMemoryOfAMoveMem) {
    // Statics, because the hook is a plain function pointer: a lambda that captured locals could
    // not be converted to one.
    static const void* sAsked;
    static uint32_t sLength;
    static Fast::F3DVp_t sBlended;
    sBlended = {{640, 480, 511, 0}, {640, 480, 511, 0}};
    // Half the size of the blended viewport, so the resulting width, 160 or 320, tells which data
    // was used.
    const Fast::F3DVp_t recorded = {{320, 240, 511, 0}, {320, 240, 511, 0}};
    std::vector<uint8_t> bytes(sizeof recorded);
    std::memcpy(bytes.data(), &recorded, sizeof recorded);
    const Placed vp = zp2test::Place(kData, bytes);
    Fast::gZp2MemReplace = [](const void* data, uint32_t length) -> const void* {
        sAsked = data;
        sLength = length;
        return &sBlended;
    };
    for (int snap : {0, 1, 2}) {
        // Cleared in each round, so a null afterwards means that the hook was not asked.
        sAsked = nullptr;
        Fast::gZp2VtxSnap = snap;
        Run(List().Viewport(vp.Host()));
        // Only mode 2 asks the hook, and it gets the host address of the recorded data.
        EXPECT_EQ(sAsked, snap == 2 ? vp.Ptr() : nullptr) << snap;
        EXPECT_EQ(Rdp().viewport.width, snap == 2 ? 320u : 160u) << snap;
    }
    EXPECT_EQ(sLength, 16u);
    // A null answer keeps the recorded data.
    Fast::gZp2MemReplace = [](const void*, uint32_t) -> const void* { return nullptr; };
    // The loop left the mode at 2, so the hook is asked here too and its null answer is what gets
    // tested. TearDown takes the hook and mode away again.
    Run(List().Viewport(vp.Host()));
    EXPECT_EQ(Rdp().viewport.width, 160u);
}

TEST_F(Commands, MoveMemLoadsLightsAndLookAtsAtTheirOffsets) {
    std::vector<uint8_t> light(16);
    // Byte i holds 0x10 + i, so a value read back tells the offset it came from.
    for (size_t i = 0; i < light.size(); ++i) light[i] = uint8_t(0x10 + i);
    const Placed l = zp2test::Place(kData, light);
    Run(List().Light(l.Host(), 2).LookAtY(l.Host()));
    // Lights are numbered from 1, so light 2 is entry 1. Its third direction byte is at offset 10,
    // hence 0x1A.
    EXPECT_EQ(in.mRsp.current_lights[1].l.col[0], 0x10);
    EXPECT_EQ(in.mRsp.current_lights[1].l.dir[2], 0x1A);
    EXPECT_EQ(in.mRsp.lookat[1].col[1], 0x11);
}

TEST_F(Commands, MarkersOpenAndClose) {
    Run(List().OpenDisp(0x1234, 10).OpenDisp(0x5678, 20).CloseDisp(30));
    ASSERT_EQ(Fast::g_exec_stack.getDisp().size(), 1u);
    // The file value is compared as a pointer; 0x1234 is not the address of a string.
    EXPECT_EQ(Fast::g_exec_stack.getDisp()[0].file, reinterpret_cast<const char*>(0x1234));
    EXPECT_EQ(Fast::g_exec_stack.getDisp()[0].line, 10);
    KitLogCapture log("%l %v");
    Run(List().OpenDisp(0x1234, 10).CloseDisp(11).CloseDisp(0x321));
    EXPECT_TRUE(Fast::g_exec_stack.getDisp().empty());
    EXPECT_EQ(log.Text(), "warning CLOSE_DISPS without matching open 8:801\n");
    // G_SPNOOP takes the same markers; other kinds nothing.
    Run(List().Cmd(0xE0070005, 0x99).Noop(3, 1, 0x77));
    ASSERT_EQ(Fast::g_exec_stack.getDisp().size(), 1u);
    EXPECT_EQ(Fast::g_exec_stack.getDisp()[0].line, 5);
}

// Runs each family's own encoding of triangles and vertex loads, and checks both what was drawn
// and what was left in the vertex slots, so a command decoded as the wrong kind fails on one side
// or the other.
TEST_F(Commands, OtherFamiliesDecodeTheirOwnForms) {
    const Placed v = FourVertices();
    struct Case {
        const char* name;
        std::function<void(DisplayList&)> list;
        std::vector<float> drawn;
        std::vector<float> loaded;  // x of vertices 0 to 5
    };
    // The tenths as TenthVertices leaves them, for rows that should load nothing.
    const std::vector<float> none = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    const Case cases[] = {
        {"F3D G_TRI1 divides by 10", [](DisplayList& l) { l.LoadUcode(0).F3dTri1(1, 2, 3); }, Tenths({1, 2, 3}), none},
        {"F3DEX G_TRI1 halves", [](DisplayList& l) { l.LoadUcode(2).F3dexTri1(4, 2, 3); }, Tenths({4, 2, 3}), none},
        {"F3DEX G_QUAD", [](DisplayList& l) { l.LoadUcode(2).F3dexQuad(1, 2, 3, 4); }, Tenths({1, 2, 3, 1, 3, 4}), none},
        {"F3DEX G_TRI2", [](DisplayList& l) { l.LoadUcode(3).Cmd(0xB1020406, 0x000A0C0E); },
         Tenths({1, 2, 3, 5, 6, 7}), none},
        {"F3DEX G_VTX", [&](DisplayList& l) { l.LoadUcode(2).F3dexVtx(v.Host(), 3, 2); }, {},
         {0, 0.1f, 100, 200, 300, 0.5f}},
        {"F3D G_VTX", [&](DisplayList& l) { l.LoadUcode(1).F3dVtx(v.Host(), 2, 1); }, {},
         {0, 100, 200, 0.3f, 0.4f, 0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Drawn([&](DisplayList& l) {
                      c.list(l);
                      // Goes back to F3DEX2 before the list ends, because Run adds an end command
                      // in that family's encoding.
                      l.LoadUcode(4);
                  }), c.drawn) << c.name;
        std::vector<float> x;
        // Loads put 100 and up over the tenths. Three vertices from slot 2 fill 2 to 4, and two
        // from slot 1 fill 1 and 2; the slots around them must keep their values.
        for (int i = 0; i < 6; ++i) x.push_back(in.mRsp.loaded_vertices[i].x);
        EXPECT_EQ(x, c.loaded) << c.name;
    }
}

TEST_F(Commands, S2dexRectanglesDrawUnlessAMarkerIsSet) {
    // Sizes have five fraction bits and scales ten, so this is a sprite 16 by 16 at scale 1.
    const Fast::F3DuObjSprite sprite{0, 1024, 16 << 5, 0, 0, 1024, 16 << 5};
    const Placed image = zp2test::Place(kData + 0x200, std::vector<uint8_t>(32, 0));
    Fast::F3DuObjBg bg{};
    bg.imageW = bg.imageH = bg.frameW = bg.frameH = 16;
    bg.imageSiz = 2;
    // A host pointer stored directly in the structure, whereas the commands below carry game
    // addresses.
    bg.imagePtr = image.Ptr();
    std::vector<uint8_t> bytes(sizeof sprite), bgBytes(sizeof bg);
    std::memcpy(bytes.data(), &sprite, sizeof sprite);
    std::memcpy(bgBytes.data(), &bg, sizeof bg);
    const uint32_t s = zp2test::Place(kData, bytes).Host(), b = zp2test::Place(kData + 0x100, bgBytes).Host();
    DisplayList l = List();
    l.LoadUcode(5).Cmd(0x01000000, s).Cmd(0x0A000000, b).Cmd(0x09000000, b);
    // Two commands that draw nothing in this family, then a sprite with a null address, which must
    // be skipped.
    l.Cmd(0x0B000000, s).Cmd(0xDA000000, s).Cmd(0x01000000, 0);  // nothing
    // With the marker set, the sprite and the first background are left out. The return to F3DEX2
    // comes last so that the end command is understood.
    l.Marker(0xBAD).Cmd(0x01000000, s).Cmd(0x0A000000, b).Cmd(0x09000000, b).LoadUcode(4);
    Run(l);
    // Sprite, copy and one-cycle background, then the one-cycle background alone.
    EXPECT_EQ(DrawnX().size(), 4 * 6u);
}

TEST_F(Commands, OtherFamiliesStateCommands) {
    const Placed m = Matrix();
    // 0xF1 without 0x30 is 0xC1, and adding 0x02 gives 0xC3. The two commands each change only
    // their own bits.
    in.mRsp.geometry_mode = 0xF1;
    // F3D writes some fields differently: the other mode command holds the shift, 0x14 = 20, and
    // the length as they are, and push is bit 0x4 of the matrix parameters, not an inverted 0x1.
    Run(List()
            .LoadUcode(0)
            .F3dMoveWord(6, 5 * 4, m.Host())    // stored as it stands
            .F3dMoveWord(9, 6 * 4, 0x80420000)  // beyond 8: ignored
            .Cmd(0xB6000000, 0x30)              // clear
            .Cmd(0xB7000000, 0x02)              // set, clearing nothing
            .Cmd(0xBA140200, 0x00200000)        // H bits 20-21
            .F3dMtx(m.Host(), 0x4 | 0x2)        // push and load under F3D
            .LoadUcode(4));
    EXPECT_EQ(in.mSegmentPointers[5], m.Host());
    EXPECT_EQ(in.mSegmentPointers[6], 0u);
    EXPECT_EQ(in.mRsp.geometry_mode, 0xC3u);
    // 0x00200000 puts 2 into the two-bit field at bit 20.
    EXPECT_EQ((Rdp().other_mode_h >> 20) & 3, 2u);
    EXPECT_EQ(in.mRsp.modelview_matrix_stack_size, 2);
    // The stack still has the entry pushed by the run above, so one pop brings it from 2 to 1.
    Run(List().LoadUcode(0).Cmd(0xBD000000, 0).LoadUcode(4));  // pops one, whatever w1 holds
    EXPECT_EQ(in.mRsp.modelview_matrix_stack_size, 1);
    // The same base through F3DEX2 is translated.
    Run(List().Segment(5, 0x80420000));
    EXPECT_EQ(in.mSegmentPointers[5], reinterpret_cast<uintptr_t>(Placed({0x80420000, 0}).Ptr()));
}

}  // namespace
