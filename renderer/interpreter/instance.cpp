// The interpreter the kit's C-callable cache functions act on.
#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {
std::weak_ptr<Interpreter> sInstance;
}

Interpreter* sZp2Instance = nullptr;

void GfxSetInstance(std::shared_ptr<Interpreter> interpreter) {
    sZp2Instance = interpreter.get();
    sInstance = std::move(interpreter);
}

}  // namespace Fast

extern "C" void gfx_shader_cache_clear(void) {
    if (auto interpreter = Fast::sInstance.lock()) interpreter->mColorCombinerPool.Clear();
}

extern "C" void gfx_texture_cache_clear(void) {
    if (auto interpreter = Fast::sInstance.lock()) interpreter->TextureCacheClear();
}
