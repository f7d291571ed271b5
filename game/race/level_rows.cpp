// The level-object row walk. The console stepped by whatever a spawner
// answered and had no length at all for a few types, so a bad list looped or
// ran on through memory; here every such row ends the list, said once.
#include "game/race/level_rows.h"

#include "port/log/log.h"

namespace {

constexpr s32 kEnd = 0, kNone = -1;

// By row type; every type from 27 up ends the list.
constexpr s32 kLengths[27] = {
    40, 32, 24, 32, kNone, kNone, 32, 32, 24, 32, 24, kEnd, kEnd, kNone, 24, kNone,
    40, kEnd, kNone, kEnd, kEnd, 56, 24, 40, 40, 64, 64,
};

}  // namespace

s32 LevelRowLength(u8 type) { return type < 27 ? kLengths[type] : kEnd; }

s32 WalkLevelRows(const u8* rows, u32 size, LevelRowSpawn spawn, void* context) {
    s32 spawned = 0;
    for (u64 at = 0;;) {
        if (at >= size) {
            zp2_log("[zp2] level objects: the list's %u bytes hold no end row; the rest of the list is skipped\n",
                    size);
            return spawned;
        }
        const u8 type = rows[at];
        const s32 length = LevelRowLength(type);
        if (length == kEnd) return spawned;
        if (length == kNone) {
            zp2_log("[zp2] level objects: row type %d at byte %d has no spawner; the rest of the list is skipped\n",
                    type, s32(at));
            return spawned;
        }
        if (u64(length) > size - at) {
            zp2_log("[zp2] level objects: row type %d at byte %d runs past the list's %u bytes; the rest of the list "
                    "is skipped\n",
                    type, s32(at), size);
            return spawned;
        }
        const s32 step = spawn(context, type, u32(at));
        ++spawned;
        if (step <= 0) {
            zp2_log("[zp2] level objects: row type %d at byte %d has no spawner; the rest of the list is skipped\n",
                    type, s32(at));
            return spawned;
        }
        at += u64(step);
    }
}
