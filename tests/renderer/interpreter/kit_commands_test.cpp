// The kit's extension commands: missing resources, the shader stack, the
// string commands of stray game words, framebuffers and the wide forms.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "portkit/core/resource_manager.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/portkit/core/log_capture.h"
#include "tests/renderer/interpreter/handlers_fixture.h"
#include "tests/renderer/interpreter/interpreter_fixture.h"
#include "tests/support/display_lists.h"

namespace {

using zp2test::DisplayList;
using zp2test::Placed;
using zp2test::RowSpy;

// A hash whose words, run as a command, would be a G_NOOP the spy reports as 0xBAD.
constexpr uint64_t kHash = 0xBAD;

// Pages the test maps: above 4 GB (where only kit names can lie) or, unreadable, below.
class Pages {
public:
    // MAP_32BIT makes the kernel choose an address in the low 2 GB, so it fits a 32-bit command
    // word. Without it a mapping normally lands far above 4 GB and can be reached from a list only
    // through a segment.
    explicit Pages(bool low, int protection = PROT_READ | PROT_WRITE)
        : p_(mmap(nullptr, kSize, protection, MAP_PRIVATE | MAP_ANONYMOUS | (low ? MAP_32BIT : 0), -1, 0)) {}
    ~Pages() { munmap(p_, kSize); }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    // Copies the text with its ending zero to offset `at`. The page must be writable, and the
    // caller keeps the text inside its 4096 bytes.
    char* Text(size_t at, const char* text) {
        char* to = static_cast<char*>(p_) + at;
        std::strcpy(to, text);
        return to;
    }
    uintptr_t Address() const { return reinterpret_cast<uintptr_t>(p_); }

private:
    static constexpr size_t kSize = 4096;
    void* p_;
};

class KitCommands : public zp2test::HandlersFixture {
protected:
    void SetUp() override {
        HandlersFixture::SetUp();
        // The base fixture comes up first, then this manager becomes the global one that resource
        // commands ask. TearDown goes the other way round.
        Fast::GfxSetResourceManager(std::make_shared<Ship::ResourceManager>(nullptr));
    }
    void TearDown() override {
        Fast::GfxSetResourceManager(nullptr);
        HandlersFixture::TearDown();
    }
    Fast::RdpState& Rdp() { return in.mRdp.mState; }
};

TEST_F(KitCommands, MissingResourcesLogTheirErrorAndChangeNothing) {
    // The bytes of a well-formed name, "__OTR__x" with its zero, but placed in game memory. The
    // cases that pass it show that the text alone does not make a word a resource name.
    const Placed name = zp2test::Place(kData, {'_', '_', 'O', 'T', 'R', '_', '_', 'x', 0});
    struct Case {
        const char* name;
        std::function<void(DisplayList&)> list;
        const char* log;
    };
    // Three cases expect an error line; those for lists, vertices, matrices, memory and the depth
    // branch are skipped silently, so their expected log is empty.
    const Case cases[] = {
        {"texture by hash", [](DisplayList& l) { l.SetTImgHash(0, 2, 16, kHash); },
         "error G_SETTIMG_OTR_HASH: Texture is null\n"},
        {"shader in game memory", [&](DisplayList& l) { l.PushShader(name.Host()); },
         "error G_PUSH_SHADER: Shader is not a valid OTR resource name, unable to register push shader\n"},
        {"blended texture in game memory", [&](DisplayList& l) { l.RegBlendedTex(name.Host(), 0, 0xBAD); },
         "error OTR_G_REGBLENDEDTEX: Texture is not a valid OTR resource name, unable to register blended "
         "texture\n"},
        {"list by hash", [](DisplayList& l) { l.DlHash(kHash); }, ""},
        {"vertices by hash", [](DisplayList& l) { l.VtxHash(4, 0, 0x10, kHash); }, ""},
        {"matrix by hash", [](DisplayList& l) { l.MtxHash(3, kHash); }, ""},
        {"memory by hash", [](DisplayList& l) { l.MoveMemHash(10, 48, kHash); }, ""},
        {"depth branch", [](DisplayList& l) { l.BranchZHash(0, 0x7FFFFFFF, kHash); }, ""},
    };
    for (const Case& c : cases) {
        // Constructed anew for each case: its destructor clears the record, so the tags checked
        // below come from this case alone.
        RowSpy spy{Fast::f3dex2Handlers, 0x00};
        // Marker values that a successful load would overwrite. They are set again for each case,
        // so a change made by one case cannot hide in the next.
        in.mRsp.modelview_matrix_stack_size = 1;
        in.mRsp.loaded_vertices[0].x = -99;
        in.mRsp.lookat[0].col[0] = 0x42;
        Rdp().texture_to_load.addr = nullptr;
        // The pattern keeps only level and message, which is why the expected texts start with
        // "error" and carry no time.
        KitLogCapture log("%l %v");
        DisplayList l = List();
        c.list(l);
        Run(l.Noop(0, 0, 1));
        EXPECT_EQ(log.Text(), c.log) << c.name;
        // Tag 1 alone proves two things: the list went on after the failed command, and the hash's
        // words were consumed with it. Run as a command, they would have put 0xBAD in front.
        EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({1})) << c.name;
        EXPECT_EQ(in.mRsp.modelview_matrix_stack_size, 1) << c.name;
        EXPECT_EQ(in.mRsp.loaded_vertices[0].x, -99) << c.name;
        EXPECT_EQ(in.mRsp.lookat[0].col[0], 0x42) << c.name;
        EXPECT_EQ(Rdp().texture_to_load.addr, nullptr) << c.name;
        EXPECT_TRUE(in.mShaderStack.empty()) << c.name;
        EXPECT_TRUE(in.mRdp.mBlendedTextures.empty()) << c.name;
    }
}

