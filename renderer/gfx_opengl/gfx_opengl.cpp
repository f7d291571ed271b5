#include "renderer/gfx_opengl/gfx_opengl.h"

#include "port/menu/settings_hooks.h"
#include "portkit/core/console_variable.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
bool g_zp2_decal_prim = false;
}

namespace Fast {

void (*gZp2GlTrace)(const char* call) = nullptr;

namespace {

// Names the call for the trace, then makes it.
template <typename Fn, typename... Args>
auto Gl(const char* name, Fn fn, Args... args) {
    if (gZp2GlTrace) gZp2GlTrace(name);
    return fn(args...);
}
#define GL(fn, ...) Gl(#fn, fn __VA_OPT__(, ) __VA_ARGS__)

[[noreturn]] void FailWithLog(const char* what, const std::string& log) {
    fputs(what, stderr);
    fprintf(stderr, "%s\n", log.c_str());
    abort();
}

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

GLuint Compile(GLenum type, const std::string& text, const char* failure) {
    const GLuint shader = GL(glCreateShader, type);
    const GLchar* source = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    GL(glShaderSource, shader, 1, &source, &length);
    GL(glCompileShader, shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) FailWithLog(failure, ShaderLog(shader));
    return shader;
}

GLint WrapMode(uint32_t cm) {
    switch (cm) {
        case 0: return GL_REPEAT;
        case 1: return GL_MIRRORED_REPEAT;
        case 2: return GL_CLAMP_TO_EDGE;
        case 3: return GL_MIRROR_CLAMP_TO_EDGE;
        // The kit handed OpenGL a 0 here, which it refuses, keeping the old
        // wrap; a mode the tile cannot hold wraps as mode 0 does.
        default: return GL_REPEAT;
    }
}

}  // namespace

uint32_t CompileAndLinkProgram(const std::string& vertex, const std::string& fragment) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, "Vertex shader compilation failed\n");
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, "Fragment shader compilation failed\n");
    const GLuint program = GL(glCreateProgram);
    GL(glAttachShader, program, vs);
    GL(glAttachShader, program, fs);
    GL(glLinkProgram, program);
    // A program that failed to link cannot be used: OpenGL would keep the
    // previous one bound and draw this one's triangles with it.
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        FailWithLog("Shader program link failed\n", log.c_str());
    }
    return program;
}

GfxRenderingAPIOGL::GfxRenderingAPIOGL(std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
                                       std::shared_ptr<Ship::ResourceManager> resourceManager)
    : mConsoleVariables(std::move(consoleVariables)), mResourceManager(std::move(resourceManager)) {}

void GfxRenderingAPIOGL::GetClipParameters(bool& zeroToOneDepth, bool& invertY) {
    zeroToOneDepth = false;
    invertY = mCurrentFramebuffer >= 0 && size_t(mCurrentFramebuffer) < mFramebuffers.size() &&
              mFramebuffers[size_t(mCurrentFramebuffer)].invertY;
}

// ---- programs

void GfxRenderingAPIOGL::UnloadShader(ShaderProgram* program) {
    if (!program || program != mEnabledProgram) return;
    for (int i = 0; i < program->numAttribs; i++)
        if (program->attribLocations[i] >= 0) GL(glDisableVertexAttribArray, GLuint(program->attribLocations[i]));
    mEnabledProgram = nullptr;
}

void GfxRenderingAPIOGL::BindAttributes(ShaderProgram* program) {
    const GLsizei stride = GLsizei(program->numFloats * sizeof(float));
    size_t offset = 0;
    for (int i = 0; i < program->numAttribs; i++) {
        const int location = program->attribLocations[i];
        if (location >= 0) {
            GL(glEnableVertexAttribArray, GLuint(location));
            GL(glVertexAttribPointer, GLuint(location), GLint(program->attribSizes[i]), GLenum(GL_FLOAT),
               GLboolean(GL_FALSE), stride, reinterpret_cast<const void*>(offset * sizeof(float)));
        }
        offset += program->attribSizes[i];
    }
}

void GfxRenderingAPIOGL::LoadShader(ShaderProgram* program) {
    mCurrentProgram = program;
    if (!program) return;
    if (program != mEnabledProgram) {
        UnloadShader(mEnabledProgram);
        GL(glUseProgram, program->openglProgramId);
        BindAttributes(program);
        mEnabledProgram = program;
    }
    SetUniforms(program);
}

