// The effect pool: 25 records on two intrusive lists. Spawners take records
// from the free list; the runner calls each active record's update once per
// logic frame and gives back the records whose update finished them.
#include <algorithm>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/sound/sound.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

constexpr s32 kSlots = kEffectSlots;
constexpr u16 kEveryView = 0x08, kBoxOnly = 0x02;

EffectSlot& Slot(u32 word) { return *GamePtr<EffectSlot>(word); }

template <typename F>
F* Code(u32 word) {
    return GamePtr<F>(word);
}

u32 Take(s32 type) {
    const u32 record = D_80168EB0;
    if (record == 0) return 0;
    EffectSlot& e = Slot(record);
    D_80168EB0 = e.next;
    e.drawFlags = 0;
    e.type = s16(type);
    e.displayList = 0;
    e.sound = 0;
    e.viewMask = 0;
    e.margin = 0.0f;
    D_80168EA8 -= 1;
    return record;
}

// The console made a finished head record's successor the head, which lost a
// record the head had just taken in front of itself; the real predecessor is
// found instead.
void Unlink(u32 record, u32 previous, u32 next) {
    if (previous != 0) {
        Slot(previous).next = next;
        return;
    }
    if (D_80164918 == record) {
        D_80164918 = next;
        return;
    }
    for (u32 at = D_80164918; at != 0; at = Slot(at).next) {
        if (Slot(at).next == record) {
            Slot(at).next = next;
            return;
        }
    }
}

}  // namespace

EffectSlot* EffectAt(s32 i) {
    static_assert(sizeof D_80164920 == kSlots * sizeof(EffectSlot));
    return i >= 0 && i < kSlots ? GamePtr<EffectSlot>(GameWord(D_80164920)) + i : nullptr;
}

extern "C" {

void func_800FF8E0() {
    for (s32 i = 0; i < kSlots; ++i) {
        EffectSlot& e = *EffectAt(i);
        e.next = i + 1 < kSlots ? GameWord(EffectAt(i + 1)) : 0;
        e.displayList = 0;
        e.drawFlags = 0;
        e.type = -1;
        e.update = 0;
        e.draw = 0;
    }
    D_80164918 = 0;
    D_80168EB0 = GameWord(EffectAt(0));
    D_80168EAC = 0;
    D_80168EA8 = kSlots;
}

u32 func_800FF954(s32 type) {
    const u32 record = Take(type);
    if (record == 0) return 0;
    Slot(record).next = D_80164918;
    D_80164918 = record;
    return record;
}

u32 func_800FF9B0(s32 type) {
    const u32 record = Take(type);
    if (record == 0) return 0;
    // The console wrote through a null head on an empty list.
    if (D_80164918 == 0) {
        Slot(record).next = 0;
        D_80164918 = record;
        return record;
    }
    EffectSlot& head = Slot(D_80164918);
    Slot(record).next = head.next;
    head.next = record;
    return record;
}

void func_800FFA10() {
    u32 previous = 0;
    for (u32 record = D_80164918; record != 0;) {
        EffectSlot& e = Slot(record);
        e.viewMask = 0;
        Code<void(u32, u32)>(e.update)(record, previous);
        // Read before the free list takes the field over.
        const u32 next = e.next;
        if (D_80168EAC != 0) {
            func_8009B7FC(record);
            e.type = -1;
            Unlink(record, previous, next);
            e.next = D_80168EB0;
            D_80168EB0 = record;
            D_80168EAC = 0;
            D_80168EA8 += 1;
        } else {
            previous = record;
        }
        record = next;
    }
}

void func_800FFC78(u32 record, u32 /*previous*/) {
    D_80168EAC = 1;
    EffectSlot& e = Slot(record);
    if (e.sound != 0) {
        func_8005CE14(e.sound);
        e.sound = 0;
    }
}

void func_800FFAFC(u32 record) {
    EffectSlot& e = Slot(record);
    const s32 views = std::min<s32>(D_80174C14, 4);
    for (s32 v = 0; v < views; ++v) {
        if (e.drawFlags & kEveryView) {
            e.viewMask |= (1u << views) - 1;
            return;
        }
        const ViewRecord& view = D_80090EA0[v];
        const f32 c = f32(view.farDistance + 500) * view.rangeScale;
        f32 d[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            d[i] = view.pos[i] - e.pos[i];
            inside &= d[i] <= c && d[i] >= -c;
        }
        if (!inside) continue;
        if (!(e.drawFlags & kBoxOnly) &&
            !(d[0] * view.forward[0] + d[1] * view.forward[1] + d[2] * view.forward[2] < e.margin))
            continue;
        e.viewMask |= 1u << v;
    }
}

}  // extern "C"
