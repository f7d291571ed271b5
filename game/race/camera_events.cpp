// The inset of a one-player race: weapons fired by the player's racer
// register camera events, and each logic frame the runner shows the most
// important one in view record 1 (or the rear view, or the forward view while
// the player looks back) and grows the inset, shrinking it away after the last.
#include <algorithm>
#include <cstring>

#include "game/core/address.h"
#include "game/race/race.h"
#include "game/weapons/weapons.h"
#include "port/menu/menu_hooks.h"
#include "zp2_data.h"

namespace {

// Negative numbers name the views that have no slot, so index >= 0 in func_8009B2BC means a real
// event.
constexpr s32 kSlots = 6, kNone = -1, kForwardView = -2, kRearView = -3;
constexpr s32 kLookBack = 7, kMissile = 8, kRocket = 9;
// The runner counts down only a positive hold, so an open event stays until func_8009B7FC or
// func_8009B8DC ends it.
constexpr s32 kOpen = -1;
static_assert(sizeof D_8018D340 == kSlots * sizeof(CameraEvent));

CameraEvent* Slots() { return GamePtr<CameraEvent>(GameWord(D_8018D340)); }

bool OneHuman() { return D_80173C28 == 1; }

// Requests count only from the player's racer in a one-player race.
CameraEvent* FreeSlotFor(u32 racer) {
    if (racer != GameWord(&D_80170880[0]) || !OneHuman()) return nullptr;
    // A hold of 0 alone marks a slot free; with all six taken the request is dropped.
    for (s32 i = 0; i < kSlots; ++i)
        if (Slots()[i].hold == 0) return &Slots()[i];
    return nullptr;
}

struct EventKind {
    s32 code, type, hold;
};
// Effect code, view type and hold. Code 23 becomes type 8, which has the top priority; only code
// 18 starts with a time limit, 600 passes of the runner.
constexpr EventKind kKinds[] = {
    {12, 9, kOpen}, {13, 9, kOpen},  {17, 10, kOpen}, {18, 11, 600}, {20, 7, kOpen},
    {22, 7, kOpen}, {23, 8, kOpen},  {24, 12, kOpen}, {25, 7, kOpen}, {29, 13, kOpen},
};

// The effect's own route words (side, then a section per side) by event type.
void CopyRouteWords(const EffectSlot& e, s32 type, PositionTracker& t) {
    const s16* words = nullptr;
    // The laser's words lie two apart, so words 0, 2 and 4 are read for it where the others use 0,
    // 1 and 2.
    s32 stride = 1;
    switch (type) {
    case 9: words = RouteWork(e).rocketRoute; break;
    case 10: words = RouteWork(e).pulseRoute; break;
    case 12: words = RouteWork(e).laserRoute, stride = 2; break;
    case 13: words = RouteWork(e).magnetRoute; break;
    default: return;
    }
    t.side = words[0];
    t.section[0] = words[stride];
    t.section[1] = words[2 * stride];
}

}  // namespace

