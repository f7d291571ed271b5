// The track-distance buckets: 32 racer lists, each a 2,048-unit slice of a
// lap, through which shots, missiles and effects find the racers near them.
#include "game/race/race.h"
#include "zp2_data.h"

namespace {

constexpr u32 kSliceShift = 11, kBuckets = 31, kEdge = 256, kSlice = 0x800;

u32 Head(u32 slice) { return D_80174748[slice & kBuckets]; }

}  // namespace

extern "C" {

u32 func_800F7FA8(u32 progress) { return Head(progress >> kSliceShift); }

// Near either edge of its slice a position may touch the racers next door.
u32 func_800F7FC8(u32 progress) {
    const u32 within = progress & (kSlice - 1);
    if (within < kEdge) return Head((progress >> kSliceShift) - 1);
    if (within > kSlice - kEdge) return Head((progress >> kSliceShift) + 1);
    return 0;
}

u32 func_800F8034(u32 progress) { return Head((progress >> kSliceShift) - 1); }

u32 func_800F805C(u32 progress) { return Head((progress >> kSliceShift) + 1); }
}