TEST_F(KitCommands, PoppingAnEmptyShaderStackDoesNothing) {
    Run(List().PopShader());
    EXPECT_TRUE(in.mShaderStack.empty());
    in.mShaderStack = {4, 9};
    // Two entries and three pops, so the last pop meets a stack that was emptied by the same list.
    Run(List().PopShader().PopShader().PopShader());
    EXPECT_TRUE(in.mShaderStack.empty());
}

TEST_F(KitCommands, PushedShadersAreRegisteredOncePerName) {
    Pages high(false);
    high.Text(0, "__OTR__shaders/glow");
    high.Text(64, "__OTR__shaders/haze");
    // A 32-bit word cannot hold the page's address, so the names are reached through segment 5:
    // 0x05000040 resolves to the page's start plus 0x40, which is offset 64, where the second name
    // stands.
    in.mSegmentPointers[5] = high.Address();
    Run(List().PushShader(0x05000000).PushShader(0x05000040).PushShader(0x05000000));
    // Ids follow the order of first registration, and the third push finds the first name again
    // and reuses id 0. The stored names have lost their "__OTR__" prefix, and an id outside the
    // registered range gives null.
    EXPECT_EQ(in.mShaderStack, std::vector<uint64_t>({0, 1, 0}));
    EXPECT_STREQ(gfx_get_shader(0), "shaders/glow");
    EXPECT_STREQ(gfx_get_shader(1), "shaders/haze");
    EXPECT_EQ(gfx_get_shader(2), nullptr);
    EXPECT_EQ(gfx_get_shader(-1), nullptr);
    // The top shader is the one drawn with: its id sits above the options.
    Run(List().PopShader());
    Vtx(0, 0, 0);
    Vtx(1, 0.5f, 0);
    Vtx(2, 0, 0.5f);
    in.GfxSpTri1(0, 1, 2, false);
    // Asserted rather than expected, because the next line takes the first recorded line by index.
    ASSERT_EQ(Count("CreateAndLoadNewShader"), 1u);
    const std::string line = Lines({"CreateAndLoadNewShader"})[0];
    // The options are the last number on the recorded line. The pop left {0, 1} on the stack, so
    // shifting away the low 17 bits must leave the top shader's id, 1.
    const uint64_t options = std::stoull(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(options >> 17, 1u) << line;
}

// Game words never name a resource: the string commands do not read them,
// even where reading would fault, and a real name's texture never loads.
TEST_F(KitCommands, StringCommandsOfGameWordsAreSkippedUnread) {
    Pages unreadable(true, PROT_NONE);
    const Placed name = zp2test::Place(kData, {'_', '_', 'O', 'T', 'R', '_', '_', 'd', '/', 'f', 0});
    // The address is cut to 32 bits below, so the test stops here if the page did not land low
    // enough to survive that.
    ASSERT_LT(unreadable.Address(), uint64_t(1) << 32);
    // The first word faults if it is read at all; the second is readable and spells a real name,
    // so only its being a game address can cause the skip.
    const uint32_t words[] = {uint32_t(unreadable.Address()), name.Host()};
    for (uint32_t w1 : words) {
        RowSpy spy{Fast::f3dex2Handlers, 0x00};
        // The eight steps are the five string commands, the unconsumed second word, the no-op and
        // the end of the list.
        const size_t steps =
            Run(List().PushCd(w1).DlPath(w1).MtxPath(w1, 3).SetTImgPath(0, 2, 16, w1).VtxPath(w1, 2, 0, 0).Noop(0, 0, 1));
        EXPECT_TRUE(in.mCurrentDirectories.empty());
        // 0x24's second word is not consumed by a skipped command: it runs as a G_NOOP.
        EXPECT_EQ(steps, 8u);
        EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({0, 1}));
    }
}

