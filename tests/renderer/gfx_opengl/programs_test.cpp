// Every program the combiner can ask for compiles, links and takes its
// vertex layout; programs that do not build end the program with the log.
#include "tests/support/gl_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Fast;

// Builds shader programs from packed combiner ids and checks them against the feature decoder, the
// test layout helper and OpenGL's own queries. ProgramCases lists the id pairs; the first test
// creates each one, looks it up again and compares its vertex size. Two tests then pin down
// attribute order and sampler units on hand-picked ids. The last one gives broken sources straight
// to CompileAndLinkProgram, without going through api.
class BackEndPrograms : public zp2test::GlBackendTest {};

// Items as the combiner writes them: cycle i, row j (colour, alpha), slot k.
constexpr uint64_t Item(int i, int j, int k, uint64_t item) { return item << (32 * i + 16 * j + 4 * k); }

struct ProgramCase {
    std::string name;
    uint64_t items, options;
};

// The loops give 2 cycles x 4 slots x 16 items x 3 row and alpha choices = 384 cases. Two cases
// for each of 17 option bits, one with every option and three with seven inputs bring the total to
// 422.
std::vector<ProgramCase> ProgramCases() {
    std::vector<ProgramCase> cases;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 4; k++)
                for (uint64_t item = 0; item < 16; item++)
                    for (bool alpha : {false, true}) {
                        if (j == 1 && !alpha) continue;  // the alpha row is read only with the alpha option
                        cases.push_back({"item " + std::to_string(item) + " at " + std::to_string(i) +
                                             std::to_string(j) + std::to_string(k) + (alpha ? " with alpha" : ""),
                                         Item(i, j, k, item), SHADER_OPT_2CYC | (alpha ? uint64_t(SHADER_OPT_ALPHA) : 0)});
                    }
    // Both textures and two inputs, under each option alone and all of them.
    const uint64_t rich = Item(0, 0, 0, SHADER_TEXEL0) | Item(0, 0, 1, SHADER_TEXEL1) | Item(0, 0, 2, 1) |
                          Item(0, 0, 3, 2) | Item(0, 1, 0, SHADER_TEXEL0) | Item(0, 1, 2, 2) |
                          Item(1, 0, 0, SHADER_COMBINED) | Item(1, 0, 2, SHADER_TEXEL1A) | Item(1, 1, 3, 1);
    for (int bit = 0; bit <= 16; bit++) {
        cases.push_back({"option bit " + std::to_string(bit), rich, 1ull << bit});
        cases.push_back({"option bit " + std::to_string(bit) + " in two cycles", rich,
                         1ull << bit | SHADER_OPT_2CYC | SHADER_OPT_ALPHA});
    }
    // 0x1FFFF has bits 0 to 16 set, the range the loop above walks, so a new option bit has to be
    // added to both and to the seven-input case below.
    cases.push_back({"every option", rich, 0x1FFFFull});
    uint64_t seven = 0;
    // Items 1 to 4 fill the colour row of cycle 0. Items 5 to 7 go to the alpha row of cycle 1: n
    // = 4 gives i = 1, j = 1, k = 0.
    for (int n = 0; n < 7; n++) seven |= Item(n / 4 % 2, n >= 4, n % 4, uint64_t(n + 1));
    // Item 7 also goes in the colour row, so the highest input is still read when the alpha row is
    // not. Items are joined by OR, so a slot written twice merges its values: 7 | 6 leaves 7 in
    // slot 2.
    seven |= Item(1, 0, 0, 7) | Item(1, 1, 2, 6) | Item(1, 0, 1, SHADER_TEXEL0);
    cases.push_back({"seven inputs", seven, SHADER_OPT_2CYC});
    cases.push_back({"seven inputs with alpha", seven, SHADER_OPT_2CYC | SHADER_OPT_ALPHA});
    cases.push_back({"seven inputs, every option", seven, 0x1FFFFull});
    return cases;
}

