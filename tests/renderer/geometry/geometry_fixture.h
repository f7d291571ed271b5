// An interpreter with the geometry stage in a known state, fixed-point
// matrices and vertices in test buffers, and the recording stores emptied.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "renderer/interpreter/interpreter.h"

namespace zp2test {

// G_MTX parameters as the geometry stage takes them (F3DEX2 meanings).
constexpr uint8_t kPush = 0x1, kLoad = 0x2, kProjection = 0x4;

using Mat4 = float[4][4];

struct GeometryFixture : ::testing::Test {
    void SetUp() override;
    void TearDown() override;

    // A fixed-point matrix in a buffer that lives as long as the test.
    const Fast::MtxS* Fixed(const Mat4& m);
    // Loads or multiplies m through its fixed-point form.
    void Matrix(const Mat4& m, uint8_t parameters) { in.GfxSpMatrix(parameters, Fixed(m)); }
    // The top of the model-view stack, as the vertices see it: a vertex at
    // (1, 2, 3) lit by nothing gives the row (1, 2, 3, 1) x top x P.
    const float (&TopRow(int row))[4] { return in.mRsp.modelview_matrix_stack[Depth() ? Depth() - 1 : 0][row]; }
    int Depth() const { return in.mRsp.modelview_matrix_stack_size; }
    void SetLight(int slot, uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy, int8_t dz);
    void SetAmbient(uint8_t r, uint8_t g, uint8_t b);

    Fast::Interpreter in;
    std::deque<Fast::MtxS> matrices;
};

void Identity(Mat4& m);
void Translation(Mat4& m, float x, float y, float z);
Fast::F3DVtx Vertex(int16_t x, int16_t y, int16_t z, int16_t s = 0, int16_t t = 0, uint32_t rgba = 0xFFFFFFFF);

}  // namespace zp2test
