// The model-view stack and the projection: loads, multiplies, pushes and pops,
// the fixed-point decoding and the matrix log.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/renderer/geometry/geometry_fixture.h"

namespace {

using namespace zp2test;

using MatrixStack = GeometryFixture;

// m[3][3] stays 1, so only the three axes are scaled.
void Scale(Mat4& m, float s) {
    Identity(m);
    m[0][0] = m[1][1] = m[2][2] = s;
}

TEST_F(MatrixStack, EleventhPushIsSkippedButStillLoadsOrMultiplies) {
    struct Case {
        uint8_t parameters;
        float expected;  // top[3][0] after a translation by 5 on a translation by 2
    } cases[] = {{kPush | kLoad, 5.0f}, {kPush, 7.0f}};
    for (const Case& c : cases) {
        // Called again by hand, because gtest runs it once per test and the second case needs a
        // fresh stack too.
        SetUp();
        Mat4 two, five;
        Translation(two, 2, 0, 0);
        Translation(five, 5, 0, 0);
        Matrix(two, kLoad);
        // SetUp leaves one matrix, so ten pushes fill the stack to 11.
        for (int i = 0; i < 10; ++i) Matrix(two, kPush | kLoad);
        ASSERT_EQ(Depth(), 11);
        // With no room for a push the operation works on the top itself: a load gives 5, a
        // multiply 2 + 5 = 7.
        Matrix(five, c.parameters);
        EXPECT_EQ(Depth(), 11) << int(c.parameters);
        EXPECT_EQ(TopRow(3)[0], c.expected) << int(c.parameters);
        EXPECT_EQ(in.mRsp.modelview_matrix_stack[9][3][0], 2.0f) << "the entry below stays";
        EXPECT_EQ(in.mRsp.MP_matrix[3][0], c.expected);
    }
}

TEST_F(MatrixStack, PushCopiesTheTopThenMultipliesTheCopy) {
    Mat4 two, three;
    Translation(two, 2, 0, 0);
    Translation(three, 0, 3, 0);
    Matrix(two, kLoad);
    Matrix(three, kPush);
    EXPECT_EQ(Depth(), 2);
    EXPECT_EQ(in.mRsp.modelview_matrix_stack[0][3][0], 2.0f);
    EXPECT_EQ(in.mRsp.modelview_matrix_stack[0][3][1], 0.0f);
    EXPECT_EQ(TopRow(3)[0], 2.0f);
    EXPECT_EQ(TopRow(3)[1], 3.0f);
    // The pop has to recompute MP as well, or vertices would go on using the matrix just removed.
    in.GfxSpPopMatrix(1);
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(in.mRsp.MP_matrix[3][1], 0.0f) << "MP follows the new top";
    EXPECT_EQ(in.mRsp.MP_matrix[3][0], 2.0f);
}

TEST_F(MatrixStack, MultiplyPutsTheNewMatrixOnTheLeft) {
    Mat4 move, scale;
    Translation(move, 1, 0, 0);
    Scale(scale, 2);
    Matrix(move, kLoad);
    Matrix(scale, 0);  // scale x move: the translation is not scaled
    // Row 3 of the scale is (0, 0, 0, 1), so the product takes the move's row 3 unchanged. In the
    // other order the result would be 2.
    EXPECT_EQ(TopRow(3)[0], 1.0f);
    EXPECT_EQ(TopRow(0)[0], 2.0f);
}

TEST_F(MatrixStack, LoadOnAnEmptyStackMakesDepthOne) {
    // The fixture starts at depth 1, so a single pop empties the stack.
    in.GfxSpPopMatrix(1);
    ASSERT_EQ(Depth(), 0);
    Mat4 move;
    Translation(move, 4, 0, 0);
    Matrix(move, kLoad);
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(TopRow(3)[0], 4.0f);
    EXPECT_EQ(in.mRsp.MP_matrix[3][0], 4.0f);
}

// Popped below the bottom, the last matrix popped (entry 0) stays the top: a
// multiply and a push work on it, and nothing before the stack is touched.
TEST_F(MatrixStack, PopPastTheBottomKeepsTheLastPoppedMatrixAsTop) {
    // A pattern in the member that lies before the stack: a write to entry -1 would change it,
    // which the last loop checks.
    for (uintptr_t& s : in.mSegmentPointers) s = 0x5A5A5A5A;
    Mat4 two, three;
    Translation(two, 2, 0, 0);
    Translation(three, 0, 3, 0);
    Matrix(two, kLoad);
    // Three pops from depth 1 stop at 0 and do not go negative.
    in.GfxSpPopMatrix(3);
    ASSERT_EQ(Depth(), 0);
    Matrix(three, 0);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(in.mRsp.modelview_matrix_stack[0][3][0], 2.0f);
    EXPECT_EQ(in.mRsp.modelview_matrix_stack[0][3][1], 3.0f);
    EXPECT_EQ(in.mRsp.MP_matrix[3][1], 3.0f);
    // At depth 0 the push fills entry 0 from the matrix that still counts as top, so the y
    // translation grows from 3 to 6 while the depth becomes 1.
    Matrix(three, kPush);
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(in.mRsp.modelview_matrix_stack[0][3][1], 6.0f);
    for (uintptr_t s : in.mSegmentPointers) EXPECT_EQ(s, 0x5A5A5A5Au);
}

TEST_F(MatrixStack, LitVertexAfterPoppingPastTheBottomUsesTheLastPoppedMatrix) {
    for (uintptr_t& s : in.mSegmentPointers) s = 0x3F800000;  // what would read as 1.0f before the stack
    Mat4 turn;  // a half turn about y: the +z light comes from -z in object space
    Identity(turn);
    // Turned this way, the normal (0, 0, -127) faces the +z light fully, so the whole light colour
    // is added to the ambient one: 200 + 32 = 232 and 50 + 32 = 82.
    turn[0][0] = turn[2][2] = -1;
    Matrix(turn, kLoad);
    in.GfxSpPopMatrix(2);
    ASSERT_EQ(Depth(), 0);
    in.GfxSpGeometryMode(0, Fast::G_LIGHTING);
    SetLight(0, 200, 100, 50, 0, 0, 127);
    SetLight(1, 32, 32, 32, 0, 0, 0);
    Fast::F3DVtx v{};
    v.cn[2] = 0x81;  // normal (0, 0, -127)
    in.GfxSpVertex(1, 0, &v);
    EXPECT_EQ(in.mRsp.loaded_vertices[0].color.r, 232);
    EXPECT_EQ(in.mRsp.loaded_vertices[0].color.b, 82);
}

TEST_F(MatrixStack, HugePopCountJustEmptiesTheStack) {
    Mat4 two;
    Translation(two, 2, 0, 0);
    Matrix(two, kPush | kLoad);
    Matrix(two, kPush | kLoad);
    in.mRsp.lights_changed = false;
    // The command gives its amount in bytes and a matrix has 64, so this is the largest count it
    // can ask for, far above the depth of 3.
    in.GfxSpPopMatrix(0xFFFFFFFFu / 64);  // G_POPMTX with w1 = 0xFFFFFFFF
    EXPECT_EQ(Depth(), 0);
    EXPECT_TRUE(in.mRsp.lights_changed);
    in.mRsp.lights_changed = false;
    in.GfxSpPopMatrix(0);
    EXPECT_TRUE(in.mRsp.lights_changed) << "set even when nothing was popped";
}

TEST_F(MatrixStack, ProjectionLoadsAndMultipliesPAndLeavesTheStack) {
    Mat4 two, scale;
    Translation(two, 2, 0, 0);
    Scale(scale, 3);
    // The push flag is given on purpose; for a projection it has no effect.
    Matrix(two, kProjection | kLoad | kPush);
    EXPECT_EQ(Depth(), 1) << "no push for a projection";
    EXPECT_EQ(in.mRsp.P_matrix[3][0], 2.0f);
    Matrix(scale, kProjection);  // scale x P
    // The new matrix goes on the left here too, so the translation stays 2 while the diagonal
    // becomes 3.
    EXPECT_EQ(in.mRsp.P_matrix[3][0], 2.0f);
    EXPECT_EQ(in.mRsp.P_matrix[0][0], 3.0f);
    Mat4 five;
    Translation(five, 5, 0, 0);
    in.mRsp.lights_changed = false;
    Matrix(five, kLoad);  // MP = top x P: (5 x 3) + 2
    EXPECT_EQ(in.mRsp.MP_matrix[3][0], 17.0f);
    EXPECT_TRUE(in.mRsp.lights_changed);
    in.mRsp.lights_changed = false;
    Matrix(five, kProjection | kLoad);
    EXPECT_FALSE(in.mRsp.lights_changed) << "a projection leaves the lights";
    // Both matrices are now the translation by 5, so MP moves by 5 + 5.
    EXPECT_EQ(in.mRsp.MP_matrix[3][0], 10.0f);
}

TEST_F(MatrixStack, FamilyAttributesNameTheFlags) {
    Mat4 two;
    Translation(two, 2, 0, 0);
    // The same bits mean different things in the two families: 0x1 is projection in F3D but push
    // in F3DEX2, and 0x4 is the reverse. The index is global, so it is set back at the end.
    Fast::ucode_handler_index = Fast::ucode_f3dex;
    Matrix(two, 0x1 | 0x2);  // F3D: projection and load
    EXPECT_EQ(in.mRsp.P_matrix[3][0], 2.0f);
    Matrix(two, 0x4 | 0x2);  // F3D: push and load
    EXPECT_EQ(Depth(), 2);
    Fast::ucode_handler_index = Fast::ucode_f3dex2;
}

TEST_F(MatrixStack, FixedPointHalvesDecodeExactly) {
    // All values are multiples of 1/65536 that a float holds exactly, so plain equality is right.
    // The negative ones test how the halves join: -1.5 is stored as whole part -2 and fraction
    // 0x8000, and -1/65536 as -1 and 0xFFFF.
    Mat4 m = {{-1.5f, 0.25f, 32767.5f, -32768.0f},
              {1.0f / 65536, -1.0f / 65536, 0, 1},
              {100.125f, -0.75f, 2, 3},
              {7, 8, 9, -2.0f / 65536}};
    Matrix(m, kLoad);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(TopRow(i)[j], m[i][j]) << i << "," << j;
}

TEST_F(MatrixStack, LogNamesTheSourceAndKind) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    Fast::g_zp2_mtx_log = log;
    Mat4 two;
    Translation(two, 2, 0, 0);
    const Fast::MtxS* blended = Fixed(two);
    Fast::MtxReplacements table;
    // Replacements are looked up by the address of the fixed-point matrix. Matrix(two, ...) below
    // makes another copy at a new address, so it is logged as is although its values are the same.
    Identity(table[blended].mf);
    in.mMtxReplacements = &table;
    Matrix(two, kLoad);
    in.GfxSpMatrix(kProjection | kLoad, blended);
    // Both pointers are cleared before the file is closed and the local table goes away.
    Fast::g_zp2_mtx_log = nullptr;
    in.mMtxReplacements = nullptr;
    std::rewind(log);
    char text[256] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    EXPECT_EQ(std::string(text, n), "        MTX AS-IS modelview\n        MTX blended projection\n");
}

}  // namespace
