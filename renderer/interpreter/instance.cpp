// The interpreter the kit's C-callable cache functions act on.
#include "portkit/fast/gfx_bridge.h"
#include "renderer/interpreter/interpreter.h"

namespace Fast {

namespace {
// Weak, so registration does not keep the interpreter alive; the functions that need it lock it
// for the length of their call.
std::weak_ptr<Interpreter> sInstance;
}

Interpreter* sZp2Instance = nullptr;

void GfxSetInstance(std::shared_ptr<Interpreter> interpreter) {
    // Taken before the move below empties the parameter.
    sZp2Instance = interpreter.get();
    sInstance = std::move(interpreter);
}

}  // namespace Fast

extern "C" void gfx_shader_cache_clear(void) {
    if (auto interpreter = Fast::sInstance.lock()) {
        interpreter->mColorCombinerPool.Clear();
        // The kept triangle state holds a raw pointer to a combiner, so the next triangle must
        // look its combiner up again after the pool is emptied.
        interpreter->MarkTriangleStateStale();
    }
}

extern "C" void gfx_texture_cache_clear(void) {
    if (auto interpreter = Fast::sInstance.lock()) interpreter->TextureCacheClear();
}

extern "C" int gfx_create_framebuffer(uint32_t width, uint32_t height, uint32_t nativeWidth, uint32_t nativeHeight,
                                      uint8_t resize) {
    auto interpreter = Fast::sInstance.lock();
    return interpreter ? interpreter->CreateFrameBuffer(width, height, nativeWidth, nativeHeight, resize) : 0;
}

extern "C" void gfx_register_fb_texture(const void* image, int id) {
    // Without a live interpreter the pairing is dropped, not saved for a later one; registering an
    // image again replaces its id.
    if (auto interpreter = Fast::sInstance.lock()) interpreter->RegisterFbTexture(image, id);
}

extern "C" void gfx_unregister_fb_texture(const void* image) {
    if (auto interpreter = Fast::sInstance.lock()) interpreter->UnregisterFbTexture(image);
}

namespace Fast {

std::shared_ptr<Fast3dWindow> Interpreter::GetCurrentWindow() {
    auto interpreter = sInstance.lock();
    // The result shares ownership, so the window stays alive while the caller holds it.
    return interpreter ? interpreter->mWindow.lock() : nullptr;
}

// The kit's pixel-depth bridge; with no interpreter running frames every point is far.
void Zp2InterpreterPixelDepthPrepare(float x, float y) {
    if (auto interpreter = sInstance.lock()) interpreter->GetPixelDepthPrepare(x, y);
}

uint16_t Zp2InterpreterPixelDepth(float x, float y) {
    auto interpreter = sInstance.lock();
    return interpreter ? interpreter->GetPixelDepth(x, y) : 65532;
}

}  // namespace Fast
