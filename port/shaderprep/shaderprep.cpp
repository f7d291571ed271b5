/*
 * Works out where the shader list and the shader cache lie and hands both to the rendering back
 * end, with the application folder's list ahead of the one beside the executable.
 */
#include "port/shaderprep/shaderprep.h"

#include <SDL.h>

#include <filesystem>

#include "portkit/core/context.h"
#include "renderer/gfx_opengl/gfx_opengl.h"

std::vector<std::string> Zp2ShaderListPaths(const std::string& inAppFolder, const char* basePath) {
    std::vector<std::string> paths{inAppFolder};
    if (basePath) paths.push_back((std::filesystem::path(basePath) / "assets" / "zp2_shaders.txt").string());
    return paths;
}

void Zp2PrepareShaders(const std::shared_ptr<Ship::ConsoleVariable>&, const std::shared_ptr<Fast::Fast3dWindow>&) {
    char* base = SDL_GetBasePath();
    const std::vector<std::string> lists =
        Zp2ShaderListPaths(Ship::Context::GetPathRelativeToAppDirectory("assets/zp2_shaders.txt"), base);
    // The paths in lists are copies, so the text from SDL can be freed here; SDL_free accepts
    // null.
    SDL_free(base);
    const std::string cache = Ship::Context::GetPathRelativeToAppDirectory("cache/shader_cache.bin");
    // A back end that warms up builds in the background; frames are drawn meanwhile.
    Fast::Zp2ShadersBegin(cache, lists);
}
