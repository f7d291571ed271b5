// What the box rows' object tests share: one row written field by field in
// test memory, the box it names and vector checks. The box is at
// K = (100, 50, -200): X along +x (1,000), Y along +z (2,000), Z up (400); the
// row's axes of any length.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "tests/support/game_core.h"

namespace boxrows {

constexpr u32 kRow = 0x1000;

inline BoxRow& NewRow(u32 subKind) {
    BoxRow& r = *GamePtr<BoxRow>(zp2test::TestWord(kRow));
    std::memset(&r, 0, sizeof r);
    r.type = 25;
    r.layoutMask = 1;
    r.size[0] = 1000;
    r.size[1] = 2000;
    r.size[2] = 400;
    r.corner[0] = 100;
    r.corner[1] = 50;
    r.corner[2] = -200;
    r.axis[0][0] = 7;
    r.axis[1][2] = 3;
    r.axis[2][1] = 20;
    r.selector = subKind;
    return r;
}

inline constexpr Vec3 kK{100.0f, 50.0f, -200.0f}, kX{1.0f, 0.0f, 0.0f}, kY{0.0f, 0.0f, 1.0f}, kZ{0.0f, 1.0f, 0.0f};
// The box point at a along X, b along Y, c along Z.
inline Vec3 Box(f32 a, f32 b, f32 c) { return {kK.x + a, kK.y + c, kK.z + b}; }
inline Vec3 At(const f32* p) { return {p[0], p[1], p[2]}; }
inline void ExpectNear(Vec3 got, Vec3 want, f32 tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

}  // namespace boxrows
