// The renderer keeps its own record of the OpenGL state it set and changes
// state only through that record; the GUI's back end changes state too, so
// every GUI step that touches OpenGL runs inside a GlStateKeeper, which puts
// back all the state the renderer keeps (and the bindings around it).
#pragma once

namespace Ship {

class GlStateKeeper {
public:
    GlStateKeeper();
    ~GlStateKeeper();
    GlStateKeeper(const GlStateKeeper&) = delete;
    GlStateKeeper& operator=(const GlStateKeeper&) = delete;

private:
    int drawFb_, readFb_, program_, activeTexture_, texture0_, textureActive_, arrayBuffer_, vertexArray_;
    int viewport_[4], scissorBox_[4];
    unsigned char blend_, depthTest_, stencilTest_, scissorTest_, cullFace_, polygonOffsetFill_;
    unsigned char depthMask_, colorMask_[4];
    int depthFunc_, stencilWriteMask_, blendSrcRgb_, blendDstRgb_, blendSrcAlpha_, blendDstAlpha_;
    int blendEqRgb_, blendEqAlpha_, unpackAlignment_, unpackRowLength_;
    float polygonOffsetFactor_, polygonOffsetUnits_;
};

// Draws to the window's own frame buffer (the GUI lies over the game's picture).
void BindWindowFramebuffer();

}  // namespace Ship
