// What the matrix tests put in place of the interpolation tags and the settings.
#pragma once

#include <cstdint>
#include <vector>

struct TagSeen {
    const void* at;
    uint32_t key;
    bool lookat;
};
std::vector<TagSeen>& Tags();

// The "gZp2.DrawDistance" value the helpers read.
extern int gFakeDrawDistance;
