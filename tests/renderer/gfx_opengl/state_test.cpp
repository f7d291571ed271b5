// The back end's OpenGL state: samplers, the texture filter, the applied-
// state caches (counted through the call trace), textures and the scissor.
#include "tests/support/gl_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sets state through the back end's api, then reads the outcome from OpenGL with glGet queries or
// from the call names that Calls collects while a lambda runs. The first way shows that a value
// arrived, the second that a repeated one was not sent again. This counter rises whenever the
// texture cache is told to empty; it lives as long as the process, so tests compare it with a
// value read beforehand. The unnamed namespace is closed around the function that raises it,
// because inside it the function would have internal linkage and the back end could not link to
// it.
int sCacheClears = 0;

}  // namespace

// The interpreter's texture cache, as far as the back end sees it.
extern "C" void gfx_texture_cache_clear(void) { sCacheClears++; }

namespace {

// A program from this mode has one input and uses neither texture, as the ShaderGetInfo check
// further down confirms.
constexpr uint64_t kShadeOnly = zp2test::CombineMode(zp2test::CombineCycle(15, 15, 31, 4, 7, 7, 7, 4));

class BackEndState : public zp2test::GlBackendTest {
protected:
    // Reads the texture bound to the active unit, so the texture under test must be bound there
    // when this is called.
    static int TexParameter(GLenum name) {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        return v;
    }
};

TEST_F(BackEndState, SamplerWrapModesFollowTheTileModes) {
    const struct {
        uint32_t mode;
        GLint expected;
    } cases[] = {{0, GL_REPEAT}, {1, GL_MIRRORED_REPEAT}, {2, GL_CLAMP_TO_EDGE}, {3, GL_MIRROR_CLAMP_TO_EDGE},
                 {5, GL_REPEAT}};
    // Wrap modes are stored in the texture object, so one has to be bound to the unit before they
    // are set.
    api->SelectTexture(1, api->NewTexture());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        api->SetSamplerParameters(1, false, 2, 2);  // clamp first, so a mode that changed nothing shows
        api->SetSamplerParameters(1, false, c.mode, c.mode == 5 ? 0 : c.mode);
        EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), c.expected);
        EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), c.mode == 5 ? GL_REPEAT : c.expected);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(BackEndState, SamplersFilterLinearlyOnlyInLinearMode) {
    const struct {
        Fast::FilteringMode mode;
        bool linear;
        GLint expected;
    } cases[] = {{Fast::FILTER_LINEAR, true, GL_LINEAR},
                 {Fast::FILTER_LINEAR, false, GL_NEAREST},
                 {Fast::FILTER_THREE_POINT, true, GL_NEAREST},
                 {Fast::FILTER_NONE, true, GL_NEAREST}};
    api->SelectTexture(0, api->NewTexture());
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode) * 2 + c.linear);
        // The filter has to be set before the sampler parameters, which turn it into the texture's
        // min and mag filters.
        api->SetTextureFilter(c.mode);
        api->SetSamplerParameters(0, c.linear, 0, 0);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), c.expected);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), c.expected);
    }
}

TEST_F(BackEndState, ChangingTheTextureFilterEmptiesTheTextureCache) {
    const int before = sCacheClears;
    api->SetTextureFilter(Fast::FILTER_LINEAR);
    EXPECT_EQ(sCacheClears, before + 1);
    EXPECT_EQ(api->GetTextureFilter(), Fast::FILTER_LINEAR);
    api->SetTextureFilter(Fast::FILTER_NONE);
    EXPECT_EQ(sCacheClears, before + 2);
    EXPECT_EQ(api->GetTextureFilter(), Fast::FILTER_NONE);
}

TEST_F(BackEndState, RepeatedStateCallsMakeNoOpenGlCall) {
    const zp2test::GlProgram p = Program(kShadeOnly, 0);
    const uint32_t texture = api->NewTexture();
    zp2test::VertexShape v;
    api->SetDepthTestAndMask(true, true);
    api->SetZmodeDecal(false);
    api->SetUseAlpha(true);
    api->SelectTexture(2, texture);
    Fill(p, v);

    EXPECT_TRUE(Calls([&] { api->SetUseAlpha(true); }).empty());
    EXPECT_TRUE(Calls([&] { api->SelectTexture(2, texture); }).empty());
    // Loading the current program again skips glUseProgram but still sends its four uniforms.
    EXPECT_EQ(Calls([&] { api->LoadShader(p.program); }),
              (std::vector<std::string>{"glUniform1i", "glUniform1f", "glUniform1f", "glUniform1f"}));
    // The depth, decal and offset state is applied once, then only the batch goes.
    const std::vector<std::string> draw = {"glUniform1f", "glBufferData", "glDrawArrays"};
    EXPECT_EQ(Calls([&] { Fill(p, v); }), draw);
    api->SetDepthTestAndMask(true, true);
    api->SetZmodeDecal(false);
    EXPECT_EQ(Calls([&] { Fill(p, v); }), draw);

    // A change is made once, and not again.
    EXPECT_EQ(Calls([&] { api->SetUseAlpha(false); }), (std::vector<std::string>{"glDisable"}));
    // Each unit remembers its own texture, so one already bound to unit 2 still has to be bound to
    // unit 3.
    EXPECT_EQ(Calls([&] { api->SelectTexture(3, texture); }),
              (std::vector<std::string>{"glActiveTexture", "glBindTexture"}));
    api->SetDepthTestAndMask(false, true);
    // A depth change waits for the next draw: its three calls join the three of the batch, making
    // six, and the draw after that is back to three.
    EXPECT_EQ(Calls([&] { Fill(p, v); }).size(), draw.size() + 3);
    EXPECT_EQ(Calls([&] { Fill(p, v); }), draw);
}

