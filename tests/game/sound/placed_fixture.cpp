#include "tests/game/sound/placed_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "game/core/address.h"
#include "tests/support/call_watch.h"
#include "tests/support/game_thread.h"
#include "zp2_data.h"

ZP2_WATCH(uint32_t, func_8005CCE0, (int32_t sound, int32_t volume, int32_t pan, int32_t mix, float pitch),
          (sound, volume, pan, mix, pitch))
ZP2_WATCH(void, func_8005CD90, (uint32_t handle, int32_t volume, int32_t pan, int32_t mix, float pitch),
          (handle, volume, pan, mix, pitch))
ZP2_WATCH(void, func_8005CE14, (uint32_t handle), (handle))

namespace placed {

std::vector<Post> Posts() {
    std::vector<Post> out;
    for (const auto& c : zp2test::WatchedCalls()) {
        if (c.name == "func_8005CE14") {
            out.push_back({"stop", int64_t(uint32_t(c.args[0])), 0, 0, 0, 0.0f});
            continue;
        }
        const bool start = c.name == "func_8005CCE0";
        if (!start && c.name != "func_8005CD90") continue;
        out.push_back({start ? "start" : "update", start ? int64_t(c.args[0]) : int64_t(uint32_t(c.args[0])),
                       int32_t(c.args[1]), int32_t(c.args[2]), int32_t(c.args[3]),
                       std::bit_cast<float>(uint32_t(c.args[4]))});
    }
    return out;
}

std::vector<Post> Posts(const std::string& kind) {
    std::vector<Post> out;
    for (const Post& p : Posts())
        if (p.kind == kind) out.push_back(p);
    return out;
}

void ClearPosts() { zp2test::ClearWatchedCalls(); }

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
    if (D_8017C950 < i + 1) D_8017C950 = i + 1;
    return v;
}

void InChild(const std::function<int()>& body) {
    auto r = zp2test::RunGameThread(body);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
}

bool SameFloat(zp2test::ChildChecks& check, float got, float want, const char* what, int line) {
    const bool same = std::fabs(got - want) <= 1e-7f * std::fabs(want) || got == want;
    char text[200];
    std::snprintf(text, sizeof text, "%s is %.9g, expected %.9g", what, double(got), double(want));
    return check.True(same, text, line);
}

}  // namespace placed
