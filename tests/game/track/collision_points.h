// Points for the collision query tests: set and compared as three floats.
#pragma once

#include <gtest/gtest.h>

namespace zp2test {

inline void Set(float* p, float x, float y, float z) {
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

inline void ExpectPoint(const float* p, float x, float y, float z) {
    EXPECT_NEAR(p[0], x, 1e-4f);
    EXPECT_NEAR(p[1], y, 1e-4f);
    EXPECT_NEAR(p[2], z, 1e-4f);
}

}  // namespace zp2test
