/*
 * Checks how alpha-tested triangles, such as fences, are treated in the depth record, where a
 * see-through point must not hide what lies behind it. A template step turns combiner and tile
 * state into a cut, adding a triangle stores that cut with its corner values divided by w, and a
 * depth query evaluates the cut's alpha formula at the point asked for. The tests take this path
 * as a whole and also call the evaluation, the texel lookup and the template step directly. The
 * record is global, so tests that add triangles reset it first.
 */
#include "tests/renderer/depth_record/depth_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace zp2test;

// Combiner input codes as the cut-out reads them.
enum : uint8_t { kZero = 0, kIn1 = 1, kIn2 = 2, kTex0 = 8, kTex1 = 10, kOne = 12, kCombined = 13, kHalf = 14 };

// Bytes are texel alphas from 0 to 255, row after row. The count is not checked against width x
// height, which lets a test build a record that is too short.
std::shared_ptr<const Fast::Zp2TexAlpha> Alpha(uint32_t w, uint32_t h, std::vector<uint8_t> bytes) {
    auto a = std::make_shared<Fast::Zp2TexAlpha>();
    a->width = w;
    a->height = h;
    a->alpha = std::move(bytes);
    return a;
}

// A one-cycle cut whose alpha is "d" alone.
Fast::Zp2DepthCut SingleCut(uint8_t d, bool edge, bool threshold) {
    // Zeroes the rest, so the other slots read as zero and texture 0 has no filter, no limit and
    // the first addressing mode.
    Fast::Zp2DepthCut cut{};
    cut.formula[3] = d;
    cut.single[0] = 1;
    cut.textureEdge = edge;
    cut.alphaThreshold = threshold;
    return cut;
}

// Corner values of a cut: input alphas and texture coordinates, over w.
void SetCorner(Fast::Zp2DepthCut& cut, int k, float w, float in1, float u0 = 0, float in2 = 0) {
    // Stores 1/w and the attributes over w, since these run linearly across the screen while the
    // attributes themselves do not. Index 0 is the u of texture 0, and 4 and 5 are the alphas of
    // inputs 1 and 2. Passing w = 0 would divide by zero.
    cut.invW[k] = 1 / w;
    cut.values[k][0] = u0 / w;
    cut.values[k][4] = in1 / w;
    cut.values[k][5] = in2 / w;
}

// Compares the two tests on a one-texel texture: 1/32 for the threshold and about 0.19 for the
// edge. With neither set, even alpha 0 occludes.
TEST(CutOut, FenceAndEdgeTexelsInTheDepthQuery) {
    struct Case {
        const char* name;
        uint8_t texel;
        bool edge, threshold;
        bool occludes;
    };
    const Case cases[] = {
        {"threshold, alpha 0", 0, false, true, false},
        {"threshold, alpha 0.5", 128, false, true, true},
        {"threshold, alpha 7/255 (below 1/32)", 7, false, true, false},
        {"threshold, alpha 8/255 (at 1/32)", 8, false, true, true},
        {"no threshold, alpha 0", 0, false, false, true},
        {"edge, alpha 48/255 (0.188)", 48, true, false, false},
        {"edge, alpha 49/255 (0.192)", 49, true, false, true},
    };
    for (const Case& c : cases) {
        // Records are kept between queries, so without a reset the triangle of an earlier case
        // could answer for this one.
        ResetDepthRecord();
        Fast::Zp2DepthCut cut = SingleCut(kTex0, c.edge, c.threshold);
        cut.tex[0].alpha = Alpha(1, 1, {c.texel});
        cut.tex[0].source = 1;
        // The point (20, 20) lies inside the triangle, as 20 + 20 is less than 100.
        AddTri(Pixel(0, 0, 0.3f), Pixel(100, 0, 0.3f), Pixel(0, 100, 0.3f), false, &cut);
        ASSERT_EQ(Fast::sZp2DepthCuts.size(), 1u);
        // The same pointer is expected, not equal bytes: a recorded cut refers to the alpha data
        // without copying it.
        EXPECT_EQ(Fast::sZp2DepthCuts[0].tex[0].alpha, cut.tex[0].alpha) << "shares the alpha record";
        // A depth of 1.0 is what the query gives when nothing covers the point, so a see-through
        // texel looks the same as no triangle.
        EXPECT_FLOAT_EQ(Fast::Zp2DepthAt(20, 20), c.occludes ? 0.3f : 1.0f) << c.name;
    }
}

