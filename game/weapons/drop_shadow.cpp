// Every racer's drop shadow: a flat model laid on the ground below the bike
// once per drawn frame, found by a ray along the racer's gravity, fading with
// the height and with the rider's wreck or invisibility, drawn blended after
// the opaque scene.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/core/address.h"
#include "game/core/core.h"
#include "game/draw/draw.h"
#include "game/draw/emit.h"
#include "game/race/race.h"
#include "game/track/track.h"
#include "game/weapons/attachment_list.h"
#include "game/weapons/shot_vec.h"
#include "game/weapons/sub_list.h"
#include "game/weapons/weapons.h"
#include "zp2_data.h"

namespace {

using namespace shotvec;
using attachment::CodeWord;
using attachment::Put;

constexpr u32 kObjectSize = 192;
constexpr s32 kDelay = 10, kFullAlpha = 128, kMemoTicks = 10;
constexpr f32 kRay = 768.0f;
constexpr s32 kModelSlot = 29;  // shadow words -1, -2, -3: slots 29 to 31
constexpr u32 kModelResource = 0x1001E;
constexpr u32 kPrimColour = 0xFA000000;

DropShadow& ShadowAt(u32 w) { return *GamePtr<DropShadow>(w); }
RacerState& RacerOf(u32 w) { return *GamePtr<RacerState>(w); }

// The shadow model's display list, 0 for none.
u32 ShadowList(const RacerState& r) {
    if (r.model == 0) return 0;
    // The model record's word +40 also names its shadow.
    const s32 word = s32(GamePtr<VehicleModel>(r.model)->specialPalette);
    if (word == 0) return 0;
    if (word >= -3 && word <= -1) {
        const u32 model = D_8017CA50[kModelSlot - 1 - word];
        return model != 0 ? GameLoad32(model) : 0;
    }
    return u32(word);
}

bool IsZero(V3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Where the shadow lies, how it is turned and how dark it is; false when it
// has no orientation or is beyond the view's reach.
bool Compute(DropShadow& s, RacerState& r, const ViewRecord& view) {
    // The console normalised the gravity in place unchecked: a zero gravity
    // wrote NaN into the racer and the shadow. Then it stays, and down is -y.
    V3 d = Load(r.gravity);
    if (Normalise(d))
        Store(r.gravity, d);
    else
        d = {0.0f, -1.0f, 0.0f};
    const V3 rear = Load(r.rearPoint);
    const bool flat = (!IsZero(Load(r.frontHit.normal)) || !IsZero(Load(r.rearHit.normal))) &&
                      r.frontHit.kind <= 0 && r.rearHit.kind <= 0 && r.frontMemoTicks == kMemoTicks &&
                      r.rearMemoTicks == kMemoTicks;
    if (flat) {
        const VehicleModel& m = *GamePtr<VehicleModel>(r.model);
        std::memcpy(s.normal, r.frontHit.normal, sizeof s.normal);
        Store(s.h.pos, rear + d * ((m.frontRadius + m.rearRadius) / 2.0f - 5.0f));
        s.alpha = kFullAlpha;
    } else {
        Store(s.h.pos, rear + d * kRay);
        Store(s.normal, {0, 0, 0});
        func_800FD030(GameWord(r.rearPoint), GameWord(s.h.pos), GameWord(s.normal));
        const f32 h = Length(rear - Load(s.h.pos));
        s.alpha = u8(s32(f32(kFullAlpha) - std::min(0.25f * h, f32(kFullAlpha))));
    }
    V3 n = Load(s.normal);
    if (!IsZero(n)) {
        Normalise(n);
        Store(s.normal, n);
        static f32 sTurn[3];  // in game memory, for the maths helpers
        func_80057B74(GameWord(r.heading), GameWord(s.normal), GameWord(sTurn));
        func_80057B74(GameWord(s.normal), GameWord(sTurn), GameWord(s.along));
    } else {
        Store(s.normal, d * -1.0f);
        std::memcpy(s.along, r.heading, sizeof s.along);
    }
    if (r.wreckCount != 0) s.alpha = u8((255 - r.wreckCount) * s32(s.alpha) / 255);
    const V3 along = Load(s.along);
    n = Load(s.normal);
    if (IsZero(along)) return false;
    const f32 cosine = Dot(along, n) / (Length(along) * Length(n));
    if (cosine == 1.0f || cosine == -1.0f) return false;
    func_80058294(GameWord(s.matrix), along.x, along.y, along.z, n.x, n.y, n.z);
    const f32 limit = f32(view.farDistance + 500);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(s.h.pos[i] - view.pos[i]) > limit) return false;
    return true;
}

}  // namespace

