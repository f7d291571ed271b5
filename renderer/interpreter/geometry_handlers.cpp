// The geometry commands of the F3DEX2 family the game's lists use, and the
// forms of the F3D and F3DEX families that differ from them.
#include <spdlog/spdlog.h>

#include "port/romdata/romdata.h"
#include "renderer/interpreter/frame_lines.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/interpreter/list_handlers.h"
#include "renderer/zp2_hooks.h"

namespace Fast {

namespace {

Interpreter& In() { return *Interpreter::Current(); }

// The data a command's address names, when all `length` bytes of it lie in
// known memory; else the scratch area.
template <typename T>
const T* Translated(uint32_t w1, size_t length, AddrKind kind) {
    return static_cast<const T*>(KnownOrScratch(In().SegAddr(w1), length, kind, w1));
}

const F3DVtx* Vertices(uint32_t w1, uint32_t n) {
    return Translated<F3DVtx>(w1, size_t(n) * sizeof(F3DVtx), AddrKind::kVertices);
}

const MtxS* Matrix(uint32_t w1) { return Translated<MtxS>(w1, sizeof(MtxS), AddrKind::kMatrix); }

// A segment base set from a word without memory is the scratch area, so that
// every offset from it reads zeros.
void KeepSegmentKnown(uint32_t segment, uintptr_t before, uint32_t word) {
    if (segment >= 16) return;
    uintptr_t& base = In().mSegmentPointers[segment];
    if (base == before || base == 0 || InKnownMemory(reinterpret_cast<const void*>(base), 1)) return;
    WarnNoMemory(AddrKind::kSegment, word);
    base = reinterpret_cast<uintptr_t>(ScratchArea());
}

// The segment a G_MOVEWORD of the index sets, or 16 for none.
uint32_t MovedSegment(uint8_t index, uint16_t offset) {
    if (index == 6) return offset / 4u;
    if (index == 7) return offset & 15u;
    return 16;
}

uintptr_t SegmentBase(uint32_t segment) { return segment < 16 ? In().mSegmentPointers[segment] : 0; }

// F3DEX2 stores vertex indices doubled.
uint8_t Index(uint32_t w, int shift) { return uint8_t((w >> shift) & 0x7F); }

void Tri(uint32_t w) { In().GfxSpTri1(Index(w, 17), Index(w, 9), Index(w, 1), false); }

// A mask of `length` bits from `shift` of one half, as the RSP decodes it.
void OtherMode(OtherModeHalf half, int32_t shift, uint32_t length, uint32_t data) {
    const int32_t at = half == OtherModeHalf::H ? 32 : 0;
    In().mRdp.GfxSpSetOtherMode(shift + at, length, uint64_t(data) << at, half);
}

void F3dex2OtherMode(const F3DGfx* c, OtherModeHalf half) {
    const uint32_t length = (c->w0 & 0xFF) + 1;
    OtherMode(half, int32_t(32 - ((c->w0 >> 8) & 0xFF) - length), length, c->w1);
}

}  // namespace

bool GfxNoopHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint32_t kind = (c->w0 >> 16) & 0xFF, line = c->w0 & 0xFFFF;
    // The text is only kept for the debugger; it may point anywhere.
    if (kind == 7) {
        g_exec_stack.openDisp(reinterpret_cast<const char*>(uintptr_t(c->w1)), int32_t(line));
    } else if (kind == 8) {
        if (g_exec_stack.getDisp().empty()) FrameLog(spdlog::level::warn, "CLOSE_DISPS without matching open {}:{}", kind, line);
        else g_exec_stack.closeDisp();
    }
    return false;
}

bool GfxVtxHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint32_t n = (c->w0 >> 12) & 0xFF;
    In().GfxSpVertex(n, int32_t((c->w0 >> 1) & 0x7F) - int32_t(n), Vertices(c->w1, n));
    return false;
}

bool GfxModifyVtxHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    In().GfxSpModifyVertex(uint16_t((c->w0 & 0xFFFF) / 2), uint8_t(c->w0 >> 16), c->w1);
    return false;
}

