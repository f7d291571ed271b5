// Resource packs: the common pack and the track's pack, loaded for a race
// below the top of game memory, and their resources named by pack and entry,
// used in place or copied out into the heap on first use.
#include "game/core/address.h"
#include "game/core/core.h"
#include "game/core/packing.h"
#include "port/assets/assets.h"
#include "port/log/log.h"
#include "port/menu/cheat_pool.h"
#include "zp2_data.h"

namespace {

constexpr u32 kSlots = 20;
constexpr s32 kTracks = 19;

// The ROM words of the tracks' packs, by track.
u32* const kTrackPacks[kTracks] = {
    &D_8004B690, &D_8004B698, &D_8004B6C0, &D_8004B6C8, &D_8004B6D0, &D_8004B6D8, &D_8004B6A0,
    &D_8004B6A8, &D_8004B6B0, &D_8004B6B8, &D_8004B6E0, &D_8004B6E8, &D_8004B768, &D_8004B770,
    &D_8004B778, &D_8004B780, &D_8004B788, &D_8004B790, &D_8004B798,
};

u32 HeapBase() { return D_80090CFC != 0 ? D_80090CFC : GameWord(D_801A3000); }

// The entry of an id, and where the resource lies in its pack; null for a
// pack number outside 1 to 20 or a slot that holds no pack.
PackEntry* Resolve(u32 id, u32* inPack) {
    const u32 pack = id >> 16;
    if (pack == 0 || pack > kSlots) return nullptr;
    const u32 base = D_8018D828[pack - 1];
    if (base == 0) return nullptr;
    PackEntry* e = GamePtr<PackEntry>(base + (id & 0xFFFF) * sizeof(PackEntry));
    *inPack = base + e->offset;
    return e;
}

// A model's copy begins with the offsets of its display lists, up to a 0:
// each becomes the list's address, and the list's second command points
// segment 5 at the copy. Only bytes inside the copy are written.
void RelocateModel(u32 copy, u32 size) {
    for (u64 at = 0; at + 4 <= size; at += 4) {
        const u32 word = GameLoad32(copy + u32(at));
        if (word == 0) break;
        const u32 list = word & 0xFFFFFF;
        if (u64(list) + 16 > size) continue;
        GameStore32(copy + u32(at), copy + list);
        GameStore32(copy + list + 8, 0xDB060014);
        GameStore32(copy + list + 12, copy);
    }
}

// The console went on to copy into address 0 when the heap was full; the
// host would fault, so a failed allocation leaves the entry without a copy.
u32 CopyOut(u32 id, bool model) {
    u32 inPack;
    PackEntry* e = Resolve(id, &inPack);
    if (!e) return 0;
    if (e->copy != 0) return e->copy;
    const u32 copy = func_8004D4A8(s32(e->size));
    if (copy == 0) return 0;
    e->copy = copy;
    func_800619B0(copy, inPack, e->size);
    zp2_convert_resource(id, GamePtr(copy), e->size);
    if (model) RelocateModel(copy, e->size);
    return copy;
}

}  // namespace

extern "C" {

u32 func_800AB970(u32 romAddress) {
    PackHeader h = {};
    func_8005AB80(romAddress, sizeof h, GameWord(&h));
    // In 64 bits: a size near 4 GiB would wrap the base round to anywhere.
    const u64 need = (u64(h.size) + 15) & ~u64(15);
    if (u64(D_8018D878) < u64(HeapBase()) + need) {
        zp2_log("[zp2] pack at ROM %08X (%u bytes) does not fit: not loaded\n", romAddress, h.size);
        return 0;
    }
    const u32 base = D_8018D878 - u32(need);
    D_8018D878 = base;
    UnpackTagged(h.tag, romAddress + h.dataOffset, base, h.size, h.packedSize);
    zp2_convert_pack(GamePtr(base), h.size);
    return base;
}

void func_800ABA58(s32 flag) {
    for (u32& slot : D_8018D828) slot = 0;
    D_8018D878 = GameWord(D_803DA400);
    D_8018D828[0] = func_800AB970(D_8004B6F0);
    const s32 track = D_80091E68;
    if (flag == 0 && track >= 0 && track < kTracks) D_8018D828[track + 1] = func_800AB970(*kTrackPacks[track]);
    zp2_cheat_pool_reset();
}

u32 func_800ABD08(u32 id, u32 out) {
    u32 inPack;
    PackEntry* e = Resolve(id, &inPack);
    if (!e) return 0;
    if (out != 0) *GamePtr<u32>(out) = inPack;
    return GameWord(e);
}

u32 func_800ABD7C(u32 id) { return CopyOut(id, false); }

u32 func_800ABE68(u32 id) { return CopyOut(id, true); }

u32 func_800ABE28(u32 id) {
    u32 inPack;
    return Resolve(id, &inPack) ? inPack : 0;
}

u32 func_800ABDD4(u32 id) {
    u32 inPack;
    const PackEntry* e = Resolve(id, &inPack);
    if (!e) return 0;
    const u32 copy = func_8004D4A8(s32(e->size));
    if (copy != 0) func_800619B0(copy, inPack, e->size);
    return copy;
}

u32 func_800ABE48(u32 id) {
    u32 inPack;
    const PackEntry* e = Resolve(id, &inPack);
    return e ? e->size : 0;
}

}  // extern "C"
