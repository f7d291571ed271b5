/*
 * Keeps the tags from both tag calls in one list, in call order, for tests to clear and read, and
 * answers other settings with the caller's default.
 */
#include "tests/port/ultra/mtx/fakes.h"

#include <cstring>

#include "portkit/core/globals.h"

std::vector<TagSeen>& Tags() {
    static std::vector<TagSeen> sTags;
    return sTags;
}

int gFakeDrawDistance = 0;

extern "C" {
volatile uint32_t zp2_hud_edges_on = 0;
void zp2_mtx_tag(const void* m, uint32_t key) { Tags().push_back({m, key, false}); }
void zp2_lookat_tag(const void* r, uint32_t key) { Tags().push_back({r, key, true}); }
}

int32_t CVarGetInteger(const char* name, int32_t defaultValue) {
    return std::strcmp(name, "gZp2.DrawDistance") == 0 ? gFakeDrawDistance : defaultValue;
}
