// The handlers the opcode tables point to, by the command each executes.
#pragma once

#include "portkit/fast/gfx_types.h"

namespace Fast {

// How a command enters another list: a call returns after it, a branch ends
// the list it leaves together with the target, a jump replaces the current
// position at the same level.
enum class ListEntry { kCall, kBranch, kJump };
// Enters the list at target from the command at *cmd; a null target is
// passed over. Returns what the handler returns.
bool GfxEnterList(F3DGfx** cmd, void* target, ListEntry how);

// G_DL: a call, or with the push flag a branch that ends the list it leaves.
bool GfxDlHandler(F3DGfx** cmd);
// G_ENDDL: resumes the list below, passing over every list that branched.
bool GfxEndDlHandler(F3DGfx** cmd);
// A row whose command has no effect (syncs, culling, the no-op forms).
bool GfxNothingHandler(F3DGfx** cmd);

// F3DEX2, the game's geometry commands.
bool GfxNoopHandler(F3DGfx** cmd);  // the debugger's open and close markers
bool GfxVtxHandler(F3DGfx** cmd);
bool GfxModifyVtxHandler(F3DGfx** cmd);
bool GfxTri1Handler(F3DGfx** cmd);
bool GfxTri2Handler(F3DGfx** cmd);  // G_TRI2 and G_QUAD
bool GfxTextureHandler(F3DGfx** cmd);
bool GfxPopMtxHandler(F3DGfx** cmd);
bool GfxGeometryModeHandler(F3DGfx** cmd);
bool GfxMtxHandler(F3DGfx** cmd);
bool GfxMoveWordHandler(F3DGfx** cmd);
bool GfxMoveMemHandler(F3DGfx** cmd);
bool GfxSetOtherModeLHandler(F3DGfx** cmd);
bool GfxSetOtherModeHHandler(F3DGfx** cmd);

// The F3D and F3DEX forms that differ.
bool GfxMtxF3dHandler(F3DGfx** cmd);
bool GfxMoveMemF3dHandler(F3DGfx** cmd);
bool GfxVtxF3dHandler(F3DGfx** cmd);
bool GfxVtxF3dexHandler(F3DGfx** cmd);
bool GfxQuadF3dexHandler(F3DGfx** cmd);
bool GfxClearGeometryModeHandler(F3DGfx** cmd);
bool GfxSetGeometryModeHandler(F3DGfx** cmd);
bool GfxSetOtherModeLF3dHandler(F3DGfx** cmd);
bool GfxSetOtherModeHF3dHandler(F3DGfx** cmd);
bool GfxMoveWordF3dHandler(F3DGfx** cmd);
bool GfxPopMtxF3dHandler(F3DGfx** cmd);
bool GfxTri1F3dHandler(F3DGfx** cmd);
bool GfxTri1F3dexHandler(F3DGfx** cmd);

// S2DEX; while the marker flag is set the copy forms draw nothing.
bool GfxObjRectangleHandler(F3DGfx** cmd);
bool GfxBgCopyHandler(F3DGfx** cmd);
bool GfxBg1cycHandler(F3DGfx** cmd);

// The RDP; the rectangles consume the two commands after them.
bool GfxTexRectHandler(F3DGfx** cmd);
bool GfxTexRectFlipHandler(F3DGfx** cmd);
bool GfxSetKeyGBHandler(F3DGfx** cmd);
bool GfxSetKeyRHandler(F3DGfx** cmd);
bool GfxSetConvertHandler(F3DGfx** cmd);
bool GfxSetScissorHandler(F3DGfx** cmd);
bool GfxSetPrimDepthHandler(F3DGfx** cmd);
bool GfxRdpSetOtherModeHandler(F3DGfx** cmd);
bool GfxLoadTlutHandler(F3DGfx** cmd);
bool GfxSetTileSizeHandler(F3DGfx** cmd);
bool GfxLoadBlockHandler(F3DGfx** cmd);
bool GfxLoadTileHandler(F3DGfx** cmd);
bool GfxSetTileHandler(F3DGfx** cmd);
bool GfxFillRectHandler(F3DGfx** cmd);
bool GfxSetFillColorHandler(F3DGfx** cmd);
bool GfxSetFogColorHandler(F3DGfx** cmd);
bool GfxSetBlendColorHandler(F3DGfx** cmd);
bool GfxSetEnvColorHandler(F3DGfx** cmd);
bool GfxSetPrimColorHandler(F3DGfx** cmd);
bool GfxSetCombineHandler(F3DGfx** cmd);
bool GfxSetTImgHandler(F3DGfx** cmd);
bool GfxSetZImgHandler(F3DGfx** cmd);
bool GfxSetCImgHandler(F3DGfx** cmd);
bool GfxSetTileSizeInterpHandler(F3DGfx** cmd);
bool GfxSetTargetInterpIndexHandler(F3DGfx** cmd);

// The kit's extension commands; several read the command after them.
bool GfxSetTImgOtrHashHandler(F3DGfx** cmd);
bool GfxSetFbHandler(F3DGfx** cmd);
bool GfxResetFbHandler(F3DGfx** cmd);
bool GfxSetTImgFbHandler(F3DGfx** cmd);
bool GfxVtxOtrFilePathHandler(F3DGfx** cmd);
bool GfxSetTImgOtrFilePathHandler(F3DGfx** cmd);
bool GfxTri1OtrHandler(F3DGfx** cmd);
bool GfxDlOtrFilePathHandler(F3DGfx** cmd);
bool GfxPushCdHandler(F3DGfx** cmd);
bool GfxMtxOtrFilePathHandler(F3DGfx** cmd);
bool GfxDlOtrHashHandler(F3DGfx** cmd);
bool GfxVtxOtrHashHandler(F3DGfx** cmd);
bool GfxMarkerHandler(F3DGfx** cmd);
bool GfxInvalTexCacheHandler(F3DGfx** cmd);
bool GfxBranchZOtrHandler(F3DGfx** cmd);
bool GfxMtxOtrHandler(F3DGfx** cmd);
bool GfxTexRectWideHandler(F3DGfx** cmd);
bool GfxFillWideRectHandler(F3DGfx** cmd);
bool GfxSetGrayscaleHandler(F3DGfx** cmd);
bool GfxExtraGeometryModeHandler(F3DGfx** cmd);
bool GfxCopyFbHandler(F3DGfx** cmd);
bool GfxImageRectHandler(F3DGfx** cmd);
bool GfxDlIndexHandler(F3DGfx** cmd);
bool GfxReadFbHandler(F3DGfx** cmd);
bool GfxRegBlendedTexHandler(F3DGfx** cmd);
bool GfxSetIntensityHandler(F3DGfx** cmd);
bool GfxMoveMemHashHandler(F3DGfx** cmd);
bool GfxPushShaderHandler(F3DGfx** cmd);
bool GfxPopShaderHandler(F3DGfx** cmd);
bool GfxLoadBlockWideHandler(F3DGfx** cmd);

}  // namespace Fast
