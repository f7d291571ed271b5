// Positioned and engine sounds: views and racers written into game memory,
// and the posts into the request ring as the posting calls saw them.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/core.h"
#include "tests/support/child_process.h"
#include "tests/support/sound_watch.h"

namespace placed {

struct Vec3 {
    float x, y, z;
};

using soundwatch::ClearPosts;
using soundwatch::Post;
using soundwatch::Posts;

// Nothing held, the ring empty, no views, racers zeroed, layout 0, pan table 0.
void Reset();
// View i with its camera at camera, looking at lookAt, and the view count at least i + 1.
ViewRecord& View(int i, Vec3 camera, Vec3 lookAt, Vec3 up = {0, 1, 0});
void Put(float* to, Vec3 v);

// Runs body on a game thread in a child; its result is the child's exit code.
void InChild(const std::function<int()>& body);

// Floats compared to within one part in ten million, said with both values.
bool SameFloat(zp2test::ChildChecks& check, float got, float want, const char* what, int line);

}  // namespace placed

#define CHECK_FLOAT(check, got, want) ::placed::SameFloat(check, got, want, #got, __LINE__)
