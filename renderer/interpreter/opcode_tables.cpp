// The opcode tables of the microcode families, the RDP and the kit's own
// extension opcodes, with the names the graphics debugger shows.
#include <initializer_list>
#include <span>

#include "renderer/interpreter/interpreter.h"
#include "renderer/interpreter/list_handlers.h"

namespace Fast {

namespace {

struct Row {
    uint8_t opcode;
    const char* name;
    GfxOpcodeHandler handler = GfxHandlerNotYet;
};

constexpr GfxOpcodeTable Table(std::span<const Row> shared, std::initializer_list<Row> own) {
    GfxOpcodeTable t{};
    for (const Row& r : shared) t[r.opcode] = {r.name, r.handler};
    for (const Row& r : own) t[r.opcode] = {r.name, r.handler};
    return t;
}
constexpr GfxOpcodeTable Table(std::initializer_list<Row> rows) { return Table({}, rows); }

}  // namespace

GfxOpcodeTable rdpHandlers = Table({
    {0x45, "G_SETTILESIZE_INTERP"},
    {0x46, "G_SETTARGETINTERPINDEX"},
    {0xE4, "G_TEXRECT"},
    {0xE5, "G_TEXRECTFLIP"},
    {0xE6, "mRdpLOADSYNC"},
    {0xE7, "mRdpPIPESYNC"},
    {0xE8, "mRdpTILESYNC"},
    {0xE9, "mRdpFULLSYNC"},
    {0xEA, "G_SETKEYGB"},
    {0xEB, "G_SETKEYR"},
    {0xEC, "G_SETCONVERT"},
    {0xED, "G_SETSCISSOR"},
    {0xEE, "G_SETPRIMDEPTH"},
    {0xEF, "mRdpSETOTHERMODE"},
    {0xF0, "G_LOADTLUT"},
    {0xF2, "G_SETTILESIZE"},
    {0xF3, "G_LOADBLOCK"},
    {0xF4, "G_LOADTILE"},
    {0xF5, "G_SETTILE"},
    {0xF6, "G_FILLRECT"},
    {0xF7, "G_SETFILLCOLOR"},
    {0xF8, "G_SETFOGCOLOR"},
    {0xF9, "G_SETBLENDCOLOR"},
    {0xFA, "G_SETPRIMCOLOR"},
    {0xFB, "G_SETENVCOLOR"},
    {0xFC, "G_SETCOMBINE"},
    {0xFD, "G_SETTIMG"},
    {0xFE, "G_SETZIMG"},
    {0xFF, "G_SETCIMG"},
});

GfxOpcodeTable otrHandlers = Table({
    {0x20, "G_SETTIMG_OTR_HASH"},
    {0x21, "G_SETFB"},
    {0x22, "G_RESETFB"},
    {0x23, "G_SETTIMG_FB"},
    {0x24, "G_VTX_OTR_FILEPATH"},
    {0x25, "G_SETTIMG_OTR_FILEPATH"},
    {0x26, "G_TRI1_OTR"},
    {0x27, "G_DL_OTR_FILEPATH"},
    {0x28, "G_PUSHCD"},
    {0x29, "G_MTX_OTR_FILEPATH"},
    {0x31, "G_DL_OTR_HASH"},
    {0x32, "G_VTX_OTR_HASH"},
    {0x33, "G_MARKER"},
    {0x34, "G_INVALTEXCACHE"},
    {0x35, "G_BRANCH_Z_OTR"},
    {0x36, "G_MTX_OTR"},
    {0x37, "G_TEXRECT_WIDE"},
    {0x38, "G_FILLWIDERECT"},
    {0x39, "G_SETGRAYSCALE"},
    {0x3A, "G_EXTRAGEOMETRYMODE"},
    {0x3B, "G_COPYFB"},
    {0x3C, "G_IMAGERECT"},
    {0x3D, "G_DL_INDEX"},
    {0x3E, "G_READFB"},
    {0x3F, "G_REGBLENDEDTEX"},
    {0x40, "G_SETINTENSITY"},
    {0x42, "OTR_G_MOVEMEM_HASH"},
    {0x43, "G_PUSH_SHADER"},
    {0x44, "G_POP_SHADER"},
    {0x47, "G_LOADBLOCK_WIDE"},
    {0x48, "G_VTX_WIDE"},
    {0x49, "G_TRI1_WIDE"},
});

// The game's geometry commands; 0xDD (G_LOAD_UCODE) is taken before any table.
GfxOpcodeTable f3dex2Handlers = Table({
    {0x00, "G_NOOP"},
    {0x01, "G_VTX"},
    {0x02, "G_MODIFYVTX"},
    {0x03, "G_CULLDL"},
    {0x05, "G_TRI1"},
    {0x06, "G_TRI2"},
    {0x07, "G_QUAD"},
    {0xD7, "G_TEXTURE"},
    {0xD8, "G_POPMTX"},
    {0xD9, "G_GEOMETRYMODE"},
    {0xDA, "G_MTX"},
    {0xDB, "G_MOVEWORD"},
    {0xDC, "G_MOVEMEM"},
    {0xDE, "G_DL", GfxDlHandler},
    {0xDF, "G_ENDDL", GfxEndDlHandler},
    {0xE0, "G_SPNOOP"},
    {0xE2, "G_SETOTHERMODE_L"},
    {0xE3, "G_SETOTHERMODE_H"},
});

// The rows F3D and F3DEX share; 0x03 is the family's G_MOVEMEM, stored under
// the name the kit gives it.
constexpr Row kF3dFamily[] = {
    {0x00, "G_SPNOOP"},
    {0x01, "G_MTX"},
    {0x03, "G_POPMEM"},
    {0x06, "G_DL", GfxDlHandler},
    {0xB1, "G_TRI2"},
    {0xB2, "G_MODIFYVTX"},
    {0xB4, "mRdpHALF_1"},
    {0xB6, "G_CLEARGEOMETRYMODE"},
    {0xB7, "G_SETGEOMETRYMODE"},
    {0xB8, "G_ENDDL", GfxEndDlHandler},
    {0xB9, "G_SETOTHERMODE_L"},
    {0xBA, "G_SETOTHERMODE_H"},
    {0xBB, "G_TEXTURE"},
    {0xBC, "G_MOVEWORD"},
    {0xBD, "G_POPMTX"},
    {0xBE, "G_CULLDL"},
    {0xC0, "G_NOOP"},
};

// Each decodes its own G_VTX and G_TRI1; only F3DEX has G_QUAD.
GfxOpcodeTable f3dexHandlers = Table(std::span<const Row>(kF3dFamily), {
    {0x04, "G_VTX"},
    {0xB5, "G_QUAD"},
    {0xBF, "G_TRI1"},
});
GfxOpcodeTable f3dHandlers = Table(std::span<const Row>(kF3dFamily), {
    {0x04, "G_VTX"},
    {0xBF, "G_TRI1"},
});

GfxOpcodeTable s2dexHandlers = Table({
    {0x01, "G_OBJ_RECTANGLE"},
    {0x09, "G_BG_1CYC"},
    {0x0A, "G_BG_COPY"},
    {0x0B, "G_OBJ_RENDERMODE"},
    {0xDA, "G_OBJ_RECTANGLE_R"},
    {0xDE, "G_DL", GfxDlHandler},
    {0xDF, "G_ENDDL", GfxEndDlHandler},
});

GfxOpcodeTable* const ucode_handlers[ucode_max] = {
    &f3dHandlers, &f3dHandlers, &f3dexHandlers, &f3dexHandlers, &f3dex2Handlers, &s2dexHandlers,
};

const uint32_t f3dexAttrHandler[7] = {0x1, 0x2, 0x4, 0, 0x1000, 0x2000, 0x3000};
const uint32_t f3dex2AttrHandler[7] = {0x4, 0x2, 0x1, 0, 0x200, 0x400, 0x600};

const uint32_t* const ucode_attr_handlers[ucode_max] = {
    f3dexAttrHandler, f3dexAttrHandler, f3dexAttrHandler, f3dexAttrHandler, f3dex2AttrHandler, f3dex2AttrHandler,
};

}  // namespace Fast
