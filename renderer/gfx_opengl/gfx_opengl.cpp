/*
 * Carries out the renderer's drawing requests with OpenGL: it builds and caches shader programs,
 * uploads textures, draws triangle batches, and manages, copies and reads frame buffers. Init has
 * to run first with a current context, since it makes the vertex buffer the draws fill and the
 * window's frame-buffer record at index 0. Programs are looked up or created, then loaded;
 * textures are selected before they are uploaded or given sampler settings. Depth and decal
 * settings are only recorded when they are set, and DrawTriangles sends them just before drawing.
 * Several members mirror what OpenGL was last told so repeated calls can be skipped, which means
 * code that changes such state directly must put it back or update the mirror.
 */
#include "renderer/gfx_opengl/gfx_opengl.h"

#include "port/menu/settings_hooks.h"
#include "portkit/core/console_variable.h"

// glext.h declares the newer entry points as ordinary functions only if this is defined before it
// is first included; without it the calls below would not compile.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
// ApplyDepthState compares this with the value it last applied, so submission may flip it between
// two draws without any further call here.
bool g_zp2_decal_prim = false;
}

namespace Fast {

// Receives the function's name before each call made through the GL macro; null turns tracing off.
// Queries made directly, such as glGetIntegerv and glIsEnabled, do not pass through it.
void (*gZp2GlTrace)(const char* call) = nullptr;

namespace {

// Names the call for the trace, then makes it.
template <typename Fn, typename... Args>
auto Gl(const char* name, Fn fn, Args... args) {
    if (gZp2GlTrace) gZp2GlTrace(name);
    // The arguments are variables by now, and an int variable holding 0 does not convert to a
    // pointer as a literal would. That is why the callers hand over pointer arguments already
    // typed as pointers.
    return fn(args...);
}
// The stringised name feeds the trace. __VA_OPT__ drops the comma when there are no arguments, as
// for glCreateProgram and glFlush.
#define GL(fn, ...) Gl(#fn, fn __VA_OPT__(, ) __VA_ARGS__)

// Never returns, so code after a failed compile or link need not handle a half-built program.
[[noreturn]] void FailWithLog(const char* what, const std::string& log) {
    fputs(what, stderr);
    fprintf(stderr, "%s\n", log.c_str());
    abort();
}

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated, so the buffer stays usable when the driver reports an empty
    // log.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // Going through c_str cuts the string at its first NUL; the reported length counts the
    // terminator, which would otherwise stay inside the returned string.
    return log.c_str();
}

// Returns a compiled shader object or ends the process with the driver's log, so the caller needs
// no check of its own. The failure text is printed as it is and must bring its own line break.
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

// The value works as two bits: 1 mirrors and 2 clamps, so 3 is mirror once, then clamp.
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

// Compiles both stages and links them; what comes back is a linked program, since a failure in
// either step aborts.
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

// The body makes no OpenGL call; what needs a context waits for Init. The console variables may be
// null, in which case ApplyPolygonOffset uses mode 0.
GfxRenderingAPIOGL::GfxRenderingAPIOGL(std::shared_ptr<Ship::ConsoleVariable> consoleVariables,
                                       std::shared_ptr<Ship::ResourceManager> resourceManager)
    : mConsoleVariables(std::move(consoleVariables)), mResourceManager(std::move(resourceManager)) {}

// OpenGL's clip-space depth runs from -1 to 1, hence the constant false. A current index without a
// record reports an upright image instead of reading past the list.
void GfxRenderingAPIOGL::GetClipParameters(bool& zeroToOneDepth, bool& invertY) {
    zeroToOneDepth = false;
    invertY = mCurrentFramebuffer >= 0 && size_t(mCurrentFramebuffer) < mFramebuffers.size() &&
              mFramebuffers[size_t(mCurrentFramebuffer)].invertY;
}

// ---- programs

void GfxRenderingAPIOGL::UnloadShader(ShaderProgram* program) {
    // Only the enabled program has its arrays switched on, so a call for another program, or for
    // null, changes nothing. An attribute location is negative when the linker dropped the unused
    // attribute.
    if (!program || program != mEnabledProgram) return;
    for (int i = 0; i < program->numAttribs; i++)
        if (program->attribLocations[i] >= 0) GL(glDisableVertexAttribArray, GLuint(program->attribLocations[i]));
    // mCurrentProgram stays as it was. With no enabled program noted, the next LoadShader binds
    // the program and its arrays again even if it is the same one.
    mEnabledProgram = nullptr;
}

// Describes one interleaved vertex by walking the attributes in the order CreateAndLoadNewShader
// registered them. With a position of 4 floats, a texture coordinate of 2 and one input of 4, the
// byte offsets are 0, 16 and 24 and the stride is 40.
void GfxRenderingAPIOGL::BindAttributes(ShaderProgram* program) {
    const GLsizei stride = GLsizei(program->numFloats * sizeof(float));
    size_t offset = 0;
    for (int i = 0; i < program->numAttribs; i++) {
        const int location = program->attribLocations[i];
        if (location >= 0) {
            GL(glEnableVertexAttribArray, GLuint(location));
            // The pointer is an offset into the buffer bound to GL_ARRAY_BUFFER at this moment.
            // Init binds mVbo there and it stays bound; binding another buffer would make the
            // arrays read from that one.
            GL(glVertexAttribPointer, GLuint(location), GLint(program->attribSizes[i]), GLenum(GL_FLOAT),
               GLboolean(GL_FALSE), stride, reinterpret_cast<const void*>(offset * sizeof(float)));
        }
        // The offset advances even for a dropped attribute, because its floats are still present
        // in the vertex data.
        offset += program->attribSizes[i];
    }
}

// Null only forgets the current program; the enabled one and its arrays stay on, so loading that
// program again costs no rebind.
void GfxRenderingAPIOGL::LoadShader(ShaderProgram* program) {
    mCurrentProgram = program;
    if (!program) return;
    if (program != mEnabledProgram) {
        UnloadShader(mEnabledProgram);
        GL(glUseProgram, program->openglProgramId);
        BindAttributes(program);
        mEnabledProgram = program;
    }
    // Sent on every load, even for the program already enabled, because the frame count, noise
    // scale and picture values may have changed since.
    SetUniforms(program);
}

// glUniform calls write to the program in use, so this must follow glUseProgram. A uniform the
// program lacks has location -1, which OpenGL ignores.
void GfxRenderingAPIOGL::SetUniforms(ShaderProgram* program) {
    GL(glUniform1i, program->frameCountLocation, mFrameCount);
    GL(glUniform1f, program->noiseScaleLocation, mNoiseScale);
    GL(glUniform1f, program->pictureDepthLocation, g_zp2_picture_depth);
    GL(glUniform1f, program->pictureBlackLocation, g_zp2_picture_black);
}

// These values wait until the draw because the primitive depth and the selected textures can
// change after the program was loaded.
void GfxRenderingAPIOGL::SetPerDrawUniforms() {
    ShaderProgram* program = mCurrentProgram;
    if (!program) return;
    GL(glUniform1f, program->primDepthLocation, mCurrentPrimDepth);
    if (!program->usedTextures[0] && !program->usedTextures[1]) return;
    GLint filtering[2], width[2], height[2];
    for (int t = 0; t < 2; t++) {
        const uint32_t name = mCurrentTexture[t];
        // A name beyond the table falls back to a default record instead of reading outside it.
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
    // The program records are moved aside and not destroyed, so pointers already handed out by
    // LookupShader or CreateAndLoadNewShader still point at live objects.
    for (auto& [key, program] : mPrograms) mForgotten.push_back(std::move(program));
    mPrograms.clear();
}

ShaderProgram* GfxRenderingAPIOGL::LookupShader(uint64_t items, uint64_t options) {
    // Only the low 32 bits of the options enter the key, here and in CreateAndLoadNewShader alike;
    // the two must agree or a program just made would not be found.
    auto found = mPrograms.find({items, uint32_t(options)});
    return found == mPrograms.end() ? nullptr : found->second.get();
}

ShaderProgram* GfxRenderingAPIOGL::CreateAndLoadNewShader(uint64_t items, uint64_t options) {
    CCFeatures f{};
    gfx_cc_get_features(items, options, &f);
    // The text also depends on the filter and the sRGB mode, which the cache key does not hold. A
    // cached program keeps the modes it was generated with until ClearShaderCache drops it.
    const ProgramText text = GenerateProgramText(f, mFilter, mSrgbMode);
    const GLuint id = CompileAndLinkProgram(text.vertex, text.fragment);

    auto& slot = mPrograms[{items, uint32_t(options)}];
    // Creating a program for a key that already has one retires the old record instead of freeing
    // it, for the same reason as in ClearShaderCache.
    if (slot) mForgotten.push_back(std::move(slot));
    slot = std::make_unique<ShaderProgram>();
    ShaderProgram* p = slot.get();
    p->openglProgramId = id;

    // Appends one attribute to the program's layout. BindAttributes turns this order into byte
    // offsets, so the calls below must follow the order of the floats in a vertex.
    auto attribute = [&](const std::string& name, int size) {
        p->attribLocations[p->numAttribs] = GL(glGetAttribLocation, id, name.c_str());
        p->attribSizes[p->numAttribs] = uint8_t(size);
        p->numAttribs++;
    };
    // The sizes added up must equal text.floatsPerVertex, which sets the stride. For example, one
    // texture with its S clamp, no fog or grayscale and two inputs with alpha give 4 + 2 + 1 + 4 +
    // 4 = 15 floats.
    attribute("aVtxPos", 4);
    for (int t = 0; t < 2; t++) {
        if (!f.used_textures[t]) continue;
        attribute("aTexCoord" + std::to_string(t), 2);
        if (f.clamp[t][0]) attribute("aTexClampS" + std::to_string(t), 1);
        if (f.clamp[t][1]) attribute("aTexClampT" + std::to_string(t), 1);
    }
    if (f.opt_fog) attribute("aFog", 4);
    if (f.opt_grayscale) attribute("aGrayscaleColor", 4);
    // Inputs are numbered from 1 in the shader text, and carry a fourth float only when the
    // combiner uses alpha.
    for (int i = 1; i <= f.num_inputs; i++) attribute("aInput" + std::to_string(i), f.opt_alpha ? 4 : 3);

    p->numInputs = uint8_t(f.num_inputs);
    for (int t = 0; t < 2; t++) {
        p->usedTextures[t] = f.used_textures[t];
        p->usedMasks[t] = f.used_masks[t];
        p->usedBlend[t] = f.used_blend[t];
    }
    p->numFloats = uint8_t(text.floatsPerVertex);
    p->invisible = f.opt_invisible;

    // Asking for a uniform the linker removed yields -1, which is stored as it is and makes later
    // writes to it do nothing.
    auto uniform = [id](const char* name) { return GL(glGetUniformLocation, id, name); };
    p->frameCountLocation = uniform("frame_count");
    p->noiseScaleLocation = uniform("noise_scale");
    p->pictureDepthLocation = uniform("picture_depth");
    p->pictureBlackLocation = uniform("picture_black");
    p->primDepthLocation = uniform("prim_depth");
    p->textureWidthLocation = uniform("texture_width");
    p->textureHeightLocation = uniform("texture_height");
    p->textureFilteringLocation = uniform("texture_filtering");

    // Loading comes before the sampler setup because glUniform1i acts on the program in use.
    LoadShader(p);
    const char* const samplers[3][2] = {{"uTex0", "uTex1"}, {"uTexMask0", "uTexMask1"}, {"uTexBlend0", "uTexBlend1"}};
    const bool* used[3] = {p->usedTextures, p->usedMasks, p->usedBlend};
    // Fixes each sampler to a texture unit: plain textures use 0 and 1, masks 2 and 3, blends 4
    // and 5. uTexMask1, for instance, gets 2 * 1 + 1 = 3. The program keeps these values, so they
    // are sent once, and SelectTexture must use the same units.
    for (int kind = 0; kind < 3; kind++)
        for (int t = 0; t < 2; t++)
            if (used[kind][t]) GL(glUniform1i, uniform(samplers[kind][t]), 2 * kind + t);
    return p;
}

// Either output may be null if the caller does not want it. A null program reports no inputs and
// no textures.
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
    // The table is indexed by OpenGL's own texture name, so it grows to include the new one.
    if (name >= mTextures.size()) mTextures.resize(size_t(name) + 1);
    return name;
}

void GfxRenderingAPIOGL::SetActiveUnit(int unit) {
    // Texture calls act on the active unit, so each change of unit has to go through here; a
    // direct glActiveTexture would make this test skip a needed switch.
    if (mActiveUnit == unit) return;
    GL(glActiveTexture, GLenum(GL_TEXTURE0 + unit));
    mActiveUnit = uint8_t(unit);
}

// Binds the texture unless the unit already holds it, and makes this unit the target of the next
// UploadTexture.
void GfxRenderingAPIOGL::SelectTexture(int unit, uint32_t texture) {
    SetActiveUnit(unit);
    if (mBoundTexture[unit] != texture) {
        GL(glBindTexture, GLenum(GL_TEXTURE_2D), texture);
        mBoundTexture[unit] = texture;
    }
    // mBoundTexture mirrors OpenGL, while this records the caller's choice, from which the size
    // and filtering uniforms are taken at the draw. BindTextureHere changes only the former.
    mCurrentTexture[unit] = texture;
    mAddressedUnit = unit;
}

void GfxRenderingAPIOGL::UploadTexture(const uint8_t* rgba, uint32_t width, uint32_t height) {
    // An empty image leaves both the texture and its recorded size as they were.
    if (width == 0 || height == 0) return;
    // SetSamplerParameters may have made another unit active since the texture was selected.
    SetActiveUnit(mAddressedUnit);
    GL(glTexImage2D, GLenum(GL_TEXTURE_2D), 0, GLint(GL_RGBA), GLsizei(width), GLsizei(height), 0, GLenum(GL_RGBA),
       GLenum(GL_UNSIGNED_BYTE), static_cast<const void*>(rgba));
    const uint32_t name = mCurrentTexture[mAddressedUnit];
    if (name >= mTextures.size()) mTextures.resize(size_t(name) + 1);
    // The size goes to the program through the texture_width and texture_height uniforms at each
    // draw that uses textures; it is kept in 16 bits.
    mTextures[name].width = uint16_t(width);
    mTextures[name].height = uint16_t(height);
}

// Filter and wrap belong to the texture object bound at the unit, not to the unit itself, so the
// texture must be selected first.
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
    // 0 stands for linear and 1 for nearest. The caller's wish is recorded whatever mFilter is,
    // since the program needs it when it does the filtering itself.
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
    // Nothing reaches OpenGL here; ApplyDepthState compares these with the applied values at the
    // next draw, so settings changed several times between draws cost one update.
    mDepthTest = test;
    mDepthWrite = write;
}

