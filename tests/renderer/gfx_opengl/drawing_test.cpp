// Triangles drawn through the back end on the real window: the combiner's
// colours worked by hand, the picture-style uniforms, noise, the alpha
// threshold, invisible programs and the primitive depth.
#include "tests/support/gl_backend.h"

#include "port/menu/settings_hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zp2test::CombineCycle;
using zp2test::CombineMode;
using zp2test::VertexShape;
using Fast::SHADER_OPT_2CYC;
using Fast::SHADER_OPT_ALPHA;

// Source codes: colour a/b 15, c 31, d 7 and alpha 7 read zero.
constexpr uint32_t kTexel0 = 1, kPrim = 3, kShade = 4, kEnv = 5, kCombined = 0, kCombinedAlpha = 7, kTexel0Alpha = 8;

// Keeps the picture style from leaking between tests: its two values are globals, so a test that
// changes them would tint the drawings of the tests after it.
class BackEndDrawing : public zp2test::GlBackendTest {
protected:
    // The neutral values, depth 1 and black 0, go back before the base class takes the back end
    // down.
    void TearDown() override {
        g_zp2_picture_depth = 1.0f;
        g_zp2_picture_black = 0.0f;
        GlBackendTest::TearDown();
    }
};

// One row of the colour table. The mode and options choose the program, inputs[i] becomes the
// vertex shape's input i, and expected is the pixel read after drawing over a black clear.
struct ColourCase {
    const char* name;
    uint64_t mode;
    uint64_t options;
    bool texture;
    // Red, green, blue and alpha of a single-colour texture; uploaded only when the texture flag
    // is set.
    std::array<uint8_t, 4> texel;
    std::vector<std::array<float, 4>> inputs;
    bool blend;
    std::array<int, 3> expected;
};

// Pixels are compared exactly, so each row's inputs are picked to round to a definite byte. A half
// is 128/255 rather than 0.5: texel 200 times it is 100.4, read as 100.
TEST_F(BackEndDrawing, CombinerFormulasGiveTheColoursWorkedByHand) {
    const float half = 128.0f / 255.0f;
    // Some rows traced. With alpha 64/255 = 0.251, red is (1 - 0) x 0.251 = 64 and blue is (0 - 1)
    // x 0.251 + 1 = 0.749 = 191. In the two-cycle row blue goes 50, 25.1, 12.6 and so reads 13;
    // rounding between the cycles would give 12.5 or less. The blended row puts green 0.502 at
    // alpha 0.502 over black, which is 0.252, or 64.
    const ColourCase cases[] = {
        {"shade only", CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade)), 0, false, {},
         {{0.2f, 0.4f, 0.6f, 1}}, false, {51, 102, 153}},
        {"texel0 x shade", CombineMode(CombineCycle(kTexel0, 15, kShade, 7, 7, 7, 7, kShade)), 0, true,
         {200, 100, 50, 255}, {{half, half, half, 1}}, false, {100, 50, 25}},
        {"(prim - env) x texel0 alpha + env",
         CombineMode(CombineCycle(kPrim, kEnv, kTexel0Alpha, kEnv, 7, 7, 7, kShade)), 0, true, {10, 20, 30, 64},
         {{1, 0, 0, 1}, {0, 0, 1, 1}}, false, {64, 0, 191}},
        {"two cycles: texel0 x prim, then combined x shade",
         CombineMode(CombineCycle(kTexel0, 15, kPrim, 7, 7, 7, 7, kTexel0),
                     CombineCycle(kCombined, 15, kShade, 7, 7, 7, 7, kCombined)),
         SHADER_OPT_2CYC, true, {200, 100, 50, 255}, {{1, 1, half, 1}, {half, half, half, 1}}, false, {100, 50, 13}},
        {"second cycle shade x combined alpha",
         CombineMode(CombineCycle(15, 15, 31, 7, 7, 7, 7, kTexel0),
                     CombineCycle(kShade, 15, kCombinedAlpha, 7, 7, 7, 7, kCombined)),
         SHADER_OPT_2CYC | SHADER_OPT_ALPHA, true, {200, 100, 50, 64}, {{1, 1, 1, 1}}, false, {64, 64, 64}},
        {"blended at alpha 128 over black", CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade)),
         SHADER_OPT_ALPHA, false, {}, {{1, half, 0, half}}, true, {128, 64, 0}},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The black clear is also the background that the blended row mixes with.
        api->ClearFramebuffer(true, true);
        const zp2test::GlProgram p = Program(c.mode, c.options);
        if (c.texture) SolidTexture(0, c.texel);
        // Set in each pass, so a row does not inherit blending from the one before it.
        api->SetUseAlpha(c.blend);
        VertexShape v;
        // Inputs that a row does not list keep the defaults of VertexShape.
        for (size_t i = 0; i < c.inputs.size(); i++)
            for (int k = 0; k < 4; k++) v.input[i][k] = c.inputs[i][k];
        Fill(p, v);
        EXPECT_EQ(Rgb(), c.expected);
        // Checked inside the loop so that an OpenGL error is reported under the name of the row
        // that raised it.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// One row of the options table. One drawing may be checked at several x positions, which is how a
