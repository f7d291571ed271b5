// Other modes, the combine mode and the constant colours.
#include <gtest/gtest.h>

#include <cstdint>

#include "renderer/interpreter/rdp_state.h"

namespace {

using Fast::OtherModeHalf;
using Fast::Rdp;

// The halves start with different, mixed bit patterns, so a write to the wrong half or a mask that
// is too wide changes the result.
constexpr uint32_t kL = 0xDEADBEEF;
constexpr uint32_t kH = 0x0F0F1F0F;

// G_SETOTHERMODE_L/H decoded as the two microcode forms hold them: F3DEX2
// stores the field's start from the top and length - 1, F3D shift and length.
void F3dex2(Rdp& rdp, OtherModeHalf half, uint32_t field, uint32_t lengthMinusOne, uint32_t data) {
    // Only the low byte of each command field counts, so the length runs from 1 to 256 and the
    // shift below can turn negative.
    const int32_t length = int32_t(lengthMinusOne & 0xFF) + 1;
    // Counting from the top is turned into a shift from the bottom: field 0x12 with length 2 gives
    // 32 - 18 - 2 = 12.
    const int32_t shift = 32 - int32_t(field & 0xFF) - length;
    // Both halves travel as one 64-bit word with H on top, so for H the shift and the data move up
    // by 32.
    const int32_t at = half == OtherModeHalf::H ? 32 : 0;
    rdp.GfxSpSetOtherMode(shift + at, uint32_t(length), uint64_t(data) << at, half);
}
// This form already carries the shift from the bottom and the true length, so a length of 0 can
// reach the state, unlike in the F3DEX2 form.
void F3d(Rdp& rdp, OtherModeHalf half, uint32_t shift, uint32_t length, uint32_t data) {
    const int32_t at = half == OtherModeHalf::H ? 32 : 0;
    rdp.GfxSpSetOtherMode(int32_t(shift & 0xFF) + at, length & 0xFF, uint64_t(data) << at, half);
}

TEST(OtherMode, FieldOfHIsReplacedAndLKept) {
    Rdp rdp;
    rdp.GfxDpSetOtherMode(kH, kL);
    F3dex2(rdp, OtherModeHalf::H, 0x12, 1, 0x2000);  // shift 12, length 2
    // Length 2 at shift 12 covers bits 12 and 13, the mask 0x3000.
    EXPECT_EQ(rdp.mState.other_mode_h, (kH & ~0x3000u) | 0x2000u);
    EXPECT_EQ(rdp.mState.other_mode_l, kL);
}

TEST(OtherMode, CommandsChangeOnlyTheBitsTheirHalfHolds) {
    // The field is the range from shift to shift + length, cut to the half the command names.
    // Field 16 with length 256 has shift -240 and ends at bit 16, so the low 16 bits are cleared.
    // Shift 20 with length 30 would end at 50, but L loses bits 20..31 and H is kept. A range
    // wholly outside the half clears nothing, yet the data bits are still added.
    struct Case {
        const char* what;
        bool f3dex2;
        OtherModeHalf half;
        uint32_t a, b, data;  // F3DEX2: field, length - 1; F3D: shift, length
        uint32_t l, h;
    } cases[] = {
        {"L alpha compare", true, OtherModeHalf::L, 30, 1, 0x1, (kL & ~0x3u) | 1, kH},
        {"F3D L 3..4", false, OtherModeHalf::L, 3, 2, 0x10, (kL & ~0x18u) | 0x10, kH},
        {"F3D H 20..21", false, OtherModeHalf::H, 20, 2, 0x100000, kL, (kH & ~0x300000u) | 0x100000},
        {"whole L", true, OtherModeHalf::L, 0, 31, 0x5, 0x5, kH},
        // malformed pairs: shifts below 0 or past the half
        {"field 200 length 100 on L", true, OtherModeHalf::L, 200, 99, 0x1, kL | 1, kH},
        {"field 200 length 100 on H", true, OtherModeHalf::H, 200, 99, 0x1, kL, kH | 1},
        {"length 256 on L", true, OtherModeHalf::L, 0, 255, 0x5, 0x5, kH},
        {"length 256 on H", true, OtherModeHalf::H, 0, 255, 0x5, kL, 0x5},
        {"length 256 field 16 on H", true, OtherModeHalf::H, 16, 255, 0x5, kL, (kH & 0xFFFF0000u) | 0x5},
        {"F3D shift 40 length 30 on L", false, OtherModeHalf::L, 40, 30, 0x1, kL | 1, kH},
        {"F3D shift 40 length 30 on H", false, OtherModeHalf::H, 40, 30, 0x1, kL, kH | 1},
        {"F3D shift 20 length 30 on L", false, OtherModeHalf::L, 20, 30, 0x0, kL & 0xFFFFFu, kH},
        {"F3D shift 20 length 30 on H", false, OtherModeHalf::H, 20, 30, 0x0, kL, kH & 0xFFFFFu},
        {"F3D shift 255 length 255 on H", false, OtherModeHalf::H, 255, 255, 0x0, kL, kH},
        {"F3D shift 0 length 255 on L", false, OtherModeHalf::L, 0, 255, 0x0, 0, kH},
        {"F3D shift 0 length 0 on L", false, OtherModeHalf::L, 0, 0, 0x2, kL | 2, kH},
    };
    for (const Case& c : cases) {
        Rdp rdp;
        rdp.GfxDpSetOtherMode(kH, kL);
        if (c.f3dex2) F3dex2(rdp, c.half, c.a, c.b, c.data);
        else F3d(rdp, c.half, c.a, c.b, c.data);
        EXPECT_EQ(rdp.mState.other_mode_l, c.l) << c.what;
        EXPECT_EQ(rdp.mState.other_mode_h, c.h) << c.what;
    }
}

TEST(OtherMode, RdpFormSetsBothHalves) {
    Rdp rdp;
    // The high half is the first argument, the low half the second.
    rdp.GfxDpSetOtherMode(0x00ABCDEF, 0x12345678);
    EXPECT_EQ(rdp.mState.other_mode_h, 0x00ABCDEFu);
    EXPECT_EQ(rdp.mState.other_mode_l, 0x12345678u);
}

// The four parts sit at bits 0, 16, 28 and 44 and are 16, 12, 16 and 12 bits wide, 56 in all. That
// is why the case with all bits set leaves the top byte zero. 0x800 << 16 | 0x8000 gives the
// 0x8008000 of the first case.
TEST(CombineMode, PacksBothCyclesIntoOneWord) {
    struct Case {
        uint32_t rgb, alpha, rgb1, alpha1;
        uint64_t mode;
    } cases[] = {
        {0x8000, 0x800, 0, 0, 0x8008000},  // shade in colour and alpha
        {0x1, 0x2, 0x3, 0x4, 0x1 | 0x2ull << 16 | 0x3ull << 28 | 0x4ull << 44},
        {0xFFFF, 0xFFF, 0xFFFF, 0xFFF, 0x00FFFFFFFFFFFFFFull},
    };
    for (const Case& c : cases) {
        Rdp rdp;
        rdp.GfxDpSetCombineMode(c.rgb, c.alpha, c.rgb1, c.alpha1);
        EXPECT_EQ(rdp.mState.combine_mode, c.mode) << std::hex << c.mode;
    }
}

// Red is bits 11..15, green 6..10, blue 1..5 and alpha bit 0. A 5-bit channel becomes v * 255 / 31
// rounded down, so 30 gives 246, and the alpha bit becomes 0 or 255.
TEST(FillColor, LowHalfIsRgba5551AndTheWordIsKept) {
    struct Case {
        uint32_t word;
        uint8_t r, g, b, a;
    } cases[] = {
        {0xFFFFFFFF, 255, 255, 255, 255},
        {0x0000F800, 255, 0, 0, 0},
        {0x000007C0, 0, 255, 0, 0},
        {0x0000003F, 0, 0, 255, 255},
        {0x00000843, 8, 8, 8, 255},  // 1 * 255 / 31 rounds down
        {0x0000F778, 246, 238, 230, 0},  // 30, 29 and 28 of 31
        {0xFFFF0000, 0, 0, 0, 0},  // the high half is a second pixel
    };
    for (const Case& c : cases) {
        Rdp rdp;
        rdp.GfxDpSetFillColor(c.word);
        const Fast::RGBA& f = rdp.mState.fill_color;
        // The full word is kept beside the decoded colour, since decoding drops the upper pixel.
        EXPECT_EQ(rdp.mState.fill_word, c.word);
        EXPECT_EQ(f.r, c.r) << std::hex << c.word;
        EXPECT_EQ(f.g, c.g) << std::hex << c.word;
        EXPECT_EQ(f.b, c.b) << std::hex << c.word;
        EXPECT_EQ(f.a, c.a) << std::hex << c.word;
    }
}

TEST(Colors, EachCommandSetsItsOwnColour) {
    using Setter = void (Rdp::*)(uint8_t, uint8_t, uint8_t, uint8_t);
    // Pairs a setter with the state field it should write, both as member pointers, so one loop
    // covers the four commands.
    struct Case {
        const char* what;
        Setter set;
        Fast::RGBA Fast::RdpState::*field;
    } cases[] = {
        {"env", &Rdp::GfxDpSetEnvColor, &Fast::RdpState::env_color},
        {"fog", &Rdp::GfxDpSetFogColor, &Fast::RdpState::fog_color},
        {"blend", &Rdp::GfxDpSetBlendColor, &Fast::RdpState::blend_color},
        {"grayscale", &Rdp::GfxDpSetGrayscaleColor, &Fast::RdpState::grayscale_color},
    };
    // Primitive and fill colour have no case of their own here. They are listed so that a setter
    // writing into them by mistake is caught.
    Fast::RGBA Fast::RdpState::*all[] = {&Fast::RdpState::env_color,   &Fast::RdpState::fog_color,
                                         &Fast::RdpState::blend_color, &Fast::RdpState::grayscale_color,
                                         &Fast::RdpState::prim_color,  &Fast::RdpState::fill_color};
    for (const Case& c : cases) {
        Rdp rdp;
        (rdp.*c.set)(1, 2, 3, 4);
        for (auto field : all) {
            const Fast::RGBA& v = rdp.mState.*field;
            // A new state starts with all colours zero, so any field other than the setter's own
            // must still read 0.
            const bool own = field == c.field;
            EXPECT_EQ(v.r, own ? 1 : 0) << c.what;
            EXPECT_EQ(v.g, own ? 2 : 0) << c.what;
            EXPECT_EQ(v.b, own ? 3 : 0) << c.what;
            EXPECT_EQ(v.a, own ? 4 : 0) << c.what;
        }
    }
}

TEST(Colors, PrimitiveColourKeepsTheLodFraction) {
    Rdp rdp;
    // The second argument is the fraction; the colour channels come after it. The values all
    // differ, so an argument shifted by one place would show.
    rdp.GfxDpSetPrimColor(9, 0x80, 10, 20, 30, 40);
    EXPECT_EQ(rdp.mState.prim_lod_fraction, 0x80);
    EXPECT_EQ(rdp.mState.prim_color.r, 10);
    EXPECT_EQ(rdp.mState.prim_color.g, 20);
    EXPECT_EQ(rdp.mState.prim_color.b, 30);
    EXPECT_EQ(rdp.mState.prim_color.a, 40);
}

TEST(Images, DepthAndColourAddressesAreKeptApart) {
    Rdp rdp;
    // Two separate variables give two different addresses, so an image command that overwrote the
    // other's pointer would fail.
    int depth = 0, color = 0;
    rdp.GfxDpSetZImage(&depth);
    rdp.GfxDpSetColorImage(0, 2, 320, &color);
    EXPECT_EQ(rdp.mState.z_buf_address, &depth);
    EXPECT_EQ(rdp.mState.color_image_address, &color);
}

}  // namespace
