// Triangle submission: the one road from loaded vertices to the back end's
// batch, with the depth record fed alongside.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/romdata/romdata.h"
#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/depth_record.h"
#include "renderer/gfx_opengl/decal_prim.h"
#include "renderer/interpreter/interpreter.h"

// Triangles with a visible corner, counted by the texture address in slot 0. GfxSpTri1 adds to it
// while ZP2_WATCH is set.
std::map<uint32_t, uint32_t> g_zp2_watch_now;
// One entry for each distinct description of combiner, modes and two tiles, with the triangle
// count and the textures and command of its first triangle.
std::map<std::string, Zp2AuditState> g_zp2_audit_states;
// Null means no triangle log. When set, each triangle that passes the index and hiding checks is
// printed before rejection and culling, so dropped ones appear too.
FILE* g_zp2_tri_log = nullptr;

namespace Fast {

namespace {

// The same test as RecordOnly in the texture importer. Both must agree, since GfxSpTri1 and
// ImportTexture each decide by it whether the back end may be touched.
bool RecordOnlyRun() { return gZp2VtxSnap == 1 && !sZp2RecFull; }

// Null becomes 0, so an empty slot prints as zeros instead of being translated.
uint32_t N64(const void* p) { return p ? zp2_pc_to_n64(p) : 0; }

struct HiddenRange {
    bool on = false;
    uint32_t lo = 0, hi = 0;
};
const HiddenRange& Hidden() {
    static const HiddenRange range = [] {
        HiddenRange r;
        const char* text = std::getenv("ZP2_HIDE_TEX");
        if (!text) return r;
        r.on = true;
        r.lo = uint32_t(std::strtoul(text, nullptr, 16));
        // The end is exclusive. A lone address hides exactly that one, and eight digits, a dash
        // and a second address hide the range between them. The length test comes first so that
        // text[8] is not read past the end.
        r.hi = std::strlen(text) >= 9 && text[8] == '-' ? uint32_t(std::strtoul(text + 9, nullptr, 16)) : r.lo + 1;
        return r;
    }();
    return range;
}

// Being set is enough, even to an empty value. Callers keep the answer in a static so the
// environment is not searched for every triangle.
bool Switch(const char* name) { return std::getenv(name) != nullptr; }

// Level of detail as a whole number in 0..255, rising with w from 3000 to 6000. At w = 4500 the
// fraction is 0.5, and 127.5 is cut to 127. With bit 16 of the mode clear, the answer is a fixed
// 255.
float Lod(const RdpState& rdp, float w) {
    if (!(rdp.other_mode_h & (1u << 16))) return 255.0f;
    return std::trunc(std::clamp((w - 3000.0f) / 3000.0f, 0.0f, 1.0f) * 255.0f);
}

// An input's colour (row 0) or alpha (row 1) for a vertex, 0..255.
void InputColor(const RdpState& rdp, const LoadedVertex& v, uint8_t code, float lod, float out[3]) {
    // Spreads one value over all three channels, for combiner inputs that use an alpha or a
    // fraction as a colour.
    auto all = [&](float x) { out[0] = out[1] = out[2] = x; };
    auto rgb = [&](uint8_t r, uint8_t g, uint8_t b) { out[0] = r, out[1] = g, out[2] = b; };
    switch (code) {
        case 3: rgb(rdp.prim_color.r, rdp.prim_color.g, rdp.prim_color.b); break;
        case 4: rgb(v.color.r, v.color.g, v.color.b); break;
        case 5: rgb(rdp.env_color.r, rdp.env_color.g, rdp.env_color.b); break;
        case 10: all(rdp.prim_color.a); break;
        case 11: all(v.color.a); break;
        case 12: all(rdp.env_color.a); break;
        case 13: all(lod); break;
        case 14: all(rdp.prim_lod_fraction); break;
        case 20: rgb(rdp.key_center.r, rdp.key_center.g, rdp.key_center.b); break;
        case 21: rgb(rdp.key_scale.r, rdp.key_scale.g, rdp.key_scale.b); break;
        case 22: all(uint8_t(rdp.convert_k[4])); break;
        case 23: all(uint8_t(rdp.convert_k[5])); break;
        // An unknown code reads as black, so out is filled in for every code.
        default: all(0); break;
    }
}

// n / 255 for every byte, so that colours cost a load, not a division.
const struct ByteUnits {
    float v[256];
    ByteUnits() {
        for (int i = 0; i < 256; ++i) v[i] = float(i) / 255.0f;
    }
    // The index is a byte, so it cannot leave the table.
    float operator[](uint8_t i) const { return v[i]; }
} kUnit;

// The shade alpha an input reads, 0..1: 1 when the vertex alpha carries fog.
float VertexAlpha(uint32_t otherModeL, const LoadedVertex& v) {
    // Both top bits of the mode set means the vertex alpha holds the fog amount. The combiner is
    // then given 1, and the fog amount goes out separately with the fog colour.
    return otherModeL >= 0xC0000000u ? 1.0f : kUnit[v.color.a];
}

// The alpha counterpart of InputColor, also in 0..255; callers divide by 255. Its codes differ in
// places: here 4 and 5 are the shade and environment alphas, not their colours.
float InputAlpha(const RdpState& rdp, const LoadedVertex& v, uint8_t code, float lod) {
    switch (code) {
        case 3: return rdp.prim_color.a;
        case 4: return rdp.other_mode_l >= 0xC0000000u ? 255.0f : v.color.a;
        case 5: return rdp.env_color.a;
        case 6: return rdp.prim_lod_fraction;
        case 13: return lod;
        default: return 0;
    }
}

// The tile's shift field: 1..10 divide by 2^shift and 11..15 multiply by 2^(16 - shift). Shift 1
// halves, 15 doubles, 11 multiplies by 32, and 0 leaves the coordinate alone.
float Shifted(float c, uint8_t shift) {
    if (shift >= 1 && shift <= 10) return c / float(1 << shift);
    if (shift >= 11 && shift <= 15) return c * float(1 << (16 - shift));
    return c;
}

}  // namespace

// Draws the queued triangles with the state the back end has now. Whoever changes that state must
// call this first, or triangles already queued are drawn with the new settings. An empty batch
// returns without telling the back end anything.
void Interpreter::Flush() {
    if (mBufLen == 0) return;
    // The back end hands its kept depth to every draw: it needs it only when it changes.
    const float primDepth = float(mRdp.mState.prim_depth) / 32767.0f;
    if (!mApplied.havePrimDepth || primDepth != mApplied.primDepth) {
        mRapi->SetCurrentPrimDepth(primDepth);
        mApplied.primDepth = primDepth;
        mApplied.havePrimDepth = true;
    }
    // The batch is empty again after the draw, and the next triangle starts at the beginning of
    // mBuf.
    mRapi->DrawTriangles(mBuf.get(), mBufLen, mBufTris);
    mBufLen = 0;
    mBufTris = 0;
}

// Takes one triangle from loaded vertices to the batch, the depth record or both. Diagnostics,
// rejection and culling come first; then the cached TriState is refreshed if needed, the back end
// is brought in line, and the vertices are written. In a record-only run no vertex is queued and
// only the record is fed.
void Interpreter::GfxSpTri1(uint8_t vtx1, uint8_t vtx2, uint8_t vtx3, bool isRect) {
    // Indices come from the list's words: past the vertex buffer there is nothing to draw.
    constexpr size_t kHeld = sizeof mRsp.loaded_vertices / sizeof mRsp.loaded_vertices[0];
    if (vtx1 >= kHeld || vtx2 >= kHeld || vtx3 >= kHeld) return;
    RdpState& rdp = mRdp.mState;
    const bool R = RecordOnlyRun();
    const LoadedVertex* v[3] = {&mRsp.loaded_vertices[vtx1], &mRsp.loaded_vertices[vtx2],
                                &mRsp.loaded_vertices[vtx3]};
    const LoadedTexture* slots = rdp.loaded_texture;

    // 1-4: diagnostics.
    if (const HiddenRange& hide = Hidden(); hide.on) {
        for (int s = 0; s < 2; ++s) {
            const uint32_t a = N64(slots[s].addr);
            // One slot in the range is enough to drop the triangle, whether or not the combiner
            // reads that slot.
            if (slots[s].addr && hide.lo <= a && a < hide.hi) return;
        }
    }
    static const bool watch = Switch("ZP2_WATCH");
    if (watch && !R && slots[0].addr) {
        bool visible = false;
        // A corner counts as visible when it lies strictly inside the left, right, top and bottom
        // planes with w positive. Depth is not considered.
        for (const LoadedVertex* p : v) visible |= p->w > 0 && p->w > std::fabs(p->x) && p->w > std::fabs(p->y);
        if (visible) {
            const uint32_t n64 = N64(slots[0].addr);
            // An address that translates to 0 is counted under the low 32 bits of its host address
            // instead, so such textures do not all fall into one entry.
            ++g_zp2_watch_now[n64 ? n64 : uint32_t(reinterpret_cast<uintptr_t>(slots[0].addr))];
        }
    }
    static const bool audit = Switch("ZP2_AUDIT");
    if (audit && !R) {
        char text[640];
        int n = std::snprintf(text, sizeof text, "cc %016llX omh %08X oml %08X geo %08X",
                              (unsigned long long)rdp.combine_mode, rdp.other_mode_h, rdp.other_mode_l,
                              mRsp.geometry_mode);
        for (int t = 0; t < 2; ++t) {
            const TileDescriptor& td = rdp.texture_tile[(rdp.first_tile_index + t) % 8];
            // Marks a tile whose corners are reversed: 1 for s, 2 for t, 3 for both.
            const int neg = (td.uls > td.lrs ? 1 : 0) + (td.ult > td.lrt ? 2 : 0);
            n += std::snprintf(text + n, sizeof text - size_t(n),
                               " | t%d fmt %u siz %u cm %u/%u mask %u/%u shift %u/%u line %u tmem %u pal %u neg %d", t,
                               td.fmt, td.siz, td.cms, td.cmt, td.masks, td.maskt, td.shifts, td.shiftt,
                               td.line_size_bytes, td.tmem, td.palette, neg);
        }
        const uint32_t cmd = N64(g_zp2_last_cmd);
        // The description is the map key, cut to 319 characters. States that differ only beyond
        // that point share one entry.
        Zp2AuditState& state = g_zp2_audit_states[std::string(text, std::min<size_t>(std::strlen(text), 319))];
        // The textures and command are taken from the first triangle alone; later ones just raise
        // the count.
        if (state.triangles++ == 0) {
            state.tex0 = N64(slots[0].addr);
            state.tex1 = N64(slots[1].addr);
            state.command = cmd;
        }
        const bool palette = (rdp.other_mode_h & 0xC000) != 0;
        for (int s = 0; s < 2; ++s) {
            if (slots[s].addr) zp2_audit_use(3, slots[s].addr, slots[s].size_bytes, cmd);
            if (palette && rdp.palettes[s]) zp2_audit_use(4, rdp.palettes[s], 2, cmd);
        }
    }
    if (g_zp2_tri_log && !R) {
        std::fprintf(g_zp2_tri_log, "        tri");
        for (const LoadedVertex* p : v)
            std::fprintf(g_zp2_tri_log, " (%.2f %.2f w%.0f uv %.0f %.0f)", p->w != 0 ? p->x / p->w : 0.0,
                         p->w != 0 ? p->y / p->w : 0.0, p->w, p->u, p->v);
        std::fprintf(g_zp2_tri_log, " tex %08X %08X om %08X %08X a %02X%02X%02X\n", N64(slots[0].addr),
                     N64(slots[1].addr), rdp.other_mode_h, rdp.other_mode_l, v[0]->color.a, v[1]->color.a,
                     v[2]->color.a);
    }

    // 5-7: rejection and culling.
    if (v[0]->clip_rej & v[1]->clip_rej & v[2]->clip_rej) return;
    float tx = sZp2VpTx, ty = sZp2VpTy, sx = sZp2VpSx, sy = sZp2VpSy;
    if (isRect) {
        // The depth record needs a clip-to-screen mapping. Rectangles do not use the game's
        // viewport but cover the whole native screen, so offset and scale are both half of it: 160
        // for a width of 320.
        tx = sx = mFbActive ? 160.0f : float(mNativeDimensions.width) / 2;
        ty = sy = mFbActive ? 120.0f : float(mNativeDimensions.height) / 2;
    }
    // When spots are given, a record-only run can skip triangles that are not near any of them. A
    // negative count turns this filter off, and the diagnostic mode keeps every triangle.
    if (gZp2DepthSpotCount >= 0 && R && !gZp2DepthDiag && !Zp2DepthNearSpot(*v[0], *v[1], *v[2], tx, ty, sx, sy))
        return;
    // The culling bits differ between microcodes, so they come from a table. An index out of range
    // uses the F3DEX2 row.
    const uint32_t* attr = ucode_attr_handlers[ucode_handler_index < ucode_max ? ucode_handler_index : ucode_f3dex2];
    const uint32_t cull = mRsp.geometry_mode & attr[CULL_BOTH];
    if (cull) {
        const float x1 = v[0]->x / v[0]->w, y1 = v[0]->y / v[0]->w;
        const float x2 = v[1]->x / v[1]->w, y2 = v[1]->y / v[1]->w;
        const float x3 = v[2]->x / v[2]->w, y3 = v[2]->y / v[2]->w;
        // Twice the signed area after the perspective divide. Corners (0,0), (1,0), (0,1) with w =
        // 1 give -1, which front culling drops and back culling keeps. A triangle without area
        // gives 0 and is dropped by both.
        float cross = (y3 - y2) * (x1 - x2) - (x3 - x2) * (y1 - y2);
        // Dividing by a negative w mirrors a corner through the origin. One or three negative
        // values reverse the sign of the result, two cancel out.
        if ((v[0]->w < 0) ^ (v[1]->w < 0) ^ (v[2]->w < 0)) cross = -cross;
        if (mRsp.extra_geometry_mode & 1) cross = -cross;
        if (cull == attr[CULL_FRONT]) {
            if (cross <= 0) return;
        } else if (cull == attr[CULL_BACK]) {
            if (cross >= 0) return;
        } else {
            // Both culling bits are set, so no facing is left to draw.
            return;
        }
    }

    // 8: depth decisions, shared by every triangle until the state changes.
    if (mTriDirty || mTri.recordOnly != R) RefreshDepthState(R);
    const TriState& s = mTri;
    // With no depth record to feed, a record-only run is done here, before any texture is
    // imported.
    if (R && !s.recorded) return;

    // 9: the back end's depth and screen state.
    const uint32_t L = rdp.other_mode_l;
    if (!R) {
        // mApplied mirrors what the back end was last told, so equal settings cost nothing. For a
        // real change the Flush must come before the call, since queued triangles belong to the
        // old setting.
        if (s.depth != mApplied.depth) {
            Flush();
            mRapi->SetDepthTestAndMask(s.test, s.write);
            mApplied.depth = s.depth;
        }
        if (int(s.decal) != mApplied.decal) {
            Flush();
            mRapi->SetZmodeDecal(s.decal);
            mApplied.decal = s.decal;
        }
        if (s.decalPrim != g_zp2_decal_prim) {
            Flush();
            g_zp2_decal_prim = s.decalPrim;
        }
        if (rdp.viewport_or_scissor_changed) ApplyViewportAndScissor();
    }

    // 10-13: combiner, textures and program. Once worked out, only the
    // samplers can need the back end again: two slots may share one cached
    // texture with different modes, which the back end is then told by turns.
    // The program and use-alpha change only through a state change.
    if (!s.drawn) {
        // Runs once per state, on the first triangle that gets past culling. A state whose
        // triangles are all culled thus never imports its textures.
        RefreshDrawState(R);
    } else if (!R) {
        for (int t = 0; t < 2; ++t)
            if (s.readTextures[t]) ApplySampler(t);
    }

    // The colours the combiner's inputs read that do not vary by vertex.
    const ColorCombiner* comb = s.comb;
    // Taken from the first corner and used for the whole triangle.
    const float lod = Lod(rdp, v[0]->w);
    const int inputs = s.inputs;
    // The depth record's cut-out test needs the alphas of all combiner inputs, even those beyond
    // the count the program declares. Without a cut-out none are prepared for it.
    const int alphas = s.recorded && s.haveCut ? kMaxCombinerInputs : 0;
    float constColor[kMaxCombinerInputs][3];
    float constAlpha[kMaxCombinerInputs];
    for (int n = 0; n < std::max(inputs, alphas); ++n) {
        const uint8_t cc = comb->shader_input_mapping[0][n], ac = comb->shader_input_mapping[1][n];
        // Codes 4 and 11 read the shade and differ by corner, so their places in constColor stay
        // unset. The source table below keeps the vertex loop from reading them.
        if (cc != 4 && cc != 11) {
            InputColor(rdp, *v[0], cc, lod, constColor[n]);
            for (float& c : constColor[n]) c /= 255.0f;
        }
        if (ac != 4) constAlpha[n] = InputAlpha(rdp, *v[0], ac, lod) / 255.0f;
    }
    const bool vertexFog = L >= 0xC0000000u;
    float fog[4] = {};
    if (s.options & SHADER_OPT_FOG) {
        // With vertex fog the colour is the fog colour and the amount comes from each corner's
        // alpha. Otherwise the blend colour is used with the fog colour's alpha as a fixed amount.
        const RGBA& c = vertexFog ? rdp.fog_color : rdp.blend_color;
        fog[0] = kUnit[c.r], fog[1] = kUnit[c.g], fog[2] = kUnit[c.b], fog[3] = kUnit[rdp.fog_color.a];
    }
    float gray[4] = {};
    if (s.options & SHADER_OPT_GRAYSCALE) {
        const RGBA& c = rdp.grayscale_color;
        gray[0] = kUnit[c.r], gray[1] = kUnit[c.g], gray[2] = kUnit[c.b], gray[3] = kUnit[c.a];
    }

    // 14: the vertices; a record-only run keeps only what the depth record takes.
    // The batch is written through a pointer that aliases nothing else, so the
    // kept state is not read again after every store.
    const float halfTexel = s.linear && !isRect ? 0.5f : 0.0f;
    const bool invertY = s.invertY, zeroToOne = s.zeroToOne, withFog = s.options & SHADER_OPT_FOG,
               withGray = s.options & SHADER_OPT_GRAYSCALE, withAlpha = s.options & SHADER_OPT_ALPHA;
    const bool used[2] = {s.usedTextures[0], s.usedTextures[1]};
    const TriTexture* tex = s.tex;
    // Two bits for each texture, s then t: 1 and 2 for the first, 4 and 8 for the second, as
    // RefreshDrawState sets them.
    const bool clampS[2] = {(s.clampBits & 1u) != 0, (s.clampBits & 4u) != 0};
    const bool clampT[2] = {(s.clampBits & 2u) != 0, (s.clampBits & 8u) != 0};
    // Per input: 0 a colour of the state, 1 the shade colour, 2 the shade alpha in all three.
    uint8_t source[kMaxCombinerInputs], alphaFromShade[kMaxCombinerInputs];
    for (int n = 0; n < std::max(inputs, alphas); ++n) {
        const uint8_t cc = comb->shader_input_mapping[0][n];
        source[n] = cc == 4 ? 1 : cc == 11 ? 2 : 0;
        alphaFromShade[n] = comb->shader_input_mapping[1][n] == 4;
    }
    float corners[3][kZp2CornerValues];
    if (!R && mBufLen + 3 * 48 > kBatchFloats) Flush();  // the widest layout would not fit
    // What follows must match the order the shader program reads: position, then coordinates and
    // clamp limits for each texture, fog, grey, and the combiner inputs. A float added or left out
    // shifts everything after it in the batch.
    float* __restrict out = mBuf.get() + mBufLen;
    for (int i = 0; i < 3; ++i) {
        const LoadedVertex& p = *v[i];
        float* c = corners[i];
        c[0] = p.x, c[1] = p.y, c[2] = p.z, c[3] = p.w;
        if (!R) {
            *out++ = p.x;
            *out++ = invertY ? -p.y : p.y;
            *out++ = zeroToOne ? (p.z + p.w) / 2.0f : p.z;
            *out++ = p.w;
        }
        // The record needs nothing but positions when there is no cut-out. The other corner values
        // stay unset then, and the call below passes a null template.
        if (R && !alphas) continue;
        // Clears both coordinate pairs, since a texture the program does not use is skipped below
        // without writing its pair.
        if (alphas) c[4] = c[5] = c[6] = c[7] = 0;
        for (int t = 0; t < 2; ++t) {
            if (!used[t]) continue;
            const TriTexture& tx = tex[t];
            // Vertex coordinates are in 1/32 texel and the tile origin in texels. With u = 1024,
            // no shift, an origin of 2 and no half texel this is 32 - 2 = 30; over a width of 64
            // it becomes 0.46875.
            const float su = p.u * tx.sScale - tx.ulsq + halfTexel;
            const float tv = p.v * tx.tScale - tx.ultq + halfTexel;
            // Over a power of two the reciprocal gives the quotient exactly.
            const float sc = tx.sExact ? su * tx.sRecip : su / float(tx.width);
            const float tc = tx.tExact ? tv * tx.tRecip : tv / float(tx.height);
            if (alphas) c[4 + 2 * t] = sc, c[5 + 2 * t] = tc;
            if (R) continue;
            *out++ = sc;
            *out++ = tc;
            if (clampS[t]) *out++ = tx.sClamp;
            if (clampT[t]) *out++ = tx.tClamp;
        }
        const float shadeAlpha = VertexAlpha(L, p);
        // Slots 0..3 of a corner hold the position, 4..7 the two coordinate pairs, and from 8 on
        // the input alphas.
        for (int n = 0; n < alphas; ++n) c[8 + n] = alphaFromShade[n] ? shadeAlpha : constAlpha[n];
        if (R) continue;
        if (withFog) {
            *out++ = fog[0];
            *out++ = fog[1];
            *out++ = fog[2];
            *out++ = vertexFog ? kUnit[p.color.a] : fog[3];
        }
        if (withGray) {
            for (float g : gray) *out++ = g;
        }
        for (int n = 0; n < inputs; ++n) {
            if (source[n] == 1) {
                *out++ = kUnit[p.color.r];
                *out++ = kUnit[p.color.g];
                *out++ = kUnit[p.color.b];
            } else if (source[n] == 2) {
                const float a = kUnit[p.color.a];
                *out++ = a;
                *out++ = a;
                *out++ = a;
            } else {
                *out++ = constColor[n][0];
                *out++ = constColor[n][1];
                *out++ = constColor[n][2];
            }
            if (withAlpha) *out++ = alphaFromShade[n] ? shadeAlpha : constAlpha[n];
        }
    }
    // The length is taken from the write pointer, so it follows whatever layout the options
    // produced.
    if (!R) mBufLen = size_t(out - mBuf.get());

    // 15: the depth record.
    if (s.recorded) {
        sZp2Oml = L;
        // The corners are passed in clip space with the screen mapping beside them. Decals and
        // triangles for another framebuffer get here in the diagnostic mode only, and are marked
        // as left out together with the reason.
        Zp2DepthAddTri(corners, tx, ty, sx, sy, s.test, L & 0x4, float(rdp.prim_depth) / 32767.0f,
                       s.haveCut ? &s.cut : nullptr, s.decal || mFbActive ? kZp2DepthLeftOut : kZp2DepthTriangle,
                       (s.decal ? uint32_t(kZp2DepthDecal) : 0u) | (mFbActive ? uint32_t(kZp2DepthOtherFramebuffer) : 0u));
    }

    // 16: end.
    if (R) return;
    // The count is raised first, so a batch goes out as soon as it reaches its limit.
    if (++mBufTris == kBatchTriangles) Flush();
}

// Derives the depth settings from the mode words and clears both the dirty flag and drawn.
// Clearing drawn makes the next triangle that needs it run RefreshDrawState, so the costly part
// waits until culling has let one through.
void Interpreter::RefreshDepthState(bool R) {
    const RdpState& rdp = mRdp.mState;
    TriState& s = mTri;
    const uint32_t L = rdp.other_mode_l;
    s.recordOnly = R;
    s.write = L & 0x20;
    s.decal = (L & 0xC00) == 0xC00;
    // The test needs its own mode bit 0x10 and a source of depth: either the geometry mode's
    // z-buffer or the primitive depth chosen by 0x4.
    s.test = ((mRsp.geometry_mode & G_ZBUFFER) || (L & 0x4)) && (L & 0x10);
    // Only depth writers matter to the record. Decals and triangles for another framebuffer are
    // kept out unless the diagnostic mode asks for them, and nothing is recorded while gZp2VtxSnap
    // is 2.
    s.recorded = s.write && gZp2VtxSnap != 2 && ((!s.decal && !mFbActive) || gZp2DepthDiag);
    // Packs both flags into 0..3 so that GfxSpTri1 can compare them in one step. Write without
    // test is 2, both together 3.
    s.depth = (s.write ? 2 : 0) + (s.test ? 1 : 0);
    s.decalPrim = (L & 0xC04) == 0xC04;
    s.drawn = false;
    mTriDirty = false;
}

// Sends the two rectangles on when they differ from what the back end has. The game may set the
// same values again; the flag is then cleared without a Flush, and the batch can go on growing.
void Interpreter::ApplyViewportAndScissor() {
    RdpState& rdp = mRdp.mState;
    auto same = [](const XYWidthHeight& a, const XYWidthHeight& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (!mApplied.haveViewport || !same(rdp.viewport, mApplied.viewport)) {
        Flush();
        const XYWidthHeight& r = rdp.viewport;
        mRapi->SetViewport(r.x, r.y, int(r.width), int(r.height));
        mApplied.viewport = r;
        mApplied.haveViewport = true;
    }
    if (!mApplied.haveScissor || !same(rdp.scissor, mApplied.scissor)) {
        Flush();
        const XYWidthHeight& r = rdp.scissor;
        mRapi->SetScissor(r.x, r.y, int(r.width), int(r.height));
        mApplied.scissor = r;
        mApplied.haveScissor = true;
    }
    rdp.viewport_or_scissor_changed = false;
}

// Filter and wrap modes are remembered in the texture's cache entry, not per unit, because they
// stay with the texture. If two slots share an entry with different modes, each call finds the
// other's and sets its own again. A unit without an entry is left alone.
void Interpreter::ApplySampler(int t) {
    TextureCacheNode* entry = mRenderingTextures[t];
    if (!entry) return;
    const TriTexture& tx = mTri.tex[t];
    TextureCacheValue& value = entry->second;
    if (value.linear_filter == mTri.linear && value.cms == tx.cms && value.cmt == tx.cmt) return;
    Flush();
    // A blended slot has its replacement texture on unit t + 4, which must be sampled in the same
    // way as the original.
    if (mRdp.mState.loaded_texture[t].blended) mRapi->SetSamplerParameters(t + 4, mTri.linear, tx.cms, tx.cmt);
    mRapi->SetSamplerParameters(t, mTri.linear, tx.cms, tx.cmt);
    value.linear_filter = mTri.linear;
    value.cms = tx.cms;
    value.cmt = tx.cmt;
}

// Works out all that a state's triangles share: combiner options, textures with their scales and
// clamps, the program and the cut-out template. The options pick the combiner, the combiner says
// which textures are read, and their clamp bits pick the program, so the order is fixed. It needs
// RefreshDepthState to have run, as it reads recorded.
void Interpreter::RefreshDrawState(bool R) {
    RdpState& rdp = mRdp.mState;
    TriState& s = mTri;
    const LoadedTexture* slots = rdp.loaded_texture;
    const uint32_t L = rdp.other_mode_l;

    // 10: options and the combiner.
    bool useAlpha = (L & 0x330000) == 0x100000 || (((L >> 22) & 3) == 1 && (L & 0xC0000) == 0);
    const bool alphaCompare1 = (L & 3) == 1;
    uint64_t options = 0;
    if (L & 0x1000) {
        // Whether blending was already on decides between a plain threshold and the texture-edge
        // cut-out, so this must be read before the line below forces useAlpha.
        options |= useAlpha ? uint64_t(SHADER_OPT_ALPHA_THRESHOLD)
                            : SHADER_OPT_TEXTURE_EDGE | (alphaCompare1 ? uint64_t(SHADER_OPT_ALPHA_THRESHOLD) : 0);
        useAlpha = true;
    } else if (alphaCompare1) {
        options |= SHADER_OPT_ALPHA_THRESHOLD;
    }
    if (useAlpha) options |= SHADER_OPT_ALPHA;
    if (L & 0x80000000u) options |= SHADER_OPT_FOG;
    if ((L & 3) == 3) options |= SHADER_OPT_NOISE;
    if (((rdp.other_mode_h >> 20) & 3) == 1) options |= SHADER_OPT_2CYC;
    if ((L & 0x3300000) == 0x3100000) options |= SHADER_OPT_INVISIBLE;
    if (rdp.grayscale) options |= SHADER_OPT_GRAYSCALE;
    if (slots[0].masked) options |= SHADER_OPT_USE_MASK0;
    if (slots[1].masked) options |= SHADER_OPT_USE_MASK1;
    if (slots[0].blended) options |= SHADER_OPT_BLEND0;
    if (slots[1].blended) options |= SHADER_OPT_BLEND1;
    if (L & 0x4) options |= SHADER_OPT_PRIM_DEPTH;
    // The pushed custom shader; all ones when none is.
    options |= (mShaderStack.empty() ? ~uint64_t(0) : mShaderStack.back()) << kShaderOptCustomShift;
    ColorCombiner* comb = mColorCombinerPool.LookupOrCreateColorCombiner({rdp.combine_mode, options});
    // The combiner itself may turn out to need alpha. The options are part of its key, so it is
    // looked up again with the bit added. useAlpha stays false, so blending is not switched on by
    // this.
    if (comb->needs_alpha && !useAlpha) {
        options |= SHADER_OPT_ALPHA;
        comb = mColorCombinerPool.LookupOrCreateColorCombiner({rdp.combine_mode, options});
    }
    s.options = options;
    s.comb = comb;

    // 11: textures.
    const bool linear = (rdp.other_mode_h & 0x3000) != 0;
    s.linear = linear;
    uint32_t clampBits = 0;
    Zp2CutTexture cutTex[2]{};  // a texture the program declares but the combiner does not read stays empty
    for (int t = 0; t < 2; ++t) {
        TriTexture& tx = s.tex[t];
        tx = TriTexture{};
        s.readTextures[t] = comb->used_textures[t];
        if (!comb->used_textures[t]) {
            // Coordinates the program declares but never samples: tile 0's over a unit size.
            const TileDescriptor& td0 = rdp.texture_tile[0];
            tx.sScale = Shifted(1.0f / 32.0f, td0.shifts);
            tx.tScale = Shifted(1.0f / 32.0f, td0.shiftt);
            tx.ulsq = td0.uls / 4.0f;
            tx.ultq = td0.ult / 4.0f;
            continue;
        }
        // The second texture uses the next tile only when the first tile is 0 or 1; from 2 on both
        // read the same tile. The mask keeps the number within eight tiles.
        const int tile = (rdp.first_tile_index + (t == 1 && rdp.first_tile_index < 2 ? 1 : 0)) & 7;
        const TileDescriptor& td = rdp.texture_tile[tile];
        if (rdp.textures_changed[t]) {
            // Importing may bind or upload a texture, so triangles queued with the old one are
            // drawn first.
            Flush();
            ImportTexture(t, tile, false);
            // Units 0 and 1 are the textures, 2 and 3 their masks, 4 and 5 their replacements. The
            // depth record uses the first two alone.
            if (!R && slots[t].masked) ImportTextureMask(t + 2, tile);
            if (!R && slots[t].blended) ImportTexture(t + 4, tile, true);
            rdp.textures_changed[t] = false;
        }
        // The same rule as in ImportTexture. If the two differed, the size here would not be that
        // of the uploaded texture and the coordinates would be scaled wrongly.
        const bool ci = td.fmt == G_IM_FMT_CI || (td.fmt == G_IM_FMT_RGBA && td.siz < G_IM_SIZ_16b &&
                                                  (rdp.other_mode_h & 0xC000));
        const Zp2TexSize size = Zp2UploadSize(td, slots[td.tmem_index & 1], ci);
        // At least one texel, because both values are divisors below.
        const uint32_t width = std::max(size.width, 1u), height = std::max(size.height, 1u);
        tx.width = width;
        tx.height = height;
        if (g_zp2_tri_log && !R)
            std::fprintf(g_zp2_tri_log, "        texsize %d tile %u: %u x %u (tile %u x %u)\n", t, unsigned(tile),
                         width, height, size.tileWidth, size.tileHeight);
        uint32_t cms = td.cms, cmt = td.cmt;
        // Bit 2 asks for clamping, bit 1 for mirroring. The sampler clamps only at the texture's
        // own edge, so a tile of another width, or mirroring with clamping, is clamped in the
        // shader. The sampler's clamp bit is then removed so that it repeats or mirrors inside the
        // limit. For texture 1 the s bit is 4.
        if ((cms & 2) && ((cms & 1) || size.tileWidth != width)) {
            clampBits |= 1u << (2 * t);
            cms &= ~2u;
        }
        if ((cmt & 2) && ((cmt & 1) || size.tileHeight != height)) {
            clampBits |= 2u << (2 * t);
            cmt &= ~2u;
        }
        tx.cms = uint8_t(cms);
        tx.cmt = uint8_t(cmt);
        tx.sScale = Shifted(1.0f / 32.0f, td.shifts);
        tx.tScale = Shifted(1.0f / 32.0f, td.shiftt);
        tx.ulsq = td.uls / 4.0f;
        tx.ultq = td.ult / 4.0f;
        // A power of two has one bit set, so clearing its lowest bit leaves 0: 64 passes, 48 does
        // not. Its reciprocal is exact in floating point, which lets the vertex loop multiply
        // instead of divide.
        tx.sExact = (width & (width - 1)) == 0, tx.tExact = (height & (height - 1)) == 0;
        tx.sRecip = 1.0f / float(width), tx.tRecip = 1.0f / float(height);
        // The centre of the tile's last texel, so filtering does not reach past the tile. A tile
        // of 32 in a texture of 64 gives 31.5 / 64, or 0.4921875.
        tx.sClamp = (float(size.tileWidth) - 0.5f) / float(width);
        tx.tClamp = (float(size.tileHeight) - 0.5f) / float(height);
        if (!R) ApplySampler(t);
        TextureCacheNode* entry = mRenderingTextures[t];
        Zp2CutTexture& ct = cutTex[t];
        // A record-only import leaves its alpha in sZp2RecAlpha, a drawing one in the cache entry.
        // Null here goes with an opaque texture or one without a record.
        ct.alpha = R ? sZp2RecAlpha[t] : entry ? entry->second.alpha : nullptr;
        ct.fromFramebuffer = sZp2TexFromFb[t];
        // cms and cmt have lost the clamp bits handed to the shader by now, so these say what the
        // sampler does; clampEmulated says what the shader does.
        ct.clampBit[0] = cms & 2, ct.clampBit[1] = cmt & 2;
        ct.mirrorBit[0] = cms & 1, ct.mirrorBit[1] = cmt & 1;
        ct.clampEmulated[0] = clampBits & (1u << (2 * t)), ct.clampEmulated[1] = clampBits & (2u << (2 * t));
        ct.tileSize[0] = float(size.tileWidth), ct.tileSize[1] = float(size.tileHeight);
        ct.textureSize[0] = float(width), ct.textureSize[1] = float(height);
        ct.address = N64(slots[td.tmem_index & 1].addr);
        ct.format = uint32_t(td.fmt) << 4 | td.siz;
    }
    s.clampBits = clampBits;

    // 12-13: program, use-alpha, clip parameters.
    const uint64_t programOptions = uint64_t(clampBits) * 256 | options;
    const CCFeatures& f = comb->Features(clampBits, programOptions);
    if (!R) {
        // A reference into the combiner's own table, so a program created here is kept there. Each
        // combination of clamp bits, 0..15, has its own program.
        ShaderProgram*& program = comb->prg[clampBits];
        if (!program) program = mColorCombinerPool.LookupOrCreateShaderProgram(comb->shader_id0, programOptions);
        // The old program is unloaded before the new one is loaded, and the batch is drawn before
        // either, as its vertices are laid out for the old program.
        if (program != mShaderProgram) {
            Flush();
            mRapi->UnloadShader(mShaderProgram);
            mRapi->LoadShader(program);
            mShaderProgram = program;
        }
        if (int(useAlpha) != mApplied.useAlpha) {
            Flush();
            mRapi->SetUseAlpha(useAlpha);
            mApplied.useAlpha = useAlpha;
        }
        mRapi->ShaderGetInfo(program, &s.inputs, s.usedTextures);
    } else {
        // A record-only run does not create or load a program, so the input count and texture use
        // come from the combiner's features instead.
        s.inputs = uint8_t(f.num_inputs);
        s.usedTextures[0] = f.used_textures[0];
        s.usedTextures[1] = f.used_textures[1];
    }
    mRapi->GetClipParameters(s.zeroToOne, s.invertY);

    // The cut-out template of the depth record.
    s.haveCut = false;
    // A cut-out matters only when the triangle is recorded and its alpha can discard pixels, by
    // texture edge or threshold. Otherwise haveCut stays false and the record takes the triangle
    // as solid.
    if (s.recorded && f.opt_alpha && (f.opt_texture_edge || f.opt_alpha_threshold)) {
        Zp2CutCombiner cc{};
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                for (int k = 0; k < 4; ++k) cc.c[a][b][k] = uint8_t(f.c[a][b][k]);
        cc.alpha = f.opt_alpha, cc.textureEdge = f.opt_texture_edge, cc.alphaThreshold = f.opt_alpha_threshold;
        cc.twoCycle = f.opt_2cyc;
        std::memcpy(cc.usedTextures, f.used_textures, sizeof cc.usedTextures);
        std::memcpy(cc.doSingle, f.do_single, sizeof cc.doSingle);
        std::memcpy(cc.doMultiply, f.do_multiply, sizeof cc.doMultiply);
        std::memcpy(cc.doMix, f.do_mix, sizeof cc.doMix);
        std::memcpy(cc.colorAlphaSame, f.color_alpha_same, sizeof cc.colorAlphaSame);
        // The template may be declined even now; haveCut then stays false and GfxSpTri1 passes
        // null instead of s.cut.
        s.haveCut = Zp2DepthCutTemplate(cc, linear, cutTex, &s.cut);
    }
    // Set last. From here on triangles reuse this state until RefreshDepthState clears the flag.
    s.drawn = true;
}

}  // namespace Fast
