// What the lens flares' depth look-ups cost a frame: 1, 16 and 256 points
// read from a 4-sample 1280 x 720 frame buffer with one read-back each.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <set>

#include "renderer/gfx_opengl/gfx_opengl.h"

// The back end empties the texture cache only when the filter changes.
extern "C" void gfx_texture_cache_clear(void) {}

namespace {

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    Context() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) gl = SDL_GL_CreateContext(window);
    }
};

void BM_PixelDepth(benchmark::State& state) {
    static Context context;
    if (!context.gl) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    Fast::GfxRenderingAPIOGL api(nullptr, nullptr);
    api.Init();
    const int id = api.CreateFramebuffer();
    api.UpdateFramebufferParameters(id, 1280, 720, 4, true, true, true, true);
    api.StartDrawToFramebuffer(id, 1.0f);
    api.ClearDepthValue(0.25f);
    std::set<Fast::PixelPoint> points;
    for (int i = 0; i < state.range(0); i++) points.insert({float(37 * i % 1280), float(11 * i % 720)});
    for (auto _ : state) benchmark::DoNotOptimize(api.GetPixelDepth(id, points));
    state.SetLabel("points per frame");
}
BENCHMARK(BM_PixelDepth)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