// The flag has three uses at the draw: it picks the depth comparison, switches the polygon offset,
// and sends depth-tested decals to DrawStencilDecal.
void GfxRenderingAPIOGL::SetZmodeDecal(bool decal) { mDecal = decal; }

void GfxRenderingAPIOGL::SetViewport(int x, int y, int width, int height) {
    GL(glViewport, x, y, width, height);
}

void GfxRenderingAPIOGL::SetScissor(int x, int y, int width, int height) {
    // OpenGL refuses a negative side and keeps the previous box.
    GL(glScissor, x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void GfxRenderingAPIOGL::SetUseAlpha(bool on) {
    // The cached state is a byte and not a bool, so a value other than 0 or 1 matches neither
    // request and lets the call through.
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

// The four channels are switched together. DrawTriangles turns them off for invisible programs,
// which then affect only depth, and DrawStencilDecal does so for its marking pass.
void GfxRenderingAPIOGL::SetColourWrites(bool on) {
    if (mColourWrites == uint8_t(on)) return;
    const GLboolean b = on ? GL_TRUE : GL_FALSE;
    GL(glColorMask, b, b, b, b);
    mColourWrites = on;
}

// Gives 0 when the current index has no record; the decal code scales its offsets by this height.
uint32_t GfxRenderingAPIOGL::FramebufferHeight() const {
    return mCurrentFramebuffer >= 0 && size_t(mCurrentFramebuffer) < mFramebuffers.size()
               ? mFramebuffers[size_t(mCurrentFramebuffer)].height
               : 0;
}

void GfxRenderingAPIOGL::ApplyDepthState() {
    if (mAppliedTest == uint8_t(mDepthTest) && mAppliedWrite == uint8_t(mDepthWrite) &&
        mAppliedDecal == uint8_t(mDecal) && mAppliedDecalPrim == uint8_t(g_zp2_decal_prim))
        return;
    // OpenGL writes no depth while the depth test is disabled. Writing without testing therefore
    // keeps the test enabled and uses GL_ALWAYS, which lets each fragment pass.
    if (mDepthTest || mDepthWrite) {
        GL(glEnable, GLenum(GL_DEPTH_TEST));
        GL(glDepthMask, GLboolean(mDepthWrite ? GL_TRUE : GL_FALSE));
        // The order of the cases matters: no test wins over both decal kinds, and a
        // primitive-depth decal wins over an ordinary one. Ordinary decals accept equal depth
        // because they lie on a surface already drawn, while other triangles must be strictly
        // nearer.
        const GLenum func = !mDepthTest       ? GL_ALWAYS
                            : g_zp2_decal_prim ? GL_EQUAL
                            : mDecal           ? GL_LEQUAL
                                               : GL_LESS;
        GL(glDepthFunc, func);
    } else {
        // With the test disabled no depth is written either, so the depth mask need not be
        // touched.
        GL(glDisable, GLenum(GL_DEPTH_TEST));
    }
    mAppliedTest = mDepthTest;
    mAppliedWrite = mDepthWrite;
    mAppliedDecal = mDecal;
    mAppliedDecalPrim = g_zp2_decal_prim;
}

// Only a change of the decal flag gets past the first line. The setting and the buffer height are
// thus read when a run of decals begins and hold until a draw that is not a decal intervenes.
void GfxRenderingAPIOGL::ApplyPolygonOffset() {
    if (mAppliedOffsetDecal == uint8_t(mDecal)) return;
    if (mDecal) {
        const int mode = mConsoleVariables ? mConsoleVariables->GetInteger("gZFightingMode", 0) : 0;
        const float height = float(FramebufferHeight());
        // Negative factors pull the decal towards the viewer. At a height of 720 mode 2 gives -7.2
        // and mode 1 gives -6; other modes use -2 at any height. The factor is kept so
        // DrawStencilDecal can return to it after its marking pass.
        mDecalFactor = mode == 2 ? height / -100.0f : mode == 1 ? height / -120.0f : -2.0f;
        GL(glPolygonOffset, mDecalFactor, -2.0f);
        GL(glEnable, GLenum(GL_POLYGON_OFFSET_FILL));
    } else {
        GL(glPolygonOffset, 0.0f, 0.0f);
        GL(glDisable, GLenum(GL_POLYGON_OFFSET_FILL));
    }
    mAppliedOffsetDecal = mDecal;
}

// Expects three vertices per triangle, laid out as the loaded program's attributes say. Depth
// state and polygon offset go first because DrawStencilDecal overrides them for its first pass and
// returns to them for its second.
void GfxRenderingAPIOGL::DrawTriangles(float buffer[], size_t floatCount, size_t triangleCount) {
    ApplyDepthState();
    ApplyPolygonOffset();
    SetPerDrawUniforms();
    // glBufferData copies the vertices, so the caller may reuse its buffer as soon as this
    // returns.
    GL(glBufferData, GLenum(GL_ARRAY_BUFFER), GLsizeiptr(floatCount * sizeof(float)),
       static_cast<const void*>(buffer), GLenum(GL_STREAM_DRAW));
    // Set at each draw, so an ordinary program after an invisible one gets its colour writes back.
    SetColourWrites(!(mCurrentProgram && mCurrentProgram->invisible));
    // Only decals that test depth against their own interpolated depth need two passes; decals
    // without a depth test and primitive-depth decals take the plain draw.
    if (mDecal && mDepthTest && !g_zp2_decal_prim) DrawStencilDecal(triangleCount);
    else GL(glDrawArrays, GLenum(GL_TRIANGLES), 0, GLsizei(3 * triangleCount));
}

// Draws the same triangles twice: the first pass writes a reference number into the stencil where
// the decal meets the surface, the second draws colour only where that number stands.
void GfxRenderingAPIOGL::DrawStencilDecal(size_t triangleCount) {
    // A fresh number for each decal batch makes older marks harmless without a stencil clear.
    // After 255 the eight bits are used up: the count returns to 1 and the stencil is cleared, or
    // marks left from the previous round would match again.
    if (++mStencilRef > 255) {
        mStencilRef = 1;
        const bool scissor = mScissorTest == 1;
        // glClear obeys the scissor box, and stale marks outside it would survive.
        SetScissorTest(false);
        // The stencil mask limits glClear too, so all eight bits must be writable.
        GL(glStencilMask, GLuint(255));
        GL(glClear, GLbitfield(GL_STENCIL_BUFFER_BIT));
        if (scissor) SetScissorTest(true);
    }
    const uint32_t height = FramebufferHeight();
    // Scales the push with the buffer height: 2 up to 240 lines, 6 at 720. An unknown height of 0
    // also gives 2.
    const float markFactor = height > 240 ? float(height) * 2.0f / 240.0f : 2.0f;
    // DrawTriangles may just have turned colour off for an invisible program, and the second pass
    // must respect that.
    const bool colour = mColourWrites == 1;

    // Marking: where the decal, pushed well back, is not in front of what is there.
    GL(glEnable, GLenum(GL_STENCIL_TEST));
    GL(glStencilMask, GLuint(255));
    GL(glStencilFunc, GLenum(GL_ALWAYS), mStencilRef, GLuint(255));
    // The mark is written only where the depth comparison passes; elsewhere the old stencil value
    // stays.
    GL(glStencilOp, GLenum(GL_KEEP), GLenum(GL_KEEP), GLenum(GL_REPLACE));
    GL(glDepthFunc, GLenum(GL_GEQUAL));
    // The pushed-back depth serves only for the comparison and must not be stored.
    GL(glDepthMask, GLboolean(GL_FALSE));
    SetColourWrites(false);
    GL(glPolygonOffset, markFactor, 512.0f);
    GL(glDrawArrays, GLenum(GL_TRIANGLES), 0, GLsizei(3 * triangleCount));

    // Drawing, only on the marked pixels.
    GL(glStencilFunc, GLenum(GL_EQUAL), mStencilRef, GLuint(255));
    // Marks are read but not changed in this pass, so triangles of the batch that overlap meet the
    // same marks.
    GL(glStencilMask, GLuint(0));
    // From here the state goes back to what ApplyDepthState and ApplyPolygonOffset set for a
    // depth-tested decal. Their caches still claim those values, so a difference left behind would
    // reach the next decal uncorrected.
    GL(glDepthFunc, GLenum(GL_LEQUAL));
    GL(glDepthMask, GLboolean(mDepthWrite ? GL_TRUE : GL_FALSE));
    SetColourWrites(colour);
    GL(glPolygonOffset, mDecalFactor, -2.0f);
    GL(glDrawArrays, GLenum(GL_TRIANGLES), 0, GLsizei(3 * triangleCount));

    GL(glDisable, GLenum(GL_STENCIL_TEST));
    // A stencil mask left at 0 would keep later stencil clears from having any effect.
    GL(glStencilMask, GLuint(255));
}

// ---- frame

void GfxRenderingAPIOGL::Init() {
    // This one buffer stays bound for good; BindAttributes and DrawTriangles both rely on it.
    GL(glGenBuffers, 1, &mVbo);
    GL(glBindBuffer, GLenum(GL_ARRAY_BUFFER), mVbo);
    // Geometry beyond the near and far planes is kept with its depth clamped instead of being
    // clipped away.
    GL(glEnable, GLenum(GL_DEPTH_CLAMP));
    GL(glDepthFunc, GLenum(GL_LEQUAL));
    GL(glBlendFunc, GLenum(GL_SRC_ALPHA), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    // Index 0 is the window; CreateFramebuffer appends after it, so the ids it returns start at 1.
    mFramebuffers.assign(1, FramebufferOGL{});
    mCurrentFramebuffer = 0;

    // A strip one pixel high into which GetPixelDepth gathers scattered depth samples. It starts
    // one pixel wide and grows on demand. Its format equals that of the frame buffers' depth, as
    // depth blits require.
    GL(glGenFramebuffers, 1, &mPixelDepthFbo);
    GL(glGenRenderbuffers, 1, &mPixelDepthRenderbuffer);
    GL(glBindRenderbuffer, GLenum(GL_RENDERBUFFER), mPixelDepthRenderbuffer);
    GL(glRenderbufferStorage, GLenum(GL_RENDERBUFFER), GLenum(GL_DEPTH24_STENCIL8), 1, 1);
    GL(glBindFramebuffer, GLenum(GL_FRAMEBUFFER), mPixelDepthFbo);
    GL(glFramebufferRenderbuffer, GLenum(GL_FRAMEBUFFER), GLenum(GL_DEPTH_STENCIL_ATTACHMENT),
       GLenum(GL_RENDERBUFFER), mPixelDepthRenderbuffer);
    GL(glBindFramebuffer, GLenum(GL_FRAMEBUFFER), GLuint(0));
    mPixelDepthWidth = 1;

    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // Keeps the limit at 1 or more, even if the query yields nothing useful.
    mMaxMsaa = samples > 0 ? samples : 1;
}

int GfxRenderingAPIOGL::GetMaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Hands the queued commands to the driver without waiting for them to finish.
void GfxRenderingAPIOGL::EndFrame() { GL(glFlush); }

// ---- frame buffers

void GfxRenderingAPIOGL::BindCurrentFramebuffer() {
    // Helpers that bind other frame buffers end with this call. Binding GL_FRAMEBUFFER resets both
    // the read and the draw target; an index without a record falls back to the window.
    const GLuint fbo = IsRecord(mCurrentFramebuffer) ? mFramebuffers[size_t(mCurrentFramebuffer)].fbo : 0;
    GL(glBindFramebuffer, GLenum(GL_FRAMEBUFFER), fbo);
}

// Binds on whichever unit is active and notes it, so a later SelectTexture on that unit sees the
// difference and binds its own texture again. Before any unit was chosen, OpenGL's active unit is
// 0.
void GfxRenderingAPIOGL::BindTextureHere(uint32_t texture) {
    GL(glBindTexture, GLenum(GL_TEXTURE_2D), texture);
    mBoundTexture[mActiveUnit == kUnset ? 0 : mActiveUnit] = texture;
}

void GfxRenderingAPIOGL::RestoreDepthWrites() {
    // Back to what the depth cache says OpenGL holds, so the next draw's
    // comparison with the requested state still holds.
    GL(glDepthMask, GLboolean(mAppliedWrite == 0 ? GL_FALSE : GL_TRUE));
}

// Makes the objects with 1 by 1 storage and returns the index of their record. Nothing is attached
// to the frame buffer yet; UpdateFramebufferParameters does that once the size is known.
int GfxRenderingAPIOGL::CreateFramebuffer() {
    FramebufferOGL fb;
    GL(glGenTextures, 1, &fb.colourTexture);
    BindTextureHere(fb.colourTexture);
    GL(glTexImage2D, GLenum(GL_TEXTURE_2D), 0, GLint(GL_RGB8), 1, 1, 0, GLenum(GL_RGB), GLenum(GL_UNSIGNED_BYTE),
       static_cast<const void*>(nullptr));
    // The texture has no mipmaps, and OpenGL's default minifying filter would need them for it to
    // be complete.
    GL(glTexParameteri, GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MIN_FILTER), GLint(GL_LINEAR));
    GL(glTexParameteri, GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_MAG_FILTER), GLint(GL_LINEAR));
    // Colour has two possible homes: the texture for single-sampled drawing and this renderbuffer
    // for multisampled.
    GL(glGenRenderbuffers, 1, &fb.colourRenderbuffer);
    GL(glGenRenderbuffers, 1, &fb.depthRenderbuffer);
    GL(glBindRenderbuffer, GLenum(GL_RENDERBUFFER), fb.depthRenderbuffer);
    GL(glRenderbufferStorage, GLenum(GL_RENDERBUFFER), GLenum(GL_DEPTH24_STENCIL8), 1, 1);
    GL(glGenFramebuffers, 1, &fb.fbo);
    // Appending can move the records, so a reference into mFramebuffers must not be held across
    // this call.
    mFramebuffers.push_back(fb);
    return int(mFramebuffers.size() - 1);
}

void GfxRenderingAPIOGL::UpdateFramebufferParameters(int id, uint32_t width, uint32_t height, uint32_t msaa,
                                                     bool invertY, bool, bool hasDepth, bool) {
    if (!IsRecord(id)) return;
    FramebufferOGL& fb = mFramebuffers[size_t(id)];
    // A zero side becomes 1, which keeps the storage valid, and the sample count is cut to the
    // driver's limit found by Init.
    width = width ? width : 1;
    height = height ? height : 1;
    msaa = msaa < uint32_t(mMaxMsaa) ? msaa : uint32_t(mMaxMsaa);
    if (id != 0) {  // the window's record only notes what it is
        GL(glBindFramebuffer, GLenum(GL_FRAMEBUFFER), fb.fbo);
        // Storage is remade only when size or sample count differs from the record, so calling
        // this each frame with the same values is cheap.
        const bool resized = width != fb.width || height != fb.height || msaa != fb.msaa;
        const GLsizei w = GLsizei(width), h = GLsizei(height), samples = GLsizei(msaa);
        if (resized) {
            // With more than one sample the renderbuffer takes the colour attachment, and the
            // texture no longer receives what is drawn; its contents must then come from a
            // resolve.
            if (msaa > 1) {
                GL(glBindRenderbuffer, GLenum(GL_RENDERBUFFER), fb.colourRenderbuffer);
                GL(glRenderbufferStorageMultisample, GLenum(GL_RENDERBUFFER), samples, GLenum(GL_RGB8), w, h);
                GL(glFramebufferRenderbuffer, GLenum(GL_FRAMEBUFFER), GLenum(GL_COLOR_ATTACHMENT0),
                   GLenum(GL_RENDERBUFFER), fb.colourRenderbuffer);
            } else {
                BindTextureHere(fb.colourTexture);
                GL(glTexImage2D, GLenum(GL_TEXTURE_2D), 0, GLint(GL_RGB8), w, h, 0, GLenum(GL_RGB),
                   GLenum(GL_UNSIGNED_BYTE), static_cast<const void*>(nullptr));
                GL(glFramebufferTexture2D, GLenum(GL_FRAMEBUFFER), GLenum(GL_COLOR_ATTACHMENT0),
                   GLenum(GL_TEXTURE_2D), fb.colourTexture, 0);
            }
        }
        if (hasDepth) {
            // Storage is also remade when depth returns after being off, since sizes set meanwhile
            // did not reach the renderbuffer.
            if (resized || !fb.hasDepth) {
                GL(glBindRenderbuffer, GLenum(GL_RENDERBUFFER), fb.depthRenderbuffer);
                if (msaa > 1)
                    GL(glRenderbufferStorageMultisample, GLenum(GL_RENDERBUFFER), samples,
                       GLenum(GL_DEPTH24_STENCIL8), w, h);
                else GL(glRenderbufferStorage, GLenum(GL_RENDERBUFFER), GLenum(GL_DEPTH24_STENCIL8), w, h);
            }
            if (!fb.hasDepth)
                GL(glFramebufferRenderbuffer, GLenum(GL_FRAMEBUFFER), GLenum(GL_DEPTH_STENCIL_ATTACHMENT),
                   GLenum(GL_RENDERBUFFER), fb.depthRenderbuffer);
        } else if (fb.hasDepth) {
            // Attaching renderbuffer 0 detaches the depth; the object itself is kept for later
            // use.
            GL(glFramebufferRenderbuffer, GLenum(GL_FRAMEBUFFER), GLenum(GL_DEPTH_STENCIL_ATTACHMENT),
               GLenum(GL_RENDERBUFFER), GLuint(0));
        }
        BindCurrentFramebuffer();
    }
    // Recorded last because the comparisons above need the old values. For the window this is the
    // only effect.
    fb.width = width;
    fb.height = height;
    fb.hasDepth = hasDepth;
    fb.msaa = msaa;
    fb.invertY = invertY;
}

void GfxRenderingAPIOGL::StartDrawToFramebuffer(int id, float scale) {
    // A scale of 0 keeps the previous noise scale and avoids the division; a scale of 2 gives 0.5.
    // This happens even if the id has no record, and programs see it from the next LoadShader on.
    if (scale != 0.0f) mNoiseScale = 1.0f / scale;
    if (!IsRecord(id)) return;
    mCurrentFramebuffer = id;
    BindCurrentFramebuffer();
}

void GfxRenderingAPIOGL::CopyFramebuffer(int destination, int source, int srcX0, int srcY0, int srcX1, int srcY1,
                                         int dstX0, int dstY0, int dstX1, int dstY1) {
    if (!IsRecord(destination) || !IsRecord(source)) return;
    const FramebufferOGL* src = &mFramebuffers[size_t(source)];
    const FramebufferOGL& dst = mFramebuffers[size_t(destination)];
    // The rectangle counts rows from the top, while OpenGL counts from the bottom. With a height
    // of 240, rows 0 to 60 become 180 to 240. An inverted buffer already stores its rows top first
    // and needs no change.
    if (!src->invertY) {
        const int h = int(src->height), y0 = srcY0;
        srcY0 = h - srcY1;
        srcY1 = h - y0;
    }
    // When the two buffers store rows in opposite order, swapped source rows make the blit mirror
    // the image vertically.
    if (src->invertY != dst.invertY) std::swap(srcY0, srcY1);
    // The scissor test would also clip the blits.
    SetScissorTest(false);

    int from = source;
    if (src->msaa > 1 && src->width != dst.width && src->height != dst.height) {
        // A multisampled image scales only once resolved.
        const FramebufferOGL& window = mFramebuffers[0];
        // The window serves as the intermediate if its size matches the source, otherwise record
        // 2. The resolve overwrites the colour the intermediate held in that area; if there is no
        // such record, the copy reads the source directly.
        const int resolve = window.width == src->width && window.height == src->height ? 0 : 2;
        if (IsRecord(resolve)) {
            const FramebufferOGL& target = mFramebuffers[size_t(resolve)];
            GL(glBindFramebuffer, GLenum(GL_READ_FRAMEBUFFER), src->fbo);
            GL(glReadBuffer, GLenum(GL_COLOR_ATTACHMENT0));
            GL(glBindFramebuffer, GLenum(GL_DRAW_FRAMEBUFFER), target.fbo);
            GL(glBlitFramebuffer, 0, 0, GLint(src->width), GLint(src->height), 0, 0, GLint(src->width),
               GLint(src->height), GLbitfield(GL_COLOR_BUFFER_BIT), GLenum(GL_NEAREST));
            // Remembers which buffer is now read, because the window is read through GL_BACK and a
            // frame-buffer object through its attachment.
            from = resolve;
            src = &target;
        }
    }
    GL(glBindFramebuffer, GLenum(GL_READ_FRAMEBUFFER), src->fbo);
    GL(glReadBuffer, GLenum(from == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0));
    GL(glBindFramebuffer, GLenum(GL_DRAW_FRAMEBUFFER), dst.fbo);
    GL(glBlitFramebuffer, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, GLbitfield(GL_COLOR_BUFFER_BIT),
       GLenum(GL_NEAREST));
    BindCurrentFramebuffer();
    // A frame-buffer object has no back buffer; its colour attachment is what it reads.
    GL(glReadBuffer, GLenum(mCurrentFramebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0));
    // The scissor test is on after the copy, whatever it was before.
    SetScissorTest(true);
}

void GfxRenderingAPIOGL::ClearFramebuffer(bool colour, bool depth) {
    // A state not yet known counts as on, which is OpenGL's initial setting.
    const bool colourWrites = mColourWrites != 0;
    SetScissorTest(false);
    SetColourWrites(true);  // an invisible program's draw leaves them off
    // glClear obeys the scissor test, the colour mask and the depth mask, so each is opened before
    // the clear.
    GL(glDepthMask, GLboolean(GL_TRUE));
    GL(glClearColor, 0.0f, 0.0f, 0.0f, 1.0f);
    // The stencil is cleared along with depth, which also removes the marks DrawStencilDecal left.
    GL(glClear, GLbitfield((colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0)));
    RestoreDepthWrites();
    SetColourWrites(colourWrites);
    SetScissorTest(true);
}

void GfxRenderingAPIOGL::ClearDepthRegion(int x, int y, int width, int height) {
    // OpenGL refuses a negative side and would clear within the previous box.
    if (width < 0 || height < 0) return;
    // The scissor switch and box are read from OpenGL and put back directly, without the cache, so
    // mScissorTest remains true to the real state afterwards.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    GL(glEnable, GLenum(GL_SCISSOR_TEST));
    GL(glScissor, x, y, width, height);
    GL(glDepthMask, GLboolean(GL_TRUE));
    // Clears to the far depth of 1, the value ClearDepthValue leaves in place; the stencil is
    // untouched.
    GL(glClear, GLbitfield(GL_DEPTH_BUFFER_BIT));
    RestoreDepthWrites();
    GL(glScissor, box[0], box[1], box[2], box[3]);
    if (!scissor) GL(glDisable, GLenum(GL_SCISSOR_TEST));
}

void GfxRenderingAPIOGL::ClearDepthValue(float depth) {
    SetScissorTest(false);
    GL(glDepthMask, GLboolean(GL_TRUE));
    GL(glClearDepth, GLdouble(depth));
    GL(glClear, GLbitfield(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    // Back to 1, on which the other depth clears rely without setting it themselves.
    GL(glClearDepth, 1.0);
    RestoreDepthWrites();
    SetScissorTest(true);
}

void GfxRenderingAPIOGL::ReadFramebufferToCPU(int id, uint32_t width, uint32_t height, uint16_t* pixels) {
    if (!IsRecord(id) || !pixels) return;
    // The caller's array must hold width times height entries, one 16-bit value per pixel.
    const size_t count = size_t(width) * height;
    std::vector<uint8_t> rgba(count * 4);
    GL(glBindFramebuffer, GLenum(GL_FRAMEBUFFER), mFramebuffers[size_t(id)].fbo);
    GL(glPixelStorei, GLenum(GL_PACK_ALIGNMENT), 1);
    // Rows arrive in OpenGL's order, starting with its row 0, and are stored in that order without
    // a flip.
    GL(glReadPixels, 0, 0, GLsizei(width), GLsizei(height), GLenum(GL_RGBA), GLenum(GL_UNSIGNED_BYTE),
       static_cast<void*>(rgba.data()));
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = &rgba[i * 4];
        pixels[i] = Rgba5551(p[0], p[1], p[2], p[3]);
    }
    BindCurrentFramebuffer();
}

void GfxRenderingAPIOGL::ResolveMSAAColorBuffer(int destination, int source) {
    // Copies the whole colour image between two records. Resolving a multisampled source needs
    // equal sizes, as OpenGL refuses to scale while it resolves.
    if (!IsRecord(destination) || !IsRecord(source)) return;
    const FramebufferOGL& src = mFramebuffers[size_t(source)];
    const FramebufferOGL& dst = mFramebuffers[size_t(destination)];
    GL(glBindFramebuffer, GLenum(GL_DRAW_FRAMEBUFFER), dst.fbo);
    GL(glBindFramebuffer, GLenum(GL_READ_FRAMEBUFFER), src.fbo);
    SetScissorTest(false);
    GL(glBlitFramebuffer, 0, 0, GLint(src.width), GLint(src.height), 0, 0, GLint(dst.width), GLint(dst.height),
       GLbitfield(GL_COLOR_BUFFER_BIT), GLenum(GL_NEAREST));
    BindCurrentFramebuffer();
    SetScissorTest(true);
}

namespace {

// A point's pixel index, kept clear of float-to-int overflow.
int PixelIndex(float v) { return int(std::clamp(v, -16777216.0f, 16777216.0f)); }

}  // namespace

// Returns one entry per point, or an empty map if the buffer has no record or no points are asked
// for. A single point in a plain buffer is read directly; otherwise the samples are gathered into
// a strip, so that many points cost one read-back.
std::map<PixelPoint, uint16_t> GfxRenderingAPIOGL::GetPixelDepth(int id, const std::set<PixelPoint>& points) {
    std::map<PixelPoint, uint16_t> out;
    if (!IsRecord(id) || points.empty()) return out;
    const FramebufferOGL& fb = mFramebuffers[size_t(id)];
    // A point on the edge (a row of height - 0 on an inverted buffer) would
    // read outside the buffer, where OpenGL returns nothing and the depth
    // stays whatever was there before.
    const int lastColumn = int(fb.width ? fb.width - 1 : 0), lastRow = int(fb.height ? fb.height - 1 : 0);
    // Fractions are cut off, so 12.7 falls in column 12. On an inverted buffer 240 lines high, y
    // 100 reads row 140, and y 0 gives 240, which is clamped to 239.
    auto pixel = [&](const PixelPoint& p) {
        const int x = PixelIndex(p.first), y = PixelIndex(p.second);
        return std::pair{std::clamp(x, 0, lastColumn), std::clamp(fb.invertY ? int(fb.height) - y : y, 0, lastRow)};
    };
    // The packed value has 24 bits of depth above 8 of stencil. The shifts keep the top 14 bits of
    // depth and leave the two lowest result bits zero, so the farthest depth reads 0xFFFC.
    auto depth = [](uint32_t depthStencil) { return uint16_t((depthStencil >> 18) << 2); };

    // glReadPixels cannot read a multisampled buffer, so even a single point in one goes through
    // the strip, where the blit resolves it.
    if (points.size() == 1 && fb.msaa <= 1) {
        const auto [x, y] = pixel(*points.begin());
        uint32_t value = 0;
        GL(glBindFramebuffer, GLenum(GL_FRAMEBUFFER), fb.fbo);
        GL(glReadPixels, x, y, 1, 1, GLenum(GL_DEPTH_STENCIL), GLenum(GL_UNSIGNED_INT_24_8),
           static_cast<void*>(&value));
        out.emplace(*points.begin(), depth(value));
    } else {
        const GLsizei count = GLsizei(points.size());
        // The strip only grows. The new storage is attached before the old is deleted, so the
        // frame buffer is not left without its attachment.
        if (mPixelDepthWidth < points.size()) {
            GLuint grown = 0;
            GL(glGenRenderbuffers, 1, &grown);
            GL(glBindRenderbuffer, GLenum(GL_RENDERBUFFER), grown);
            GL(glRenderbufferStorage, GLenum(GL_RENDERBUFFER), GLenum(GL_DEPTH24_STENCIL8), count, 1);
            GL(glBindFramebuffer, GLenum(GL_FRAMEBUFFER), mPixelDepthFbo);
            GL(glFramebufferRenderbuffer, GLenum(GL_FRAMEBUFFER), GLenum(GL_DEPTH_STENCIL_ATTACHMENT),
               GLenum(GL_RENDERBUFFER), grown);
            GL(glDeleteRenderbuffers, 1, &mPixelDepthRenderbuffer);
            mPixelDepthRenderbuffer = grown;
            mPixelDepthWidth = uint32_t(points.size());
        }
        GL(glBindFramebuffer, GLenum(GL_READ_FRAMEBUFFER), fb.fbo);
        GL(glBindFramebuffer, GLenum(GL_DRAW_FRAMEBUFFER), mPixelDepthFbo);
        // Left out of the scissor cache: the next switch through it restores the test.
        GL(glDisable, GLenum(GL_SCISSOR_TEST));
        GLint i = 0;
        // Point number i of the set lands in column i. The loop that fills the map walks the same
        // set in the same order, which pairs the values with their points.
        for (const PixelPoint& p : points) {
            const auto [x, y] = pixel(p);
            GL(glBlitFramebuffer, x, y, x + 1, y + 1, i, 0, i + 1, 1,
               GLbitfield(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT), GLenum(GL_NEAREST));
            i++;
        }
        std::vector<uint32_t> values(points.size());
        // The strip was the draw target so far and must become the read target for glReadPixels.
        GL(glBindFramebuffer, GLenum(GL_READ_FRAMEBUFFER), mPixelDepthFbo);
        GL(glReadPixels, 0, 0, count, 1, GLenum(GL_DEPTH_STENCIL), GLenum(GL_UNSIGNED_INT_24_8),
           static_cast<void*>(values.data()));
        i = 0;
        for (const PixelPoint& p : points) out.emplace(p, depth(values[size_t(i++)]));
    }
    BindCurrentFramebuffer();
    return out;
}

// Gives 0, which is no texture in OpenGL, when the id has no record.
uint32_t GfxRenderingAPIOGL::GetFramebufferTextureId(int id) {
    return IsRecord(id) ? mFramebuffers[size_t(id)].colourTexture : 0;
}

void GfxRenderingAPIOGL::SelectTextureFb(int id) {
    if (!IsRecord(id)) return;
    const uint32_t texture = mFramebuffers[size_t(id)].colourTexture;
    // The colour texture was named by CreateFramebuffer and not by NewTexture, so the table may
    // not reach its name yet.
    if (texture >= mTextures.size()) mTextures.resize(size_t(texture) + 1);
    // Goes to unit 0, which also becomes the unit the next UploadTexture writes to.
    SelectTexture(0, texture);
}

// Ignores its arguments and starts no work, which agrees with the count of 0 returned below.
bool Zp2ShadersBegin(const std::string&, const std::vector<std::string>&) { return false; }
int Zp2ShadersLeft() { return 0; }

}  // namespace Fast