// row shows that the left and right halves of the picture differ.
struct FeatureCase {
    const char* name;
    uint64_t options;
    // Handed to Program beside the options. The row that sets it also has to give the limit
    // itself, through the vertex shape's clamp values.
    uint64_t clampBits;
    // Runs after the program is made and before the draw. It gets the fixture to upload textures
    // and the vertex shape to fill in fog, grayscale or clamp values.
    std::function<void(zp2test::GlBackendTest&, VertexShape&)> setUp;
    std::vector<std::pair<int, std::array<int, 3>>> expected;  // (x, colour) along the middle row
};

// Texture 0 red on the left, green on the right; unit 2 and 4 for masks and blends.
void RedGreen(zp2test::GlBackendTest& t, uint8_t leftAlpha = 255, uint8_t rightAlpha = 255) {
    // Two texels in one row, four bytes each. The alphas are parameters for the texture edge row,
    // where 25 of 255 is dropped and leaves the black clear, while 128 is kept and shows plain
    // green.
    t.Texture(0, 2, 1, {255, 0, 0, leftAlpha, 0, 255, 0, rightAlpha});
}

// Each row pairs one option, or a few that work together, with the plainest combiner that shows
// its effect: shade alone for fog and grayscale, texel 0 alone for the texture options.
TEST_F(BackEndDrawing, ProgramOptionsChangeTheColourAsTheirFormulasSay) {
    // Colour and alpha are texel 0 alone, or shade alone.
    const uint64_t texel = CombineMode(CombineCycle(15, 15, 31, kTexel0, 7, 7, 7, kTexel0));
    const uint64_t shade = CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade));
    // A quarter and three quarters of the width lie well inside the two halves, away from the seam
    // between the texels in the middle.
    const int left = kWidth / 4, right = kWidth * 3 / 4;
    const struct {
        FeatureCase c;
        uint64_t mode;
    } cases[] = {
        {{"fog mixes towards the fog colour by its alpha", Fast::SHADER_OPT_FOG, 0,
          [](auto&, VertexShape& v) {
              // Red shade mixed a quarter of the way to blue fog: red 0.75 is 191 and blue 0.25 is
              // 64.
              v.input[0][0] = 1;
              v.fog[2] = 1, v.fog[3] = 0.25f;
          },
          {{left, {191, 0, 64}}}},
         shade},
        {{"grayscale: the mean of the colour, tinted", Fast::SHADER_OPT_GRAYSCALE, 0,
          [](auto&, VertexShape& v) {
              // The mean of 0.2, 0.4 and 0.6 is 0.4. Tinted by 1, 0.5 and the default blue it
              // gives 102, 51 and 0; the fourth value, 1, replaces the colour entirely.
              v.input[0][0] = 0.2f, v.input[0][1] = 0.4f, v.input[0][2] = 0.6f;
              v.gray[0] = 1, v.gray[1] = 0.5f, v.gray[3] = 1;
          },
          {{left, {102, 51, 0}}}},
         shade},
        {{"texture edge drops the almost transparent", SHADER_OPT_ALPHA | Fast::SHADER_OPT_TEXTURE_EDGE, 0,
          [](auto& t, VertexShape&) { RedGreen(t, 25, 128); }, {{left, {0, 0, 0}}, {right, {0, 255, 0}}}},
         texel},
        {{"without clamping the texture repeats", 0, 0, [](auto& t, VertexShape&) { RedGreen(t); },
          {{left, {255, 0, 0}}, {right, {0, 255, 0}}}},
         texel},
        {{"clamped in S at the first texel", 0, 1,
          [](auto& t, VertexShape& v) {
              // The limit 0.25 is the centre of the first of two texels, so the right half, which
              // would otherwise reach green, stays on red.
              RedGreen(t);
              v.clamp[0][0] = 0.25f;
          },
          {{left, {255, 0, 0}}, {right, {255, 0, 0}}}},
         texel},
        {{"a full mask shows the blend texture", Fast::SHADER_OPT_USE_MASK0 | Fast::SHADER_OPT_BLEND0, 0,
          [](auto& t, VertexShape&) {
              // The mask's alpha is 255 on the left and 0 on the right, so blue from unit 4
              // replaces red on the left and green shows through on the right.
              RedGreen(t);
              t.Texture(2, 2, 1, {0, 0, 0, 255, 0, 0, 0, 0});
              t.SolidTexture(4, {0, 0, 255, 255});
          },
          {{left, {0, 0, 255}}, {right, {0, 255, 0}}}},
         texel},
        {{"a mask without a blend texture shows black", Fast::SHADER_OPT_USE_MASK0, 0,
          [](auto& t, VertexShape&) {
              // Here the mask is the other way round, full on the right only. With no blend option
              // there is nothing to show in its place, and the right half turns black.
              RedGreen(t);
              t.Texture(2, 2, 1, {0, 0, 0, 0, 0, 0, 0, 255});
          },
          {{left, {255, 0, 0}}, {right, {0, 0, 0}}}},
         texel},
    };
    for (const auto& [c, mode] : cases) {
        SCOPED_TRACE(c.name);
        api->ClearFramebuffer(true, true);
        const zp2test::GlProgram p = Program(mode, c.options, c.clampBits);
        VertexShape v;
        c.setUp(*this, v);
        api->LoadShader(p.program);
        Fill(p, v);
        for (const auto& [x, colour] : c.expected) EXPECT_EQ(Rgb(x), colour) << "at x " << x;
    }
}

