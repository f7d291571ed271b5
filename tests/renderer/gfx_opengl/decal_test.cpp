// Depth rules and decals: the depth function per kind of triangle, the
// two-pass stencil decal with its reference and offsets, and primitive-depth
// decals in one pass with the equal test.
#include "tests/support/gl_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Takes the colour from the vertex input alone, so a pixel read back tells which draw reached it
// last: green for the surface, red for the decal. The tests draw the two through the back end and
// then check either the pixels or the OpenGL state of each pass.
constexpr uint64_t kShadeOnly = zp2test::CombineMode(zp2test::CombineCycle(15, 15, 31, 4, 7, 7, 7, 4));

// The OpenGL state at one glDrawArrays. A stencilFunc of 0 means the stencil test was off, since
// OpenGL keeps the last function even while the test is disabled.
struct Pass {
    int stencilFunc, stencilRef, depthFunc;
    float offsetFactor, offsetUnits;
    bool colourWrites, depthWrites;
};
// The trace callback has no captures, so it reaches the vector through this pointer. It is set
// only while Passes runs its body.
std::vector<Pass>* sPasses = nullptr;

class BackEndDecals : public zp2test::GlBackendTest {
protected:
    std::vector<Pass> passes;
    zp2test::VertexShape green, red;

    void SetUp() override {
        GlBackendTest::SetUp();
        // When the base class skips the test, the rest of the set-up is left out.
        if (IsSkipped()) return;
        green.input[0][1] = 1;
        red.input[0][0] = 1;
    }
    void TearDown() override {
        // cvars can be null here, and the mode has to go back to 0 so that a test which changed it
        // doesn't affect the next one.
        if (cvars) cvars->SetInteger("gZFightingMode", 0);
        GlBackendTest::TearDown();
    }

    // The state OpenGL draws each pass of the body with.
    template <typename Body>
    std::vector<Pass> Passes(Body body) {
        // The callback looks at the state at the draw call itself, because a decal changes it
        // between its two passes and again afterwards. Reading it after the body would show only
        // what was left behind.
        passes.clear();
        sPasses = &passes;
        Fast::gZp2GlTrace = [](const char* call) {
            if (std::string(call) != "glDrawArrays") return;
            GLboolean colour[4] = {}, depth = 0;
            glGetBooleanv(GL_COLOR_WRITEMASK, colour);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
            sPasses->push_back({glIsEnabled(GL_STENCIL_TEST) ? GetInt(GL_STENCIL_FUNC) : 0, GetInt(GL_STENCIL_REF),
                                GetInt(GL_DEPTH_FUNC), GetFloat(GL_POLYGON_OFFSET_FACTOR),
                                GetFloat(GL_POLYGON_OFFSET_UNITS), colour[0] != 0, depth != 0});
        };
        body();
        Fast::gZp2GlTrace = nullptr;
        sPasses = nullptr;
        return passes;
    }

    // A green surface at depth z, then a red decal over it at depth decalZ.
    void SurfaceThenDecal(const zp2test::GlProgram& p, float z, float decalZ) {
        // The surface writes the depth that the decal is then compared with. The decal itself
        // tests and doesn't write, so the stored depth stays that of the surface.
        api->SetZmodeDecal(false);
        api->SetDepthTestAndMask(true, true);
        Fill(p, green, z);
        api->SetZmodeDecal(true);
        api->SetDepthTestAndMask(true, false);
        Fill(p, red, decalZ);
    }
};

TEST_F(BackEndDecals, EachKindOfTriangleGetsItsDepthFunction) {
    const zp2test::GlProgram p = Program(kShadeOnly, 0);
    const struct {
        const char* name;
        bool test, write, decal, decalPrim;
        bool depthTest;
        int func;
        bool mask;
    } cases[] = {
        {"tested and written", true, true, false, false, true, GL_LESS, true},
        {"written only", false, true, false, false, true, GL_ALWAYS, true},
        {"tested only", true, false, false, false, true, GL_LESS, false},
        {"neither", false, false, false, false, false, 0, false},
        {"primitive-depth decal", true, false, true, true, true, GL_EQUAL, false},
        {"decal", true, false, true, false, true, GL_LEQUAL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api->SetDepthTestAndMask(c.test, c.write);
        api->SetZmodeDecal(c.decal);
        g_zp2_decal_prim = c.decalPrim;
        Fill(p, green);
        EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), c.depthTest);
        // With the test off, function and mask have no effect, so they are not compared.
        if (!c.depthTest) continue;
        EXPECT_EQ(GetInt(GL_DEPTH_FUNC), c.func);
        GLboolean mask = 0;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask != 0, c.mask);
    }
}

