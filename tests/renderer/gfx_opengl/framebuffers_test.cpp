// The back end's frame buffers: their storage, the clears, copies and
// resolves between them, and the colour and depth read-backs.
#include "tests/support/gl_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Sizes the reader and the storage calls the tests count.
bool IsStorage(const std::string& call) {
    // Storage may be given to a texture, a plain renderbuffer or a multisampled one, so any of the
    // three calls counts.
    return call == "glTexImage2D" || call == "glRenderbufferStorage" || call == "glRenderbufferStorageMultisample";
}

// Tests make buffers through the back end with Buffer, paint known contents with raw OpenGL, and
// then check what the back end does with them. The Paint helpers and Stencil work on whichever
// frame buffer is bound, so a test first binds its buffer with StartDrawToFramebuffer.
class BackEndFramebuffers : public zp2test::GlBackendTest {
protected:
    // Runs the body once with its OpenGL calls recorded and returns how many have exactly this
    // name.
    template <typename Body>
    int CountOf(const std::string& call, Body body) {
        const auto calls = Calls(body);
        return int(std::count(calls.begin(), calls.end(), call));
    }

    // Returns a buffer that already has its storage. Ids count up from 1, since 0 is the window's
    // record; some tests rely on that.
    int Buffer(uint32_t width, uint32_t height, uint32_t msaa = 1, bool invertY = false, bool depth = true) {
        const int id = api->CreateFramebuffer();
        api->UpdateFramebufferParameters(id, width, height, msaa, invertY, true, depth, true);
        return id;
    }

    // Clears part of the bound frame buffer behind the back end's back,
    // leaving OpenGL's scissor, masks and clear values as they were.
    static void Paint(GLbitfield bits, int x, int y, int w, int h) {
        // The scissor is what limits glClear to the rectangle, so its switch and box are saved
        // first and put back after the clear.
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        GLboolean depthMask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        // glClear obeys the depth mask: with writes off, a depth paint would silently change
        // nothing.
        glDepthMask(GL_TRUE);
        glClear(bits);
        glDepthMask(depthMask);
        glScissor(box[0], box[1], box[2], box[3]);
        if (!scissor) glDisable(GL_SCISSOR_TEST);
        // The clear values are not saved but set to opaque black, depth 1 and stencil 0, so the
        // painted value does not carry over into the back end's next clear.
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClearStencil(0);
    }
    // The clear value has to be set before Paint, which uses it and then resets it; the depth and
    // stencil versions work the same way.
    static void PaintColour(int x, int y, int w, int h, float r, float g, float b) {
        glClearColor(r, g, b, 1);
        Paint(GL_COLOR_BUFFER_BIT, x, y, w, h);
    }
    static void PaintDepth(int x, int y, int w, int h, double depth) {
        glClearDepth(depth);
        Paint(GL_DEPTH_BUFFER_BIT, x, y, w, h);
    }
    static void PaintStencil(int x, int y, int w, int h, int value) {
        glClearStencil(value);
        Paint(GL_STENCIL_BUFFER_BIT, x, y, w, h);
    }
    static int Stencil(int x, int y) {
        uint8_t s = 0;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
        return s;
    }
    // The output starts as 0x1234 in each place, so a read that writes nothing can be told from
    // one that returns black.
    std::vector<uint16_t> Read(int id, uint32_t width, uint32_t height) {
        std::vector<uint16_t> out(size_t(width) * height, 0x1234);
        api->ReadFramebufferToCPU(id, width, height, out.data());
        return out;
    }
    static std::array<int, 4> ScissorBox() {
        std::array<int, 4> box{};
        glGetIntegerv(GL_SCISSOR_BOX, box.data());
        return box;
    }
};

// Five bits each of red, green and blue from the top down, then one alpha bit. Full green is 31 <<
// 6 = 0x07C0, and with alpha 0x07C1. The alpha bit is set even in black, because these buffers
// store no alpha and read it as 1.
constexpr uint16_t kRed = 0xF801, kBlue = 0x003F, kGreen = 0x07C1, kBlack = 0x0001, kWhite = 0xFFFF;

// ---- depth clears