// Two things have to agree before texels are blended: the back end's filter mode and the linear
// flag given with the texture. Each of the last two rows takes one of them away.
TEST_F(BackEndDrawing, ThreePointFilteringBlendsOnlyTexturesThatAskForIt) {
    const uint64_t texel = CombineMode(CombineCycle(15, 15, 31, kTexel0, 7, 7, 7, kTexel0));
    const struct {
        const char* name;
        Fast::FilteringMode mode;
        bool linear;
        bool blended;
    } cases[] = {{"three-point, linear asked", Fast::FILTER_THREE_POINT, true, true},
                 {"three-point, nearest asked", Fast::FILTER_THREE_POINT, false, false},
                 {"no filtering", Fast::FILTER_NONE, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter mode goes into the generated program text, so it is set before Program, and
        // the cache is emptied so that a program built for the previous row's mode is not used
        // again.
        api->SetTextureFilter(c.mode);
        api->ClearShaderCache();
        const zp2test::GlProgram p = Program(texel, 0);
        // Black beside white, so that one channel is enough to tell a mixture from either texel.
        Texture(0, 2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, c.linear);
        api->LoadShader(p.program);
        Fill(p, VertexShape{});
        // Halfway between the two texel centres.
        const int middle = Rgb(kWidth / 2)[0];
        // The bounds are wide on purpose: they ask for a real mixture near the middle level, not
        // for an exact weight.
        if (c.blended) {
            EXPECT_GT(middle, 64);
            EXPECT_LT(middle, 192);
        } else {
            // The sample lies on the border between the texels, where nearest filtering may pick
            // either one, so both pure values pass.
            EXPECT_TRUE(middle == 0 || middle == 255) << middle;
        }
    }
}

// The program text without its picture-style lines, drawn by hand with the
// same vertices, is what the game's own picture looks like.
TEST_F(BackEndDrawing, NeutralPictureStyleLeavesEveryShadeAsItIs) {
    const zp2test::GlProgram p = Program(CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade)), 0);
    // A left-to-right ramp through every level, in bands of red, green and blue.
    std::vector<VertexShape> ramp;
    // Band 0 covers y -1 to -0.5, band 1 -0.5 to 0 and band 2 0 to 0.5. Together they fill the
    // lower three quarters of the window, which is the part read back below.
    for (int band = 0; band < 3; band++) {
        VertexShape dark, bright;
        bright.input[0][band] = 1.0f;
        const float y0 = -1 + band * 0.5f, y1 = y0 + 0.5f;
        // Two triangles per band. Vertices at x -1 are black and those at x 1 fully lit, so
        // interpolation makes the ramp.
        for (const auto& [x, y, lit] : std::vector<std::tuple<float, float, bool>>{
                 {-1, y0, false}, {1, y0, true}, {1, y1, true}, {-1, y0, false}, {1, y1, true}, {-1, y1, false}}) {
            VertexShape v = lit ? bright : dark;
            v.pos[0] = x, v.pos[1] = y;
            ramp.push_back(v);
        }
    }
    g_zp2_picture_depth = 1.0f;
    g_zp2_picture_black = 0.0f;
    api->LoadShader(p.program);
    Draw(p, ramp);
    const std::vector<uint8_t> styled = Pixels(0, 0, kWidth, kHeight * 3 / 4);

    std::string fragment = Fast::GenerateProgramText(p.features, api->GetTextureFilter(), false).fragment;
    // Each pass finds one of the two style lines and erases it up to and including its newline;
    // the loop ends when neither is found.
    for (size_t at; (at = fragment.find("    texel.rgb = max(texel.rgb - picture_black")) != std::string::npos ||
                    (at = fragment.find("    texel.rgb *= 1.0 - (picture_depth")) != std::string::npos;)
        fragment.erase(at, fragment.find('\n', at) + 1 - at);
    // Guards the method itself. If the generator worded its lines differently, nothing would be
    // erased, and the plain program would still apply the style and match without proving
    // anything. More than two uses left over stops the test here.
    size_t uses = 0;
    for (size_t at = 0; (at = fragment.find("picture_", at)) != std::string::npos; at++) uses++;
    ASSERT_EQ(uses, 2u);  // the two declarations
    const GLuint plain =
        Fast::CompileAndLinkProgram(Fast::GenerateProgramText(p.features, api->GetTextureFilter(), false).vertex,
                                    fragment);
    api->UnloadShader(p.program);
    // Without this clear the first drawing would still be in the window, and the comparison would
    // pass even if the plain program drew nothing.
    api->ClearFramebuffer(true, true);
    glUseProgram(plain);
    // The same vertices as one interleaved float array: four for the position and three for the
    // colour, which has no alpha because the program lacks that option. That makes a stride of 28
    // bytes, with the colour at byte 16.
    const std::vector<float> buffer = zp2test::Layout(p.features, ramp);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(buffer.size() * sizeof(float)), buffer.data(), GL_STREAM_DRAW);
    const GLint pos = glGetAttribLocation(plain, "aVtxPos"), input = glGetAttribLocation(plain, "aInput1");
    glEnableVertexAttribArray(GLuint(pos));
    glEnableVertexAttribArray(GLuint(input));
    glVertexAttribPointer(GLuint(pos), 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glVertexAttribPointer(GLuint(input), 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(ramp.size()));
    // Turned off again so that these arrays do not stay enabled for the back end's own draw below.
    glDisableVertexAttribArray(GLuint(pos));
    glDisableVertexAttribArray(GLuint(input));
    EXPECT_TRUE(Pixels(0, 0, kWidth, kHeight * 3 / 4) == styled);

    // And a style other than the neutral one does change them.
    g_zp2_picture_depth = 1.5f;
    // This half shows that the style reaches the picture at all; otherwise the equality above
    // could hold because the uniforms had no effect.
    g_zp2_picture_black = 0.1f;
    api->LoadShader(p.program);
    Draw(p, ramp);
    EXPECT_FALSE(Pixels(0, 0, kWidth, kHeight * 3 / 4) == styled);
}

