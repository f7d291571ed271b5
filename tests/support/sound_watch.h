// The sound posts game code makes, as the posting calls saw them: a test links
// with `WRAP func_8005CCE0 func_8005CD90 func_8005CE14`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundwatch {

// A start (first: the sound id), update or stop (first: the handle).
struct Post {
    std::string kind;
    int64_t first;
    int32_t volume, pan, mix;
    float pitch;
};
std::vector<Post> Posts();
std::vector<Post> Posts(const std::string& kind);
void ClearPosts();

}  // namespace soundwatch
