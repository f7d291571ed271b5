// The scene asset sets: the race-world extras, the pack models of the
// tracks' scenery and the front-end sets, whose resources are reserved here
// and filled later on the title's loading thread.
#include <initializer_list>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/scene_objects.h"
#include "game/frontend/frontend.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "zp2_data.h"

namespace {

constexpr s32 kRaceExtras = 19, kFirstFrontSet = 20, kFrontSetEntry = 22, kEverything = 23;
constexpr s32 kTitleSet = 21;
constexpr s32 kBikes = 13;

// A front-end resource: its reserved buffer and the slot its first display
// list goes to (resource 73 fills two slots, resource 1 is a table itself).
struct FrontResource {
    s32 n;
    u32* buffer;
    u32* slot;
};
// The sets of kinds 20 and 23; then resource 88 (every set), 95 and 94 (21, 23).
const FrontResource kMain[] = {
    {75, &D_8018D68C, &D_8018D6B4}, {72, &D_8018D690, &D_8018D6B8}, {74, &D_8018D694, &D_8018D6BC},
    {73, &D_8018D698, &D_8018D6C0}, {1, &D_8018D69C, &D_8018D6C8},  {89, &D_8018D6A0, &D_8018D6D0},
    {91, &D_8018D6A4, &D_8018D6D4},
};
const FrontResource kBoards = {88, &D_8018D6A8, &D_8018D6CC};
const FrontResource kTitle[] = {{95, &D_8018D6AC, &D_8018D6D8}, {94, &D_8018D6B0, &D_8018D6DC}};

// Archive entries reserved as heap blocks, published when loaded.
struct ArchiveBlock {
    s32 n;
    u32* block;
    u32* slot;
};
const ArchiveBlock kBlocks[] = {{11, &D_8018D710, &D_8018D714}, {166, &D_8018D6FC, &D_8018D700},
                                {133, &D_8018D704, &D_8018D708}};

// The scenery models of four tracks, in pack model order.
struct TrackModel {
    s32 track;
    u32 id;
    u32* slot;
};
const TrackModel kTrackModels[] = {
    {5, 0x10064, &D_8018D6E8}, {3, 0x10065, &D_8018D6EC}, {8, 0x10068, &D_8018D6F0}, {1, 0x10067, &D_8018D6F4}};

u32 FirstList(u32 resource) { return resource != 0 ? GameLoad32(resource) : 0; }

u32 Block(s32 entry) { return func_8004D4A8(s32(func_80063A20(u32(entry)))); }

u32 LoadNow(s32 entry) {
    const u32 block = Block(entry);
    if (block == 0) return 0;
    return func_80063A3C(u32(entry), block) != 0 ? block : 0;
}

// The shared flame animator and one of each wrapped object, made once so
// that their textures and resources are in place before a scene needs them.
void RaceWorldExtras(s32 kind) {
    func_800ABA58(1);
    func_800A9AE8(1);
    D_80173C28 = 0;
    if (kind == kEverything)
        for (const TrackModel& m : kTrackModels) *m.slot = FirstList(func_800ABE68(m.id));
    D_800B2A20 = 1;
    func_8009C360();
    D_8018D628 = D_800B2D68;
    D_8018D62C = s32(D_80091E74);
    if (D_8018D628 != 0)
        for (int i = 0; i < 60; ++i) SceneObjectUpdate(D_8018D628);
    for (int i = 0; i < 4; ++i) func_8009B928(GameWord(&D_80096880));
    alignas(4) u8 plume[32] = {3, 7};
    const s16 up = 1;
    const u32 size = 0x10000;
    __builtin_memcpy(plume + 4, &up, 2);
    __builtin_memcpy(plume + 20, &size, 4);
    func_8009C9D0(GameWord(plume));
    func_800A92A8(GameWord(&D_800968A0));
    func_800A6C30(1);
    D_800B2A20 = 0;
    D_800B39B0 = 0;
}

void Reserve(const FrontResource& r) { *r.buffer = func_800DA858(r.n); }

// The selected bike's model and rider, unless they are loaded already.
void SelectedBike() {
    const s32 bike = D_800B3320;
    if (bike < 0 || bike >= 2 * kBikes) return;
    if (D_801822E0[bike] == 0) D_801822E0[bike] = bike < kBikes ? func_8004E6C8(bike) : func_8004E6F4(bike % kBikes);
    const s32 rider = bike % kBikes;
    if (D_80182280[rider] == 0) {
        func_800AE368(rider);
        D_80182280[rider] = 1;
    }
}

void FrontEndSet(s32 kind) {
    for (u32* slot : {&D_8018D6B4, &D_8018D6B8, &D_8018D6BC, &D_8018D6C0, &D_8018D6C4, &D_8018D6C8, &D_8018D6CC,
                      &D_8018D6D0, &D_8018D6D4, &D_8018D6D8, &D_8018D6DC})
        *slot = 0;
    D_8018D700 = 0;
    D_8018D708 = 0;
    if (kind == kFirstFrontSet || kind == kEverything) {
        for (const FrontResource& r : kMain) Reserve(r);
        D_8018D6FC = Block(166);
        D_8018D704 = Block(133);
        D_8018D6F8 = LoadNow(161);
        D_8018D6E0 = LoadNow(107);
        D_8018D6E4 = LoadNow(96);
        if (kind == kEverything) Reserve(kBoards);
        else *kBoards.buffer = 0;
    } else {
        for (const FrontResource& r : kMain) *r.buffer = 0;
        D_8018D6FC = 0;
        D_8018D704 = 0;
        Reserve(kBoards);
    }
    SelectedBike();
    if (kind == kFrontSetEntry || kind == kEverything) D_8018D70C = LoadNow(76);
    // Stays 0 until the loading thread has filled the block.
    D_8018D714 = 0;
    if (kind == kTitleSet || kind == kEverything) {
        D_8018D710 = Block(11);
        for (const FrontResource& r : kTitle) Reserve(r);
    } else {
        D_8018D710 = 0;
        for (const FrontResource& r : kTitle) *r.buffer = 0;
    }
}

void PublishResource(const FrontResource& r) {
    if (*r.buffer == 0) return;
    const u32 resource = func_800DA87C(r.n, *r.buffer);
    if (resource == 0) return;
    if (r.n == 1) {
        *r.slot = resource;
    } else if (r.n == 73) {
        D_8018D6C0 = GameLoad32(resource);
        D_8018D6C4 = GameLoad32(resource + 4);
    } else {
        *r.slot = GameLoad32(resource);
    }
}

}  // namespace

