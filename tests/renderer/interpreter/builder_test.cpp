// Known answers of the test-side display-list builder, in both byte orders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/display_lists.h"

namespace {

using zp2test::DisplayList;
using zp2test::GetBe32;

// Reads the i-th 32-bit word as this machine stores it. The index counts words, not bytes, and the
// memcpy keeps the read valid whatever the alignment of the bytes. Nothing here checks the length,
// so callers compare the size first.
uint32_t HostWord(const std::vector<uint8_t>& b, size_t i) {
    uint32_t v;
    std::memcpy(&v, b.data() + 4 * i, 4);
    return v;
}

// Appends one sequence of commands to a list in the default order and to one in host order, then
// holds both against a single table. The big-endian list is read with GetBe32 and the other with
// HostWord, so only the byte order may differ between them.
TEST(DisplayListBuilder, CommandsEncodeTheirFieldsInEitherOrder) {
    DisplayList big;
    DisplayList host(zp2test::kHostOrder);
    for (DisplayList* l : {&big, &host}) {
        // Several arguments are transformed on the way in. Vtx puts the count 4 at bit 12 and
        // twice the end index in the low byte, giving 0x4008; Tri1 doubles 1, 2, 3 to 2, 4, 6;
        // Segment 6 becomes the byte offset 0x18.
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
    // Sixteen words make 64 bytes. A wrong size has to stop the test here, because the loop below
    // reads as many words as the table holds.
    ASSERT_EQ(big.size(), sizeof want);
    ASSERT_EQ(host.size(), sizeof want);
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(GetBe32(big.bytes().data() + 4 * i), want[i]) << i;
        EXPECT_EQ(HostWord(host.bytes(), i), want[i]) << i;
    }
}

// Words the handlers' own tests start from, each built from its fields.
TEST(DisplayListBuilder, StateCommandsEncodeTheirFields) {
    using Cycle = DisplayList::Cycle;
    struct Case {
        const char* what;
        DisplayList list;
        std::vector<uint32_t> want;
    };
    // Worked fields: geometry mode stores the complement of the bits to clear, so 0xFF000000
    // becomes 0x00FFFFFF. Other mode H stores 32 - 12 - 2 = 0x12 and the length less one. F3D
    // triangles multiply their indices by 10, so 1, 2, 3 become 0x0A, 0x14, 0x1E.
    const Case cases[] = {
        {"geometry mode", DisplayList(zp2test::kHostOrder).GeometryMode(0xFF000000, 0), {0xD9FFFFFF, 0}},
        {"other mode H", DisplayList(zp2test::kHostOrder).SetOtherModeH(12, 2, 0x2000), {0xE3001201, 0x2000}},
        {"combine", DisplayList(zp2test::kHostOrder).SetCombine({0, 0, 0, 4, 0, 0, 0, 4}, Cycle{}),
         {0xFC000000, 0x00020800}},
        {"combine cycle 1",
         DisplayList(zp2test::kHostOrder).SetCombine(Cycle{}, {0xF, 0xE, 0x1F, 7, 7, 6, 5, 3}),
         {0xFC0001FF, 0x0EF401F3}},
        {"texture", DisplayList(zp2test::kHostOrder).Texture(0x8000, 0x4000, 0, 3), {0xD7000302, 0x80004000}},
        {"settile",
         DisplayList(zp2test::kHostOrder).SetTile({.fmt = 2, .siz = 1, .line = 4, .tmem = 0x100, .tile = 7,
                                                    .palette = 5, .cmt = 2, .maskt = 5, .shiftt = 1, .cms = 1,
                                                    .masks = 6, .shifts = 2}),
         {0xF5480900, 0x07594562}},
        {"convert", DisplayList(zp2test::kHostOrder).SetConvert(-1, 0xFF, -256, 1, -2, 0x100),
         {0xEC3FEFF8, 0x0007FD00}},
        {"fill rect", DisplayList(zp2test::kHostOrder).FillRect(4, 8, 1276, 956), {0xF64FC3BC, 0x00004008}},
        {"scissor", DisplayList(zp2test::kHostOrder).SetScissor(0, 0, 0, 1280, 960), {0xED000000, 0x005003C0}},
        {"prim depth", DisplayList(zp2test::kHostOrder).SetPrimDepth(0x1234, 5), {0xEE000000, 0x12340005}},
        {"movemem light", DisplayList(zp2test::kHostOrder).Light(0x06000010, 1), {0xDC08060A, 0x06000010}},
        {"modify vertex", DisplayList(zp2test::kHostOrder).ModifyVtx(3, 0x14, 0x00200040), {0x02140006, 0x00200040}},
        {"tex rect",
         DisplayList(zp2test::kHostOrder).TexRect(40, 80, 200, 240, 1, 32, -32, 0x400, 0x400, true),
         {0xE50C80F0, 0x01028050, 0xE1000000, 0x0020FFE0, 0xF1000000, 0x04000400}},
        {"f3dex quad", DisplayList(zp2test::kHostOrder).F3dexQuad(1, 2, 3, 4), {0xB5000000, 0x08020406}},
        {"f3d tri1", DisplayList(zp2test::kHostOrder).F3dTri1(1, 2, 3), {0xBF000000, 0x000A141E}},
        {"f3dex vtx", DisplayList(zp2test::kHostOrder).F3dexVtx(0x06000000, 5, 2), {0x04041400, 0x06000000}},
    };
    for (const Case& c : cases) {
        // Four bytes for each wanted word; a shorter list ends the test before HostWord could read
        // past its bytes.
        ASSERT_EQ(c.list.size(), 4 * c.want.size()) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(HostWord(c.list.bytes(), i), c.want[i]) << c.what << " " << i;
    }
}

TEST(DisplayListBuilder, ConvertedVertexKeepsItsColourBytes) {
    const std::vector<uint8_t> v = zp2test::HostVertex(-2, 3, 4, 0x0102, 32, -32, 0xA1B2C3D4);
    ASSERT_EQ(v.size(), 16u);
    // The first 12 bytes are six signed halves in host order: position at 0 to 2, the flag at 3,
    // texture coordinates at 4 and 5.
    int16_t fields[6];
    std::memcpy(fields, v.data(), 12);
    EXPECT_EQ(fields[0], -2);
    EXPECT_EQ(fields[3], 0x0102);
    EXPECT_EQ(fields[5], -32);
    // The colour is four separate bytes, A1 B2 C3 D4 in memory, so it reads big-endian on any host
    // while the halves before it do not.
    EXPECT_EQ(GetBe32(v.data() + 12), 0xA1B2C3D4u);
}

// The sixteen integer halves come first and the sixteen fractions follow, two elements to a word.
// Element row * 4 + column, called k, thus has its integer half in word k / 2 and its fraction in
// word 8 + k / 2.
TEST(DisplayListBuilder, FixedMatrixSplitsIntegerAndFractionHalves) {
    const float m[4][4] = {{1, -0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2.25f, 0, 0, 1}};
    const std::vector<uint8_t> b = zp2test::FixedMatrix(m);
    ASSERT_EQ(b.size(), 64u);
    EXPECT_EQ(HostWord(b, 0), 0x0001FFFFu);  // 1 and -0.5's integer half
    EXPECT_EQ(HostWord(b, 8), 0x00008000u);  // -0.5's fraction
    EXPECT_EQ(HostWord(b, 2), 0x00000001u);
    EXPECT_EQ(HostWord(b, 6), 0x00020000u);  // 2.25 at row 3, column 0
    // 2.25 is 0x00024000 in 16.16; as element 12 it leaves 2 in word 6 and the fraction 0x4000
    // here, in word 14.
    EXPECT_EQ(HostWord(b, 14), 0x40000000u);
    EXPECT_EQ(HostWord(b, 7), 0x00000001u);
}

}  // namespace
