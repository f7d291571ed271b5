/*
 * Copies OpenGL state into the keeper's fields on construction and writes it back on destruction,
 * so a scope that holds one may change the covered state freely. Both halves work on whichever
 * context is current, so the same one must be current at both ends. Only what the constructor
 * reads comes back: further state needs a field, a read and a write.
 */
#include "portkit/gui/gl_state.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace Ship {
namespace {

void Enable(GLenum cap, unsigned char on) {
    if (on) glEnable(cap);
    else glDisable(cap);
}

// A query that OpenGL rejects writes nothing, so the result is then 0 instead of an indeterminate
// value.
int Get(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

}  // namespace

GlStateKeeper::GlStateKeeper() {
    drawFb_ = Get(GL_DRAW_FRAMEBUFFER_BINDING);
    readFb_ = Get(GL_READ_FRAMEBUFFER_BINDING);
    program_ = Get(GL_CURRENT_PROGRAM);
    activeTexture_ = Get(GL_ACTIVE_TEXTURE);
    // Texture bindings belong to a unit, and this reads the unit active on entry. With unit 2
    // active, unit 2's texture is saved here and unit 0's after the switch below.
    textureActive_ = Get(GL_TEXTURE_BINDING_2D);
    glActiveTexture(GL_TEXTURE0);
    texture0_ = Get(GL_TEXTURE_BINDING_2D);
    // Saving must leave the state as it found it, so the switch to unit 0 is undone at once.
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    arrayBuffer_ = Get(GL_ARRAY_BUFFER_BINDING);
    vertexArray_ = Get(GL_VERTEX_ARRAY_BINDING);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
    blend_ = glIsEnabled(GL_BLEND);
    depthTest_ = glIsEnabled(GL_DEPTH_TEST);
    stencilTest_ = glIsEnabled(GL_STENCIL_TEST);
    scissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
    cullFace_ = glIsEnabled(GL_CULL_FACE);
    polygonOffsetFill_ = glIsEnabled(GL_POLYGON_OFFSET_FILL);
    GLboolean b;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &b);
    depthMask_ = b;
    GLboolean cm[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, cm);
    for (int i = 0; i < 4; ++i) colorMask_[i] = cm[i];
    depthFunc_ = Get(GL_DEPTH_FUNC);
    stencilWriteMask_ = Get(GL_STENCIL_WRITEMASK);
    blendSrcRgb_ = Get(GL_BLEND_SRC_RGB);
    blendDstRgb_ = Get(GL_BLEND_DST_RGB);
    blendSrcAlpha_ = Get(GL_BLEND_SRC_ALPHA);
    blendDstAlpha_ = Get(GL_BLEND_DST_ALPHA);
    blendEqRgb_ = Get(GL_BLEND_EQUATION_RGB);
    blendEqAlpha_ = Get(GL_BLEND_EQUATION_ALPHA);
    unpackAlignment_ = Get(GL_UNPACK_ALIGNMENT);
    unpackRowLength_ = Get(GL_UNPACK_ROW_LENGTH);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &polygonOffsetFactor_);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &polygonOffsetUnits_);
}

GlStateKeeper::~GlStateKeeper() {
    // Draw and read targets are put back separately because they may differ, while a bind to
    // GL_FRAMEBUFFER replaces both.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFb_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFb_));
    glUseProgram(static_cast<GLuint>(program_));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture0_));
    // The saved unit comes last so that it stays active. If it was unit 0, both binds name the
    // same texture.
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureActive_));
    glBindVertexArray(static_cast<GLuint>(vertexArray_));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
    Enable(GL_BLEND, blend_);
    Enable(GL_DEPTH_TEST, depthTest_);
    Enable(GL_STENCIL_TEST, stencilTest_);
    Enable(GL_SCISSOR_TEST, scissorTest_);
    Enable(GL_CULL_FACE, cullFace_);
    Enable(GL_POLYGON_OFFSET_FILL, polygonOffsetFill_);
    glDepthMask(depthMask_);
    glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
    glDepthFunc(static_cast<GLenum>(depthFunc_));
    glStencilMask(static_cast<GLuint>(stencilWriteMask_));
    glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb_), static_cast<GLenum>(blendEqAlpha_));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb_), static_cast<GLenum>(blendDstRgb_),
                        static_cast<GLenum>(blendSrcAlpha_), static_cast<GLenum>(blendDstAlpha_));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength_);
    glPolygonOffset(polygonOffsetFactor_, polygonOffsetUnits_);
}

// Sets the read target as well as the draw target.
void BindWindowFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

}  // namespace Ship