TEST_F(BackEndDecals, ADecalDrawsOnlyWhereItLiesOnTheSurface) {
    const zp2test::GlProgram p = Program(kShadeOnly, 0);
    const struct {
        const char* name;
        float decalZ;
        std::array<int, 3> expected;
    } cases[] = {{"coplanar", 0.0f, {255, 0, 0}}, {"clearly in front", -0.5f, {0, 255, 0}},
                 {"clearly behind", 0.5f, {0, 255, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Colour and depth of the case before would otherwise decide this one.
        api->ClearFramebuffer(true, true);
        SurfaceThenDecal(p, 0.0f, c.decalZ);
        EXPECT_EQ(Rgb(), c.expected);
    }
}

TEST_F(BackEndDecals, StencilDecalMarksThenDraws) {
    const zp2test::GlProgram p = Program(kShadeOnly, 0);
    api->SetDepthTestAndMask(true, true);
    Fill(p, green);
    api->SetZmodeDecal(true);
    const std::vector<Pass> drawn = Passes([&] { Fill(p, red); });
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].stencilFunc, GL_ALWAYS);
    EXPECT_EQ(drawn[0].depthFunc, GL_GEQUAL);
    EXPECT_FALSE(drawn[0].colourWrites);
    EXPECT_FALSE(drawn[0].depthWrites);
    // The positive offset pushes the marking pass away from the viewer, so that a coplanar decal
    // passes the greater-or-equal test in spite of rounding.
    EXPECT_EQ(drawn[0].offsetUnits, 512.0f);
    EXPECT_EQ(drawn[1].stencilFunc, GL_EQUAL);
    // The same reference in both passes limits the drawing to the pixels this very decal has
    // marked.
    EXPECT_EQ(drawn[1].stencilRef, drawn[0].stencilRef);
    EXPECT_EQ(drawn[1].depthFunc, GL_LEQUAL);
    EXPECT_TRUE(drawn[1].colourWrites);
    EXPECT_TRUE(drawn[1].depthWrites);  // as requested
    // The negative offset pulls the drawing pass toward the viewer, for the less-or-equal test.
    EXPECT_EQ(drawn[1].offsetFactor, -2.0f);
    EXPECT_EQ(drawn[1].offsetUnits, -2.0f);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // The write mask has to be full again, because a stencil clear obeys it.
    EXPECT_EQ(GetInt(GL_STENCIL_WRITEMASK), 255);
}

