// The rendering back end the display-list interpreter draws through. The
// OpenGL one is the renderer's; tests put a recording fake in its place.
#pragma once

#include "portkit/fast/gfx_types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace Fast {

struct ShaderProgram;  // the back end's own program record

using PixelPoint = std::pair<float, float>;

class GfxRenderingAPI {
public:
    virtual ~GfxRenderingAPI() = default;

    virtual const char* GetName() = 0;
    virtual int GetMaxTextureSize() = 0;
    // Whether clip depth runs 0..1, and whether the current frame buffer is drawn upside down.
    virtual void GetClipParameters(bool& zeroToOneDepth, bool& invertY) = 0;

    virtual void UnloadShader(ShaderProgram* program) = 0;
    virtual void LoadShader(ShaderProgram* program) = 0;
    virtual void ClearShaderCache() = 0;
    virtual ShaderProgram* CreateAndLoadNewShader(uint64_t items, uint64_t options) = 0;
    virtual ShaderProgram* LookupShader(uint64_t items, uint64_t options) = 0;
    virtual void ShaderGetInfo(ShaderProgram* program, uint8_t* inputCount, bool usedTextures[2]) = 0;

    virtual uint32_t NewTexture() = 0;
    virtual void SelectTexture(int unit, uint32_t texture) = 0;
    virtual void UploadTexture(const uint8_t* rgba, uint32_t width, uint32_t height) = 0;
    virtual void SetSamplerParameters(int unit, bool linear, uint32_t cms, uint32_t cmt) = 0;

    virtual void SetDepthTestAndMask(bool test, bool write) = 0;
    virtual void SetZmodeDecal(bool decal) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void SetScissor(int x, int y, int width, int height) = 0;
    virtual void SetUseAlpha(bool on) = 0;
    virtual void DrawTriangles(float buffer[], size_t floatCount, size_t triangleCount) = 0;

    virtual void Init() = 0;
    virtual void OnResize() = 0;
    virtual void StartFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void FinishRender() = 0;

    // Frame buffers: 0 is the window.
    virtual int CreateFramebuffer() = 0;
    virtual void UpdateFramebufferParameters(int id, uint32_t width, uint32_t height, uint32_t msaa, bool invertY,
                                             bool renderTarget, bool hasDepth, bool depthReadable) = 0;
    virtual void StartDrawToFramebuffer(int id, float scale) = 0;
    virtual void CopyFramebuffer(int destination, int source, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0,
                                 int dstY0, int dstX1, int dstY1) = 0;
    virtual void ClearFramebuffer(bool colour, bool depth) = 0;
    virtual void ClearDepthRegion(int x, int y, int width, int height) = 0;
    virtual void ClearDepthValue(float depth) = 0;
    // width x height pixels as RGBA5551, bottom row first.
    virtual void ReadFramebufferToCPU(int id, uint32_t width, uint32_t height, uint16_t* pixels) = 0;
    virtual void ResolveMSAAColorBuffer(int destination, int source) = 0;
    virtual std::map<PixelPoint, uint16_t> GetPixelDepth(int id, const std::set<PixelPoint>& points) = 0;
    virtual uint32_t GetFramebufferTextureId(int id) = 0;
    virtual void SelectTextureFb(int id) = 0;

    virtual void DeleteTexture(uint32_t texture) = 0;
    virtual void SetTextureFilter(FilteringMode mode) = 0;
    virtual FilteringMode GetTextureFilter() = 0;
    virtual void SetSrgbMode() = 0;
    // The handle the GUI draws a texture with.
    virtual void* GetTextureById(int id) = 0;
    virtual void SetCurrentPrimDepth(float depth) = 0;
};

}  // namespace Fast
