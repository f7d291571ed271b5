// The race's object list made new at race initialisation: the fixed objects
// every race has, the track's level objects from its row list, and the
// effect and shot pools reset.
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/race/level_rows.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/weapons.h"
#include "port/menu/menu_hooks.h"
#include "port/testmode/testmode.h"
#include "zp2_data.h"

namespace {

constexpr u32 kPortalResource = 0x10074;
constexpr s32 kPortalSlot = 66;  // of D_801747D0
constexpr s32 kModeTimeTrial = 1;
constexpr s32 kTrackWithSet26 = 11;
constexpr u32 kAssetSet26 = 26;
constexpr s32 kTracks = sizeof D_800B29D0 / sizeof D_800B29D0[0];

struct RowStream {
    u32 start;
    u32 size;
};

RowStream TrackRows() {
    const s32 track = D_80091E68;
    if (track < 0 || track >= kTracks) return {};
    const u32 id = D_800B29D0[track];
    const u32 start = func_800ABE28(id);
    return {start, start != 0 ? func_800ABE48(id) : 0};
}

s32 Spawn(void* context, u8 type, u32 at) {
    const u32 row = *static_cast<const u32*>(context) + at;
    switch (type) {
    case 0: return func_800EB0E8(row, 0, -1);
    case 1: return func_8009B928(row);
    case 2: return func_800EFCC8(row);
    case 3: return func_8009C9D0(row);
    case 6: return func_800A6C8C(row, 0, 0, 0);
    case 7: return func_800A6C8C(row, 1, 0, 0);
    case 8: return func_8012CE18(row);
    case 9: return func_800A89C8(row);
    case 10:
    case 14: return func_8012D5E0(row);
    case 16: return func_800A92A8(row);
    case 21: return func_8012F650(row);
    case 22: return func_801329C0(row);
    case 23: return func_800E9BB8(row);
    case 24: return func_800EA170(row);
    case 25:
    case 26: return func_80146A4C(row);
    default: return 0;  // the walk hands on only the types above
    }
}

void ResetPools() {
    func_800FF8E0();
    func_8010B8C8();
}

}  // namespace

extern "C" void func_80097040() {
    std::memset(D_8017CA50, 0, sizeof D_8017CA50);
    std::memset(D_801747D0, 0, sizeof D_801747D0);
    const RowStream rows = TrackRows();

    const u32 head = func_8004D4A8(sizeof(GameObject));
    if (head == 0) {
        D_8018D328 = 0;
        // The console returned here with last race's effect and shot records
        // still live, pointing into the heap just reset.
        ResetPools();
        return;
    }
    D_8017C8A4 = 0;
    D_8018D328 = head;
    GameObject* h = GamePtr<GameObject>(head);
    std::memset(h, 0, sizeof *h);
    h->flags = OBJ_LIST_HEAD;

    if (rows.start == 0) {
        // The console skipped the pool resets here too, with the same stale records.
        ResetPools();
        return;
    }
    func_80129DF8();
    D_801747D0[kPortalSlot] = func_800ABD7C(kPortalResource);
    D_800B2D68 = 0;
    func_800EC7E8();

    u32 start = rows.start;
    WalkLevelRows(GamePtr<u8>(rows.start), rows.size, Spawn, &start);

    func_8009D9B0();
    ResetPools();
    func_800A87EC();
    if (D_80182EA8.setup.mode == kModeTimeTrial && D_80091E68 == kTrackWithSet26) func_800EAFE8(kAssetSet26);
    zp2_test_weapon_load();
    zp2_refill_load();
}
