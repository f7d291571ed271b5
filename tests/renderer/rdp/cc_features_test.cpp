// Combiner features from shader identifiers and options built by hand: item
// of cycle i, row j, slot k at bit 32i + 16j + 4k.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "renderer/interpreter/cc_features.h"

namespace {

using Fast::CCFeatures;

// Packs combiner selectors and option bits into two 64-bit words and checks the fields that
// gfx_cc_get_features unpacks from them. Id builds the first word from a list of selectors;
// Features runs the decoder on a struct filled with a non-zero pattern, so a field left unwritten
// shows up. Apart from the custom shader test, the tests combine their options with kNoCustom,
// which leaves bits 0 to 16 for the flags under test. The tables then hold one small combination
// per row with the fields it should produce.
struct Item {
    int cycle, row, slot, value;
};
// Slots not listed stay 0. For example {1, 0, 2, 3} puts 3 at bit 32 + 8 = 40. Values are cut to 4
// bits and combined with OR, so naming a slot twice would merge the two values.
uint64_t Id(std::initializer_list<Item> items) {
    uint64_t id = 0;
    for (const Item& i : items) id |= uint64_t(i.value & 0xF) << (32 * i.cycle + 16 * i.row + 4 * i.slot);
    return id;
}
// No custom shader: bits 17-63 all ones.
constexpr uint64_t kNoCustom = ~uint64_t(0) << 17;

// CCFeatures has to stay a plain struct, because filling it with memset would be undefined if it
// had members with constructors of their own.
CCFeatures Features(uint64_t id, uint64_t options) {
    CCFeatures f;
    std::memset(&f, 0xA5, sizeof f);  // every field must be written
    Fast::gfx_cc_get_features(id, options, &f);
    return f;
}

TEST(CombinerFeatures, ItemsAreReadBackPerCycleRowAndSlot) {
    // The sixteen positions get sixteen different values, so two swapped slots cannot go
    // unnoticed. They start at 3 and wrap: the last position, cycle 1, row 1, slot 3, gets (8 + 4
    // + 3 + 3) & 15 = 2.
    uint64_t id = 0;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 4; k++) id |= uint64_t((i * 8 + j * 4 + k + 3) & 0xF) << (32 * i + 16 * j + 4 * k);
    const CCFeatures f = Features(id, kNoCustom);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 4; k++) EXPECT_EQ(f.c[i][j][k], (i * 8 + j * 4 + k + 3) & 0xF) << i << j << k;
}

TEST(CombinerFeatures, UsedTexturesAndInputs) {
    // Values 8 and 9 use texel 0, and 10 and 11 use texel 1. With the two-cycle option, using
    // either one marks both. Values 1 to 7 are inputs, and num_inputs is the largest one seen, not
    // how many there are: 3, 5 and 2 give 5.
    const uint64_t two = Fast::SHADER_OPT_2CYC;
    struct Case {
        const char* what;
        uint64_t id, options;
        bool t0, t1;
        int inputs;
    } cases[] = {
        {"nothing", 0, 0, false, false, 0},
        {"texel 0 colour", Id({{0, 0, 0, 8}}), 0, true, false, 0},
        {"texel 0 alpha", Id({{0, 1, 2, 9}}), 0, true, false, 0},
        {"texel 1", Id({{0, 0, 1, 10}}), 0, false, true, 0},
        {"texel 1 alpha in cycle 1", Id({{1, 1, 3, 11}}), 0, false, true, 0},
        {"both", Id({{0, 0, 0, 9}, {1, 0, 0, 10}}), 0, true, true, 0},
        {"12 is no texture", Id({{0, 0, 0, 12}, {0, 0, 1, 7}}), 0, false, false, 7},
        {"two cycles, texel 0", Id({{0, 0, 0, 8}}), two, true, true, 0},
        {"two cycles, texel 1 alpha", Id({{1, 1, 1, 11}}), two, true, true, 0},
        {"two cycles, no texture", Id({{0, 0, 0, 1}, {1, 0, 2, 3}}), two, false, false, 3},
        {"largest input", Id({{0, 0, 0, 3}, {1, 1, 3, 5}, {0, 1, 2, 2}}), 0, false, false, 5},
        {"inputs beside textures", Id({{0, 0, 0, 8}, {0, 0, 1, 1}, {1, 1, 1, 15}}), 0, true, false, 1},
    };
    for (const Case& c : cases) {
        const CCFeatures f = Features(c.id, c.options | kNoCustom);
        EXPECT_EQ(f.used_textures[0], c.t0) << c.what;
        EXPECT_EQ(f.used_textures[1], c.t1) << c.what;
        EXPECT_EQ(f.num_inputs, c.inputs) << c.what;
    }
}

