// The combiner pool on the recording back end: translation once per key,
// flushes only on a miss, programs made once and found after.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "renderer/interpreter/combiner.h"
#include "tests/support/recording_gfx.h"

namespace {

using Fast::ColorCombiner;
using Fast::ColorCombinerKey;

constexpr uint64_t kMode = 0x07FFA853;  // (prim - env) x texel 0 alpha + env, alpha prim

// A pool as the interpreter holds it, with a pending batch the flush draws.
struct CombinerPool : ::testing::Test {
    zp2test::RecordingRenderingAPI rec;
    Fast::GfxRenderingAPI* rapi = &rec;
    // The pool works on this variable itself, not on a copy: tests read it to see what the pool
    // made current and set it to null themselves.
    Fast::ShaderProgram* current = nullptr;
    int flushes = 0;
    size_t pending = 0;
    float batch[8] = {};
    // Declared after rapi and current because members are initialised in order and the pool is
    // built from both.
    Fast::ColorCombinerPool pool{rapi, current, [this] {
                                     // Counted even when nothing is pending, so flushes tells how
                                     // often the pool asked for a flush, while the DrawTriangles
                                     // lines tell how often there was something to draw.
                                     ++flushes;
                                     if (!pending) return;
                                     rec.SetCurrentPrimDepth(0);
                                     rec.DrawTriangles(batch, 8, pending);
                                     pending = 0;
                                 }};

    // Counts logged calls that begin with the prefix; rfind with position 0 can match at the start
    // of a line alone, so the arguments after the name do not matter.
    int Lines(const std::string& prefix) const {
        return int(std::count_if(rec.calls->begin(), rec.calls->end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(CombinerPool, AKeySeenTwiceIsTranslatedOnceAndStaysPut) {
    ColorCombiner* first = pool.LookupOrCreateColorCombiner({kMode, 0});
    EXPECT_EQ(first->shader_id0, 0x10002921u);
    // Adding i << 32 alters bits of the second cycle's slots. One-cycle translation ignores them,
    // yet the keys differ, so this makes 100 further entries.
    for (uint64_t i = 1; i <= 100; i++) pool.LookupOrCreateColorCombiner({kMode + (i << 32), 0});
    // One flush for the first key and one for each of the 100 others.
    EXPECT_EQ(flushes, 101);
    // The pointer from before the 100 insertions must still be the entry's address, because
    // callers keep it; storage that moved its entries while growing would fail here.
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({kMode, 0}), first);
    EXPECT_EQ(flushes, 101);
    EXPECT_EQ(pool.Size(), 101u);
    EXPECT_EQ(first->shader_id0, 0x10002921u);
}

TEST_F(CombinerPool, KeysDifferingOnlyInOptionsAreTwoCombiners) {
    const uint64_t mode = 0x1FFE7F43FFFFFF;
    ColorCombiner* one = pool.LookupOrCreateColorCombiner({mode, 0});
    // With the two-cycle option the second cycle's slot c of 7, the combined alpha, is read, so
    // needs_alpha is set. Without the option that cycle is ignored.
    ColorCombiner* two = pool.LookupOrCreateColorCombiner({mode, Fast::SHADER_OPT_2CYC});
    EXPECT_NE(one, two);
    EXPECT_FALSE(one->needs_alpha);
    EXPECT_TRUE(two->needs_alpha);
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({mode, 0}), one);
    // Modes with the top bit set order as unsigned numbers.
    ColorCombiner* high = pool.LookupOrCreateColorCombiner({mode | 1ull << 63, 0});
    EXPECT_NE(high, one);
    // The lookups are repeated after the insertion of the high key, since an entry sorted into the
    // wrong place would be missed by the search and made a second time.
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({mode, Fast::SHADER_OPT_2CYC}), two);
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({mode | 1ull << 63, 0}), high);
    EXPECT_EQ(pool.Size(), 3u);
}

TEST_F(CombinerPool, OnlyAMissFlushesThePendingTriangles) {
    pending = 3;
    ColorCombiner* a = pool.LookupOrCreateColorCombiner({kMode, 0});
    EXPECT_EQ(Lines("DrawTriangles"), 1);
    EXPECT_EQ(rec.calls->back(), "DrawTriangles 8 3");

    // A hit on the most recent key leaves these two triangles waiting; the new key in the lookup
    // after it is what draws them.
    pending = 2;
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({kMode, 0}), a);  // the last one found
    ColorCombiner* b = pool.LookupOrCreateColorCombiner({0x0F39E4F1, 0});
    EXPECT_EQ(Lines("DrawTriangles"), 2);

