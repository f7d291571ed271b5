// The geometry stage's matrices and state commands: the model-view stack and
// projection with their recorded and blended copies, lights, look-ats,
// segments, fog and texture scale.
#include <cmath>
#include <cstring>

#include "port/romdata/romdata.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/zp2_hooks.h"

bool g_zp2_vp_flip_x = false;

namespace Fast {

std::vector<MtxF> sZp2MtxCopiesSlot[2];
std::vector<F3DVtx> sZp2VtxPoolSlot[2];
std::vector<Zp2VtxLoad> sZp2VtxLoadsSlot[2];
uint64_t sZp2MtxNext = 0;
uint64_t sZp2VtxNext = 0;
FILE* g_zp2_mtx_log = nullptr;

namespace {

// The fixed-point matrix stores sixteen integer halves, then sixteen fractions, two to a host word
// with the even element on top. Joining them before the signed cast keeps negatives right: 0xFFFF
// and 0x8000 make -32768 / 65536 = -0.5.
void DecodeFixed(const MtxS& in, float out[4][4]) {
    const auto* words = reinterpret_cast<const uint32_t*>(in.m);
    for (int k = 0; k < 16; ++k) {
        const int shift = k % 2 ? 0 : 16;
        const uint32_t whole = (words[k / 2] >> shift) & 0xFFFF, fraction = (words[8 + k / 2] >> shift) & 0xFFFF;
        out[k / 4][k % 4] = float(int32_t(whole << 16 | fraction)) / 65536.0f;
    }
}

// Truncates to steps of 1/65536, the precision DecodeFixed yields. Elements must lie within the
// 16.16 range, since the conversion to int is undefined beyond it.
void Quantise(const MtxF& in, float out[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = float(int(in.mf[i][j] * 65536.0f)) * (1.0f / 65536.0f);
}

void AppendCopy(const float m[4][4]) {
    MtxF copy;
    std::memcpy(copy.mf, m, sizeof copy.mf);
    sZp2MtxCopiesSlot[RecordSlot()].push_back(copy);
}

// The count is cut to eight bits before it is clamped to 1-33, the size of current_lights. So 40
// becomes 33, and 256 becomes 0 and then 1.
uint8_t HeldLightCount(uint32_t count) {
    const uint8_t held = uint8_t(count);
    if (held < 1) return 1;
    return held > kMaxLights + 1 ? kMaxLights + 1 : held;
}

}  // namespace

void MatrixMul(float result[4][4], const float a[4][4], const float b[4][4]) {
    // Built in a temporary because callers pass the result as an operand too, as in P = m x P.
    float tmp[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            tmp[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    std::memcpy(result, tmp, sizeof tmp);
}

void TransposedMatrixMul(float result[3], const float vector[3], const float m[4][4]) {
    float tmp[3];
    for (int j = 0; j < 3; ++j) tmp[j] = vector[0] * m[j][0] + vector[1] * m[j][1] + vector[2] * m[j][2];
    std::memcpy(result, tmp, sizeof tmp);
}

void NormalizeVector(float v[3]) {
    // The vector must have nonzero length, as it is the divisor.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Multiplying by the transposed model-view brings the light's direction into model space, so
// vertex normals can be used untransformed. Signed bytes scale so that 127 is 1.0, and normalising
// removes any scale in the matrix. The result holds only for the current stack top.
void Interpreter::CalculateNormalDir(const F3DLight_t* light, float coeffs[3]) {
    const float dir[3] = {light->dir[0] / 127.0f, light->dir[1] / 127.0f, light->dir[2] / 127.0f};
    TransposedMatrixMul(coeffs, dir, ModelViewTop(mRsp));
    NormalizeVector(coeffs);
}

void Interpreter::GfxSpMatrix(uint8_t parameters, const MtxS* addr) {
    // The flag bits differ between microcodes, so they come from a table; an index out of range
    // uses the F3DEX2 row.
    const uint32_t* attr = ucode_attr_handlers[ucode_handler_index < ucode_max ? ucode_handler_index : ucode_f3dex2];
    const bool projection = parameters & attr[MTX_PROJECTION];
    zp2_audit_use(1, addr, 64, zp2_pc_to_n64(g_zp2_last_cmd));
    const MtxF* blended = nullptr;
    // Blended matrices are found by the address of the game's matrix, not by its contents.
    if (mMtxReplacements && addr) {
        const auto it = mMtxReplacements->find(addr);
        if (it != mMtxReplacements->end()) blended = &it->second;
    }
    if (g_zp2_mtx_log)
        std::fprintf(g_zp2_mtx_log, "        MTX %s %s\n", blended ? "blended" : "AS-IS",
                     projection ? "projection" : "modelview");
    float m[4][4];
    // A blended matrix takes precedence over both memory and the recorded copy. A null address
    // with no replacement still advances the cursor, then leaves the matrices alone.
    if (blended || !addr) {
        // The recording keeps its place for this matrix, so later replays stay aligned.
        if (gZp2VtxSnap == 1) {
            const float zero[4][4] = {};
            AppendCopy(zero);
        }
        ++sZp2MtxNext;
        if (!blended) return;
        Quantise(*blended, m);
    } else {
        DecodeFixed(*addr, m);
        // Mode 1 records the decoded matrix. Mode 2 replaces it with the copy at the cursor, or
        // keeps the decoded one when the recording is shorter.
        if (gZp2VtxSnap == 1) AppendCopy(m);
        const std::vector<MtxF>& copies = sZp2MtxCopiesSlot[RecordSlot()];
        if (gZp2VtxSnap == 2 && sZp2MtxNext < copies.size()) std::memcpy(m, copies[sZp2MtxNext].mf, sizeof m);
        // Advances once per matrix command in every mode, which is what matches a replayed command
        // to its recorded place.
        ++sZp2MtxNext;
    }
    RspState& rsp = mRsp;
    if (projection) {
        // The new matrix goes on the left, so it applies to a vertex before the ones already
        // there.
        if (parameters & attr[MTX_LOAD]) std::memcpy(rsp.P_matrix, m, sizeof m);
        else MatrixMul(rsp.P_matrix, m, rsp.P_matrix);
    } else {
        // A push on a full stack is skipped, but the matrix is still applied to the current top.
        if ((parameters & attr[MTX_PUSH]) && rsp.modelview_matrix_stack_size < kMatrixStackSize) {
            // From an empty stack the top, entry 0, stays where it is.
            const uint8_t depth = rsp.modelview_matrix_stack_size++;
            if (depth > 0) std::memcpy(rsp.modelview_matrix_stack[depth], rsp.modelview_matrix_stack[depth - 1], sizeof m);
        }
        if (parameters & attr[MTX_LOAD]) {
            // A load makes entry 0 count as a held matrix again after the stack was popped to
            // empty.
            if (rsp.modelview_matrix_stack_size == 0) rsp.modelview_matrix_stack_size = 1;
            std::memcpy(ModelViewTop(rsp), m, sizeof m);
        } else {
            MatrixMul(ModelViewTop(rsp), m, ModelViewTop(rsp));
        }
        // Light directions are derived from the model-view, so they must be worked out again; the
        // projection does not affect them.
        rsp.lights_changed = true;
    }
    // The combined matrix must follow a change to either factor.
    MatrixMul(rsp.MP_matrix, ModelViewTop(rsp), rsp.P_matrix);
}

void Interpreter::GfxSpPopMatrix(uint32_t count) {
    RspState& rsp = mRsp;
    for (uint32_t i = 0; i < count && rsp.modelview_matrix_stack_size > 0; ++i) {
        // Popping the last matrix leaves entry 0 as the top, so the combined matrix is still right
        // and needs no update. A count beyond the depth stops at empty.
        if (--rsp.modelview_matrix_stack_size > 0) MatrixMul(rsp.MP_matrix, ModelViewTop(rsp), rsp.P_matrix);
    }
    rsp.lights_changed = true;
}

void Interpreter::GfxSpGeometryMode(uint32_t clear, uint32_t set) {
    // Clearing comes first, so a bit named in both arguments ends up set.
    mRsp.geometry_mode = (mRsp.geometry_mode & ~clear) | set;
}

void Interpreter::GfxSpExtraGeometryMode(uint32_t clear, uint32_t set) {
    mRsp.extra_geometry_mode = (mRsp.extra_geometry_mode & ~clear) | set;
}

void Interpreter::GfxSpMovememF3dex2(uint8_t index, uint8_t offset, const void* data) {
    if (!data) return;
    switch (index) {
        case 8: CalcAndSetViewport(static_cast<const F3DVp_t*>(data)); break;
        case 10:
            // Offsets step by 24 bytes per record: 0 and 24 are the look-ats, 48 is light 0 and 72
            // is light 1. Lights copy 16 bytes, because a point light uses the whole slot;
            // look-ats copy 12.
            if (offset < 48) std::memcpy(&mRsp.lookat[offset / 24], data, sizeof(F3DLight_t));
            else std::memcpy(&mRsp.current_lights[offset / 24 - 2], data, sizeof(F3DLight));
            break;
        default: break;
    }
}

void Interpreter::GfxSpMovememF3d(uint8_t index, uint8_t, const void* data) {
    if (!data) return;
    if (index == 0x80) {
        CalcAndSetViewport(static_cast<const F3DVp_t*>(data));
    } else if (index == 0x82 || index == 0x84) {
        // Indices go up in twos: 0x82 and 0x84 are the look-ats, and 0x86 to 0x94 are lights 0 to
        // 7.
        std::memcpy(&mRsp.lookat[(index - 0x82) / 2], data, sizeof(F3DLight_t));
    } else if (index >= 0x86 && index <= 0x94 && index % 2 == 0) {
        std::memcpy(&mRsp.current_lights[(index - 0x86) / 2], data, sizeof(F3DLight_t));
    }
}

void Interpreter::GfxSpMovewordF3dex2(uint8_t index, uint16_t offset, uintptr_t data) {
    switch (index) {
        case 2:
            // data is 24 times the number of lights without the ambient one: 48 gives 2 + 1 = 3.
            mRsp.current_num_lights = HeldLightCount(uint32_t(data / 24 + 1));
            mRsp.lights_changed = true;
            break;
        case 6:
            // Four bytes of offset per segment, with those past the sixteenth ignored. The base is
            // resolved through SegAddr before it is stored.
            if (offset / 4 < 16) mSegmentPointers[offset / 4] = reinterpret_cast<uintptr_t>(SegAddr(data));
            break;
        case 7:
            // The offset packs an interpolation index above a four-bit segment number: 0x23 sets
            // segment 3 only while the index is 2.
            if (uint32_t(offset >> 4) == mInterpolationIndex) mSegmentPointers[offset & 15] = data;
            break;
        case 8:
            // Two signed 16-bit values share the word, the multiplier in the upper half.
            mRsp.fog_mul = int16_t(data >> 16);
            mRsp.fog_offset = int16_t(data);
            break;
        default: break;
    }
}

void Interpreter::GfxSpMovewordF3d(uint8_t index, uint16_t offset, uintptr_t data) {
    switch (index) {
        case 2:
            // Here the ambient light is already counted, at 32 per light. The eight-bit cut in
            // HeldLightCount drops the high flag bit: 0x80000040 >> 5 is 0x04000002, which becomes
            // 2.
            mRsp.current_num_lights = HeldLightCount(uint32_t(data >> 5));
            mRsp.lights_changed = true;
            break;
        case 6:
            if (offset / 4 < 16) mSegmentPointers[offset / 4] = data;
            break;
        // Remaining indices, fog among them, have the same meaning as in F3DEX2.
        default: GfxSpMovewordF3dex2(index, offset, data); break;
    }
}

void Interpreter::GfxSpTexture(uint16_t sc, uint16_t tc, uint8_t, uint8_t tile, uint8_t) {
    mRsp.texture_scaling_factor.s = sc;
    mRsp.texture_scaling_factor.t = tc;
    RdpState& rdp = mRdp.mState;
    // Compared before the new tile is stored; a different first tile can select other slots, so
    // both textures are flagged.
    if (rdp.first_tile_index != tile) rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    rdp.first_tile_index = tile;
}

}  // namespace Fast
