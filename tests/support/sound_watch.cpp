/*
 * Turns the log of watched calls into typed sound posts. The watches record the arguments of the
 * three posting calls, Posts() rebuilds its list from that log each time, in log order, and
 * ClearPosts() clears the log itself.
 */
#include "tests/support/sound_watch.h"

#include <bit>

#include "tests/support/call_watch.h"

ZP2_WATCH(uint32_t, func_8005CCE0, (int32_t sound, int32_t volume, int32_t pan, int32_t mix, float pitch),
          (sound, volume, pan, mix, pitch))
ZP2_WATCH(void, func_8005CD90, (uint32_t handle, int32_t volume, int32_t pan, int32_t mix, float pitch),
          (handle, volume, pan, mix, pitch))
ZP2_WATCH(void, func_8005CE14, (uint32_t handle), (handle))

namespace soundwatch {

std::vector<Post> Posts() {
    std::vector<Post> out;
    for (const auto& c : zp2test::WatchedCalls()) {
        if (c.name == "func_8005CE14") {
            out.push_back({"stop", int64_t(uint32_t(c.args[0])), 0, 0, 0, 0.0f});
            continue;
        }
        const bool start = c.name == "func_8005CCE0";
        if (!start && c.name != "func_8005CD90") continue;
        // A handle is cut to 32 unsigned bits, so 0xFFFFFFFF reads as 4294967295, not -1. The
        // pitch is rebuilt from its bit pattern: 0x3F800000 gives 1.0f.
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

}  // namespace soundwatch