extern "C" {

u32 func_801262B0(u32 racer) {
    const u32 object = func_800978BC(kObjectSize);
    if (object == 0) return 0;
    DropShadow& s = ShadowAt(object);
    const RacerState& r = RacerOf(racer);
    s.h.update = CodeWord(&func_801263E4);
    s.h.draw = CodeWord(&func_80126450);
    s.along[0] = s.along[1] = 0.0f;
    s.along[2] = 1.0f;
    std::memcpy(s.along, r.heading, sizeof s.along);
    s.normal[0] = s.normal[2] = 0.0f;
    s.normal[1] = 0.7f;
    s.h.flags |= OBJ_DEFERRED;
    std::memcpy(s.h.pos, r.rearPoint, sizeof s.h.pos);
    s.racer = racer;
    s.ready = 0;
    s.delay = kDelay;
    std::memset(s.colour, 0, sizeof s.colour);
    s.alpha = 160;
    s.stamp = D_8017C8A4 - 1;
    if (D_8017C958 != 0)
        for (u32 k = 0; k < 3; ++k) D_8017CA50[kModelSlot + s32(k)] = func_800ABE68(kModelResource + k);
    return object;
}

void func_801263E4(u32 object, u32 /*predecessor*/) {
    DropShadow& s = ShadowAt(object);
    std::memcpy(s.h.pos, RacerOf(s.racer).rearPoint, sizeof s.h.pos);
    if (s.ready != 0) return;
    s.delay -= D_8017CC58;
    if (s.delay <= 0) s.ready = 1;
}

void func_80126450(u32 viewRecord, u32 object, s32 /*parity*/) {
    DropShadow& s = ShadowAt(object);
    s.h.displayList = D_80178690;
    RacerState& r = RacerOf(s.racer);
    const u32 list = s.ready != 0 ? ShadowList(r) : 0;
    if (list == 0) {
        Put(kSubEndList, 0);
        return;
    }
    const ViewRecord& view = *GamePtr<ViewRecord>(viewRecord);
    if (s.stamp != D_8017C8A4) {
        s.stamp = D_8017C8A4;
        if (!Compute(s, r, view)) {
            Put(kSubEndList, 0);
            return;
        }
    }
    if (s.alpha == 0) {
        Put(kSubEndList, 0);
        return;
    }
    alignas(8) static f32 sDrawn[16];  // in game memory, for the conversion
    std::memcpy(sDrawn, s.matrix, sizeof sDrawn);
    if (GameLoad32(r.model) == 0)
        for (int i = 0; i < 12; ++i) sDrawn[i] *= 0.5f;  // a rider's bike: half size
    const u32 matrix = EmitMatrixSlots(1);
    if (matrix != 0) {
        func_80056C2C(GameWord(sDrawn), matrix, s.h.pos[0] - view.pos[0], s.h.pos[1] - view.pos[1],
                      s.h.pos[2] - view.pos[2]);
        Put(kSubMatrixLoad, matrix);
        Put(kSubCallList, D_80093B08);
        Put(kSubCallList, GameWord(D_8015C450));
        Put(kPrimColour, s.alpha);
        Put(kSubCallList, list);
    }
    Put(kSubEndList, 0);
}

}  // extern "C"
