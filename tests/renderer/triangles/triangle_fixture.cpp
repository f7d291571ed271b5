/*
 * Lets renderer tests place vertices and texture slots directly in the interpreter, then check the
 * call lines the recorder collected. The geometry and texture helpers write state that a later
 * draw reads, and the search helpers match lines by their leading text. Renderer globals outlive
 * the fixture object, so setup puts them in a known state before each test.
 */
#include "tests/renderer/triangles/triangle_fixture.h"

#include <algorithm>

#include "renderer/depth_record.h"
#include "renderer/gfx_opengl/gfx_opengl.h"

namespace zp2test {

void TriangleFixture::SetUp() {
    in.mRapi = &rec;
    Fast::gZp2VtxSnap = 0;
    Fast::sZp2RecFull = false;
    Fast::gZp2DepthSpotCount = -1;
    Fast::gZp2DepthDiag = false;
    Fast::Zp2DepthReset();
    Fast::sZp2VpTx = Fast::sZp2VpTy = 0;
    Fast::sZp2VpSx = Fast::sZp2VpSy = 0;
    g_zp2_decal_prim = false;
    g_zp2_vp_flip_x = false;
    Fast::gfx_set_target_ucode(Fast::ucode_f3dex2);
    in.mRdp.mState.combine_mode = kShadeMode;
}

// The interpreter and recorder go away with the fixture, but these globals would carry a test's
// values into whatever runs next.
void TriangleFixture::TearDown() {
    Fast::gZp2VtxSnap = 0;
    Fast::gZp2DepthSpotCount = -1;
    Fast::gfx_set_target_ucode(Fast::ucode_f3dex2);
}

void TriangleFixture::Vtx(int i, float x, float y, float w, float u, float v, uint8_t clip, float z) {
    Fast::LoadedVertex& p = in.mRsp.loaded_vertices[i];
    // Clearing first keeps fields not set below from carrying over when a test rewrites the same
    // index.
    p = {};
    p.x = x, p.y = y, p.z = z, p.w = w, p.u = u, p.v = v;
    p.color = {255, 255, 255, 255};
    p.clip_rej = clip;
}

void TriangleFixture::BackFacing() {
    Vtx(0, 0, 0);
    Vtx(1, 0.5f, 0);
    Vtx(2, 0, 0.5f);
}

size_t TriangleFixture::Count(const std::string& prefix) const {
    return size_t(std::count_if(rec.calls->begin(), rec.calls->end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

long TriangleFixture::Find(const std::string& prefix, size_t from) const {
    for (size_t i = from; i < rec.calls->size(); ++i)
        if ((*rec.calls)[i].rfind(prefix, 0) == 0) return long(i);
    return -1;
}

void TriangleFixture::Slot(int slot, int tile, uint32_t width, uint32_t height, uint32_t tw, uint32_t th,
                           uint8_t cms, uint8_t cmt) {
    Fast::RdpState& rdp = in.mRdp.mState;
    Fast::LoadedTexture& s = rdp.loaded_texture[slot];
    s.line_size_bytes = s.full_image_line_size_bytes = width * 2;
    s.size_bytes = s.orig_size_bytes = width * height * 2;
    Fast::TileDescriptor& td = rdp.texture_tile[tile];
    td = {};
    td.fmt = 0;
    td.siz = 2;
    td.tmem_index = uint8_t(slot);
    td.line_size_bytes = width * 2;
    td.cms = cms;
    td.cmt = cmt;
    // The corner is inclusive and in quarter texels: a width of 32 gives (32 - 1) * 4 = 124.
    td.lrs = float((tw - 1) * 4);
    td.lrt = float((th - 1) * 4);
    rdp.textures_changed[slot] = false;
}

}  // namespace zp2test