void GfxRenderingAPIOGL::SetUniforms(ShaderProgram* program) {
    GL(glUniform1i, program->frameCountLocation, mFrameCount);
    GL(glUniform1f, program->noiseScaleLocation, mNoiseScale);
    GL(glUniform1f, program->pictureDepthLocation, g_zp2_picture_depth);
    GL(glUniform1f, program->pictureBlackLocation, g_zp2_picture_black);
}

void GfxRenderingAPIOGL::SetPerDrawUniforms() {
    ShaderProgram* program = mCurrentProgram;
    if (!program) return;
    GL(glUniform1f, program->primDepthLocation, mCurrentPrimDepth);
    if (!program->usedTextures[0] && !program->usedTextures[1]) return;
    GLint filtering[2], width[2], height[2];
    for (int t = 0; t < 2; t++) {
        const uint32_t name = mCurrentTexture[t];
        const TextureInfo info = name < mTextures.size() ? mTextures[name] : TextureInfo{};
        filtering[t] = info.filtering;
        width[t] = info.width;
        height[t] = info.height;
    }
    GL(glUniform1iv, program->textureFilteringLocation, 2, static_cast<const GLint*>(filtering));
    GL(glUniform1iv, program->textureWidthLocation, 2, static_cast<const GLint*>(width));
    GL(glUniform1iv, program->textureHeightLocation, 2, static_cast<const GLint*>(height));
}

void GfxRenderingAPIOGL::ClearShaderCache() {
    // The enabled program's arrays would otherwise stay on with its layout.
    UnloadShader(mEnabledProgram);
    mCurrentProgram = nullptr;
    for (auto& [key, program] : mPrograms) mForgotten.push_back(std::move(program));
    mPrograms.clear();
}

ShaderProgram* GfxRenderingAPIOGL::LookupShader(uint64_t items, uint64_t options) {
    auto found = mPrograms.find({items, uint32_t(options)});
    return found == mPrograms.end() ? nullptr : found->second.get();
}

ShaderProgram* GfxRenderingAPIOGL::CreateAndLoadNewShader(uint64_t items, uint64_t options) {
    CCFeatures f{};
    gfx_cc_get_features(items, options, &f);
    const ProgramText text = GenerateProgramText(f, mFilter, mSrgbMode);
    const GLuint id = CompileAndLinkProgram(text.vertex, text.fragment);

    auto& slot = mPrograms[{items, uint32_t(options)}];
    if (slot) mForgotten.push_back(std::move(slot));
    slot = std::make_unique<ShaderProgram>();
    ShaderProgram* p = slot.get();
    p->openglProgramId = id;

    auto attribute = [&](const std::string& name, int size) {
        p->attribLocations[p->numAttribs] = GL(glGetAttribLocation, id, name.c_str());
        p->attribSizes[p->numAttribs] = uint8_t(size);
        p->numAttribs++;
    };
    attribute("aVtxPos", 4);
    for (int t = 0; t < 2; t++) {
        if (!f.used_textures[t]) continue;
        attribute("aTexCoord" + std::to_string(t), 2);
        if (f.clamp[t][0]) attribute("aTexClampS" + std::to_string(t), 1);
        if (f.clamp[t][1]) attribute("aTexClampT" + std::to_string(t), 1);
    }
    if (f.opt_fog) attribute("aFog", 4);
    if (f.opt_grayscale) attribute("aGrayscaleColor", 4);
    for (int i = 1; i <= f.num_inputs; i++) attribute("aInput" + std::to_string(i), f.opt_alpha ? 4 : 3);

    p->numInputs = uint8_t(f.num_inputs);
    for (int t = 0; t < 2; t++) {
        p->usedTextures[t] = f.used_textures[t];
        p->usedMasks[t] = f.used_masks[t];
        p->usedBlend[t] = f.used_blend[t];
    }
    p->numFloats = uint8_t(text.floatsPerVertex);
    p->invisible = f.opt_invisible;

    auto uniform = [id](const char* name) { return GL(glGetUniformLocation, id, name); };
    p->frameCountLocation = uniform("frame_count");
    p->noiseScaleLocation = uniform("noise_scale");
    p->pictureDepthLocation = uniform("picture_depth");
    p->pictureBlackLocation = uniform("picture_black");
    p->primDepthLocation = uniform("prim_depth");
    p->textureWidthLocation = uniform("texture_width");
    p->textureHeightLocation = uniform("texture_height");
    p->textureFilteringLocation = uniform("texture_filtering");

    LoadShader(p);
    const char* const samplers[3][2] = {{"uTex0", "uTex1"}, {"uTexMask0", "uTexMask1"}, {"uTexBlend0", "uTexBlend1"}};
    const bool* used[3] = {p->usedTextures, p->usedMasks, p->usedBlend};
    for (int kind = 0; kind < 3; kind++)
        for (int t = 0; t < 2; t++)
            if (used[kind][t]) GL(glUniform1i, uniform(samplers[kind][t]), 2 * kind + t);
    return p;
}

