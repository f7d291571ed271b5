// The OpenGL rendering back end the display-list interpreter draws through:
// one generated program per combiner and clamp bits, the depth, decal,
// blend, texture-unit and scissor state behind caches, and the batches drawn
// with the decal rules, and the frame buffers the interpreter renders into
// (record 0 is the window). Main thread only, with the window's context
// current.
#pragma once

#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/gfx_opengl/decal_prim.h"
#include "renderer/gfx_opengl/program_text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ship {
class ConsoleVariable;
class ResourceManager;
}  // namespace Ship

extern "C" {
// Empties the interpreter's texture cache.
void gfx_texture_cache_clear(void);
}

namespace Fast {

// Every OpenGL call the back end makes is named here first, so that tests can
// see which calls a sequence of operations costs.
extern void (*gZp2GlTrace)(const char* call);

struct ShaderProgram {
    uint32_t openglProgramId = 0;
    uint8_t numInputs = 0;
    bool usedTextures[2] = {};
    bool usedMasks[2] = {};
    bool usedBlend[2] = {};
    uint8_t numFloats = 0;
    int attribLocations[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t attribSizes[16] = {};
    uint8_t numAttribs = 0;
    int frameCountLocation = -1;
    int noiseScaleLocation = -1;
    int pictureDepthLocation = -1;
    int pictureBlackLocation = -1;
    int primDepthLocation = -1;
    int textureWidthLocation = -1;
    int textureHeightLocation = -1;
    int textureFilteringLocation = -1;
    bool invisible = false;  // drawn with colour writes off
};

// Compiles and links the two texts; a failure writes its log to standard
// error and ends the program.
uint32_t CompileAndLinkProgram(const std::string& vertex, const std::string& fragment);

// Shader warm-up: this back end builds every program on first use, so it
// never starts one (false) and has none left to build.
bool Zp2ShadersBegin(const std::string& cachePath, const std::vector<std::string>& listPaths);
int Zp2ShadersLeft();

// One read-back pixel as the game's 16-bit colour: five bits each of red,
// green and blue, and one bit that is set when alpha is not 0.
inline uint16_t Rgba5551(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint16_t((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a ? 1 : 0));
}

class GfxRenderingAPIOGL final : public GfxRenderingAPI {
public:
    GfxRenderingAPIOGL(std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
                       std::shared_ptr<Ship::ResourceManager> resourceManager);

    const char* GetName() override { return "OpenGL"; }
    int GetMaxTextureSize() override;
    void GetClipParameters(bool& zeroToOneDepth, bool& invertY) override;

    void UnloadShader(ShaderProgram* program) override;
    void LoadShader(ShaderProgram* program) override;
    void ClearShaderCache() override;
    ShaderProgram* CreateAndLoadNewShader(uint64_t items, uint64_t options) override;
    ShaderProgram* LookupShader(uint64_t items, uint64_t options) override;
    void ShaderGetInfo(ShaderProgram* program, uint8_t* inputCount, bool usedTextures[2]) override;

    uint32_t NewTexture() override;
    void SelectTexture(int unit, uint32_t texture) override;
    void UploadTexture(const uint8_t* rgba, uint32_t width, uint32_t height) override;
    void SetSamplerParameters(int unit, bool linear, uint32_t cms, uint32_t cmt) override;

    void SetDepthTestAndMask(bool test, bool write) override;
    void SetZmodeDecal(bool decal) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissor(int x, int y, int width, int height) override;
    void SetUseAlpha(bool on) override;
    void DrawTriangles(float buffer[], size_t floatCount, size_t triangleCount) override;

    void Init() override;
    void OnResize() override {}
    void StartFrame() override { mFrameCount++; }
    void EndFrame() override;
    void FinishRender() override {}