TEST(CombinerFeatures, SingleMultiplyMixAndSameRows) {
    // cycle 0 colour (1, 2, 0, 2): single, mix; cycle 0 alpha (1, 0, 3, 0): multiply, mix;
    // cycle 1 colour (1, 2, 3, 4): none; cycle 1 alpha (0, 0, 0, 0): all three.
    const uint64_t id = Id({{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 0, 3, 2}, {0, 1, 0, 1}, {0, 1, 2, 3},
                            {1, 0, 0, 1}, {1, 0, 1, 2}, {1, 0, 2, 3}, {1, 0, 3, 4}});
    const CCFeatures f = Features(id, kNoCustom);
    // Indexed by cycle, then row, with colour at 0 and alpha at 1. For slots a, b, c, d of (a - b)
    // * c + d, a row is single when c is 0, since d alone is left.
    const bool single[2][2] = {{true, false}, {false, true}};
    // Multiply needs both b and d to be 0, which leaves a * c.
    const bool multiply[2][2] = {{false, true}, {false, true}};
    // Mix needs b equal to d. Two zeros are equal as well, so a multiply row is also a mix row,
    // and the flags do not exclude one another.
    const bool mix[2][2] = {{true, true}, {false, true}};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            EXPECT_EQ(f.do_single[i][j], single[i][j]) << i << j;
            EXPECT_EQ(f.do_multiply[i][j], multiply[i][j]) << i << j;
            EXPECT_EQ(f.do_mix[i][j], mix[i][j]) << i << j;
        }
    EXPECT_FALSE(f.color_alpha_same[0]);
    EXPECT_FALSE(f.color_alpha_same[1]);

    // Same rows in cycle 1 only; cycle 0 differs in its d slot alone.
    const uint64_t same = Id({{0, 0, 0, 4}, {0, 0, 3, 1}, {0, 1, 0, 4}, {1, 0, 1, 5}, {1, 0, 3, 6}, {1, 1, 1, 5},
                              {1, 1, 3, 6}});
    // Cycle 1 has (0, 5, 0, 6) in both rows. The two cycles are compared separately, so a match in
    // one must not set the flag of the other.
    const CCFeatures g = Features(same, kNoCustom);
    EXPECT_FALSE(g.color_alpha_same[0]);
    EXPECT_TRUE(g.color_alpha_same[1]);
}

TEST(CombinerFeatures, OptionBitsBecomeFlags) {
    struct Case {
        uint64_t bit;
        bool CCFeatures::*flag;
    } cases[] = {
        {Fast::SHADER_OPT_ALPHA, &CCFeatures::opt_alpha},
        {Fast::SHADER_OPT_FOG, &CCFeatures::opt_fog},
        {Fast::SHADER_OPT_TEXTURE_EDGE, &CCFeatures::opt_texture_edge},
        {Fast::SHADER_OPT_NOISE, &CCFeatures::opt_noise},
        {Fast::SHADER_OPT_2CYC, &CCFeatures::opt_2cyc},
        {Fast::SHADER_OPT_ALPHA_THRESHOLD, &CCFeatures::opt_alpha_threshold},
        {Fast::SHADER_OPT_INVISIBLE, &CCFeatures::opt_invisible},
        {Fast::SHADER_OPT_GRAYSCALE, &CCFeatures::opt_grayscale},
        {Fast::SHADER_OPT_PRIM_DEPTH, &CCFeatures::opt_prim_depth},
    };
    // The numeric values are pinned too, since they are part of the options word. The primitive
    // depth bit is bit 16, directly below the custom shader number that starts at bit 17.
    EXPECT_EQ(Fast::SHADER_OPT_ALPHA, 1u);
    EXPECT_EQ(Fast::SHADER_OPT_GRAYSCALE, 0x80u);
    EXPECT_EQ(Fast::SHADER_OPT_PRIM_DEPTH, 0x10000u);
    for (const Case& c : cases) {
        const CCFeatures f = Features(0, c.bit | kNoCustom);
        // Each option is set alone and all nine flags are read, so a bit that also raised a
        // neighbour's flag would fail here.
        for (const Case& other : cases) EXPECT_EQ(f.*other.flag, other.bit == c.bit) << std::hex << c.bit << " " << other.bit;
    }
}