TEST(CutOut, TexelUnderThePointDecides) {
    // u0 runs 0 .. 1 along x over a fence of two texels: see-through, then solid.
    ResetDepthRecord();
    Fast::Zp2DepthCut cut = SingleCut(kTex0, false, true);
    cut.tex[0].alpha = Alpha(2, 1, {0, 255});
    Corner a = Pixel(0, 0, 0.3f), b = Pixel(100, 0, 0.3f), c = Pixel(0, 100, 0.3f);
    // Element 4 follows x, y, z and w and is the u of texture 0. With u = 1 at x = 100 and 0 at
    // the other corners, u is x / 100.
    b[4] = 1;
    AddTri(a, b, c, false, &cut);
    // u = 0.2 over two texels is position 0.4, texel 0 with alpha 0. At x = 80 it is 1.6, texel 1
    // with alpha 255.
    EXPECT_FLOAT_EQ(Fast::Zp2DepthAt(20, 10), 1.0f);
    EXPECT_FLOAT_EQ(Fast::Zp2DepthAt(80, 10), 0.3f);
}

TEST(CutOut, FormulasAndCycles) {
    struct Case {
        const char* name;
        uint8_t formula[8];
        uint8_t single[2], multiply[2], mix[2];
        bool twoCycle, edge;
        float in1, in2;
        bool seeThrough;
        float alpha;
    };
    // Evaluated at corner 0 (weights v, 0, 0), where the inputs are exact.
    const Case cases[] = {
        {"texture edge at 0.19 is see-through", {0, 0, 0, kIn1}, {1, 0}, {}, {}, false, true, 0.19f, 0, true, 0.19f},
        {"texture edge at 0.2 occludes", {0, 0, 0, kIn1}, {1, 0}, {}, {}, false, true, 0.2f, 0, false, 1.0f},
        {"multiply a x c", {kIn1, 0, kHalf, 0}, {}, {1, 0}, {}, false, false, 0.5f, 0, false, 0.25f},
        {"mix c (a - b) + b", {kOne, kHalf, kIn2, 0}, {}, {}, {1, 0}, false, false, 0, 0.5f, false, 0.75f},
        {"general (a - b) c + d", {kOne, kHalf, kIn1, kZero}, {}, {}, {}, false, false, 0.5f, 0, false, 0.25f},
        {"one-cycle combined is 0", {0, 0, 0, kCombined}, {1, 0}, {}, {}, false, false, 0.5f, 0, true, 0.0f},
        // Cycle 1 gives 1.2: wrapped by 1.01 (to -0.82) when cycle 2 multiplies by it, else by 0.51 (kept).
        {"cycle 2 with combined as c", {kOne, kZero, kOne, kOne, kOne, kZero, kCombined, kZero}, {}, {}, {},
         true, true, 0.2f, 0, true, -0.82f},
        {"cycle 2 with combined as d", {kOne, kZero, kOne, kOne, kZero, kZero, kOne, kCombined}, {}, {}, {},
         true, true, 0.2f, 0, false, 1.0f},
        // 1 + 0.6 = 1.6 wraps to -0.42, clamped to 0: see-through.
        {"threshold: alpha 1/32 occludes", {0, 0, 0, kIn1}, {1, 0}, {}, {}, false, false, 0.03125f, 0, false,
         0.03125f},
        {"threshold: just below 1/32 is see-through", {0, 0, 0, kIn1}, {1, 0}, {}, {}, false, false, 0.0312f, 0, true,
         0.0312f},
        {"final value wraps before the threshold", {kOne, kZero, kOne, kOne}, {}, {}, {}, false, false, 0.6f, 0,
         true, 0.0f},
    };
    // Item 14 counts as 0.5 here, although the shader text for it is a noise expression; that is
    // where the 0.25 of the product case comes from. The wrap by 1.01 takes 1.2 past the top of
    // -1.01 to 1.01 and down by 2.02 to -0.82. The wrap by 0.51 has the range -0.51 to 1.51, so
    // 1.2 fits and stays.
    for (const Case& c : cases) {
        Fast::Zp2DepthCut cut{};
        std::copy(c.formula, c.formula + 8, cut.formula);
        for (int i = 0; i < 2; ++i) cut.single[i] = c.single[i], cut.multiply[i] = c.multiply[i], cut.mix[i] = c.mix[i];
        cut.twoCycle = c.twoCycle;
        cut.textureEdge = c.edge;
        // Each case runs under exactly one of the two tests. Past the edge test the alpha is
        // reported as 1, while past the threshold it keeps its value.
        cut.alphaThreshold = !c.edge;
        // The 1.2 of the cycle cases: (1 - 0) x 1 + in1 with in1 = 0.2.
        if (c.formula[3] == kOne && c.formula[0] == kOne) cut.formula[3] = kIn1;
        // The corners get w = 1, 2 and 3. Only corner 0 has weight, so a result that leaked in
        // from another corner's 1/w would show.
        for (int k = 0; k < 3; ++k) SetCorner(cut, k, 1 + k, c.in1, 0, c.in2);
        // A start value that no case expects, so an alpha left unwritten fails the comparison.
        float alpha = -9;
        // The arguments after the cut are the weights of the three corners and their sum.
        EXPECT_EQ(Fast::Zp2CutOut(cut, 2, 0, 0, 2, &alpha), c.seeThrough) << c.name;
        EXPECT_NEAR(alpha, c.alpha, 1e-5) << c.name;
    }
}