TEST_F(BackEndFramebuffers, ADepthRegionClearChangesDepthOnlyInsideTheBox) {
    // The clear must hand back both the scissor switch and its box as it found them, so it runs
    // from either starting state.
    for (const bool scissorOn : {true, false}) {
        SCOPED_TRACE(scissorOn);
        // Colour, depth and stencil all get values a stray clear would disturb: only the depth
        // inside the box may change.
        PaintColour(0, 0, kWidth, kHeight, 0.2f, 0.4f, 0.6f);
        PaintDepth(0, 0, kWidth, kHeight, 0.5);
        PaintStencil(0, 0, kWidth, kHeight, 7);
        api->SetScissor(5, 6, 300, 200);
        if (scissorOn) glEnable(GL_SCISSOR_TEST);
        else glDisable(GL_SCISSOR_TEST);
        const auto colour = Pixel(15, 15);

        api->ClearDepthRegion(10, 20, 30, 40);  // to the clear depth, 1.0

        EXPECT_EQ(bool(glIsEnabled(GL_SCISSOR_TEST)), scissorOn);
        EXPECT_EQ(ScissorBox(), (std::array<int, 4>{5, 6, 300, 200}));
        // The box covers x 10 to 39 and y 20 to 59. The first two points are its opposite corners,
        // the next four lie one pixel outside each side, and the last is far away.
        const struct {
            int x, y;
            float depth;
        } points[] = {{10, 20, 1.0f}, {39, 59, 1.0f}, {9, 20, 0.5f}, {10, 19, 0.5f}, {40, 30, 0.5f}, {20, 60, 0.5f},
                      {400, 400, 0.5f}};
        for (const auto& p : points) {
            // Packs the point into one number for the failure message: (10, 20) shows as 10020.
            SCOPED_TRACE(p.x * 1000 + p.y);
            EXPECT_NEAR(Depth(p.x, p.y), p.depth, 1e-5);
            EXPECT_EQ(Pixel(p.x, p.y), colour);
            EXPECT_EQ(Stencil(p.x, p.y), 7);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A fill rectangle whose right edge lies left of its left edge gives a
// negative width; OpenGL refuses such a box and would clear within the last one.
TEST_F(BackEndFramebuffers, ADepthRegionWithANegativeSideClearsNothing) {
    // A negative width, a negative height, both together, and an empty box, which must clear
    // nothing either.
    const struct {
        int x, y, w, h;
    } cases[] = {{10, 10, -5, 8}, {10, 10, 8, -5}, {10, 10, -1, -1}, {10, 10, 0, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w * 100 + c.h);
        PaintDepth(0, 0, kWidth, kHeight, 0.5);
        // This is the box left in force if OpenGL refuses a new one. A clear within it would turn
        // the points on its diagonal, read below, from 0.5 to 1.
        api->SetScissor(0, 0, 64, 64);
        glEnable(GL_SCISSOR_TEST);
        api->ClearDepthRegion(c.x, c.y, c.w, c.h);
        for (const int at : {0, 8, 10, 12, 63})
            EXPECT_NEAR(Depth(at, at), 0.5f, 1e-5) << at;
        EXPECT_EQ(ScissorBox(), (std::array<int, 4>{0, 0, 64, 64}));
        // glScissor raises an error for a negative size, so a clean result means that the box was
        // not passed on.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(BackEndFramebuffers, ADepthValueClearSetsTheDepthAndLeavesTheClearDepthAtOne) {
    // A stencil other than zero shows that the value clear takes the stencil along with the depth.
    PaintStencil(0, 0, kWidth, kHeight, 9);
    api->ClearDepthValue(0.5f);
    const uint16_t half = api->GetPixelDepth(0, {{100, 100}}).at({100, 100});
    // Half has no exact value in a fixed-point depth buffer. Rounded up it reads 0x8000; rounded
    // down it is 0x7FFF, and with the two lowest bits cleared 0x7FFC.
    EXPECT_TRUE(half == 0x8000 || half == 0x7FFC) << std::hex << half;
    EXPECT_EQ(Stencil(100, 100), 0);
    EXPECT_FLOAT_EQ(GetFloat(GL_DEPTH_CLEAR_VALUE), 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    // Because the clear depth went back to 1, an ordinary clear reaches the far plane again, and
    // 0xFFFF without its two lowest bits is 0xFFFC.
    api->ClearFramebuffer(false, true);
    EXPECT_EQ(api->GetPixelDepth(0, {{100, 100}}).at({100, 100}), 0xFFFC);  // the far plane
}

TEST_F(BackEndFramebuffers, AFramebufferClearClearsWhatItIsAskedTo) {
    const struct {
        bool colour, depth;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour * 2 + c.depth);
        PaintColour(0, 0, kWidth, kHeight, 1, 0, 0);
        PaintDepth(0, 0, kWidth, kHeight, 0.5);
        PaintStencil(0, 0, kWidth, kHeight, 3);
        // The box is far smaller than the window and the checks are at (300, 300), so a clear that
        // stayed inside the scissor would be noticed.
        api->SetScissor(0, 0, 10, 10);
        glDisable(GL_SCISSOR_TEST);
        api->ClearFramebuffer(c.colour, c.depth);
        EXPECT_EQ(Rgb(300, 300), (c.colour ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{255, 0, 0}));
        EXPECT_NEAR(Depth(300, 300), c.depth ? 1.0f : 0.5f, 1e-5);
        // The stencil has no flag of its own: it is cleared with the depth and kept when only
        // colour is asked for.
        EXPECT_EQ(Stencil(300, 300), c.depth ? 0 : 3);
        // Drawing goes on scissored, whatever the test was before.
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(ScissorBox(), (std::array<int, 4>{0, 0, 10, 10}));
    }
}

// ---- colour read-back

TEST_F(BackEndFramebuffers, PixelsConvertToFiveBitsAndAnAlphaBit) {
    // Each colour drops its three lowest bits, so 7 becomes 0 and 247 becomes 30, while any alpha
    // above zero sets the last bit. For 8, 16, 24, 128 the parts are 1 << 11, 2 << 6, 3 << 1 and
    // 1, together 0x0887.
    const struct {
        uint8_t r, g, b, a;
        uint16_t expected;
    } cases[] = {{0, 0, 0, 0, 0x0000},       {255, 255, 255, 255, 0xFFFF}, {0, 0, 0, 255, 0x0001},
                 {255, 0, 0, 1, 0xF801},     {0, 255, 0, 0, 0x07C0},       {0, 0, 255, 0, 0x003E},
                 {7, 7, 7, 0, 0x0000},       {8, 16, 24, 128, 0x0887},     {247, 0, 0, 0, 0xF000}};
    for (const auto& c : cases)
        EXPECT_EQ(Fast::Rgba5551(c.r, c.g, c.b, c.a), c.expected) << int(c.r) << ',' << int(c.g) << ',' << int(c.b);
}

TEST_F(BackEndFramebuffers, AReadBackGivesTheBottomRowFirst) {
    const int id = Buffer(16, 8);
    api->StartDrawToFramebuffer(id, 1.0f);
    PaintColour(0, 0, 16, 8, 1, 1, 1);
    EXPECT_EQ(Read(id, 16, 8), std::vector<uint16_t>(16 * 8, kWhite));  // RGB8: alpha reads as 1
    // Marks on black: the bottom row red and the top right pixel blue. They land at opposite ends
    // of the output, so a flipped or shifted read shows.
    PaintColour(0, 0, 16, 8, 0, 0, 0);
    PaintColour(0, 0, 16, 1, 1, 0, 0);
    PaintColour(15, 7, 1, 1, 0, 0, 1);
    // The window is made current so that the read has to bind the buffer by itself and then go
    // back.
    api->StartDrawToFramebuffer(0, 1.0f);

    const auto pixels = Read(id, 16, 8);
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[15], kRed);
    EXPECT_EQ(pixels[16], kBlack);
    EXPECT_EQ(pixels[16 * 8 - 1], kBlue);
    // The current frame buffer is bound again.
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(BackEndFramebuffers, AReadBackOfNoRecordLeavesThePixels) {
    // No buffer has been made in this test, so even 1 is not a record yet; only the window's 0
    // exists.
    for (const int id : {-1, 1, 7}) {
        const auto pixels = Read(id, 4, 4);
        EXPECT_EQ(pixels, std::vector<uint16_t>(16, 0x1234)) << id;
    }
}

// ---- storage

TEST_F(BackEndFramebuffers, ParametersBringSizesAndSamplesIntoRange) {
    // A width of 0 is raised to 1, since an image without width could not be drawn to; the height
    // of 5 stays.
    const int id = Buffer(0, 5);
    api->SelectTextureFb(id);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 5);
    // Sampled as a texture, a frame buffer filters linearly.
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);

    const int maxSamples = GetInt(GL_MAX_SAMPLES);
    // Asks for 64 samples and expects the driver's limit instead, which assumes that the limit is
    // not above 64.
    const int ms = Buffer(32, 32, 64);
    api->StartDrawToFramebuffer(ms, 1.0f);
    EXPECT_EQ(GetInt(GL_SAMPLES), maxSamples);
    // A frame buffer is complete only if its colour and depth have the same number of samples, so
    // this shows that both were limited alike.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BackEndFramebuffers, DepthIsDetachedAndAttachedAgain) {
    // Asks about the frame buffer bound at the moment, so the buffer under test has to stay bound
    // throughout.
    auto depthAttachment = [] {
        GLint type = -1;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        return type;
    };
    const int id = Buffer(32, 32);
    api->StartDrawToFramebuffer(id, 1.0f);
    EXPECT_EQ(depthAttachment(), GL_RENDERBUFFER);
    api->UpdateFramebufferParameters(id, 32, 32, 1, false, true, false, true);
    EXPECT_EQ(depthAttachment(), GL_NONE);
    // Attached again at the same size, the depth buffer is given storage again.
    EXPECT_EQ(CountOf("glRenderbufferStorage",
                      [&] { api->UpdateFramebufferParameters(id, 32, 32, 1, false, true, true, true); }),
              1);
    EXPECT_EQ(depthAttachment(), GL_RENDERBUFFER);
    // Shows that the new depth storage really works, not just that it is attached: a quarter of
    // the 16-bit range rounds to 0x4000.
    api->ClearDepthValue(0.25f);
    EXPECT_EQ(api->GetPixelDepth(id, {{3, 3}}).at({3, 3}), 0x4000);
}

TEST_F(BackEndFramebuffers, StorageIsGivenOnlyWhenTheSizeOrSamplesChange) {
    const int id = Buffer(32, 16, 1, false, true);
    // Applies new parameters and counts the storage calls. It also flips the inversion and the
    // other flags from what Buffer set, so the first call below proves that flags alone do not
    // cost new storage.
    auto storage = [&](uint32_t w, uint32_t h, uint32_t msaa, bool depth) {
        const auto calls = Calls([&] { api->UpdateFramebufferParameters(id, w, h, msaa, true, false, depth, false); });
        return int(std::count_if(calls.begin(), calls.end(), IsStorage));
    };
    EXPECT_EQ(storage(32, 16, 1, true), 0);
    EXPECT_EQ(storage(32, 16, 1, true), 0);
    // The rows build on each other, because each compares with the parameters left by the one
    // before.
    EXPECT_EQ(storage(32, 17, 1, true), 2);  // colour and depth
    EXPECT_EQ(storage(32, 17, 4, true), 2);
    // Dropping depth only detaches it. The next change of size therefore gives storage to colour
    // alone, which is one call rather than two.
    EXPECT_EQ(storage(32, 17, 4, false), 0);
    EXPECT_EQ(storage(0, 17, 4, false), 1);
    EXPECT_EQ(storage(1, 17, 4, false), 0);  // 0 was 1 already
    // The window's record only notes the values.
    EXPECT_TRUE(Calls([&] { api->UpdateFramebufferParameters(0, 99, 99, 4, true, true, true, true); }).empty());
}

TEST_F(BackEndFramebuffers, ChangingParametersKeepsTheCurrentFramebufferBound) {
    const int current = Buffer(8, 8), other = Buffer(8, 8);
    api->StartDrawToFramebuffer(current, 1.0f);
    // To change the other buffer the back end has to bind it for a while. The check against 0
    // below makes sure that the remembered binding was a real buffer and not the window.
    const int bound = GetInt(GL_FRAMEBUFFER_BINDING);
    api->UpdateFramebufferParameters(other, 16, 16, 1, false, true, true, true);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), bound);
    EXPECT_NE(bound, 0);
}

