// The opcode tables of the microcode families, the RDP and the kit's own
// extension opcodes, with the names the graphics debugger shows.
#include <initializer_list>
#include <span>

#include "renderer/interpreter/interpreter.h"
#include "renderer/interpreter/list_handlers.h"

namespace Fast {

namespace {

// One command of a table: the opcode is the index the row is stored at, so the order of rows in a
// list has no effect unless an opcode appears twice.
struct Row {
    uint8_t opcode;
    const char* name;
    GfxOpcodeHandler handler;
};

// The commands that touch only vertices, matrices, lights, segments, lists and
// the colours triangles read afresh: they keep what triangles share.
constexpr bool KeepsTriangleState(GfxOpcodeHandler h) {
    // The answer goes by handler, not by opcode, so a handler used in several tables is marked the
    // same in each: GfxTri2Handler counts for both G_TRI2 and G_QUAD. Add a handler here only if
    // nothing it changes is part of what triangles share; otherwise later triangles would be drawn
    // with state kept from before the command.
    for (GfxOpcodeHandler k :
         {GfxNothingHandler, GfxNoopHandler, GfxVtxHandler, GfxVtxF3dHandler, GfxVtxF3dexHandler, GfxModifyVtxHandler,
          GfxTri1Handler, GfxTri2Handler, GfxTri1F3dHandler, GfxTri1F3dexHandler, GfxQuadF3dexHandler, GfxMtxHandler,
          GfxMtxF3dHandler, GfxPopMtxHandler, GfxPopMtxF3dHandler, GfxMoveWordHandler, GfxMoveWordF3dHandler,
          GfxMoveMemHandler, GfxMoveMemF3dHandler, GfxDlHandler, GfxEndDlHandler, GfxSetPrimColorHandler,
          GfxSetEnvColorHandler, GfxSetFogColorHandler, GfxSetBlendColorHandler})
        if (h == k) return true;
    // An unlisted handler, such as GfxTextureHandler, is taken to change the shared state. That is
    // the cautious answer, so a new handler works before anyone has considered it for the list.
    return false;
}

// Builds a full table from rows common to a family and rows of its own. Being constexpr, it lets
// the compiler work out the tables in advance.
constexpr GfxOpcodeTable Table(std::span<const Row> shared, std::initializer_list<Row> own) {
    // Opcodes without a row keep this empty entry.
    GfxOpcodeTable t{};
    for (const Row& r : shared) t[r.opcode] = {r.name, r.handler, KeepsTriangleState(r.handler)};
    // Written after the shared rows, so on the same opcode a table's own row would win.
    for (const Row& r : own) t[r.opcode] = {r.name, r.handler, KeepsTriangleState(r.handler)};
    return t;
}
// For a table that shares nothing: the empty braces become an empty span.
constexpr GfxOpcodeTable Table(std::initializer_list<Row> rows) { return Table({}, rows); }

}  // namespace

// The syncs need no work here. None of these opcodes has a row in otrHandlers or in a microcode
// table, and a new row has to keep it so, or one opcode would mean two commands at once. 0x45 and
// 0x46 are the two interpolation commands, which fill a gap in the kit's own range.
GfxOpcodeTable rdpHandlers = Table({
    {0x45, "G_SETTILESIZE_INTERP", GfxSetTileSizeInterpHandler},
    {0x46, "G_SETTARGETINTERPINDEX", GfxSetTargetInterpIndexHandler},
    {0xE4, "G_TEXRECT", GfxTexRectHandler},
    {0xE5, "G_TEXRECTFLIP", GfxTexRectFlipHandler},
    {0xE6, "mRdpLOADSYNC", GfxNothingHandler},
    {0xE7, "mRdpPIPESYNC", GfxNothingHandler},
    {0xE8, "mRdpTILESYNC", GfxNothingHandler},
    {0xE9, "mRdpFULLSYNC", GfxNothingHandler},
    {0xEA, "G_SETKEYGB", GfxSetKeyGBHandler},
    {0xEB, "G_SETKEYR", GfxSetKeyRHandler},
    {0xEC, "G_SETCONVERT", GfxSetConvertHandler},
    {0xED, "G_SETSCISSOR", GfxSetScissorHandler},
    {0xEE, "G_SETPRIMDEPTH", GfxSetPrimDepthHandler},
    {0xEF, "mRdpSETOTHERMODE", GfxRdpSetOtherModeHandler},
    {0xF0, "G_LOADTLUT", GfxLoadTlutHandler},
    {0xF2, "G_SETTILESIZE", GfxSetTileSizeHandler},
    {0xF3, "G_LOADBLOCK", GfxLoadBlockHandler},
    {0xF4, "G_LOADTILE", GfxLoadTileHandler},
    {0xF5, "G_SETTILE", GfxSetTileHandler},
    {0xF6, "G_FILLRECT", GfxFillRectHandler},
    {0xF7, "G_SETFILLCOLOR", GfxSetFillColorHandler},
    {0xF8, "G_SETFOGCOLOR", GfxSetFogColorHandler},
    {0xF9, "G_SETBLENDCOLOR", GfxSetBlendColorHandler},
    {0xFA, "G_SETPRIMCOLOR", GfxSetPrimColorHandler},
    {0xFB, "G_SETENVCOLOR", GfxSetEnvColorHandler},
    {0xFC, "G_SETCOMBINE", GfxSetCombineHandler},
    {0xFD, "G_SETTIMG", GfxSetTImgHandler},
    {0xFE, "G_SETZIMG", GfxSetZImgHandler},
    {0xFF, "G_SETCIMG", GfxSetCImgHandler},
});

// 0x48 and 0x49 reuse the F3DEX2 vertex and triangle handlers, and through them are the only rows
// here marked as keeping triangle state. The remaining handlers are not in KeepsTriangleState's
// list, GfxTri1OtrHandler included.
GfxOpcodeTable otrHandlers = Table({
    {0x20, "G_SETTIMG_OTR_HASH", GfxSetTImgOtrHashHandler},
    {0x21, "G_SETFB", GfxSetFbHandler},
    {0x22, "G_RESETFB", GfxResetFbHandler},
    {0x23, "G_SETTIMG_FB", GfxSetTImgFbHandler},
    {0x24, "G_VTX_OTR_FILEPATH", GfxVtxOtrFilePathHandler},
    {0x25, "G_SETTIMG_OTR_FILEPATH", GfxSetTImgOtrFilePathHandler},
    {0x26, "G_TRI1_OTR", GfxTri1OtrHandler},
    {0x27, "G_DL_OTR_FILEPATH", GfxDlOtrFilePathHandler},
    {0x28, "G_PUSHCD", GfxPushCdHandler},
    {0x29, "G_MTX_OTR_FILEPATH", GfxMtxOtrFilePathHandler},
    {0x31, "G_DL_OTR_HASH", GfxDlOtrHashHandler},
    {0x32, "G_VTX_OTR_HASH", GfxVtxOtrHashHandler},
    {0x33, "G_MARKER", GfxMarkerHandler},
    {0x34, "G_INVALTEXCACHE", GfxInvalTexCacheHandler},
    {0x35, "G_BRANCH_Z_OTR", GfxBranchZOtrHandler},
    {0x36, "G_MTX_OTR", GfxMtxOtrHandler},
    {0x37, "G_TEXRECT_WIDE", GfxTexRectWideHandler},
    {0x38, "G_FILLWIDERECT", GfxFillWideRectHandler},
    {0x39, "G_SETGRAYSCALE", GfxSetGrayscaleHandler},
    {0x3A, "G_EXTRAGEOMETRYMODE", GfxExtraGeometryModeHandler},
    {0x3B, "G_COPYFB", GfxCopyFbHandler},
    {0x3C, "G_IMAGERECT", GfxImageRectHandler},
    {0x3D, "G_DL_INDEX", GfxDlIndexHandler},
    {0x3E, "G_READFB", GfxReadFbHandler},
    {0x3F, "G_REGBLENDEDTEX", GfxRegBlendedTexHandler},
    {0x40, "G_SETINTENSITY", GfxSetIntensityHandler},
    {0x42, "OTR_G_MOVEMEM_HASH", GfxMoveMemHashHandler},
    {0x43, "G_PUSH_SHADER", GfxPushShaderHandler},
    {0x44, "G_POP_SHADER", GfxPopShaderHandler},
    {0x47, "G_LOADBLOCK_WIDE", GfxLoadBlockWideHandler},
    {0x48, "G_VTX_WIDE", GfxVtxHandler},
    {0x49, "G_TRI1_WIDE", GfxTri1Handler},
});

// The game's geometry commands; 0xDD (G_LOAD_UCODE) is taken before any table.
GfxOpcodeTable f3dex2Handlers = Table({
    {0x00, "G_NOOP", GfxNoopHandler},
    {0x01, "G_VTX", GfxVtxHandler},
    {0x02, "G_MODIFYVTX", GfxModifyVtxHandler},
    {0x03, "G_CULLDL", GfxNothingHandler},
    {0x05, "G_TRI1", GfxTri1Handler},
    {0x06, "G_TRI2", GfxTri2Handler},
    {0x07, "G_QUAD", GfxTri2Handler},
    {0xD7, "G_TEXTURE", GfxTextureHandler},
    {0xD8, "G_POPMTX", GfxPopMtxHandler},
    {0xD9, "G_GEOMETRYMODE", GfxGeometryModeHandler},
    {0xDA, "G_MTX", GfxMtxHandler},
    {0xDB, "G_MOVEWORD", GfxMoveWordHandler},
    {0xDC, "G_MOVEMEM", GfxMoveMemHandler},
    {0xDE, "G_DL", GfxDlHandler},
    {0xDF, "G_ENDDL", GfxEndDlHandler},
    {0xE0, "G_SPNOOP", GfxNoopHandler},
    {0xE2, "G_SETOTHERMODE_L", GfxSetOtherModeLHandler},
    {0xE3, "G_SETOTHERMODE_H", GfxSetOtherModeHHandler},
});

// The rows F3D and F3DEX share; 0x03 is the family's G_MOVEMEM, stored under
// the name the kit gives it.
constexpr Row kF3dFamily[] = {
    {0x00, "G_SPNOOP", GfxNothingHandler},
    {0x01, "G_MTX", GfxMtxF3dHandler},
    {0x03, "G_POPMEM", GfxMoveMemF3dHandler},
    {0x06, "G_DL", GfxDlHandler},
    {0xB1, "G_TRI2", GfxTri2Handler},
    {0xB2, "G_MODIFYVTX", GfxModifyVtxHandler},
    {0xB4, "mRdpHALF_1", GfxNothingHandler},
    {0xB6, "G_CLEARGEOMETRYMODE", GfxClearGeometryModeHandler},
    {0xB7, "G_SETGEOMETRYMODE", GfxSetGeometryModeHandler},
    {0xB8, "G_ENDDL", GfxEndDlHandler},
    {0xB9, "G_SETOTHERMODE_L", GfxSetOtherModeLF3dHandler},
    {0xBA, "G_SETOTHERMODE_H", GfxSetOtherModeHF3dHandler},
    {0xBB, "G_TEXTURE", GfxTextureHandler},
    {0xBC, "G_MOVEWORD", GfxMoveWordF3dHandler},
    {0xBD, "G_POPMTX", GfxPopMtxF3dHandler},
    {0xBE, "G_CULLDL", GfxNothingHandler},
    {0xC0, "G_NOOP", GfxNoopHandler},
};

// Each decodes its own G_VTX and G_TRI1; only F3DEX has G_QUAD.
GfxOpcodeTable f3dexHandlers = Table(std::span<const Row>(kF3dFamily), {
    {0x04, "G_VTX", GfxVtxF3dexHandler},
    {0xB5, "G_QUAD", GfxQuadF3dexHandler},
    {0xBF, "G_TRI1", GfxTri1F3dexHandler},
});
// Takes the same seventeen shared rows as f3dexHandlers, so a change to kF3dFamily reaches both.
// With its two own rows it fills nineteen entries, against twenty for F3DEX, and 0xB5 stays empty.
GfxOpcodeTable f3dHandlers = Table(std::span<const Row>(kF3dFamily), {
    {0x04, "G_VTX", GfxVtxF3dHandler},
    {0xBF, "G_TRI1", GfxTri1F3dHandler},
});

// Opcodes change meaning between microcodes: 0x01 loads vertices in F3DEX2 but is an object
// rectangle here, and 0xDA is a matrix there but does nothing here. The table in use must
// therefore match the microcode the list was written for. Calling and ending lists share both
// opcode and handler with F3DEX2.
GfxOpcodeTable s2dexHandlers = Table({
    {0x01, "G_OBJ_RECTANGLE", GfxObjRectangleHandler},
    {0x09, "G_BG_1CYC", GfxBg1cycHandler},
    {0x0A, "G_BG_COPY", GfxBgCopyHandler},
    {0x0B, "G_OBJ_RENDERMODE", GfxNothingHandler},
    {0xDA, "G_OBJ_RECTANGLE_R", GfxNothingHandler},
    {0xDE, "G_DL", GfxDlHandler},
    {0xDF, "G_ENDDL", GfxEndDlHandler},
});

// Indexed by microcode number, so the order must follow the enumeration that ends in ucode_max: 0
// and 1 are F3D, 2 and 3 F3DEX, 4 F3DEX2 and 5 S2DEX. If the enumeration grows without a new entry
// here, the added places are null.
GfxOpcodeTable* const ucode_handlers[ucode_max] = {
    &f3dHandlers, &f3dHandlers, &f3dexHandlers, &f3dexHandlers, &f3dex2Handlers, &s2dexHandlers,
};

// The two arrays match place by place, so one index finds the same attribute in either family's
// bit layout: index 0 is 0x1 here and 0x4 below. In both, the last value is the two before it
// combined, as 0x1000 and 0x2000 make 0x3000.
const uint32_t f3dexAttrHandler[7] = {0x1, 0x2, 0x4, 0, 0x1000, 0x2000, 0x3000};
const uint32_t f3dex2AttrHandler[7] = {0x4, 0x2, 0x1, 0, 0x200, 0x400, 0x600};

// Uses the same index as ucode_handlers, and the two must be kept in step. F3D and F3DEX share one
// layout; S2DEX takes that of F3DEX2.
const uint32_t* const ucode_attr_handlers[ucode_max] = {
    f3dexAttrHandler, f3dexAttrHandler, f3dexAttrHandler, f3dexAttrHandler, f3dex2AttrHandler, f3dex2AttrHandler,
};

}  // namespace Fast