TEST(CutOut, TexturesSwapPlacesInTheSecondCycle) {
    Fast::Zp2DepthCut cut{};
    cut.tex[0].alpha = Alpha(1, 1, {0});
    cut.tex[1].alpha = Alpha(1, 1, {255});
    // Both cycles ask for the same item, so a different answer can only come from what the item
    // means in each cycle.
    cut.formula[3] = kTex0;
    cut.formula[7] = kTex0;
    cut.single[0] = cut.single[1] = 1;
    cut.alphaThreshold = 1;
    // All coordinates are 0, which does no harm: with one texel per texture there is nothing else
    // to hit.
    for (int k = 0; k < 3; ++k) SetCorner(cut, k, 1, 0);
    float alpha = -1;
    EXPECT_TRUE(Fast::Zp2CutOut(cut, 1, 0, 0, 1, &alpha)) << "texel 0 in cycle 1";
    // The second cycle's formula was there before but had no effect until this flag was set; its
    // result now replaces that of the first.
    cut.twoCycle = 1;
    EXPECT_FALSE(Fast::Zp2CutOut(cut, 1, 0, 0, 1, &alpha)) << "texel 0 means texture 1 in cycle 2";
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    cut.formula[7] = kTex1;
    EXPECT_TRUE(Fast::Zp2CutOut(cut, 1, 0, 0, 1, &alpha)) << "texel 1 means texture 0 in cycle 2";
}

TEST(CutOut, AttributesArePerspectiveCorrect) {
    // Corner 0 alpha 0 at w 1, corner 1 alpha 1 at w 3: halfway on screen the
    // perspective-correct value is 0.25, the affine one 0.5.
    Fast::Zp2DepthCut cut = SingleCut(kIn1, false, true);
    SetCorner(cut, 0, 1, 0);
    SetCorner(cut, 1, 3, 1);
    SetCorner(cut, 2, 1, 0);
    float alpha = -1;
    // Weights 1, 1, 0 give (0 + 1/3) / (1 + 1/3) = 0.25: the interpolated value over w is divided
    // by the interpolated 1/w.
    Fast::Zp2CutOut(cut, 1, 1, 0, 2, &alpha);
    EXPECT_NEAR(alpha, 0.25f, 1e-6);
    // With corner 2 at alpha 1 and weights 1, 1, 2: (1/3 + 2) / (1 + 1/3 + 2) = 0.7.
    SetCorner(cut, 2, 1, 1);
    // The weights add up to 4 rather than 2, and the result does not depend on that scale, because
    // both sums are divided by it.
    Fast::Zp2CutOut(cut, 1, 1, 2, 4, &alpha);
    EXPECT_NEAR(alpha, 0.7f, 1e-6);
}