TEST_F(KitCommands, TextureImageNamedAsAResourceSkipsItsLoad) {
    Pages high(false);
    high.Text(0, "__OTR__textures/none");
    in.mSegmentPointers[5] = high.Address();
    RowSpy spy{Fast::f3dex2Handlers, 0x00};
    Rdp().texture_to_load.addr = nullptr;
    // The no-op tagged 2 stands where the load would follow the image command. With a resource
    // name that next command is jumped over, so only tag 1 is recorded and the image address stays
    // null.
    Run(List().SetTImg(0, 2, 16, 0x05000000).Noop(0, 0, 2).Noop(0, 0, 1));
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({1}));
    EXPECT_EQ(Rdp().texture_to_load.addr, nullptr);
    // An odd address is no name: it is loaded, and as the test's page is no
    // memory the game has, the scratch area stands in for it.
    Run(List().SetTImg(0, 2, 16, 0x05000001).Noop(0, 0, 2));
    EXPECT_EQ(Rdp().texture_to_load.addr, Fast::ScratchArea());
}

TEST_F(KitCommands, StateCommandsSetTheirFields) {
    in.mRsp.extra_geometry_mode = 0xFF000003;
    // The mode command clears first and then sets: the low bits go from 3 to 2 when 0x1 is
    // cleared, and to 6 when 0x4 is added. The top byte 0xFF of the starting value does not
    // survive.
    Run(List().SetGrayscale(true).SetIntensity(0x11223344).ExtraGeometryMode(0x1, 0x4));
    EXPECT_TRUE(Rdp().grayscale);
    const Fast::RGBA g = Rdp().grayscale_color;
    // The intensity word is split from its highest byte down: red 0x11, green 0x22, blue 0x33,
    // alpha 0x44.
    EXPECT_EQ(std::vector<int>({g.r, g.g, g.b, g.a}), std::vector<int>({0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(in.mRsp.extra_geometry_mode, 0x6u);
    Run(List().SetGrayscale(false));
    EXPECT_FALSE(Rdp().grayscale);
}

TEST_F(KitCommands, InvalidatingTheTextureCacheDropsOneImageOrAll) {
    const Placed a{kData, 0}, b{kData + 0x100, 0};
    // A lookup that misses leaves an entry behind, so this fills the cache without drawing. The
    // two keys differ only in their texture address.
    auto add = [&](const Placed& p) {
        Fast::TextureCacheKey key;
        key.texture_addr = p.Ptr();
        in.TextureCacheLookup(0, key);
    };
    add(a);
    add(b);
    Run(List().InvalTexCache(a.Host()));
    ASSERT_EQ(in.mTextureCache.map.size(), 1u);
    EXPECT_EQ(in.mTextureCache.map.begin()->first.texture_addr, b.Ptr());
    // Puts the dropped image back, so that the clear with address 0 has two entries to remove, not
    // one.
    add(a);
    Run(List().InvalTexCache(0));
    EXPECT_TRUE(in.mTextureCache.map.empty());
}

TEST_F(KitCommands, WideRectanglesTakeSigned24BitCoordinates) {
    // Coordinates are quarter pixels on a 320 by 240 screen, so x becomes x / 640 - 1 and y
    // becomes 1 - y / 480. A left edge of -100 gives -1.15625, outside the screen, and must keep
    // its sign.
    Run(List().TexRectWide(-100, -8, 400, 40, 0, 0, 0, 0x400, 0x400));
    // Rectangle corners go in the vertex slots from kMaxVertices on; here corner 0 is the upper
    // left and corner 2 holds the right edge.
    const Fast::LoadedVertex* c = &in.mRsp.loaded_vertices[Fast::kMaxVertices];
    EXPECT_FLOAT_EQ(c[0].x, -100 / 640.0f - 1);
    EXPECT_FLOAT_EQ(c[0].y, 1 + 8 / 480.0f);
    EXPECT_FLOAT_EQ(c[2].x, 400 / 640.0f - 1);
    Rdp().color_image_address = reinterpret_cast<void*>(0x1000);
    // 6000 does not fit the 12 bits of an ordinary rectangle coordinate, whose largest value is
    // 4095; it must arrive whole, as 8.375.
    Run(List().FillWideRect(-200, 4, 6000, 40));
    EXPECT_FLOAT_EQ(c[0].x, -200 / 640.0f - 1);
    EXPECT_FLOAT_EQ(c[2].x, 6000 / 640.0f - 1);
}

TEST_F(KitCommands, WideLoadsAndVerticesUseTheGameForms) {
    Rdp().texture_to_load.addr = Placed{kData, 0}.Ptr();
    Rdp().texture_to_load.siz = 2;
    Rdp().texture_tile[3].tmem_index = 1;
    RowSpy spy{Fast::f3dex2Handlers, 0x00};
    Run(List().LoadBlockWide(3, 63).Noop(0, 0, 1));
    // Size 2 means 16-bit texels, and 63 is the index of the last one: 64 texels of 2 bytes are
    // 128 bytes. The slot is 1 because tile 3 names it in tmem_index.
    EXPECT_EQ(Rdp().loaded_texture[1].size_bytes, 128u);
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({1}));  // the second word is not run
    const Fast::F3DVtx vertex{{7, 0, 0}, 0, {0, 0}, {255, 255, 255, 255}};
    std::vector<uint8_t> bytes(sizeof vertex);
    std::memcpy(bytes.data(), &vertex, sizeof vertex);
    const Placed at = zp2test::Place(kData + 0x200, bytes);
    in.mRsp.loaded_vertices[5].x = -99;
    // The word is built by hand in the game's vertex layout: a count of 1 from bit 12, and the
    // slot after the last vertex, 6, shifted left by one. The first slot is therefore 6 - 1 = 5.
    Run(List().Cmd(0x48001000 | (6 << 1), at.Host()));
    EXPECT_EQ(in.mRsp.loaded_vertices[5].x, 7);
    // Set back to the marker, so the second command has to load the vertex itself.
    in.mRsp.loaded_vertices[5].x = -99;
    Run(List().VtxHash(1, 5, at.Host(), kHash));  // an address, not an offset
    EXPECT_EQ(in.mRsp.loaded_vertices[5].x, 7);
}

TEST_F(KitCommands, ListIndexEntersASegmentsListAtACommand) {
    RowSpy spy{Fast::f3dex2Handlers, 0x00};
    const Placed inner = List().Noop(0, 0, 0xBAD).Noop(0, 0, 0xBAD).Noop(0, 0, 2).End().Place(kData);
    in.mSegmentPointers[6] = reinterpret_cast<uintptr_t>(inner.Ptr());
    // Index 2 counts commands, so the two 0xBAD no-ops at the front are passed over. The inner
    // list's end then returns to the caller, which records 3.
    Run(List().DlIndex(6, 2).Noop(0, 0, 3));
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({2, 3}));
    // The same spy serves both runs, so the record is emptied between them.
    RowSpy::Calls().clear();
    // A branch ends the list it leaves.
    Run(List().DlIndex(6, 2, true).Noop(0, 0, 0xBAD));
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({2}));
}