void GfxRenderingAPIOGL::ShaderGetInfo(ShaderProgram* program, uint8_t* inputCount, bool usedTextures[2]) {
    if (inputCount) *inputCount = program ? program->numInputs : 0;
    if (usedTextures) {
        usedTextures[0] = program && program->usedTextures[0];
        usedTextures[1] = program && program->usedTextures[1];
    }
}

// ---- textures

uint32_t GfxRenderingAPIOGL::NewTexture() {
    GLuint name = 0;
    GL(glGenTextures, 1, &name);
    if (name >= mTextures.size()) mTextures.resize(size_t(name) + 1);
    return name;
}

void GfxRenderingAPIOGL::SetActiveUnit(int unit) {
    if (mActiveUnit == unit) return;
    GL(glActiveTexture, GLenum(GL_TEXTURE0 + unit));
    mActiveUnit = uint8_t(unit);
}

void GfxRenderingAPIOGL::SelectTexture(int unit, uint32_t texture) {
    SetActiveUnit(unit);
    if (mBoundTexture[unit] != texture) {
        GL(glBindTexture, GLenum(GL_TEXTURE_2D), texture);
        mBoundTexture[unit] = texture;
    }
    mCurrentTexture[unit] = texture;
    mAddressedUnit = unit;
}

void GfxRenderingAPIOGL::UploadTexture(const uint8_t* rgba, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;
    SetActiveUnit(mAddressedUnit);
    GL(glTexImage2D, GLenum(GL_TEXTURE_2D), 0, GLint(GL_RGBA), GLsizei(width), GLsizei(height), 0, GLenum(GL_RGBA),
       GLenum(GL_UNSIGNED_BYTE), static_cast<const void*>(rgba));
    const uint32_t name = mCurrentTexture[mAddressedUnit];
    if (name >= mTextures.size()) mTextures.resize(size_t(name) + 1);
    mTextures[name].width = uint16_t(width);
    mTextures[name].height = uint16_t(height);
}

void GfxRenderingAPIOGL::SetSamplerParameters(int unit, bool linear, uint32_t cms, uint32_t cmt) {
    SetActiveUnit(unit);
    // Three-point filtering samples nearest texels and filters in the program.
    const GLint filter = mFilter == FILTER_LINEAR && linear ? GL_LINEAR : GL_NEAREST;
    GL(glTexParameteri, GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MIN_FILTER), filter);
    GL(glTexParameteri, GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MAG_FILTER), filter);
    GL(glTexParameteri, GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_WRAP_S), WrapMode(cms));
    GL(glTexParameteri, GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_WRAP_T), WrapMode(cmt));
    const uint32_t name = mCurrentTexture[unit];
    if (name >= mTextures.size()) mTextures.resize(size_t(name) + 1);
    mTextures[name].filtering = linear ? 0 : 1;
}

void GfxRenderingAPIOGL::DeleteTexture(uint32_t texture) {
    GL(glDeleteTextures, 1, &texture);
    // OpenGL unbinds a deleted texture and hands its name out again, so a
    // bound-name cache still holding it would skip the next bind of that name.
    for (uint32_t& bound : mBoundTexture)
        if (bound == texture) bound = kNoTexture;
}

void GfxRenderingAPIOGL::SetTextureFilter(FilteringMode mode) {
    // Imports carry the filtering they were made with.
    gfx_texture_cache_clear();
    mFilter = mode;
}

// ---- state

void GfxRenderingAPIOGL::SetDepthTestAndMask(bool test, bool write) {
    mDepthTest = test;
    mDepthWrite = write;
}

void GfxRenderingAPIOGL::SetZmodeDecal(bool decal) { mDecal = decal; }