// The texel index k is the floor of s x width. Mirroring repeats every 8 texels for a width of 4,
// so k = 5 becomes 7 - 5 = 2 and k = 4 becomes 3.
TEST(AlphaAt, TexelByModeFilterAndLimit) {
    struct Case {
        const char* name;
        uint8_t mode;
        float s;
        float limit;
        float want;
    };
    // W = 4, alphas 0, 51, 102, 153 (0, 0.2, 0.4, 0.6).
    const Case cases[] = {
        {"wrap k = -1 is texel 3", Fast::kZp2TexWrap, -0.2f, 0, 0.6f},
        {"wrap k = 5 is texel 1", Fast::kZp2TexWrap, 5.5f / 4, 0, 0.2f},
        {"mirror k = 5 is texel 2", Fast::kZp2TexMirror, 5.5f / 4, 0, 0.4f},
        {"mirror k = -1 is texel 0", Fast::kZp2TexMirror, -0.2f, 0, 0.0f},
        {"mirror k = 2 is texel 2", Fast::kZp2TexMirror, 2.5f / 4, 0, 0.4f},
        {"mirror k = 4 is texel 3", Fast::kZp2TexMirror, 4.5f / 4, 0, 0.6f},
        {"clamp k = 9 is texel 3", Fast::kZp2TexClamp, 9.5f / 4, 0, 0.6f},
        {"clamp k = -3 is texel 0", Fast::kZp2TexClamp, -0.7f, 0, 0.0f},
        {"a limit clamps s from above", Fast::kZp2TexWrap, 0.9f, 0.3f, 0.2f},
        {"a limit clamps s from below to half a texel", Fast::kZp2TexWrap, -0.2f, 0.3f, 0.0f},
    };
    Fast::Zp2DepthTex tex{};
    tex.alpha = Alpha(4, 1, {0, 51, 102, 153});
    for (const Case& c : cases) {
        tex.sMode = c.mode;
        // A limit of 0 means no limit. Otherwise s is held between half a texel and the limit
        // before the mode applies: 0.9 becomes 0.3, position 1.2, texel 1, and -0.2 becomes 0.125,
        // texel 0, instead of wrapping to texel 3.
        tex.sLimit = c.limit;
        EXPECT_FLOAT_EQ(Fast::Zp2AlphaAt(tex, c.s, 0.5f), c.want) << c.name;
    }
    Fast::Zp2DepthTex none{};
    EXPECT_EQ(Fast::Zp2AlphaAt(none, 0.3f, 0.3f), 1.0f) << "no record is opaque";
    // The point falls on texel 3 of a record with three bytes. All of them are 0, so the 1 must
    // come from the size check and not from a neighbouring texel.
    none.alpha = Alpha(2, 2, {0, 0, 0});
    EXPECT_EQ(Fast::Zp2AlphaAt(none, 0.9f, 0.9f), 1.0f) << "a record short of its size is not read past its end";
    // A width of 0 leaves no texel to wrap onto, so this has to be caught before an index is
    // worked out.
    none.alpha = Alpha(0, 4, {});
    EXPECT_EQ(Fast::Zp2AlphaAt(none, 0.3f, 0.3f), 1.0f) << "an empty record";
}

TEST(AlphaAt, RowsAndBilinear) {
    Fast::Zp2DepthTex tex{};
    // Row 0 is 0 and 255, row 1 is 51 and 102, so each texel has an alpha of its own and a swap of
    // s and t would be seen.
    tex.alpha = Alpha(2, 2, {0, 255, 51, 102});
    EXPECT_FLOAT_EQ(Fast::Zp2AlphaAt(tex, 0.25f, 0.75f), 0.2f) << "row 1, texel 0";
    tex.tMode = Fast::kZp2TexClamp;
    // With two rows, 0.25 is the middle of row 0. The t of 0.9 is pulled back to it, and s = 0.75
    // picks texel 1 there.
    tex.tLimit = 0.25f;
    EXPECT_FLOAT_EQ(Fast::Zp2AlphaAt(tex, 0.75f, 0.9f), 1.0f) << "t limited to row 0";
    // Lifts the limit again, as it would hold the samples below to row 0.
    tex.tLimit = 0;
    tex.filter = 1;
    // Texel centres lie at half positions: s = 0.5 is 0.5 x 2 - 0.5 = 0.5, midway between texels 0
    // and 1, while t = 0.25 falls exactly on the centre of row 0.
    EXPECT_FLOAT_EQ(Fast::Zp2AlphaAt(tex, 0.5f, 0.25f), 0.5f) << "halfway between 0 and 255";
    EXPECT_FLOAT_EQ(Fast::Zp2AlphaAt(tex, 0.25f, 0.5f), 0.1f) << "halfway between rows";
    EXPECT_FLOAT_EQ(Fast::Zp2AlphaAt(tex, 0.5f, 0.5f), (0 + 1 + 0.2f + 0.4f) / 4);
}

