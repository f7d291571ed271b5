// Known answers of the test-side display-list builder, in both byte orders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/display_lists.h"

namespace {

using zp2test::DisplayList;
using zp2test::GetBe32;

uint32_t HostWord(const std::vector<uint8_t>& b, size_t i) {
    uint32_t v;
    std::memcpy(&v, b.data() + 4 * i, 4);
    return v;
}

TEST(DisplayListBuilder, CommandsEncodeTheirFieldsInEitherOrder) {
    DisplayList big;
    DisplayList host(zp2test::kHostOrder);
    for (DisplayList* l : {&big, &host}) {
        l->Vtx(0x06000100, 4)
            .Tri1(1, 2, 3)
            .LoadUcode(2)
            .Segment(6, 0x80400000)
            .OpenDisp(0x90001234, 0x321)
            .CloseDisp(0x400)
            .Dl(0x06000040, true)
            .End();
    }
    const uint32_t want[] = {0x01004008, 0x06000100, 0x05020406, 0, 0xDD000002, 0, 0xDB060018, 0x80400000,
                             0x00070321, 0x90001234, 0x00080400, 0, 0xDE010000, 0x06000040, 0xDF000000, 0};
    ASSERT_EQ(big.size(), sizeof want);
    ASSERT_EQ(host.size(), sizeof want);
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(GetBe32(big.bytes().data() + 4 * i), want[i]) << i;
        EXPECT_EQ(HostWord(host.bytes(), i), want[i]) << i;
    }
}

TEST(DisplayListBuilder, ConvertedVertexKeepsItsColourBytes) {
    const std::vector<uint8_t> v = zp2test::HostVertex(-2, 3, 4, 0x0102, 32, -32, 0xA1B2C3D4);
    ASSERT_EQ(v.size(), 16u);
    int16_t fields[6];
    std::memcpy(fields, v.data(), 12);
    EXPECT_EQ(fields[0], -2);
    EXPECT_EQ(fields[3], 0x0102);
    EXPECT_EQ(fields[5], -32);
    EXPECT_EQ(GetBe32(v.data() + 12), 0xA1B2C3D4u);
}

TEST(DisplayListBuilder, FixedMatrixSplitsIntegerAndFractionHalves) {
    const float m[4][4] = {{1, -0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2.25f, 0, 0, 1}};
    const std::vector<uint8_t> b = zp2test::FixedMatrix(m);
    ASSERT_EQ(b.size(), 64u);
    EXPECT_EQ(HostWord(b, 0), 0x0001FFFFu);  // 1 and -0.5's integer half
    EXPECT_EQ(HostWord(b, 8), 0x00008000u);  // -0.5's fraction
    EXPECT_EQ(HostWord(b, 2), 0x00000001u);
    EXPECT_EQ(HostWord(b, 6), 0x00020000u);  // 2.25 at row 3, column 0
    EXPECT_EQ(HostWord(b, 14), 0x40000000u);
    EXPECT_EQ(HostWord(b, 7), 0x00000001u);
}

}  // namespace
