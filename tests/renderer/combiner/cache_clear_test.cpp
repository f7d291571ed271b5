// The C-callable shader-cache clear acts on the interpreter registered last.
#include <gtest/gtest.h>

#include <memory>

#include "renderer/interpreter/interpreter.h"
#include "tests/support/recording_gfx.h"

namespace {

// Fills the combiner pool and the current program first, so an empty result proves the clear did
// something.
TEST(ShaderCacheClear, EmptiesTheRegisteredInterpretersCombinersAndProgram) {
    zp2test::RecordingRenderingAPI rec;
    auto interpreter = std::make_shared<Fast::Interpreter>();
    interpreter->mRapi = &rec;
    Fast::GfxSetInstance(interpreter);
    EXPECT_EQ(Fast::sZp2Instance, interpreter.get());

    Fast::ColorCombinerPool& pool = interpreter->mColorCombinerPool;
    Fast::ColorCombiner* comb = pool.LookupOrCreateColorCombiner({0x0F39E4F1, 0});
    // Making a program through the pool also sets the interpreter's current program, which gives
    // the clear something to reset.
    comb->prg[0] = pool.LookupOrCreateShaderProgram(comb->shader_id0, comb->shader_id1);
    ASSERT_NE(interpreter->mShaderProgram, nullptr);

    gfx_shader_cache_clear();
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(interpreter->mShaderProgram, nullptr);
    EXPECT_EQ(rec.calls->back(), "ClearShaderCache");

    // Another interpreter registered in its place is the one cleared.
    auto other = std::make_shared<Fast::Interpreter>();
    other->mRapi = &rec;
    Fast::GfxSetInstance(other);
    // The pool still belongs to the first interpreter, so this entry must survive a clear that now
    // goes to the other one.
    pool.LookupOrCreateColorCombiner({0x0F39E4F1, 0});
    gfx_shader_cache_clear();
    EXPECT_EQ(pool.Size(), 1u);
    EXPECT_EQ(Fast::sZp2Instance, other.get());
}

TEST(ShaderCacheClear, NothingHappensWithoutAnInterpreter) {
    Fast::GfxSetInstance(nullptr);
    EXPECT_EQ(Fast::sZp2Instance, nullptr);
    // With nothing registered the call has to return without using an instance; reaching the end
    // of the test is the check.
    gfx_shader_cache_clear();
}

}  // namespace