// A combiner that qualifies for a cut. The items are indexed by cycle, then row (0 colour, 1
// alpha), then slot, and numbered 1 to 16 so that a copied item tells where it came from.
Fast::Zp2CutCombiner AlphaCombiner() {
    Fast::Zp2CutCombiner cc{};
    cc.alpha = true;
    cc.alphaThreshold = true;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 4; ++k) cc.c[i][j][k] = uint8_t(1 + 8 * i + 4 * j + k);  // distinct items
    return cc;
}

TEST(CutTemplate, MadeOnlyForAlphaWithEdgeOrThreshold) {
    Fast::Zp2CutTexture tex[2] = {};
    Fast::Zp2DepthCut cut{};
    Fast::Zp2CutCombiner cc = AlphaCombiner();
    EXPECT_TRUE(Fast::Zp2DepthCutTemplate(cc, false, tex, &cut));
    EXPECT_TRUE(cut.alphaThreshold);
    EXPECT_FALSE(cut.textureEdge);
    // With both tests off no fragment is dropped for its alpha, so the triangle needs no cut and
    // the call returns false.
    cc.alphaThreshold = false;
    EXPECT_FALSE(Fast::Zp2DepthCutTemplate(cc, false, tex, &cut));
    cc.textureEdge = true;
    EXPECT_TRUE(Fast::Zp2DepthCutTemplate(cc, false, tex, &cut));
    EXPECT_TRUE(cut.textureEdge);
    // The edge flag is still set here, so the refusal comes from the missing alpha alone.
    cc.alpha = false;
    EXPECT_FALSE(Fast::Zp2DepthCutTemplate(cc, false, tex, &cut));
}

TEST(CutTemplate, FormulaFromTheColourRowWhenBothRowsAreTheSame) {
    Fast::Zp2CutTexture tex[2] = {};
    Fast::Zp2CutCombiner cc = AlphaCombiner();
    cc.twoCycle = true;
    // When the rows are marked the same, the alpha row is passed over and the colour row stands in
    // for it, shape flags included. This is decided per cycle: cycle 1 takes row 0, cycle 2 its
    // own alpha row.
    cc.colorAlphaSame[0] = true;
    cc.doSingle[0][0] = true;
    cc.doMultiply[1][1] = true;
    cc.doMix[1][1] = true;
    cc.doSingle[1][0] = true;  // the colour row of cycle 2, not used
    Fast::Zp2DepthCut cut{};
    ASSERT_TRUE(Fast::Zp2DepthCutTemplate(cc, false, tex, &cut));
    // Cycle 1, row 0 holds 1 to 4. Cycle 2, row 1 starts at 1 + 8 + 4 = 13.
    const uint8_t want[8] = {1, 2, 3, 4, 13, 14, 15, 16};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(cut.formula[k], want[k]) << k;
    EXPECT_EQ(cut.single[0], 1);
    EXPECT_EQ(cut.single[1], 0);
    EXPECT_EQ(cut.multiply[0], 0);
    // Multiply and mix are copied as they are, even when both are set; the choice between them is
    // left to the evaluation.
    EXPECT_EQ(cut.multiply[1], 1);
    EXPECT_EQ(cut.mix[1], 1);
    EXPECT_EQ(cut.twoCycle, 1);
}

