// The geometry stage's vertices: recorded and replayed blocks, transform,
// widescreen squeeze, lights, texture generation, clip codes and fog.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "port/interp/screen.h"
#include "port/log/log.h"
#include "port/romdata/audit.h"
#include "port/romdata/romdata.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/zp2_hooks.h"

namespace Fast {

namespace {

// Turns a load of model-space vertices into clip-space entries of mRsp.loaded_vertices, with
// colour, texture coordinates, clip flags and fog. GfxSpVertex first lets RecordOrReplay choose
// the records to read, refreshes the light coefficients if the lights changed, then works through
// the vertices one by one. Replay finds a recorded load only by its place in the sequence, so both
// runs have to pass through the same loads in the same order. GfxSpModifyVertex overwrites the
// texture coordinates of a single entry afterwards.
constexpr int kWarnings = 8;
int64_t sVtxWarned = 0;
int64_t sModifyWarned = 0;

// Widened to int first, so -32768 gives 32768, which still fits the unsigned result.
uint16_t Magnitude(int16_t v) { return uint16_t(std::abs(int(v))); }
int16_t Swapped(int16_t v) { return int16_t(__builtin_bswap16(uint16_t(v))); }

// Vertices whose positions read far larger than byte-swapped ones look like
// data the fill left in ROM order.
void AuditByteOrder(const F3DVtx* v, uint32_t n, uint32_t cmdN64) {
    uint32_t counted = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int16_t* p = v[i].ob;
        // With all low bytes zero the two orders cannot be told apart: 0x1000 may be 4096 or a
        // swapped 16. Such vertices are not counted but still weigh in n.
        if ((p[0] & 0xFF) == 0 && (p[1] & 0xFF) == 0 && (p[2] & 0xFF) == 0) continue;
        const uint16_t largest = std::max({Magnitude(p[0]), Magnitude(p[1]), Magnitude(p[2])});
        const uint16_t swapped = std::max({Magnitude(Swapped(p[0])), Magnitude(Swapped(p[1])), Magnitude(Swapped(p[2]))});
        // A 300 (0x012C) left in ROM order reads as 0x2C01, which is 11265, and swaps back to 300,
        // below 0x200.
        if (largest >= 0x800 && swapped < 0x200) ++counted;
    }
    // At least three quarters must look swapped: of 32 records, 24 are enough and 23 are not.
    if (uint64_t(counted) * 4 < uint64_t(n) * 3) return;
    char text[96];
    std::snprintf(text, sizeof text, "%u of %u records, first %d %d %d", counted, n, v[0].ob[0], v[0].ob[1], v[0].ob[2]);
    zp2_audit_note(5, v, cmdN64, text);
}

// The vertices this load uses, after the recording or replay has had its say;
// null when there are none to read.
const F3DVtx* RecordOrReplay(uint32_t n, const F3DVtx* vertices) {
    const int slot = RecordSlot();
    if (gZp2VtxSnap == 1) {
        std::vector<F3DVtx>& pool = sZp2VtxPoolSlot[slot];
        // A load with nothing to read still takes its place; replay then finds its count wrong.
        sZp2VtxLoadsSlot[slot].push_back({pool.size(), vertices ? n : 0});
        // The records are copied, so a replay sees them as they were now even if their memory is
        // rewritten in between. The load keeps an offset into the pool, because growing the pool
        // may move it.
        if (vertices) pool.insert(pool.end(), vertices, vertices + n);
        return vertices;
    }
    if (gZp2VtxSnap != 2) return vertices;
    const std::vector<Zp2VtxLoad>& loads = sZp2VtxLoadsSlot[slot];
    // Counted before the null test, since recording gave a null load a place too; otherwise later
    // loads would be matched one place off.
    const uint64_t at = sZp2VtxNext++;
    if (!vertices) return nullptr;
    const F3DVtx* used = vertices;
    // A load whose count differs from the recorded one falls back to the vertices passed in.
    if (at < loads.size() && loads[at].count == n) used = sZp2VtxPoolSlot[slot].data() + loads[at].first;
    // The replacement has the last word over the recording, and is looked up by the address passed
    // in.
    if (gZp2VtxReplace) {
        if (const void* replaced = gZp2VtxReplace(vertices, n)) used = static_cast<const F3DVtx*>(replaced);
    }
    return used;
}

void UpdateLightCoefficients(Interpreter& in) {
    RspState& rsp = in.mRsp;
    // The last light is the ambient one and has no direction, so with three lights only 0 and 1
    // get coefficients.
    for (int l = 0; l < rsp.current_num_lights - 1; ++l)
        in.CalculateNormalDir(&rsp.current_lights[l].l, rsp.current_lights_coeffs[l]);
    in.CalculateNormalDir(&rsp.lookat[0], rsp.current_lookat_coeffs[0]);
    in.CalculateNormalDir(&rsp.lookat[1], rsp.current_lookat_coeffs[1]);
    rsp.lights_changed = false;
}

// The lit colour of a vertex with signed normal n; eye is its eye-space position.
void Light(RspState& rsp, const int8_t n[3], const float eye[3], LoadedVertex& out) {
    // The ambient light sits last, so current_num_lights must be at least 1 here.
    const F3DLight_t& ambient = rsp.current_lights[rsp.current_num_lights - 1].l;
    int r = ambient.col[0], g = ambient.col[1], b = ambient.col[2];
    const bool positional = rsp.geometry_mode & G_LIGHTING_POSITIONAL;
    for (int l = 0; l < rsp.current_num_lights - 1; ++l) {
        const F3DLight& light = rsp.current_lights[l];
        float intensity;
        // A light with kc 0 counts as directional even in positional mode.
        if (positional && light.p.kc != 0) {
            const float d[3] = {light.p.pos[0] - eye[0], light.p.pos[1] - eye[1], light.p.pos[2] - eye[2]};
            // Depth weighs double in the squared distance: an offset of (3, 4, 0) gives 25, but
            // (0, 0, 5) gives 50.
            const float dist2 = d[0] * d[0] + d[1] * d[1] + 2 * d[2] * d[2];
            const float dist = std::sqrt(dist2);
            float dir[3];
            // The offset is in eye space while the normal is still in model space, so the offset
            // is turned back rather than each normal forward.
            TransposedMatrixMul(dir, d, ModelViewTop(rsp));
            for (float& c : dir) c = std::clamp(4 * c / dist2, -1.0f, 1.0f);
            // The normal keeps its scale of up to 127 here, so this saturates early: 127 times a
            // direction of 0.04 is 5.08 and becomes 1.
            const float i0 = std::clamp(n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2], -1.0f, 1.0f);
            const float k = std::floor(dist);
            // With kl 8, kq 0 and a distance of 4096 the divisor is about 2, which halves the
            // light.
            intensity = i0 / ((2 * light.p.kl * k + 0.125f * light.p.kq * k * k) / 65535.0f + 1);
        } else {
            const float* c = rsp.current_lights_coeffs[l];
            intensity = (n[0] * c[0] + n[1] * c[1] + n[2] * c[2]) / 127.0f;
        }
        // Lights facing away add nothing rather than darken, so the sums need only an upper clamp
        // at the end.
        if (intensity > 0) {
            r = int(light.l.col[0] * intensity + r);
            g = int(light.l.col[1] * intensity + g);
            b = int(light.l.col[2] * intensity + b);
        }
    }
    out.color.r = uint8_t(std::min(r, 255));
    out.color.g = uint8_t(std::min(g, 255));
    out.color.b = uint8_t(std::min(b, 255));
}

}  // namespace

