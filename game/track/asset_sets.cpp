// Asset sets: the models and resources one weapon code draws with, loaded
// into the two slot tables its draws read.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/track/track.h"
#include "port/log/log.h"
#include "port/testmode/testmode.h"
#include "zp2_data.h"

namespace {

constexpr u32 kSets = 31;
constexpr u32 kModelSlots = sizeof D_8017CA50 / sizeof D_8017CA50[0];
constexpr u32 kResourceSlots = sizeof D_801747D0 / sizeof D_801747D0[0];

struct AssetRow {
    u16 kind;  // 1 model, 0 resource, any other ends the set
    s16 slot;
    u32 id;
};
static_assert(sizeof(AssetRow) == 8);

u32 sSaidRace = ~0u;

void SayStraySlot(u32 set, s32 slot) {
    const u32 race = zp2_race_starts(nullptr);
    if (race == sSaidRace) return;
    sSaidRace = race;
    zp2_log("[zp2] asset set %u: slot %d outside its table skipped\n", set, slot);
}

}  // namespace

extern "C" u32 func_800EAFE8(u32 set) {
    if (set >= kSets) return 1;
    if (D_8014D53C[set] == 0) return 0;
    for (const AssetRow* row = GamePtr<AssetRow>(D_8014D53C[set]);; ++row) {
        const AssetRow r = *row;
        if (r.kind != 0 && r.kind != 1) break;
        const u32 slots = r.kind == 1 ? kModelSlots : kResourceSlots;
        // The console wrote wherever the slot number pointed.
        if (r.slot < 0 || u32(r.slot) >= slots) {
            SayStraySlot(set, r.slot);
            continue;
        }
        if (r.kind == 1)
            D_8017CA50[r.slot] = func_800ABE68(r.id);
        else
            D_801747D0[r.slot] = func_800ABD7C(r.id);
    }
    return 0;
}