TEST_F(KitCommands, HashListJumpStaysAtItsLevel) {
    RowSpy spy{Fast::f3dex2Handlers, 0x00};
    const Placed target = List().Noop(0, 0, 2).End().Place(kData);
    const Placed inner = List().DlJump(target.Host()).Noop(0, 0, 0xBAD).End().Place(kData + 0x100);
    const Placed outer = List().Dl(inner.Host()).Noop(0, 0, 3).End().Place(kList);
    // Started by hand instead of through Run, so the test can stop after two steps and look at the
    // stack while the jump is in effect.
    Fast::g_exec_stack.start(outer.Ptr<Fast::F3DGfx>());
    Fast::gfx_step_one();  // the call
    Fast::gfx_step_one();  // the jump
    EXPECT_EQ(Fast::g_exec_stack.commands().size(), 2u);  // no branch marker
    EXPECT_EQ(Fast::g_exec_stack.currCmd(), target.Ptr<Fast::F3DGfx>());
    while (!Fast::g_exec_stack.empty()) Fast::gfx_step_one();
    // The target's end returns straight to the outer list, which records 3; the 0xBAD after the
    // jump is never reached, because the jump replaced the inner list's position.
    EXPECT_EQ(RowSpy::Tags(), std::vector<uint32_t>({2, 3}));
}

