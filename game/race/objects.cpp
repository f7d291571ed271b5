// The game-object list: one walk per logic frame calls every object's update,
// one walk per view draws what is visible and then the translucent lists,
// farthest first.
#include <algorithm>
#include <cstdio>

#include "game/core/address.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "port/log/log.h"
#include "port/ultra/mtx.h"
#include "zp2_data.h"

namespace {

constexpr s32 kDeferredMax = 2048;
constexpr s32 kSlotGuard = 8161;  // past this the matrix pool is nearly full

// Stored code words are native functions below 4 GB; this is where one becomes callable.
template <typename F>
F* Code(u32 word) {
    return GamePtr<F>(word);
}

struct Deferred {
    u32 list;
    u32 order;  // equal distances keep the list's order
    u64 distance2;
};

s32 sOverflowStamp = 0;
bool sOverflowSaid = false;

// The console summed 32-bit squares, which wrapped past a difference of
// 46,340; here each difference is converted safely and the squares summed
// unsigned in 64 bits, so even three out-of-range differences fit.
u64 Distance2(const f32 camera[3], const f32 pos[3]) {
    u64 sum = 0;
    for (int i = 0; i < 3; ++i) {
        const s64 d = Zp2FloatToS32(pos[i] - camera[i]);
        sum += u64(d * d);
    }
    return sum;
}

// True when the object lies behind the camera by more than its cull radius.
bool Behind(const ViewRecord& view, const f32 d[3], f32 cullRadius) {
    return d[0] * view.forward[0] + d[1] * view.forward[1] + d[2] * view.forward[2] >= cullRadius;
}

class DeferredTable {
public:
    explicit DeferredTable(s32 view) : view_(view) {}

    void Add(u32 list, u64 distance2) {
        if (count_ < kDeferredMax) {
            entries_[count_] = {list, u32(count_), distance2};
            ++count_;
            return;
        }
        // The console wrote on past its table; the rest are not drawn, said once a frame.
        if (sOverflowSaid && sOverflowStamp == D_8017C8A4) return;
        sOverflowSaid = true;
        sOverflowStamp = D_8017C8A4;
        zp2_log("[zp2] object draw: more than 2048 translucent lists in view %d; the rest are not drawn\n", view_);
    }

    void Draw() {
        // Not stable_sort: that may allocate, and drawing allocates nothing.
        std::sort(entries_, entries_ + count_, [](const Deferred& a, const Deferred& b) {
            return a.distance2 != b.distance2 ? a.distance2 > b.distance2 : a.order < b.order;
        });
        for (s32 i = 0; i < count_; ++i) EmitCommand(0xDE000000, entries_[i].list);
    }

private:
    Deferred entries_[kDeferredMax];
    s32 count_ = 0;
    s32 view_;
};

}  // namespace

extern "C" {

u32 func_800978BC(s32 size) {
    const u32 object = func_8004D4A8(size);
    D_800B2A28 = object;
    if (object == 0) return 0;
    GameObject* o = GamePtr<GameObject>(object);
    o->next = 0;
    o->flags = 0;
    o->viewMask = 0;
    o->cullRadius = 0.0f;
    if (D_800B2A20 == 0 && D_8018D328 != 0) {
        GameObject* tail = GamePtr<GameObject>(D_8018D328);
        while (tail->next != 0) tail = GamePtr<GameObject>(tail->next);
        tail->next = object;
    }
    return object;
}

void func_80097944() { D_800B2A1C = 1; }

void func_80097954(u32 object) {
    GameObject* o = GamePtr<GameObject>(object);
    const s32 n = std::min<s32>(D_80174C14, 4);
    if (n <= 0) return;
    if (o->flags & OBJ_ALL_VIEWS) {
        o->viewMask |= u16((1u << n) - 1);
        return;
    }
    for (s32 v = 0; v < n; ++v) {
        const ViewRecord& view = D_80090EA0[v];
        const f32 range = f32(view.farDistance + 500) * view.rangeScale;
        const s64 limit = Zp2FloatToS32(range);
        const f32 d[3] = {view.pos[0] - o->pos[0], view.pos[1] - o->pos[1], view.pos[2] - o->pos[2]};
        bool fails = false;
        for (f32 di : d) fails |= di > f32(limit) || di < -f32(limit);
        if (!(o->flags & OBJ_NO_FACING_TEST) && Behind(view, d, o->cullRadius)) fails = true;
        if (!fails) o->viewMask |= u16(1u << v);
    }
}

void func_80097430() {
    if (D_8018D328 != 0) {
        GameObject* predecessor = GamePtr<GameObject>(D_8018D328);
        u32 object = predecessor->next;
        while (object != 0) {
            GameObject* o = GamePtr<GameObject>(object);
            if (o->flags & OBJ_NO_UPDATE) {
                predecessor = o;
            } else {
                o->viewMask = 0;
                D_800B2A1C = 0;
                Code<void(u32, u32)>(o->update)(object, GameWord(predecessor));
                if (D_800B2A1C != 0)
                    predecessor->next = o->next;
                else
                    predecessor = o;
            }
            object = o->next;
        }
    }
    func_800FFA10();
    func_8010B944();
}

void func_800974CC(s32 view, s32 parity) {
    if (view < 0 || view > 3) return;
    ViewRecord& record = D_80090EA0[view];
    const u32 viewWord = GameWord(&record);
    DeferredTable table(view);
    const f32 far = f32(record.farDistance + 500);
    const f32 reach = far * far;
    const u32 bit = 1u << view;

    for (u32 object = D_8018D328 != 0 ? GamePtr<GameObject>(D_8018D328)->next : 0; object != 0;) {
        GameObject* o = GamePtr<GameObject>(object);
        object = o->next;
        if (o->flags & OBJ_HIDDEN) continue;
        if ((o->flags & OBJ_USE_VIEW_MASK) && !(o->viewMask & bit)) continue;
        if (!(o->flags & (OBJ_USE_VIEW_MASK | OBJ_ALL_VIEWS))) {
            const f32 d[3] = {record.pos[0] - o->pos[0], record.pos[1] - o->pos[1], record.pos[2] - o->pos[2]};
            const bool rejected = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > reach ||
                                  (!(o->flags & OBJ_NO_FACING_TEST) && Behind(record, d, o->cullRadius));
            if (rejected) {
                if (D_8017C118 > kSlotGuard) break;
                continue;
            }
        }
        Code<void(u32, u32, s32)>(o->draw)(viewWord, GameWord(o), parity);
        if (o->flags & OBJ_DEFERRED) table.Add(o->displayList, Distance2(record.pos, o->pos));
        if (D_8017C118 > kSlotGuard) break;
    }

    for (u32 slot = D_80164918; slot != 0;) {
        EffectSlot* e = GamePtr<EffectSlot>(slot);
        slot = e->next;
        if ((e->drawFlags & 0x04) || !(e->viewMask & bit)) continue;
        Code<void(u32, u32, s32)>(e->draw)(viewWord, GameWord(e), parity);
        if (e->drawFlags & 0x01) table.Add(e->displayList, Distance2(record.pos, e->pos));
    }

    if (D_8017C118 <= kSlotGuard) func_8010C1EC(viewWord, parity);
    table.Draw();
}

}  // extern "C"
