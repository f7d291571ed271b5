// A rendering back end that draws nothing and notes every call, for tests of
// the window and the renderer without OpenGL. Each call appends one line to
// `calls` ("ClearFramebuffer 1 1", "DrawTriangles 27 1", ...); the shared
// log, when given, lets a test see these lines between its own. Programs are
// handles, one per shader identifier and low 32 bits of the options, that
// answer ShaderGetInfo from the combiner features (link cc_features.cpp).
// Every upload keeps its texels, with the texture bound on the unit last
// selected or given sampler parameters (the unit an upload goes to), and
// every batch keeps its floats.
//
// In the counting mode (`RecordingRenderingAPI(kCounting)`) it only counts
// the calls by kind and the triangles drawn: no text, no copies, and no
// allocation once every program and texture unit has been seen, so that a
// benchmark can count the interpreter's own allocations around it.
#pragma once

#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/interpreter/cc_features.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zp2test {

// The back-end calls the counting mode tells apart.
enum class GfxCall : int {
    kUnloadShader, kLoadShader, kClearShaderCache, kCreateAndLoadNewShader, kSelectTexture, kUploadTexture,
    kSetSamplerParameters, kSetDepthTestAndMask, kSetZmodeDecal, kSetViewport, kSetScissor, kSetUseAlpha,
    kDrawTriangles, kInit, kOnResize, kStartFrame, kEndFrame, kFinishRender, kCreateFramebuffer,
    kUpdateFramebufferParameters, kStartDrawToFramebuffer, kCopyFramebuffer, kClearFramebuffer, kClearDepthRegion,
    kClearDepthValue, kReadFramebufferToCPU, kResolveMSAAColorBuffer, kGetPixelDepth, kSelectTextureFb,
    kDeleteTexture, kSetTextureFilter, kSetSrgbMode, kSetCurrentPrimDepth,
    kCount
};

struct GfxCallCounts {
    std::array<uint64_t, size_t(GfxCall::kCount)> calls{};
    uint64_t triangles = 0;  // drawn by DrawTriangles
    uint64_t& operator[](GfxCall c) { return calls[size_t(c)]; }
    uint64_t operator[](GfxCall c) const { return calls[size_t(c)]; }
};

struct CountingMode {};
inline constexpr CountingMode kCounting{};

class RecordingRenderingAPI : public Fast::GfxRenderingAPI {
public:
    explicit RecordingRenderingAPI(std::shared_ptr<std::vector<std::string>> log = nullptr)
        : calls(log ? std::move(log) : std::make_shared<std::vector<std::string>>()) {}
    explicit RecordingRenderingAPI(CountingMode) : calls(std::make_shared<std::vector<std::string>>()), counting(true) {}

    std::shared_ptr<std::vector<std::string>> calls;
    // The calls so far by kind, in either mode; in the counting mode lines,
    // uploads and batches stay empty.
    const bool counting = false;
    GfxCallCounts counts;
    // What a program handle points at.
    struct Program {
        uint64_t items, options;
        Fast::ShaderProgram* Handle() { return reinterpret_cast<Fast::ShaderProgram*>(this); }
    };
    std::map<std::pair<uint64_t, uint32_t>, std::unique_ptr<Program>> programs;
    std::vector<std::unique_ptr<Program>> retired;
    int nextTexture = 1;
    int nextFramebuffer = 1;
    Fast::FilteringMode filter = Fast::FILTER_THREE_POINT;
    struct Upload {
        uint32_t texture;
        uint32_t width, height;
        std::vector<uint8_t> rgba;
    };
    std::vector<Upload> uploads;
    int activeUnit = 0;
    std::map<int, uint32_t> bound;  // unit to texture
    uint16_t depthAnswer = 0xFFFC;
    bool zeroToOneDepth = false, invertY = false;  // what GetClipParameters answers
    std::vector<std::vector<float>> batches;        // the floats of each DrawTriangles