TEST(CombinerFeatures, ClampBitsComeFromOptionsTimes256) {
    for (unsigned bits = 0; bits < 16; bits++) {
        // The first index is the texel and the second is S or T. With bits = 5 the options hold
        // 0x500, which sets clamp[0][0] and clamp[1][0], that is, S for both texels. The
        // identifier is 0, so clamping is reported even when no texture is used.
        const CCFeatures f = Features(0, uint64_t(bits) * 256 | kNoCustom);
        EXPECT_EQ(f.clamp[0][0], (bits & 1) != 0) << bits;
        EXPECT_EQ(f.clamp[0][1], (bits & 2) != 0) << bits;
        EXPECT_EQ(f.clamp[1][0], (bits & 4) != 0) << bits;
        EXPECT_EQ(f.clamp[1][1], (bits & 8) != 0) << bits;
    }
    EXPECT_EQ(Fast::SHADER_OPT_TEXEL0_CLAMP_S, 0x100u);
    EXPECT_EQ(Fast::SHADER_OPT_TEXEL1_CLAMP_T, 0x800u);
}

TEST(CombinerFeatures, MasksAndBlendOnlyForUsedTextures) {
    // All four bits are requested at once, but a texture the combiner does not read gets neither
    // mask nor blend: with texel 0 alone, mask 0 and blend 0 remain. The third row uses both
    // texels and shows that mask and blend are independent of each other.
    const uint64_t all = Fast::SHADER_OPT_USE_MASK0 | Fast::SHADER_OPT_USE_MASK1 | Fast::SHADER_OPT_BLEND0 |
                         Fast::SHADER_OPT_BLEND1;
    struct Case {
        uint64_t id, options;
        bool mask0, mask1, blend0, blend1;
    } cases[] = {
        {Id({{0, 0, 0, 8}}), all, true, false, true, false},
        {Id({{0, 0, 0, 10}}), all, false, true, false, true},
        {Id({{0, 0, 0, 8}, {0, 0, 1, 10}}), Fast::SHADER_OPT_USE_MASK1 | Fast::SHADER_OPT_BLEND0, false, true, true,
         false},
        {0, all, false, false, false, false},
    };
    for (const Case& c : cases) {
        const CCFeatures f = Features(c.id, c.options | kNoCustom);
        EXPECT_EQ(f.used_masks[0], c.mask0) << std::hex << c.id << " " << c.options;
        EXPECT_EQ(f.used_masks[1], c.mask1) << std::hex << c.id << " " << c.options;
        EXPECT_EQ(f.used_blend[0], c.blend0) << std::hex << c.id << " " << c.options;
        EXPECT_EQ(f.used_blend[1], c.blend1) << std::hex << c.id << " " << c.options;
    }
}

TEST(CombinerFeatures, CustomShaderIdSitsAboveBit17OfTheLowWord) {
    struct Case {
        uint64_t options;
        int id;
    } cases[] = {
        {kNoCustom, -1},
        {kNoCustom | 0x1FFFF, -1},
        {0, 0},
        {5ull << 17, 5},
        {5ull << 17 | 0xFFFF000000000000ull | 0x1FFFF, 5},  // only the low 32 bits count
        {0x3FFFull << 17, 0x3FFF},
        {0x7FFFull << 17, -1},  // the top bit of the low word is the sign
    };
    // The number is the low 32 bits taken as signed and shifted right by 17. 0x3FFF is therefore
    // the largest one possible, and 0x7FFF fills the sign bit and reads as -1. Options of 0 mean
    // custom shader 0, not none, which is why the other tests add kNoCustom.
    for (const Case& c : cases) EXPECT_EQ(Features(0, c.options).custom_shader_id, c.id) << std::hex << c.options;
}

}  // namespace
