// The OpenGL back end on the real window's context (SDL2 and Mesa under
// Xvfb): programs made from combine modes, triangles in the back end's
// vertex layout, and pixels and depths read back from the window.
#pragma once

#include "renderer/gfx_opengl/gfx_opengl.h"
#include "renderer/interpreter/combiner.h"
#include "tests/support/real_window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zp2test {

// One combiner cycle as the RDP's combine mode holds it (colour a, b, c, d,
// alpha a, b, c, d); cycle 1 sits 28 bits up.
constexpr uint64_t CombineCycle(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab,
                                uint32_t ac, uint32_t ad) {
    return uint64_t(a) | uint64_t(b) << 4 | uint64_t(c) << 8 | uint64_t(d) << 13 | uint64_t(aa) << 16 |
           uint64_t(ab) << 19 | uint64_t(ac) << 22 | uint64_t(ad) << 25;
}
constexpr uint64_t CombineMode(uint64_t cycle0, uint64_t cycle1 = 0) { return cycle0 | cycle1 << 28; }

// What one vertex carries; Layout writes what a program reads of it.
struct VertexShape {
    float pos[4] = {0, 0, 0, 1};
    float uv[2][2] = {};
    float clamp[2][2] = {{1, 1}, {1, 1}};  // [texture][S, T] clamp extents
    float fog[4] = {};
    float gray[4] = {};
    float input[7][4] = {};
};

inline std::vector<float> Layout(const Fast::CCFeatures& f, const std::vector<VertexShape>& vertices) {
    std::vector<float> out;
    for (const VertexShape& v : vertices) {
        out.insert(out.end(), v.pos, v.pos + 4);
        for (int t = 0; t < 2; t++) {
            if (!f.used_textures[t]) continue;
            out.insert(out.end(), v.uv[t], v.uv[t] + 2);
            for (int st = 0; st < 2; st++)
                if (f.clamp[t][st]) out.push_back(v.clamp[t][st]);
        }
        if (f.opt_fog) out.insert(out.end(), v.fog, v.fog + 4);
        if (f.opt_grayscale) out.insert(out.end(), v.gray, v.gray + 4);
        for (int i = 0; i < f.num_inputs; i++) out.insert(out.end(), v.input[i], v.input[i] + (f.opt_alpha ? 4 : 3));
    }
    return out;
}

// The two triangles of a rectangle in clip space at depth z, texture
// coordinates 0..1 across it.
inline std::vector<VertexShape> Quad(const VertexShape& base, float x0, float y0, float x1, float y1, float z) {
    std::vector<VertexShape> out;
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        VertexShape v = base;
        v.pos[0] = c[0] ? x1 : x0;
        v.pos[1] = c[1] ? y1 : y0;
        v.pos[2] = z;
        v.pos[3] = 1;
        for (int t = 0; t < 2; t++) v.uv[t][0] = c[0], v.uv[t][1] = c[1];
        out.push_back(v);
    }
    return out;
}

struct GlProgram {
    Fast::ShaderProgram* program = nullptr;
    Fast::CCFeatures features{};
    Fast::ColorCombiner combiner{};
};

class GlBackendTest : public RealWindowTest {
public:  // for the tests' own helpers too
    std::unique_ptr<Fast::GfxRenderingAPIOGL> api;
    static constexpr int kWidth = 640, kHeight = 480;

    // The OpenGL calls the body makes.
    template <typename Body>
    std::vector<std::string> Calls(Body body) {
        static std::vector<std::string>* sink = nullptr;
        std::vector<std::string> trace;
        sink = &trace;
        Fast::gZp2GlTrace = [](const char* call) { sink->push_back(call); };
        body();
        Fast::gZp2GlTrace = nullptr;
        sink = nullptr;
        return trace;
    }

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run under xvfb-run (scripts/test does)";
        Open();
        api = std::make_unique<Fast::GfxRenderingAPIOGL>(cvars, nullptr);
        api->Init();
        api->UpdateFramebufferParameters(0, kWidth, kHeight, 1, false, true, true, true);
        api->StartDrawToFramebuffer(0, 1.0f);
        api->SetViewport(0, 0, kWidth, kHeight);
        api->ClearFramebuffer(true, true);
        g_zp2_decal_prim = false;
    }
    void TearDown() override {
        Fast::gZp2GlTrace = nullptr;
        g_zp2_decal_prim = false;
        api.reset();
        window.reset();
    }

    // The combiner of a combine mode and options, and its program.
    GlProgram Program(uint64_t combineMode, uint64_t options, uint64_t clampBits = 0) {
        GlProgram p;
        Fast::GenerateCC(&p.combiner, {combineMode, options});
        const uint64_t programOptions = options | clampBits << 8;
        Fast::gfx_cc_get_features(p.combiner.shader_id0, programOptions, &p.features);
        p.program = api->CreateAndLoadNewShader(p.combiner.shader_id0, programOptions);
        return p;
    }
    void Draw(const GlProgram& p, const std::vector<VertexShape>& vertices) {
        std::vector<float> buffer = Layout(p.features, vertices);
        api->DrawTriangles(buffer.data(), buffer.size(), vertices.size() / 3);
    }
    // A whole-window rectangle at depth z.
    void Fill(const GlProgram& p, const VertexShape& base, float z = 0) { Draw(p, Quad(base, -1, -1, 1, 1, z)); }

    // A texture on the unit from RGBA texels, row by row from the bottom.
    uint32_t Texture(int unit, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                     bool linear = false) {
        const uint32_t name = api->NewTexture();
        api->SelectTexture(unit, name);
        api->UploadTexture(rgba.data(), width, height);
        api->SetSamplerParameters(unit, linear, 0, 0);
        return name;
    }
    // A texture on the unit, one colour all over.
    uint32_t SolidTexture(int unit, std::array<uint8_t, 4> rgba, uint32_t size = 2) {
        std::vector<uint8_t> texels;
        for (uint32_t i = 0; i < size * size; i++) texels.insert(texels.end(), rgba.begin(), rgba.end());
        return Texture(unit, size, size, texels);
    }

    static std::array<int, 4> Pixel(int x = kWidth / 2, int y = kHeight / 2) {
        uint8_t p[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    static std::array<int, 3> Rgb(int x = kWidth / 2, int y = kHeight / 2) {
        const auto p = Pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    static float Depth(int x = kWidth / 2, int y = kHeight / 2) {
        float d = -1;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    }
    static std::vector<uint8_t> Pixels(int x, int y, int w, int h) {
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    static int GetInt(GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    }
    static float GetFloat(GLenum name) {
        GLfloat v = 0;
        glGetFloatv(name, &v);
        return v;
    }
};

}  // namespace zp2test
