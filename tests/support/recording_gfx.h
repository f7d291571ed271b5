// A rendering back end that draws nothing and notes every call, for tests of
// the window and the renderer without OpenGL. Each call appends one line to
// `calls` ("ClearFramebuffer 1 1", "DrawTriangles 27 1", ...); the shared
// log, when given, lets a test see these lines between its own. Programs are
// handles, one per shader identifier and low 32 bits of the options, that
// answer ShaderGetInfo from the combiner features (link cc_features.cpp).
// Every upload keeps its texels, with the texture bound on the unit last
// selected or given sampler parameters (the unit an upload goes to), and
// every batch keeps its floats.
#pragma once

#include "portkit/fast/gfx_rendering_api.h"
#include "renderer/interpreter/cc_features.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zp2test {

class RecordingRenderingAPI : public Fast::GfxRenderingAPI {
public:
    explicit RecordingRenderingAPI(std::shared_ptr<std::vector<std::string>> log = nullptr)
        : calls(log ? std::move(log) : std::make_shared<std::vector<std::string>>()) {}

    std::shared_ptr<std::vector<std::string>> calls;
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
    void UnloadShader(Fast::ShaderProgram*) override { Note("UnloadShader"); }
    void LoadShader(Fast::ShaderProgram*) override { Note("LoadShader"); }
    void ClearShaderCache() override {
        Note("ClearShaderCache");
        // Forgotten, as the real back end forgets them; kept alive for handles still held.
        for (auto& [key, program] : programs) retired.push_back(std::move(program));
        programs.clear();
    }
    Fast::ShaderProgram* CreateAndLoadNewShader(uint64_t a, uint64_t b) override {
        Note("CreateAndLoadNewShader " + std::to_string(a) + " " + std::to_string(b));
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
        Note("SelectTexture " + S(unit) + " " + S(t));
        activeUnit = unit;
        bound[unit] = t;
    }
    void UploadTexture(const uint8_t* rgba, uint32_t w, uint32_t h) override {
        Note("UploadTexture " + S(w) + " " + S(h));
        uploads.push_back({bound[activeUnit], w, h, std::vector<uint8_t>(rgba, rgba + size_t(w) * h * 4)});
    }
    void SetSamplerParameters(int unit, bool linear, uint32_t s, uint32_t t) override {
        activeUnit = unit;
        Note("SetSamplerParameters " + S(unit) + " " + S(linear) + " " + S(s) + " " + S(t));
    }
    void SetDepthTestAndMask(bool test, bool write) override { Note("SetDepthTestAndMask " + S(test) + " " + S(write)); }
    void SetZmodeDecal(bool decal) override { Note("SetZmodeDecal " + S(decal)); }
    void SetViewport(int x, int y, int w, int h) override { Note("SetViewport " + Four(x, y, w, h)); }
    void SetScissor(int x, int y, int w, int h) override { Note("SetScissor " + Four(x, y, w, h)); }
    void SetUseAlpha(bool on) override { Note("SetUseAlpha " + S(on)); }
    void DrawTriangles(float buffer[], size_t floats, size_t tris) override {
        Note("DrawTriangles " + S(floats) + " " + S(tris));
        batches.emplace_back(buffer, buffer + floats);
    }
    void Init() override { Note("Init"); }
    void OnResize() override { Note("OnResize"); }
    void StartFrame() override { Note("StartFrame"); }
    void EndFrame() override { Note("EndFrame"); }
    void FinishRender() override { Note("FinishRender"); }
    int CreateFramebuffer() override {
        Note("CreateFramebuffer");
        return nextFramebuffer++;
    }
    void UpdateFramebufferParameters(int id, uint32_t w, uint32_t h, uint32_t msaa, bool invertY, bool target,
                                     bool depth, bool readable) override {
        Note("UpdateFramebufferParameters " + S(id) + " " + S(w) + " " + S(h) + " " + S(msaa) + " " + S(invertY) +
             " " + S(target) + " " + S(depth) + " " + S(readable));
    }
    void StartDrawToFramebuffer(int id, float scale) override {
        Note("StartDrawToFramebuffer " + S(id) + " " + std::to_string(scale));
    }
    void CopyFramebuffer(int dst, int src, int, int, int, int, int, int, int, int) override {
        Note("CopyFramebuffer " + S(dst) + " " + S(src));
    }
    void ClearFramebuffer(bool colour, bool depth) override { Note("ClearFramebuffer " + S(colour) + " " + S(depth)); }
    void ClearDepthRegion(int x, int y, int w, int h) override { Note("ClearDepthRegion " + Four(x, y, w, h)); }
    void ClearDepthValue(float d) override { Note("ClearDepthValue " + std::to_string(d)); }
    void ReadFramebufferToCPU(int id, uint32_t w, uint32_t h, uint16_t* px) override {
        Note("ReadFramebufferToCPU " + S(id) + " " + S(w) + " " + S(h));
        for (size_t i = 0; px && i < static_cast<size_t>(w) * h; ++i) px[i] = 0;
    }
    void ResolveMSAAColorBuffer(int dst, int src) override { Note("ResolveMSAAColorBuffer " + S(dst) + " " + S(src)); }
    std::map<Fast::PixelPoint, uint16_t> GetPixelDepth(int id, const std::set<Fast::PixelPoint>& points) override {
        Note("GetPixelDepth " + S(id) + " " + S(points.size()));
        std::map<Fast::PixelPoint, uint16_t> out;
        for (const auto& p : points) out[p] = depthAnswer;
        return out;
    }
    uint32_t GetFramebufferTextureId(int id) override { return static_cast<uint32_t>(id + 100); }
    void SelectTextureFb(int id) override { Note("SelectTextureFb " + S(id)); }
    void DeleteTexture(uint32_t t) override { Note("DeleteTexture " + S(t)); }
    void SetTextureFilter(Fast::FilteringMode mode) override {
        Note("SetTextureFilter " + S(static_cast<int>(mode)));
        filter = mode;
    }
    Fast::FilteringMode GetTextureFilter() override { return filter; }
    void SetSrgbMode() override { Note("SetSrgbMode"); }
    void* GetTextureById(int id) override { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
    void SetCurrentPrimDepth(float d) override { Note("SetCurrentPrimDepth " + std::to_string(d)); }

private:
    template <typename T> static std::string S(T v) { return std::to_string(v); }
    static std::string Four(int a, int b, int c, int d) { return S(a) + " " + S(b) + " " + S(c) + " " + S(d); }
    void Note(const std::string& line) { calls->push_back(line); }
};

}  // namespace zp2test