    const char* GetName() override { return "OpenGL"; }
    int GetMaxTextureSize() override { return 8192; }
    void GetClipParameters(bool& zeroToOne, bool& invertY) override {
        zeroToOne = zeroToOneDepth;
        invertY = this->invertY;
    }
    void UnloadShader(Fast::ShaderProgram*) override { Note(GfxCall::kUnloadShader, [] { return "UnloadShader"; }); }
    void LoadShader(Fast::ShaderProgram*) override { Note(GfxCall::kLoadShader, [] { return "LoadShader"; }); }
    void ClearShaderCache() override {
        Note(GfxCall::kClearShaderCache, [] { return "ClearShaderCache"; });
        // Forgotten, as the real back end forgets them; kept alive for handles still held.
        for (auto& [key, program] : programs) retired.push_back(std::move(program));
        programs.clear();
    }
    Fast::ShaderProgram* CreateAndLoadNewShader(uint64_t a, uint64_t b) override {
        Note(GfxCall::kCreateAndLoadNewShader,
             [&] { return "CreateAndLoadNewShader " + std::to_string(a) + " " + std::to_string(b); });
        auto& program = programs[{a, uint32_t(b)}];
        if (!program) program = std::make_unique<Program>(Program{a, b});
        return program->Handle();
    }
    Fast::ShaderProgram* LookupShader(uint64_t a, uint64_t b) override {
        auto found = programs.find({a, uint32_t(b)});
        return found == programs.end() ? nullptr : found->second->Handle();
    }
    void ShaderGetInfo(Fast::ShaderProgram* handle, uint8_t* inputs, bool used[2]) override {
        Fast::CCFeatures f{};
        if (handle) {
            const Program* program = reinterpret_cast<const Program*>(handle);
            Fast::gfx_cc_get_features(program->items, program->options, &f);
        }
        if (inputs) *inputs = static_cast<uint8_t>(f.num_inputs);
        if (used) used[0] = f.used_textures[0], used[1] = f.used_textures[1];
    }
    uint32_t NewTexture() override { return static_cast<uint32_t>(nextTexture++); }
    void SelectTexture(int unit, uint32_t t) override {
        Note(GfxCall::kSelectTexture, [&] { return "SelectTexture " + S(unit) + " " + S(t); });
        activeUnit = unit;
        bound[unit] = t;
    }
    void UploadTexture(const uint8_t* rgba, uint32_t w, uint32_t h) override {
        if (Note(GfxCall::kUploadTexture, [&] { return "UploadTexture " + S(w) + " " + S(h); })) return;
        uploads.push_back({bound[activeUnit], w, h, std::vector<uint8_t>(rgba, rgba + size_t(w) * h * 4)});
    }
    void SetSamplerParameters(int unit, bool linear, uint32_t s, uint32_t t) override {
        activeUnit = unit;
        Note(GfxCall::kSetSamplerParameters,
             [&] { return "SetSamplerParameters " + S(unit) + " " + S(linear) + " " + S(s) + " " + S(t); });
    }
    void SetDepthTestAndMask(bool test, bool write) override {
        Note(GfxCall::kSetDepthTestAndMask, [&] { return "SetDepthTestAndMask " + S(test) + " " + S(write); });
    }
    void SetZmodeDecal(bool decal) override { Note(GfxCall::kSetZmodeDecal, [&] { return "SetZmodeDecal " + S(decal); }); }
    void SetViewport(int x, int y, int w, int h) override {
        Note(GfxCall::kSetViewport, [&] { return "SetViewport " + Four(x, y, w, h); });
    }
    void SetScissor(int x, int y, int w, int h) override {
        Note(GfxCall::kSetScissor, [&] { return "SetScissor " + Four(x, y, w, h); });
    }
    void SetUseAlpha(bool on) override { Note(GfxCall::kSetUseAlpha, [&] { return "SetUseAlpha " + S(on); }); }
    void DrawTriangles(float buffer[], size_t floats, size_t tris) override {
        counts.triangles += tris;
        if (Note(GfxCall::kDrawTriangles, [&] { return "DrawTriangles " + S(floats) + " " + S(tris); })) return;
        batches.emplace_back(buffer, buffer + floats);
    }
    void Init() override { Note(GfxCall::kInit, [] { return "Init"; }); }
    void OnResize() override { Note(GfxCall::kOnResize, [] { return "OnResize"; }); }
    void StartFrame() override { Note(GfxCall::kStartFrame, [] { return "StartFrame"; }); }
    void EndFrame() override { Note(GfxCall::kEndFrame, [] { return "EndFrame"; }); }
    void FinishRender() override { Note(GfxCall::kFinishRender, [] { return "FinishRender"; }); }
    int CreateFramebuffer() override {
        Note(GfxCall::kCreateFramebuffer, [] { return "CreateFramebuffer"; });
        return nextFramebuffer++;
    }
    void UpdateFramebufferParameters(int id, uint32_t w, uint32_t h, uint32_t msaa, bool invertY, bool target,
                                     bool depth, bool readable) override {
        Note(GfxCall::kUpdateFramebufferParameters, [&] {
            return "UpdateFramebufferParameters " + S(id) + " " + S(w) + " " + S(h) + " " + S(msaa) + " " +
                   S(invertY) + " " + S(target) + " " + S(depth) + " " + S(readable);
        });
    }
    void StartDrawToFramebuffer(int id, float scale) override {
        Note(GfxCall::kStartDrawToFramebuffer,
             [&] { return "StartDrawToFramebuffer " + S(id) + " " + std::to_string(scale); });
    }
    void CopyFramebuffer(int dst, int src, int, int, int, int, int, int, int, int) override {
        Note(GfxCall::kCopyFramebuffer, [&] { return "CopyFramebuffer " + S(dst) + " " + S(src); });
    }
    void ClearFramebuffer(bool colour, bool depth) override {
        Note(GfxCall::kClearFramebuffer, [&] { return "ClearFramebuffer " + S(colour) + " " + S(depth); });
    }
    void ClearDepthRegion(int x, int y, int w, int h) override {
        Note(GfxCall::kClearDepthRegion, [&] { return "ClearDepthRegion " + Four(x, y, w, h); });
    }
    void ClearDepthValue(float d) override {
        Note(GfxCall::kClearDepthValue, [&] { return "ClearDepthValue " + std::to_string(d); });
    }
    void ReadFramebufferToCPU(int id, uint32_t w, uint32_t h, uint16_t* px) override {
        Note(GfxCall::kReadFramebufferToCPU, [&] { return "ReadFramebufferToCPU " + S(id) + " " + S(w) + " " + S(h); });
        for (size_t i = 0; px && i < static_cast<size_t>(w) * h; ++i) px[i] = 0;
    }
    void ResolveMSAAColorBuffer(int dst, int src) override {
        Note(GfxCall::kResolveMSAAColorBuffer, [&] { return "ResolveMSAAColorBuffer " + S(dst) + " " + S(src); });
    }
    std::map<Fast::PixelPoint, uint16_t> GetPixelDepth(int id, const std::set<Fast::PixelPoint>& points) override {
        Note(GfxCall::kGetPixelDepth, [&] { return "GetPixelDepth " + S(id) + " " + S(points.size()); });
        std::map<Fast::PixelPoint, uint16_t> out;
        for (const auto& p : points) out[p] = depthAnswer;
        return out;
    }
    uint32_t GetFramebufferTextureId(int id) override { return static_cast<uint32_t>(id + 100); }
    void SelectTextureFb(int id) override { Note(GfxCall::kSelectTextureFb, [&] { return "SelectTextureFb " + S(id); }); }
    void DeleteTexture(uint32_t t) override { Note(GfxCall::kDeleteTexture, [&] { return "DeleteTexture " + S(t); }); }
    void SetTextureFilter(Fast::FilteringMode mode) override {
        Note(GfxCall::kSetTextureFilter, [&] { return "SetTextureFilter " + S(static_cast<int>(mode)); });
        filter = mode;
    }
    Fast::FilteringMode GetTextureFilter() override { return filter; }
    void SetSrgbMode() override { Note(GfxCall::kSetSrgbMode, [] { return "SetSrgbMode"; }); }
    void* GetTextureById(int id) override { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
    void SetCurrentPrimDepth(float d) override {
        Note(GfxCall::kSetCurrentPrimDepth, [&] { return "SetCurrentPrimDepth " + std::to_string(d); });
    }

private:
    template <typename T> static std::string S(T v) { return std::to_string(v); }
    static std::string Four(int a, int b, int c, int d) { return S(a) + " " + S(b) + " " + S(c) + " " + S(d); }
    // Counts the call, or notes its line; true in the counting mode.
    template <typename Line>
    bool Note(GfxCall kind, Line line) {
        ++counts[kind];
        if (counting) return true;
        calls->push_back(line());
        return false;
    }
};

}  // namespace zp2test