// ---- copies and resolves

TEST_F(BackEndFramebuffers, ACopyBetweenOppositeInvertYLandsUpright) {
    // Rows of an inverted buffer run from the picture's top.
    const int inverted = Buffer(16, 16, 1, true), upright = Buffer(16, 16), alsoInverted = Buffer(16, 16, 1, true);
    // Paint counts rows as OpenGL does, from 0. In the inverted buffer these are the picture's top
    // rows, so red is the upper half.
    api->StartDrawToFramebuffer(inverted, 1.0f);
    PaintColour(0, 0, 16, 8, 1, 0, 0);   // top half
    PaintColour(0, 8, 16, 8, 0, 0, 1);   // bottom half
    api->SetScissor(0, 0, 4, 4);         // copies are not scissored
    glEnable(GL_SCISSOR_TEST);

    // One copy to each kind of destination: with opposite inversion the rows must be flipped, with
    // the same inversion they must not.
    api->CopyFramebuffer(upright, inverted, 0, 0, 16, 16, 0, 0, 16, 16);
    api->CopyFramebuffer(alsoInverted, inverted, 0, 0, 16, 16, 0, 0, 16, 16);
    const auto up = Read(upright, 16, 16), same = Read(alsoInverted, 16, 16);
    EXPECT_EQ(up[0], kBlue);          // bottom row first
    EXPECT_EQ(up[16 * 16 - 1], kRed);
    EXPECT_EQ(same[0], kRed);         // same order: rows as they were
    EXPECT_EQ(same[16 * 16 - 1], kBlue);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // A copy uses separate read and draw bindings; afterwards both must point to the same buffer
    // again, or later reads and draws would go to different ones.
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), GetInt(GL_READ_FRAMEBUFFER_BINDING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BackEndFramebuffers, ACopyFromAnUprightBufferTakesRowsFromThePicturesTop) {
    const int source = Buffer(16, 16), destination = Buffer(16, 16);
    api->StartDrawToFramebuffer(source, 1.0f);
    PaintColour(0, 0, 16, 16, 0, 0, 1);
    PaintColour(0, 12, 16, 4, 0, 1, 0);  // the picture's top four rows
    api->StartDrawToFramebuffer(destination, 1.0f);
    PaintColour(0, 0, 16, 16, 0, 0, 0);
    // The source rectangle counts from the picture's top, so rows 0 to 4 of this upright buffer
    // are OpenGL's rows 12 to 16, the green ones. They land in the destination's rows 0 to 3, and
    // row 4 stays black.
    api->CopyFramebuffer(destination, source, 0, 0, 16, 4, 0, 0, 16, 4);
    const auto pixels = Read(destination, 16, 16);
    EXPECT_EQ(pixels[0], kGreen);
    EXPECT_EQ(pixels[16 * 3 + 15], kGreen);
    EXPECT_EQ(pixels[16 * 4], kBlack);
}