// Pixels the back end hands back: 0x1234 each.
class PixelBackEnd : public zp2test::RecordingRenderingAPI {
public:
    using RecordingRenderingAPI::RecordingRenderingAPI;
    void ReadFramebufferToCPU(int id, uint32_t w, uint32_t h, uint16_t* px) override {
        // The base class records the call first, so a test can check the arguments as well as the
        // pixels.
        RecordingRenderingAPI::ReadFramebufferToCPU(id, w, h, px);
        for (size_t i = 0; i < size_t(w) * h; ++i) px[i] = 0x1234;
    }
};

TEST_F(KitCommands, FramebufferCommandsDrawPendingTrianglesFirst) {
    in.mFrameBuffers[3] = Fast::Zp2FrameBuffer{64, 32, 64, 32, 320, 240, false, false};
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void(DisplayList&)> list;
        std::vector<std::string> lines;
        std::function<void()> check;
    };
    // Each expected list opens with DrawTriangles: the triangle queued before the command must be
    // drawn with the old target or texture, not with the one the command selects.
    const Case cases[] = {
        {"to a framebuffer", nullptr, [](DisplayList& l) { l.SetFb(3); },
         {"DrawTriangles 21 1", "StartDrawToFramebuffer 3 1.000000", "ClearFramebuffer 0 1"},
         [&] {
             EXPECT_TRUE(in.mFbActive);
             EXPECT_EQ(in.mActiveFrameBuffer, &in.mFrameBuffers[3]);
         }},
        {"back to the window", [&] { in.mFbActive = true; }, [](DisplayList& l) { l.SetFb(0); },
         {"DrawTriangles 21 1", "StartDrawToFramebuffer 0 2.000000"}, [&] { EXPECT_FALSE(in.mFbActive); }},
        {"reset to the game framebuffer",
         [&] {
             in.mFbActive = true;
             in.mRendersToFb = true;
             in.mGameFb = 7;
             // Raised so the check can see it fall. A viewport applied to the old target does not
             // count for the new one, and the changed flag makes it be applied again.
             in.mApplied.haveViewport = true;
         },
         [](DisplayList& l) { l.ResetFb(); }, {"DrawTriangles 21 1", "StartDrawToFramebuffer 7 2.000000"},
         [&] {
             EXPECT_FALSE(in.mFbActive);
             EXPECT_FALSE(in.mApplied.haveViewport);
             EXPECT_TRUE(Rdp().viewport_or_scissor_changed);
         }},
        {"a framebuffer as texture", [&] { Rdp().textures_changed[0] = Rdp().textures_changed[1] = true; },
         [](DisplayList& l) { l.SetTImgFb(4); }, {"DrawTriangles 21 1", "SelectTextureFb 4"},
         [&] { EXPECT_FALSE(Rdp().textures_changed[0] || Rdp().textures_changed[1]); }},
        {"copy of the game picture", [&] { in.mRendersToFb = true, in.mGameFb = 7; },
         [](DisplayList& l) { l.CopyFb(2, 0, false, 0); }, {"DrawTriangles 21 1", "CopyFramebuffer 2 7"}, nullptr},
        {"copy between framebuffers", nullptr, [](DisplayList& l) { l.CopyFb(5, 3, false, 0); },
         {"DrawTriangles 21 1", "CopyFramebuffer 5 3"}, nullptr},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the record and both flags are reset first, and `before`
        // then changes only what its own case needs.
        rec.calls->clear();
        in.mFbActive = in.mRendersToFb = false;
        // Gives the scale of 2 in the window and game framebuffer cases: 480 lines over the game's
        // 240. Framebuffer 3 has its own size and expects 1.
        in.mCurDimensions.height = 480;
        if (c.before) c.before();
        Vtx(0, 0, 0);
        Vtx(1, 0.5f, 0);
        Vtx(2, 0, 0.5f);
        // Leaves a triangle pending; nothing has been drawn when the list starts.
        in.GfxSpTri1(0, 1, 2, false);
        DisplayList l = List();
        c.list(l);
        Run(l);
        EXPECT_EQ(Lines({"DrawTriangles", "StartDrawToFramebuffer", "ClearFramebuffer", "SelectTextureFb",
                         "CopyFramebuffer"}),
                  c.lines)
            << c.name;
        if (c.check) c.check();
    }
}

