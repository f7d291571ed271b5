// Float matrices in the game's row-vector convention (the left factor applies
// first), built from the game's own factor makers, for tests that check part
// matrices against the products they should be.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "game/core/address.h"
#include "game/core/core.h"

namespace zp2test {

using M4 = std::array<f32, 16>;

inline M4 Mul(const M4& a, const M4& b) {
    M4 o{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) o[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return o;
}
inline M4 MatrixAt(const f32* m) {
    M4 o;
    std::memcpy(o.data(), m, sizeof o);
    return o;
}
// The factor makers write into game memory.
inline f32* FactorScratch() {
    alignas(8) static f32 scratch[16];
    return scratch;
}
inline M4 Rx(f32 degrees) {
    func_80056850(GameWord(FactorScratch()), degrees);
    return MatrixAt(FactorScratch());
}
inline M4 Ry(f32 degrees) {
    func_800568E8(GameWord(FactorScratch()), degrees);
    return MatrixAt(FactorScratch());
}
inline M4 Rz(f32 degrees) {
    func_80056980(GameWord(FactorScratch()), degrees);
    return MatrixAt(FactorScratch());
}
inline M4 T(f32 x, f32 y, f32 z) {
    func_80056A90(GameWord(FactorScratch()), x, y, z);
    return MatrixAt(FactorScratch());
}
inline M4 S(f32 x, f32 y, f32 z) {
    func_80056E5C(GameWord(FactorScratch()), x, y, z);
    return MatrixAt(FactorScratch());
}
// The orientation of a forward and an up direction.
inline M4 Facing(const f32* forward, const f32* up) {
    func_80058294(GameWord(FactorScratch()), forward[0], forward[1], forward[2], up[0], up[1], up[2]);
    return MatrixAt(FactorScratch());
}
inline void ExpectNear(const M4& got, const M4& want, const std::string& what, f32 tolerance = 1e-3f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " element " << i;
}
// A point through a matrix (translation included), plus an offset.
inline std::array<f32, 3> Through(const M4& m, const f32* p, const f32* plus) {
    std::array<f32, 3> o{};
    for (int j = 0; j < 3; ++j) o[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j] + plus[j];
    return o;
}

}  // namespace zp2test
