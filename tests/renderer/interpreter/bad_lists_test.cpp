// Lists that name memory the game does not have, run as whole frames on the
// recording back end: each frame ends without reading outside known memory,
// says so once, and leaves nothing behind for the next frame.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "renderer/interpreter/interpreter.h"
#include "tests/portkit/core/log_capture.h"
#include "tests/renderer/frame/frame_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/display_lists.h"
#include "tests/support/log_capture.h"
#include "tests/support/occurrences.h"

namespace {

using zp2test::DisplayList;
using zp2test::FrameRig;
using zp2test::kHostOrder;
using zp2test::Placed;

constexpr uint32_t kList = 0x80410000, kData = 0x80420000;
constexpr uint32_t kGoodList = 0x80440000, kGoodData = 0x80450000;
// A low page nothing maps: the tests make it unreadable, so a read there ends the child.
constexpr uint32_t kNowhere = 0x67988000;
// Game memory's last bytes: nothing the game has lies past them.
constexpr uint32_t kLastRow = 0x807FFFF0;

uint32_t Host(uint32_t n64) { return Placed{n64, 0}.Host(); }

std::string Line(uint32_t word) {
    char text[96];
    std::snprintf(text, sizeof text, "[zp2] display list address %08X (segment %u) has no memory\n", word, word >> 24);
    return text;
}

// Makes the page unreadable unless something holds it already.
void Guard(uintptr_t page) {
    mmap(reinterpret_cast<void*>(page), 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
}

void GuardAll() {
    Guard(kNowhere);
    Guard(0x80800000);
    // Past the end of game memory's last row.
    Guard((uintptr_t(Host(kLastRow)) + 16 + 4095) & ~uintptr_t(4095));
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

// Four shaded vertices of a square at kData + at.
Placed Square(uint32_t at) {
    std::vector<uint8_t> strip;
    const int16_t corners[4][2] = {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}};
    for (const auto& c : corners) {
        const std::vector<uint8_t> v = zp2test::HostVertex(c[0], c[1], 0, 0, 0, 0, 0xFF8040FF);
        strip.insert(strip.end(), v.begin(), v.end());
    }
    return zp2test::Place(at, strip);
}

// A frame that sets every state it draws with: viewport, matrices, modes and
// combiner, a shaded square and a fill.
uint32_t GoodFrame() {
    const int16_t vp[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    const Placed viewport = zp2test::Place(kGoodData, Bytes(vp, sizeof vp));
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float scaled[4][4] = {{1 / 64.0f, 0, 0, 0}, {0, 1 / 64.0f, 0, 0}, {0, 0, 1 / 64.0f, 0}, {0, 0, 0, 1}};
    const Placed projection = zp2test::Place(kGoodData + 0x40, zp2test::FixedMatrix(id));
    const Placed model = zp2test::Place(kGoodData + 0x80, zp2test::FixedMatrix(scaled));
    const Placed square = Square(kGoodData + 0x100);
    const DisplayList::Cycle shade{0, 0, 0, 4, 0, 0, 0, 4}, none{};
    DisplayList l(kHostOrder);
    l.Segment(6, 0)
        .GeometryMode(0xFFFFFF, 0)
        .RdpSetOtherMode(0, 0)
        .Viewport(viewport.Host())
        .Mtx(projection.Host(), 0x4 | 0x2)
        .Mtx(model.Host(), 0x2 | 0x1)
        .SetScissor(0, 0, 0, 1280, 960)
        .SetCombine(shade, none)
        .Vtx(square.Host(), 4)
        .Tri2(0, 1, 2, 0, 2, 3)
        .PipeSync()
        .SetOtherModeH(20, 2, 3u << 20)
        .SetFillColor(0x07C107C1)
        .FillRect(40, 40, 196, 96)
        .PopMtx()
        .End();
    return l.Place(kGoodList).Host();
}

// What the good frame drew: its batches with their floats, and its clears.
// (State the back end was given before, as any earlier frame leaves it, is
// not asked again.)
std::string Drawn(FrameRig& rig) {
    rig.api.batches.clear();
    const std::vector<std::string> calls = rig.Frame(GoodFrame());
    std::string out;
    for (const std::string& c : calls)
        if (c.rfind("DrawTriangles", 0) == 0 || c.rfind("Clear", 0) == 0) out += c + "\n";
    for (const std::vector<float>& b : rig.api.batches) {
        for (float f : b) out += std::to_string(f) + " ";
        out += "\n";
    }
    return out;
}

struct BadList {
    const char* name;
    std::function<uint32_t()> place;  // the task's list word
    std::function<uint32_t()> word;   // the address the warning names
};

// Each case in a child of its own: the bad frame, then the good one.
std::vector<BadList> BadLists() {
    return {
        {"task word with no memory", [] { return 0x67988168u; }, [] { return 0x67988168u; }},
        {"call to just past the N64 range", [] { return DisplayList(kHostOrder).Dl(0x80800000).End().Place(kList).Host(); },
         [] { return 0x80800000u; }},
        {"call to the last 8 bytes of game memory",
         [] {
             zp2test::Place(kLastRow + 8, std::vector<uint8_t>(8, 0));  // a G_NOOP, then nothing
             return DisplayList(kHostOrder).Dl(Host(kLastRow + 8)).End().Place(kList).Host();
         },
         [] { return Host(kLastRow) + 16; }},
        {"list running off the end of game memory",
         [] {
             zp2test::Place(kLastRow, std::vector<uint8_t>(16, 0));
             return Host(kLastRow);
         },
         [] { return Host(kLastRow) + 16; }},
        {"texture rectangle whose last word lies past game memory",
         [] {
             std::vector<uint8_t> rect = DisplayList(kHostOrder).TexRect(0, 0, 64, 64, 0, 0, 0, 0x400, 0x400).bytes();
             rect.resize(16);
             zp2test::Place(kLastRow, rect);
             return Host(kLastRow);
         },
         [] { return Host(kLastRow); }},
        {"vertices with no memory",
         [] { return DisplayList(kHostOrder).Vtx(kNowhere, 4).Tri1(0, 1, 2).End().Place(kList).Host(); },
         [] { return kNowhere; }},
        {"vertices running past game memory",
         [] { return DisplayList(kHostOrder).Vtx(Host(kLastRow), 2).Tri1(0, 1, 1).End().Place(kList).Host(); },
         [] { return Host(kLastRow); }},
        {"matrix with no memory",
         [] { return DisplayList(kHostOrder).Mtx(kNowhere + 0x40, 0x4 | 0x2).End().Place(kList).Host(); },
         [] { return kNowhere + 0x40; }},
        {"viewport with no memory",
         [] { return DisplayList(kHostOrder).Viewport(kNowhere + 0xC0).End().Place(kList).Host(); },
         [] { return kNowhere + 0xC0; }},
        {"texture with no memory, drawn",
         [] {
             const Placed square = Square(kData);
             const DisplayList::Cycle texel0{0, 0, 0, 1, 0, 0, 0, 1}, none{};
             DisplayList l(kHostOrder);
             l.SetCombine(texel0, none)
                 .SetTImg(0, 2, 4, kNowhere + 0x80)
                 .SetTile({.siz = 2, .tile = 7})
                 .LoadSync()
                 .LoadBlock(7, 16)
                 .SetTile({.siz = 2, .line = 1, .tile = 0})
                 .SetTileSize(0, 0, 0, 12, 12)
                 .Texture(0xFFFF, 0xFFFF, 0, 0)
                 .Vtx(square.Host(), 4)
                 .Tri2(0, 1, 2, 0, 2, 3);
             return l.End().Place(kList).Host();
         },
         [] { return kNowhere + 0x80; }},
        {"segment based where the game has no memory",
         [] {
             return DisplayList(kHostOrder).Segment(6, kNowhere).Vtx(0x06000100, 4).Tri1(0, 1, 2).Dl(0x06000200)
                 .End()
                 .Place(kList)
                 .Host();
         },
         [] { return kNowhere; }},
        {"background record with no memory",
         [] {
             return DisplayList(kHostOrder).LoadUcode(5).Cmd(0x0A000000, kNowhere + 0x100).LoadUcode(4).End()
                 .Place(kList)
                 .Host();
         },
         [] { return kNowhere + 0x100; }},
    };
}

TEST(BadLists, EachFrameEndsReadsNothingOutsideSaysSoOnceAndLeavesTheNextFrameAlone) {
    // Alone: after an empty frame, as a rig's first frame sets the buffers up.
    const zp2test::ChildResult alone = zp2test::RunInChild([] {
        FrameRig rig;
        rig.Frame(DisplayList(kHostOrder).End().Place(kList).Host());
        std::fputs(Drawn(rig).c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    ASSERT_NE(alone.out.find("DrawTriangles"), std::string::npos) << alone.out;
    for (const BadList& c : BadLists()) {
        const zp2test::ChildResult r = zp2test::RunInChild([&] {
            GuardAll();
            FrameRig rig;
            const uint32_t task = c.place();
            std::string told;
            {
                zp2test::LogCapture log;
                rig.Frame(task);
                told = log.Text();
            }
            CHILD_EXPECT(Fast::g_exec_stack.empty());
            if (told != Line(c.word())) std::fprintf(stderr, "told:\n%s", told.c_str());
            CHILD_EXPECT(told == Line(c.word()));
            std::fputs(Drawn(rig).c_str(), stdout);
            return 0;
        });
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, alone.out) << c.name;
    }
}

TEST(BadLists, EachKindIsToldOnceAFrame) {
    const zp2test::ChildResult r = zp2test::RunInChild([] {
        GuardAll();
        FrameRig rig;
        DisplayList l(kHostOrder);
        for (int i = 0; i < 3; ++i) l.Vtx(kNowhere + 16 * i, 1).Mtx(kNowhere + 0x100 + 64 * i);
        const uint32_t task = l.Dl(0x80800000).Dl(0x80800008).End().Place(kList).Host();
        zp2test::LogCapture log;
        rig.Frame(task);
        rig.Frame(task);
        std::fputs(log.Text().c_str(), stdout);
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string frame = Line(kNowhere) + Line(kNowhere + 0x100) + Line(0x80800000);
    EXPECT_EQ(r.out, frame + frame);
}

// A segment set from a word without memory reads zeros at every offset; a
// G_DL through it is an empty list.
TEST(BadLists, ASegmentWithoutMemoryIsTheScratchArea) {
    FrameRig rig;
    zp2test::LogCapture log;
    rig.Frame(DisplayList(kHostOrder).Segment(9, kNowhere).End().Place(kList).Host());
    EXPECT_EQ(rig.in.mSegmentPointers[9], reinterpret_cast<uintptr_t>(Fast::ScratchArea()));
    // The F3D form stores its word as it stands, and is held to the same rule.
    rig.Frame(DisplayList(kHostOrder).LoadUcode(0).F3dMoveWord(6, 10 * 4, 0x80420000).LoadUcode(4).End().Place(kList)
                  .Host());
    EXPECT_EQ(rig.in.mSegmentPointers[10], reinterpret_cast<uintptr_t>(Fast::ScratchArea()));
    rig.Frame(DisplayList(kHostOrder).Segment(11, Host(kData)).End().Place(kList).Host());
    EXPECT_EQ(rig.in.mSegmentPointers[11], uintptr_t(Host(kData)));
    EXPECT_EQ(log.Text(), Line(kNowhere) + Line(0x80420000));
}

// The kit's own commands that write: a flag or pixels outside known memory
// are not written (the scratch area must stay zero).
TEST(BadLists, KitCommandsWriteOnlyIntoKnownMemory) {
    FrameRig rig;
    zp2test::LogCapture log;
    const Placed flag = zp2test::Place(kData, {0});
    rig.Frame(DisplayList(kHostOrder)
                  .CopyFb(2, 3, true, flag.Host())
                  .CopyFb(2, 3, true, kNowhere)
                  .ReadFb(5, false, kNowhere, 2, 1)
                  .End()
                  .Place(kList)
                  .Host());
    EXPECT_EQ(*flag.Ptr(), 1);
    EXPECT_EQ(log.Text(), Line(kNowhere));
    const uint8_t* s = Fast::ScratchArea();
    EXPECT_EQ(std::memcmp(s, std::vector<uint8_t>(64, 0).data(), 64), 0);
}

// One bad frame's repeated kit lines: each once at the frame's end, with its count.
TEST(BadLists, RepeatedKitLinesAreWrittenOnceAFrameWithTheirCount) {
    FrameRig rig;
    KitLogCapture kit("%l %v");
    DisplayList l(kHostOrder);
    for (int i = 0; i < 2051; ++i) l.SetTImgHash(0, 2, 16, 0xBAD);
    l.CloseDisp(5).CloseDisp(6).CloseDisp(7);
    const uint32_t task = l.End().Place(kList).Host();
    rig.Frame(task);
    EXPECT_EQ(kit.Text(),
              "error G_SETTIMG_OTR_HASH: Texture is null (x2051 this frame)\n"
              "warning CLOSE_DISPS without matching open 8:5 (x3 this frame)\n");
    KitLogCapture next("%l %v");
    rig.Frame(DisplayList(kHostOrder).SetTImgHash(0, 2, 16, 0xBAD).End().Place(kList).Host());
    EXPECT_EQ(next.Text(), "error G_SETTIMG_OTR_HASH: Texture is null\n");
}

}  // namespace

namespace {

// Stray words read as fields: a state they cannot name is no drawing.
TEST(BadLists, FieldsPastWhatTheyNameDrawNothing) {
    FrameRig rig;
    rig.Frame(GoodFrame());  // leaves its matrices and modes
    const Placed square = Square(kData);
    const std::vector<std::string> calls = rig.Frame(DisplayList(kHostOrder)
                                                         .Vtx(square.Host(), 4)
                                                         .Cmd(0x26000000u | 200, 0x00010002)  // the kit's triangle
                                                         .Cmd(0x26000000u | 1, 0x00C80002)
                                                         .Tri1(0, 1, 2)
                                                         .End()
                                                         .Place(kList)
                                                         .Host());
    size_t draws = 0;
    std::string all;
    for (const std::string& c : calls) {
        draws += c.rfind("DrawTriangles", 0) == 0;
        all += c + "\n";
    }
    EXPECT_EQ(draws, 1u) << all;
    EXPECT_EQ(rig.api.batches.back().size(), 21u) << "only the triangle of loaded vertices";
    // A reversed scissor holds nothing.
    rig.Frame(DisplayList(kHostOrder).SetScissor(0, 400, 400, 100, 100).End().Place(kList).Host());
    EXPECT_EQ(rig.in.mRdp.mState.scissor.width, 0u);
    EXPECT_EQ(rig.in.mRdp.mState.scissor.height, 0u);
}

}  // namespace

namespace {

// The F3D family's G_MOVEMEM reads its viewport or light only from known memory.
TEST(BadLists, F3dMoveMemReadsOnlyKnownMemory) {
    FrameRig rig;
    const int16_t vp[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    const Placed viewport = zp2test::Place(kData, Bytes(vp, sizeof vp));
    zp2test::LogCapture log;
    rig.Frame(DisplayList(kHostOrder).LoadUcode(0).Cmd(0x03800010, viewport.Host()).LoadUcode(4).End().Place(kList)
                  .Host());
    EXPECT_EQ(rig.in.mRdp.mState.viewport.width, 1280u);
    EXPECT_EQ(log.Text(), "");
    rig.Frame(DisplayList(kHostOrder).LoadUcode(0).Cmd(0x03800010, kNowhere).LoadUcode(4).End().Place(kList).Host());
    EXPECT_EQ(rig.in.mRdp.mState.viewport.width, 0u) << "the scratch area's zeros";
    EXPECT_EQ(log.Text(), Line(kNowhere));
}

}  // namespace