extern "C" {

void func_8009B230() {
    for (s32 i = 0; i < kSlots; ++i) {
        CameraEvent& e = Slots()[i];
        e.watched = 0;
        e.id = 0;
        e.startTracker = 0;
        e.hold = 0;
    }
    D_8018D330 = 0;
    D_8018D3D4 = 0.0f;
    D_8018D3D0 = kNone;
}

s32 func_8009B27C(s32 type) {
    if (type == kMissile) return 2;
    return type == 7 || (type >= 9 && type <= 13) ? 1 : 0;
}

// startTracker is kept as an address and read only when the inset switches to this event, so the
// tracker must last until then. An effect of 0, or a code that kKinds lacks, leaves hold at 0 and
// the slot free.
void func_8009B718(u32 racer, u32 effect, u32 startTracker) {
    CameraEvent* e = FreeSlotFor(racer);
    if (e == nullptr) return;
    e->watched = effect;
    e->id = 0;
    e->startTracker = startTracker;
    e->startFrame = s32(D_80091E74);
    if (effect == 0) return;
    const s32 code = GamePtr<EffectSlot>(effect)->type;
    for (const EventKind& k : kKinds)
        if (k.code == code) {
            e->type = k.type;
            e->hold = k.hold;
        }
}

void func_8009B7FC(u32 effect) {
    if (!OneHuman() || effect == 0) return;
    for (s32 i = 0; i < kSlots; ++i) {
        CameraEvent& e = Slots()[i];
        if (e.watched != effect) continue;
        // The view lingers on the spot a while before the event lapses.
        e.hold = e.type == kMissile ? 90 : e.type == kRocket ? 30 : 1;
        // Without a watched effect the runner passes over this slot unless it is already on
        // screen, so only the shown event lingers. A hold of 1 drops to 0 in the next pass and
        // ends there.
        e.watched = 0;
        return;
    }
}

// For events known by a number instead of an effect. The id must not be 0: func_8009B8DC ignores
// 0, and the open slot would stay taken until func_8009B230 clears it.
void func_8009B86C(u32 racer, s32 id, u32 startTracker, s32 type) {
    CameraEvent* e = FreeSlotFor(racer);
    if (e == nullptr) return;
    e->watched = 0;
    e->id = id;
    e->startTracker = startTracker;
    e->hold = kOpen;
    e->startFrame = s32(D_80091E74);
    e->type = type;
}

void func_8009B8DC(s32 id) {
    if (!OneHuman() || id == 0) return;
    for (s32 i = 0; i < kSlots; ++i) {
        CameraEvent& e = Slots()[i];
        if (e.id != id) continue;
        e.hold = 1;
        e.id = 0;
        return;
    }
}

void func_8009B2BC() {
    if (!OneHuman()) return;
    s32 best = kNone, bestPriority = func_8009B27C(0), bestStart = 0;
    for (s32 i = 0; i < kSlots; ++i) {
        CameraEvent& e = Slots()[i];
        if (e.hold > 0) e.hold -= 1;
        if (e.hold == 0 || (e.watched == 0 && e.id == 0 && i != D_8018D3D0)) continue;
        const s32 p = func_8009B27C(e.type);
        // On equal priority the later start wins; if the frames match too, the lower slot keeps
        // its place.
        if (p > bestPriority || (p == bestPriority && e.startFrame > bestStart)) {
            best = i;
            bestPriority = p;
            bestStart = e.startFrame;
        }
    }

    ViewRecord& first = D_80090EA0[0];
    ViewRecord& second = D_80090EA0[1];
    const ProfileRecord* profile = ProfileOf(0);
    s32 type = 0, index = kNone;
    u32 watched = 0;
    // Looking back outranks the rear view, and both outrank events. Here the inset is at full size
    // at once; the next two cases grow it by 0.1 a pass, ten passes from 0 to 1.
    if (first.mode == kLookBack) {
        type = ((zp2_look_bits() | D_80092B88) & 0x08) != 0 ? 5 : first.followFactor < 0.0f ? 1 : 0;
        second.followFactor = first.followFactor;
        index = kForwardView;
        D_8018D3D4 = 1.0f;
    } else if (profile != nullptr && profile->w88 != 0) {
        type = kLookBack;
        index = kRearView;
        D_8018D3D4 = std::min(D_8018D3D4 + 0.1f, 1.0f);
    } else if (best != kNone) {
        type = Slots()[best].type;
        index = best;
        watched = Slots()[best].watched;
        D_8018D3D4 = std::min(D_8018D3D4 + 0.1f, 1.0f);
    } else {
        // Shrinks from full size over about twenty passes, and D_80174C14 goes to 1 only once the
        // size reaches 0. Clearing the index makes the next view set itself up afresh, even if it
        // is the same one.
        D_8018D3D4 -= 0.05f;
        if (D_8018D3D4 <= 0.0f) {
            D_8018D3D4 = 0.0f;
            D_80174C14 = 1;
        }
        D_8018D330 = 0;
        D_8018D3D0 = kNone;
        return;
    }

    D_8018D330 = watched;
    D_80174C14 = 2;
    second.eventView = 1;
    // An unchanged view stops here; going on would reseed its tracker and repeat the setup every
    // pass.
    if (second.mode == type && D_8018D3D0 == index) return;
    second.mode = type;
    if (index >= 0) {
        const CameraEvent& e = Slots()[index];
        if (e.startTracker != 0)
            std::memcpy(&second.tracker, GamePtr<PositionTracker>(e.startTracker), sizeof second.tracker);
        else if (e.watched != 0)
            CopyRouteWords(*GamePtr<EffectSlot>(e.watched), type, second.tracker);
    }
    func_80097F10(GameWord(&second), 1);
    D_8018D3D0 = index;
}
}
