// Stand-ins for the track code's trackers, collision queries, camera set-up,
// standings, respawn and nitro queue, answering over the route in memory (a
// ring_track.h ring) with a flat road at each section's height and walls at
// its edges. One object library a test links instead of the real track code.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/types.h"

namespace racekit {

// What the surfaces under a run of section entries (first to last, array
// indices) are made of: surface kind, extra kind bits (+28) and block word.
struct SurfaceRegion {
    int first = 0, last = 0;
    s32 kind = 0;
    u32 bits = 0;
    u32 block = 0;
    bool ground = true;
    bool walls = false;
};

struct TrackFakes {
    float downStrength = 1.0f;  // length of the tracker's down vector
    std::vector<SurfaceRegion> regions;
};

// The fakes' settings; Reset puts them back to a plain kind-0 road.
TrackFakes& Fakes();
void ResetFakes();

// Dynamic lights pushed since D_8017C93C was last cleared, newest first.
std::vector<u32> PushedLights();

}  // namespace racekit

extern "C" {
s32 func_8004EF5C(f32 x, f32 y, f32 z);
s32 func_800F02A4(u32 sections, s32 i);
void func_800F1024(u32 tracker, u32 a, u32 b, u32 c, s32 side);
void func_800FDA98(u32 from, u32 to, s32 radius, u32 hit);
s32 func_800FDBFC(u32 from, u32 to, s32 radius, u32 hit);
void func_800FDD50(u32 from, u32 to, s32 margin, u32 hit);
s32 func_800FD030(u32 from, u32 to, u32 normal);
s32 func_800FD824(u32 from, u32 to, u32 push);
void func_800EE224(u32 lightBlock, f32 x, f32 y, f32 z);
void func_800F1B64(u32 lightBlock, u32 tracker);
void func_800F1D3C(u32 viewRecord, u32 tracker);
void func_800EED20(u32 light);
void func_800F24FC(u32 racer);
s32 func_800F28E8(u32 racer);
}