TEST_F(BackEndPrograms, EveryItemInEverySlotAndEveryOptionBuildsAProgram) {
    const std::vector<ProgramCase> cases = ProgramCases();
    ASSERT_GT(cases.size(), 300u);
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShaderProgram* p = api->CreateAndLoadNewShader(c.items, c.options);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(api->LookupShader(c.items, c.options), p);
        EXPECT_EQ(uint32_t(GetInt(GL_CURRENT_PROGRAM)), p->openglProgramId);
        CCFeatures f{};
        gfx_cc_get_features(c.items, c.options, &f);
        int floats = 0;
        for (int a = 0; a < p->numAttribs; a++) floats += p->attribSizes[a];
        EXPECT_EQ(floats, p->numFloats);
        // One vertex laid out by the test helper must be as long as the program expects, or the
        // vertices after it would be read from the wrong place.
        EXPECT_EQ(std::vector<float>(zp2test::Layout(f, std::vector<zp2test::VertexShape>(1))).size(),
                  size_t(p->numFloats));
        EXPECT_EQ(p->numInputs, f.num_inputs);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(BackEndPrograms, AttributesAreLookedUpInVertexLayoutOrder) {
    // Texture 0 clamped in both directions, fog, grayscale and three inputs with alpha.
    const uint64_t items = Item(0, 0, 0, SHADER_TEXEL0) | Item(0, 0, 2, 3) | Item(0, 1, 3, 1);
    const uint64_t options = SHADER_OPT_ALPHA | SHADER_OPT_FOG | SHADER_OPT_GRAYSCALE | SHADER_OPT_TEXEL0_CLAMP_S |
                             SHADER_OPT_TEXEL0_CLAMP_T;
    ShaderProgram* p = api->CreateAndLoadNewShader(items, options);
    const char* names[] = {"aVtxPos", "aTexCoord0", "aTexClampS0", "aTexClampT0", "aFog",
                           "aGrayscaleColor", "aInput1", "aInput2", "aInput3"};
    const int sizes[] = {4, 2, 1, 1, 4, 4, 4, 4, 4};
    ASSERT_EQ(p->numAttribs, 9);
    for (int a = 0; a < 9; a++) {
        SCOPED_TRACE(names[a]);
        EXPECT_EQ(p->attribSizes[a], sizes[a]);
        // glGetAttribLocation gives -1 for an attribute the linked program does not use, as may
        // happen to aInput2, which no slot names; both sides then agree on -1.
        EXPECT_EQ(p->attribLocations[a], glGetAttribLocation(p->openglProgramId, names[a]));
    }
    // Since -1 would match -1 above, these three must really exist.
    EXPECT_EQ(p->attribLocations[0] >= 0 && p->attribLocations[1] >= 0 && p->attribLocations[8] >= 0, true);
    EXPECT_EQ(p->numFloats, 28);
    GLint unit = -1;
    glGetUniformiv(p->openglProgramId, glGetUniformLocation(p->openglProgramId, "uTex0"), &unit);
    EXPECT_EQ(unit, 0);
}

TEST_F(BackEndPrograms, MaskAndBlendSamplersUseTheirOwnUnits) {
    const uint64_t items = Item(0, 0, 0, SHADER_TEXEL0) | Item(0, 0, 1, SHADER_TEXEL1) | Item(0, 0, 2, 1);
    ShaderProgram* p = api->CreateAndLoadNewShader(
        items, SHADER_OPT_USE_MASK0 | SHADER_OPT_USE_MASK1 | SHADER_OPT_BLEND0 | SHADER_OPT_BLEND1);
    const struct {
        const char* name;
        int unit;
    } samplers[] = {{"uTex0", 0}, {"uTex1", 1}, {"uTexMask0", 2}, {"uTexMask1", 3}, {"uTexBlend0", 4}, {"uTexBlend1", 5}};
    for (const auto& s : samplers) {
        SCOPED_TRACE(s.name);
        const GLint location = glGetUniformLocation(p->openglProgramId, s.name);
        // An inactive uniform has location -1, and querying that would leave unit unset and raise
        // an OpenGL error.
        ASSERT_GE(location, 0);
        GLint unit = -1;
        glGetUniformiv(p->openglProgramId, location, &unit);
        EXPECT_EQ(unit, s.unit);
    }
}

const char* const kVertex = "#version 110\nattribute vec4 aVtxPos;\nvoid main() { gl_Position = aVtxPos; }\n";
const char* const kFragment = "#version 130\nvoid main() { gl_FragColor = vec4(1.0); }\n";

TEST_F(BackEndPrograms, ProgramsThatDoNotBuildEndTheProgramWithTheLog) {
    // The threadsafe style starts the test binary afresh for each death statement instead of
    // carrying on in a bare fork, so the child sets up its own fixture.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CompileAndLinkProgram("#version 110\nvoid main() { nonsense }\n", kFragment),
                 "Vertex shader compilation failed\n.*error");
    EXPECT_DEATH(CompileAndLinkProgram(kVertex, "#version 130\nvoid main() { gl_FragColor = 1; }\n"),
                 "Fragment shader compilation failed\n.*error");
    // Compiles, but the function it calls is nowhere.
    EXPECT_DEATH(CompileAndLinkProgram(kVertex, "#version 130\nvec4 Missing();\n"
                                                "void main() { gl_FragColor = Missing(); }\n"),
                 "Shader program link failed\n.*Missing");
    // The unchanged pair links, so each death above comes from the one source that was replaced.
    EXPECT_NE(CompileAndLinkProgram(kVertex, kFragment), 0u);
}

}  // namespace
