// The static course's section count, from the limits its load registered:
// a file of its own so that racing code and its tests need no more of the
// track load than this.
#include "game/core/address.h"
#include "game/track/track.h"
#include "game/track/track_limits.h"
#include "zp2_data.h"

s32 TrackSectionCount() {
    if (D_80174BF8 == 0) return 0;
    const u32 header = GamePtr<TrackBlock>(D_80174BF8)->header;
    if (header == 0) return 0;
    const TrackLimits* l = TrackLimitsFor(GamePtr<TrackBlockHeader>(header)->data);
    return l ? s32(l->sections) : 0;
}

u32 TrackStaticSections() {
    if (D_8017CCB8 == 0) return 0;
    const u32 data = GamePtr<TrackBlockHeader>(D_8017CCB8)->data;
    if (data == 0 || TrackSectionCount() <= 0) return 0;
    return GamePtr<TrackBlockData>(data)->sections;
}
