/*
 * Carries out the few OpenGL calls that a cleared frame needs, all on frame buffer 0. The calls
 * need a current GL context on the calling thread.
 */
#include "portkit/fast/gfx_clear_gl.h"

// Must precede the GL headers, or glext.h does not declare functions such as glBindFramebuffer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

namespace Fast {

int GfxRenderingAPIClearGL::GetMaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

void GfxRenderingAPIClearGL::ShaderGetInfo(ShaderProgram*, uint8_t* inputCount, bool usedTextures[2]) {
    if (inputCount) *inputCount = 0;
    if (usedTextures) usedTextures[0] = usedTextures[1] = false;
}

void GfxRenderingAPIClearGL::SetViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void GfxRenderingAPIClearGL::SetScissor(int x, int y, int width, int height) { glScissor(x, y, width, height); }

void GfxRenderingAPIClearGL::Init() {
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GfxRenderingAPIClearGL::EndFrame() { glFlush(); }

void GfxRenderingAPIClearGL::StartDrawToFramebuffer(int, float) { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void GfxRenderingAPIClearGL::ClearFramebuffer(bool colour, bool depth) {
    // glClear obeys the scissor box and the depth mask, so both are opened for the clear and put
    // back afterwards. Otherwise a small scissor would leave old pixels, and a closed mask would
    // leave the old depth.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear((colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void GfxRenderingAPIClearGL::ReadFramebufferToCPU(int id, uint32_t width, uint32_t height, uint16_t* pixels) {
    if (id != 0 || !pixels) return;
    // Widened to size_t before multiplying, so the byte count is not computed in 32 bits.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const uint8_t* p = &rgba[i * 4];
        // Keeps the top five bits of each colour and one bit of alpha: 255, 128, 0, 255 becomes
        // 31, 16, 0, 1, which packs to 0xFC01.
        pixels[i] = static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) << 1 | (p[3] ? 1 : 0));
    }
}

std::map<PixelPoint, uint16_t> GfxRenderingAPIClearGL::GetPixelDepth(int, const std::set<PixelPoint>& points) {
    // Nothing is drawn, so every point lies at the far plane.
    std::map<PixelPoint, uint16_t> out;
    // 0xFFFC is 65532, the far value of the depth queries.
    for (const PixelPoint& p : points) out[p] = 0xFFFC;
    return out;
}

}  // namespace Fast
