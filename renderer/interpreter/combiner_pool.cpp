// The interpreter's combiners by key, and their programs.
#include "renderer/interpreter/combiner.h"

#include "portkit/fast/gfx_rendering_api.h"

namespace Fast {

ColorCombinerPool::ColorCombinerPool(GfxRenderingAPI* const& rapi, ShaderProgram*& currentProgram,
                                     std::function<void()> flush)
    : mRapi(rapi), mCurrentProgram(currentProgram), mFlush(std::move(flush)), mLast(mPool.end()) {}

ColorCombiner* ColorCombinerPool::LookupOrCreateColorCombiner(const ColorCombinerKey& key) {
    // Consecutive triangles mostly share a combiner.
    if (mLast != mPool.end() && mLast->first == key) return &mLast->second;
    auto found = mPool.find(key);
    if (found == mPool.end()) {
        // The pending triangles were meant for the program in use before this one.
        if (mFlush) mFlush();
        found = mPool.emplace(key, ColorCombiner{}).first;
        GenerateCC(&found->second, key);
    }
    mLast = found;
    return &found->second;
}

ShaderProgram* ColorCombinerPool::LookupOrCreateShaderProgram(uint64_t items, uint64_t options) {
    if (ShaderProgram* known = mRapi->LookupShader(items, options)) return known;
    mRapi->UnloadShader(mCurrentProgram);
    mCurrentProgram = mRapi->CreateAndLoadNewShader(items, options);
    return mCurrentProgram;
}

void ColorCombinerPool::ShaderCacheClear() { mRapi->ClearShaderCache(); }

void ColorCombinerPool::Clear() {
    mPool.clear();
    mLast = mPool.end();
    mCurrentProgram = nullptr;
    ShaderCacheClear();
}

}  // namespace Fast
