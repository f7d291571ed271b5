/*
 * Puts the sound state in game memory into a known start, fills in the views a test hears from,
 * and runs the test body in a child whose exit code must be 0, with float mismatches recorded
 * through the child's checks.
 */
#include "tests/game/sound/placed_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "game/core/address.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

namespace placed {

void Reset() {
    std::memset(D_80090EA0, 0, sizeof D_80090EA0);
    std::memset(D_80170880, 0, sizeof D_80170880);
    std::memset(D_80092A94, 0, sizeof D_80092A94);
    D_8017C950 = 0;
    D_80091E5C = 0;
    D_80092844 = 0;
    D_80092828 = D_8009282C = 0;
    D_80092840 = 1;  // as the audio start-up leaves it
    std::memset(D_80180908, 0, sizeof D_80180908);
    ClearPosts();
}

void Put(float* to, Vec3 v) {
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

ViewRecord& View(int i, Vec3 camera, Vec3 lookAt, Vec3 up) {
    ViewRecord& v = D_80090EA0[i];
    Put(v.pos, camera);
    Put(v.lookAt, lookAt);
    Put(v.up, up);
    // The count only grows: writing view 0 after view 2 leaves it at 3.
    if (D_8017C950 < i + 1) D_8017C950 = i + 1;
    return v;
}

void InChild(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread(body);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

bool SameFloat(zp2test::ChildChecks& check, float got, float want, const char* what, int line) {
    // A wanted 0 has no slack, so only 0 passes; equal infinities pass by the second test.
    const bool same = std::fabs(got - want) <= 1e-7f * std::fabs(want) || got == want;
    char text[200];
    std::snprintf(text, sizeof text, "%s is %.9g, expected %.9g", what, double(got), double(want));
    return check.True(same, text, line);
}

}  // namespace placed