TEST_F(BackEndState, ATextureDeletedWhileBoundIsBoundAgainUnderItsReusedName) {
    const uint32_t first = api->NewTexture();
    api->SelectTexture(0, first);
    // OpenGL resets the unit's binding to 0 here and may hand the same name out again. A cache
    // that still held the old name would take the second texture for bound and skip the bind.
    api->DeleteTexture(first);
    const uint32_t second = api->NewTexture();
    api->SelectTexture(0, second);
    EXPECT_EQ(uint32_t(GetInt(GL_TEXTURE_BINDING_2D)), second);
    EXPECT_NE(second, 0u);
}

TEST_F(BackEndState, UploadsGoToTheAddressedUnitsTextureAndEmptyOnesAreIgnored) {
    const uint32_t a = api->NewTexture(), b = api->NewTexture();
    api->SelectTexture(0, a);
    api->SelectTexture(1, b);
    api->SetSamplerParameters(0, false, 0, 0);  // activates unit 0; the upload still goes to unit 1
    const uint8_t texels[4 * 4 * 4] = {};
    api->UploadTexture(texels, 4, 2);
    // A zero width or height must leave the 4 x 2 image of the first upload in place, which the
    // size check below relies on.
    api->UploadTexture(texels, 0, 2);
    api->UploadTexture(texels, 3, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The size queries read the active unit. Switching it directly bypasses api, so the test makes
    // no api call after this.
    glActiveTexture(GL_TEXTURE1);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    glActiveTexture(GL_TEXTURE0);
    // No upload was meant for this texture, so its level 0 has no image and reports width 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 0);
}

// Units start on name 0, which no texture record covers until one is made.
TEST_F(BackEndState, ATexturedProgramDrawsBeforeAnyTextureExists) {
    const zp2test::GlProgram p = Program(zp2test::CombineMode(zp2test::CombineCycle(15, 15, 31, 1, 7, 7, 7, 1)), 0);
    Fill(p, zp2test::VertexShape{});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Starts at -1 so that a query that wrote nothing cannot pass for the expected 0.
    GLint width = -1;
    glGetUniformiv(p.program->openglProgramId, p.program->textureWidthLocation, &width);
    EXPECT_EQ(width, 0);
}

TEST_F(BackEndState, ANegativeScissorSideBecomesZero) {
    const struct {
        int w, h;
        std::array<int, 4> expected;
    } cases[] = {{30, 40, {10, 20, 30, 40}}, {-5, 40, {10, 20, 0, 40}}, {30, -1, {10, 20, 30, 0}}};
    for (const auto& c : cases) {
        // glScissor rejects a negative size and keeps the old box. Setting 1, 2, 3, 4 first makes
        // that visible: a rejected -5 would leave this box instead of 10, 20, 0, 40.
        api->SetScissor(1, 2, 3, 4);
        api->SetScissor(10, 20, c.w, c.h);
        std::array<int, 4> box{};
        glGetIntegerv(GL_SCISSOR_BOX, box.data());
        EXPECT_EQ(box, c.expected);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(BackEndState, ProgramsAreFoundByItemsAndTheLowHalfOfTheOptions) {
    const zp2test::GlProgram p = Program(kShadeOnly, Fast::SHADER_OPT_FOG);
    const uint64_t items = p.combiner.shader_id0;
    // Bit 40 lies in the upper 32 bits of the options, so the lookup must ignore it and find the
    // same record.
    EXPECT_EQ(api->LookupShader(items, Fast::SHADER_OPT_FOG | 1ull << 40), p.program);
    EXPECT_EQ(api->LookupShader(items, 0), nullptr);
    uint8_t inputs = 0;
    bool used[2] = {true, true};
    api->ShaderGetInfo(p.program, &inputs, used);
    EXPECT_EQ(inputs, 1);
    EXPECT_FALSE(used[0] || used[1]);

    // A cleared cache forgets the record and turns its attribute arrays off;
    // the program itself stays usable by whoever holds it.
    auto arrayOn = [](int location) {
        GLint on = 0;
        glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    // A location of -1 would turn into a huge index in the cast to GLuint.
    ASSERT_GE(p.program->attribLocations[1], 0);  // aFog
    EXPECT_TRUE(arrayOn(p.program->attribLocations[1]));
    api->ClearShaderCache();
    EXPECT_EQ(api->LookupShader(items, Fast::SHADER_OPT_FOG), nullptr);
    EXPECT_FALSE(arrayOn(p.program->attribLocations[1]));
    api->LoadShader(p.program);
    EXPECT_EQ(uint32_t(GetInt(GL_CURRENT_PROGRAM)), p.program->openglProgramId);
}

TEST_F(BackEndState, InitialisationSetsTheDrawingDefaults) {
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_CLAMP));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // The vertex buffer stays bound from here on, which is why a draw in the call trace has
    // glBufferData but no glBindBuffer.
    EXPECT_NE(GetInt(GL_ARRAY_BUFFER_BINDING), 0);
    // Both start as the opposite of what is expected, so the call has to write them.
    bool zeroToOne = true, invertY = false;
    api->UpdateFramebufferParameters(0, kWidth, kHeight, 1, true, true, true, true);
    api->GetClipParameters(zeroToOne, invertY);
    EXPECT_FALSE(zeroToOne);
    EXPECT_TRUE(invertY);
}

}  // namespace