TEST_F(KitCommands, CopyOnceCopiesUntilItsFlagIsSet) {
    const Placed flag = zp2test::Place(kData, {0});
    // The first copy writes 1 to the flag, and the second finds it set and does nothing, so two
    // commands give one copy.
    Run(List().CopyFb(2, 3, true, flag.Host()).CopyFb(2, 3, true, flag.Host()));
    EXPECT_EQ(Count("CopyFramebuffer"), 1u);
    EXPECT_EQ(*flag.Ptr(), 1);
    Run(List().CopyFb(2, 3, false, flag.Host()));  // without the once bit the flag is not asked
    EXPECT_EQ(Count("CopyFramebuffer"), 2u);
}

TEST_F(KitCommands, ReadFramebufferSwapsEachPixelOnRequest) {
    PixelBackEnd pixels;
    in.mRapi = &pixels;
    // Eight bytes are four pixels, but the reads below ask for 2 by 1, so the second half stays
    // zero and shows an overrun.
    const Placed out = zp2test::Place(kData, std::vector<uint8_t>(8, 0));
    Run(List().ReadFb(5, false, out.Host(), 2, 1));
    EXPECT_EQ(out.Ptr<uint16_t>()[1], 0x1234);
    Run(List().ReadFb(5, true, out.Host(), 2, 1));
    EXPECT_EQ(out.Ptr<uint16_t>()[0], 0x3412);
    EXPECT_EQ(out.Ptr<uint16_t>()[1], 0x3412);
    EXPECT_EQ(out.Ptr<uint16_t>()[2], 0);  // only width x height
    EXPECT_EQ(pixels.calls->back(), "ReadFramebufferToCPU 5 2 1");
    // Puts the recording back end in place again before `pixels` goes out of scope, so the
    // interpreter is not left pointing at a destroyed object during teardown.
    in.mRapi = &rec;
}

}  // namespace
