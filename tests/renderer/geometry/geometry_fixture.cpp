/*
 * Puts an interpreter's geometry stage into a known state before each test and builds the
 * vertices, matrices and lights the tests feed it. Matrices pass through their fixed-point form as
 * in a real load, while lights are written straight into the interpreter's state. The hook
 * variables and recording stores are global, so SetUp resets them all and TearDown puts the hooks
 * back for whatever runs next.
 */
#include "tests/renderer/geometry/geometry_fixture.h"

#include <cstring>

#include "port/interp/screen.h"
#include "renderer/zp2_hooks.h"
#include "tests/support/display_lists.h"

namespace zp2test {

void Identity(Mat4& m) {
    std::memset(m, 0, sizeof m);
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
}

void Translation(Mat4& m, float x, float y, float z) {
    Identity(m);
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

Fast::F3DVtx Vertex(int16_t x, int16_t y, int16_t z, int16_t s, int16_t t, uint32_t rgba) {
    Fast::F3DVtx v{};
    v.ob[0] = x;
    v.ob[1] = y;
    v.ob[2] = z;
    v.tc[0] = s;
    v.tc[1] = t;
    // Red is the top byte: 0x4080C0FF gives 0x40, 0x80, 0xC0, 0xFF.
    for (int i = 0; i < 4; ++i) v.cn[i] = uint8_t(rgba >> (24 - 8 * i));
    return v;
}

void GeometryFixture::SetUp() {
    Fast::gZp2VtxSnap = 0;
    Fast::gZp2Slot = 0;
    Fast::gZp2VtxReplace = nullptr;
    Fast::gZp2WidePerspective = false;
    g_zp2_vp_flip_x = false;
    for (int s = 0; s < 2; ++s) {
        Fast::sZp2MtxCopiesSlot[s].clear();
        Fast::sZp2VtxPoolSlot[s].clear();
        Fast::sZp2VtxLoadsSlot[s].clear();
    }
    Fast::sZp2MtxNext = Fast::sZp2VtxNext = 0;
    Mat4 id;
    Identity(id);
    in.mRsp.modelview_matrix_stack_size = 1;
    std::memcpy(in.mRsp.modelview_matrix_stack[0], id, sizeof id);
    std::memcpy(in.mRsp.P_matrix, id, sizeof id);
    std::memcpy(in.mRsp.MP_matrix, id, sizeof id);
    in.mRsp.current_num_lights = 2;
    in.mRsp.lights_changed = true;
}

void GeometryFixture::TearDown() {
    Fast::gZp2VtxSnap = 0;
    Fast::gZp2VtxReplace = nullptr;
    Fast::gZp2WidePerspective = false;
    g_zp2_vp_flip_x = false;
}

const Fast::MtxS* GeometryFixture::Fixed(const Mat4& m) {
    const std::vector<uint8_t> bytes = FixedMatrix(m);
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid.
    Fast::MtxS& out = matrices.emplace_back();
    std::memcpy(out.m, bytes.data(), sizeof out.m);
    return &out;
}

void GeometryFixture::SetLight(int slot, uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy, int8_t dz) {
    Fast::F3DLight& l = in.mRsp.current_lights[slot];
    std::memset(&l, 0, sizeof l);
    l.l.col[0] = l.l.colc[0] = r;
    l.l.col[1] = l.l.colc[1] = g;
    l.l.col[2] = l.l.colc[2] = b;
    l.l.dir[0] = dx;
    l.l.dir[1] = dy;
    l.l.dir[2] = dz;
    in.mRsp.lights_changed = true;
}

void GeometryFixture::SetAmbient(uint8_t r, uint8_t g, uint8_t b) {
    // The ambient light is the last one counted: slot 1 with the two lights SetUp leaves.
    SetLight(in.mRsp.current_num_lights - 1, r, g, b, 0, 0, 0);
}

}  // namespace zp2test