    int CreateFramebuffer() override;
    void UpdateFramebufferParameters(int id, uint32_t width, uint32_t height, uint32_t msaa, bool invertY,
                                     bool renderTarget, bool hasDepth, bool depthReadable) override;
    void StartDrawToFramebuffer(int id, float scale) override;
    void CopyFramebuffer(int destination, int source, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0,
                         int dstY0, int dstX1, int dstY1) override;
    void ClearFramebuffer(bool colour, bool depth) override;
    void ClearDepthRegion(int x, int y, int width, int height) override;
    void ClearDepthValue(float depth) override;
    void ReadFramebufferToCPU(int id, uint32_t width, uint32_t height, uint16_t* pixels) override;
    void ResolveMSAAColorBuffer(int destination, int source) override;
    std::map<PixelPoint, uint16_t> GetPixelDepth(int id, const std::set<PixelPoint>& points) override;
    uint32_t GetFramebufferTextureId(int id) override;
    void SelectTextureFb(int id) override;

    void DeleteTexture(uint32_t texture) override;
    void SetTextureFilter(FilteringMode mode) override;
    FilteringMode GetTextureFilter() override { return mFilter; }
    void SetSrgbMode() override { mSrgbMode = true; }
    void* GetTextureById(int id) override { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
    void SetCurrentPrimDepth(float depth) override { mCurrentPrimDepth = depth; }

    // The four per-load uniforms, and the per-draw ones of the current program.
    void SetUniforms(ShaderProgram* program);
    void SetPerDrawUniforms();

private:
    static constexpr uint8_t kUnset = 255;
    static constexpr uint32_t kNoTexture = 0xFFFFFFFFu;

    struct TextureInfo {
        uint16_t width = 0, height = 0;
        uint16_t filtering = 0;  // 0: the texture asks for linear filtering
    };
    struct FramebufferOGL {
        uint32_t width = 0, height = 0;
        bool hasDepth = false;
        uint32_t msaa = 0;  // 1 or less: not multisampled
        bool invertY = false;
        uint32_t fbo = 0, colourTexture = 0, colourRenderbuffer = 0, depthRenderbuffer = 0;
    };

    void ApplyDepthState();
    void ApplyPolygonOffset();
    void DrawStencilDecal(size_t triangleCount);
    void SetActiveUnit(int unit);
    void SetScissorTest(bool on);
    void SetColourWrites(bool on);
    void BindAttributes(ShaderProgram* program);
    uint32_t FramebufferHeight() const;
    bool IsRecord(int id) const { return id >= 0 && size_t(id) < mFramebuffers.size(); }
    void BindCurrentFramebuffer();
    // Binds a texture on the active unit for setting it up, keeping the cache in step.
    void BindTextureHere(uint32_t texture);
    void RestoreDepthWrites();

    bool mDepthTest = false, mDepthWrite = false, mDecal = false;
    uint8_t mAppliedTest = kUnset, mAppliedWrite = kUnset, mAppliedDecal = kUnset, mAppliedDecalPrim = kUnset;
    uint8_t mAppliedOffsetDecal = kUnset;
    bool mSrgbMode = false;
    float mCurrentPrimDepth = 0.0f;
    std::shared_ptr<Ship::ConsoleVariable> mConsoleVariables;
    std::shared_ptr<Ship::ResourceManager> mResourceManager;

    std::vector<TextureInfo> mTextures;
    uint32_t mCurrentTexture[6] = {0, 0, 0, 0, 0, 0};
    uint32_t mBoundTexture[6] = {kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture, kNoTexture};
    int mAddressedUnit = 0;
    uint8_t mActiveUnit = kUnset, mBlend = kUnset, mScissorTest = kUnset, mColourWrites = kUnset;

    std::map<std::pair<uint64_t, uint32_t>, std::unique_ptr<ShaderProgram>> mPrograms;
    std::vector<std::unique_ptr<ShaderProgram>> mForgotten;  // kept so held pointers stay valid
    ShaderProgram* mCurrentProgram = nullptr;
    ShaderProgram* mEnabledProgram = nullptr;

    uint32_t mVbo = 0;
    std::vector<FramebufferOGL> mFramebuffers;
    uint32_t mPixelDepthFbo = 0, mPixelDepthRenderbuffer = 0, mPixelDepthWidth = 1;
    int mCurrentFramebuffer = 0;
    float mNoiseScale = 1.0f;
    int mFrameCount = 0;
    int mMaxMsaa = 1;
    float mDecalFactor = -2.0f;
    int mStencilRef = 0;

    FilteringMode mFilter = FILTER_THREE_POINT;
};

}  // namespace Fast
