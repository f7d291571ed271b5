// Combine modes translated into shader identifiers, worked by hand: decode
// the slots, normalise, drop what a cycle does not use, then number the
// inputs of each half in order of first use.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "renderer/interpreter/combiner.h"

namespace {

using Fast::ColorCombiner;
using Fast::ColorCombinerKey;

// Without this option the translation looks at the first cycle's slots alone.
constexpr uint64_t k2c = Fast::SHADER_OPT_2CYC;

// One cycle's slots as the combine mode packs them.
uint64_t Cyc(int a, int b, int c, int d, int aa, int ab, int ac, int ad) {
    // The colour slots take 4, 4, 5 and 3 bits and the alpha slots 3 bits each, 28 in all. Values
    // are not masked, so one too large for its slot would spill into the next. Cyc(1, 15, 4, 7, 1,
    // 7, 4, 7) gives 0x0F39E4F1, the texel 0 x shade mode used below.
    return uint64_t(a) | uint64_t(b) << 4 | uint64_t(c) << 8 | uint64_t(d) << 13 | uint64_t(aa) << 16 |
           uint64_t(ab) << 19 | uint64_t(ac) << 22 | uint64_t(ad) << 25;
}
// The second cycle starts at bit 28, right after the first, which puts a whole mode in 56 bits.
uint64_t Mode(uint64_t cycle0, uint64_t cycle1) { return cycle0 | cycle1 << 28; }

// Lists the sources behind the numbered inputs of one half, 0 for colour and 1 for alpha. Zero
// entries mark unused inputs and are dropped, so the tables can give just the sources in use.
std::vector<int> Row(const ColorCombiner& comb, int half) {
    std::vector<int> row;
    for (uint8_t source : comb.shader_input_mapping[half])
        if (source) row.push_back(source);
    return row;
}

// Translates without a pool, so neither a flush nor a program lookup takes part in the result.
ColorCombiner Translate(uint64_t mode, uint64_t options) {
    ColorCombiner comb;
    Fast::GenerateCC(&comb, ColorCombinerKey{mode, options});
    return comb;
}

// An identifier holds one item per hex digit, slot a lowest: 16 bits of colour, 16 of alpha, then
// the same for the second cycle. Texel 0 x shade is a = 8, b = 0, c = 1, d = 0, hence 0x0108 in
// each half. Where a equals b the product is zero, so a, b and c are dropped: 0x09DBA433 has
// colour slots 3, 3, 4, 5 and keeps just d, giving 0x1000 with source 5 as its input 1.
TEST(CombinerTranslation, CombineModesGiveItemsInputsAndTextures) {
    struct Case {
        const char* what;
        uint64_t mode, options, items;
        std::vector<int> colour, alpha;
        bool tex0, tex1, needsAlpha;
    } cases[] = {
        {"texel 0 x shade in both halves", 0x0F39E4F1, 0, 0x01080108, {4}, {4}, true, false, false},
        {"texel 1 reads as texel 0 in one cycle", 0x0F3AE4F2, 0, 0x01080108, {4}, {4}, true, false, false},
        {"(prim - env) x texel 0 alpha + env", 0x07FFA853, 0, 0x10002921, {3, 5}, {3}, true, false, false},
        {"2c prim and env in both cycles", 0x1FFA4303FFA153, k2c, 0xD000231D80002821, {3, 5, 4}, {}, true, false,
         false},
        {"2c colour x combined alpha", 0x1FFE7F43FFFFFF, k2c, 0xD0000F0180000000, {4}, {}, true, false, true},
        {"2c second cycle never reads combined", 0x9FFE4F39FFE4F1, k2c, 0x1000020100000000, {3, 4}, {4}, false, false,
         false},
        {"colour a = b and alpha a = b", 0x09DBA433, 0, 0x10001000, {5}, {4}, false, false, false},
        {"slot b 6 is the key centre, slot c 6 the key scale", 0x03FFE661, 0, 0x80000218, {20, 21}, {}, true, false,
         false},
        {"slot c 15 is K5", 0x03FFEFF1, 0, 0x80000108, {23}, {}, true, false, false},
        {"2c seven colour sources", 0x1FFAB709FF8A63, k2c, 0xD000765D10004321, {3, 20, 10, 4, 22, 11, 5}, {4}, false,
         false, false},
        {"one cycle ignores the second cycle's slots", Mode(0x0F39E4F1, Cyc(3, 4, 5, 6, 3, 4, 5, 6)), 0, 0x01080108,
         {4}, {4}, true, false, false},
        {"options are kept as they are", 0x0F39E4F1, Fast::SHADER_OPT_FOG | Fast::SHADER_OPT_ALPHA, 0x01080108, {4},
         {4}, true, false, false},
        {"noise in slot a, one in slot d", Cyc(7, 15, 4, 6, 7, 7, 7, 6), 0, 0xC000C10E, {4}, {}, false, false, false},
        {"colour a of 8 reads zero", Cyc(8, 3, 4, 5, 7, 7, 7, 7), 0, 0x3210, {3, 4, 5}, {}, false, false, false},
        {"colour b of 8 reads zero", Cyc(3, 8, 4, 5, 7, 7, 7, 7), 0, 0x3201, {3, 4, 5}, {}, false, false, false},
        {"2c texel 1 in the first cycle is texture 1",
         Mode(Cyc(2, 15, 4, 7, 7, 7, 7, 7), Cyc(0, 15, 5, 7, 7, 7, 7, 0)), k2c, 0xD000020D0000010A, {4, 5}, {}, false,
         true, false},
        {"colour c of 16 or more drops a, b and c", Cyc(3, 4, 16, 5, 7, 7, 7, 7), 0, 0x1000, {5}, {}, false, false,
         false},
        {"alpha c 0 is the LOD fraction", Cyc(15, 15, 31, 1, 1, 7, 0, 7), 0, 0x01088000, {}, {13}, true, false,
         false},
        {"alpha c 6 is the primitive LOD fraction", Cyc(15, 15, 31, 7, 3, 5, 6, 4), 0, 0x43210000, {}, {3, 5, 6, 4},
         false, false, false},
        {"texel 1 alpha reads as texel 0 alpha in one cycle", Cyc(3, 15, 9, 7, 2, 7, 4, 7), 0, 0x01080901, {3}, {4},
         true, false, false},
        {"2c texel 0 in the second cycle is texture 1", Mode(Cyc(15, 15, 31, 7, 7, 7, 7, 7), Cyc(1, 0, 4, 7, 7, 7, 7, 0)),
         k2c, 0xD00001D800000000, {4}, {}, false, true, false},
        {"2c texel 1 in the second cycle is texture 0", Mode(Cyc(15, 15, 31, 7, 7, 7, 7, 7), Cyc(0, 15, 9, 7, 2, 7, 4, 7)),
         k2c, 0x010A0B0D00000000, {}, {4}, true, false, false},
        {"2c combined alpha in the first cycle's slot c reads zero",
         Mode(Cyc(3, 15, 7, 4, 7, 7, 7, 7), Cyc(0, 15, 4, 7, 7, 7, 7, 0)), k2c, 0xD000020D00002001, {3, 4}, {}, false,
         false, false},
        {"2c first cycle alpha kept for a second-cycle alpha a of combined",
         Mode(Cyc(15, 15, 31, 7, 7, 7, 7, 3), Cyc(15, 15, 31, 7, 0, 4, 5, 7)), k2c, 0x032D000010000000, {}, {3, 4, 5},
         false, false, false},
    };
    // Inputs are numbered per half over both cycles, and a source seen again keeps its number.
    // Seven colour sources take items 1 to 7, the most there is room for, since 8 is already texel
    // 0.
    for (const Case& c : cases) {
        const ColorCombiner comb = Translate(c.mode, c.options);
        EXPECT_EQ(comb.shader_id0, c.items) << c.what << std::hex << " got " << comb.shader_id0;
        // The options must come through unchanged, because together with the items they identify
        // the program.
        EXPECT_EQ(comb.shader_id1, c.options) << c.what;
        EXPECT_EQ(Row(comb, 0), c.colour) << c.what;
        EXPECT_EQ(Row(comb, 1), c.alpha) << c.what;
        // The flags name real textures, not texel slots: in the second cycle texel 0 stands for
        // texture 1 and texel 1 for texture 0.
        EXPECT_EQ(comb.used_textures[0], c.tex0) << c.what;
        EXPECT_EQ(comb.used_textures[1], c.tex1) << c.what;
        // Set when a second-cycle colour slot reads the combined alpha: the first cycle then has
        // to produce an alpha although the final alpha may not need it.
        EXPECT_EQ(comb.needs_alpha, c.needsAlpha) << c.what;
        // Translation leaves the program pointers null; a caller fills them after looking the
        // programs up.
        for (Fast::ShaderProgram* p : comb.prg) EXPECT_EQ(p, nullptr) << c.what;
    }
}

TEST(CombinerTranslation, OneCycleTexel1GivesTheTexel0Program) {
    // The modes differ in slot a of both halves, 1 against 2. With one cycle both read texture 0,
    // so they can share a program.
    const ColorCombiner t0 = Translate(0x0F39E4F1, 0), t1 = Translate(0x0F3AE4F2, 0);
    EXPECT_EQ(t0.shader_id0, t1.shader_id0);
    EXPECT_FALSE(t1.used_textures[1]);
}

TEST(CombinerTranslation, SourceNamesForTheDebugger) {
    EXPECT_STREQ(Fast::CCMUXtoStr(0), "G_CCMUX_COMBINED");
    EXPECT_STREQ(Fast::CCMUXtoStr(7), "G_CCMUX_COMBINED_ALPHA");
    EXPECT_STREQ(Fast::CCMUXtoStr(12), "G_CCMUX_ENV_ALPHA");
    EXPECT_STREQ(Fast::CCMUXtoStr(15), "G_CCMUX_K5");
    // Slot c has five bits, so numbers from 16 to 31 can occur, and they read as zero.
    EXPECT_STREQ(Fast::CCMUXtoStr(16), "G_CCMUX_0");
    EXPECT_STREQ(Fast::CCMUXtoStr(31), "G_CCMUX_0");
    // The same number means different things by slot: 0 is the LOD fraction in slot c and the
    // combined alpha elsewhere. The function is given no slot, so it names both, as it does for 6.
    EXPECT_STREQ(Fast::ACMUXtoStr(0), "G_ACMUX_COMBINED or G_ACMUX_LOD_FRACTION");
    EXPECT_STREQ(Fast::ACMUXtoStr(5), "G_ACMUX_ENVIRONMENT");
    EXPECT_STREQ(Fast::ACMUXtoStr(6), "G_ACMUX_1 or G_ACMUX_PRIM_LOD_FRAC");
    EXPECT_STREQ(Fast::ACMUXtoStr(7), "G_ACMUX_0");
}

}  // namespace