TEST_F(BackEndDecals, PrimitiveDepthDecalDrawsInOnePassWithTheEqualTest) {
    const zp2test::GlProgram p = Program(kShadeOnly, Fast::SHADER_OPT_PRIM_DEPTH);
    api->SetDepthTestAndMask(true, true);
    api->SetCurrentPrimDepth(0.25f);
    // The vertices lie at 0.9, but with this shader option the depth comes from the primitive
    // value, 0.25. The decal below gives the same value, which is what makes the equal test pass.
    Fill(p, green, 0.9f);
    g_zp2_decal_prim = true;
    api->SetZmodeDecal(true);
    api->SetDepthTestAndMask(true, false);
    // Covers the left half only. The right half stays green for the second depth to be tried on.
    const std::vector<Pass> drawn = Passes([&] { Draw(p, zp2test::Quad(red, -1, -1, 0, 1, 0.9f)); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].depthFunc, GL_EQUAL);
    EXPECT_EQ(drawn[0].stencilFunc, 0);
    EXPECT_EQ(Rgb(kWidth / 4), (std::array<int, 3>{255, 0, 0}));
    api->SetCurrentPrimDepth(0.5f);  // another depth: not on the surface
    Draw(p, zp2test::Quad(red, 0, -1, 1, 1, 0.9f));
    EXPECT_EQ(Rgb(kWidth * 3 / 4), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(BackEndDecals, StencilReferenceRunsTo255ThenClearsAndStartsAgain) {
    const zp2test::GlProgram p = Program(kShadeOnly, 0);
    api->SetDepthTestAndMask(true, true);
    Fill(p, green);
    api->SetZmodeDecal(true);
    // The first 255 cover a square, the next only its lower right half.
    std::vector<float> square = zp2test::Layout(p.features, zp2test::Quad(red, -0.2f, -0.2f, 0.2f, 0.2f, 0));
    // Each call takes the next reference, so the square ends up marked with 255, the highest value
    // 8 stencil bits can hold.
    for (int i = 1; i <= 255; i++) api->DrawTriangles(square.data(), square.size(), 2);
    EXPECT_EQ(GetInt(GL_STENCIL_REF), 255);
    auto stencilUpperLeft = [] {
        GLint stencil = -1;
        // This pixel lies in the half of the square that the single triangle drawn later doesn't
        // cover.
        glReadPixels(kWidth / 2 - 20, kHeight / 2 + 20, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
        return stencil;
    };
    EXPECT_EQ(stencilUpperLeft(), 255);

    std::vector<std::string> calls;
    static std::vector<std::string>* sCalls;
    sCalls = &calls;
    Fast::gZp2GlTrace = [](const char* call) { sCalls->push_back(call); };
    // Half of the floats are one triangle. Reference 1 is used again here, so the old marks have
    // to be cleared first, or the new decals would in time match them.
    api->DrawTriangles(square.data(), square.size() / 2, 1);
    Fast::gZp2GlTrace = nullptr;
    EXPECT_EQ(GetInt(GL_STENCIL_REF), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("glClear")), 1);
    // The triangle doesn't reach this pixel, so 0 can only come from the clear. Without it the
    // mark would still be 255.
    EXPECT_EQ(stencilUpperLeft(), 0);
    api->DrawTriangles(square.data(), square.size(), 2);
    // The count goes on from 1, and the next clear is not due until 255 has been used again.
    EXPECT_EQ(GetInt(GL_STENCIL_REF), 2);
}

TEST_F(BackEndDecals, DecalOffsetFollowsTheZFightingModeAndTheFrameHeight) {
    const zp2test::GlProgram p = Program(kShadeOnly, 0);
    const struct {
        int mode;
        uint32_t height;
        float factor, markFactor;
    } cases[] = {{2, 960, -9.6f, 8.0f}, {1, 960, -8.0f, 8.0f}, {0, 960, -2.0f, 8.0f},
                 {0, 480, -2.0f, 4.0f}, {0, 240, -2.0f, 2.0f}, {0, 120, -2.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.height));
        cvars->SetInteger("gZFightingMode", c.mode);
        api->UpdateFramebufferParameters(0, kWidth, c.height, 1, false, true, true, true);
        // The decal mode of the last round is still on, and the green surface must be drawn as an
        // ordinary one.
        api->SetZmodeDecal(false);
        api->SetDepthTestAndMask(true, true);
        Fill(p, green);
        api->SetZmodeDecal(true);
        const std::vector<Pass> drawn = Passes([&] { Fill(p, red); });
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_FLOAT_EQ(drawn[0].offsetFactor, c.markFactor);
        EXPECT_FLOAT_EQ(drawn[1].offsetFactor, c.factor);
        // The offset of the drawing pass stays set after the decal. It is the next ordinary
        // triangle that switches it off and puts the factor back to 0, as checked after the loop.
        EXPECT_FLOAT_EQ(GetFloat(GL_POLYGON_OFFSET_FACTOR), c.factor);
        EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    }
    api->SetZmodeDecal(false);
    Fill(p, green);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(GetFloat(GL_POLYGON_OFFSET_FACTOR), 0.0f);
}

}  // namespace