TEST_F(BackEndFramebuffers, AMultisampledCopyToAnotherSizeGoesThroughTheResolveBuffer) {
    const int source = Buffer(32, 32, 4), resolve = Buffer(32, 32), destination = Buffer(8, 4);
    // The copy passes through record 2, so the buffer meant for resolving has to be the second one
    // made.
    ASSERT_EQ(resolve, 2);
    api->StartDrawToFramebuffer(source, 1.0f);
    PaintColour(0, 0, 32, 32, 1, 0, 0);
    api->StartDrawToFramebuffer(0, 1.0f);
    // OpenGL cannot resolve samples and scale in one blit. The copy therefore first resolves 32 by
    // 32 into the same size and then shrinks the result to 8 by 4.
    api->CopyFramebuffer(destination, source, 0, 0, 32, 32, 0, 0, 8, 4);
    EXPECT_EQ(Read(destination, 8, 4), std::vector<uint16_t>(32, kRed));
    // The full-size image left in the resolve buffer is the trace of that middle step.
    EXPECT_EQ(Read(resolve, 32, 32), std::vector<uint16_t>(32 * 32, kRed));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BackEndFramebuffers, AMultisampledCopyOfTheWindowsSizeResolvesThroughTheWindow) {
    // The spare buffer is made second and so takes id 2, the one used for resolving at other
    // sizes. It is painted black so that any use of it would show.
    const int source = Buffer(kWidth, kHeight, 4), spare = Buffer(8, 8), destination = Buffer(8, 4);
    api->StartDrawToFramebuffer(spare, 1.0f);
    PaintColour(0, 0, 8, 8, 0, 0, 0);
    api->StartDrawToFramebuffer(source, 1.0f);
    PaintColour(0, 0, kWidth, kHeight, 0, 1, 0);
    api->StartDrawToFramebuffer(0, 1.0f);
    api->CopyFramebuffer(destination, source, 0, 0, kWidth, kHeight, 0, 0, 8, 4);
    EXPECT_EQ(Read(destination, 8, 4), std::vector<uint16_t>(32, kGreen));
    // The window holds the green picture afterwards, because it was the middle step this time, and
    // the spare buffer is still black.
    EXPECT_EQ(Rgb(5, 5), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Read(spare, 1, 1)[0], kBlack);
}

