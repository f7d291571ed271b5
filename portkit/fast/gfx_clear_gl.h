// The OpenGL rendering back end until the renderer's own exists: it draws
// nothing, but clears, reads back and presents frame buffer 0 (the window)
// the way the full back end does, so the window shows a cleared frame.
#pragma once

#include "portkit/fast/gfx_rendering_api.h"

namespace Fast {

// A back end with no shaders, textures or extra frame buffers: the calls that would create them
// return 0 or null, and those that would use them do nothing. Callers must therefore not read a
// null shader or a 0 id as a sign to try again. The real work is the clear, the read-back, the
// viewport and scissor, and the flush at the end of a frame. The little state it keeps is the
// depth-write flag and the texture filter.
class GfxRenderingAPIClearGL final : public GfxRenderingAPI {
public:
    const char* GetName() override { return "OpenGL"; }
    int GetMaxTextureSize() override;
    // OpenGL's default clip depth runs from -1 to 1, hence false for the first.
    void GetClipParameters(bool& zeroToOneDepth, bool& invertY) override {
        zeroToOneDepth = false;
        invertY = false;
    }

    void UnloadShader(ShaderProgram*) override {}
    void LoadShader(ShaderProgram*) override {}
    void ClearShaderCache() override {}
    ShaderProgram* CreateAndLoadNewShader(uint64_t, uint64_t) override { return nullptr; }
    ShaderProgram* LookupShader(uint64_t, uint64_t) override { return nullptr; }
    void ShaderGetInfo(ShaderProgram*, uint8_t* inputCount, bool usedTextures[2]) override;

    uint32_t NewTexture() override { return 0; }
    void SelectTexture(int, uint32_t) override {}
    void UploadTexture(const uint8_t*, uint32_t, uint32_t) override {}
    void SetSamplerParameters(int, bool, uint32_t, uint32_t) override {}

    // Only records the flag and makes no GL call; ClearFramebuffer applies it when it restores the
    // depth mask.
    void SetDepthTestAndMask(bool, bool write) override { depthWrite_ = write; }
    void SetZmodeDecal(bool) override {}
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissor(int x, int y, int width, int height) override;
    void SetUseAlpha(bool) override {}
    void DrawTriangles(float[], size_t, size_t) override {}

    void Init() override;
    void OnResize() override {}
    void StartFrame() override {}
    void EndFrame() override;
    void FinishRender() override {}

    // 0 is also the window's id, so drawing to a buffer "created" here lands in the window.
    int CreateFramebuffer() override { return 0; }
    void UpdateFramebufferParameters(int, uint32_t, uint32_t, uint32_t, bool, bool, bool, bool) override {}
    void StartDrawToFramebuffer(int id, float scale) override;
    void CopyFramebuffer(int, int, int, int, int, int, int, int, int, int) override {}
    void ClearFramebuffer(bool colour, bool depth) override;
    void ClearDepthRegion(int, int, int, int) override {}
    void ClearDepthValue(float) override {}
    void ReadFramebufferToCPU(int id, uint32_t width, uint32_t height, uint16_t* pixels) override;
    void ResolveMSAAColorBuffer(int, int) override {}
    std::map<PixelPoint, uint16_t> GetPixelDepth(int, const std::set<PixelPoint>& points) override;
    uint32_t GetFramebufferTextureId(int) override { return 0; }
    void SelectTextureFb(int) override {}

    void DeleteTexture(uint32_t) override {}
    void SetTextureFilter(FilteringMode mode) override { filter_ = mode; }
    FilteringMode GetTextureFilter() override { return filter_; }
    void SetSrgbMode() override {}
    // Carries the number itself inside the pointer, so the result is a handle and must not be
    // dereferenced: id 5 becomes address 5.
    void* GetTextureById(int id) override { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
    void SetCurrentPrimDepth(float) override {}

private:
    // Starts false, so the first clear leaves depth writes off unless SetDepthTestAndMask has
    // asked for them.
    bool depthWrite_ = false;
    FilteringMode filter_ = FILTER_THREE_POINT;
};

}  // namespace Fast