void GfxRenderingAPIOGL::SetViewport(int x, int y, int width, int height) {
    GL(glViewport, x, y, width, height);
}

void GfxRenderingAPIOGL::SetScissor(int x, int y, int width, int height) {
    // OpenGL refuses a negative side and keeps the previous box.
    GL(glScissor, x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void GfxRenderingAPIOGL::SetUseAlpha(bool on) {
    if (mBlend == uint8_t(on)) return;
    if (on) GL(glEnable, GLenum(GL_BLEND));
    else GL(glDisable, GLenum(GL_BLEND));
    mBlend = on;
}

void GfxRenderingAPIOGL::SetScissorTest(bool on) {
    if (mScissorTest == uint8_t(on)) return;
    if (on) GL(glEnable, GLenum(GL_SCISSOR_TEST));
    else GL(glDisable, GLenum(GL_SCISSOR_TEST));
    mScissorTest = on;
}

void GfxRenderingAPIOGL::SetColourWrites(bool on) {
    if (mColourWrites == uint8_t(on)) return;
    const GLboolean b = on ? GL_TRUE : GL_FALSE;
    GL(glColorMask, b, b, b, b);
    mColourWrites = on;
}

uint32_t GfxRenderingAPIOGL::FramebufferHeight() const {
    return mCurrentFramebuffer >= 0 && size_t(mCurrentFramebuffer) < mFramebuffers.size()
               ? mFramebuffers[size_t(mCurrentFramebuffer)].height
               : 0;
}

void GfxRenderingAPIOGL::ApplyDepthState() {
    if (mAppliedTest == uint8_t(mDepthTest) && mAppliedWrite == uint8_t(mDepthWrite) &&
        mAppliedDecal == uint8_t(mDecal) && mAppliedDecalPrim == uint8_t(g_zp2_decal_prim))
        return;
    if (mDepthTest || mDepthWrite) {
        GL(glEnable, GLenum(GL_DEPTH_TEST));
        GL(glDepthMask, GLboolean(mDepthWrite ? GL_TRUE : GL_FALSE));
        const GLenum func = !mDepthTest       ? GL_ALWAYS
                            : g_zp2_decal_prim ? GL_EQUAL
                            : mDecal           ? GL_LEQUAL
                                               : GL_LESS;
        GL(glDepthFunc, func);
    } else {
        GL(glDisable, GLenum(GL_DEPTH_TEST));
    }
    mAppliedTest = mDepthTest;
    mAppliedWrite = mDepthWrite;
    mAppliedDecal = mDecal;
    mAppliedDecalPrim = g_zp2_decal_prim;
}

void GfxRenderingAPIOGL::ApplyPolygonOffset() {
    if (mAppliedOffsetDecal == uint8_t(mDecal)) return;
    if (mDecal) {
        const int mode = mConsoleVariables ? mConsoleVariables->GetInteger("gZFightingMode", 0) : 0;
        const float height = float(FramebufferHeight());
        mDecalFactor = mode == 2 ? height / -100.0f : mode == 1 ? height / -120.0f : -2.0f;
        GL(glPolygonOffset, mDecalFactor, -2.0f);
        GL(glEnable, GLenum(GL_POLYGON_OFFSET_FILL));
    } else {
        GL(glPolygonOffset, 0.0f, 0.0f);
        GL(glDisable, GLenum(GL_POLYGON_OFFSET_FILL));
    }
    mAppliedOffsetDecal = mDecal;
}

void GfxRenderingAPIOGL::DrawTriangles(float buffer[], size_t floatCount, size_t triangleCount) {
    ApplyDepthState();
    ApplyPolygonOffset();
    SetPerDrawUniforms();
    GL(glBufferData, GLenum(GL_ARRAY_BUFFER), GLsizeiptr(floatCount * sizeof(float)),
       static_cast<const void*>(buffer), GLenum(GL_STREAM_DRAW));
    SetColourWrites(!(mCurrentProgram && mCurrentProgram->invisible));
    if (mDecal && mDepthTest && !g_zp2_decal_prim) DrawStencilDecal(triangleCount);
    else GL(glDrawArrays, GLenum(GL_TRIANGLES), 0, GLsizei(3 * triangleCount));
}

void GfxRenderingAPIOGL::DrawStencilDecal(size_t triangleCount) {
    if (++mStencilRef > 255) {
        mStencilRef = 1;
        const bool scissor = mScissorTest == 1;
        SetScissorTest(false);
        GL(glStencilMask, GLuint(255));
        GL(glClear, GLbitfield(GL_STENCIL_BUFFER_BIT));
        if (scissor) SetScissorTest(true);
    }
    const uint32_t height = FramebufferHeight();
    const float markFactor = height > 240 ? float(height) * 2.0f / 240.0f : 2.0f;
    const bool colour = mColourWrites == 1;

    // Marking: where the decal, pushed well back, is not in front of what is there.
    GL(glEnable, GLenum(GL_STENCIL_TEST));
    GL(glStencilMask, GLuint(255));
    GL(glStencilFunc, GLenum(GL_ALWAYS), mStencilRef, GLuint(255));
    GL(glStencilOp, GLenum(GL_KEEP), GLenum(GL_KEEP), GLenum(GL_REPLACE));
    GL(glDepthFunc, GLenum(GL_GEQUAL));
    GL(glDepthMask, GLboolean(GL_FALSE));
    SetColourWrites(false);
    GL(glPolygonOffset, markFactor, 512.0f);
    GL(glDrawArrays, GLenum(GL_TRIANGLES), 0, GLsizei(3 * triangleCount));

    // Drawing, only on the marked pixels.
    GL(glStencilFunc, GLenum(GL_EQUAL), mStencilRef, GLuint(255));
    GL(glStencilMask, GLuint(0));
    GL(glDepthFunc, GLenum(GL_LEQUAL));
    GL(glDepthMask, GLboolean(mDepthWrite ? GL_TRUE : GL_FALSE));
    SetColourWrites(colour);
    GL(glPolygonOffset, mDecalFactor, -2.0f);
    GL(glDrawArrays, GLenum(GL_TRIANGLES), 0, GLsizei(3 * triangleCount));

    GL(glDisable, GLenum(GL_STENCIL_TEST));
    GL(glStencilMask, GLuint(255));
}

// ---- frame

void GfxRenderingAPIOGL::Init() {
    GL(glGenBuffers, 1, &mVbo);
    GL(glBindBuffer, GLenum(GL_ARRAY_BUFFER), mVbo);
    GL(glEnable, GLenum(GL_DEPTH_CLAMP));
    GL(glDepthFunc, GLenum(GL_LEQUAL));
    GL(glBlendFunc, GLenum(GL_SRC_ALPHA), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    mFramebuffers.assign(1, Framebuffer{});
    mCurrentFramebuffer = 0;
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    mMaxMsaa = samples > 0 ? samples : 1;
}

void GfxRenderingAPIOGL::EndFrame() { GL(glFlush); }

void GfxRenderingAPIOGL::UpdateFramebufferParameters(int id, uint32_t width, uint32_t height, uint32_t msaa,
                                                     bool invertY, bool, bool hasDepth, bool) {
    if (id < 0 || size_t(id) >= mFramebuffers.size()) return;
    // The window's record only notes what it is.
    Framebuffer& fb = mFramebuffers[size_t(id)];
    fb.width = width ? width : 1;
    fb.height = height ? height : 1;
    fb.msaa = msaa < uint32_t(mMaxMsaa) ? msaa : uint32_t(mMaxMsaa);
    fb.invertY = invertY;
    fb.hasDepth = hasDepth;
}

void GfxRenderingAPIOGL::StartDrawToFramebuffer(int id, float scale) {
    if (scale != 0.0f) mNoiseScale = 1.0f / scale;
    if (id < 0 || size_t(id) >= mFramebuffers.size()) return;
    mClearOnly.StartDrawToFramebuffer(id, scale);
    mCurrentFramebuffer = id;
}

void GfxRenderingAPIOGL::ClearFramebuffer(bool colour, bool depth) {
    const bool scissor = mScissorTest == 1, colourWrites = mColourWrites != 0;
    SetScissorTest(false);
    SetColourWrites(true);  // an invisible program's draw leaves them off
    GL(glDepthMask, GLboolean(GL_TRUE));
    GL(glClearColor, 0.0f, 0.0f, 0.0f, 1.0f);
    GL(glClear, GLbitfield((colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0)));
    // Back to what the depth cache says OpenGL holds.
    GL(glDepthMask, GLboolean(mAppliedWrite == 0 ? GL_FALSE : GL_TRUE));
    SetColourWrites(colourWrites);
    SetScissorTest(scissor);
}

}  // namespace Fast