bool GfxTri1Handler(F3DGfx** cmd) {
    Tri((*cmd)->w0);
    return false;
}

bool GfxTri2Handler(F3DGfx** cmd) {
    Tri((*cmd)->w0);
    Tri((*cmd)->w1);
    return false;
}

bool GfxTextureHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    In().GfxSpTexture(uint16_t(c->w1 >> 16), uint16_t(c->w1), uint8_t((c->w0 >> 11) & 7), uint8_t((c->w0 >> 8) & 7),
                      uint8_t((c->w0 >> 1) & 0x7F));
    return false;
}

bool GfxPopMtxHandler(F3DGfx** cmd) {
    In().GfxSpPopMatrix((*cmd)->w1 / 64);
    return false;
}

bool GfxGeometryModeHandler(F3DGfx** cmd) {
    // The kept bits leave out the top 8, so those clear every time.
    In().GfxSpGeometryMode(~((*cmd)->w0 & 0x00FFFFFF), (*cmd)->w1);
    return false;
}

bool GfxMtxHandler(F3DGfx** cmd) {
    // F3DEX2 inverts the push bit.
    In().GfxSpMatrix(uint8_t(((*cmd)->w0 & 0xFF) ^ 1), Matrix((*cmd)->w1));
    return false;
}

bool GfxMoveWordHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint8_t index = uint8_t(c->w0 >> 16);
    const uint32_t segment = MovedSegment(index, uint16_t(c->w0));
    const uintptr_t before = SegmentBase(segment);
    In().GfxSpMovewordF3dex2(index, uint16_t(c->w0), c->w1);
    KeepSegmentKnown(segment, before, c->w1);
    return false;
}

bool GfxMoveMemHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint8_t index = uint8_t(c->w0), offset = uint8_t(((c->w0 >> 8) & 0xFF) * 8);
    // Only the viewport and the light tables are read.
    const size_t read = index == 8 ? sizeof(F3DVp_t) : index == 10 ? sizeof(F3DLight) : 0;
    const void* data = In().SegAddr(c->w1);
    if (read) data = KnownOrScratch(data, read, AddrKind::kMemory, c->w1);
    // A replay loads the blended look-ats in place of the recorded ones.
    if (gZp2VtxSnap == 2 && gZp2MemReplace) {
        if (const void* blended = gZp2MemReplace(data, ((c->w0 >> 16) & 0xF8) + 8)) data = blended;
    }
    In().GfxSpMovememF3dex2(index, offset, data);
    return false;
}

bool GfxSetOtherModeLHandler(F3DGfx** cmd) {
    F3dex2OtherMode(*cmd, OtherModeHalf::L);
    return false;
}

bool GfxSetOtherModeHHandler(F3DGfx** cmd) {
    F3dex2OtherMode(*cmd, OtherModeHalf::H);
    return false;
}

// --- F3D and F3DEX ---

bool GfxMtxF3dHandler(F3DGfx** cmd) {
    In().GfxSpMatrix(uint8_t((*cmd)->w0 >> 16), Matrix((*cmd)->w1));
    return false;
}

bool GfxMoveMemF3dHandler(F3DGfx** cmd) {
    const uint8_t index = uint8_t((*cmd)->w0 >> 16);
    const size_t read = index == 0x80 ? sizeof(F3DVp_t) : index >= 0x82 && index <= 0x94 ? sizeof(F3DLight_t) : 0;
    const void* data = In().SegAddr((*cmd)->w1);
    if (read) data = KnownOrScratch(data, read, AddrKind::kMemory, (*cmd)->w1);
    In().GfxSpMovememF3d(index, 0, data);
    return false;
}

bool GfxVtxF3dHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint32_t n = (c->w0 >> 4) & 0xFFF;
    In().GfxSpVertex(n, int32_t((c->w0 >> 16) & 0xF), Vertices(c->w1, n));
    return false;
}

bool GfxVtxF3dexHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint32_t n = (c->w0 >> 10) & 0x3F;
    In().GfxSpVertex(n, int32_t((c->w0 >> 17) & 0x7F), Vertices(c->w1, n));
    return false;
}