TEST_F(BackEndDrawing, NoiseChangesFromOneFrameToTheNext) {
    // Noise (colour a 7) times shade at full.
    const zp2test::GlProgram p = Program(CombineMode(CombineCycle(7, 15, kShade, 7, 7, 7, 7, kShade)), 0);
    VertexShape v;
    v.input[0][0] = v.input[0][1] = v.input[0][2] = 1;
    // Draws the full quad and returns a patch of 32 by 32 pixels, four bytes each. It does not
    // start a frame, so two calls in a row share the same noise.
    auto frame = [&] {
        api->LoadShader(p.program);
        Fill(p, v);
        return Pixels(100, 100, 32, 32);
    };
    const std::vector<uint8_t> first = frame();
    EXPECT_EQ(frame(), first);  // the same frame draws the same noise
    // This is the one step between the equal pair and the differing pair, so the change of noise
    // comes from it.
    api->StartFrame();
    const std::vector<uint8_t> second = frame();
    EXPECT_NE(second, first);
    // Counts how often each red level occurs, taking one byte in four; the loop after it counts
    // the levels that occur at all.
    int levels[256] = {};
    for (size_t i = 0; i < second.size(); i += 4) levels[second[i]]++;
    int distinct = 0;
    for (int n : levels) distinct += n > 0;
    EXPECT_GT(distinct, 16);  // noise, not a flat colour
}