extern "C" {

void func_8009F528(s32 kind) {
    if (kind == kRaceExtras || kind == kEverything) {
        RaceWorldExtras(kind);
        if (kind == kRaceExtras) return;
    } else if (kind >= 0 && kind < kRaceExtras) {
        if (D_8017C950 >= 2) return;
        for (const TrackModel& m : kTrackModels)
            if (m.track == kind) *m.slot = FirstList(func_800ABE68(m.id));
        return;
    }
    if (kind < kFirstFrontSet || kind > kEverything) return;
    FrontEndSet(kind);
    if (kind != kEverything) return;
    for (s32 i = 1; i < kBikes; ++i) {
        D_801822E0[i] = func_8004E6C8(i);
        D_801822E0[i + kBikes] = func_8004E6F4(i);
        if (D_80182280[i] == 0) func_800AE368(i);
        D_80182280[i] = 1;
    }
}

void func_8009FC8C() {
    for (const FrontResource& r : kMain) PublishResource(r);
    PublishResource(kBoards);
    for (const FrontResource& r : kTitle) PublishResource(r);
    for (const ArchiveBlock& b : kBlocks)
        if (*b.block != 0 && func_80063A3C(u32(b.n), *b.block) != 0) *b.slot = *b.block;
}

}  // extern "C"