void Interpreter::GfxSpVertex(uint32_t n_vertices, int32_t dest_index, const F3DVtx* vertices) {
    const uint32_t n = n_vertices;
    // Runs before the range check, so a refused load still takes its place in the recorded
    // sequence.
    const F3DVtx* v = RecordOrReplay(n, vertices);
    const auto* cmd = static_cast<const F3DGfx*>(g_zp2_last_cmd);
    const uint32_t cmdN64 = zp2_pc_to_n64(cmd);
    if (Zp2AuditOn() && vertices) {
        zp2_audit_use(0, vertices, n * 16, cmdN64);
        if (n >= 3) AuditByteOrder(vertices, n, cmdN64);
    }
    // Summed in 64 bits: in 32, index 1 plus 0xFFFFFFFF vertices would wrap to 0 and pass. A load
    // that does not fit is dropped whole.
    if (dest_index < 0 || int64_t(dest_index) + n > kMaxVertices) {
        if (sVtxWarned++ < kWarnings)
            zp2_log("[zp2] G_VTX out of range: %u vertices at %u (from %p); command %08X %08X at N64 %08X\n", n,
                    uint32_t(dest_index), static_cast<const void*>(vertices), cmd ? cmd->w0 : 0, cmd ? cmd->w1 : 0,
                    cmdN64);
        return;
    }
    if (n == 0 || !v) return;
    RspState& rsp = mRsp;
    const bool lit = rsp.geometry_mode & G_LIGHTING;
    if (lit && rsp.lights_changed) UpdateLightCoefficients(*this);
    const float (*mp)[4] = rsp.MP_matrix;
    const float (*p)[4] = rsp.P_matrix;
    // Zeros in the w column mean w does not depend on position, an orthographic projection. With
    // gZp2WidePerspective set only those are squeezed. An active frame buffer that does not
    // resize, or that has filter set, takes x unchanged.
    const bool squeeze = (!gZp2WidePerspective || (p[0][3] == 0 && p[1][3] == 0 && p[2][3] == 0)) &&
                         !(mFbActive && mActiveFrameBuffer && (!mActiveFrameBuffer->resize || mActiveFrameBuffer->filter));
    // As one factor, exactly 1 on a 4:3 picture.
    const float squeezeBy = 1.3333334f / (float(mCurDimensions.width) / float(mCurDimensions.height));
    for (uint32_t i = 0; i < n; ++i) {
        const F3DVtx& in = v[i];
        LoadedVertex& out = rsp.loaded_vertices[dest_index + i];
        const float x = in.ob[0], y = in.ob[1], z = in.ob[2];
        float xc = x * mp[0][0] + y * mp[1][0] + z * mp[2][0] + mp[3][0];
        const float yc = x * mp[0][1] + y * mp[1][1] + z * mp[2][1] + mp[3][1];
        const float zc = x * mp[0][2] + y * mp[1][2] + z * mp[2][2] + mp[3][2];
        const float wc = x * mp[0][3] + y * mp[1][3] + z * mp[2][3] + mp[3][3];
        // Mirrored before the clip flags are set, so left and right are those of the final
        // picture.
        if (g_zp2_vp_flip_x) xc = -xc;
        float eye[3] = {};
        // Light reads eye only in positional mode, so otherwise it stays zero.
        if (rsp.geometry_mode & G_LIGHTING_POSITIONAL) {
            const float (*mv)[4] = ModelViewTop(rsp);
            for (int j = 0; j < 3; ++j) eye[j] = x * mv[0][j] + y * mv[1][j] + z * mv[2][j] + mv[3][j];
        }
        // On a 16:9 picture the factor is 0.75, so an x of 100 becomes 75. The clip flags below
        // test the squeezed x.
        if (squeeze) xc = xc * squeezeBy;
        // A floor of s x scale / 65536: the product fits 32 bits.
        int16_t u = int16_t((in.tc[0] * int32_t(rsp.texture_scaling_factor.s)) >> 16);
        // At scale 0x8000 a coordinate of -3 becomes -2, not -1.
        int16_t tv = int16_t((in.tc[1] * int32_t(rsp.texture_scaling_factor.t)) >> 16);
        if (lit) {
            // The bytes that hold red, green and blue on an unlit vertex hold the normal on a lit
            // one.
            const int8_t normal[3] = {int8_t(in.cn[0]), int8_t(in.cn[1]), int8_t(in.cn[2])};
            Light(rsp, normal, eye, out);
            if (rsp.geometry_mode & G_TEXTURE_GEN) {
                const float* lx = rsp.current_lookat_coeffs[0];
                const float* ly = rsp.current_lookat_coeffs[1];
                // The clamp also keeps std::acos below within its domain.
                const float dx = std::clamp((normal[0] * lx[0] + normal[1] * lx[1] + normal[2] * lx[2]) / 127.0f, -1.0f, 1.0f);
                const float dy = std::clamp((normal[0] * ly[0] + normal[1] * ly[1] + normal[2] * ly[2]) / 127.0f, -1.0f, 1.0f);
                float gu, gv;
                if (rsp.geometry_mode & G_TEXTURE_GEN_LINEAR) {
                    // The factor is 1 / (2 pi), so both mappings run from 0 to 0.5 and agree at
                    // -1, 0 and 1. Between these they differ: 0.5 gives 0.333 here and 0.375 in
                    // the other branch.
                    gu = std::acos(-dx) * 0.159155f;
                    gv = std::acos(-dy) * 0.159155f;
                } else {
                    gu = (dx + 1) * 0.25f;
                    gv = (dy + 1) * 0.25f;
                }
                // Replaces the coordinates scaled from the vertex. At most half the scale comes
                // out, so even 65535 gives 32767 and fits.
                u = int16_t(int(gu * rsp.texture_scaling_factor.s));
                tv = int16_t(int(gv * rsp.texture_scaling_factor.t));
            }
        } else {
            out.color.r = in.cn[0];
            out.color.g = in.cn[1];
            out.color.b = in.cn[2];
        }
        uint8_t clip = 0;
        // Compared with w before any division: x -12 with w 10 sets CLIP_NEGX. With a negative w
        // both sides of an axis can be set at once.
        if (xc < -wc) clip |= CLIP_NEGX;
        if (xc > wc) clip |= CLIP_POSX;
        if (yc < -wc) clip |= CLIP_NEGY;
        if (yc > wc) clip |= CLIP_POSY;
        if (zc > wc) clip |= CLIP_FAR;
        out.x = xc;
        out.y = yc;
        out.z = zc;
        out.w = wc;
        out.u = u;
        out.v = tv;
        out.clip_rej = clip;
        // Fog takes over the alpha channel, so the vertex's own alpha is dropped while G_FOG is
        // set.
        if (rsp.geometry_mode & G_FOG) {
            // Stands in for 1 / w near zero, where the division would blow up; a negative w gets a
            // very large factor instead. With zc 5, wc 10, fog_mul 100 and fog_offset 50 the fog
            // is 100.
            float f = std::fabs(wc) < 0.001f ? 999.99994f : 1.0f / wc;
            if (f < 0) f = 32767.0f;
            const float fog = zc * f * rsp.fog_mul + rsp.fog_offset;
            // A position without a number (NaN, from matrices of stray data) has no fog.
            out.color.a = fog > 0 ? uint8_t(int(std::min(fog, 255.0f))) : 0;
        } else {
            out.color.a = in.cn[3];
        }
    }
}

void Interpreter::GfxSpModifyVertex(uint16_t vtx_idx, uint8_t where, uint32_t val) {
    if (vtx_idx >= kMaxVertices) {
        if (sModifyWarned++ < kWarnings)
            zp2_log("[zp2] G_MODIFYVTX out of range: vertex %u where %u value %08X\n", vtx_idx, where, val);
        return;
    }
    LoadedVertex& v = mRsp.loaded_vertices[vtx_idx];
    // The high half is u and the low half v, both signed and stored without texture scaling:
    // 0x0020FFF0 gives 32 and -16.
    v.u = int16_t(val >> 16);
    v.v = int16_t(val);
}

}  // namespace Fast