TEST(CutTemplate, TextureViewsFromTheTiles) {
    Fast::Zp2CutCombiner cc = AlphaCombiner();
    cc.usedTextures[0] = cc.usedTextures[1] = true;
    Fast::Zp2CutTexture tex[2] = {};
    tex[0].alpha = Alpha(1, 1, {0});
    // Index 0 is the S axis and 1 the T axis, each with its own bits.
    tex[0].clampBit[0] = tex[0].mirrorBit[0] = true;  // clamp wins
    tex[0].mirrorBit[1] = true;
    tex[0].clampEmulated[0] = true;
    tex[0].tileSize[0] = 8, tex[0].tileSize[1] = 4;
    tex[0].textureSize[0] = 16, tex[0].textureSize[1] = 8;
    tex[0].address = 0x80200000, tex[0].format = 0x42;
    tex[1].alpha = Alpha(1, 1, {0});
    tex[1].fromFramebuffer = true;
    Fast::Zp2DepthCut cut{};
    // The switch is global, so it is set rather than assumed.
    Fast::gZp2DepthDiag = false;
    ASSERT_TRUE(Fast::Zp2DepthCutTemplate(cc, true, tex, &cut));
    EXPECT_EQ(cut.tex[0].alpha, tex[0].alpha);
    // The source tells where a texture came from: 0 unused, 1 an ordinary texture, 2 a
    // framebuffer.
    EXPECT_EQ(cut.tex[0].source, 1);
    EXPECT_EQ(cut.tex[0].filter, 1);
    // The limit is the centre of the tile's last texel as a fraction of the whole texture: (8 -
    // 0.5) / 16.
    EXPECT_FLOAT_EQ(cut.tex[0].sLimit, 7.5f / 16);
    EXPECT_EQ(cut.tex[0].tLimit, 0.0f) << "T clamp not emulated";
    EXPECT_EQ(cut.tex[0].sMode, Fast::kZp2TexClamp);
    EXPECT_EQ(cut.tex[0].tMode, Fast::kZp2TexMirror);
    EXPECT_EQ(cut.tex[0].address, 0u) << "addresses only under diagnostics";
    EXPECT_EQ(cut.tex[1].source, 2);
    // A record was supplied but is left out, and with no record the lookup counts as opaque.
    EXPECT_EQ(cut.tex[1].alpha, nullptr) << "a framebuffer texture has no alpha view";
    EXPECT_EQ(cut.tex[1].filter, 0);

    // The same cut is filled again, so what the first call left for texture 1 must be overwritten,
    // not just skipped.
    cc.usedTextures[1] = false;
    Fast::gZp2DepthDiag = true;
    ASSERT_TRUE(Fast::Zp2DepthCutTemplate(cc, false, tex, &cut));
    // Switched off again at once, so that later tests do not run with diagnostics on.
    Fast::gZp2DepthDiag = false;
    EXPECT_EQ(cut.tex[0].address, 0x80200000u);
    EXPECT_EQ(cut.tex[0].format, 0x42u);
    EXPECT_EQ(cut.tex[0].filter, 0);
    EXPECT_EQ(cut.tex[1].source, 0) << "unused";
    EXPECT_EQ(cut.tex[1].alpha, nullptr);
    EXPECT_EQ(cut.tex[0].tMode, Fast::kZp2TexMirror);
    tex[0].mirrorBit[1] = false;
    ASSERT_TRUE(Fast::Zp2DepthCutTemplate(cc, false, tex, &cut));
    // With neither the clamp nor the mirror bit on T, the mode falls back to wrap.
    EXPECT_EQ(cut.tex[0].tMode, Fast::kZp2TexWrap);
}

TEST(CutTemplate, RecordedCutsCarryCornerValuesOverW) {
    ResetDepthRecord();
    Fast::Zp2DepthCut cut = SingleCut(kIn1, false, true);
    // Each corner is x, y, z, w and then the attributes, so attribute j of a cut comes from
    // element j + 4.
    float corners[3][Fast::kZp2CornerValues] = {};
    for (int k = 0; k < 3; ++k) {
        const Corner c = Pixel(k == 1 ? 100.f : 0.f, k == 2 ? 100.f : 0.f, 0.5f, 2.0f);
        for (int j = 0; j < 4; ++j) corners[k][j] = c[j];
        // The value differs by corner and by position, so mixed-up corners or a shifted index
        // would not pass.
        for (int j = 4; j < Fast::kZp2CornerValues; ++j) corners[k][j] = float(j + k);
    }
    Fast::Zp2DepthAddTri(corners, 160, 120, 160, 120, false, false, 0, &cut, 0, 0);
    ASSERT_EQ(Fast::sZp2DepthCuts.size(), 1u);
    ASSERT_EQ(Fast::sZp2Depth.size(), 1u);
    // The triangle refers to its cut by index into the list of cuts, and the first one is 0.
    EXPECT_EQ(Fast::sZp2Depth[0].cut, 0);
    const Fast::Zp2DepthCut& r = Fast::sZp2DepthCuts[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(r.invW[k], 0.5f);
        // With w = 2, attribute 0 of corner 1 is stored as (0 + 4 + 1) / 2 = 2.5.
        for (int j = 0; j < Fast::kZp2CutValues; ++j) EXPECT_FLOAT_EQ(r.values[k][j], float(j + 4 + k) / 2) << k << j;
    }
    // The formula of the template is carried into the recorded cut along with the corner values.
    EXPECT_EQ(r.formula[3], kIn1);
}

}  // namespace