bool GfxQuadF3dexHandler(F3DGfx** cmd) {
    const uint32_t w1 = (*cmd)->w1;
    In().GfxSpTri1(Index(w1, 17), Index(w1, 9), Index(w1, 1), false);
    In().GfxSpTri1(Index(w1, 17), Index(w1, 1), uint8_t(w1 >> 25), false);
    return false;
}

bool GfxClearGeometryModeHandler(F3DGfx** cmd) {
    In().GfxSpGeometryMode((*cmd)->w1, 0);
    return false;
}

bool GfxSetGeometryModeHandler(F3DGfx** cmd) {
    In().GfxSpGeometryMode(0, (*cmd)->w1);
    return false;
}

bool GfxSetOtherModeLF3dHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    OtherMode(OtherModeHalf::L, int32_t((c->w0 >> 8) & 0xFF), c->w0 & 0xFF, c->w1);
    return false;
}

bool GfxSetOtherModeHF3dHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    OtherMode(OtherModeHalf::H, int32_t((c->w0 >> 8) & 0xFF), c->w0 & 0xFF, c->w1);
    return false;
}

bool GfxMoveWordF3dHandler(F3DGfx** cmd) {
    const F3DGfx* c = *cmd;
    const uint8_t index = uint8_t(c->w0);
    if (index < 2 || index > 8) return false;
    const uint32_t segment = MovedSegment(index, uint16_t(c->w0 >> 8));
    const uintptr_t before = SegmentBase(segment);
    In().GfxSpMovewordF3d(index, uint16_t(c->w0 >> 8), c->w1);
    KeepSegmentKnown(segment, before, c->w1);
    return false;
}

bool GfxPopMtxF3dHandler(F3DGfx**) {
    In().GfxSpPopMatrix(1);
    return false;
}

bool GfxTri1F3dHandler(F3DGfx** cmd) {
    const uint32_t w1 = (*cmd)->w1;
    In().GfxSpTri1(uint8_t(((w1 >> 16) & 0xFF) / 10), uint8_t(((w1 >> 8) & 0xFF) / 10), uint8_t((w1 & 0xFF) / 10),
                   false);
    return false;
}

bool GfxTri1F3dexHandler(F3DGfx** cmd) {
    Tri((*cmd)->w1);
    return false;
}

// --- S2DEX: w1 is a host pointer to the record, as it stands ---

namespace {

template <typename T>
const T* Record(uint32_t w1) {
    return static_cast<const T*>(KnownOrScratch(reinterpret_cast<const void*>(uintptr_t(w1)), sizeof(T),
                                                AddrKind::kObject, w1));
}

// A background's image outside known memory is read from the scratch area.
F3DuObjBg KnownImage(const F3DuObjBg& bg) {
    F3DuObjBg copy = bg;
    copy.imagePtr = KnownOrScratch(bg.imagePtr, 1, AddrKind::kTexture, uint32_t(uintptr_t(bg.imagePtr)));
    return copy;
}

}  // namespace

bool GfxObjRectangleHandler(F3DGfx** cmd) {
    const auto* sprite = Record<F3DuObjSprite>((*cmd)->w1);
    if (sprite && !In().mMarkerOn) In().Gfxs2dexRecyCopy(sprite);
    return false;
}

bool GfxBgCopyHandler(F3DGfx** cmd) {
    const auto* bg = Record<F3DuObjBg>((*cmd)->w1);
    if (!bg || In().mMarkerOn) return false;
    const F3DuObjBg known = KnownImage(*bg);
    In().Gfxs2dexBgCopy(&known);
    return false;
}

bool GfxBg1cycHandler(F3DGfx** cmd) {
    const auto* bg = Record<F3DuObjBg>((*cmd)->w1);
    if (!bg) return false;
    const F3DuObjBg known = KnownImage(*bg);
    In().Gfxs2dexBg1cyc(&known);
    return false;
}

}  // namespace Fast