    // Both keys are now in the pool, so going back and forth between them must leave all four
    // triangles pending and the draw count at 2.
    pending = 4;
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({kMode, 0}), a);  // found by search
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({kMode, 0}), a);
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({0x0F39E4F1, 0}), b);
    EXPECT_EQ(Lines("DrawTriangles"), 2);
    EXPECT_EQ(pending, 4u);
}

TEST_F(CombinerPool, AMissingProgramIsMadeAfterUnloadingTheCurrentOneAndThenFound) {
    const ColorCombiner* comb = pool.LookupOrCreateColorCombiner({kMode, Fast::SHADER_OPT_ALPHA});
    // The clamp option is not part of the combiner's key; it is added to the options when a
    // program is chosen, so one combiner can lead to several programs.
    const uint64_t options = comb->shader_id1 | Fast::SHADER_OPT_TEXEL0_CLAMP_S;
    // Emptied so that the whole log can be compared, order included: the unload has to come before
    // the new program is loaded.
    rec.calls->clear();
    Fast::ShaderProgram* p = pool.LookupOrCreateShaderProgram(comb->shader_id0, options);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*rec.calls, (std::vector<std::string>{"UnloadShader", "CreateAndLoadNewShader " +
                                                                         std::to_string(comb->shader_id0) + " " +
                                                                         std::to_string(options)}));
    EXPECT_EQ(current, p);

    rec.calls->clear();
    // Set to null so that a lookup which wrote to it on a hit would be noticed.
    current = nullptr;
    EXPECT_EQ(pool.LookupOrCreateShaderProgram(comb->shader_id0, options), p);
    EXPECT_TRUE(rec.calls->empty());
    EXPECT_EQ(current, nullptr);  // a program found is loaded by the caller

    // Another clamp combination is another program.
    Fast::ShaderProgram* q = pool.LookupOrCreateShaderProgram(comb->shader_id0, comb->shader_id1);
    EXPECT_NE(q, p);
    // The log was emptied before the hit, so the single creation counted here is the one for q.
    EXPECT_EQ(Lines("CreateAndLoadNewShader"), 1);

    // The back end describes the program from the combiner's features.
    uint8_t inputs = 0;
    bool used[2] = {};
    rec.ShaderGetInfo(p, &inputs, used);
    // The identifier 0x10002921 uses inputs 1 and 2 (primitive and environment) and item 9, the
    // alpha of texture 0, which gives two inputs and the first texture.
    EXPECT_EQ(inputs, 2);
    EXPECT_TRUE(used[0]);
    EXPECT_FALSE(used[1]);
}

TEST_F(CombinerPool, ClearEmptiesThePoolAndTheCurrentProgramThenTheBackEnd) {
    ColorCombiner* comb = pool.LookupOrCreateColorCombiner({kMode, 0});
    // The entry keeps a program pointer, which would outlive the back end's cache if clearing left
    // the entry in place.
    comb->prg[0] = pool.LookupOrCreateShaderProgram(comb->shader_id0, comb->shader_id1);
    pool.Clear();
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(rec.calls->back(), "ClearShaderCache");

    // The same key is translated again, with no program of the old cache.
    const int before = flushes;
    // From here on comb must not be used, since its entry went with the clear; the lookup gives a
    // fresh one.
    ColorCombiner* again = pool.LookupOrCreateColorCombiner({kMode, 0});
    EXPECT_EQ(flushes, before + 1);
    EXPECT_EQ(again->shader_id0, 0x10002921u);
    EXPECT_EQ(again->prg[0], nullptr);
    EXPECT_EQ(rec.LookupShader(again->shader_id0, again->shader_id1), nullptr);
}

TEST_F(CombinerPool, ShaderCacheClearLeavesThePool) {
    ColorCombiner* comb = pool.LookupOrCreateColorCombiner({kMode, 0});
    // Here the back end's cache goes but the pool keeps its entries, unlike Clear, so the old
    // pointer is found again.
    pool.ShaderCacheClear();
    EXPECT_EQ(rec.calls->back(), "ClearShaderCache");
    EXPECT_EQ(pool.Size(), 1u);
    EXPECT_EQ(pool.LookupOrCreateColorCombiner({kMode, 0}), comb);
}

}  // namespace
