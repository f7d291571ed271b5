// The maths library's hot calls beside plain loops written here: a 4 x 4
// multiply and a point transform, the yardsticks for every call.
#include <benchmark/benchmark.h>

#include "game/core/address.h"
#include "game/core/core.h"

namespace {

// Linked below 4 GB like the game, so these travel as address words.
float sA[16], sB[16], sOut[16], sPoint[3], sMoved[3];
unsigned sFixed[16];

// Restores the inputs before each benchmark that reads them. This matters for sA, which the
// 2,000-build benchmark overwrites with its products.
void Fill() {
    for (int i = 0; i < 16; ++i) {
        sA[i] = 0.25f * float(i + 1);
        sB[i] = 1.0f - 0.125f * float(i);
    }
    sPoint[0] = 1.5f;
    sPoint[1] = -2.0f;
    sPoint[2] = 3.25f;
}

// Kept out of line so that the yardstick pays for a call too. Elements are stored row by row, and
// out must not overlap a or b, since each element is written while later ones still read both.
__attribute__((noinline)) void PlainMultiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[4 * r + k] * b[4 * k + c];
            out[4 * r + c] = s;
        }
}

__attribute__((noinline)) void PlainTransform(const float* m, const float* p, float* out) {
    // The point is a row vector with an implied fourth component of 1, so m[12] to m[14] are added
    // as the translation and the fourth column is ignored. With Fill's values out[0] is 0.375 -
    // 2.5 + 7.3125 + 3.25 = 8.4375.
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
}

void BM_PlainMultiply(benchmark::State& state) {
    Fill();
    for (auto _ : state) {
        PlainMultiply(sA, sB, sOut);
        // Makes the compiler treat memory as read and changed, so it can't drop the stores to sOut
        // or reuse an earlier pass's result.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainMultiply);

void BM_Multiply(benchmark::State& state) {
    Fill();
    for (auto _ : state) {
        func_80056EA8(GameWord(sA), GameWord(sB), GameWord(sOut));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Multiply);

void BM_PlainTransform(benchmark::State& state) {
    Fill();
    for (auto _ : state) {
        PlainTransform(sA, sPoint, sMoved);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainTransform);

void BM_Transform(benchmark::State& state) {
    Fill();
    for (auto _ : state) {
        func_800576FC(GameWord(sA), GameWord(sPoint), GameWord(sMoved));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Transform);

void BM_Orientation(benchmark::State& state) {
    float d = 0.3f;
    for (auto _ : state) {
        func_80058294(GameWord(sOut), d, 0.1f, -0.9f, 0.05f, 1.0f, 0.02f);
        benchmark::ClobberMemory();
        // Nudges the argument on each pass so that it can't be folded to a constant; from 0.3 the
        // step is large enough to change a float.
        benchmark::DoNotOptimize(d += 1e-7f);
    }
}
BENCHMARK(BM_Orientation);

void BM_ToFixed(benchmark::State& state) {
    Fill();
    for (auto _ : state) {
        func_80057884(GameWord(sA), GameWord(sFixed));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToFixed);

// About ninety places build orientations every frame; 2,000 of each is a
// heavy frame.
void BM_FrameOf2000BuildsAnd2000Multiplies(benchmark::State& state) {
    Fill();
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            // The first argument runs from 0.3 to about 0.5, so successive builds differ, and each
            // result in sOut feeds the multiply below.
            func_80058294(GameWord(sOut), 0.3f + float(i) * 1e-4f, 0.1f, -0.9f, 0.0f, 1.0f, 0.0f);
            func_80056EA8(GameWord(sOut), GameWord(sB), GameWord(sA));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameOf2000BuildsAnd2000Multiplies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
