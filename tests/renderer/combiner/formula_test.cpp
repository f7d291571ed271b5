// The formula text the fragment program is made of, as whole strings.
#include <gtest/gtest.h>

#include <string>

#include "renderer/interpreter/combiner.h"

namespace {

using Fast::append_formula;
using Fast::shader_item_to_str;

// Noise is a scalar expression, mapped by (x + 1) / 2. A vector result needs the whole text
// repeated once per component, which is why the tests below build their strings from this
// constant.
const std::string N = "((random(vec3(floor(gl_FragCoord.xy * noise_scale), float(frame_count))) + 1.0) / 2.0)";

// The flags after the item are, in order: result with alpha, alpha alone, inputs have alpha, first
// cycle, and scalar wanted. An alpha item such as 9 has no vector of its own, so in a colour it is
// spread over three or four components.
TEST(CombinerFormula, EveryItemInEachKindOfExpression) {
    struct Case {
        int item;
        const char *alpha, *withAlpha, *rgb;
    } cases[] = {
        {0, "0.0", "vec4(0.0, 0.0, 0.0, 0.0)", "vec3(0.0, 0.0, 0.0)"},
        {1, "vInput1.a", "vInput1", "vInput1.rgb"},
        {4, "vInput4.a", "vInput4", "vInput4.rgb"},
        {5, "vInput5.a", "vInput5", "vInput5.rgb"},
        {6, "vInput6.a", "vInput6", "vInput6.rgb"},
        {7, "vInput7.a", "vInput7", "vInput7.rgb"},
        {8, "texVal0.a", "texVal0", "texVal0.rgb"},
        {9, "texVal0.a", "vec4(texVal0.a, texVal0.a, texVal0.a, texVal0.a)", "vec3(texVal0.a, texVal0.a, texVal0.a)"},
        {10, "texVal1.a", "texVal1", "texVal1.rgb"},
        {11, "texVal1.a", "vec4(texVal1.a, texVal1.a, texVal1.a, texVal1.a)", "vec3(texVal1.a, texVal1.a, texVal1.a)"},
        {12, "1.0", "vec4(1.0, 1.0, 1.0, 1.0)", "vec3(1.0, 1.0, 1.0)"},
        {13, "texel.a", "texel", "texel.rgb"},
        {15, "texel.a", "vec4(texel.a, texel.a, texel.a, texel.a)", "vec3(texel.a, texel.a, texel.a)"},
        {16, "", "", ""},  // no such item: no variable is named
    };
    // Each item is asked for three times: as alpha alone, as a colour with alpha and as a plain
    // colour.
    for (const Case& c : cases) {
        // Inputs that carry an alpha are cut to rgb in a colour without alpha.
        EXPECT_EQ(shader_item_to_str(c.item, false, true, true, true, false), c.alpha) << c.item;
        EXPECT_EQ(shader_item_to_str(c.item, true, false, true, true, false), c.withAlpha) << c.item;
        EXPECT_EQ(shader_item_to_str(c.item, false, false, true, true, false), c.rgb) << c.item;
    }
}

TEST(CombinerFormula, InputsWithoutAlphaAreUsedWhole) {
    // An input without alpha is already a three-part colour, so no .rgb is added. Compare item 6
    // here with the table above, where the same input carries an alpha and is cut.
    EXPECT_EQ(shader_item_to_str(2, false, false, false, true, false), "vInput2");
    EXPECT_EQ(shader_item_to_str(6, false, false, false, true, false), "vInput6");
    // Asking for a colour with alpha does not change the text either: the name stands alone.
    EXPECT_EQ(shader_item_to_str(2, true, false, false, true, false), "vInput2");
}

TEST(CombinerFormula, Noise) {
    EXPECT_EQ(shader_item_to_str(14, false, true, false, true, false), N);
    EXPECT_EQ(shader_item_to_str(14, false, false, false, true, false), "vec3(" + N + ", " + N + ", " + N + ")");
    EXPECT_EQ(shader_item_to_str(14, true, false, false, true, false),
              "vec4(" + N + ", " + N + ", " + N + ", " + N + ")");
}

TEST(CombinerFormula, AlphaItemsAsAColourMultiplierAreScalars) {
    // Each formula is a colour row and an alpha row of four slots a, b, c, d. The empty braces
    // leave the alpha row at zeros, which these calls do not read.
    const int multiply[3][2][4] = {{{13, 0, 9, 0}, {}}, {{13, 0, 11, 0}, {}}, {{4, 0, 15, 0}, {}}};
    // A product takes slots a and c. Item 9 in slot c comes out as the scalar texVal0.a rather
    // than a vec3, since a colour can be multiplied by a single number.
    EXPECT_EQ(append_formula(multiply[0], false, true, false, false, false, false, true), "texel.rgb * texVal0.a");
    EXPECT_EQ(append_formula(multiply[1], false, true, false, true, false, false, true), "texel * texVal1.a");
    EXPECT_EQ(append_formula(multiply[2], false, true, false, false, false, true, false), "vInput4.rgb * texel.a");
    // Elsewhere they stay colours.
    const int single[2][4] = {{0, 0, 0, 9}, {}};
    // The lone slot d is the whole result here, so it must have the width of a colour.
    EXPECT_EQ(append_formula(single, true, false, false, false, false, false, true),
              "vec3(texVal0.a, texVal0.a, texVal0.a)");
    const int mix[2][4] = {{11, 9, 15, 9}, {}};
    // The arguments of mix come in the order b, a, c, because mix(b, a, c) equals (a - b) * c + b.
    // With a = 11, b = 9 and c = 15 the first two are widened to vec3 and the factor stays a
    // scalar.
    EXPECT_EQ(append_formula(mix, false, false, true, false, false, false, true),
              "mix(vec3(texVal0.a, texVal0.a, texVal0.a), vec3(texVal1.a, texVal1.a, texVal1.a), texel.a)");
    const int product[2][4] = {{15, 0, 9, 0}, {}};
    // The width goes by slot, not by item: the alpha item in slot a is widened to vec4 while the
    // one in slot c stays single.
    EXPECT_EQ(append_formula(product, false, true, false, true, false, false, true),
              "vec4(texel.a, texel.a, texel.a, texel.a) * texVal0.a");
    const int full[2][4] = {{9, 15, 9, 11}, {}};
    // In the full shape a, b and d must match in width, so c alone is cut to a scalar.
    EXPECT_EQ(append_formula(full, false, false, false, false, false, false, true),
              "(vec3(texVal0.a, texVal0.a, texVal0.a) - vec3(texel.a, texel.a, texel.a)) * texVal0.a + "
              "vec3(texVal1.a, texVal1.a, texVal1.a)");
}

TEST(CombinerFormula, TheFourShapes) {
    // The first row is the colour formula and the second the alpha formula; the flag for alpha
    // alone picks the second. Slot d is 3 in one and 12 in the other, so the single results
    // vInput3 and 1.0 show which row was read.
    const int c[2][4] = {{8, 1, 2, 3}, {10, 4, 5, 12}};
    struct Case {
        const char* what;
        bool single, multiply, mix, withAlpha, onlyAlpha, inputsHaveAlpha;
        std::string text;
    } cases[] = {
        {"single colour", true, true, true, false, false, false, "vInput3"},
        {"single colour, inputs with alpha", true, false, false, false, false, true, "vInput3.rgb"},
        {"single colour with alpha", true, false, false, true, false, true, "vInput3"},
        {"single alpha", true, false, false, false, true, true, "1.0"},
        {"multiply colour", false, true, true, false, false, false, "texVal0.rgb * vInput2"},
        {"multiply colour with alpha", false, true, false, true, false, true, "texVal0 * vInput2"},
        {"multiply alpha", false, true, false, false, true, false, "texVal1.a * vInput5.a"},
        {"mix colour", false, false, true, false, false, true, "mix(vInput1.rgb, texVal0.rgb, vInput2.rgb)"},
        {"mix colour with alpha", false, false, true, true, false, true, "mix(vInput1, texVal0, vInput2)"},
        {"mix alpha", false, false, true, true, true, true, "mix(vInput4.a, texVal1.a, vInput5.a)"},
        {"full colour", false, false, false, false, false, false, "(texVal0.rgb - vInput1) * vInput2 + vInput3"},
        {"full colour with alpha", false, false, false, true, false, true,
         "(texVal0 - vInput1) * vInput2 + vInput3"},
        {"full alpha", false, false, false, false, true, true, "(texVal1.a - vInput4.a) * vInput5.a + 1.0"},
    };
    // The shape flags are tested in the order single, multiply, mix, and the full formula is what
    // remains. The first row of the table sets all three and still gives the single form, and
    // "multiply colour" sets mix as well and still gives a product.
    for (const Case& k : cases)
        EXPECT_EQ(append_formula(c, k.single, k.multiply, k.mix, k.withAlpha, k.onlyAlpha, k.inputsHaveAlpha, true),
                  k.text)
            << k.what;
}

TEST(CombinerFormula, SecondCycleSwapsTheTexels) {
    // The two rows use items 8, 9, 10 and 13 in different slots, so both a swapped texture and a
    // wrongly chosen row would show in the text.
    const int c[2][4] = {{13, 0, 8, 10}, {8, 10, 13, 9}};
    // The last flag is false for the second cycle: item 8 then names texVal1 and item 10 texVal0.
    // Item 13 is the result carried over from the first cycle and is not swapped.
    EXPECT_EQ(append_formula(c, false, false, false, false, false, false, false),
              "(texel.rgb - vec3(0.0, 0.0, 0.0)) * texVal1.rgb + texVal0.rgb");
    EXPECT_EQ(append_formula(c, false, false, false, false, true, false, false),
              "(texVal1.a - texVal0.a) * texel.a + texVal1.a");
    // The same row in the first cycle keeps item 8 on texVal0 and item 10 on texVal1.
    EXPECT_EQ(append_formula(c, false, false, false, false, false, false, true),
              "(texel.rgb - vec3(0.0, 0.0, 0.0)) * texVal0.rgb + texVal1.rgb");
    // The alpha items 9 and 11 trade places too, in the widened form and in the scalar one.
    EXPECT_EQ(shader_item_to_str(9, true, false, false, false, false), "vec4(texVal1.a, texVal1.a, texVal1.a, texVal1.a)");
    EXPECT_EQ(shader_item_to_str(11, false, false, false, false, true), "texVal0.a");
}

}  // namespace