TEST_F(BackEndFramebuffers, ACopyWithAnIndexThatIsNoRecordDoesNothing) {
    const int id = Buffer(8, 8);
    // Buffer 1 and the window are the only records here. An unknown index on either side must stop
    // the copy before it makes a single OpenGL call.
    for (const auto& [to, from] : std::vector<std::pair<int, int>>{{id, -1}, {-1, id}, {id, 9}, {9, 0}})
        EXPECT_TRUE(Calls([&] { api->CopyFramebuffer(to, from, 0, 0, 8, 8, 0, 0, 8, 8); }).empty()) << to << from;
}

TEST_F(BackEndFramebuffers, AResolveBlitsTheWholeImage) {
    const int source = Buffer(16, 16, 4), destination = Buffer(16, 16);
    api->StartDrawToFramebuffer(source, 1.0f);
    PaintColour(0, 0, 16, 16, 0, 0, 1);
    // Off before the resolve and on after it, as checked below: the resolve leaves the scissor
    // test enabled whatever it was.
    glDisable(GL_SCISSOR_TEST);
    const int bound = GetInt(GL_DRAW_FRAMEBUFFER_BINDING);
    api->ResolveMSAAColorBuffer(destination, source);
    // The current frame buffer is bound again for both drawing and reading.
    EXPECT_EQ(GetInt(GL_DRAW_FRAMEBUFFER_BINDING), bound);
    EXPECT_EQ(GetInt(GL_READ_FRAMEBUFFER_BINDING), bound);
    EXPECT_EQ(Read(destination, 16, 16), std::vector<uint16_t>(256, kBlue));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

// ---- depth read-back

TEST_F(BackEndFramebuffers, PixelDepthsReadInsideAndOutsideADepthFill) {
    // Two points on each side of the fill's edge at row 32, and one with a fractional x, since
    // points are given as floats.
    const std::set<Fast::PixelPoint> points = {{5, 5}, {5, 40}, {40, 5}, {60, 60}, {31.5f, 20}};
    for (const uint32_t msaa : {1u, 4u})
        for (const bool invertY : {false, true}) {
            SCOPED_TRACE(msaa * 10 + invertY);
            const int id = Buffer(64, 64, msaa, invertY);
            api->StartDrawToFramebuffer(id, 1.0f);
            api->ClearFramebuffer(true, true);
            PaintDepth(0, 0, 64, 32, 0.25);  // the bottom half of OpenGL's rows
            const auto depths = api->GetPixelDepth(id, points);
            ASSERT_EQ(depths.size(), points.size());
            for (const auto& [point, depth] : depths) {
                // An inverted buffer is read at row 64 - y: y 40 is row 24, inside the fill, and y
                // 5 is row 59, outside it. Upright buffers use y as it is.
                const bool low = invertY ? point.second > 32 : point.second < 32;
                EXPECT_EQ(depth, low ? 0x4000 : 0xFFFC) << point.first << ',' << point.second;
            }
            // One point alone reads the same.
            EXPECT_EQ(api->GetPixelDepth(id, {{5, 5}}).at({5, 5}), invertY ? 0xFFFC : 0x4000);
            EXPECT_EQ(api->GetPixelDepth(id, {{5, 40}}).at({5, 40}), invertY ? 0x4000 : 0xFFFC);
        }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// glReadPixels cannot read a multisampled buffer, so even one point needs a blit there. Several
// points are gathered with one blit each, whatever the samples.
TEST_F(BackEndFramebuffers, OnePointOnASingleSampleBufferIsReadDirectly) {
    const int single = Buffer(16, 16), multi = Buffer(16, 16, 4);
    EXPECT_EQ(CountOf("glBlitFramebuffer", [&] { api->GetPixelDepth(single, {{1, 1}}); }), 0);
    EXPECT_EQ(CountOf("glBlitFramebuffer", [&] { api->GetPixelDepth(multi, {{1, 1}}); }), 1);
    EXPECT_EQ(CountOf("glBlitFramebuffer", [&] { api->GetPixelDepth(single, {{1, 1}, {2, 2}}); }), 2);
}

// No earlier read has given the reader its storage, so this single-point read, which needs a blit,
// has to do it.
TEST_F(BackEndFramebuffers, AFirstReadOfOnePointOfAMultisampledBufferFitsTheReader) {
    const int id = Buffer(16, 16, 4);
    api->StartDrawToFramebuffer(id, 1.0f);
    api->ClearDepthValue(0.25f);
    EXPECT_EQ(api->GetPixelDepth(id, {{3, 3}}).at({3, 3}), 0x4000);
}

TEST_F(BackEndFramebuffers, TheDepthReaderOnlyGrows) {
    const int id = Buffer(128, 128, 4);
    api->StartDrawToFramebuffer(id, 1.0f);
    api->ClearDepthValue(0.25f);
    // Makes n different points along the diagonal; the 128-pixel buffer has room for the largest
    // set, 101.
    auto points = [](int n) {
        std::set<Fast::PixelPoint> out;
        for (int i = 0; i < n; i++) out.insert({float(i), float(i)});
        return out;
    };
    // The order matters, since each read meets the size left by those before. The first 100 points
    // need storage, 100 and 40 then fit, 101 makes it grow once, and 2 do not shrink it.
    const struct {
        int points, storage;
    } reads[] = {{100, 1}, {100, 0}, {40, 0}, {101, 1}, {2, 0}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.points);
        std::map<Fast::PixelPoint, uint16_t> depths;
        EXPECT_EQ(CountOf("glRenderbufferStorage", [&] { depths = api->GetPixelDepth(id, points(r.points)); }),
                  r.storage);
        // However many points are asked for, their gathered depths come back in a single read.
        EXPECT_EQ(CountOf("glReadPixels", [&] { api->GetPixelDepth(id, points(r.points)); }), 1);
        ASSERT_EQ(depths.size(), size_t(r.points));
        for (const auto& [point, depth] : depths) EXPECT_EQ(depth, 0x4000) << point.first;
    }
}

// The bridge asks at 239 - y, so the bottom row of an inverted 240-row buffer
// comes out as row 240, one past the last.
TEST_F(BackEndFramebuffers, PointsOffTheEdgeReadTheNearestEdgePixel) {
    for (const uint32_t msaa : {1u, 4u}) {
        SCOPED_TRACE(msaa);
        const int id = Buffer(64, 64, msaa, true);
        api->StartDrawToFramebuffer(id, 1.0f);
        api->ClearFramebuffer(true, true);
        // The reader holds far-plane depths from a read before.
        api->GetPixelDepth(id, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
        api->ClearDepthValue(0.25f);
        // Past the last row, left, right, a corner, and values far too large for an int, which
        // have to be limited before they are converted.
        const std::set<Fast::PixelPoint> edges = {{10, 0}, {-3, 5}, {64, 5}, {100, -100}, {-1e30f, 1e30f}};
        for (const auto& [point, depth] : api->GetPixelDepth(id, edges))
            EXPECT_EQ(depth, 0x4000) << point.first << ',' << point.second;
        // The same points one at a time, because a single point may be read by another path than a
        // group.
        for (const auto& point : edges)
            EXPECT_EQ(api->GetPixelDepth(id, {point}).at(point), 0x4000) << point.first << ',' << point.second;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BackEndFramebuffers, TheDepthGatherLeavesTheScissorCacheForTheNextClear) {
    const int id = Buffer(16, 16);
    api->StartDrawToFramebuffer(id, 1.0f);
    api->ClearFramebuffer(true, true);
    api->GetPixelDepth(id, {{1, 1}, {2, 2}});
    // The gather turns the scissor test off by itself. The clear that follows can switch it on
    // again only if the back end has not kept a note that it is still on.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), GetInt(GL_READ_FRAMEBUFFER_BINDING));
    api->ClearFramebuffer(false, true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

// ---- textures and clip parameters

TEST_F(BackEndFramebuffers, AFramebufferTextureGoesOnUnitZeroWithTheCacheInStep) {
    const uint32_t other = api->NewTexture();
    api->SelectTexture(0, other);
    const int id = Buffer(8, 8);  // its set-up binds its texture on the active unit
    // Makes unit 2 active, so that the selection of the frame buffer's texture has to move back to
    // unit 0 by itself.
    api->SelectTexture(2, other);
    api->SelectTextureFb(id);
    const uint32_t texture = api->GetFramebufferTextureId(id);
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(uint32_t(GetInt(GL_TEXTURE_BINDING_2D)), texture);
    // No call at all means that the back end already knows this texture is on unit 0.
    EXPECT_TRUE(Calls([&] { api->SelectTexture(0, texture); }).empty());
    api->SelectTexture(0, other);
    EXPECT_EQ(uint32_t(GetInt(GL_TEXTURE_BINDING_2D)), other);

    // A texture bound before a buffer was made is bound again when selected.
    api->SelectTexture(0, other);
    // Making a buffer binds its own texture on the active unit. If the cache still named the
    // earlier texture, the next selection would be skipped and the wrong one would stay bound.
    Buffer(4, 4);
    api->SelectTexture(0, other);
    EXPECT_EQ(uint32_t(GetInt(GL_TEXTURE_BINDING_2D)), other);
}

TEST_F(BackEndFramebuffers, ClipParametersFollowTheCurrentFramebuffer) {
    const int inverted = Buffer(8, 8, 1, true);
    // Both start as the opposite of what is expected, so a value that is not written fails the
    // test.
    bool zeroToOne = true, invertY = false;
    api->StartDrawToFramebuffer(inverted, 1.0f);
    api->GetClipParameters(zeroToOne, invertY);
    EXPECT_TRUE(invertY);
    EXPECT_FALSE(zeroToOne);
    // The flag is now true from the inverted buffer, so false here must come from the window's
    // record.
    api->StartDrawToFramebuffer(0, 1.0f);
    api->GetClipParameters(zeroToOne, invertY);
    EXPECT_FALSE(invertY);
}

}  // namespace

namespace {

TEST_F(BackEndFramebuffers, DrawingToAFramebufferScalesTheNoiseUnlessTheScaleIsZero) {
    const zp2test::GlProgram p =
        Program(zp2test::CombineMode(zp2test::CombineCycle(7, 15, 4, 7, 7, 7, 7, 4)), 0);  // noise times shade
    // A uniform that the program does not use has location -1, and its value could not be read
    // below.
    ASSERT_GE(p.program->noiseScaleLocation, 0);
    // Loads the program first so that its uniforms are brought up to date, then reads the value
    // back from OpenGL.
    auto noiseScale = [&] {
        api->LoadShader(p.program);
        GLfloat v = -1;
        glGetUniformfv(p.program->openglProgramId, p.program->noiseScaleLocation, &v);
        return v;
    };
    const int id = Buffer(8, 8);
    // The uniform holds the inverse of the scale, 1 / 4 = 0.25. A scale of 0 has no inverse, so
    // the next call keeps the old value, yet it still binds the window.
    api->StartDrawToFramebuffer(id, 4.0f);
    EXPECT_FLOAT_EQ(noiseScale(), 0.25f);
    api->StartDrawToFramebuffer(0, 0.0f);
    EXPECT_FLOAT_EQ(noiseScale(), 0.25f);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);
}

}  // namespace