// Dithered alpha keeps or drops each fragment; what is kept blends as before.
TEST_F(BackEndDrawing, NoiseOptionKeepsOrDropsEachFragment) {
    const zp2test::GlProgram p = Program(CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade)),
                                         SHADER_OPT_ALPHA | Fast::SHADER_OPT_NOISE);
    api->SetUseAlpha(true);
    VertexShape v;
    v.input[0][0] = v.input[0][1] = v.input[0][2] = 1;
    // White at alpha 0.5 over black gives 128 where a fragment is kept, and a dropped one leaves
    // 0. Both must occur, and the sum below shows that the patch has no third level.
    v.input[0][3] = 0.5f;
    Fill(p, v);
    int levels[256] = {};
    const std::vector<uint8_t> pixels = Pixels(100, 100, 32, 32);
    for (size_t i = 0; i < pixels.size(); i += 4) levels[pixels[i]]++;
    EXPECT_GT(levels[0], 0);
    EXPECT_GT(levels[128], 0);
    EXPECT_EQ(levels[0] + levels[128], 32 * 32);
}

TEST_F(BackEndDrawing, SrgbModeEncodesTheLinearResult) {
    // Switched on before Program, so the mode already holds when the program is built.
    api->SetSrgbMode();
    const zp2test::GlProgram p = Program(CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade)), 0);
    VertexShape v;
    v.input[0][0] = 0.2f, v.input[0][2] = 1;
    Fill(p, v);
    const auto rgb = Rgb();
    // For 0.2 the formula gives 0.4845, or 123.5, hence the tolerance of one. The curve leaves 0
    // and 1 where they are, so the other two channels are exact.
    EXPECT_NEAR(rgb[0], 124, 1);  // 1.055 x 0.2^(1/2.4) - 0.055
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 255);
}

// Blending is not asked for here, so a fragment with alpha 0 that was not discarded would show as
// full red, and the kept half reads 255 rather than 128.
TEST_F(BackEndDrawing, AlphaThresholdDiscardsAlmostTransparentFragments) {
    const zp2test::GlProgram p = Program(CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade)),
                                         SHADER_OPT_ALPHA | Fast::SHADER_OPT_ALPHA_THRESHOLD);
    VertexShape v;
    v.input[0][0] = 1;
    v.input[0][3] = 0;
    Draw(p, zp2test::Quad(v, -1, -1, 0, 1, 0));  // left half: alpha 0
    v.input[0][3] = 0.5f;
    Draw(p, zp2test::Quad(v, 0, -1, 1, 1, 0));  // right half: alpha one half
    EXPECT_EQ(Rgb(kWidth / 4), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Rgb(kWidth * 3 / 4), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(BackEndDrawing, InvisibleProgramWritesDepthButNoColour) {
    const uint64_t shade = CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade));
    const zp2test::GlProgram invisible = Program(shade, Fast::SHADER_OPT_INVISIBLE);
    // Both are needed: the mask lets the invisible draw store its depth, and the test makes the
    // later draws compare with it.
    api->SetDepthTestAndMask(true, true);
    VertexShape v;
    v.input[0][1] = 1;
    // OpenGL maps z from -1..1 to 0..1, so z 0.5 is stored as 0.5 x 0.5 + 0.5 = 0.75.
    Fill(invisible, v, 0.5f);
    EXPECT_EQ(Rgb(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_NEAR(Depth(), 0.75f, 1e-4);

    // The next visible program draws again, and is tested against that depth.
    const zp2test::GlProgram visible = Program(shade, 0);
    // By the same mapping z 0 becomes 0.5, nearer than the stored 0.75, while z 0.75 in the next
    // draw becomes 0.875 and fails.
    Draw(visible, zp2test::Quad(v, -1, -1, 0, 1, 0.0f));   // in front: drawn
    Draw(visible, zp2test::Quad(v, 0, -1, 1, 1, 0.75f));   // behind: hidden
    EXPECT_EQ(Rgb(kWidth / 4), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Rgb(kWidth * 3 / 4), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(BackEndDrawing, PrimitiveDepthIsTheDepthWritten) {
    const zp2test::GlProgram p =
        Program(CombineMode(CombineCycle(15, 15, 31, kShade, 7, 7, 7, kShade)), Fast::SHADER_OPT_PRIM_DEPTH);
    // The depth test is off because the second draw writes 0.625 behind the 0.25 already there,
    // and a test would reject it.
    api->SetDepthTestAndMask(false, true);
    api->SetCurrentPrimDepth(0.25f);
    VertexShape v;
    // The vertices' own z of 0.8 would store 0.9, so reading 0.25 shows that the primitive depth
    // took its place.
    Fill(p, v, 0.8f);
    EXPECT_NEAR(Depth(), 0.25f, 1e-5);
    api->SetCurrentPrimDepth(0.625f);  // kept for the next draw
    Fill(p, v, 0.8f);
    EXPECT_NEAR(Depth(), 0.625f, 1e-5);
}

}  // namespace
